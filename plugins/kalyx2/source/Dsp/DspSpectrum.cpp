/*
 * Turns a stream of IQ samples into two smoothed spectrum lines in dB. write() fills the
 * accumulator from outside, a timer on the object's own thread runs process(), which transforms
 * the newest samples, and read() hands out the result reduced to the display width. The arrays,
 * the FFT and the window share one size and one mutex, so they change together. The spectrum()
 * signal tells listeners that a new line is ready.
 */
#include "DspSpectrum.h"

#include "Vector.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

DspSpectrum::DspSpectrum(QObject* parent) : QThread(parent), m_accumulator(32768)
{
    rebuild(m_fftSize);
}

DspSpectrum::~DspSpectrum()
{
    // The thread must have ended before the members it uses are destroyed.
    close();
}

void DspSpectrum::rebuild(int size)
{
    m_accumulator.resize(size);
    const auto n = static_cast<std::size_t>(size);
    m_spectrum.reset(n);
    m_filtered.reset(n);
    m_levels.reset(n);
    m_samples.reset(n);
    m_samples32.reset(n);
    m_filters.assign(n, SpectrumFilter());
    m_fft.setSize(size);
    m_window.setWindow(DspWindow::BLACKMAN_NUTTALL, size);
}

void DspSpectrum::open()
{
    if (m_open)
        return;
    m_open = true;
    start(QThread::InheritPriority);
}

void DspSpectrum::close()
{
    if (!m_open)
        return;
    quit();
    wait();
    m_open = false;
}

void DspSpectrum::setFftSize(int size)
{
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 6000 & 5999
    // is not. Other sizes are ignored and the old one stays.
    if (size < 2 || size > DspFFT::maxSize || (size & (size - 1)) != 0)
        return;
    // Held through the rebuild, so process() and read() never meet arrays of different sizes.
    std::lock_guard<std::mutex> guard(m_mutex);
    if (size == m_fftSize)
        return;
    m_fftSize = size;
    rebuild(size);
}

int DspSpectrum::fftSize() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_fftSize;
}

void DspSpectrum::setOutSize(int size)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_outSize = size;
}

int DspSpectrum::outSize() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_outSize;
}

void DspSpectrum::setInterval(int ms)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_interval = ms;
}

int DspSpectrum::interval() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_interval;
}

void DspSpectrum::setAveraging(int value)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_averaging = value;
}

int DspSpectrum::averaging() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_averaging;
}

void DspSpectrum::write(COMPLEX* data, int len)
{
    m_accumulator.write(data, len);
}

void DspSpectrum::decimate(const float* src, int srcSize, float* dst, int dstSize)
{
    if (src == nullptr || dst == nullptr || srcSize < 1 || dstSize < 1)
        return;
    const double r = static_cast<double>(srcSize) / dstSize;
    if (r < 1.0)
        return;
    double p = 0.0;
    int out = 0;
    while (qRound(p) < srcSize && out < dstSize) {
        // Rounding the running position spreads uneven ratios without gaps or overlaps. For 10
        // values onto 4 the step is 2.5, and the groups are 0-2, 3-4, 5-7 and 8-9.
        const int a = qRound(p);
        p += r;
        const int b = std::min(qRound(p), srcSize);
        float peak = src[a];
        for (int i = a + 1; i < b; ++i)
            peak = std::max(peak, src[i]);
        dst[out++] = peak;
    }
}

void DspSpectrum::read(float** out, int len)
{
    if (out == nullptr)
        return;
    std::lock_guard<std::mutex> guard(m_mutex);
    // The caller's arrays were sized for some width, so a request that no longer matches the set
    // one is dropped.
    if (len != m_outSize || len < 1 || m_fftSize / len < 1)
        return;
    decimate(m_spectrum.data(), m_fftSize, out[0], len);
    decimate(m_filtered.data(), m_fftSize, out[1], len);
}

void DspSpectrum::resize(REAL32* pSrc, int srcSize, REAL32* pDst, int dstSize)
{
    decimate(pSrc, srcSize, pDst, dstSize);
}

void DspSpectrum::clear()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    for (auto& f : m_filters)
        f.reset();
    m_accumulator.clear();
    sigproc::fill(m_levels.data(), -140.0f, m_fftSize);
}

void DspSpectrum::filtering()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    for (int i = 0; i < m_fftSize; ++i)
        m_filtered[i] = m_filters[static_cast<std::size_t>(i)].process(m_levels[i]);
    sigproc::copy(m_filtered.data(), m_spectrum.data(), m_fftSize);
}

void DspSpectrum::process()
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        const int n = m_fftSize;
        m_accumulator.read(m_samples.data(), n);
        sigproc::convert(m_samples.data(), m_samples32.data(), n);
        m_window.process(m_samples32.data(), n);
        m_fft.process(m_samples32.data(), n, DspFFT::Forward);
        sigproc::magnitude(m_samples32.data(), m_levels.data(), n);
        // 20 log10(|X| + 1e-8) in one pass, then each bin's smoothing.
        sigproc::decibels(m_levels.data(), m_levels.data(), 20.0f, 1e-8f, n);
        for (int i = 0; i < n; ++i)
            m_filtered[i] = m_filters[static_cast<std::size_t>(i)].process(m_levels[i]);
        sigproc::copy(m_filtered.data(), m_spectrum.data(), n);
    }
    // Emitted after the lock is released, because a directly connected slot may call read(), which
    // takes the same non-recursive mutex.
    emit spectrum();
}

void DspSpectrum::run()
{
    // Created here so that the timer belongs to this thread and its event loop.
    QTimer timer;
    // The DspSpectrum object itself lives in the thread that created it, so without a direct
    // connection process() would be queued there.
    connect(&timer, &QTimer::timeout, this, &DspSpectrum::process, Qt::DirectConnection);
    timer.start(interval());
    exec();
}
