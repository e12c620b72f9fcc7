/*
 * Converts spectrum rows to colours on a pool thread and holds the strongest colour of each point
 * until it is read. write() copies the row under the spin lock and posts a job that reaches
 * process() through the gate; process() maps each level with getColor() and merges it into the
 * colour row. readRgb() marks a point as read, which tells the next pass to replace its colour
 * instead of merging. Palettes, limits and mode are shared with the running pass, so changing them
 * needs the same lock.
 */
#include "DbmToRgb.h"

#include "ColorRampEdit.h"
#include "GlobalThreadPool.h"
#include "JobGate.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <sched.h>

namespace {

// Truncates towards zero into lo..hi; NaN counts as lo. Clamping before the
// conversion keeps it defined for every float.
int truncClamped(float value, int lo, int hi)
{
    if (!(value >= float(lo)))
        return lo;
    if (value >= float(hi))
        return hi;
    return static_cast<int>(value);
}

// Spins on try_lock and yields the time slice once per 65536 failures.
void spin(recursive_spinlock& lock)
{
    std::uint16_t failures = 0;
    while (!lock.try_lock()) {
        if (++failures == 0)
            sched_yield();
    }
}

// try_lock/unlock of a spin lock, taken the spinning way.
class SpinGuard
{
public:
    explicit SpinGuard(recursive_spinlock& lock) : m_lock(lock) { spin(m_lock); }
    ~SpinGuard() { m_lock.unlock(); }
    SpinGuard(const SpinGuard&) = delete;
    SpinGuard& operator=(const SpinGuard&) = delete;

private:
    recursive_spinlock& m_lock;
};

} // namespace

DbmToRgb::DbmToRgb(ColorRampEdit* ramp, QObject* parent)
    : QThread(parent),
      m_ramp(ramp),
      m_inputRow(maxPoints, 0.0f),
      m_colourRow(maxPoints, 0u),
      m_readFlags(maxPoints, false),
      m_gate(std::make_shared<JobGate>())
{
    setAutoDelete(false);
    for (int i = 0; i < 240; ++i)
        m_rainbowPalette[i] = QColor::fromHsv(i, 255, 255).rgb();
    // The last 60 entries keep hue 240 and fade in brightness from 255 to 4, so index 0 is red and
    // index 299 almost black.
    for (int j = 0; j < 60; ++j)
        m_rainbowPalette[240 + j] = QColor::fromHsv(240, 255, (60 - j) * 255 / 60).rgb();
    buildMonoPalette();
}

DbmToRgb::~DbmToRgb()
{
    // Waits for a running pass; queued jobs find the gate closed.
    m_gate->close();
}

void DbmToRgb::open()
{
    m_opened.store(true);
}

void DbmToRgb::close()
{
    m_opened.store(false);
}

bool DbmToRgb::isOpen() const
{
    return m_opened.load();
}

void DbmToRgb::takeLock() const
{
    spin(m_spinLock);
}

void DbmToRgb::lock()
{
    takeLock();
}

void DbmToRgb::unlock()
{
    m_spinLock.unlock();
}

void DbmToRgb::setBufferSize(int n)
{
    n = std::clamp(n, 1, maxPoints);
    SpinGuard guard(m_spinLock);
    if (n != m_bufferSize) {
        m_bufferSize = n;
        // A row stored for the old size must not be converted at the new one.
        m_rowPending.store(false);
    }
}

int DbmToRgb::bufferSize() const
{
    return m_bufferSize;
}

void DbmToRgb::setLimits(float low, float high)
{
    if (!std::isfinite(low) || !std::isfinite(high))
        return;
    m_limitLow = low;
    // This also covers a high below low: 0 and -50 become 0 and 30. A range of at least 30 keeps
    // the division below away from zero.
    m_limitHigh = (high - low < 30.0f) ? low + 30.0f : high;
    m_limitRange = m_limitHigh - m_limitLow;
    m_limitScale = 1.0f / m_limitRange;
}

void DbmToRgb::setMode(Mode m)
{
    m_mode = m;
}

DbmToRgb::Mode DbmToRgb::mode() const
{
    return static_cast<Mode>(m_mode);
}

