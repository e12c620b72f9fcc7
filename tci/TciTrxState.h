#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <memory>
#include <vector>
#include <mutex>

class HighResTimer;

namespace Kestrova {

class CwStateMachine;

// Key words of the state cache. A key is the word alone (instance-wide), the
// word, ':' and the transceiver ("dds:0"), or the word, ':', the transceiver,
// ',' and the channel ("if:0,1").
extern const QString CmdStart;        // "start", bool
extern const QString CmdPramp;        // "preamp", int
extern const QString CmdDds;          // "dds", per transceiver, double Hz
extern const QString CmdIf;           // "if", per channel, double Hz (signed)
extern const QString CmdTrx;          // "trx", per transceiver, bool
extern const QString CmdMode;         // "mode", per transceiver, modulation name
extern const QString CmdIqStart;      // "iq_start", per transceiver, bool
extern const QString CmdAudioStart;   // "audio_start", per transceiver, bool
extern const QString CmdRxEnable;     // "rx_enable", per transceiver, bool
extern const QString CmdTxEnable;     // "tx_enable", per transceiver, bool
extern const QString CmdRitEnable;    // "rit_enable", per transceiver, bool
extern const QString CmdXitEnable;    // "xit_enable", per transceiver, bool
extern const QString CmdSplitEnable;  // "split_enable", per transceiver, bool
extern const QString CmdRitOffset;    // "rit_offset", per transceiver, int Hz
extern const QString CmdXitOffset;    // "xit_offset", per transceiver, int Hz
extern const QString CmdRxChannel;    // "rx_channel", per channel, bool
extern const QString CmdRxFilterLow;  // "rx_filter_l", per transceiver, int Hz
extern const QString CmdRxFilterHigh; // "rx_filter_h", per transceiver, int Hz
extern const QString CmdRxSqlEnable;  // "sql_enable", per transceiver, bool
extern const QString CmdRxSqlLevel;   // "sql_level", per transceiver, int dB
extern const QString CmdVfo;          // "vfo", per channel, double holding whole Hz
extern const QString CmdTune;         // "tune", per transceiver, bool
extern const QString CmdRxMute;       // "rx_mute", per transceiver, bool
extern const QString CmdCtcssEnable;  // "ctcss_enable", per transceiver, bool
extern const QString CmdCtcssMode;    // "ctcss_mode", per transceiver, int
extern const QString CmdCtcssRxTone;  // "ctcss_rx_tone", per transceiver, int
extern const QString CmdCtcssTxTone;  // "ctcss_tx_tone", per transceiver, int
extern const QString CmdCtcssLevel;   // "ctcss_level", per transceiver, int percent

// The 11 modulation names, lower case; the index is the device's mode number
// (0 "am" ... 5 "cw" ... 9 "wfm", 10 "drm").
extern const QStringList m_moulationsList;

// The radio state as the TCI protocol names it. One shared instance per
// process (owned by TciManager, built with shared = true) is also where the
// whole application keeps the VFO frequencies, the transmit (MOX) state and
// the preamplifier value, and it owns the CW macro keyer; each TCI
// connection builds a private instance (shared = false) for its own stream
// settings.
//
// Setters never report errors: they clamp or ignore bad arguments and emit
// their change signal only on a real change (the transmit power and SWR
// excepted). Per-transceiver setters ignore a transceiver at or above the
// count, getters answer the value of an absent entry for it.
//
// Thread use: the GUI thread and the TCI server thread both call in. The
// numbers and flags of the instance are atomics; the cache, the device name,
// the S-meter, panel and macro tables and the VFO hold-off timers are only
// touched under the state's short cache lock, which is never held while a
// signal is emitted or another object is called. setTrx and the CW macro
// operations are serialised by a recursive mutex, held while setTrx emits
// trxChanged. Lock order: the recursive mutex, then the cache lock, then
// the keyer's own mutex.
class TciTrxState : public QObject
{
    Q_OBJECT
public:
    // The transceiver count is limited to this, the size of the smallest
    // per-transceiver table (the VFO hold-off timers).
    static constexpr unsigned int MaxTransceivers = 8;
    static constexpr unsigned int HoldOffTransceivers = 8;
    // Control panels whose switches are kept.
    static constexpr unsigned int PultexCount = 20;
    // S-meter table: 32 transceivers by channels 0 and 1.
    static constexpr unsigned int SmeterTransceivers = 32;
    // RX volume and balance tables: 10 transceivers by 10 channels.
    static constexpr unsigned int LevelTableSize = 10;
    // S-meter level of an empty cell, dBm.
    static constexpr float SmeterFloor = -130.0f;
    // A VFO request within this time after the last announcement of that VFO
    // (emitVfo) or after construction is ignored.
    static constexpr qint64 HoldOffMs = 100;
    // Text that waits for a transceiver's turn at the keyer is kept up to
    // this many characters; an addition beyond it is dropped.
    static constexpr int MaxPendingMakros = 4096;

