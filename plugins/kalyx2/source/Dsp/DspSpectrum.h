#pragma once

#include "AccumulatedBuffer.h"
#include "DspFFT.h"
#include "DspTypes.h"
#include "DspWindow.h"
#include "Memory.h"
#include "SpectrumFilter.h"

#include <QThread>

#include <mutex>
#include <vector>

// The older spectrum processor on its own thread: every `interval` ms it
// transforms the newest fftSize samples (Blackman-Nuttall window, magnitude
// in dB, bins in transform order, zero frequency first), smooths every bin
// and emits spectrum(); read() hands out both lines peak-decimated to
// outSize values. Callers on other threads use write, read, clear and the
// setters, all under the object's mutex or the accumulator's.
class DspSpectrum : public QThread
{
    Q_OBJECT

public:
    explicit DspSpectrum(QObject* parent = nullptr);
    ~DspSpectrum() override;

    bool isOpen() const { return m_open; }
    // A power of two from 2 to DspFFT::maxSize; rebuilds every array.
    void setFftSize(int size);
    int fftSize() const;
    void setOutSize(int size);
    int outSize() const;
    // ms; takes effect at the next open().
    void setInterval(int ms);
    int interval() const;
    void setAveraging(int value);
    int averaging() const;

    void write(COMPLEX* data, int len);
    // Both lines (the smoothed line, the filter outputs) decimated by peak
    // into out[0] and out[1], when len equals outSize and fftSize / len is
    // at least 1; otherwise the outputs stay untouched.
    void read(float** out, int len);
    // Every bin back to -140 dB and the input ring restarted.
    void clear();

public slots:
    void open();
    void close();
    // Peak decimation of srcSize values onto dstSize (when srcSize / dstSize
    // is at least 1).
    void resize(REAL32* pSrc, int srcSize, REAL32* pDst, int dstSize);
    void process();
    void filtering();

signals:
    void spectrum();

protected:
    void run() override;

private:
    void rebuild(int size);
    static void decimate(const float* src, int srcSize, float* dst, int dstSize);

    int m_status = 0;
    mutable std::mutex m_mutex;
    bool m_open = false;
    int m_fftSize = 32768;
    int m_outSize = 4096;
    int m_interval = 16;
    int m_averaging = 10;
    AccumulatedBuffer<COMPLEX> m_accumulator;
    sigproc::Buffer<float> m_spectrum;
    sigproc::Buffer<float> m_filtered;
    sigproc::Buffer<float> m_levels;
    sigproc::Buffer<COMPLEX> m_samples;
    sigproc::Buffer<COMPLEX32> m_samples32;
    DspWindow m_window;
    DspFFT m_fft;
    std::vector<SpectrumFilter> m_filters;
};
