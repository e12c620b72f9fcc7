#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <mutex>

class Options;
class QCheckBox;
class QComboBox;
class HighResTimer;
class SerialPortControl;

// Turns the input lines CTS and DSR of up to four serial ports into CW
// keying and PTT for the two transceiver channels. Each channel set (set 1:
// transmitter 0, set 2: transmitter 1) has
//  - an additional key: a paddle, one line for dash and one for dot;
//  - a secondary key: one line for a straight key and/or one for PTT.
// The lines are polled by update() on every tick of the host's 1 ms timer
// and only changes are emitted, on the timer thread. The keyer asks that
// timer for its ticks only while a key's port is open (setTickTimer). Enabling and disabling
// run on the GUI thread. Ports run at 9600 baud, 8N1, no flow control,
// opened read-only; DTR and RTS are never driven.
class CwKeyer : public QObject
{
    Q_OBJECT
public:
    explicit CwKeyer(QObject* parent = nullptr);
    ~CwKeyer() override;

    // Takes the key widgets of the options page's "CW" page, fills the port
    // lists once and connects the enable boxes. Null does nothing.
    void setOption(Options* options);
    // The ports the system offers.
    QStringList getAvaliblePorts();
    // The timer whose ticks run update(), attached there on demand: the
    // keyer asks it for ticks while any key's port is open. GUI thread.
    void setTickTimer(HighResTimer* timer);

signals:
    // Set 1 (transmitter 0).
    void ptt(uint transmitter, bool state);
    void keyer(uint transmitter, bool key);
    void keyer(uint transmitter, bool dash, bool dot);
    // Set 2 (transmitter 1).
    void ptt2(uint transmitter, bool state);
    void keyer2(uint transmitter, bool key);
    void keyer2(uint transmitter, bool dash, bool dot);

public slots:
    // One poll of every enabled key (host timer thread).
    void update();

    void setEnableAdd(bool state);
    void setCtsAdd(bool state);
    void setDsrAdd(bool state);
    void setEnableSecond(bool state);
    void setCtsSecond(bool state);
    void setDsrSecond(bool state);
    void setEnableAdd2(bool state);
    void setCtsAdd2(bool state);
    void setDsrAdd2(bool state);
    void setEnableSecond2(bool state);
    void setCtsSecond2(bool state);
    void setDsrSecond2(bool state);

    // The same mapping as the poll, with change detection against the
    // polled states.
    void onCtsAdd1(bool state);
    void onDsrAdd1(bool state);
    void onCtsAdd2(bool state);
    void onDsrAdd2(bool state);
    void onCtsSecond1(bool state);
    void onDsrSecond1(bool state);
    void onCtsSecond2(bool state);
    void onDsrSecond2(bool state);

private:
    // Selector values of the "PTT line:" and "Key line:" combos.
    enum Line { LineNone = 0, LineDsr = 1, LineCts = 2 };

    struct AdditionalKey
    {
        SerialPortControl* port = nullptr;
        std::atomic<bool> enabled{false};
        // Held by a poll and by enabling/disabling: they never overlap.
        std::mutex mutex;
        bool dash = false;
        bool dot = false;
        bool cts = false;
        bool dsr = false;
        QPointer<QCheckBox> enable;
        QPointer<QComboBox> portName;
        QPointer<QComboBox> polarity;
        // Polarity index, mirrored from the combo on the GUI thread; -1 while
        // the page is not known. 0: CTS is dot, DSR is dash; 1: the reverse.
        std::atomic<int> polarityIndex{-1};
    };

    struct SecondaryKey
    {
        SerialPortControl* port = nullptr;
        std::atomic<bool> enabled{false};
        std::mutex mutex;
        bool cts = false;
        bool dsr = false;
        QPointer<QCheckBox> enable;
        QPointer<QComboBox> portName;
        QPointer<QComboBox> pttLine;
        QPointer<QComboBox> keyLine;
        std::atomic<int> pttLineIndex{LineNone};
        std::atomic<int> keyLineIndex{LineNone};
    };

    // set: 0 for set 1, 1 for set 2.
    void enableAdditional(int set, bool state);
    void enableSecondary(int set, bool state);
    // Closes the key's port and, when `state`, opens it again; `release`
    // takes back a line (true: CTS, false: DSR) that was seen on before.
    template <typename Key, typename Release>
    void enableKey(Key& k, bool state, Release release);
    void pollAdditional(int set);
    void pollSecondary(int set);
    // Line changes of a key; `cts` false means DSR. Caller holds the key's mutex.
    void applyAdditional(int set, bool cts, bool state);
    void applySecondary(int set, bool cts, bool state);
    void emitPaddle(int set);
    void emitPtt(int set, bool state);
    void emitKey(int set, bool state);
    bool openPort(SerialPortControl* port, const QString& name);
    void reportOpenFailure(const QString& portName);

    // Asks m_tickTimer for ticks while a port is open, gives them back
    // when none is (GUI thread).
    void syncTicks();

    AdditionalKey m_add[2];
    SecondaryKey m_second[2];
    QPointer<HighResTimer> m_tickTimer;
    // The timer this keyer holds a request of, if any.
    QPointer<HighResTimer> m_ticksHeld;
};
