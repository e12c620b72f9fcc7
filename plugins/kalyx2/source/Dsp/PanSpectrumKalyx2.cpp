#include "PanSpectrumKalyx2.h"

#include "Vector.h"

#include <QThread>

#include <algorithm>
#include <cmath>

namespace {
// Element 0 of the device's rate tables: the usable span at the lowest
// sample rate. Every pair of entries has the same ratio.
constexpr double lowestSpan = 36000.0;
constexpr double lowestRate = 39062.5;
} // namespace

PanSpectrumKalyx2::PanSpectrumKalyx2(unsigned int id, tp::ThreadPoolImpl& pool, QObject* parent)
    : ThreadPoolItemAbstract(parent),
      m_pool(pool),
      m_id(id),
      m_spanRatio(lowestSpan / lowestRate),
      m_powerLine(capacity, 0.0f),
      m_spectrumLine(capacity, 0.0f),
      m_waterfallLine(capacity, 0.0f),
      m_spectrumWork(capacity, 0.0f),
      m_waterfallWork(capacity, 0.0f),
      m_samples(capacity, COMPLEX{0.0, 0.0}),
      m_incoming(capacity, COMPLEX{0.0, 0.0}),
      m_frame(capacity),
      m_nextFrame(capacity),
      m_samples32(capacity)
{
    // Twice the largest frame: a job copies its frame while the producer
    // goes on writing into the other half.
    m_ring.resize(2 * capacity);
    m_averager.setAveragingSize(4);
    m_waterfallAverager.setSpectrumSize(capacity);
    m_waterfallAverager.setAveragingSize(3);
    m_timer.start();
}

PanSpectrumKalyx2::~PanSpectrumKalyx2()
{
    while (m_busy)
        QThread::msleep(1);
}

bool PanSpectrumKalyx2::init(int fftSize, Window::WINDOW window)
{
    // The transform's own limits: 16 .. 16384, a power of two.
    if (fftSize < 16 || fftSize > capacity || (fftSize & (fftSize - 1)) != 0)
        return false;
    std::lock_guard<std::mutex> job(m_jobMutex);
    m_initialized = false;
    m_fftSize = fftSize;
    m_window = window;
    m_busy = false;
    m_fft.init(fftSize, true, window);
    m_ring.resize(2 * static_cast<unsigned>(fftSize));
    m_averager.setSpectrumSize(static_cast<std::size_t>(fftSize));
    m_waterfallAverager.setSpectrumSize(static_cast<std::size_t>(fftSize));
    m_initialized = true;
    return true;
}

bool PanSpectrumKalyx2::addBuffer(const COMPLEX* samples, int count)
{
    if (samples != nullptr && count > 0)
        m_ring.write(samples, static_cast<unsigned>(count));
    const int n = std::max(count, 0);
    if (m_accumulated < static_cast<unsigned>(m_fftSize.load()))
        m_accumulated += static_cast<unsigned>(n);
    else
        m_filled = true;
    if (m_filled)
        m_newData = true;
    if (m_timer.elapsed() > m_updateInterval) {
        m_timer.restart();
        return true;
    }
    return false;
}

void PanSpectrumKalyx2::process()
{
    if (!m_initialized || !m_newData || !m_sendSpectrum)
        return;
    std::unique_lock<std::mutex> job(m_jobMutex, std::try_to_lock);
    if (!job.owns_lock())
        return; // the running job delivers the newest data
    if (!m_initialized || !m_newData)
        return;
    m_busy = true;
    m_newData = false; // a block arriving from now on asks for the next job

    const int n = m_fftSize;
    if (m_resetAverager.exchange(false))
        m_averager.reset();

    takeFrame(n);
    m_fft.dFftPrepared(m_frame.data(), m_samples32.data(), n);

    // Power per bin with the halves swapped: zero frequency at n / 2, made
    // where the spectrum averager keeps its next line when it has such a
    // place. The waterfall line of each transform alone, 10 log10(power +
    // 1e-17), comes out of the same pass.
    const int half = n / 2;
    const bool keyClickFilter = m_keyClickFilter;
    REAL32* power = m_averager.nextLine(static_cast<std::size_t>(n));
    if (power == nullptr)
        power = m_powerLine.data();
    if (keyClickFilter) {
        sigproc::powerSpectrum(m_samples32.data() + half, power, n - half);
        sigproc::powerSpectrum(m_samples32.data(), power + (n - half), half);
        // Before the spectrum averager, whose RMS form squares its line in
        // place.
        m_waterfallAverager.write(power, static_cast<std::size_t>(n));
        m_waterfallAverager.read(m_waterfallWork.data(), static_cast<std::size_t>(n));
    } else {
        sigproc::powerDecibels(m_samples32.data() + half, power, m_waterfallWork.data(), 10.0f, 1e-17f, n - half);
        sigproc::powerDecibels(m_samples32.data(), power + (n - half), m_waterfallWork.data() + (n - half), 10.0f,
                               1e-17f, half);
    }
    // The spectrum line. Unstretched, the level correction rides on the
    // averager's own pass into the line.
    const bool stretched = hideSlopes;
    const float correction = m_trxMode ? 0.0f : static_cast<float>(m_preampCorrect.load());
    float* line = m_spectrumWork.data();
    if (!stretched) {
        m_averager.writeAndRead(power, line, static_cast<std::size_t>(n), correction);
    } else {
        m_averager.write(power, static_cast<std::size_t>(n));
        m_averager.read(line, static_cast<std::size_t>(n));
        stretch(line, line, n);
        stretch(m_waterfallWork.data(), m_waterfallWork.data(), n);
        if (correction != 0.0f)
            sigproc::addScalar(line, correction, n);
    }

    {
        std::lock_guard<std::mutex> lines(m_linesMutex);
        std::swap(m_spectrumLine, m_spectrumWork);
        std::swap(m_waterfallLine, m_waterfallWork);
    }
    job.unlock();
    emit spectrum(m_id);
    m_busy = false;
}

