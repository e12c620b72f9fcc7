#pragma once

#include "SignalAnalyzerAbstract.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Kestrova {
template <typename T>
class SpectrumRingBuffer;
}

// The exchange between the transmit signal processing and the transmit
// signal analyzer. It computes nothing: it keeps the latest spectrum, the
// latest window of trace samples, the analysed point of the chain, the
// sample rate and the FFT size, copies them in and out under one lock and
// announces changes with signals emitted after the lock is released.
class SignalAnalyzerManager : public SignalAnalyzerAbstract
{
    Q_OBJECT
public:
    // Created on first use without parent, destroyed at process exit.
    static SignalAnalyzerManager* instance();
    explicit SignalAnalyzerManager(QObject* parent = nullptr);
    ~SignalAnalyzerManager() override;

    void setSource(SignalAnalyzerAbstract::SpectrumSource source) override;
    SignalAnalyzerAbstract::SpectrumSource source() const override;
    // Hz; equal within one part in 10^12 counts as unchanged.
    void setTxSampleRate(double rate) override;
    double txSampleRate() const override;
    void setTxFftSize(int size) override;
    int txFftSize() const override;
    // Replaces the spectrum; announced after every call.
    void writeTxSpectrum(const std::vector<float>& spectrum) override;
    void readTxSpectrum(std::vector<float>& spectrum) override;
    // Appends trace samples to the window, overwriting the oldest.
    void writeTxSignal(const std::vector<Kestrova::complex<double>>& signal) override;
    // The whole window, oldest first, when something was written since the
    // last read; otherwise `signal` keeps its samples (resized to the window).
    void readTxSignal(std::vector<Kestrova::complex<double>>& signal) override;

    // Resizes the trace window to `seconds` at the present sample rate
    // (rounded up to a power of two; the window is then empty until it has
    // been written full). 0, a non-finite time, or a window of more than
    // 2^22 samples is ignored; a later rate change does not resize again.
    void setTxAccumulateTime(float seconds);
    // Samples in the trace window.
    unsigned int txSignalWindow() const;

    // Samples in the trace window at start-up.
    static constexpr std::size_t WindowSize = 4096;
    static constexpr double MaxWindow = 4194304.0; // 2^22

private:
    mutable std::mutex m_mutex;
    double m_sampleRate = 48000.0;
    int m_fftSize = 4096;
    SignalAnalyzerAbstract::SpectrumSource m_source = BeforeModulator;
    std::vector<float> m_spectrum;
    // Taken only inside m_mutex.
    std::unique_ptr<Kestrova::SpectrumRingBuffer<Kestrova::complex<double>>> m_ring;
};
