#pragma once

#include "Station.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

class NumPad;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSettings;
class QTableWidget;

// The memory channels: a table of stored frequencies with their mode and a
// comment, kept in "mem_base.ini" in the settings folder. The user stores a
// transceiver's current state, types entries in the fold-out form, edits
// comments, deletes entries and recalls an entry into a transceiver by double
// click or Enter. The rows are also published as a station list for the
// panoramas. GUI thread only.
class MemoryPanel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int getNewEntryH READ newEntryH WRITE setNewEntryH)
public:
    // One memory channel as the file holds it.
    struct Entry
    {
        double frequency = 0.0; // Hz
        quint32 mode = 3;       // DeviceFunctionsAbstract::Mode
        QString comment;
    };

    // The highest frequency a channel may hold, as the new-entry form
    // takes it (Hz).
    static constexpr double maxFrequency = 2e9;

    // The one panel, created without a parent on first use.
    static MemoryPanel* instance();
    // A panel of its own (tests): it reads the file at construction too.
    explicit MemoryPanel(QWidget* parent = nullptr);
    ~MemoryPanel() override;

    // "AM", "SAM", ... "DRM" for 0..10; empty for any other number.
    static QString modeToString(quint32 mode);
    // Case-sensitive; 3 (LSB) for a text that names no mode.
    static quint32 modeFromString(const QString& text);
    // The names in the order the new-entry form offers them.
    static QStringList modulationsList();

    // A group of the file the panel cannot show (a FREQ that is no number
    // from 0 to maxFrequency, a MODE that names no mode): its keys and
    // values as the file holds them, and why it is not shown.
    struct Unshown
    {
        QStringList keys;
        QVariantList values;
        QString why;
    };

    // The file: <settings folder>/mem_base.ini.
    static QString basePath();
    // Reads the entries of an open settings file: one group per entry, in
    // the order the settings list them. A mode is matched whatever its case
    // ("usb" is USB). A group whose FREQ is not a number from 0 to
    // maxFrequency, or whose MODE names no mode, is no entry: it goes to
    // `unshown` as the file holds it.
    static QList<Entry> readBase(QSettings& settings, QList<Unshown>* unshown = nullptr);
    // Writes the entries as groups "0", "1", ..., then the groups that are
    // not shown as they were read, into a new file beside path and renames
    // it into place, so the previous file stays whole until the new one is
    // complete and checked (SafeSave). False (the old file untouched), with
    // the reason, on any failure.
    static bool writeBase(const QString& path, const QList<Entry>& entries, QString* reason = nullptr,
                          const QList<Unshown>& unshown = {});
    // The channels of the file the panel does not show, one text each
    // ("[4] 14.074.000 USB: the frequency is no number from 0 to 2000000000
    // Hz"); they stay in the file as they are.
    QStringList unshown() const;
    // Called between the writing of the new file and its rename (tests).
    static void setBeforeRenameHook(void (*hook)(const QString& temporaryFile));

    QTableWidget* table() const { return m_table; }
    // One station per row whose frequency text parses, in table order.
    QList<Station> stations() const;
    // The entries of the table, in table order.
    QList<Entry> entries() const;

    int newEntryH() const { return m_newEntryH; }
    void setNewEntryH(int h);

    void retranslate();
    void writeSettings(QSettings* settings);
    void readSettings(QSettings* settings);

public slots:
    void save(quint32 receiver);
    void appendEntry();
    void appendEntry(quint32 receiver, const QString& comment);
    void appendEntry(double freq, quint32 mode, const QString& comment);
    void removeCurrentItem();
    void editSelected();
    void onCellDoubleClicked(int row, int column);
    void onCellEntered(int row, int column);
    void restoreEntry(quint32 receiver);
    void selectNext();
    void selectPrev();
    void selectFirst();
    void setReceivers(uint count);
    void showNewEntryPanel();
    void hideNewEntryPanel();
    void addNewEntryFromDialog();
    void cancelNewEntryDialog();
    void setVfo(double hz);
    void setBigMode(bool on);
    // Writes the file; false, with the reason, when it could not be written.
    bool saveBase(QString* reason = nullptr);

signals:
    // Asks the window of the receiver for its frequency and mode; both are
    // pre-set to 0 and stay so when no window answers.
    void getParams(quint32 receiver, double& freq, quint32& mode);
    void sendParams(quint32 receiver, double freq, quint32 mode);
    void changedListStations();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createWidgets();
    void restoreBase();
    // Adds the rows in one pass and sorts the table once.
    void appendEntries(const QList<Entry>& entries);
    void recall(int row, quint32 receiver);
    quint32 chosenReceiver() const;
    void refreshComboBoxes();
    void selectRow(int row);
    static bool frequencyOf(const QString& text, double* hz);

    QTableWidget* m_table = nullptr;
    QList<Unshown> m_unshown;
    QLineEdit* m_comment = nullptr;
    QPushButton* m_currentAdd = nullptr;
    QLabel* m_commentLabel = nullptr;
    QLabel* m_receiverLabel = nullptr;
    QComboBox* m_receivers = nullptr;
    QPushButton* m_newAdd = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_edit = nullptr;
    QWidget* m_newEntry = nullptr;
    QLabel* m_newEntryTitle = nullptr;
    QPushButton* m_newEntryHide = nullptr;
    QLabel* m_freqLabel = nullptr;
    QLineEdit* m_freqEdit = nullptr;
    QPushButton* m_padButton = nullptr;
    QMenu* m_padMenu = nullptr;
    NumPad* m_pad = nullptr;
    QLabel* m_modeLabel = nullptr;
    QComboBox* m_modes = nullptr;
    QLabel* m_newCommentLabel = nullptr;
    QLineEdit* m_newComment = nullptr;
    QPushButton* m_newAddButton = nullptr;
    QPushButton* m_newCancelButton = nullptr;
    QLabel* m_warning = nullptr;
    int m_newEntryH = 0;
    bool m_bigMode = false;
};