    // A transceiver's macro text that waits while the keyer keys another.
    struct CwMakros
    {
        unsigned int trx = 0;
        QString text;
        // Appends a blank and text; dropped when the result would pass
        // MaxPendingMakros characters.
        CwMakros& operator+=(const QString& more);
    };

    explicit TciTrxState(bool shared, QObject* parent = nullptr);
    ~TciTrxState() override;

    // ---- instance-wide values ----------------------------------------------

    // Transceivers, 1..MaxTransceivers (1 initially).
    unsigned int trxCount() const;
    // Receiver channels, at least 2; stored without comparing.
    unsigned int channelsCount() const;
    void setChannelsCount(unsigned int count);

    bool receiveOnly() const;
    void setReceiveOnly(bool state);

    // Device sample rate in Hz (48000 initially); stored when it differs by
    // more than one part in 10^12.
    double sampleRate() const;
    // The widest IF offset either way, whole Hz: half the sample rate (the
    // if_limits reported to clients).
    long long ifLimit() const;
    void setSampleRate(double value);

    // Preamplifier scale (minimum, maximum, numerator, denominator,
    // multiplier, addend): 0, 3, 1, 1, 10, -20 initially; stored as given.
    void setPreampParam(int min, int max, int numerator, int denominator, int multiplier, int add);
    int preampMin() const;
    int preampMax() const;
    int preampNumerator() const;
    int preampDenominator() const;
    int preampMultiplier() const;
    int preampAdd() const;

    // VFO limits in Hz (0 and 30000000 initially); both are stored when
    // either differs.
    long long vfoMin() const;
    long long vfoMax() const;
    void setVfoLimits(long long min, long long max);

    // Transmit power in W and SWR as the device reports them.
    float getTxPower() const;
    float getTxSwr() const;

    // Main volume in dB (-60..0), drive and tune drive in percent (0..100).
    int volume() const;
    int drive() const;
    int tuneDrive() const;
    bool mute() const;

    // Name of the device, empty initially.
    QString device() const;

    // Control-panel switches for panel ids 0..19; 0 for a larger id.
    unsigned int pultexSwitchRx(unsigned int pultex_id) const;
    unsigned int pultexSwitchChannel(unsigned int pultex_id) const;
    // Number of control panels whose switches the TCI status reports.
    unsigned int pultexs() const;

    // ---- frequencies ---------------------------------------------------------

    // The VFO of channel 0 (A) or 1 (B) in whole Hz; 0 for a channel above 1,
    // a transceiver out of range, or a VFO never set.
    long long vfo(unsigned int trx, unsigned int channel) const;

    // ---- per-transceiver switches and levels -----------------------------------

    // Transceiver 0 always receives.
    bool rxEnable(unsigned int trx) const;
    bool txEnable(unsigned int trx) const;
    // Modulation name; "am" when none is set or the transceiver is out of
    // range.
    QString modulation(unsigned int trx);
    bool sqlEnable(unsigned int trx) const;
    // Squelch level in dB; -100 when never set, 0 out of range.
    int sqlLevel(unsigned int trx) const;
    bool ctcssEnable(unsigned int trx) const;
    int ctcssMode(unsigned int trx) const;
    int ctcssRxTone(unsigned int trx) const;
    int ctcssTxTone(unsigned int trx) const;
    int ctcssLevel(unsigned int trx) const;
    bool ritEnable(unsigned int trx) const;
    bool xitEnable(unsigned int trx) const;
    bool splitEnable(unsigned int trx) const;
    int ritOffset(unsigned int trx) const;
    int xitOffset(unsigned int trx) const;
    // Channel 0 always reads enabled.
    bool channelEnable(unsigned int trx, unsigned int channel) const;
    // Writes both filter edges (Hz) and returns true; false and the
    // arguments untouched for a transceiver out of range.
    bool rxFilter(unsigned int trx, int& low, int& high);
    bool rxMute(unsigned int trx) const;

