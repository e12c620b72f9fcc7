#include "TciTrxState.h"

#include "IqServer.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Kestrova {

const QString CmdStart = QStringLiteral("start");
const QString CmdPramp = QStringLiteral("preamp");
const QString CmdDds = QStringLiteral("dds");
const QString CmdIf = QStringLiteral("if");
const QString CmdTrx = QStringLiteral("trx");
const QString CmdMode = QStringLiteral("mode");
const QString CmdRxEnable = QStringLiteral("rx_enable");
const QString CmdTxEnable = QStringLiteral("tx_enable");
const QString CmdRxChannel = QStringLiteral("rx_channel");
const QString CmdVfo = QStringLiteral("vfo");

const QStringList m_moulationsList = {
    QStringLiteral("am"),   QStringLiteral("sam"),  QStringLiteral("dsb"), QStringLiteral("lsb"),
    QStringLiteral("usb"),  QStringLiteral("cw"),   QStringLiteral("nfm"), QStringLiteral("digl"),
    QStringLiteral("digu"), QStringLiteral("wfm"),  QStringLiteral("drm")};

namespace {

// Modes that never transmit.
const QString kWfm = QStringLiteral("wfm");
const QString kDrm = QStringLiteral("drm");

// Frequencies are compared and combined in whole Hz: cut toward zero. Values
// outside the 64-bit range saturate instead of overflowing.
long long wholeHz(double value)
{
    if (std::isnan(value))
        return 0;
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
    return std::abs(a - b) * 1000000000000.0 <= std::min(std::abs(a), std::abs(b));
}

} // namespace

TciTrxState::TciTrxState(bool shared, QObject* parent)
    : QObject(parent)
    , m_shared(shared)
{
    // The hold-off runs from construction, so the first 100 ms ignore VFO
    // requests.
    for (auto& timer : m_holdOff)
        timer.start();

    m_cache.insert(CmdStart, false);
    m_cache.insert(CmdPramp, 0);
    m_cache.insert(key(CmdDds, 0), 1800000.0);
    m_cache.insert(key(CmdIf, 0, 0), 0.0);
    m_cache.insert(key(CmdIf, 0, 1), 0.0);
    m_cache.insert(key(CmdTrx, 0), false);
    m_cache.insert(key(CmdRxEnable, 0), true);
    m_cache.insert(key(CmdTxEnable, 0), false);
    m_cache.insert(key(CmdRxChannel, 0, 0), true);
}

TciTrxState::~TciTrxState() = default;

QString TciTrxState::key(const QString& word, unsigned int trx)
{
    return word + QLatin1Char(':') + QString::number(trx);
}

QString TciTrxState::key(const QString& word, unsigned int trx, unsigned int channel)
{
    return word + QLatin1Char(':') + QString::number(trx) + QLatin1Char(',') + QString::number(channel);
}

double TciTrxState::cacheDouble(const QString& k) const
{
    return m_cache.value(k).toDouble(0.0);
}

bool TciTrxState::cacheBool(const QString& k) const
{
    return m_cache.value(k).toBool(false);
}

bool TciTrxState::holdOffRunning(unsigned int trx, unsigned int channel) const
{
    // Transceivers beyond the timer table have no hold-off.
    if (trx >= HoldOffTransceivers)
        return false;
    return m_holdOff[trx * 2 + channel].elapsed() < HoldOffMs;
}

// ---- counts, rate and limits ----------------------------------------------

unsigned int TciTrxState::trxCount() const
{
    return m_trxCount.load();
}

void TciTrxState::setTrxCount(unsigned int count)
{
    const unsigned int value = count == 0 ? 1 : count;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (value == m_trxCount.load())
            return;
        m_trxCount.store(value);
        // Channel A of every transceiver is always enabled.
        for (unsigned int i = 0; i < value; ++i)
            m_cache.insert(key(CmdRxChannel, i, 0), true);
    }
    emit trxCountChanged(value);
}

unsigned int TciTrxState::channelsCount() const
{
    return m_channelsCount.load();
}

void TciTrxState::setChannelsCount(unsigned int count)
{
    m_channelsCount.store(std::max(count, 2u));
}

double TciTrxState::sampleRate() const
{
    return m_sampleRate.load();
}

void TciTrxState::setSampleRate(double value)
{
    if (fuzzyEqual(m_sampleRate.load(), value))
        return;
    m_sampleRate.store(value);
    emit sampleRateChanged(value);
}

