#pragma once

#include "CatFramer.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <functional>
#include <mutex>

class CwKeyControlAbstract;
class DeviceManagerAbstract;
class HighResTimer;
class Options;
class QComboBox;
class QIODevice;
class QSerialPort;
class QSettings;
class SerialPortControl;
class tarvCommand;

// One CAT channel: the TS-480 command set on one serial port for one
// transceiver, two more serial ports watched for PTT and a foot switch, the
// channel's options page, and a cache of the radio's state that the CAT
// commands are answered from.
//
// Threads. The object lives on the GUI thread: the page, the cache setters
// (bus and state-model signals), the 2 ms timer and the port switches run
// there. While the CAT port is open, run() owns it on the channel's own
// thread, which reads, frames and answers; a whole batch of commands is
// dispatched under the state lock. A port that hangs up or fails is closed
// there, logged and told, what it keyed is released, and it is opened again
// once its name is back (every ReopenIntervalMs). onSerialPortPins() runs on the program's
// 1 ms timer thread and reads only atomics and the port's modem lines.
//
// Port lists: the names the system reports, then every path listed in the
// environment variable TARVOS2_CAT_PORTS (separated by ":"), which is how a
// pseudo-terminal (never listed by the system) is offered, e.g.
//   TARVOS2_CAT_PORTS=/tmp/cat/A:/tmp/cat/B
class Control : public QThread
{
    Q_OBJECT
public:
    // Reads the CAT port's modem input lines as QSerialPort::PinoutSignals
    // bits (CTS 0x80, DSR 0x10). Replaceable: pseudo-terminals have no modem
    // lines, so tests install their own. Null restores the system read.
    using PinoutReader = quint32 (*)(QSerialPort* port);
    static void setPinoutReader(PinoutReader reader);
    // Opens the CAT port on the CAT thread (the system open by default).
    // Tests install a slow one to reach the late-open path. Null restores it.
    using PortOpener = bool (*)(QSerialPort* port);
    static void setPortOpener(PortOpener opener);
    // How long an opening may take before the port counts as failed (one
    // whose open blocks); the wait ends as soon as the opening is done.
    static constexpr int openBoundMs = 3000;
    // Where the warnings go instead of a message box (tests). Null restores
    // the message box.
    using WarningSink = void (*)(const QString& title, const QString& text);
    static void setWarningSink(WarningSink sink);

    // The serial ports the lists offer (see above).
    static QStringList portNames();
    // Index of the item whose text is exactly `text`; -1 without a list or item.
    static int getIndex(QComboBox* list, const QString& text);

    // The TS-480 mode digit of a mode number (depends on VFO A for CW).
    quint32 ModeToTs480(quint32 mode) const;
    static quint32 ModeFromTs480(quint32 digit);

    Control(quint32 channel, tarvCommand* bus, QObject* parent = nullptr);
    ~Control() override;

    quint32 channel() const { return m_channel; }
    void setManager(DeviceManagerAbstract* manager);
    void setTxEnable(bool available);
    bool txEnable() const { return m_txEnabled.load(); }
    QWidget* gui() const;
    Options* page() const;
    void on4K(bool state);
    void setCwWpm(quint32 wpm);
    void setCwBreakInDelay(quint32 ms);
    // The 1 ms poll of the CAT port's CTS and DSR (timer thread).
    void onSerialPortPins();
    // The timer that runs the 1 ms poll: the channel asks it for ticks
    // while its CAT port is open. Set before the port opens (GUI thread).
    void setLineTimer(HighResTimer* timer);
    // Whether the 2 ms timer runs (while a port is open, and until what
    // the CAT port set has been handed on).
    bool polling() const { return m_timer.isActive(); }
    void removeObjects();

    void writeSettings(QSettings* settings);
    void readSettings(QSettings* settings);
    void writeProfile(QSettings* settings);
    void readProfile(QSettings* settings);