    // S-meter level in dBm of a transceiver (0..31) and channel (0, 1);
    // SmeterFloor outside the table.
    float smeter(unsigned int trx, unsigned int channel) const;
    // RX volume and balance in dB of a transceiver and channel (0..9 each);
    // 0 outside the table.
    int rxVolume(unsigned int trx, unsigned int channel) const;
    int rxBalance(unsigned int trx, unsigned int channel) const;

    // The lowest transceiver that transmits, -1 when none does.
    int currentTx();

    // ---- CW macros -------------------------------------------------------------

    // Keys a macro text on trx when its receiver is enabled, it may transmit
    // (transmit enable on, or transmit already on) and its mode is "cw";
    // switches transmit on first when no transceiver transmits. While the
    // keyer keys another transceiver the text waits in trx's pending entry.
    // Nothing on a per-connection instance. owner names who asked (a TCI
    // connection), for releaseCw; 0 for nobody in particular.
    void setMakros(unsigned int trx, const QString& text, quintptr owner = 0);
    // Keys a message (text before, callsign, text after) under the same
    // condition; dropped while the keyer keys another transceiver.
    void setCwMessage(unsigned int trx, const QString& before, const QString& callsign,
                      const QString& after, quintptr owner = 0);
    // Corrects the callsign of the message being keyed.
    void addCwMessageCallsign(const QString& callsign, quintptr owner = 0);
    // owner has gone (its connection closed): when text it gave is still
    // being keyed or waits, the keying stops as for setCwMakrosStop(), with
    // one log line. The keyer keeps one queue for every asker, so texts of
    // others keyed in the same run stop with it.
    void releaseCw(quintptr owner);
    // Whether owner gave text to the keying under way (or waiting).
    bool cwOwnedBy(quintptr owner) const;
    // The pending macro texts, one entry per transceiver.
    QVector<CwMakros> cwMakros() const;

    // Macro speed in wpm (1..60, 30 initially) and delay before keying in
    // ms (10..1000, 50 initially).
    unsigned int cwMakrosSpeed() const;
    unsigned int cwMakrosDelay() const;
    // The keyer; empty on a per-connection instance.
    std::shared_ptr<CwStateMachine> cwStateMachine() const;

public slots:
    // Taken as 1 for 0 and limited to MaxTransceivers. A change resets the
    // S-meters, resizes the pending macro list (and clears its texts when it
    // shrinks) and enables channel 0 of every transceiver.
    void setTrxCount(unsigned int count);

    // Stores and announces a changed value; no range check.
    void setPreamp(int value);
    int preamp() const;

    // Stream settings of a connection, stored without validation.
    void setIqOutSampleRate(unsigned int value);
    unsigned int iqOutSampleRate() const;
    void setAudioSampleRate(unsigned int value);
    unsigned int audioSampleRate() const;

    // Whether the main window is the active window.
    void setAppFocus(bool state);
    bool appFocus() const;
    // Asks the main window to activate itself.
    void setAppInFocus();
    // Asks for every spot to be removed.
    void clearSpot();

    void setDevice(const QString& name);

    // Stored and emitted every time, also for an unchanged value.
    void setTxPower(float value);
    void setTxSwr(float value);

    void setVolume(int value);
    void setDrive(int value);
    void setTuneDrive(int value);
    void setMute(bool state);
    // Relays a transmit request to the device.
    void setTxTransfer(unsigned int trx, bool state);

    // Panel ids above 19 are ignored; a changed value is stored and announced.
    void setPultexSwitchRx(unsigned int pultex_id, unsigned int trx);
    void setPultexSwitchChannel(unsigned int pultex_id, unsigned int channel);

