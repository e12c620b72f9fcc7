#pragma once

#include <QKeySequence>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>

class DeviceManagerAbstract;
class QKeySequence;
class QKeySequenceEdit;
class QSettings;
class QShortcut;
class QSignalMapper;
class Shortcuts;

namespace Ui {
class KeySequence;
}

// The keyboard-shortcut page. Each shortcut has an id 0..204: a common
// column, then receiver 1's block (ids 25..100) and receiver 2's (101..176),
// then the tuning and zoom ids 177..204. Every id has an editor in the
// page's table, where the user types its key combination, and a shortcut in
// the window that last announced itself; execute(id) carries out the
// action of an id on the state hub. What the user types into an editor
// waits there until apply() (the dialog's Apply or OK) gives it to the
// shortcut; revert() puts the applied combinations back in the editors.
// Escape and a plain Return are never recorded: while an editor captures a
// combination they end the capture and bring back what it held, otherwise
// they go to the page's window (the dialog closes, or takes its OK). A
// Return with a modifier is recorded. The applied combinations and the
// "Enable" box are kept in the settings (group "KeySequence"). GUI thread
// only.
class KeySequence : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ShortcutCount = 205;
    // The functions, one per table row.
    static const QStringList functionsList;

    // Created on first call (no parent), kept for the life of the program.
    static KeySequence* instance();
    ~KeySequence() override;

    // The state hub the shortcuts act on (not owned); without one no id acts.
    // A hub with one transceiver hides the receiver 2 column.
    void setManager(DeviceManagerAbstract* manager);
    DeviceManagerAbstract* manager() const;

    // The window the shortcuts act in (not owned); the active transceiver
    // window makes itself the target. Every shortcut moves there with its
    // applied combination; with nullptr no shortcut answers any key.
    void setMainWindow(QWidget* window);
    QWidget* mainWindow() const;

    // How many receivers the shortcuts address (the device's count; 2 until
    // told); with one the receiver 2 column is hidden. Receiver 2's
    // shortcuts stay bound with one receiver: the hub ignores what lies
    // beyond its count.
    void setReceivers(unsigned int receivers);
    unsigned int receivers() const;

    // Group "KeySequence": "Enable" (the box, true when missing) and
    // "ID_0".."ID_204" (each editor's combination as portable text, empty
    // when missing). A stored text that names no key reads as empty. The
    // combinations read are given to the shortcuts.
    void writeSettings(QSettings* settings) const;
    void readSettings(QSettings* settings);

    void retranslate();

    // The editors' combinations go to the shortcuts (Apply, OK).
    void apply();
    // The editors show the applied combinations again (the dialog closed
    // without Apply).
    void revert();

    // The editor and the shortcut of an id; null outside 0..204 (and the
    // shortcut while no window holds it).
    QKeySequenceEdit* editor(int id) const;
    QShortcut* shortcut(int id) const;
    // The table cell of an id's editor, {-1, -1} outside 0..204.
    static std::pair<int, int> cellOf(int id);

public slots:
    // An editor's combination set by the program goes to its shortcut at
    // once, one the user types waits for apply(); Delete or Backspace (with
    // or without modifiers) clears the editor.
    void keySequenceChanged(const QKeySequence& sequence);
    // When an editor's editing is finished: a combination that another id of
    // the page already holds is refused with a message, and the editor and
    // its shortcut go back to what the editor held before the user typed
    // into it (empty when the combination was not typed): two ids with one
    // key would both be ambiguous, and neither would fire. An empty
    // combination is always taken.
    void keySequenceAccepted(const QKeySequence& sequence);
    // Ids 0..4 emit start(), options(), showRx2(), showBandScope() and
    // showMemoryPanel() for the main window, with or without a hub; the other
    // ids act on the hub (none without one): the common ids 5..24 on the
    // radio as a whole (ids 21..24 on the drives of both transceivers), each
    // receiver's block (25..100 for transceiver 0, 101..176 for 1) on its
    // transceiver, and 177..204 raise the tuning and zoom events. A switch is
    // read from the hub and set to the opposite, a level is stepped from the
    // hub's value (the hub limits it), and a list index (sample rate,
    // preamplifier, AGC, tuning step) moves on as its own rule says. "Rec IQ"
    // asks the window for the opposite of the recording state the window
    // last reported to the hub. Nothing acts while the "Enable" box is off.
    void execute(int index);
    // Column widths and row heights for the high-density look.
    void on4k(bool state);

signals:
    // The shortcuts "Start Software", "Options", "RX2", "Bandscope" and
    // "Memory Panel".
    void start();
    void options();
    void showRx2();
    void showBandScope();
    void showMemoryPanel();

protected:
    // Notes what an editor holds before a user's typing changes it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeySequence(QWidget* parent = nullptr);
    void createObjects();
    void showReceiver2(bool show);
    // The id of an editor of the page, -1 for anything else.
    int idOf(const QObject* editor) const;
    // Whether an editor other than `id`'s holds `sequence`.
    bool heldByAnother(int id, const QKeySequence& sequence) const;
    void accept(int id, const QKeySequence& sequence);
    // The combination an id's shortcut holds.
    void setApplied(int id, const QKeySequence& sequence);
    void executeCommon(int id);
    void executeReceiver(uint trx, int entry);

    static KeySequence* INSTANCE;
    std::unique_ptr<Ui::KeySequence> m_ui;
    std::array<QKeySequenceEdit*, ShortcutCount> m_editors{};
    std::array<std::unique_ptr<Shortcuts>, ShortcutCount> m_shortcuts;
    QSignalMapper* m_mapper = nullptr;
    DeviceManagerAbstract* m_manager = nullptr;
    QPointer<QWidget> m_mainWindow;
    unsigned int m_receivers = 2;
    // What each editor held when the user began typing into it (its first
    // key press since the last end of an editing); a refused combination
    // goes back to it.
    std::array<QKeySequence, ShortcutCount> m_beforeEdit;
    std::array<bool, ShortcutCount> m_editing{};
    // The combinations the shortcuts hold: those read, set by the program
    // or applied.
    std::array<QKeySequence, ShortcutCount> m_applied;
    // Whether each transceiver's window records IQ, as it tells the hub.
    std::array<bool, 2> m_recordingIq{};
    QMetaObject::Connection m_recordingConnection;
};