void DbmToRgb::setMonochromeColor(const QColor& c)
{
    if (c == m_monochromeColor)
        return;
    m_monochromeColor = c;
    buildMonoPalette();
}

QColor DbmToRgb::monochromeColor() const
{
    return m_monochromeColor;
}

void DbmToRgb::buildMonoPalette()
{
    const int hue = m_monochromeColor.hsvHue();
    // Entries 0 to 126 raise the brightness from 0 to 252, 127 and 128 hold the full hue, and from
    // 129 on the saturation falls from 254 to 2, close to white.
    for (int k = 0; k < 127; ++k)
        m_monoPalette[k] = QColor::fromHsv(hue, 255, 2 * k).rgb();
    m_monoPalette[127] = QColor::fromHsv(hue, 255, 255).rgb();
    m_monoPalette[128] = QColor::fromHsv(hue, 255, 255).rgb();
    for (int k = 129; k < monoSize; ++k)
        m_monoPalette[k] = QColor::fromHsv(hue, 512 - 2 * k, 255).rgb();
}

void DbmToRgb::write(const float* row, int n)
{
    if (!row || n <= 0)
        return;
    n = std::min(n, maxPoints);
    {
        SpinGuard guard(m_spinLock);
        std::copy(row, row + n, m_inputRow.data());
        m_rowPending.store(true);
    }
    // The job holds its own reference to the gate and touches the converter only inside enter(),
    // so a job that outlives the converter still has a gate to ask.
    std::shared_ptr<JobGate> gate = m_gate;
    const bool posted = TP::GlobalThreadPool::postOrDrop([gate, this]() {
        gate->enter([this]() { process(); });
    });
    if (!posted)
        m_dropped.fetch_add(1, std::memory_order_relaxed);
}

QRgb DbmToRgb::readRgb(int i) const
{
    i = std::clamp(i, 0, maxPoints - 1);
    m_readFlags[i] = true;
    return m_colourRow[i];
}

void DbmToRgb::run()
{
    process();
}

std::weak_ptr<const JobGate> DbmToRgb::jobGate() const
{
    return m_gate;
}

QRgb DbmToRgb::getColor(int value) const
{
    const float v = static_cast<float>(std::clamp(value, -150, 50));
    switch (m_mode) {
    case Rainbow: {
        // The palette runs from strong to weak, hence the subtraction below. With limits -130 and
        // -30, a level of -80 gives x near 150 and a hue near 150; -30 gives index 0, red.
        const float x = (v - m_limitLow) * m_limitScale * float(rainbowSize);
        const int index = truncClamped(float(rainbowSize) - x, 0, rainbowSize - 1);
        return m_rainbowPalette[index];
    }
    case Monochrome: {
        const int index = truncClamped((v - m_limitLow) * float(monoSize) * m_limitScale, 0, monoSize - 1);
        return m_monoPalette[index];
    }
    default: {
        const float t = std::clamp((v - m_limitLow) * m_limitScale, 0.0001f, 0.9999f);
        return m_ramp ? m_ramp->getRgb(t) : QColor::fromRgbF(t, t, t).rgb();
    }
    }
}

void DbmToRgb::process()
{
    if (!m_rowPending.load())
        return;
    SpinGuard guard(m_spinLock);
    const bool custom = m_mode != Rainbow && m_mode != Monochrome && m_ramp;
    // Taken once for the whole row, and after this converter's own lock to keep the lock order.
    if (custom)
        spin(m_ramp->rampLock);
    const float* in = m_inputRow.constData();
    QRgb* out = m_colourRow.data();
    bool* read = m_readFlags.data();
    for (int i = 0; i < m_bufferSize; ++i) {
        const QRgb c = getColor(truncClamped(in[i], -150, 50));
        // The first pass after a read replaces the colour; later ones keep the larger number. At
        // equal alpha, red decides before green and green before blue, so 0xFF00FF00 stays over
        // 0xFF0000FF.
        if (read[i]) {
            out[i] = c;
            read[i] = false;
        } else {
            out[i] = std::max(out[i], c);
        }
    }
    if (custom)
        m_ramp->rampLock.unlock();
}