    // The reader: one read of the CAT port. Frames the bytes, dispatches the
    // commands they complete under the state lock (a malformed one is
    // answered "?;" and does nothing) and writes each answer to `out`.
    // Runs on the CAT thread (or in a test or the fuzz target); the caller
    // serialises.
    void readBytes(const QByteArray& bytes, QIODevice* out);
    // Dispatches one command; the caller holds the state lock.
    void doCmd(quint16 code, const QString& parameter, QIODevice* port);
    // Bytes the reader holds while waiting for a ";".
    int pendingBytes() const { return m_pendingBytes.load(); }
    // Answer bytes the CAT port has not sent yet, as of its last answer.
    qint64 unsentBytes() const { return m_unsentBytes.load(); }
    // Unsent answer bytes above which no more answers are queued: a peer
    // that writes and never reads gets answers again once it reads.
    static constexpr qint64 MaxUnsentBytes = 64 * 1024;
    // The least time between two transmit switches the port asks for; what
    // it asks meanwhile is kept, the last request wins.
    static constexpr int TransmitIntervalMs = 100;

    // How often a CAT port that went away is looked for again.
    static constexpr int ReopenIntervalMs = 500;
    // A loss within SteadyOpenMs of an opening is a quick one. A port that
    // fails at once after every opening (QuickLossesForSlowReopen quick
    // losses in a row: a faulty adapter, not a user replugging) is looked
    // for every SlowReopenIntervalMs instead; from its second quick loss on
    // its losses are neither logged nor told until it stays open that long.
    static constexpr int SteadyOpenMs = 2000;
    static constexpr int QuickLossesForSlowReopen = 2;
    static constexpr int SlowReopenIntervalMs = 5000;

    // The CAT port is switched on (it may be lost for the moment).
    bool catOpen() const { return m_catOpen.load(); }
    // The CAT port is switched on but went away (hang-up, read or write
    // error); it is opened again once its name is back.
    bool catPortLost() const { return m_catLost.load(); }
    bool pttOpen() const { return m_pttOpen.load(); }
    bool footSwitchOpen() const { return m_footOpen.load(); }

    // Cache getters: 0 (false) for another channel's number.
    bool Started() const;
    double Vfo(quint32 receiver, quint32 channel) const;
    quint32 mode() const;
    quint32 AgcMode(quint32 receiver) const;
    int AgcGain(quint32 receiver) const;
    quint32 CwWpm() const;
    quint32 CwBreakInDelay() const;
    int MicGain(quint32 transmitter) const;
    bool TrxMode(quint32 tranceiver) const;
    int Volume(quint32 receiver) const;
    int Monitor() const;
    void Filter(quint32 receiver, quint32 channel, double* low, double* high) const;
    bool Nb1Enable(quint32 receiver) const;
    double Nb1Level(quint32 receiver) const;
    bool Nb2Enable(quint32 receiver) const;
    double Nb2Level(quint32 receiver) const;
    bool NrEnable(quint32 receiver) const;
    bool AnfEnable(quint32 receiver) const;
    quint32 Drive(quint32 transmitter) const;
    bool Compressor(quint32 transmitter) const;
    int SqlLevel(quint32 receiver) const;
    bool RitEnable(quint32 receiver) const;
    int RitOffset(quint32 receiver) const;
    bool XitEnable(quint32 receiver) const;

public slots:
    void setStart(bool state);
    void setVfo(uint receiver, uint channel, double hz);
    void setMode(uint receiver, uint channel, uint mode);
    void setAgcMode(uint receiver, uint channel, uint mode);
    void setAgcGain(uint receiver, uint channel, int gain);
    void setCwSpeedFromBus(uint wpm);
    void setCwBreakInFromBus(uint ms);
    void setMicGain(uint transmitter, int value);
    void setTrxMode(uint tranceiver, bool state);
    void setVolume(uint receiver, int channel, int dB);
    void setMonitor(uint transmitter, int value);
    void setFilter(uint receiver, uint channel, double low, double high);
    void setNb1Enable(uint receiver, bool state);
    void setNb1Level(uint receiver, double value);
    void setNb2Enable(uint receiver, bool state);
    void setNb2Level(uint receiver, double value);
    void setNrEnable(uint receiver, bool state);
    void setAnfEnable(uint receiver, bool state);
    void setDrive(uint transmitter, uint value);
    void setCompressor(uint transmitter, bool state);
    void setSqlLevel(uint receiver, uint channel, int dB);
    void setRitEnable(uint receiver, uint channel, bool state);
    void setRitOffset(uint receiver, uint channel, int hz);
    void setXitEnable(uint receiver, uint channel, bool state);
    void setSmeter(uint receiver, uint channel, double dBm);
    void setCtcssEnable(uint receiver, bool state);
    void setCtcssTone(uint receiver, int index);
    void setSubRX(uint receiver, bool state);
    void setSplit(uint receiver, bool state);
    void setCatAttPreAmp(uint tranceiver, bool att, bool amp);

