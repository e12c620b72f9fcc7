#pragma once

#include "recursive_spinlock.h"

#include <QColor>
#include <QRunnable>
#include <QThread>
#include <QVector>

#include <atomic>
#include <cstdint>
#include <memory>

class ColorRampEdit;
class JobGate;

// Turns rows of spectrum levels (dBm) into rows of waterfall colours. The
// owner writes rows on the GUI thread; each write posts one conversion pass
// to the global task pool; the owner's waterfall step reads the colours
// inside a lock()/unlock() bracket. Between two reads of a point the
// strongest colour of that point is kept (compared as 0xAARRGGBB), so a
// waterfall row shows the peak of every frame since the previous read.
//
// Writer:  setBufferSize(n); write(row, n);            (GUI thread)
// Reader:  lock(); setMode/setMonochromeColor/setLimits; readRgb(i)...; unlock();
//
// Neither base is ever started: the object is a QThread and a QRunnable by
// type only; run() performs one conversion pass.
//
// Lock order: this converter's lock, then the colour ramp's lock (custom
// mode). A full pool queue drops the job and counts it (droppedJobs()); the
// row stays pending, so the next write converts it. The destructor closes
// the job gate first: it waits for a pass that is running and turns away
// every job still queued, so no job ever runs on a destroyed converter. The
// owner deletes it outside its lock()/unlock() bracket (a running pass would
// wait for that lock while the destructor waits for the pass).
class DbmToRgb : public QThread, public QRunnable
{
    Q_OBJECT
public:
    // Any value other than Rainbow and Monochrome behaves as Custom.
    enum Mode : int { Rainbow = 0, Monochrome = 1, Custom = 2 };

    // Longest row, points.
    static constexpr int maxPoints = 16384;
    static constexpr int rainbowSize = 300;
    static constexpr int monoSize = 256;

    // `ramp` (not owned, may be null when the custom mode is never used) is
    // the user's colour ramp of the custom mode.
    explicit DbmToRgb(ColorRampEdit* ramp, QObject* parent = nullptr);
    ~DbmToRgb() override;

    void open();
    void close();
    bool isOpen() const;

    // The reader's bracket; recursive on the holding thread.
    void lock();
    void unlock();

    // Points per row, 1..maxPoints (clamped). A new size drops a pending row.
    void setBufferSize(int n);
    int bufferSize() const;

    // Level at the bottom and at the top of the colour scale, dBm; a range
    // under 30 dB is widened to low + 30. The caller holds the lock.
    void setLimits(float low, float high);
    float limitLow() const { return m_limitLow; }
    float limitHigh() const { return m_limitHigh; }

    // The caller holds the lock.
    void setMode(Mode m);
    Mode mode() const;
    // The caller holds the lock; an equal colour leaves the palette alone.
    void setMonochromeColor(const QColor& c);
    QColor monochromeColor() const;

    // Copies n levels (dBm, at most maxPoints) and posts a conversion pass.
    // Never throws: a full pool queue is counted in droppedJobs().
    void write(const float* row, int n);

    // Colour of point i (0..maxPoints-1, clamped) and marks it read. The
    // caller holds the lock.
    QRgb readRgb(int i) const;

    // One conversion pass, as the posted job does.
    void run() override;

    // Jobs that found the pool queue full.
    std::uint64_t droppedJobs() const { return m_dropped.load(std::memory_order_relaxed); }
    // The gate that the posted jobs hold; it outlives the converter while
    // jobs still hold it.
    std::weak_ptr<const JobGate> jobGate() const;

private slots:
    void process();
    // Colour of a whole-dBm level (clamped to -150..50) in the current mode.
    QRgb getColor(int value) const;

private:
    void takeLock() const;
    void buildMonoPalette();

    ColorRampEdit* m_ramp = nullptr;
    QColor m_monochromeColor{Qt::blue};
    std::atomic<bool> m_opened{false};
    int m_bufferSize = 4096;
    std::atomic<bool> m_rowPending{false};
    QVector<float> m_inputRow;
    QVector<QRgb> m_colourRow;
    mutable QVector<bool> m_readFlags;
    float m_limitLow = 0.0f;
    float m_limitHigh = 100.0f;
    float m_limitRange = 1.0f;
    float m_limitScale = 1.0f;
    int m_mode = Rainbow;
    QRgb m_rainbowPalette[rainbowSize];
    QRgb m_monoPalette[monoSize];
    mutable recursive_spinlock m_spinLock;
    std::atomic<std::uint64_t> m_dropped{0};
    std::shared_ptr<JobGate> m_gate;
};
