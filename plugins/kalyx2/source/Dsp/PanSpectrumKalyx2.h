#pragma once

#include "DspTypes.h"
#include "Memory.h"
#include "NoiseBlanker.h"
#include "Spectrum32f.h"
#include "SpectrumAverager.h"
#include "SpectrumExpAverager.h"
#include "SpectrumInterpolator.h"
#include "SpectrumRingBuffer.h"
#include "ThreadPoolItemAbstract.h"
#include "Window.h"

#include <QElapsedTimer>

#include <atomic>
#include <mutex>
#include <vector>

namespace tp {
class ThreadPoolImpl;
}

// Turns a stream of complex IQ samples into two display lines of fftSize
// values in dB, the most negative frequency at index 0 and zero frequency at
// fftSize / 2: the spectrum line, averaged over several transforms, and the
// waterfall line, from each transform alone or lightly smoothed.
//
// Use: a producer calls addBuffer with every new block; when it answers true
// the producer posts a job that calls process() on the task pool, holding a
// shared reference to this object (for example
// TP::GlobalThreadPool::postOrDrop([p] { p->process(); })). process() emits
// spectrum(id) on the pool worker; the owner then fetches the lines with
// getSpectrum.
//
// Threads: addBuffer never waits for a running job. It only appends to the
// sample ring, whose spin lock a job holds for at most 256 samples at a time
// while it takes its frame, and touches atomic flags; the transform, the
// averagers and the line assembly run outside any lock the producer uses.
// Jobs are serialised among themselves (a job that finds another one running
// returns at once; the running one delivers the newest data). getSpectrum
// and a job share only a short lock around the finished lines. The settings
// that change the transform, the averagers or the blanker wait for a running
// job; the flags, clear() and addBuffer do not.
class PanSpectrumKalyx2 : public ThreadPoolItemAbstract
{
    Q_OBJECT

public:
    static constexpr int capacity = 16384;  // largest fftSize
    static constexpr unsigned frameChunk = 256; // samples copied per ring lock

    PanSpectrumKalyx2(unsigned int id, tp::ThreadPoolImpl& pool, QObject* parent = nullptr);
    // Waits while a job runs (1 ms between looks).
    ~PanSpectrumKalyx2() override;

    // fftSize: a power of two from 16 to 16384 (false, nothing changed,
    // otherwise); window: applied before every transform. A new size empties
    // the ring and restarts the averagers; the same size keeps the ring.
    bool init(int fftSize, Window::WINDOW window);
    // Appends a block (count > 0). True when at least updateInterval ms passed
    // since the last true answer: the caller should post a job now.
    bool addBuffer(const COMPLEX* samples, int count);
    // The job: analyses the newest fftSize samples when new data arrived,
    // the object is initialised and sending is on; emits spectrum(id).
    void process() override;
    // Both vectors resized to fftSize and filled with the latest lines
    // (spectrum first, waterfall second); empty before init.
    void getSpectrum(std::vector<float>& spectrum, std::vector<float>& waterfall);
    // Empties the ring and restarts the filling count and the spectrum
    // averagers (before the next line is averaged); the lines, newData and
    // the waterfall smoothing stay.
    void clear();

    void setSendSpectrum(bool state) { m_sendSpectrum = state; }
    // Waterfall line from the exponential averager (true) or from each
    // transform alone (false).
    void setEnableKeyClickFilter(bool state) { m_keyClickFilter = state; }
    // Transmit mode: no noise blanking and no level correction.
    void setTrxMode(bool state) { m_trxMode = state; }
    // dB added to the spectrum line outside transmit mode.
    void setPreampCorrect(double dB) { m_preampCorrect = dB; }
    // 0 linear, 1 RMS, 2 exponential (clamped).
    void setAverSpectrType(int type);
    // Lines averaged, 1 .. 30 (clamped; negative gives 30).
    void setAverSpectrNum(int count);
    // ms: least time between two jobs, clamped to 10 .. 40.
    void setUpdateInterval(int ms);
    void setEnableNb1(bool state);
    void setEnableNb2(bool state);
    void setNb1Level(double level);
    void setNb2Level(double level);

