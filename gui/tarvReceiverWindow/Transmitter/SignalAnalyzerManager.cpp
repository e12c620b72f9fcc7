/*
 * Passes spectra, trace samples and settings between threads by copying them under one mutex. A
 * spectrum replaces the last one and is announced by a signal without data, upon which a reader
 * fetches it. Trace samples gather in a ring that is read as a whole window. Setters emit only on
 * a real change.
 */
#include "SignalAnalyzerManager.h"

// The ring of the signal-processing blocks; this library does not put their
// whole folder on its include path.
#include "../../../plugins/kalyx2/source/Dsp/SpectrumRingBuffer.h"

#include <algorithm>
#include <cmath>

SignalAnalyzerManager* SignalAnalyzerManager::instance()
{
    // A local static is initialised once, even when several threads make the first call together.
    static SignalAnalyzerManager manager(nullptr);
    return &manager;
}

SignalAnalyzerManager::SignalAnalyzerManager(QObject* parent)
    : SignalAnalyzerAbstract(parent), m_ring(std::make_unique<Kestrova::SpectrumRingBuffer<Kestrova::complex<double>>>())
{
    // Full of zeros and ready: the first read delivers a whole window.
    m_ring->resize(4000);
    // Sized by the ring, not by the 4000 asked for: the size is rounded up to 4096, and fewer
    // zeros would not fill it.
    const std::vector<Kestrova::complex<double>> zeros(m_ring->size(), Kestrova::complex<double>{0.0, 0.0});
    m_ring->write(zeros.data(), static_cast<unsigned int>(zeros.size()));
}

SignalAnalyzerManager::~SignalAnalyzerManager() = default;

void SignalAnalyzerManager::setSource(SignalAnalyzerAbstract::SpectrumSource source)
{
    {
        // The inner block releases the lock before the emit; a directly connected slot may call
        // source(), which would deadlock on this non-recursive mutex.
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
        // At 48000 Hz a difference up to 0.000000048 Hz counts as unchanged. If either rate is 0,
        // only exact equality does.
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
    // A reader gets the latest spectrum, so two writes before one read lose the first.
    emit txSpectrumReadyRead();
}

void SignalAnalyzerManager::readTxSpectrum(std::vector<float>& spectrum)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    spectrum = m_spectrum;
}

// Nothing is emitted here, unlike for spectra; a reader has to ask by itself.
void SignalAnalyzerManager::writeTxSignal(const std::vector<Kestrova::complex<double>>& signal)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A block longer than the window leaves its newest samples (the ring
    // skips the older ones).
    m_ring->write(signal.data(), static_cast<unsigned int>(std::min<std::size_t>(signal.size(), UINT32_MAX)));
}

void SignalAnalyzerManager::readTxSignal(std::vector<Kestrova::complex<double>>& signal)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const unsigned int n = m_ring->size();
    // readAll gets a bare pointer and a count, so the vector must hold n elements first.
    signal.resize(n, Kestrova::complex<double>{0.0, 0.0});
    m_ring->readAll(signal.data(), n);
}

void SignalAnalyzerManager::setTxAccumulateTime(float seconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const double count = static_cast<double>(seconds) * m_sampleRate;
    // Checked before the cast, which is undefined for values out of range. At 48000 Hz, 0.1 s
    // gives 4800 samples and a window of 8192; times above about 87.4 s are ignored.
    if (!std::isfinite(count) || !(count >= 1.0) || count > MaxWindow)
        return;
    m_ring->resize(static_cast<unsigned int>(count));
}

unsigned int SignalAnalyzerManager::txSignalWindow() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ring->size();
}
