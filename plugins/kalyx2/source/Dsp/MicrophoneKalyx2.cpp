#include "MicrophoneKalyx2.h"

#include "CircularBuffer.h"
#include "tarvResampler.h"

#include <algorithm>
#include <cmath>

namespace {

// Grace after a start, a VOX switch or a microphone change.
constexpr auto voxGrace = std::chrono::milliseconds(500);

} // namespace

MicrophoneKalyx2* MicrophoneKalyx2::instance()
{
    static MicrophoneKalyx2 microphone;
    return &microphone;
}

QByteArray MicrophoneKalyx2::voxReport(bool active)
{
    QByteArray report(reportSize, '\0');
    if (active)
        report[voxByte] = '\x01';
    return report;
}

MicrophoneKalyx2::MicrophoneKalyx2()
    : m_configTime(std::chrono::steady_clock::now())
    , m_resampler(std::make_unique<tarvResampler>())
    , m_ring(std::make_unique<CircularBuffer<Kestrova::complex<double>>>(ringSize))
{
    m_thresholdLevel = std::pow(10.0, m_thresholdDb / 20.0);
    m_releaseLevel = std::pow(10.0, (m_thresholdDb - 6.0) / 20.0);
    m_resampler->init(inputRate, outputRate);
    m_work.resize(static_cast<size_t>(m_resampler->outputsFor(16384)));
}

MicrophoneKalyx2::~MicrophoneKalyx2() = default;

bool MicrophoneKalyx2::write(std::vector<Kestrova::complex<double>>& block)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_start || block.empty() || block.size() > 16384)
        return false;
    int produced = 0;
    m_resampler->process(block.data(), m_work.data(), static_cast<int>(block.size()), produced);
    if (produced <= 0)
        return true;
    const unsigned count = static_cast<unsigned>(produced);
    if (m_voxGate) {
        evaluate(m_work.data(), count);
        const bool settled = std::chrono::steady_clock::now() - m_configTime > voxGrace;
        setVoxActiveLocked(m_voxOn && m_start && m_microphone > 1 && settled);
    }
    return m_ring->write(m_work.data(), produced);
}

void MicrophoneKalyx2::evaluate(const Kestrova::complex<double>* samples, unsigned count)
{
    const auto end = static_cast<unsigned long long>(m_hangTime * outputRate);
    bool on = m_voxOn;
    for (unsigned i = 0; i < count; ++i) {
        const double m = std::max(std::fabs(samples[i].re), std::fabs(samples[i].im));
        if (m >= m_thresholdLevel)
            m_hangSamples = 0;
        // While on, only samples below the release level count towards the hang time.
        if (!on || m < m_releaseLevel)
            ++m_hangSamples;
        on = m_hangSamples < end;
    }
    m_voxOn = on;
}

unsigned MicrophoneKalyx2::readAvalible() const
{
    return m_ring->stored();
}

bool MicrophoneKalyx2::read(std::vector<Kestrova::complex<double>>& block, unsigned long n)
{
    if (n == 0)
        n = block.size();
    if (n == 0 || m_ring->stored() < n)
        return false;
    if (block.size() < n)
        block.resize(n);
    return m_ring->read(block.data(), static_cast<int>(n));
}

unsigned MicrophoneKalyx2::writeAvalible() const
{
    return m_ring->space();
}

void MicrophoneKalyx2::setStart(bool on)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_start == on)
        return;
    m_start = on;
    m_ring->clear();
    m_resampler->Clear();
    m_voxOn = false;
    updateGate();
    m_configTime = std::chrono::steady_clock::now();
}

bool MicrophoneKalyx2::isStart() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_start;
}

void MicrophoneKalyx2::setVox(bool on)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_voxEnable == on)
        return;
    m_voxEnable = on;
    m_ring->clear();
    updateGate();
    m_voxOn = false;
    m_configTime = std::chrono::steady_clock::now();
    if (!on)
        setVoxActiveLocked(false); // a VOX that keyed the transmitter releases it
}

void MicrophoneKalyx2::setVoxTimeout(unsigned int ms)
{
    ms = std::clamp(ms, 50u, 1000u);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (ms == m_voxTimeout)
        return;
    m_voxTimeout = ms;
    m_hangTime = ms * 0.001;
}

unsigned int MicrophoneKalyx2::voxTimeout() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_voxTimeout;
}

void MicrophoneKalyx2::setVoxThreshold(int dB)
{
    dB = std::clamp(dB, -70, -5);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (dB == m_voxThreshold)
        return;
    m_voxThreshold = dB;
    m_thresholdDb = std::max(std::min(static_cast<double>(dB), -10.0), -100.0);
    m_thresholdLevel = std::pow(10.0, m_thresholdDb * 0.05);
    m_releaseLevel = std::pow(10.0, (m_thresholdDb - 6.0) * 0.05);
}

int MicrophoneKalyx2::voxThreshold() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_voxThreshold;
}

void MicrophoneKalyx2::setMicrophone(int microphone)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_microphone = microphone;
    updateGate();
    m_voxOn = m_voxOn && m_voxGate;
    if (!m_voxEnable || !m_voxGate)
        setVoxActiveLocked(false);
    m_configTime = std::chrono::steady_clock::now();
}

void MicrophoneKalyx2::setVoxActive(bool active)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    setVoxActiveLocked(active);
}

bool MicrophoneKalyx2::voxActive() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_voxActive;
}

void MicrophoneKalyx2::reset()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_voxOn = false;
    m_ring->clear();
    setVoxActiveLocked(false);
}

void MicrophoneKalyx2::clearBuffer()
{
    m_ring->clear();
}

void MicrophoneKalyx2::updateGate()
{
    m_voxGate = m_microphone >= 2 && m_voxEnable;
}

void MicrophoneKalyx2::setVoxActiveLocked(bool active)
{
    if (active == m_voxActive)
        return;
    m_voxActive = active;
    emit buttons(voxReport(active));
}
