#include "SignalAnalyzerManager.h"

#include <algorithm>
#include <cmath>

SignalAnalyzerManager* SignalAnalyzerManager::instance()
{
    static SignalAnalyzerManager manager(nullptr);
    return &manager;
}

SignalAnalyzerManager::SignalAnalyzerManager(QObject* parent)
    : SignalAnalyzerAbstract(parent), m_window(WindowSize, Kestrova::complex<double>{0.0, 0.0})
{
}

SignalAnalyzerManager::~SignalAnalyzerManager() = default;

void SignalAnalyzerManager::setSource(SignalAnalyzerAbstract::SpectrumSource source)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (source == m_source)
            return;
        m_source = source;
    }
    emit sourceChanged(source);
}

SignalAnalyzerAbstract::SpectrumSource SignalAnalyzerManager::source() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_source;
}

void SignalAnalyzerManager::setTxSampleRate(double rate)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (std::abs(m_sampleRate - rate) * 1e12 <= std::min(std::abs(m_sampleRate), std::abs(rate)))
            return;
        m_sampleRate = rate;
    }
    emit txSampleRateChanged(rate);
}

double SignalAnalyzerManager::txSampleRate() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sampleRate;
}

void SignalAnalyzerManager::setTxFftSize(int size)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (size == m_fftSize)
            return;
        m_fftSize = size;
    }
    emit txFftSizeChanged(size);
}

int SignalAnalyzerManager::txFftSize() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fftSize;
}

void SignalAnalyzerManager::writeTxSpectrum(const std::vector<float>& spectrum)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_spectrum = spectrum;
    }
    emit txSpectrumReadyRead();
}

void SignalAnalyzerManager::readTxSpectrum(std::vector<float>& spectrum)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    spectrum = m_spectrum;
}

void SignalAnalyzerManager::writeTxSignal(const std::vector<Kestrova::complex<double>>& signal)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A block longer than the window leaves only its newest samples.
    const std::size_t count = std::min(signal.size(), WindowSize);
    const auto* first = signal.data() + (signal.size() - count);
    for (std::size_t i = 0; i < count; ++i) {
        m_window[m_writePos] = first[i];
        m_writePos = (m_writePos + 1) % WindowSize;
    }
    m_ready = true;
}

void SignalAnalyzerManager::readTxSignal(std::vector<Kestrova::complex<double>>& signal)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    signal.resize(WindowSize, Kestrova::complex<double>{0.0, 0.0});
    if (!m_ready)
        return;
    m_ready = false;
    const auto split = m_window.begin() + static_cast<std::ptrdiff_t>(m_writePos);
    std::copy(split, m_window.end(), signal.begin());
    std::copy(m_window.begin(), split, signal.begin() + static_cast<std::ptrdiff_t>(WindowSize - m_writePos));
}