void PanSpectrumKalyx2::takeFrame(int n)
{
    if (m_fft.size() != n)
        return; // the transform refused its set-up, and refuses the frame
    const auto count = static_cast<unsigned>(n);
    const REAL32* window = m_fft.scaledWindowParts();
    if (m_trxMode || (!m_noiseBlanker.nb1() && !m_noiseBlanker.nb2())) {
        // Conversion to single precision, window and scale in one pass, on
        // the way out of the ring.
        COMPLEX32* next = m_nextFrame.data();
        const bool whole = m_ring.visitLatest(count, frameChunk,
                                              [next, window](const COMPLEX* piece, unsigned offset, unsigned len) {
                                                  sigproc::convertScaledParts(piece, window + 2 * offset,
                                                                              next + offset, static_cast<int>(len));
                                              });
        if (whole) {
            std::swap(m_frame, m_nextFrame);
            m_frameFromSamples = false;
        }
        // Otherwise (not refilled after a clear or a resize) the previous
        // frame is analysed again.
        return;
    }
    // A blanker is on: it works on the double-precision frame. When the
    // ring cannot deliver, the previous frame is blanked and analysed again
    // as it is kept in m_samples, or, when it came straight from the ring,
    // analysed again as it is.
    if (m_ring.readLatest(m_incoming.data(), count, frameChunk))
        std::swap(m_samples, m_incoming);
    else if (!m_frameFromSamples)
        return;
    m_frameFromSamples = true;
    m_noiseBlanker.process(m_samples.data(), n);
    sigproc::convertScaledParts(m_samples.data(), window, m_frame.data(), n);
}

void PanSpectrumKalyx2::getSpectrum(std::vector<float>& spectrum, std::vector<float>& waterfall)
{
    std::lock_guard<std::mutex> lines(m_linesMutex);
    const auto n = static_cast<std::size_t>(m_fftSize.load());
    spectrum.resize(n, 0.0f);
    waterfall.resize(n, 0.0f);
    std::copy_n(m_spectrumLine.begin(), n, spectrum.begin());
    std::copy_n(m_waterfallLine.begin(), n, waterfall.begin());
}

void PanSpectrumKalyx2::clear()
{
    m_ring.clear();
    m_resetAverager = true;
    m_filled = false;
    m_accumulated = 0;
}

void PanSpectrumKalyx2::setAverSpectrType(int type)
{
    std::lock_guard<std::mutex> job(m_jobMutex);
    m_averager.setType(static_cast<kalyx2::SpectrumAverager::Type>(type));
}

void PanSpectrumKalyx2::setAverSpectrNum(int count)
{
    std::lock_guard<std::mutex> job(m_jobMutex);
    // A negative count arrives as a huge size and becomes the largest.
    m_averager.setAveragingSize(static_cast<std::size_t>(count));
}

int PanSpectrumKalyx2::averSpectrNum()
{
    std::lock_guard<std::mutex> job(m_jobMutex);
    return static_cast<int>(m_averager.averagingSize());
}

int PanSpectrumKalyx2::averSpectrType()
{
    std::lock_guard<std::mutex> job(m_jobMutex);
    return static_cast<int>(m_averager.type());
}

void PanSpectrumKalyx2::setUpdateInterval(int ms)
{
    m_updateInterval = std::clamp(ms, 10, 40);
}

void PanSpectrumKalyx2::setEnableNb1(bool state)
{
    std::lock_guard<std::mutex> job(m_jobMutex);
    m_noiseBlanker.onNb1(state);
}

void PanSpectrumKalyx2::setEnableNb2(bool state)
{
    std::lock_guard<std::mutex> job(m_jobMutex);
    m_noiseBlanker.onNb2(state);
}

void PanSpectrumKalyx2::setNb1Level(double level)
{
    std::lock_guard<std::mutex> job(m_jobMutex);
    m_noiseBlanker.setThresholdNb1(level);
}

void PanSpectrumKalyx2::setNb2Level(double level)
{
    std::lock_guard<std::mutex> job(m_jobMutex);
    m_noiseBlanker.setThresholdNb2(level);
}

void PanSpectrumKalyx2::interpolate(float* src, float* dst, int count)
{
    std::lock_guard<std::mutex> job(m_jobMutex);
    stretch(src, dst, count);
}

void PanSpectrumKalyx2::stretch(float* src, float* dst, int count)
{
    if (src == nullptr || dst == nullptr || count < 2)
        return;
    // d values of the usable span, starting at s, onto all count positions.
    const int d = static_cast<int>(std::floor(count * m_spanRatio + 0.5)) + 2;
    const int s = (count - d) / 2 + 1;
    if (d < 1 || s < 0 || s + d > count)
        return;
    m_interpolator.process(src + s, static_cast<unsigned>(d), dst, static_cast<unsigned>(count));
    dst[0] = dst[1];
}