    void openCAT(bool on);
    void openPTT(bool on);
    void openFootSw(bool on);
    void setOpenCatFromManager(uint tranceiver, bool state);
    void changedAntSwEnable(bool state);
    void changedEnableFR(bool state);
    void onGlobalVolumeControl(bool state);
    void onMainVolume(double dB);
    void appendLog(QString text, bool sent);

    void onCts(bool state);
    void onDsr(bool state);
    void setCts(bool state);
    void setDsr(bool state);
    void onPttCts(bool state);
    void onPttDsr(bool state);
    void setPttCts(bool state);
    void setPttDsr(bool state);
    void onSwitchCts(bool state);
    void onSwitchDsr(bool state);
    void setFootSwCts(bool state);
    void setFootSwDsr(bool state);

signals:
    void logMessage(QString text, bool sent);
    void catOpenStatusChanged();

protected:
    void run() override;
    void timerEvent(QTimerEvent* event) override;

private:
    enum PortSlot { CatSlot = 0, PttSlot = 1, FootSlot = 2 };

    void createObjects();
    void connectBus();
    // Starts the 2 ms timer unless it runs (GUI thread).
    void keepPolling();
    // A VFO or mode set by the CAT port still waits to be handed on.
    bool pushPending() const;
    void waitForOpen();
    void warn(const QString& title, const QString& name);
    void tell(const QString& title, const QString& text);
    // CAT thread: applies the page's line settings to the port.
    void configurePort(QSerialPort* port) const;
    // CAT thread: the port opened (again); the reader starts anew.
    void beginSession(QSerialPort* port);
    // CAT thread: closes the port and drops what the reader held; what the
    // port keyed is released.
    void endSession(QSerialPort* port);
    // CAT thread: the port failed while open (hang-up, error); logged and
    // told unless `told` is false.
    void portLost(QSerialPort* port, const QString& why, bool told);
    // GUI thread: a transmit the CAT port asked for and its keying lines
    // are let go (the port closed or went away).
    void releaseKeying();
    void answer(QIODevice* port, const QString& text);
    // Writes to the port unless its unsent bytes are over the bound.
    void send(QIODevice* port, const QByteArray& bytes);
    void keyTransmit(bool state);
    // A setter's effect for the GUI thread: the latest per command wins and
    // the 2 ms timer hands them on (the caller holds the state lock).
    void pendSet(quint16 code, std::function<void()> apply);
    // A transmit request of the port (the caller holds the state lock).
    void pendTransmit(bool state);
    // Hands on the coalesced setters and the transmit request (GUI thread).
    void applyPending();
    // Has the 2 ms timer started on the GUI thread (any thread).
    void wakeTimer();
    void readPortName(QSettings* settings, const QString& key, QComboBox* list, PortSlot slot);
    void readPorts(QSettings* settings, bool profile);
    void writePorts(QSettings* settings, bool profile);
    QByteArray storedName(QComboBox* list, PortSlot slot) const;
    void enableFromSettings(PortSlot slot, bool enable);
    CwKeyControlAbstract* busKeys() const;

    // Dispatcher pieces (the caller holds the state lock).
    void filterSet(quint16 code, const QString& p, QIODevice* port);
    void filterRead(quint16 code, QIODevice* port);

    const quint32 m_channel;
    tarvCommand* const m_bus;
    DeviceManagerAbstract* m_manager = nullptr;
    std::atomic<CwKeyControlAbstract*> m_managerKeys{nullptr};
    QMetaObject::Connection m_catEnableConnection;

    mutable std::mutex m_lock; // the state cache, the pending values, the batch
    QBasicTimer m_timer;
    std::atomic<HighResTimer*> m_lineTimer{nullptr};
    QElapsedTimer m_pushClock;
    QList<SerialPortControl*> m_ports; // PTT, foot switch
    QPointer<Options> m_page;