long long TciTrxState::vfoMin() const
{
    return m_vfoMin.load();
}

long long TciTrxState::vfoMax() const
{
    return m_vfoMax.load();
}

void TciTrxState::setVfoLimits(long long min, long long max)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (min == m_vfoMin.load() && max == m_vfoMax.load())
            return;
        m_vfoMin.store(min);
        m_vfoMax.store(max);
    }
    emit vfoLimitsChanged(static_cast<qulonglong>(min), static_cast<qulonglong>(max));
}

// ---- modulation -------------------------------------------------------------

void TciTrxState::setModulation(unsigned int trx, const QString& mode)
{
    if (trx >= trxCount())
        return;
    const QString name = mode.toLower();
    if (!m_moulationsList.contains(name))
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const QString k = key(CmdMode, trx);
        if (m_cache.value(k).toString(m_moulationsList.first()) == name)
            return;
        m_cache.insert(k, name);
    }
    emit modulationChanged(trx, name);
}

QString TciTrxState::modulation(unsigned int trx)
{
    if (trx >= trxCount())
        return m_moulationsList.first();
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_cache.value(key(CmdMode, trx)).toString(m_moulationsList.first());
}

// ---- DDS, IF and VFO --------------------------------------------------------

void TciTrxState::setDdsFreq(unsigned int trx, double freq)
{
    // A negative or non-finite frequency is no oscillator setting.
    if (!(freq >= 0.0) || std::isinf(freq) || trx >= trxCount())
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const QString k = key(CmdDds, trx);
        if (wholeHz(cacheDouble(k)) == wholeHz(freq))
            return;
        m_cache.insert(k, freq);
    }
    emit ddsFreqChanged(trx, freq);
}

double TciTrxState::ddsFreq(unsigned int trx)
{
    if (trx >= trxCount())
        return 0.0;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return cacheDouble(key(CmdDds, trx));
}

void TciTrxState::setIfFreq(unsigned int trx, unsigned int channel, double freq)
{
    if (!std::isfinite(freq) || trx >= trxCount() || channel >= channelsCount())
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const QString k = key(CmdIf, trx, channel);
        if (wholeHz(cacheDouble(k)) == wholeHz(freq))
            return;
        m_cache.insert(k, freq);
    }
    emit ifFreqChanged(trx, channel, freq);
}

double TciTrxState::ifFreq(unsigned int trx, unsigned int channel)
{
    if (trx >= trxCount() || channel >= channelsCount())
        return 0.0;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return cacheDouble(key(CmdIf, trx, channel));
}

long long TciTrxState::vfo(unsigned int trx, unsigned int channel) const
{
    if (channel > 1 || trx >= trxCount())
        return 0;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return wholeHz(cacheDouble(key(CmdVfo, trx, channel)));
}

void TciTrxState::emitVfo(unsigned int trx, unsigned int channel)
{
    if (channel > 1 || trx >= trxCount())
        return;
    long long hz = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        hz = wholeHz(cacheDouble(key(CmdDds, trx))) + wholeHz(cacheDouble(key(CmdIf, trx, channel)));
        const QString k = key(CmdVfo, trx, channel);
        if (wholeHz(cacheDouble(k)) == hz)
            return;
        m_cache.insert(k, static_cast<double>(hz));
    }
    emit vfoChanged(trx, channel, hz);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (trx < HoldOffTransceivers)
        m_holdOff[trx * 2 + channel].restart();
}

