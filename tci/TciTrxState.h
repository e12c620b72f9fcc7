#pragma once

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <mutex>

namespace Kestrova {

// Key words of the state cache. A key is the word alone (instance-wide), the
// word, ':' and the transceiver ("dds:0"), or the word, ':', the transceiver,
// ',' and the channel ("if:0,1").
extern const QString CmdStart;     // "start", bool
extern const QString CmdPramp;     // "preamp", int
extern const QString CmdDds;       // "dds", per transceiver, double Hz
extern const QString CmdIf;        // "if", per channel, double Hz (signed)
extern const QString CmdTrx;       // "trx", per transceiver, bool
extern const QString CmdMode;      // "mode", per transceiver, modulation name
extern const QString CmdRxEnable;  // "rx_enable", per transceiver, bool
extern const QString CmdTxEnable;  // "tx_enable", per transceiver, bool
extern const QString CmdRxChannel; // "rx_channel", per channel, bool
extern const QString CmdVfo;       // "vfo", per channel, double holding whole Hz

// The 11 modulation names, lower case; the index is the device's mode number
// (0 "am" ... 9 "wfm", 10 "drm").
extern const QStringList m_moulationsList;

// The radio state as the TCI protocol names it. One shared instance per
// process (owned by TciManager, built with shared = true) is also where the
// whole application keeps the VFO frequencies, the transmit (MOX) state and
// the preamplifier value; each TCI connection builds a private instance
// (shared = false) for its own stream settings.
//
// Thread use: the GUI thread and the TCI server thread both call in. Every
// access to the cache and the tables is serialised by one recursive mutex;
// the counts and limits are atomics. Signals are emitted after the lock is
// released, except trxChanged, which setTrx emits while holding it.
class TciTrxState : public QObject
{
    Q_OBJECT
public:
    // Number of transceivers that have a VFO hold-off timer, and of control
    // panels whose switches are kept.
    static constexpr unsigned int HoldOffTransceivers = 8;
    static constexpr unsigned int PultexCount = 20;
    // A VFO request within this time after the last announcement of that VFO
    // (emitVfo) or after construction is ignored.
    static constexpr qint64 HoldOffMs = 100;

    explicit TciTrxState(bool shared, QObject* parent = nullptr);
    ~TciTrxState() override;

    // Counts. The transceiver count is at least 1 (0 is taken as 1); raising
    // it enables channel 0 of every transceiver. The channel count is at
    // least 2.
    unsigned int trxCount() const;
    unsigned int channelsCount() const;
    void setChannelsCount(unsigned int count);

    // Device sample rate in Hz (48000 initially); stored when it differs by
    // more than one part in 10^12.
    double sampleRate() const;
    void setSampleRate(double value);

    // VFO limits in Hz (0 and 30000000 initially); both are stored when
    // either differs.
    long long vfoMin() const;
    long long vfoMax() const;
    void setVfoLimits(long long min, long long max);

    // Modulation name of a transceiver; "am" when none is set or the
    // transceiver is out of range.
    QString modulation(unsigned int trx);

    // The VFO of channel 0 (A) or 1 (B) in whole Hz; 0 for a channel above 1,
    // a transceiver out of range, or a VFO never set.
    long long vfo(unsigned int trx, unsigned int channel) const;

    // Preamplifier value; 0 initially.
    int preamp() const;

    // Control-panel switches for panel ids 0..19; 0 for a larger id.
    unsigned int pultexSwitchRx(unsigned int pultex_id) const;
    unsigned int pultexSwitchChannel(unsigned int pultex_id) const;

public slots:
    void setTrxCount(unsigned int count);

    // Names are lower-cased; a name that is not in m_moulationsList is
    // ignored.
    void setModulation(unsigned int trx, const QString& mode);

    // DDS (oscillator, centre of the received band) of a transceiver in Hz;
    // 1800000 for transceiver 0 initially. A negative value, a transceiver out
    // of range or a value equal in whole Hz is ignored.
    void setDdsFreq(unsigned int trx, double freq);
    double ddsFreq(unsigned int trx);

    // IF offset of a channel from the DDS in Hz (signed); any channel below the
    // channel count.
    void setIfFreq(unsigned int trx, unsigned int channel, double freq);
    double ifFreq(unsigned int trx, unsigned int channel);

    // Announces the VFO that follows from the DDS and the IF of the channel:
    // stores DDS + IF, emits vfoChanged and starts the 100 ms hold-off of that
    // channel, during which setVfo ignores requests (so a client request that
    // arrives late does not undo it). Nothing happens when the VFO is
    // unchanged.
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

    // Transmit switch. Returns whether the state changed: false for a
    // transceiver out of range, an unchanged state, or switching on while the
    // modulation is "wfm" or "drm". Switching off first resets the IQ
    // server's transmit input to its default and clears its TCI transmit flag.
    bool setTrx(unsigned int trx, bool state);
    bool trx(unsigned int trx);

    // Stores and announces a changed value; no range check.
    void setPreamp(int value);

    // Panel ids above 19 are ignored; a changed value is stored and announced.
    void setPultexSwitchRx(unsigned int pultex_id, unsigned int trx);
    void setPultexSwitchChannel(unsigned int pultex_id, unsigned int channel);

signals:
    void trxCountChanged(uint value);
    void preampChanged(int value);
    void ddsFreqChanged(uint trx, double value);
    void ifFreqChanged(uint trx, uint channel, double value);
    void trxChanged(uint trx, bool state);
    void sampleRateChanged(double value);
    void vfoLimitsChanged(qulonglong min, qulonglong max);
    void modulationChanged(uint trx, QString mode);
    void vfoChanged(uint trx, uint channel, qlonglong Hz);
    void pultexSwitchRxChanged(uint pultex_id, uint trx);
    void pultexSwitchChannelChanged(uint pultex_id, uint trx);

private:
    struct PultexSwitch
    {
        unsigned int rx = 0;
        unsigned int channel = 0;
    };

    static QString key(const QString& word, unsigned int trx);
    static QString key(const QString& word, unsigned int trx, unsigned int channel);

    // Cache access; callers hold m_mutex.
    double cacheDouble(const QString& key) const;
    bool cacheBool(const QString& key) const;
    bool holdOffRunning(unsigned int trx, unsigned int channel) const;

    // The shared instance will also own the CW macro keyer.
    const bool m_shared;
    std::atomic<unsigned int> m_trxCount{1};
    std::atomic<unsigned int> m_channelsCount{2};
    std::atomic<long long> m_vfoMin{0};
    std::atomic<long long> m_vfoMax{30000000};
    std::atomic<double> m_sampleRate{48000.0};

    mutable std::recursive_mutex m_mutex;
    QJsonObject m_cache;
    std::array<PultexSwitch, PultexCount> m_pultex{};
    std::array<QElapsedTimer, HoldOffTransceivers * 2> m_holdOff;
};

} // namespace Kestrova
