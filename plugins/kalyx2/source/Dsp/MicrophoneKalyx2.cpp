#include "MicrophoneKalyx2.h"

#include "CircularBuffer.h"
#include "tarvResamplerThread.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A hang count past any hang time: the evaluation starts released and a
// later increment cannot wrap it round.
constexpr std::uint64_t released = std::numeric_limits<std::uint64_t>::max() / 4;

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
    , m_micRing(std::make_unique<CircularBuffer<Kestrova::complex<double>>>(ringSize))
    , m_hangSamples(released)
    , m_resampler(std::make_unique<tarvResamplerThread>())
{
    m_thresholdLevel = std::pow(10.0, m_thresholdDb * 0.05);
    m_releaseLevel = std::pow(10.0, (m_thresholdDb - 6.0) * 0.05);
    m_resampler->init(inputRate, outputRate);
}

MicrophoneKalyx2::~MicrophoneKalyx2()
{
    stopThread();
    m_resampler->close();
}

bool MicrophoneKalyx2::write(std::vector<Kestrova::complex<double>>& block)
{
    m_written += block.size();
    return m_resampler->write(block);
}

unsigned MicrophoneKalyx2::readAvalible() const
{
    return m_voxEnable ? m_micRing->stored() : m_resampler->buffer()->stored();
}

bool MicrophoneKalyx2::read(std::vector<Kestrova::complex<double>>& block, unsigned long n)
{
    if (m_voxEnable) {
        if (n == 0)
            n = block.size();
        if (n == 0 || n > block.size() || m_micRing->stored() < n)
            return false;
        return m_micRing->read(block.data(), static_cast<int>(n));
    }
    const std::shared_ptr<CircularBuffer<Kestrova::complex<double>>> output = m_resampler->buffer();
    if (n == 0)
        return output->read(block, false);
    if (n > block.size() || output->stored() < n)
        return false;
    return output->read(block.data(), static_cast<int>(n));
}

unsigned MicrophoneKalyx2::writeAvalible() const
{
    return m_micRing->space();
}

void MicrophoneKalyx2::setStart(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_start == on)
        return;
    m_start = on;
    m_micRing->clear();
    releaseLocked();
    updateGateLocked();
    if (on)
        m_resampler->open();
    else
        m_resampler->close();
    m_configTime = std::chrono::steady_clock::now();
}

bool MicrophoneKalyx2::isStart() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_start;
}

void MicrophoneKalyx2::setVox(bool on)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_voxEnable == on)
            return;
        m_voxEnable = on;
        m_micRing->clear();
        updateGateLocked();
        releaseLocked();
        m_configTime = std::chrono::steady_clock::now();
    }
    std::lock_guard<std::mutex> threadLock(m_threadMutex);
    if (on) {
        if (!isRunning())
            start(QThread::InheritPriority);
        return;
    }
    // The thread sees the flag within a millisecond or at the end of its pass.
    wait();
    setVoxActive(false); // a VOX that keyed the transmitter releases it
}

void MicrophoneKalyx2::stopThread()
{
    std::lock_guard<std::mutex> threadLock(m_threadMutex);
    m_voxEnable = false;
    wait();
}

void MicrophoneKalyx2::setVoxTimeout(unsigned int ms)
{
    ms = std::clamp(ms, 50u, 1000u);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (ms == m_voxTimeout)
        return;
    m_voxTimeout = ms;
    m_hangTime = ms * 0.001;
}

unsigned int MicrophoneKalyx2::voxTimeout() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_voxTimeout;
}

void MicrophoneKalyx2::setVoxThreshold(int dB)
{
    if (dB >= -4)
        dB = -5;
    dB = std::max(dB, -70);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (dB == m_voxThreshold)
        return;
    m_voxThreshold = dB;
    m_thresholdDb = std::max(std::min(static_cast<double>(dB), -10.0), -100.0);
    m_thresholdLevel = std::pow(10.0, m_thresholdDb * 0.05);
    m_releaseLevel = std::pow(10.0, (m_thresholdDb - 6.0) * 0.05);
}

int MicrophoneKalyx2::voxThreshold() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_voxThreshold;
}

void MicrophoneKalyx2::setMicrophone(int microphone)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_microphone = microphone;
    updateGateLocked();
    releaseLocked();
    if (!m_voxEnable)
        setVoxActiveLocked(false);
    m_configTime = std::chrono::steady_clock::now();
}

void MicrophoneKalyx2::setVoxActive(bool active)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    setVoxActiveLocked(active);
}

bool MicrophoneKalyx2::voxActive() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_voxActive;
}

void MicrophoneKalyx2::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    releaseLocked();
    m_micRing->clear();
    setVoxActiveLocked(false);
}

void MicrophoneKalyx2::clearBuffer()
{
    m_micRing->clear();
}

void MicrophoneKalyx2::evaluate(const Kestrova::complex<double>* samples, unsigned count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_voxGate && samples != nullptr) {
        const auto end = static_cast<std::uint64_t>(m_hangTime * m_sampleRate);
        bool on = m_voxOn;
        for (unsigned i = 0; i < count; ++i) {
            const double m = std::max(std::fabs(samples[i].re), std::fabs(samples[i].im));
            if (m >= m_thresholdLevel)
                m_hangSamples = 0;
            // While on, only samples below the release level count towards
            // the hang time; samples between the two levels pause it.
            if (!on || m < m_releaseLevel)
                ++m_hangSamples;
            on = m_hangSamples < end;
        }
        m_voxOn = on;
    }
    const bool settled = std::chrono::steady_clock::now() - m_configTime > grace;
    setVoxActiveLocked(m_voxOn && m_start && m_microphone > 1 && settled);
}

void MicrophoneKalyx2::run()
{
    const std::shared_ptr<CircularBuffer<Kestrova::complex<double>>> output = m_resampler->buffer();
    std::vector<Kestrova::complex<double>> work(ringSize);
    while (m_voxEnable) {
        const unsigned n = std::min<unsigned>(output->stored(), static_cast<unsigned>(work.size()));
        if (n == 0 || !output->read(work.data(), static_cast<int>(n))) {
            msleep(1);
            continue;
        }
        evaluate(work.data(), n);
        if (m_micRing->space() >= n)
            m_micRing->write(work.data(), static_cast<int>(n)); // a full ring drops the block
    }
}

bool MicrophoneKalyx2::voxOn() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_voxOn;
}

double MicrophoneKalyx2::thresholdDb() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_thresholdDb;
}

double MicrophoneKalyx2::thresholdLevel() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_thresholdLevel;
}

double MicrophoneKalyx2::releaseLevel() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_releaseLevel;
}

std::uint64_t MicrophoneKalyx2::hangEnd() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<std::uint64_t>(m_hangTime * m_sampleRate);
}

void MicrophoneKalyx2::updateGateLocked()
{
    m_voxGate = m_microphone >= 2 && m_voxEnable;
}

void MicrophoneKalyx2::releaseLocked()
{
    m_voxOn = false;
    m_hangSamples = released;
}

void MicrophoneKalyx2::setVoxActiveLocked(bool active)
{
    if (active == m_voxActive)
        return;
    m_voxActive = active;
    emit buttons(voxReport(active));
}