    std::atomic<bool> m_catOpen{false};
    std::atomic<bool> m_pttOpen{false};
    std::atomic<bool> m_footOpen{false};
    std::atomic<bool> m_txEnabled{true};
    // The CAT thread's open attempt: guarded by m_openLock, so that a port
    // opening after the wait was given up is closed again at once.
    std::mutex m_openLock;
    bool m_openAbandoned = false;
    // GUI thread: an opening waits (its wait runs the events, a toggle of
    // Enable among them), and whether that toggle switched it off.
    bool m_opening = false;
    bool m_openCancelled = false;

    // The CAT port while run() has it open, for the 1 ms poll.
    std::mutex m_portLock;
    QSerialPort* m_catPort = nullptr; // guarded by m_portLock
    std::atomic<bool> m_portValid{false};
    // Line selectors of the page mirrored for the poll: 0 None, 1 DTR, 2 RTS.
    std::atomic<int> m_pttLine{0};
    std::atomic<int> m_keyLine{0};

    std::atomic<bool> m_catCts{false}, m_catDsr{false}; // written by the 1 ms poll
    std::atomic<bool> m_openDone{false};
    // Line settings of the CAT port, taken from the page when it opens.
    QString m_openName;
    int m_openBaud = 9600, m_openParity = 0, m_openData = 8, m_openStop = 1;
    bool m_pttCts = false, m_pttDsr = false, m_footCts = false, m_footDsr = false;

    // Port names read from settings that no list offered; written back as
    // they were until the user picks a port.
    QByteArray m_unlisted[3];
    bool m_unlistedEnable[3] = {false, false, false};

    CatFramer m_framer;    // CAT thread
    QElapsedTimer m_readClock; // when each read came, for the framer
    std::atomic<bool> m_catLost{false};
    bool m_ticksAsked = false; // CAT thread: the 1 ms line poll runs for the port
    std::atomic<int> m_pendingBytes{0};
    QString m_outgoing;    // answers of the current batch
    std::atomic<qint64> m_unsentBytes{0};
    bool m_answersDropped = false; // CAT thread: over the bound, told once
    qint64 m_droppedAnswers = 0;

    // The state cache (m_lock).
    bool m_powered = false;
    double m_vfoA = 1900000.0, m_vfoB = 1900000.0;
    quint32 m_mode = 5;
    quint32 m_agcMode = 1;
    int m_agcGain = 100;
    quint32 m_cwWpm = 40;
    quint32 m_cwBreakIn = 10;
    int m_micGain = 0;
    bool m_transmitting = false;
    int m_volume = 0;
    int m_mainVolume = 0;
    int m_monitor = 100;
    double m_filterLow = -50.0, m_filterHigh = 50.0;
    bool m_nb1 = false;
    double m_nb1Level = 1.65;
    bool m_nb2 = false;
    double m_nb2Level = 2.48;
    bool m_nr = false;
    bool m_anf = false;
    quint32 m_drive = 0;
    bool m_compressor = false;
    int m_sqlLevel = -100;
    bool m_ritOn = false;
    int m_ritOffset = 0;
    std::atomic<bool> m_xitOn{false};
    int m_smeter = 0;
    bool m_ctcssOn = false;
    quint32 m_ctcssTone = 0;
    int m_subRx = 0;
    int m_split = 0;
    bool m_att = false, m_preamp = false;
    bool m_globalVolume = false;
    std::atomic<bool> m_antSwEnabled{false};
    int m_antenna = 1;
    std::atomic<bool> m_frEnabled{false};
    double m_pendingVfoA = -1.0, m_pendingVfoB = -1.0;
    int m_pendingMode = -1;
    // Setters waiting for the GUI thread, in the order first asked (m_lock).
    QList<quint16> m_pendingOrder;
    QHash<quint16, std::function<void()>> m_pendingSets;
    int m_pendingTransmit = -1;      // -1 none, else the state asked last
    bool m_appliedTransmit = false;  // GUI thread
    std::atomic<bool> m_wakePosted{false};
    QElapsedTimer m_transmitClock;   // GUI thread: since the last switch
};