    // The radio is started: opens the keyer, clears the IQ server's TCI
    // transmit flag and emits started(). Nothing when already started.
    void start();
    // The radio is stopped: closes the keyer, drops the pending macro texts,
    // emits stoped() and switches trx and tune off (a stopped radio keys
    // nothing). Nothing when not started.
    void stop();
    // The keying part of stop(), for any thread: closes the keyer (a held
    // key goes up at once) and drops the pending macro texts. The TCI
    // server calls it on its own thread before stop() comes round on the
    // state's, which may be busy for a good part of an element.
    void stopKeying();
    bool isStart() const;

    // DDS (oscillator, centre of the received band) of a transceiver in Hz;
    // 1800000 for transceiver 0 initially. A negative value, a transceiver out
    // of range or a value equal in whole Hz is ignored. An IF that would put
    // DDS + IF outside the VFO limits afterwards is brought back to the
    // nearest limit (ifFreqChanged).
    void setDdsFreq(unsigned int trx, double freq);
    double ddsFreq(unsigned int trx);

    // IF offset of a channel from the DDS in Hz (signed); any channel below the
    // channel count. Channels A and B keep DDS + IF within the VFO limits
    // (the top once setVfoLimits has given the radio's range): an offset beyond them is stored as the nearest one inside, and
    // announced even when that leaves the IF unchanged.
    void setIfFreq(unsigned int trx, unsigned int channel, double freq);
    double ifFreq(unsigned int trx, unsigned int channel);

    // Announces the VFO that follows from the DDS and the IF of the channel:
    // stores DDS + IF (the IF first brought within the VFO limits), emits vfoChanged and starts the 100 ms hold-off of that
    // channel, during which setVfo and setVfo2 ignore requests (so a client
    // request that arrives late does not undo it). Nothing happens when the
    // VFO is unchanged.
    void emitVfo(unsigned int trx, unsigned int channel);

    // Tunes a channel to hz, limited to the VFO limits. Ignored for a channel
    // above 1, a transceiver out of range, during the hold-off of that channel
    // (also during the first 100 ms of the instance), and when the VFO is
    // unchanged.
    // Channel A keeps its IF within 40 % of the sample rate of the DDS by
    // moving the DDS just far enough; when the target lies more than 2.4
    // sample rates away the DDS jumps to it and the IF becomes 0. Signals:
    // ddsFreqChanged (when the DDS moved), ifFreqChanged (when the IF
    // changed), vfoChanged(trx, 0, hz).
    // Channel B moves only its IF; nothing happens when that IF would not
    // change. Signals: ifFreqChanged, vfoChanged(trx, 1, hz).
    void setVfo(unsigned int trx, unsigned int channel, long long hz);
    // Tuning that keeps the IF of channel A: channel A moves the DDS under
    // its IF, channel B sets its IF. Same guards as setVfo; stores no VFO and
    // emits only ddsFreqChanged or ifFreqChanged (the caller announces the
    // VFO with emitVfo).
    void setVfo2(unsigned int trx, unsigned int channel, long long hz);

    // Transceivers above 0 only.
    void setRxEnable(unsigned int trx, bool state);
    void setTxEnable(unsigned int trx, bool state);

    // Transmit switch. Returns whether the state changed: false for a
    // transceiver out of range, an unchanged state, or switching on while the
    // modulation is "wfm" or "drm". Switching off first resets the IQ
    // server's transmit input to its default and clears its TCI transmit flag.
    bool setTrx(unsigned int trx, bool state);
    bool trx(unsigned int trx);
    // Returns whether the value was stored.
    bool setTune(unsigned int trx, bool state);
    bool tune(unsigned int trx);

    // What the radio confirmed of a transceiver's transmitter, as its device
    // tells it: keyed or not. From the first word on, what is reported of
    // trx and tune (trxReported, tuneReported and their signals) is that:
    // the one of the two last switched on is reported while the radio is
    // keyed, neither while it is not, whatever the switches say. Until
    // then, and again after forgetOnAir() (another device), the reports are
    // the switches themselves.
    void setOnAir(unsigned int trx, bool onAir);
    void forgetOnAir();
    // Whether the device has given its word on trx's transmitter.
    bool onAirKnown(unsigned int trx) const;
    bool trxReported(unsigned int trx) const;
    bool tuneReported(unsigned int trx) const;

