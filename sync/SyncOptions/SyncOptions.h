#pragma once

#include <QList>
#include <QWidget>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPixmap;
class QPushButton;
class QSettings;
class QSpinBox;
class QVBoxLayout;

// The options page of the synchronisation link: server address and port,
// the Connect button, one "Sync RX" box per receiver and the switches
// "Sync filter" and "Sync RIT". The controller (SyncControl) creates it,
// reads its values and has it write and read its keys inside the group the
// controller opened. GUI thread only.
class SyncOptions : public QWidget
{
    Q_OBJECT
public:
    static constexpr int DefaultPort = 50040;

    explicit SyncOptions(QWidget* parent = nullptr);
    ~SyncOptions() override;

    QString address() const;
    quint16 port() const;
    // Whether receiver box `index` is checked; false without such a box.
    bool sync(quint32 index) const;
    bool syncFilter() const;
    bool syncRit() const;
    void setConnectStateImage(const QPixmap& pixmap);

    // One checked box per receiver, "Sync RX1", "Sync RX2", ...; emits nothing.
    void setReceivers(quint32 count);
    void retranslate();
    // Keys "IP_Address", "Port", "SyncRx<i>", "SyncFilter", "SyncRit",
    // "Connect". Reading a stored "Connect" presses the button (open(true)).
    void writeSettings(QSettings* settings);
    void readSettings(QSettings* settings);
    // The same keys; a missing key keeps the current value (the two
    // switches fall back to off).
    void writeProfile(QSettings* settings);
    void readProfile(QSettings* settings);

signals:
    void open(bool on);
    void changedSync(bool on);
    void changedSyncFilter(bool on);
    void changedSyncRit(bool on);
    void paramChanged();

public slots:
    void changedAddr(const QString& text);
    void changedPort(int port);

private:
    void write(QSettings* settings);
    void read(QSettings* settings, bool profile);

    QGridLayout* m_grid = nullptr;
    QLabel* m_addrLabel = nullptr;
    QLineEdit* m_addr = nullptr;
    QLabel* m_portLabel = nullptr;
    QSpinBox* m_port = nullptr;
    QPushButton* m_start = nullptr;
    QVBoxLayout* m_receiversLayout = nullptr;
    QCheckBox* m_filter = nullptr;
    QCheckBox* m_rit = nullptr;
    QList<QCheckBox*> m_receivers;
};