    int getFftSize() const { return m_fftSize; }
    // Read-back of the settings.
    Window::WINDOW window() const { return m_window; }
    int averSpectrNum();
    int averSpectrType();
    bool sendSpectrum() const { return m_sendSpectrum; }
    bool keyClickFilter() const { return m_keyClickFilter; }
    // Stretches the usable middle of a line of count values (the span over
    // the sample rate) over all count positions of dst; src and dst may be
    // the same array.
    void interpolate(float* src, float* dst, int count);

    unsigned int id() const { return m_id; }
    tp::ThreadPoolImpl& pool() const { return m_pool; }
    int updateInterval() const { return m_updateInterval; }
    bool isBusy() const { return m_busy; }
    bool hasNewData() const { return m_newData; }
    double spanRatio() const { return m_spanRatio; }

    // Hide the slopes of the anti-alias filter: stretch the usable span of
    // both lines over the whole line. May be written from any thread.
    std::atomic<bool> hideSlopes{false};

signals:
    void spectrum(unsigned int id);

private:
    void stretch(float* src, float* dst, int count);
    // Fills m_frame with the newest n samples, or keeps the previous frame.
    void takeFrame(int n);

    tp::ThreadPoolImpl& m_pool;
    std::atomic<bool> m_newData{false};
    std::atomic<bool> m_keyClickFilter{false};
    std::atomic<bool> m_initialized{false};
    std::atomic<bool> m_sendSpectrum{false};
    std::atomic<bool> m_trxMode{false};
    std::atomic<bool> m_filled{false};
    std::atomic<unsigned int> m_accumulated{0};
    std::atomic<double> m_preampCorrect{0.0};
    std::atomic<int> m_fftSize{0};
    const unsigned int m_id;
    std::atomic<Window::WINDOW> m_window{Window::WINDOW(0)};
    double m_spanRatio = 0.0;
    std::atomic<int> m_updateInterval{16};
    std::atomic<bool> m_busy{false};
    // clear() asks the next job to restart the spectrum averagers.
    std::atomic<bool> m_resetAverager{false};

    // Held by a job for its whole run and by the settings that change what
    // a job uses; never by addBuffer.
    std::mutex m_jobMutex;
    // Guards the published lines (a swap by the job, a copy by getSpectrum).
    std::mutex m_linesMutex;

    SpectrumInterpolator m_interpolator;
    Kestrova::SpectrumRingBuffer<COMPLEX> m_ring;
    // The lines on cache-line boundaries, as the transform's output.
    sigproc::AlignedVector<float> m_powerLine;
    sigproc::AlignedVector<float> m_spectrumLine;   // published
    sigproc::AlignedVector<float> m_waterfallLine;  // published
    sigproc::AlignedVector<float> m_spectrumWork;   // being built by the job
    sigproc::AlignedVector<float> m_waterfallWork;
    // The frame in double precision, only while a blanker is on (it works
    // on doubles): read from the ring, blanked in place, then converted.
    std::vector<COMPLEX> m_samples;
    std::vector<COMPLEX> m_incoming;
    // The frame as the transform takes it: single precision, windowed and
    // scaled. With the blankers off (as the engine runs every panorama) it
    // is converted straight out of the ring, chunk by chunk, with no
    // double-precision copy in between. Kept, so that a frame the ring
    // cannot deliver is the previous one analysed again.
    sigproc::Buffer<COMPLEX32> m_frame;
    sigproc::Buffer<COMPLEX32> m_nextFrame;
    // m_samples holds the frame behind m_frame (the last one came through
    // the blanker).
    bool m_frameFromSamples = true;
    // The transform's output, on a cache-line boundary as its input: from
    // a plain vector (16 bytes) the transform took up to a sixth longer at
    // 16384 points.
    sigproc::Buffer<COMPLEX32> m_samples32;
    Spectrum32f m_fft;
    NoiseBlanker m_noiseBlanker;
    kalyx2::SpectrumAverager m_averager;
    kalyx2::SpectrumExpAverager m_waterfallAverager;
    QElapsedTimer m_timer; // producer side only
};
