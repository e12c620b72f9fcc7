#include "tarvReceiverKalyx2.h"

#include "CircularBuffer.h"
#include "MathConstants.h"
#include "tarvDemodAM.h"
#include "tarvDemodCW.h"
#include "tarvFastFir.h"
#include "tarvResampler.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr unsigned outputRingSize = 16384;
constexpr unsigned passLength = tarvFastFir::blockLength; // audio samples per pass
using sigproc::pi;
using sigproc::twoPi;

float volumeGain(int dB)
{
    return dB >= -59 ? static_cast<float>(std::pow(10.0, dB / 20.0)) : 0.0f;
}

bool isEnvelope(DeviceFunctionsAbstract::Mode mode)
{
    return mode == DeviceFunctionsAbstract::AM || mode == DeviceFunctionsAbstract::SAM
        || mode == DeviceFunctionsAbstract::DSB || mode == DeviceFunctionsAbstract::DRM;
}

} // namespace

tarvReceiverKalyx2::tarvReceiverKalyx2(unsigned int id, QObject* parent)
    : QObject(parent)
    , m_id(id)
    , m_decimator(std::make_unique<tarvResampler>())
    , m_bandFilter(std::make_unique<tarvFastFir>())
    , m_demodAm(std::make_unique<tarvDemodAM>())
    , m_demodCw(std::make_unique<tarvDemodCW>())
    , m_output(std::make_unique<CircularBuffer<COMPLEX>>(outputRingSize))
{
    m_work.resize(maxBlock);
    m_audio.reserve(maxBlock + passLength);
    m_demodCw->setToneFreq(m_cwPitch / audioRate);
    designBandFilter();
}

tarvReceiverKalyx2::~tarvReceiverKalyx2() = default;

void tarvReceiverKalyx2::Start()
{
    if (m_running)
        return;
    clear();
    m_running = true;
}

void tarvReceiverKalyx2::Stop()
{
    m_running = false;
}

void tarvReceiverKalyx2::clear()
{
    m_output->clear();
    m_audio.clear();
    m_bandFilter->clear();
    m_demodAm->clear();
    m_decimator->Clear();
    m_phase = 0.0;
    m_lastFm = COMPLEX{1.0, 0.0};
}

unsigned int tarvReceiverKalyx2::available() const
{
    return m_output->stored();
}

bool tarvReceiverKalyx2::setSampleRate(double hz)
{
    if (!(hz > 0.0))
        return false;
    const double ratio = hz / audioRate;
    const long factor = std::lround(ratio);
    if (factor < 1 || factor > 8 || std::fabs(ratio - static_cast<double>(factor)) > 1e-9)
        return false;
    m_inputRate = hz;
    m_decimation = static_cast<unsigned>(factor);
    if (m_decimation > 1)
        m_decimator->init(m_inputRate, audioRate);
    clear();
    return true;
}

void tarvReceiverKalyx2::setDownConvert(unsigned ch, double hz)
{
    if (ch < 2)
        m_downConvert[ch] = hz;
}

double tarvReceiverKalyx2::downConverter(unsigned ch) const
{
    return m_downConvert[ch == 0 ? 0 : 1];
}

void tarvReceiverKalyx2::setRit(unsigned ch, double hz)
{
    if (ch < 2)
        m_rit[ch] = hz;
}

void tarvReceiverKalyx2::setDiglOffset(int hz)
{
    m_diglOffset = hz;
}

void tarvReceiverKalyx2::setDiguOffset(int hz)
{
    m_diguOffset = hz;
}

void tarvReceiverKalyx2::setVolume(unsigned ch, int dB)
{
    if (ch < 2)
        m_volume[ch] = volumeGain(dB);
}

void tarvReceiverKalyx2::setBalance(unsigned ch, int balance)
{
    if (ch >= 2)
        return;
    m_balanceLeft[ch] = balance < 0 ? static_cast<float>(std::pow(10.0, balance / 20.0)) : 1.0f;
    m_balanceRight[ch] = balance > 0 ? static_cast<float>(std::pow(10.0, -balance / 20.0)) : 1.0f;
}

void tarvReceiverKalyx2::setMute(unsigned ch, bool state)
{
    m_mute[ch == 0 ? 0 : 1] = state;
}

void tarvReceiverKalyx2::setBandFilter(unsigned, double low, double high)
{
    const double edge = audioRate / 2.0;
    low = std::clamp(low, -edge, edge);
    high = std::clamp(high, -edge, edge);
    if (!(low < high))
        return;
    m_low = low;
    m_high = high;
    designBandFilter();
}

void tarvReceiverKalyx2::setBandFilterTaps(unsigned taps)
{
    m_taps = std::clamp(taps, 16u, tarvFastFir::capacity - 199u);
    designBandFilter();
}

void tarvReceiverKalyx2::setMode(DeviceFunctionsAbstract::Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    m_demodAm->clear();
    m_lastFm = COMPLEX{1.0, 0.0};
}

void tarvReceiverKalyx2::setCwPitch(double hz)
{
    if (!std::isfinite(hz))
        return;
    m_cwPitch = std::clamp(hz, 100.0, 3000.0);
    m_demodCw->setToneFreq(m_cwPitch / audioRate);
}