    // Names are lower-cased; a name that is not in m_moulationsList is
    // ignored.
    void setModulation(unsigned int trx, const QString& mode);

    void setSqlEnable(unsigned int trx, bool state);
    // -140..0 dB.
    void setSqlLevel(unsigned int trx, int value);
    void setCtcssEnable(unsigned int trx, bool state);
    // 0..2.
    void setCtcssMode(unsigned int trx, int mode);
    // Tone index 0..41.
    void setCtcssRxTone(unsigned int trx, int index);
    void setCtcssTxTone(unsigned int trx, int index);
    // 10..100 percent.
    void setCtcssLevel(unsigned int trx, int percent);
    void setRitEnable(unsigned int trx, bool state);
    void setXitEnable(unsigned int trx, bool state);
    void setSplitEnable(unsigned int trx, bool state);
    // Hz, no limit.
    void setRitOffset(unsigned int trx, int value);
    // Hz; the value is compared unclamped and stored clamped to
    // -50000..50000, so an out-of-range value is announced again each time.
    void setXitOffset(unsigned int trx, int value);
    // Channels above 0; no upper bound.
    void setChannelEnable(unsigned int trx, unsigned int channel, bool state);
    // Both edges are stored when either differs; no ordering check.
    void setRxFilter(unsigned int trx, int low, int high);
    void setRxMute(unsigned int trx, bool state);
    void setIqStart(unsigned int trx, bool state);
    bool iqStart(unsigned int trx) const;
    void setAudioStart(unsigned int trx, bool state);
    bool audioStart(unsigned int trx) const;

    // Stored every time, no signal; ignored outside the table.
    void setSmeter(unsigned int trx, unsigned int channel, float level);
    // -60..0 dB; ignored outside the table.
    void setRxVolume(unsigned int trx, unsigned int channel, int dB);
    // -40..40 dB; ignored outside the table.
    void setRxBalance(unsigned int trx, unsigned int channel, int dB);

    // Makes the keyer drop everything queued and drops the pending texts.
    void setCwMakrosStop();
    // Stores the argument limited to 1..60 unless it equals the held speed.
    void setCwMakrosSpeed(unsigned int value);
    // Changes the speed by a step (0 does nothing) within 1..60; the keyer
    // follows at once for the message being keyed and for the next ones.
    void setCwMakrosSpeedUp(unsigned int step);
    void setCwMakrosSpeedDown(unsigned int step);
    // Stores the argument limited to 10..1000 unless it equals the held
    // delay.
    void setCwMakrosDelay(unsigned int value);

signals:
    void trxCountChanged(uint value);
    void started();
    void stoped();
    void preampChanged(int value);
    void ddsFreqChanged(uint trx, double value);
    void receiveOnlyChanged(bool state);
    void ifFreqChanged(uint trx, uint channel, double value);
    void trxChanged(uint trx, bool state);
    void tuneChanged(uint trx, bool state);
    // The reported transmit and tune state changed (see setOnAir).
    void trxReportChanged(uint trx, bool state);
    void tuneReportChanged(uint trx, bool state);
    void sampleRateChanged(double value);
    void vfoLimitsChanged(qulonglong min, qulonglong max);
    void modulationChanged(uint trx, QString mode);
    void iqOutSampleRateChanged(uint value);
    void audioSampleRateChanged(uint value);
    void iqStartChanged(uint trx, bool state);
    void audioStartChanged(uint trx, bool state);
    void rxEnableChanged(uint trx, bool state);
    void txEnableChanged(uint trx, bool state);
    void cwMakrosStop();
    void cwMakrosSpeedChanged(uint value);
    void cwMakrosSpeedUpChanged(uint value);
    void cwMakrosSpeedDownChanged(uint value);
    void cwMakrosDelayChanged(uint value);
    void ritEnableChanged(uint trx, bool state);
    void xitEnableChanged(uint trx, bool state);
    void splitEnableChanged(uint trx, bool state);
    void ritOffsetChanged(uint trx, int value);
    void xitOffsetChanged(uint trx, int value);
    void channelEnableChanged(uint trx, uint channel, bool state);
    void rxFilterChanged(uint trx, int low, int high);
    void txTransfer(uint trx, bool state);
    void appFocusChanged(bool);
    void activateMainWindow();
    void clearAllSpots();
    void txPower(float);
    void txSwr(float);
    void volumeChanged(int);
    void sqlEnableChanged(uint, bool);
    void sqlLevelChanged(uint, int);
    void vfoChanged(uint trx, uint channel, qlonglong Hz);
    void driveChanged(int);
    void tuneDriveChanged(int);
    void muteChanged(bool);
    void rxMuteChanged(uint trx, bool state);
    void clickedOnSpot(QString call, qulonglong freq);
    void pultexSwitchRxChanged(uint pultex_id, uint trx);
    void pultexSwitchChannelChanged(uint pultex_id, uint trx);
    void ctcssEnableChanged(uint, bool);
    void ctcssModeChanged(uint, int);
    void ctcssRxToneChanged(uint, int);
    void ctcssTxToneChanged(uint, int);
    void ctcssLevelChanged(uint, int);
    void rxVolumeChanged(uint trx, uint channel, int dB);
    void rxBalanceChanged(uint trx, uint channel, int dB);

private:
    struct Store;

