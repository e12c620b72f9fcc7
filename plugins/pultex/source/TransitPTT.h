#pragma once

// Forwards a PTT state to the DTR line, the RTS line or both lines of a
// serial port, so that whatever hangs on that port follows the PTT. The
// user picks the port and the lines on the forwarder's own form and switches
// the forwarding on there; switching on opens the port, off closes it. Four
// settings, in whatever group the caller has opened. GUI thread only.

#include <QObject>
#include <QPointer>
#include <QScopedPointer>
#include <QString>

#include <functional>

class QSettings;
class SerialPortControl;
class TransitPttOptions;

class TransitPTT : public QObject
{
    Q_OBJECT
public:
    explicit TransitPTT(QObject* parent = nullptr);
    // Closes the form, takes it from its parent and deletes it later; then
    // the port.
    ~TransitPTT() override;

    // Where the failure to open the port is told instead of a critical
    // message box (tests); an empty function restores the box.
    using MessageSink = std::function<void(const QString& title, const QString& text)>;
    static void setMessageSink(MessageSink sink);

    // The form, for a host to place in its page.
    TransitPttOptions* options() const;
    // Whether the forwarding is switched on.
    bool opened() const;
    // Drives the chosen lines while the forwarding is on.
    void setPtt(bool on);

    void writeSettings(QSettings* settings);
    void readSettings(QSettings* settings);
    void writeProfile(QSettings* settings);
    // Switches the forwarding off first; the keys default to the form's
    // state, "Enable" to off.
    void readProfile(QSettings* settings);

public slots:
    // Rebuilds the port list's items after a display-density switch; `state`
    // is not used.
    void on4K(bool state);
    // Opens (9600 baud, 8N1, no flow control, both lines low) or closes the
    // port; a failure is told and switches the forwarding off again.
    void openChanged(bool on);

private:
    void write(QSettings* settings);

    QPointer<TransitPttOptions> m_options;
    QScopedPointer<SerialPortControl> m_port;
};