void TciTrxState::setVfo(unsigned int trx, unsigned int channel, long long hz)
{
    if (channel > 1 || trx >= trxCount())
        return;

    bool ddsMoved = false;
    bool ifMoved = false;
    double newDds = 0.0;
    double newIf = 0.0;
    long long f = hz;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (holdOffRunning(trx, channel))
            return;

        // The highest limit first, so the lowest wins when the two cross.
        if (f >= m_vfoMax.load())
            f = m_vfoMax.load();
        if (f <= m_vfoMin.load())
            f = m_vfoMin.load();
        if (f == wholeHz(cacheDouble(key(CmdVfo, trx, channel))))
            return;

        const long long dds = wholeHz(cacheDouble(key(CmdDds, trx)));

        if (channel == 1) {
            // Channel B moves only its own IF; the DDS belongs to channel A.
            const long long offset = f - dds;
            const QString ifKey = key(CmdIf, trx, 1);
            if (offset == wholeHz(cacheDouble(ifKey)))
                return;
            m_cache.insert(key(CmdVfo, trx, 1), static_cast<double>(f));
            newIf = static_cast<double>(offset);
            m_cache.insert(ifKey, newIf);
            ifMoved = true;
        } else {
            // Keep the IF within +-40 % of the sample rate around the DDS by
            // moving the DDS just far enough; beyond 2.4 sample rates the DDS
            // jumps onto the target.
            const double rate = m_sampleRate.load();
            const long long window = static_cast<long long>(rate * 0.5 * 0.8);
            const long long jump = static_cast<long long>(rate * -2.0);
            const long long d = f - dds;
            const long long inside = window - std::llabs(d);

            long long ddsHz = dds;
            long long ifHz = d;
            if (inside >= 0) {
                // Within the window: only the IF moves.
            } else if (inside < jump) {
                ddsHz = f;
                ifHz = 0;
            } else if (d > 0) {
                ddsHz = dds - inside;
                ifHz = window;
            } else {
                ddsHz = dds + inside;
                ifHz = -window;
            }

            m_cache.insert(key(CmdVfo, trx, 0), static_cast<double>(ddsHz + ifHz));
            f = ddsHz + ifHz;

            const QString ddsKey = key(CmdDds, trx);
            if (ddsHz >= 0 && wholeHz(cacheDouble(ddsKey)) != ddsHz) {
                newDds = static_cast<double>(ddsHz);
                m_cache.insert(ddsKey, newDds);
                ddsMoved = true;
            }
            const QString ifKey = key(CmdIf, trx, 0);
            if (wholeHz(cacheDouble(ifKey)) != ifHz) {
                newIf = static_cast<double>(ifHz);
                m_cache.insert(ifKey, newIf);
                ifMoved = true;
            }
        }
    }

    if (ddsMoved)
        emit ddsFreqChanged(trx, newDds);
    if (ifMoved)
        emit ifFreqChanged(trx, channel, newIf);
    emit vfoChanged(trx, channel, f);
}

// ---- transmit ---------------------------------------------------------------

bool TciTrxState::setTrx(unsigned int trx, bool state)
{
    if (trx >= trxCount())
        return false;

    // Held for the whole switch, the signal included, so two threads never
    // switch the same transceiver at once.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const QString k = key(CmdTrx, trx);
    if (cacheBool(k) == state)
        return false;

    if (state) {
        const QString mode = m_cache.value(key(CmdMode, trx)).toString(m_moulationsList.first());
        if (mode == kWfm || mode == kDrm)
            return false;
    } else {
        IqServer* iq = IqServer::instance();
        iq->setTxInput(IqServerAbstract::TxInputDefault);
        iq->setTciTrx(false);
    }

    m_cache.insert(k, state);
    emit trxChanged(trx, state);
    return true;
}

bool TciTrxState::trx(unsigned int trx)
{
    if (trx >= trxCount())
        return false;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return cacheBool(key(CmdTrx, trx));
}

// ---- preamplifier and control panels ----------------------------------------

void TciTrxState::setPreamp(int value)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_cache.value(CmdPramp).toInt(0) == value)
            return;
        m_cache.insert(CmdPramp, value);
    }
    emit preampChanged(value);
}

int TciTrxState::preamp() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_cache.value(CmdPramp).toInt(0);
}

void TciTrxState::setPultexSwitchRx(unsigned int pultex_id, unsigned int trx)
{
    if (pultex_id >= PultexCount)
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_pultex[pultex_id].rx == trx)
            return;
        m_pultex[pultex_id].rx = trx;
    }
    emit pultexSwitchRxChanged(pultex_id, trx);
}

void TciTrxState::setPultexSwitchChannel(unsigned int pultex_id, unsigned int channel)
{
    if (pultex_id >= PultexCount)
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_pultex[pultex_id].channel == channel)
            return;
        m_pultex[pultex_id].channel = channel;
    }
    emit pultexSwitchChannelChanged(pultex_id, channel);
}

unsigned int TciTrxState::pultexSwitchRx(unsigned int pultex_id) const
{
    if (pultex_id >= PultexCount)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_pultex[pultex_id].rx;
}

unsigned int TciTrxState::pultexSwitchChannel(unsigned int pultex_id) const
{
    if (pultex_id >= PultexCount)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_pultex[pultex_id].channel;
}

} // namespace Kestrova
