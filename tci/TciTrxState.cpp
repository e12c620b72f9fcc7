/*
 * Holds the state of the transceivers that TCI clients and the radio side both read and change,
 * and announces each accepted change by a signal. Most per-transceiver values sit in one JSON
 * object under text keys, guarded by a spin flag; single values are atomics, and the CW text
 * queues and on-air reports share the flag. A setter typically checks its indices, clamps,
 * compares and stores under the flag, then emits once the flag is free, so a handler may call back
 * in. Where both locks are needed, the recursive mutex is taken before the flag. A shared state
 * also owns the CW keyer, feeds it text and asks the timer for ticks while it is busy.
 */
#include "TciTrxState.h"

#include "CwKeyControl.h"
#include "CwStateMachine.h"
#include "HighResTimer.h"
#include "IqServer.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <sched.h>

namespace Kestrova {

// These words are the first part of the cache keys; key() adds the numbers, so the DDS of
// transceiver 1 is kept under "dds:1" and the IF of its channel B under "if:1,1". Two values with
// the same word and numbers would overwrite each other.
const QString CmdStart = QStringLiteral("start");
const QString CmdPramp = QStringLiteral("preamp");
const QString CmdDds = QStringLiteral("dds");
const QString CmdIf = QStringLiteral("if");
const QString CmdTrx = QStringLiteral("trx");
const QString CmdMode = QStringLiteral("mode");
const QString CmdIqStart = QStringLiteral("iq_start");
const QString CmdAudioStart = QStringLiteral("audio_start");
const QString CmdRxEnable = QStringLiteral("rx_enable");
const QString CmdTxEnable = QStringLiteral("tx_enable");
const QString CmdRitEnable = QStringLiteral("rit_enable");
const QString CmdXitEnable = QStringLiteral("xit_enable");
const QString CmdSplitEnable = QStringLiteral("split_enable");
const QString CmdRitOffset = QStringLiteral("rit_offset");
const QString CmdXitOffset = QStringLiteral("xit_offset");
const QString CmdRxChannel = QStringLiteral("rx_channel");
const QString CmdRxFilterLow = QStringLiteral("rx_filter_l");
const QString CmdRxFilterHigh = QStringLiteral("rx_filter_h");
const QString CmdRxSqlEnable = QStringLiteral("sql_enable");
const QString CmdRxSqlLevel = QStringLiteral("sql_level");
const QString CmdVfo = QStringLiteral("vfo");
const QString CmdTune = QStringLiteral("tune");
const QString CmdRxMute = QStringLiteral("rx_mute");
const QString CmdCtcssEnable = QStringLiteral("ctcss_enable");
const QString CmdCtcssMode = QStringLiteral("ctcss_mode");
const QString CmdCtcssRxTone = QStringLiteral("ctcss_rx_tone");
const QString CmdCtcssTxTone = QStringLiteral("ctcss_tx_tone");
const QString CmdCtcssLevel = QStringLiteral("ctcss_level");

// The order matters: the kMode positions below index this list, and its first entry is the mode
// reported for a transceiver that has none stored. Names are lower case, as setModulation lowers a
// request before it looks it up.
const QStringList m_moulationsList = {
    QStringLiteral("am"),   QStringLiteral("sam"),  QStringLiteral("dsb"), QStringLiteral("lsb"),
    QStringLiteral("usb"),  QStringLiteral("cw"),   QStringLiteral("nfm"), QStringLiteral("digl"),
    QStringLiteral("digu"), QStringLiteral("wfm"),  QStringLiteral("drm")};

namespace {

// Positions in m_moulationsList.
constexpr int kModeCw = 5;
constexpr int kModeWfm = 9;
constexpr int kModeDrm = 10;

// Squelch level of a transceiver that never had one, dB.
constexpr int kSqlAbsent = -100;

// Frequencies are compared and combined in whole Hz: cut toward zero. Values
// outside the 64-bit range saturate instead of overflowing.
long long wholeHz(double value)
{
    // NaN would pass both comparisons below and reach the cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    // A little below 2^63 (about 9.22e18), so whatever passes both tests fits the cast.
    constexpr double limit = 9.2e18;
    if (value >= limit)
        return std::numeric_limits<long long>::max();
    if (value <= -limit)
        return std::numeric_limits<long long>::min();
    return static_cast<long long>(value);
}

// Equal when |a - b| * 10^12 <= min(|a|, |b|); 0.0 equals only 0.0.
bool fuzzyEqual(double a, double b)
{
    // The tolerance is relative: at 48000 a difference of 1e-8 gives 10000, which is below 48000
    // and so equal, while 1e-7 gives 100000 and counts as a change.
    return std::abs(a - b) * 1000000000000.0 <= std::min(std::abs(a), std::abs(b));
}

// The IF of a channel that keeps DDS + IF within min..max (whole Hz), the
// highest limit first as for a VFO.
long long ifWithin(long long dds, long long ifHz, long long min, long long max)
{
    // With a DDS of 7000000, an IF of 5000 and a highest limit of 7003000, the sum is cut to
    // 7003000 and 3000 comes back. The lowest limit is applied second and wins if the two cross.
    long long sum = dds + ifHz;
    if (sum >= max)
        sum = max;
    if (sum <= min)
        sum = min;
    return sum - dds;
}

QString key(const QString& word, unsigned int trx)
{
    // Built by the callers mostly before they take the cache lock, so that the text is not
    // allocated while another thread spins.
    return word + QLatin1Char(':') + QString::number(trx);
}

QString key(const QString& word, unsigned int trx, unsigned int channel)
{
    return word + QLatin1Char(':') + QString::number(trx) + QLatin1Char(',') + QString::number(channel);
}

} // namespace

// Everything that the two threads share beyond the atomics.
struct TciTrxState::Store
{
    struct PultexSwitch
    {
        unsigned int rx = 0;
        unsigned int channel = 0;
    };

    // Serialises setTrx and the macro operations; held while setTrx emits.
    std::recursive_mutex mutex;
    // The cache lock: an atomic flag, taken for the few lines that touch the
    // members below and never while emitting or calling out.
    std::atomic<bool> flag{false};

    // A key that was never written is a normal case: the read helpers below turn it into a
    // default, so a transceiver needs no entries before its first use.
    QJsonObject cache;
    QString device;
    // Two places per transceiver, channel A then B: channel B of transceiver 3 is at 3 * 2 + 1 =
    // 7. The hold-off timers are laid out the same way.
    std::array<float, SmeterTransceivers * 2> smeter{};
    std::array<PultexSwitch, PultexCount> pultex{};
    std::array<QElapsedTimer, HoldOffTransceivers * 2> holdOff;
    QVector<CwMakros> makros;

    // What the device confirmed of each transmitter, and the reports made of
    // it (under the cache lock).
    struct OnAir
    {
        bool known = false; // the device has said so at least once
        bool keyed = false;
        bool tuneLast = false; // the tune switch was the last one switched on
        bool trxReported = false;
        bool tuneReported = false;
    };
    std::array<OnAir, MaxTransceivers> onAir{};

    std::array<std::array<std::atomic<int>, LevelTableSize>, LevelTableSize> rxVolume{};
    std::array<std::array<std::atomic<int>, LevelTableSize>, LevelTableSize> rxBalance{};

    // Scoped cache lock: spins on the flag and yields the processor after
    // every 128 failed attempts.
    class Lock
    {
    public:
        // The constant store is accepted so that const readers can lock too; the flag itself is
        // changed. The lock is not recursive: a thread that takes it twice spins forever, so no
        // method that locks may be called while it is held.
        explicit Lock(const Store& store) : m_flag(const_cast<std::atomic<bool>&>(store.flag))
        {
            unsigned int attempts = 0;
            // Acquire here pairs with the release in the destructor, so the holder sees everything
            // the previous holder wrote to the members behind the flag.
            while (m_flag.exchange(true, std::memory_order_acquire)) {
                if (++attempts % 128 == 0)
                    sched_yield();
            }
        }
        ~Lock() { m_flag.store(false, std::memory_order_release); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        std::atomic<bool>& m_flag;
    };

    // Cache reads; callers hold the lock.
    double readDouble(const QString& k) const { return cache.value(k).toDouble(0.0); }
    bool readBool(const QString& k) const { return cache.value(k).toBool(false); }
    int readInt(const QString& k, int absent) const { return cache.value(k).toInt(absent); }
    QString readMode(const QString& k) const { return cache.value(k).toString(m_moulationsList.first()); }