void tarvReceiverKalyx2::setAgcGain(unsigned, int dB)
{
    m_agcGain = std::pow(10.0, dB / 20.0);
}

void tarvReceiverKalyx2::setAgcParam(double, double, int, bool)
{
}

void tarvReceiverKalyx2::setSqlEnable(unsigned, bool state)
{
    m_sql = state;
}

void tarvReceiverKalyx2::setSqlValue(unsigned, int dBm)
{
    m_sqlLevel = dBm;
}

void tarvReceiverKalyx2::designBandFilter()
{
    m_bandFilter->init(tarvFastFir::BandPass, m_low / audioRate, m_high / audioRate, m_taps);
}

bool tarvReceiverKalyx2::process(COMPLEX* in, COMPLEX* out, int n)
{
    if (!m_running || in == nullptr || out == nullptr || n < 1 || static_cast<unsigned>(n) > maxBlock)
        return false;

    // Channel A's signal moves to zero frequency.
    const double step = -(m_downConvert[0] + m_rit[0]) / m_inputRate;
    for (int i = 0; i < n; ++i) {
        const double arg = twoPi * m_phase;
        const COMPLEX lo{std::cos(arg), std::sin(arg)};
        const COMPLEX s = in[i];
        m_work[static_cast<size_t>(i)] = COMPLEX{s.re * lo.re - s.im * lo.im, s.re * lo.im + s.im * lo.re};
        m_phase += step;
        m_phase -= std::floor(m_phase);
    }

    // Down to the audio rate.
    const size_t before = m_audio.size();
    if (m_decimation > 1) {
        m_audio.resize(before + static_cast<size_t>(m_decimator->outputsFor(n)));
        int produced = 0;
        m_decimator->process(m_work.data(), m_audio.data() + before, n, produced);
        m_audio.resize(before + static_cast<size_t>(produced));
    } else {
        m_audio.insert(m_audio.end(), m_work.begin(), m_work.begin() + n);
    }

    // Whole passes through filter, demodulator and volume.
    size_t done = 0;
    while (m_audio.size() - done >= passLength) {
        COMPLEX* block = m_audio.data() + done;
        demodulate(block, passLength);
        m_output->write(block, static_cast<int>(passLength)); // a full ring drops the pass
        done += passLength;
    }
    if (done > 0)
        m_audio.erase(m_audio.begin(), m_audio.begin() + static_cast<std::ptrdiff_t>(done));

    if (m_output->stored() < static_cast<unsigned>(n))
        return false;
    return m_output->read(out, n);
}

void tarvReceiverKalyx2::demodulate(COMPLEX* block, unsigned count)
{
    const int m = static_cast<int>(count);
    // The band filter passes with a gain of -1.
    m_bandFilter->process(block, m);
    if (m_mode == DeviceFunctionsAbstract::CW)
        m_demodCw->process(block, count);

    const float left = m_mute[0] ? 0.0f : m_volume[0] * m_balanceLeft[0];
    const float right = m_mute[0] ? 0.0f : m_volume[0] * m_balanceRight[0];

    if (isEnvelope(m_mode)) {
        m_demodAm->process(block, count);
        for (unsigned i = 0; i < count; ++i) {
            const double a = -block[i].re; // the audio filter inverts too
            block[i] = COMPLEX{a * left, a * right};
        }
        return;
    }
    if (m_mode == DeviceFunctionsAbstract::NFM || m_mode == DeviceFunctionsAbstract::WFM) {
        for (unsigned i = 0; i < count; ++i) {
            const COMPLEX s{-block[i].re, -block[i].im};
            const double re = s.re * m_lastFm.re + s.im * m_lastFm.im;
            const double im = s.im * m_lastFm.re - s.re * m_lastFm.im;
            m_lastFm = s;
            const double a = std::atan2(im, re) / pi;
            block[i] = COMPLEX{a * left, a * right};
        }
        return;
    }
    // Sidebands and CW: the real part of the band-limited complex signal.
    for (unsigned i = 0; i < count; ++i) {
        const double a = -block[i].re;
        block[i] = COMPLEX{a * left, a * right};
    }
}

bool tarvReceiverKalyx2::vacIO(std::vector<float>&, std::vector<float>& out, unsigned long, unsigned long)
{
    std::fill(out.begin(), out.end(), 0.0f);
    return true;
}

bool tarvReceiverKalyx2::lineOutIO(std::vector<float>&, std::vector<float>& out, unsigned long, unsigned long)
{
    std::fill(out.begin(), out.end(), 0.0f);
    return false;
}

void tarvReceiverKalyx2::vacOpen()
{
    m_vacOpen = true;
}

void tarvReceiverKalyx2::vacClose()
{
    m_vacOpen = false;
}

void tarvReceiverKalyx2::setVacSampleRate(double hz)
{
    if (hz > 0.0)
        m_vacRate = hz;
}

void tarvReceiverKalyx2::lineoutOpen()
{
    m_lineoutOpen = true;
}

void tarvReceiverKalyx2::lineoutClose()
{
    m_lineoutOpen = false;
}
