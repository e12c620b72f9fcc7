#include "IQFile.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QtDebug>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

namespace zq {
namespace file {

namespace {

constexpr int frameBytes = 6;
constexpr int waveHeaderBytes = 44;
constexpr int ownBodyBytes = 64;
constexpr int auxiBodyBytes = 164;
// While recording, the writer thread leaves blocks of this size or less in
// the ring for its next look.
constexpr unsigned minimumChunk = 100;
// How often the header's sizes are brought up to date while recording.
constexpr qint64 headerUpdateMs = 1000;

QString errorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Header bytes in front of the samples, per layout: wave header, then for
// the own and "auxi" layouts their chunk and a complete "data" chunk header.
int headerBytes(IQFile::Format format)
{
    switch (format) {
    case IQFile::Own: return waveHeaderBytes + ownBodyBytes + 8;
    case IQFile::Hdsdr: return waveHeaderBytes + auxiBodyBytes + 8;
    case IQFile::Wave: break;
    }
    return waveHeaderBytes;
}

// The 32-bit RIFF sizes can describe at most this many sample bytes after
// the largest header; beyond it the recording keeps its size and drops the
// rest rather than writing sizes that have wrapped.
constexpr long long largestDataBytes =
    ((0xFFFFFFFFLL - (waveHeaderBytes + auxiBodyBytes + 8)) / frameBytes) * frameBytes;

void put16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void put32(QByteArray& out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

void putDouble(QByteArray& out, double v)
{
    quint64 bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i)
        out.append(char((bits >> (8 * i)) & 0xFF));
}

void putTime(QByteArray& out, const IQFile::SystemTime& t)
{
    for (quint16 v : {t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute, t.second, t.millisecond})
        put16(out, v);
}

// 24-bit sample as the top three bytes of a 32-bit value.
qint32 readSample(const unsigned char* p)
{
    const quint32 u = (quint32(p[0]) << 8) | (quint32(p[1]) << 16) | (quint32(p[2]) << 24);
    return static_cast<qint32>(u);
}

void writeSample(unsigned char* p, qint32 v)
{
    const quint32 u = static_cast<quint32>(v);
    p[0] = static_cast<unsigned char>(u >> 8);
    p[1] = static_cast<unsigned char>(u >> 16);
    p[2] = static_cast<unsigned char>(u >> 24);
}

// Saturating conversion of a full-scale 32-bit value.
qint32 toSample32(double x)
{
    constexpr double top = std::numeric_limits<qint32>::max();
    constexpr double bottom = std::numeric_limits<qint32>::min();
    return static_cast<qint32>(std::clamp(x, bottom, top));
}

// The number of samples saturated.
quint64 scaleFrames(unsigned char* data, std::size_t bytes, double gain)
{
    // One step of the reciprocal of the 32-bit full scale used by the files,
    // applied in this order so the result matches the recorded levels.
    constexpr double unit = 4.656613428188971e-10;
    constexpr double fullScale = 2147483392.0;
    // Beyond these the 24-bit sample no longer holds the value.
    constexpr double top = 8388607.0 * 256.0 + 255.0;
    constexpr double bottom = -8388608.0 * 256.0;
    quint64 clipped = 0;
    for (std::size_t i = 0; i + 3 <= bytes; i += 3) {
        const double x = readSample(data + i) * unit * gain * fullScale;
        if (x > top || x < bottom)
            ++clipped;
        writeSample(data + i, toSample32(x));
    }
    return clipped;
}

} // namespace

IQFile::IQFile(QObject* parent)
    : QThread(parent)
    , m_maxDataBytes(largestDataBytes)
{
    m_ring.resize(ringBytes);
    // The stream's blocks are far smaller: converting one allocates nothing.
    m_convert.reserve(drainStep);
}

namespace {

IQFile::SystemTime toSystemTime(const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    IQFile::SystemTime s;
    s.year = static_cast<quint16>(d.year());
    s.month = static_cast<quint16>(d.month());
    s.dayOfWeek = static_cast<quint16>(d.dayOfWeek());
    s.day = static_cast<quint16>(d.day());
    s.hour = static_cast<quint16>(t.hour());
    s.minute = static_cast<quint16>(t.minute());
    s.second = static_cast<quint16>(t.second());
    s.millisecond = static_cast<quint16>(t.msec());
    return s;
}

} // namespace

IQFile::SystemTime IQFile::endOf(long long dataBytes) const
{
    const double rate = m_fileRate;
    const qint64 ms = rate > 0 ? qint64(double(dataBytes / frameBytes) * 1000.0 / rate) : 0;
    return toSystemTime(m_startTime.addMSecs(ms));
}

IQFile::~IQFile()
{
    close();
    wait();
}

void IQFile::setFormat(Format format)
{
    m_format.store(static_cast<Format>(std::clamp(static_cast<int>(format), 0, 2)));
}

void IQFile::setMaxDataBytes(long long bytes)
{
    bytes = std::clamp<long long>(bytes, frameBytes, largestDataBytes);
    m_maxDataBytes = bytes - bytes % frameBytes;
}

QStringList IQFile::fileNames() const
{
    QMutexLocker locker(&m_namesLock);
    return m_names;
}

QStringList IQFile::breaks() const
{
    QMutexLocker locker(&m_breaksLock);
    return m_breaks;
}

qint64 IQFile::clockMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QDateTime IQFile::wallTime(qint64 ms) const
{
    return m_openTime.addMSecs(ms - m_openMs);
}

void IQFile::addBreak(double rate, qint64 resumeMs, const QString& why)
{
    QMutexLocker locker(&m_breaksLock);
    Break b;
    b.atByte = m_queuedBytes.load();
    b.rate = rate;
    b.resumeMs = resumeMs;
    b.why = why;
    m_pending.push_back(b);
}

void IQFile::setSampleRate(double hz)
{
    const double before = m_sampleRate.exchange(hz);
    if (!m_open.load() || !(hz > 0) || hz == before)
        return;
    const qint64 last = m_lastBlockMs.load();
    addBreak(hz, last ? last : clockMs(),
             QStringLiteral("the sample rate changed from %1 Hz to %2 Hz").arg(before, 0, 'f', 1).arg(hz, 0, 'f', 1));
}

bool IQFile::openFile(const QString& fileName, QIODevice::OpenMode mode)
{
    m_file.setFileName(fileName);
    // Unbuffered: a write the file system refuses is seen at once, so the
    // header counts only what reached the disk.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered | mode))
        return false;
    m_start = toSystemTime(m_startTime);
    m_stop = m_start;
    // A whole header from the start, for no samples yet: a file cut short
    // by a kill or a power loss is still a valid recording of what its
    // header last counted.
    if (!writeHeader(0)) {
        m_failure = errorText(errno);
        m_file.close();
        m_file.remove();
        return false;
    }
    QMutexLocker locker(&m_namesLock);
    m_names.append(fileName);
    return true;
}

bool IQFile::open(const QString& fileName)
{
    if (m_open.load()) {
        qWarning() << "bool zq::file::IQFile::open(const QString &)" << "already opened!";
        return false;
    }
    // A recording that ended by itself may still be finishing its file.
    wait();
    m_layout = format();
    {
        QMutexLocker locker(&m_namesLock);
        m_names.clear();
    }
    m_failure.clear();
    m_startTime = QDateTime::currentDateTime();
    m_openTime = m_startTime;
    m_openMs = clockMs();
    m_fileRate = sampleRate();
    {
        QMutexLocker locker(&m_breaksLock);
        m_pending.clear();
        m_breaks.clear();
    }
    if (!openFile(fileName, QIODevice::Truncate)) {
        if (m_failure.isEmpty())
            m_failure = m_file.errorString();
        qWarning().noquote() << "bool zq::file::IQFile::open(const QString &) Failed to open file for writing:"
                             << fileName << m_failure;
        return false;
    }
    m_baseName = fileName;
    m_ring.clear();
    m_droppedBlocks.store(0);
    m_droppedFrames.store(0);
    m_clipped.store(0);
    m_queuedBytes.store(0);
    m_lastBlockMs.store(0);
    m_failed.store(false);
    m_open.store(true);
    start(QThread::InheritPriority);
    return true;
}

void IQFile::close()
{
    m_open.store(false);
    wait();
}

bool IQFile::rollOver(long long dataBytes, const QDateTime& resume, double rate)
{
    m_stop = endOf(dataBytes);
    if (!writeHeader(dataBytes)) {
        m_failure = errorText(errno);
        return false;
    }
    m_file.close();
    // The next part starts where this one's samples end, or when the
    // stream came back.
    if (resume.isValid())
        m_startTime = resume;
    else if (m_fileRate > 0)
        m_startTime = m_startTime.addMSecs(qint64(double(dataBytes / frameBytes) * 1000.0 / m_fileRate));
    if (rate > 0)
        m_fileRate = rate;
    QString stem = m_baseName;
    if (stem.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive))
        stem.chop(4);
    // The next free part number: an earlier file is never overwritten.
    int part = 1;
    {
        QMutexLocker locker(&m_namesLock);
        part = m_names.size() + 1;
    }
    for (int n = part; n < part + 100000; ++n) {
        const QString name = stem + QStringLiteral("_part") + QString::number(n) + QStringLiteral(".wav");
        if (QFile::exists(name))
            continue;
        if (openFile(name, QIODevice::NewOnly))
            return true;
        if (!QFile::exists(name))
            break;
    }
    qWarning() << "zq::file::IQFile" << "cannot make the next file after" << m_file.fileName();
    return false;
}

bool IQFile::queue(const unsigned char* data, unsigned n)
{
    // A block after a pause of the stream starts a new part; the first
    // block of a recording only moves its start to when it came.
    const qint64 now = clockMs();
    const qint64 last = m_lastBlockMs.exchange(now);
    const double rate = sampleRate();
    const qint64 blockMs = rate > 0 ? qint64(double(n / frameBytes) * 1000.0 / rate) : 0;
    const qint64 pause = now - blockMs - (last ? last : m_openMs);
    if (pause >= gapMs) {
        addBreak(rate, now - blockMs,
                 last ? QStringLiteral("the stream paused for %1 s").arg(double(pause) / 1000.0, 0, 'f', 3)
                      : QString());
    }
    if (m_ring.write(data, n)) {
        m_queuedBytes.fetch_add(n);
        return true;
    }
    // A block too large for any ring is the caller's fault, not a loss.
    if (n <= m_ring.capacity) {
        m_droppedBlocks.fetch_add(1, std::memory_order_relaxed);
        m_droppedFrames.fetch_add(n / frameBytes, std::memory_order_relaxed);
    }
    return false;
}

bool IQFile::write(unsigned char* data, unsigned n)
{
    if (!m_open.load() || n == 0 || n % frameBytes != 0)
        return false;
    return queue(data, n);
}

bool IQFile::write(std::vector<Kestrova::complex<double>>& samples)
{
    if (!m_open.load())
        return false;
    m_convert.resize(samples.size() * frameBytes);
    unsigned char* p = m_convert.data();
    for (const auto& s : samples) {
        writeSample(p, toSample32(s.re * 2147483647.0));
        writeSample(p + 3, toSample32(s.im * 2147483647.0));
        p += frameBytes;
    }
    if (m_convert.empty())
        return false;
    return queue(m_convert.data(), static_cast<unsigned>(m_convert.size()));
}

quint64 IQFile::scale(std::vector<unsigned char>& frames, double gain)
{
    return scaleFrames(frames.data(), frames.size() - frames.size() % frameBytes, gain);
}

IQFile::SystemTime IQFile::currentDateTime()
{
    return toSystemTime(QDateTime::currentDateTime());
}

void IQFile::run()
{
    std::vector<unsigned char> buffer(drainStep);
    const Format layout = m_layout;
    // The plain and "auxi" layouts are played back by programs that expect a
    // louder signal: +40 dB and +30 dB.
    const double gain = layout == Hdsdr ? std::pow(10.0, 1.5) : 100.0;
    const long long limit = m_maxDataBytes;
    long long written = 0;
    // Of all bytes queued since open, those taken from the ring.
    quint64 consumed = 0;
    bool failed = false;

    // The next part where the stream paused or the rate changed, as the
    // samples after it are about to be written; false when the file system
    // refused the header or the next file.
    auto takeBreaks = [&] {
        for (;;) {
            Break b;
            {
                QMutexLocker locker(&m_breaksLock);
                if (m_pending.empty() || m_pending.front().atByte > consumed)
                    return true;
                b = m_pending.front();
                m_pending.erase(m_pending.begin());
                if (!b.why.isEmpty())
                    m_breaks << b.why;
            }
            const QString before = m_file.fileName();
            if (written == 0) {
                // Nothing in this part yet: it only starts later or at the
                // new rate.
                m_fileRate = b.rate > 0 ? b.rate : m_fileRate;
                m_startTime = wallTime(b.resumeMs);
                m_start = toSystemTime(m_startTime);
                m_stop = m_start;
                if (!writeHeader(0)) {
                    m_failure = errorText(errno ? errno : EIO);
                    return false;
                }
            } else {
                if (!rollOver(written, wallTime(b.resumeMs), b.rate))
                    return false;
                written = 0;
            }
            if (!b.why.isEmpty())
                qWarning().noquote() << "zq::file::IQFile" << before << ":" << b.why << "; the recording goes on in"
                                     << m_file.fileName();
        }
    };

    // Appends whole frames, going on in a new file at the size limit; false
    // when the file system refused bytes.
    auto append = [&](const unsigned char* p, long long n) {
        while (n > 0) {
            if (written >= limit) {
                if (!rollOver(written))
                    return false;
                written = 0;
            }
            const long long take = std::min(n, limit - written);
            errno = 0;
            const qint64 done = writeSamples(reinterpret_cast<const char*>(p), take);
            if (done > 0)
                written += done;
            if (done != take) {
                // QFile's own text for a refused write says nothing.
                m_failure = errorText(errno ? errno : ENOSPC);
                return false;
            }
            p += take;
            n -= take;
        }
        return true;
    };

    // Moves everything queued above `threshold` bytes to the file, in whole
    // frames of at most drainStep bytes a lock hold.
    auto drain = [&](unsigned threshold) {
        for (;;) {
            unsigned queued = m_ring.stored();
            if (queued <= threshold)
                return true;
            if (!takeBreaks())
                return false;
            queued = std::min(queued, drainStep - drainStep % frameBytes);
            {
                QMutexLocker locker(&m_breaksLock);
                if (!m_pending.empty())
                    queued = unsigned(std::min<quint64>(queued, m_pending.front().atByte - consumed));
            }
            if (queued == 0)
                continue; // a break came just now: it is taken first
            if (!m_ring.read(buffer.data(), queued))
                return true;
            consumed += queued;
            if (layout != Own)
                m_clipped.fetch_add(scaleFrames(buffer.data(), queued, gain), std::memory_order_relaxed);
            if (!append(buffer.data(), queued))
                return false;
        }
    };

    // Refused blocks are logged at most once a second, as they come.
    quint64 toldFrames = 0;
    auto tellLoss = [&] {
        const quint64 frames = m_droppedFrames.load();
        if (frames == toldFrames)
            return;
        toldFrames = frames;
        const double rate = sampleRate();
        qWarning().noquote() << "zq::file::IQFile" << m_baseName << "lost" << m_droppedBlocks.load()
                             << "blocks so far (" << (rate > 0 ? double(frames) / rate : 0.0)
                             << "s): the disk did not keep up";
    };

    // The header's sizes follow the samples about once a second.
    QElapsedTimer sinceHeader;
    sinceHeader.start();
    while (m_open.load() && !failed) {
        failed = !drain(minimumChunk);
        if (!failed && sinceHeader.elapsed() >= headerUpdateMs) {
            sinceHeader.restart();
            tellLoss();
            m_stop = endOf(written - written % frameBytes);
            if (!writeHeader(written - written % frameBytes) || !m_file.seek(headerBytes(layout) + written)) {
                m_failure = errorText(errno ? errno : EIO);
                failed = true;
            }
        }
        if (!failed)
            QThread::msleep(1);
    }
    // What was queued before the recording ended still belongs to it.
    if (!failed)
        failed = !drain(0);
    if (failed) {
        qWarning() << "zq::file::IQFile" << "writing" << m_file.fileName() << "failed:" << m_failure
                   << "; the recording ends";
        // Only whole frames count.
        written -= written % frameBytes;
        m_file.resize(headerBytes(layout) + written);
        m_failed.store(true);
        m_open.store(false);
    }

    tellLoss();
    m_stop = endOf(written);
    if (!writeHeader(written) && m_failure.isEmpty())
        m_failure = errorText(errno ? errno : EIO);
    m_file.close();
    m_ring.clear();
}

qint64 IQFile::writeSamples(const char* data, qint64 bytes)
{
    return m_file.write(data, bytes);
}

QString IQFile::failure() const
{
    return m_failure;
}

bool IQFile::writeHeader(long long dataBytes)
{
    const Format layout = m_layout;
    const quint32 n = static_cast<quint32>(dataBytes);
    const quint32 rate = static_cast<quint32>(m_fileRate);
    QByteArray h;
    h.reserve(headerBytes(layout));
    h.append("RIFF", 4);
    put32(h, n + static_cast<quint32>(headerBytes(layout) - 8));
    h.append("WAVE", 4);
    h.append("fmt ", 4);
    put32(h, 16);
    put16(h, 1);          // PCM
    put16(h, 2);          // I and Q
    put32(h, rate);
    put32(h, rate * frameBytes);
    put16(h, frameBytes);
    put16(h, 24);
    switch (layout) {
    case Own:
        h.append("tarv", 4);
        put32(h, ownBodyBytes);
        put32(h, 1); // version
        putTime(h, m_start);
        putTime(h, m_stop);
        put32(h, 0);
        putDouble(h, frequency());
        putDouble(h, m_fileRate);
        putDouble(h, preamp());
        break;
    case Hdsdr:
        h.append("auxi", 4);
        put32(h, auxiBodyBytes);
        putTime(h, m_start);
        putTime(h, m_stop);
        put32(h, static_cast<quint32>(static_cast<long long>(frequency())));
        h.append(QByteArray(128, '\0'));
        break;
    case Wave:
        break;
    }
    h.append("data", 4);
    put32(h, n);
    errno = 0;
    return m_file.seek(0) && m_file.write(h) == h.size();
}

} // namespace file
} // namespace zq