    // True for HoldOffMs after the channel's timer was last started, which is at construction and
    // at the end of emitVfo. The caller must hold the cache lock and pass channel 0 or 1, which is
    // not checked here.
    bool holdOffRunning(unsigned int trx, unsigned int channel) const
    {
        // The transceiver count never passes the timer table.
        return trx < HoldOffTransceivers && holdOff[trx * 2 + channel].elapsed() < HoldOffMs;
    }
};

TciTrxState::CwMakros& TciTrxState::CwMakros::operator+=(const QString& more)
{
    // All or nothing: an addition that would pass the limit, with its joining space counted, is
    // dropped whole instead of being cut in the middle of a word. An empty entry also gets the
    // space, so "CQ" is first stored as " CQ".
    if (text.size() + 1 + more.size() > MaxPendingMakros)
        return *this;
    text += QLatin1Char(' ');
    text += more;
    return *this;
}

// Sets the defaults of transceiver 0, then, for a shared state alone, creates the keyer and wires
// it up. Keys left out here read as their defaults.
TciTrxState::TciTrxState(bool shared, QObject* parent)
    : QObject(parent)
    , m_shared(shared)
    , m_store(std::make_unique<Store>())
{
    Store& s = *m_store;
    s.smeter.fill(SmeterFloor);
    // The list holds one entry per transceiver at the index of its number; setTrxCount keeps it
    // that way.
    s.makros.append(CwMakros{0, QString()});

    // The hold-off runs from construction, so the first 100 ms ignore VFO
    // requests.
    for (auto& timer : s.holdOff)
        timer.start();

    s.cache.insert(CmdStart, false);
    s.cache.insert(CmdPramp, 0);
    s.cache.insert(key(CmdDds, 0), 1800000.0);
    s.cache.insert(key(CmdIf, 0, 0), 0.0);
    s.cache.insert(key(CmdIf, 0, 1), 0.0);
    s.cache.insert(key(CmdTrx, 0), false);
    s.cache.insert(key(CmdRxEnable, 0), true);
    s.cache.insert(key(CmdTxEnable, 0), false);
    s.cache.insert(key(CmdRxChannel, 0, 0), true);

    // Without the keyer m_cw stays null. That is why the methods below test it, and why
    // prepareKeying refuses all text on such a state.
    if (!m_shared)
        return;

    {
        // The keyer attaches its tick to the 1 ms timer itself, but it has
        // work only from a text until it reports the end: this state asks
        // for the ticks over that time, so the timer rests while no macro is
        // keyed (holdKeyerTicks, releaseKeyerTicks).
        m_keyerTimer = HighResTimer::instance();
        HighResTimer::OnDemandScope onDemand(m_keyerTimer);
        m_cw = std::make_shared<CwStateMachine>(nullptr);
    }
    CwStateMachine* cw = m_cw.get();
    cw->setDelayBefore(m_cwMakrosDelay.load());

    // Key changes go out on the keyer's timeline thread at once, with the
    // time the keyer keyed them.
    // The sidetones hear them ahead of their time, so they sound when the
    // radio keys instead of a lead after.
    connect(cw, &CwStateMachine::keyer, cw, [cw](bool state) {
        // The keyer gives a negative number when it keys for no transceiver; the key change is
        // then booked on transceiver 0.
        const int trx = cw->currentTrx();
        CwKeyControl::instance()->setKeyTold(trx < 0 ? 0u : uint(trx), 1, state, cw->keyChangeNs());
    }, Qt::DirectConnection);
    connect(cw, &CwStateMachine::keyerAhead, cw, [cw](bool state, qint64 dueNs) {
        const int trx = cw->currentTrx();
        // The lead is given in milliseconds and turned into nanoseconds here. The widening to 64
        // bits comes before the multiplication, as 32 bits would overflow from 2148 ms on.
        CwKeyControl::instance()->planKey(trx < 0 ? 0u : uint(trx), 1, state, dueNs,
                                          qint64(CwStateMachine::AheadMs) * 1000000);
    }, Qt::DirectConnection);
    // A finished macro ends transmit where the macro's condition switched it
    // on for it.
    connect(cw, &CwStateMachine::finish, this, [this](int trx) {
        // Queued, so this runs on the thread of this object and not inside the keyer's own call.
        // With transmit already off, setTrx returns without announcing anything.
        if (trx >= 0 && txEnable(uint(trx)))
            setTrx(uint(trx), false);
    }, Qt::QueuedConnection);
    // Connected after the handler that ends transmit; queued calls to one object keep their order,
    // so the ticks are given back after transmit has been switched off.
    connect(cw, &CwStateMachine::finish, this, &TciTrxState::releaseKeyerTicks, Qt::QueuedConnection);
    // A run that has ended with nothing waiting belongs to nobody any more.
    // (The askers are added after their text went to the keyer, so one that
    // comes meanwhile finds it busy here.)
    connect(cw, &CwStateMachine::finish, this, [this] {
        {
            // The cache lock ends with this block, before the owners' mutex is taken, so the two
            // are not held together here.
            Store::Lock lock(*m_store);
            for (const CwMakros& entry : m_store->makros) {
                if (!entry.text.isEmpty())
                    return;
            }
        }
        std::lock_guard<std::mutex> lock(m_cwOwnersMutex);
        if (!m_cw->isBusy())
            m_cwOwners.clear();
    }, Qt::QueuedConnection);
    // A macro stop acts at once on the thread that asks for it (the TCI
    // server's; the keyer takes its own lock), not when the keyer's thread
    // gets round to it.
    connect(this, &TciTrxState::cwMakrosStop, cw, &CwStateMachine::terminate, Qt::DirectConnection);
    // The default connection type is used for these settings: if the keyer lives on another thread
    // than the one that emits, the call is queued to it.
    connect(this, &TciTrxState::cwMakrosSpeedChanged, cw, &CwStateMachine::setWpm);
    connect(this, &TciTrxState::cwMakrosDelayChanged, cw, &CwStateMachine::setDelayBefore);
    connect(this, &TciTrxState::cwMakrosSpeedUpChanged, cw, &CwStateMachine::setMakrosSpeedUp);
    connect(this, &TciTrxState::cwMakrosSpeedDownChanged, cw, &CwStateMachine::setMakrosSpeedDown);
}

TciTrxState::~TciTrxState()
{
    // The timer may have gone with the application object already.
    std::lock_guard<std::mutex> lock(m_keyerTicksMutex);
    // The flag tells whether a request for ticks is still outstanding. It keeps requests and
    // releases in pairs, whichever of the keyer's end and this destructor comes first.
    if (m_keyerTicks && m_keyerTimer)
        m_keyerTimer->releaseTicks();
}

void TciTrxState::holdKeyerTicks()
{
    // Called after the keyer was given work. A keyer that refused it (or
    // has none) needs no ticks; one that finishes meanwhile runs
    // releaseKeyerTicks after this.
    std::lock_guard<std::mutex> lock(m_keyerTicksMutex);
    // At most one request is outstanding, however many texts are given. The busy test is made
    // under the same mutex as in releaseKeyerTicks, so a run that ends right after it is still
    // followed by a release.
    if (m_keyerTicks || !m_cw || !m_keyerTimer || !m_cw->isBusy())
        return;
    m_keyerTicks = true;
    m_keyerTimer->requestTicks();
}

void TciTrxState::releaseKeyerTicks()
{
    // After the keyer reported its end; work given since keeps the ticks.
    std::lock_guard<std::mutex> lock(m_keyerTicksMutex);
    // An end report can arrive late, because it is queued. If new text was given since, the keyer
    // is busy again and would stall without its ticks, so they are kept until the next end.
    if (!m_keyerTicks || (m_cw && m_cw->isBusy()))
        return;
    m_keyerTicks = false;
    if (m_keyerTimer)
        m_keyerTimer->releaseTicks();
}

// ---- per-transceiver cache pattern ------------------------------------------

bool TciTrxState::changeBool(unsigned int trx, const QString& word, bool state)
{
    // The common path of the per-transceiver switches: true means that the stored value changed
    // and the caller has to emit. The lock is gone by the time this returns, so the signal goes
    // out without it. A switch that was never set reads false, so a first request to switch it off
    // changes nothing and is not announced.
    if (trx >= trxCount())
        return false;
    const QString k = key(word, trx);
    Store::Lock lock(*m_store);
    if (m_store->readBool(k) == state)
        return false;
    m_store->cache.insert(k, state);
    return true;
}

bool TciTrxState::changeInt(unsigned int trx, const QString& word, int value, int absent)
{
    // As changeBool, but the caller names the value that a missing key stands for. With -100 for
    // the squelch level, a first request for -100 counts as no change.
    if (trx >= trxCount())
        return false;
    const QString k = key(word, trx);
    Store::Lock lock(*m_store);
    if (m_store->readInt(k, absent) == value)
        return false;
    m_store->cache.insert(k, value);
    return true;
}

bool TciTrxState::readBool(unsigned int trx, const QString& word) const
{
    // A transceiver beyond the count reads as off, even if its key was stored while the count was
    // larger.
    if (trx >= trxCount())
        return false;
    const QString k = key(word, trx);
    Store::Lock lock(*m_store);
    return m_store->readBool(k);
}

int TciTrxState::readInt(unsigned int trx, const QString& word, int absent) const
{
    // An index beyond the count gives the same answer as a value that was never set.
    if (trx >= trxCount())
        return absent;
    const QString k = key(word, trx);
    Store::Lock lock(*m_store);
    return m_store->readInt(k, absent);
}

// ---- counts, rates and limits -------------------------------------------------

unsigned int TciTrxState::trxCount() const
{
    return m_trxCount.load();
}

void TciTrxState::setTrxCount(unsigned int count)
{
    // 0 becomes 1 and anything above MaxTransceivers is cut to it, so transceiver 0 exists at all
    // times and the fixed tables are not overrun.
    const unsigned int value = std::min(count == 0 ? 1u : count, MaxTransceivers);
    {
        // Keeps the macro operations and setTrx out while the count and the list of waiting texts
        // change together. The signal below is sent after both locks are free.
        std::lock_guard<std::recursive_mutex> guard(m_store->mutex);
        if (value == m_trxCount.load())
            return;
        QVector<QString> channelKeys;
        for (unsigned int i = 0; i < value; ++i)
            channelKeys.append(key(CmdRxChannel, i, 0));

        Store::Lock lock(*m_store);
        // Taken before the new count is stored, since the comparison needs the old one.
        const bool shrinks = value < m_trxCount.load();
        m_trxCount.store(value);
        m_store->smeter.fill(SmeterFloor);
        QVector<CwMakros>& makros = m_store->makros;
        // Brings the list back to one entry per transceiver. Going from 3 to 2 drops the last
        // entry and clears the texts of the other two; going from 1 to 3 keeps entry 0 and adds
        // empty entries numbered 1 and 2.
        while (makros.size() > int(value))
            makros.removeLast();
        // Text that waited for a transceiver's turn is not keyed unasked
        // after the transceivers changed.
        if (shrinks) {
            for (auto& entry : makros)
                entry.text.clear();
        }
        while (makros.size() < int(value))
            makros.append(CwMakros{unsigned(makros.size()), QString()});
        // Channel A of every transceiver is always enabled.
        for (const QString& k : channelKeys)
            m_store->cache.insert(k, true);
    }
    emit trxCountChanged(value);
}

unsigned int TciTrxState::channelsCount() const
{
    return m_channelsCount.load();
}

void TciTrxState::setChannelsCount(unsigned int count)
{
    // At least 2, because channels A and B are taken to exist wherever a VFO is handled. No signal
    // is sent.
    m_channelsCount.store(std::max(count, 2u));
}

bool TciTrxState::receiveOnly() const
{
    return m_receiveOnly.load();
}

void TciTrxState::setReceiveOnly(bool state)
{
    // The exchange stores and returns the previous value in one step, so when two threads set the
    // same new value, just one of them sees a change and emits. The other atomic settings below
    // work the same way.
    if (m_receiveOnly.exchange(state) == state)
        return;
    emit receiveOnlyChanged(state);
}

double TciTrxState::sampleRate() const
{
    return m_sampleRate.load();
}

long long TciTrxState::ifLimit() const
{
    const double half = m_sampleRate.load() * 0.5;
    // Written as a negation so that NaN is caught as well as 0 and negative rates.
    if (!(half > 0.0))
        return 0;
    // Half the sample rate, cut to whole Hz: 48000 gives 24000. The cap keeps the result within a
    // 32-bit integer for the callers.
    return static_cast<long long>(std::min(half, double(std::numeric_limits<qint32>::max())));
}

void TciTrxState::setSampleRate(double value)
{
    // A rate that differs just by rounding is neither stored nor announced.
    if (fuzzyEqual(m_sampleRate.load(), value))
        return;
    m_sampleRate.store(value);
    emit sampleRateChanged(value);
}

void TciTrxState::setPreampParam(int min, int max, int numerator, int denominator, int multiplier, int add)
{
    // Six separate stores without a lock or a signal: a reader on another thread may see some new
    // values next to old ones.
    m_preampMin.store(min);
    m_preampMax.store(max);
    m_preampNumerator.store(numerator);
    m_preampDenominator.store(denominator);
    m_preampMultiplier.store(multiplier);
    m_preampAdd.store(add);
}

int TciTrxState::preampMin() const
{
    return m_preampMin.load();
}

int TciTrxState::preampMax() const
{
    return m_preampMax.load();
}

int TciTrxState::preampNumerator() const
{
    return m_preampNumerator.load();
}

int TciTrxState::preampDenominator() const
{
    return m_preampDenominator.load();
}

int TciTrxState::preampMultiplier() const
{
    return m_preampMultiplier.load();
}

int TciTrxState::preampAdd() const
{
    return m_preampAdd.load();
}

long long TciTrxState::vfoMin() const
{
    return m_vfoMin.load();
}

long long TciTrxState::vfoMax() const
{
    return m_vfoMax.load();
}

long long TciTrxState::heldVfoMax() const
{
    return m_vfoLimitsSet.load() ? m_vfoMax.load() : std::numeric_limits<long long>::max() / 4;
}

void TciTrxState::setVfoLimits(long long min, long long max)
{
    // Set before the comparison, so limits equal to the initial ones still count as given and
    // heldVfoMax starts to use them.
    m_vfoLimitsSet.store(true);
    {
        // Both limits change under the cache lock, so the methods that read them while holding it
        // see a matching pair.
        Store::Lock lock(*m_store);
        if (min == m_vfoMin.load() && max == m_vfoMax.load())
            return;
        m_vfoMin.store(min);
        m_vfoMax.store(max);
    }
    emit vfoLimitsChanged(static_cast<qulonglong>(min), static_cast<qulonglong>(max));
}

void TciTrxState::setIqOutSampleRate(unsigned int value)
{
    if (m_iqOutSampleRate.exchange(value) == value)
        return;
    emit iqOutSampleRateChanged(value);
}

unsigned int TciTrxState::iqOutSampleRate() const
{
    return m_iqOutSampleRate.load();
}

void TciTrxState::setAudioSampleRate(unsigned int value)
{
    if (m_audioSampleRate.exchange(value) == value)
        return;
    emit audioSampleRateChanged(value);
}

unsigned int TciTrxState::audioSampleRate() const
{
    return m_audioSampleRate.load();
}

// ---- application, device and levels --------------------------------------------

void TciTrxState::setAppFocus(bool state)
{
    if (m_appFocus.exchange(state) == state)
        return;
    emit appFocusChanged(state);
}

bool TciTrxState::appFocus() const
{
    return m_appFocus.load();
}

void TciTrxState::setAppInFocus()
{
    emit activateMainWindow();
}

void TciTrxState::clearSpot()
{
    emit clearAllSpots();
}

// The name is copied in and out, so no text buffer is shared between the
// threads (and its reference count never decides across them who frees it).
void TciTrxState::setDevice(const QString& name)
{
    // Declared before the lock, so it is destroyed after it: the old name, swapped into this
    // string, is freed once the lock has been released.
    QString copy(name.constData(), name.size());
    Store::Lock lock(*m_store);
    m_store->device.swap(copy);
}

QString TciTrxState::device() const
{
    Store::Lock lock(*m_store);
    // The result is built before the lock is released, so the characters cannot change while they
    // are copied.
    return QString(m_store->device.constData(), m_store->device.size());
}

void TciTrxState::setTxPower(float value)
{
    // Stored and announced on every call, even with an unchanged value, unlike the settings that
    // compare first. The same goes for the SWR.
    m_txPower.store(value);
    emit txPower(value);
}

float TciTrxState::getTxPower() const
{
    return m_txPower.load();
}

void TciTrxState::setTxSwr(float value)
{
    m_txSwr.store(value);
    emit txSwr(value);
}

float TciTrxState::getTxSwr() const
{
    return m_txSwr.load();
}

void TciTrxState::setVolume(int value)
{
    // Clamped before the comparison, so at 0 dB a request for 10 becomes 0 and is no change.
    const int v = std::clamp(value, -60, 0);
    if (m_volume.exchange(v) == v)
        return;
    emit volumeChanged(v);
}

int TciTrxState::volume() const
{
    return m_volume.load();
}

void TciTrxState::setDrive(int value)
{
    const int v = std::clamp(value, 0, 100);
    if (m_drive.exchange(v) == v)
        return;
    emit driveChanged(v);
}

int TciTrxState::drive() const
{
    return m_drive.load();
}

void TciTrxState::setTuneDrive(int value)
{
    const int v = std::clamp(value, 0, 100);
    if (m_tuneDrive.exchange(v) == v)
        return;
    emit tuneDriveChanged(v);
}

int TciTrxState::tuneDrive() const
{
    return m_tuneDrive.load();
}

void TciTrxState::setMute(bool state)
{
    if (m_mute.exchange(state) == state)
        return;
    emit muteChanged(state);
}

bool TciTrxState::mute() const
{
    return m_mute.load();
}

void TciTrxState::setTxTransfer(unsigned int trx, bool state)
{
    // Passed on as a signal alone: nothing is stored and the index is not checked.
    emit txTransfer(trx, state);
}

// ---- preamplifier and control panels ----------------------------------------

void TciTrxState::setPreamp(int value)
{
    {
        Store::Lock lock(*m_store);
        if (m_store->readInt(CmdPramp, 0) == value)
            return;
        m_store->cache.insert(CmdPramp, value);
    }
    emit preampChanged(value);
}

int TciTrxState::preamp() const
{
    Store::Lock lock(*m_store);
    return m_store->readInt(CmdPramp, 0);
}

void TciTrxState::setPultexSwitchRx(unsigned int pultex_id, unsigned int trx)
{
    // The id indexes a fixed table and is checked; the transceiver number is merely stored and is
    // not compared with the count.
    if (pultex_id >= PultexCount)
        return;
    {
        Store::Lock lock(*m_store);
        if (m_store->pultex[pultex_id].rx == trx)
            return;
        m_store->pultex[pultex_id].rx = trx;
    }
    emit pultexSwitchRxChanged(pultex_id, trx);
}

void TciTrxState::setPultexSwitchChannel(unsigned int pultex_id, unsigned int channel)
{
    if (pultex_id >= PultexCount)
        return;
    {
        Store::Lock lock(*m_store);
        if (m_store->pultex[pultex_id].channel == channel)
            return;
        m_store->pultex[pultex_id].channel = channel;
    }
    emit pultexSwitchChannelChanged(pultex_id, channel);
}

unsigned int TciTrxState::pultexSwitchRx(unsigned int pultex_id) const
{
    if (pultex_id >= PultexCount)
        return 0;
    Store::Lock lock(*m_store);
    return m_store->pultex[pultex_id].rx;
}

unsigned int TciTrxState::pultexSwitchChannel(unsigned int pultex_id) const
{
    if (pultex_id >= PultexCount)
        return 0;
    Store::Lock lock(*m_store);
    return m_store->pultex[pultex_id].channel;
}

unsigned int TciTrxState::pultexs() const
{
    return 1;
}

// ---- start and stop -------------------------------------------------------------

void TciTrxState::start()
{
    {
        // Testing and setting the flag under one lock lets a single caller through when two
        // threads start at once.
        Store::Lock lock(*m_store);
        if (m_store->readBool(CmdStart))
            return;
        m_store->cache.insert(CmdStart, true);
    }
    // Opened before the signal, so a handler that sends CW text at once finds the keyer ready;
    // prepareKeying refuses text for a closed one.
    if (m_cw)
        m_cw->open();
    IqServer::instance()->setTciTrx(false);
    emit started();
}

void TciTrxState::stop()
{
    {
        Store::Lock lock(*m_store);
        if (!m_store->readBool(CmdStart))
            return;
        m_store->cache.insert(CmdStart, false);
    }
    // The keyer is closed first, then the waiting texts and their owners are dropped, so nothing
    // is left to be keyed when the radio starts again.
    if (m_cw)
        m_cw->close();
    clearPendingMakros();
    clearCwOwners();
    emit stoped();
    // A stopped radio keys nothing: clients are told so.
    for (unsigned int trx = 0; trx < trxCount(); ++trx) {
        // Transceivers that are already off return early from both calls, so clients hear just of
        // those that were on.
        setTrx(trx, false);
        setTune(trx, false);
    }
}

void TciTrxState::stopKeying()
{
    // The keyer is open only while started: closing it otherwise changes
    // nothing.
    if (m_cw)
        m_cw->close();
    clearPendingMakros();
}

bool TciTrxState::isStart() const
{
    Store::Lock lock(*m_store);
    return m_store->readBool(CmdStart);
}

// ---- DDS, IF and VFO --------------------------------------------------------

void TciTrxState::setDdsFreq(unsigned int trx, double freq)
{
    // A negative or non-finite frequency is no oscillator setting.
    if (!(freq >= 0.0) || std::isinf(freq) || trx >= trxCount())
        return;
    const QString k = key(CmdDds, trx);
    // The IFs of channels A and B that the new DDS would carry outside the
    // VFO limits, brought back inside.
    double moved[2] = {0.0, 0.0};
    bool ifMoved[2] = {false, false};
    {
        Store::Lock lock(*m_store);
        // Compared in whole Hz: going from 7000000.2 to 7000000.7 is no change, and the old
        // fraction stays stored.
        if (wholeHz(m_store->readDouble(k)) == wholeHz(freq))
            return;
        m_store->cache.insert(k, freq);
        for (unsigned int channel = 0; channel < 2 && channel < channelsCount(); ++channel) {
            const QString ifKey = key(CmdIf, trx, channel);
            const long long held = wholeHz(m_store->readDouble(ifKey));
            // With a highest limit of 30000000 and an IF of 10000, a DDS of 29995000 would give a
            // VFO of 30005000, so the IF is cut to 5000. The stored VFO is not updated here;
            // emitVfo works it out again from DDS and IF.
            const long long kept = ifWithin(wholeHz(freq), held, m_vfoMin.load(), heldVfoMax());
            if (kept != held) {
                moved[channel] = static_cast<double>(kept);
                ifMoved[channel] = true;
                m_store->cache.insert(ifKey, moved[channel]);
            }
        }
    }
    // The DDS goes out before the IFs that follow from it, and all of them after the lock is
    // released, so a handler can read the new values back.
    emit ddsFreqChanged(trx, freq);
    for (unsigned int channel = 0; channel < 2; ++channel) {
        if (ifMoved[channel])
            emit ifFreqChanged(trx, channel, moved[channel]);
    }
}

double TciTrxState::ddsFreq(unsigned int trx)
{
    if (trx >= trxCount())
        return 0.0;
    const QString k = key(CmdDds, trx);
    Store::Lock lock(*m_store);
    return m_store->readDouble(k);
}

void TciTrxState::setIfFreq(unsigned int trx, unsigned int channel, double freq)
{
    // A negative IF is valid, as it lies below the DDS; just NaN, the infinities and indices out
    // of range are refused.
    if (!std::isfinite(freq) || trx >= trxCount() || channel >= channelsCount())
        return;
    const QString k = key(CmdIf, trx, channel);
    {
        Store::Lock lock(*m_store);
        bool corrected = false;
        // Channels from 2 on have no VFO here, so their IF is stored without a limit.
        if (channel < 2) {
            // A VFO is DDS + IF: it stays within the limits, as one set
            // directly does.
            const long long dds = wholeHz(m_store->readDouble(key(CmdDds, trx)));
            const long long kept = ifWithin(dds, wholeHz(freq), m_vfoMin.load(), heldVfoMax());
            // With a DDS of 7000000 and a highest limit of 7003000, a request for 5000 becomes
            // 3000. If 3000 is already held, the signal still goes out with 3000.
            if (kept != wholeHz(freq)) {
                freq = static_cast<double>(kept);
                corrected = true;
            }
        }
        // A corrected request is announced even when it leaves the IF where
        // it was, so the asker learns what is held.
        if (wholeHz(m_store->readDouble(k)) == wholeHz(freq) && !corrected)
            return;
        m_store->cache.insert(k, freq);
    }
    emit ifFreqChanged(trx, channel, freq);
}

double TciTrxState::ifFreq(unsigned int trx, unsigned int channel)
{
    if (trx >= trxCount() || channel >= channelsCount())
        return 0.0;
    const QString k = key(CmdIf, trx, channel);
    Store::Lock lock(*m_store);
    return m_store->readDouble(k);
}

// Gives the VFO last stored by setVfo or emitVfo and does not add up DDS and IF, so after either
// of them moved the old value is returned until emitVfo has run. Before the first store it is 0.
long long TciTrxState::vfo(unsigned int trx, unsigned int channel) const
{
    if (channel > 1 || trx >= trxCount())
        return 0;
    const QString k = key(CmdVfo, trx, channel);
    Store::Lock lock(*m_store);
    return wholeHz(m_store->readDouble(k));
}

// Works out the VFO from the current DDS and IF, stores it and announces it. It then starts the
// hold-off, so that VFO requests arriving shortly after the announcement are ignored by setVfo and
// setVfo2.
void TciTrxState::emitVfo(unsigned int trx, unsigned int channel)
{
    if (channel > 1 || trx >= trxCount())
        return;
    const QString ddsKey = key(CmdDds, trx);
    const QString ifKey = key(CmdIf, trx, channel);
    const QString vfoKey = key(CmdVfo, trx, channel);
    long long hz = 0;
    bool ifMoved = false;
    long long ifHz = 0;
    {
        Store::Lock lock(*m_store);
        const long long dds = wholeHz(m_store->readDouble(ddsKey));
        const long long held = wholeHz(m_store->readDouble(ifKey));
        // Never a VFO outside the limits: the IF that would give one is
        // brought back first, so DDS + IF stays the VFO announced.
        ifHz = ifWithin(dds, held, m_vfoMin.load(), heldVfoMax());
        if (ifHz != held) {
            m_store->cache.insert(ifKey, static_cast<double>(ifHz));
            ifMoved = true;
        }
        hz = dds + ifHz;
        // A moved IF is announced even when the VFO comes out the same, because the stored IF has
        // changed.
        if (wholeHz(m_store->readDouble(vfoKey)) == hz && !ifMoved)
            return;
        m_store->cache.insert(vfoKey, static_cast<double>(hz));
    }
    // The corrected IF goes out first, so a listener that adds DDS and IF already gets the VFO
    // that follows.
    if (ifMoved)
        emit ifFreqChanged(trx, channel, static_cast<double>(ifHz));
    emit vfoChanged(trx, channel, hz);
    Store::Lock lock(*m_store);
    // The lock is taken a second time because the signals ran without it. The time therefore
    // counts from the moment the direct handlers have returned.
    m_store->holdOff[trx * 2 + channel].restart();
}

// Tunes a channel to a frequency by splitting it between DDS and IF, stores all that moved under
// one lock and then announces it. Within the window around the DDS just the IF moves; outside it
// channel A also takes the DDS along. Requests during the hold-off, and those that leave the VFO
// where it is, have no effect.
void TciTrxState::setVfo(unsigned int trx, unsigned int channel, long long hz)
{
    if (channel > 1 || trx >= trxCount())
        return;

    const QString vfoKey = key(CmdVfo, trx, channel);
    const QString ddsKey = key(CmdDds, trx);
    const QString ifKey = key(CmdIf, trx, channel);
    bool ddsMoved = false;
    bool ifMoved = false;
    double newDds = 0.0;
    double newIf = 0.0;
    long long f = hz;
    {
        Store::Lock lock(*m_store);
        Store& s = *m_store;
        if (s.holdOffRunning(trx, channel))
            return;

        // The highest limit first, so the lowest wins when the two cross.
        if (f >= m_vfoMax.load())
            f = m_vfoMax.load();
        if (f <= m_vfoMin.load())
            f = m_vfoMin.load();
        if (f == wholeHz(s.readDouble(vfoKey)))
            return;

        const long long dds = wholeHz(s.readDouble(ddsKey));

        if (channel == 1) {
            // Channel B moves only its own IF; the DDS belongs to channel A.
            const long long offset = f - dds;
            if (offset == wholeHz(s.readDouble(ifKey)))
                return;
            s.cache.insert(vfoKey, static_cast<double>(f));
            newIf = static_cast<double>(offset);
            s.cache.insert(ifKey, newIf);
            ifMoved = true;
        } else {
            // Keep the IF within +-40 % of the sample rate around the DDS by
            // moving the DDS just far enough; beyond 2.4 sample rates the DDS
            // jumps onto the target.
            const double rate = m_sampleRate.load();
            // At a sample rate of 48000 the window is 19200 and the jump bound is -96000. The
            // value `inside` is what remains of the window, negative by as much as the target lies
            // beyond it.
            const long long window = static_cast<long long>(rate * 0.5 * 0.8);
            const long long jump = static_cast<long long>(rate * -2.0);
            const long long d = f - dds;
            const long long inside = window - std::llabs(d);

            long long ddsHz = dds;
            long long ifHz = d;
            if (inside >= 0) {
                // Within the window: only the IF moves.
            } else if (inside < jump) {
                // Taken from a distance above 19200 + 96000 = 115200 at 48000, which is 2.4 sample
                // rates. The target then sits exactly on the DDS.
                ddsHz = f;
                ifHz = 0;
            } else if (d > 0) {
                // With the DDS at 7000000 and a target of 7030000 at 48000: d is 30000 and inside
                // is -10800, so the DDS moves up to 7010800 and the IF becomes 19200, which adds
                // up to 7030000.
                ddsHz = dds - inside;
                ifHz = window;
            } else {
                // The mirror case: a target of 6970000 also has an inside of -10800, so the DDS
                // moves down to 6989200 and the IF becomes -19200.
                ddsHz = dds + inside;
                ifHz = -window;
            }

            s.cache.insert(vfoKey, static_cast<double>(ddsHz + ifHz));
            f = ddsHz + ifHz;

            if (ddsHz >= 0 && wholeHz(s.readDouble(ddsKey)) != ddsHz) {
                newDds = static_cast<double>(ddsHz);
                s.cache.insert(ddsKey, newDds);
                ddsMoved = true;
            }
            // The IF is compared with the stored one, so a DDS that moves while the IF stays at
            // the window's edge causes no IF signal.
            if (wholeHz(s.readDouble(ifKey)) != ifHz) {
                newIf = static_cast<double>(ifHz);
                s.cache.insert(ifKey, newIf);
                ifMoved = true;
            }
        }
    }

    // The order is DDS, IF, VFO, so the parts are known to listeners before their sum. All three
    // are sent without the cache lock.
    if (ddsMoved)
        emit ddsFreqChanged(trx, newDds);
    if (ifMoved)
        emit ifFreqChanged(trx, channel, newIf);
    emit vfoChanged(trx, channel, f);
}

// Tunes a channel by moving one part alone: the IF for channel B, the DDS for channel A, whose IF
// stays as it is. There is no window as in setVfo. The new VFO is not stored or announced here;
// emitVfo does that from the changed parts.
void TciTrxState::setVfo2(unsigned int trx, unsigned int channel, long long hz)
{
    if (channel > 1 || trx >= trxCount())
        return;

    long long f = hz;
    long long dds = 0;
    long long ifA = 0;
    {
        // Just the reading and clamping happen under the lock. The setters called below take it
        // themselves, so it has to be released first.
        Store::Lock lock(*m_store);
        Store& s = *m_store;
        if (s.holdOffRunning(trx, channel))
            return;
        if (f >= m_vfoMax.load())
            f = m_vfoMax.load();
        if (f <= m_vfoMin.load())
            f = m_vfoMin.load();
        if (f == wholeHz(s.readDouble(key(CmdVfo, trx, channel))))
            return;
        dds = wholeHz(s.readDouble(key(CmdDds, trx)));
        ifA = wholeHz(s.readDouble(key(CmdIf, trx, 0)));
    }

    if (channel == 1)
        setIfFreq(trx, 1, static_cast<double>(f - dds));
    else
        setDdsFreq(trx, static_cast<double>(f - ifA));
}

// ---- transmit and switches -------------------------------------------------------

void TciTrxState::setRxEnable(unsigned int trx, bool state)
{
    // Transceiver 0 always receives.
    if (trx == 0)
        return;
    if (changeBool(trx, CmdRxEnable, state))
        emit rxEnableChanged(trx, state);
}

bool TciTrxState::rxEnable(unsigned int trx) const
{
    if (trx == 0)
        return true;
    return readBool(trx, CmdRxEnable);
}

void TciTrxState::setTxEnable(unsigned int trx, bool state)
{
    if (changeBool(trx, CmdTxEnable, state))
        emit txEnableChanged(trx, state);
}

bool TciTrxState::txEnable(unsigned int trx) const
{
    return readBool(trx, CmdTxEnable);
}

// Switches transmit and returns true just when the switch really changed. Switching on is refused
// in the WFM and DRM modes, while switching off is possible in every mode.
bool TciTrxState::setTrx(unsigned int trx, bool state)
{
    if (trx >= trxCount())
        return false;

    const QString trxKey = key(CmdTrx, trx);
    const QString modeKey = key(CmdMode, trx);
    // Held for the whole switch, the signal included, so two threads never
    // switch the same transceiver at once.
    std::lock_guard<std::recursive_mutex> guard(m_store->mutex);
    {
        // The cache lock is released again before the IQ server is called and taken anew for the
        // store. No other setTrx can slip in between, because the mutex above is held throughout.
        Store::Lock lock(*m_store);
        if (m_store->readBool(trxKey) == state)
            return false;
        if (state) {
            const QString mode = m_store->readMode(modeKey);
            if (mode == m_moulationsList.at(kModeWfm) || mode == m_moulationsList.at(kModeDrm))
                return false;
        }
    }

    if (!state) {
        IqServer* iq = IqServer::instance();
        // The transmit input goes back to its default before the switch is stored and announced,
        // so listeners that hear of the end find it already reset.
        iq->setTxInput(IqServerAbstract::TxInputDefault);
        iq->setTciTrx(false);
    }

    {
        Store::Lock lock(*m_store);
        m_store->cache.insert(trxKey, state);
        // Noted before updateReports runs, which uses it to decide whether a keyed radio is
        // reported as transmitting or as tuning.
        if (state && trx < MaxTransceivers)
            m_store->onAir[trx].tuneLast = false;
    }
    // Sent with the recursive mutex held: a handler on this thread may call setTrx again, but one
    // that waits for another thread needing that mutex would deadlock.
    emit trxChanged(trx, state);
    updateReports(trx);
    return true;
}

bool TciTrxState::trx(unsigned int trx)
{
    return readBool(trx, CmdTrx);
}

bool TciTrxState::setTune(unsigned int trx, bool state)
{
    if (!changeBool(trx, CmdTune, state))
        return false;
    // The tune switch was the last one on, so a keyed radio counts as tuning from now on, even if
    // transmit is on as well.
    if (state && trx < MaxTransceivers) {
        Store::Lock lock(*m_store);
        m_store->onAir[trx].tuneLast = true;
    }
    emit tuneChanged(trx, state);
    updateReports(trx);
    return true;
}

// Takes what the device says of its keying. From the first call on, the reports for this
// transceiver follow the device instead of the switches, until forgetOnAir.
void TciTrxState::setOnAir(unsigned int trx, bool onAir)
{
    if (trx >= MaxTransceivers)
        return;
    {
        Store::Lock lock(*m_store);
        m_store->onAir[trx].known = true;
        m_store->onAir[trx].keyed = onAir;
    }
    updateReports(trx);
}

void TciTrxState::forgetOnAir()
{
    for (unsigned int trx = 0; trx < MaxTransceivers; ++trx) {
        {
            Store::Lock lock(*m_store);
            // With nothing confirmed the reports fall back to the switches. All places of the
            // table are gone through, not just those within the count, so no old confirmation is
            // left for a transceiver added later.
            m_store->onAir[trx].known = false;
        }
        updateReports(trx);
    }
}

bool TciTrxState::onAirKnown(unsigned int trx) const
{
    if (trx >= MaxTransceivers)
        return false;
    Store::Lock lock(*m_store);
    return m_store->onAir[trx].known;
}

bool TciTrxState::trxReported(unsigned int trx) const
{
    if (trx >= MaxTransceivers || trx >= trxCount())
        return false;
    Store::Lock lock(*m_store);
    return m_store->onAir[trx].trxReported;
}

bool TciTrxState::tuneReported(unsigned int trx) const
{
    if (trx >= MaxTransceivers || trx >= trxCount())
        return false;
    Store::Lock lock(*m_store);
    return m_store->onAir[trx].tuneReported;
}

// Works out what clients are told about transmit and tune, and emits just the reports that
// changed. Once the device has spoken, at most one of the two is reported on. Example: transmit is
// switched on, then tune, and the device is keyed; tune is reported and transmit is not. When tune
// goes off with the device still keyed, the lone transmit switch takes over and transmit is
// reported.
void TciTrxState::updateReports(unsigned int trx)
{
    if (trx >= MaxTransceivers)
        return;
    bool trxNow = false;
    bool tuneNow = false;
    bool trxChange = false;
    bool tuneChange = false;
    {
        Store::Lock lock(*m_store);
        Store::OnAir& a = m_store->onAir[trx];
        const bool trxOn = m_store->readBool(key(CmdTrx, trx));
        const bool tuneOn = m_store->readBool(key(CmdTune, trx));
        // One switch on alone is the one the radio keys for.
        if (trxOn != tuneOn)
            a.tuneLast = tuneOn;
        if (a.known) {
            trxNow = a.keyed && !a.tuneLast;
            tuneNow = a.keyed && a.tuneLast;
        } else {
            // Without word from the device the switches themselves are reported, and both may be
            // on.
            trxNow = trxOn;
            tuneNow = tuneOn;
        }
        trxChange = trxNow != a.trxReported;
        tuneChange = tuneNow != a.tuneReported;
        // Stored under the same lock as the comparison, so two threads that update at once do not
        // both see the same change and announce it twice.
        a.trxReported = trxNow;
        a.tuneReported = tuneNow;
    }
    if (trxChange)
        emit trxReportChanged(trx, trxNow);
    if (tuneChange)
        emit tuneReportChanged(trx, tuneNow);
}

bool TciTrxState::tune(unsigned int trx)
{
    return readBool(trx, CmdTune);
}

void TciTrxState::setModulation(unsigned int trx, const QString& mode)
{
    if (trx >= trxCount())
        return;
    const QString name = mode.toLower();
    // An unknown mode is ignored without a signal, so the cache holds just names from the list.
    if (!m_moulationsList.contains(name))
        return;
    const QString k = key(CmdMode, trx);
    {
        Store::Lock lock(*m_store);
        // A transceiver without a stored mode reads as the first of the list, so a first request
        // for "AM" is no change.
        if (m_store->readMode(k) == name)
            return;
        m_store->cache.insert(k, name);
    }
    emit modulationChanged(trx, name);
}

QString TciTrxState::modulation(unsigned int trx)
{
    if (trx >= trxCount())
        return m_moulationsList.first();
    const QString k = key(CmdMode, trx);
    Store::Lock lock(*m_store);
    return m_store->readMode(k);
}

void TciTrxState::setSqlEnable(unsigned int trx, bool state)
{
    if (changeBool(trx, CmdRxSqlEnable, state))
        emit sqlEnableChanged(trx, state);
}

bool TciTrxState::sqlEnable(unsigned int trx) const
{
    return readBool(trx, CmdRxSqlEnable);
}

void TciTrxState::setSqlLevel(unsigned int trx, int value)
{
    // Limited to -140..0 dB before the comparison, so a repeated request for 20 is stored and
    // announced once, as 0.
    const int v = std::clamp(value, -140, 0);
    if (changeInt(trx, CmdRxSqlLevel, v, kSqlAbsent))
        emit sqlLevelChanged(trx, v);
}

int TciTrxState::sqlLevel(unsigned int trx) const
{
    // An unknown transceiver gives 0 here, while a known one that never had a level gives -100.
    if (trx >= trxCount())
        return 0;
    return readInt(trx, CmdRxSqlLevel, kSqlAbsent);
}

void TciTrxState::setCtcssEnable(unsigned int trx, bool state)
{
    if (changeBool(trx, CmdCtcssEnable, state))
        emit ctcssEnableChanged(trx, state);
}

bool TciTrxState::ctcssEnable(unsigned int trx) const
{
    return readBool(trx, CmdCtcssEnable);
}

void TciTrxState::setCtcssMode(unsigned int trx, int mode)
{
    const int v = std::clamp(mode, 0, 2);
    if (changeInt(trx, CmdCtcssMode, v))
        emit ctcssModeChanged(trx, v);
}

int TciTrxState::ctcssMode(unsigned int trx) const
{
    return readInt(trx, CmdCtcssMode);
}

void TciTrxState::setCtcssRxTone(unsigned int trx, int index)
{
    // The tone is an index with 42 places, 0 to 41; a request outside them is moved to the nearest
    // end. The transmit tone has the same range.
    const int v = std::clamp(index, 0, 41);
    if (changeInt(trx, CmdCtcssRxTone, v))
        emit ctcssRxToneChanged(trx, v);
}

int TciTrxState::ctcssRxTone(unsigned int trx) const
{
    return readInt(trx, CmdCtcssRxTone);
}

void TciTrxState::setCtcssTxTone(unsigned int trx, int index)
{
    const int v = std::clamp(index, 0, 41);
    if (changeInt(trx, CmdCtcssTxTone, v))
        emit ctcssTxToneChanged(trx, v);
}

int TciTrxState::ctcssTxTone(unsigned int trx) const
{
    return readInt(trx, CmdCtcssTxTone);
}

void TciTrxState::setCtcssLevel(unsigned int trx, int percent)
{
    // The lower bound is 10, so a request for 0 is stored and announced as 10.
    const int v = std::clamp(percent, 10, 100);
    if (changeInt(trx, CmdCtcssLevel, v))
        emit ctcssLevelChanged(trx, v);
}

int TciTrxState::ctcssLevel(unsigned int trx) const
{
    return readInt(trx, CmdCtcssLevel);
}

void TciTrxState::setRitEnable(unsigned int trx, bool state)
{
    if (changeBool(trx, CmdRitEnable, state))
        emit ritEnableChanged(trx, state);
}

bool TciTrxState::ritEnable(unsigned int trx) const
{
    return readBool(trx, CmdRitEnable);
}

void TciTrxState::setXitEnable(unsigned int trx, bool state)
{
    if (changeBool(trx, CmdXitEnable, state))
        emit xitEnableChanged(trx, state);
}

bool TciTrxState::xitEnable(unsigned int trx) const
{
    return readBool(trx, CmdXitEnable);
}

void TciTrxState::setSplitEnable(unsigned int trx, bool state)
{
    if (changeBool(trx, CmdSplitEnable, state))
        emit splitEnableChanged(trx, state);
}

bool TciTrxState::splitEnable(unsigned int trx) const
{
    return readBool(trx, CmdSplitEnable);
}

void TciTrxState::setRitOffset(unsigned int trx, int value)
{
    // Stored as given, without the limits that the XIT offset has.
    if (changeInt(trx, CmdRitOffset, value))
        emit ritOffsetChanged(trx, value);
}

int TciTrxState::ritOffset(unsigned int trx) const
{
    return readInt(trx, CmdRitOffset);
}

void TciTrxState::setXitOffset(unsigned int trx, int value)
{
    if (trx >= trxCount())
        return;
    const QString k = key(CmdXitOffset, trx);
    const int v = std::clamp(value, -50000, 50000);
    {
        Store::Lock lock(*m_store);
        // The unclamped value is compared, so a value beyond the limit is
        // announced (as the limit) every time.
        if (m_store->readInt(k, 0) == value)
            return;
        m_store->cache.insert(k, v);
    }
    emit xitOffsetChanged(trx, v);
}

int TciTrxState::xitOffset(unsigned int trx) const
{
    return readInt(trx, CmdXitOffset);
}

void TciTrxState::setChannelEnable(unsigned int trx, unsigned int channel, bool state)
{
    // Channel A is always on.
    if (channel == 0 || trx >= trxCount())
        return;
    const QString k = key(CmdRxChannel, trx, channel);
    {
        Store::Lock lock(*m_store);
        if (m_store->readBool(k) == state)
            return;
        m_store->cache.insert(k, state);
    }
    emit channelEnableChanged(trx, channel, state);
}

bool TciTrxState::channelEnable(unsigned int trx, unsigned int channel) const
{
    if (trx >= trxCount())
        return false;
    // Answered without the cache, after the check of the transceiver, so an unknown one still
    // gives false.
    if (channel == 0)
        return true;
    const QString k = key(CmdRxChannel, trx, channel);
    Store::Lock lock(*m_store);
    return m_store->readBool(k);
}

void TciTrxState::setRxFilter(unsigned int trx, int low, int high)
{
    if (trx >= trxCount())
        return;
    const QString lowKey = key(CmdRxFilterLow, trx);
    const QString highKey = key(CmdRxFilterHigh, trx);
    {
        Store::Lock lock(*m_store);
        // The edges change as a pair with one signal, even if just one of them differs. They are
        // stored as given: neither their order nor their range is checked.
        if (m_store->readInt(lowKey, 0) == low && m_store->readInt(highKey, 0) == high)
            return;
        m_store->cache.insert(lowKey, low);
        m_store->cache.insert(highKey, high);
    }
    emit rxFilterChanged(trx, low, high);
}

bool TciTrxState::rxFilter(unsigned int trx, int& low, int& high)
{
    if (trx >= trxCount())
        return false;
    const QString lowKey = key(CmdRxFilterLow, trx);
    const QString highKey = key(CmdRxFilterHigh, trx);
    // Both edges are read under one lock, so they come from the same setRxFilter call. When false
    // is returned above, the caller's variables are left unchanged.
    Store::Lock lock(*m_store);
    low = m_store->readInt(lowKey, 0);
    high = m_store->readInt(highKey, 0);
    return true;
}

void TciTrxState::setRxMute(unsigned int trx, bool state)
{
    // The cache lock is released before the signal.
    if (changeBool(trx, CmdRxMute, state))
        emit rxMuteChanged(trx, state);
}

bool TciTrxState::rxMute(unsigned int trx) const
{
    return readBool(trx, CmdRxMute);
}

void TciTrxState::setIqStart(unsigned int trx, bool state)
{
    if (changeBool(trx, CmdIqStart, state))
        emit iqStartChanged(trx, state);
}

bool TciTrxState::iqStart(unsigned int trx) const
{
    return readBool(trx, CmdIqStart);
}

void TciTrxState::setAudioStart(unsigned int trx, bool state)
{
    if (changeBool(trx, CmdAudioStart, state))
        emit audioStartChanged(trx, state);
}

bool TciTrxState::audioStart(unsigned int trx) const
{
    return readBool(trx, CmdAudioStart);
}

// ---- fixed tables ------------------------------------------------------------------

void TciTrxState::setSmeter(unsigned int trx, unsigned int channel, float level)
{
    // Checked against the size of the table, not the transceiver count. Levels are stored without
    // a signal, so readers have to ask for them; setTrxCount puts them all back to the floor.
    if (trx >= SmeterTransceivers || channel > 1)
        return;
    Store::Lock lock(*m_store);
    m_store->smeter[trx * 2 + channel] = level;
}

float TciTrxState::smeter(unsigned int trx, unsigned int channel) const
{
    if (trx >= SmeterTransceivers || channel > 1)
        return SmeterFloor;
    Store::Lock lock(*m_store);
    return m_store->smeter[trx * 2 + channel];
}

void TciTrxState::setRxVolume(unsigned int trx, unsigned int channel, int dB)
{
    if (trx >= LevelTableSize || channel >= LevelTableSize)
        return;
    const int v = std::clamp(dB, -60, 0);
    // These tables hold atomics and need no cache lock. They start at 0, so a first request for 0
    // dB is not announced.
    if (m_store->rxVolume[trx][channel].exchange(v) == v)
        return;
    emit rxVolumeChanged(trx, channel, v);
}

int TciTrxState::rxVolume(unsigned int trx, unsigned int channel) const
{
    if (trx >= LevelTableSize || channel >= LevelTableSize)
        return 0;
    return m_store->rxVolume[trx][channel].load();
}

void TciTrxState::setRxBalance(unsigned int trx, unsigned int channel, int dB)
{
    if (trx >= LevelTableSize || channel >= LevelTableSize)
        return;
    // Negative and positive values are both kept, up to 40 either way; 0 is the starting value.
    const int v = std::clamp(dB, -40, 40);
    if (m_store->rxBalance[trx][channel].exchange(v) == v)
        return;
    emit rxBalanceChanged(trx, channel, v);
}

int TciTrxState::rxBalance(unsigned int trx, unsigned int channel) const
{
    if (trx >= LevelTableSize || channel >= LevelTableSize)
        return 0;
    return m_store->rxBalance[trx][channel].load();
}

// Goes by the transmit switches, not by what the device reported, and returns the lowest
// transceiver that is on, or -1 when none is.
int TciTrxState::currentTx()
{
    const unsigned int count = trxCount();
    for (unsigned int i = 0; i < count; ++i) {
        if (trx(i))
            return int(i);
    }
    return -1;
}

// ---- CW macros -------------------------------------------------------------------

bool TciTrxState::prepareKeying(unsigned int trx)
{
    if (!m_cw || trx >= trxCount())
        return false;
    // A closed keyer (radio not started) would drop the text and leave the
    // transmitter on with nothing to end it.
    if (!m_cw->isOpen())
        return false;
    if (!rxEnable(trx))
        return false;
    // A transceiver that is already transmitting may key even without the enable switch.
    if (!txEnable(trx) && !this->trx(trx))
        return false;
    if (modulation(trx) != m_moulationsList.at(kModeCw))
        return false;
    if (currentTx() == -1)
        setTrx(trx, true);
    return true;
}

// Hands text to the keyer if it is idle, else queues it by transceiver. Refused text is dropped
// without notice. The recursive mutex is held to the end, so two callers cannot both find the
// keyer idle.
void TciTrxState::setMakros(unsigned int trx, const QString& text, quintptr owner)
{
    std::lock_guard<std::recursive_mutex> guard(m_store->mutex);
    if (!prepareKeying(trx))
        return;

    const int current = m_cw->currentTrx();
    if (current < 0) {
        // The transceiver is set before the text is sent, as the key changes are booked on the one
        // the keyer names.
        m_cw->setCurrentTrx(trx);
        m_cw->send(text);
        addCwOwner(owner);
        holdKeyerTicks();
        return;
    }

    // The keyer keys another transceiver (or this one): the text waits in
    // this transceiver's entry, and what waits for the keying one goes now.
    QString ready;
    {
        // Example: while transceiver 0 is keyed, text for 1 goes into entry 1 and whatever waits
        // in entry 0 is taken out. Text for 0 itself is added to entry 0 and taken out again at
        // once, so it reaches the keyer in this same call.
        Store::Lock lock(*m_store);
        QVector<CwMakros>& makros = m_store->makros;
        if (int(trx) < makros.size())
            makros[int(trx)] += text;
        // The keying transceiver may have gone with a smaller count.
        if (current < makros.size()) {
            ready = makros[current].text;
            makros[current].text.clear();
        }
    }
    // Sent after the cache lock is released, which is not to be held while calling out.
    m_cw->send(ready);
    addCwOwner(owner);
    holdKeyerTicks();
}

void TciTrxState::setCwMessage(unsigned int trx, const QString& before, const QString& callsign,
                               const QString& after, quintptr owner)
{
    std::lock_guard<std::recursive_mutex> guard(m_store->mutex);
    if (!prepareKeying(trx))
        return;

    const int current = m_cw->currentTrx();
    // Unlike setMakros, a message is not queued: if the keyer is busy with another transceiver, it
    // is dropped.
    if (current < 0)
        m_cw->setCurrentTrx(trx);
    else if (current != int(trx))
        return;
    m_cw->sendMessage(before, callsign, after);
    addCwOwner(owner);
    holdKeyerTicks();
}

void TciTrxState::addCwMessageCallsign(const QString& callsign, quintptr owner)
{
    if (m_cw) {
        m_cw->insertCallsign(callsign);
        // The caller becomes an owner just while something is being keyed; for an idle keyer there
        // is no run to own.
        if (m_cw->isBusy())
            addCwOwner(owner);
        holdKeyerTicks();
    }
}

QVector<TciTrxState::CwMakros> TciTrxState::cwMakros() const
{
    // A copy of its own, texts included: nothing of the list is shared with
    // the caller's thread.
    QVector<CwMakros> copy;
    copy.reserve(int(MaxTransceivers));
    Store::Lock lock(*m_store);
    for (const CwMakros& entry : m_store->makros)
        copy.append(CwMakros{entry.trx, QString(entry.text.constData(), entry.text.size())});
    return copy;
}

void TciTrxState::clearPendingMakros()
{
    Store::Lock lock(*m_store);
    // The entries themselves stay, since their positions stand for the transceivers.
    for (auto& entry : m_store->makros)
        entry.text.clear();
}

void TciTrxState::setCwMakrosStop()
{
    // The waiting texts go before the signal. The keyer is stopped within that signal, so when its
    // run ends nothing is left that could follow.
    clearPendingMakros();
    clearCwOwners();
    emit cwMakrosStop();
}

void TciTrxState::addCwOwner(quintptr owner)
{
    // 0 stands for text without an owner, which is not stopped when a client goes.
    if (owner == 0)
        return;
    std::lock_guard<std::mutex> lock(m_cwOwnersMutex);
    // Each owner is listed once, however many texts it sent, so the list does not grow with the
    // number of texts.
    if (std::find(m_cwOwners.begin(), m_cwOwners.end(), owner) == m_cwOwners.end())
        m_cwOwners.push_back(owner);
}

void TciTrxState::clearCwOwners()
{
    std::lock_guard<std::mutex> lock(m_cwOwnersMutex);
    m_cwOwners.clear();
}

bool TciTrxState::cwOwnedBy(quintptr owner) const
{
    std::lock_guard<std::mutex> lock(m_cwOwnersMutex);
    return owner != 0 && std::find(m_cwOwners.begin(), m_cwOwners.end(), owner) != m_cwOwners.end();
}

void TciTrxState::releaseCw(quintptr owner)
{
    // An owner with no part in the current run changes nothing. For one that has, the whole keying
    // is stopped, including waiting texts of other clients, as the queues do not record whose text
    // they hold.
    if (!m_cw || !cwOwnedBy(owner))
        return;
    qInfo("TCI: a client that queued CW text has gone; its keying is stopped");
    setCwMakrosStop();
}

void TciTrxState::setCwMakrosSpeed(unsigned int value)
{
    // The request is compared before it is limited: at 60, a request for 60 is silent, while one
    // for 100 is cut to 60 and announced again.
    if (value == m_cwMakrosSpeed.load())
        return;
    const unsigned int speed = std::clamp(value, 1u, 60u);
    m_cwMakrosSpeed.store(speed);
    emit cwMakrosSpeedChanged(speed);
}

unsigned int TciTrxState::cwMakrosSpeed() const
{
    return m_cwMakrosSpeed.load();
}

void TciTrxState::setCwMakrosSpeedUp(unsigned int step)
{
    if (step == 0)
        return;
    // Added in 64 bits, so a huge step cannot wrap round to a low speed: 55 + 10 gives 65, which
    // is cut to 60.
    const unsigned long long raised = (unsigned long long)m_cwMakrosSpeed.load() + step;
    const unsigned int speed = unsigned(std::min<unsigned long long>(raised, 60));
    m_cwMakrosSpeed.store(speed);
    // The signal carries the step, not the resulting speed.
    emit cwMakrosSpeedUpChanged(step);
    // The keyer's set speed follows, so the next message keeps the speed the
    // state shows.
    if (m_cw) {
        // Runs at once if this is the keyer's thread, else it is queued there. The speed is
        // captured as a value, so a later change does not alter this call; and because the keyer
        // is the context object, a queued call is dropped if the keyer is destroyed first.
        QMetaObject::invokeMethod(m_cw.get(), [cw = m_cw.get(), speed] { cw->setWpm(speed); },
                                  Qt::AutoConnection);
    }
}

void TciTrxState::setCwMakrosSpeedDown(unsigned int step)
{
    if (step == 0)
        return;
    // Signed, so a step larger than the speed goes below zero instead of wrapping: 5 - 10 gives
    // -5, which becomes 1.
    const long long lowered = (long long)m_cwMakrosSpeed.load() - (long long)step;
    const unsigned int speed = unsigned(std::max<long long>(lowered, 1));
    m_cwMakrosSpeed.store(speed);
    emit cwMakrosSpeedDownChanged(step);
    if (m_cw) {
        QMetaObject::invokeMethod(m_cw.get(), [cw = m_cw.get(), speed] { cw->setWpm(speed); },
                                  Qt::AutoConnection);
    }
}

void TciTrxState::setCwMakrosDelay(unsigned int value)
{
    if (value == m_cwMakrosDelay.load())
        return;
    // Limited to 10..1000. As with the speed, the comparison above uses the request before it is
    // limited.
    const unsigned int delay = std::clamp(value, 10u, 1000u);
    m_cwMakrosDelay.store(delay);
    emit cwMakrosDelayChanged(delay);
}

unsigned int TciTrxState::cwMakrosDelay() const
{
    return m_cwMakrosDelay.load();
}

std::shared_ptr<CwStateMachine> TciTrxState::cwStateMachine() const
{
    // Null for a state that is not shared. The caller gets a share of the ownership, so the keyer
    // can outlive this object.
    return m_cw;
}

} // namespace Kestrova