    // Per-transceiver bool and int entries: store and announce a change.
    bool changeBool(unsigned int trx, const QString& word, bool state);
    bool changeInt(unsigned int trx, const QString& word, int value, int absent = 0);
    bool readBool(unsigned int trx, const QString& word) const;
    int readInt(unsigned int trx, const QString& word, int absent = 0) const;
    // The keying condition of the macro operations; switches transmit on
    // when no transceiver transmits.
    bool prepareKeying(unsigned int trx);
    void clearPendingMakros();
    // Who gave the text being keyed or waiting.
    void addCwOwner(quintptr owner);
    void clearCwOwners();
    // The 1 ms timer's ticks for the keyer: asked for while it has work.
    void holdKeyerTicks();
    void releaseKeyerTicks();
    // Works the reports of trx out again and announces what changed.
    void updateReports(unsigned int trx);
    // The top that DDS + IF is kept below (see m_vfoLimitsSet).
    long long heldVfoMax() const;

    const bool m_shared;
    std::unique_ptr<Store> m_store;
    std::shared_ptr<CwStateMachine> m_cw;
    // Whether this state holds a request for the timer's ticks for m_cw.
    QPointer<HighResTimer> m_keyerTimer;
    std::mutex m_keyerTicksMutex;
    bool m_keyerTicks = false; // guarded by m_keyerTicksMutex
    // The askers of the keying under way and of the texts waiting; emptied
    // when the keyer has run out with nothing waiting, and by a stop.
    mutable std::mutex m_cwOwnersMutex;
    std::vector<quintptr> m_cwOwners; // guarded by m_cwOwnersMutex

    std::atomic<unsigned int> m_trxCount{1};
    std::atomic<unsigned int> m_channelsCount{2};
    std::atomic<int> m_preampMin{0};
    std::atomic<int> m_preampMax{3};
    std::atomic<int> m_preampNumerator{1};
    std::atomic<int> m_preampDenominator{1};
    std::atomic<int> m_preampMultiplier{10};
    std::atomic<int> m_preampAdd{-20};
    std::atomic<long long> m_vfoMin{0};
    std::atomic<long long> m_vfoMax{30000000};
    // The radio's range is known (setVfoLimits): DDS + IF is held below its
    // top; before, only above the bottom.
    std::atomic<bool> m_vfoLimitsSet{false};
    std::atomic<bool> m_receiveOnly{false};
    std::atomic<double> m_sampleRate{48000.0};
    std::atomic<unsigned int> m_iqOutSampleRate{48000};
    std::atomic<unsigned int> m_audioSampleRate{48000};
    std::atomic<unsigned int> m_cwMakrosSpeed{30};
    std::atomic<unsigned int> m_cwMakrosDelay{50};
    std::atomic<bool> m_appFocus{false};
    std::atomic<float> m_txPower{0.0f};
    std::atomic<float> m_txSwr{1.0f};
    std::atomic<int> m_volume{0};
    std::atomic<int> m_drive{0};
    std::atomic<int> m_tuneDrive{0};
    std::atomic<bool> m_mute{false};
};

} // namespace Kestrova
