/*
 * Writes 24-bit stereo WAV files piece by piece and parses the headers of existing ones. open()
 * creates the file with a 44-byte header, write() appends encoded samples behind it, and
 * updateSizes() and close() go back to patch the size fields at offsets 4 and 40. They share
 * m_dataBytes, the count of sample bytes accepted so far, from which both the sizes and the append
 * position follow. Failures are kept by fail() for the caller to query.
 */
#include "WaveFile.h"

#include <QtDebug>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace Wave {

namespace {

// The casts to quint8 stop a signed char from spreading its sign bit. The bytes 80 BB give 0xBB80,
// which is 48000.
quint16 get16(const char* p)
{
    return static_cast<quint16>(quint8(p[0]) | (quint8(p[1]) << 8));
}

quint32 get32(const char* p)
{
    return quint32(quint8(p[0])) | (quint32(quint8(p[1])) << 8) | (quint32(quint8(p[2])) << 16) |
           (quint32(quint8(p[3])) << 24);
}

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

QByteArray le32(quint32 v)
{
    QByteArray out;
    put32(out, v);
    return out;
}

} // namespace

std::optional<HeaderInfo> readHeader(const char* bytes, std::size_t size)
{
    if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return std::nullopt;
    HeaderInfo info;
    info.riffSize = get32(bytes + 4);
    bool haveFormat = false;
    std::size_t pos = 12;
    while (pos + 8 <= size) {
        const char* chunk = bytes + pos;
        const quint32 chunkSize = get32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            // Without a preceding "fmt " chunk the samples could not be interpreted. The data size
            // is returned as written, not checked against `size`, because only the start of the
            // file need be passed in.
            if (!haveFormat)
                return std::nullopt;
            info.dataOffset = static_cast<qint64>(pos + 8);
            info.dataSize = chunkSize;
            return info;
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < 16 || pos + 8 + 16 > size)
                return std::nullopt;
            const char* f = chunk + 8;
            info.formatTag = get16(f);
            info.channels = get16(f + 2);
            info.sampleRate = get32(f + 4);
            info.byteRate = get32(f + 8);
            info.blockAlign = get16(f + 12);
            info.bitsPerSample = get16(f + 14);
            haveFormat = true;
        }
        // Chunks are padded to an even size.
        const std::size_t advance = 8 + std::size_t(chunkSize) + (chunkSize & 1u);
        // A chunk of 5 bytes advances by 8 + 5 + 1 = 14. Comparing with the bytes left, rather
        // than adding first, keeps a huge chunk size from moving pos past the end.
        if (advance > size - pos)
            return std::nullopt;
        pos += advance;
    }
    return std::nullopt;
}

WaveFile::~WaveFile()
{
    close();
}

QByteArray WaveFile::header(quint32 dataBytes)
{
    QByteArray h;
    h.reserve(headerBytes);
    h.append("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, so it is the 44 header bytes less 8, plus
    // the samples.
    put32(h, dataBytes + 36);
    h.append("WAVE", 4);
    h.append("fmt ", 4);
    put32(h, 16);
    put16(h, 1); // PCM
    put16(h, channels);
    put32(h, sampleRate);
    // 48000 * 2 * 3 = 288000 bytes per second; the next two fields are 6 bytes per frame and 24
    // bits.
    put32(h, sampleRate * channels * bytesPerSample);
    put16(h, channels * bytesPerSample);
    put16(h, bytesPerSample * 8);
    h.append("data", 4);
    put32(h, dataBytes);
    return h;
}

bool WaveFile::open(const QString& name)
{
    if (m_open.load()) {
        qWarning() << "bool Wave::WaveFile::open(const QString &)" << "already opened";
        return false;
    }
    m_file.setFileName(name);
    // Unbuffered, so that a write the file system refuses is seen at once
    // and the sizes written at the end count only what is on disk. What
    // failed is for the caller to tell (once), not for every block.
    errno = 0;
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        fail(errno);
        return false;
    }
    // The provisional sizes until the first updateSizes().
    QByteArray h = header(0);
    h.replace(4, 4, le32(8));
    errno = 0;
    if (m_file.write(h) != h.size()) {
        // A short write that left no errno is taken as a full disk.
        fail(errno ? errno : ENOSPC);
        m_file.close();
        // Removes the file just created, so that no stub without a valid header keeps the name
        // taken.
        m_file.remove();
        return false;
    }
    m_error.clear();
    m_diskFailed = false;
    m_name = name;
    m_dataBytes = 0;
    m_open.store(true);
    return true;
}

void WaveFile::encode(float x, unsigned char* out)
{
    double s = static_cast<double>(x) * 0.7 * 2147483647.0;
    // NaN would pass both comparisons of the clamp below, and converting it to an integer is
    // undefined.
    if (std::isnan(s))
        s = 0.0;
    // Beyond about +-1.43 the value saturates at full scale.
    constexpr double top = std::numeric_limits<qint32>::max();
    constexpr double bottom = std::numeric_limits<qint32>::min();
    s = s > top ? top : (s < bottom ? bottom : s);
    // Clamping comes first because an out-of-range conversion is undefined too. For x = 1.0 the
    // value is 0x59999998, stored as 99 99 59; the lowest byte is dropped.
    const quint32 u = static_cast<quint32>(static_cast<qint32>(s));
    out[0] = static_cast<unsigned char>(u >> 8);
    out[1] = static_cast<unsigned char>(u >> 16);
    out[2] = static_cast<unsigned char>(u >> 24);
}

bool WaveFile::write(std::vector<float>& samples)
{
    if (!m_open.load())
        return false;
    m_bytes.resize(samples.size() * bytesPerSample);
    unsigned char* p = m_bytes.data();
    for (float x : samples) {
        encode(x, p);
        p += bytesPerSample;
    }
    const qint64 want = static_cast<qint64>(m_bytes.size());
    errno = 0;
    const qint64 done = m_file.write(reinterpret_cast<const char*>(m_bytes.data()), want);
    // Counts what was really accepted, even from a partial write, so that the sizes never cover
    // samples the file system refused.
    if (done > 0)
        m_dataBytes += done;
    if (done != want)
        fail(errno ? errno : ENOSPC);
    return done == want;
}

void WaveFile::fail(int code)
{
    // Code 0 means errno told nothing, so QFile's own text is used.
    m_error = code ? QString::fromLocal8Bit(std::strerror(code)) : m_file.errorString();
    m_diskFailed = code == ENOSPC || code == EDQUOT || code == EFBIG || code == EROFS || code == EIO;
}

bool WaveFile::updateSizes()
{
    if (!m_open.load())
        return false;
    constexpr qint64 frame = channels * bytesPerSample;
    // With 1000 bytes written, 1000 % 6 = 4 are left out and the header says 996.
    const quint32 n = static_cast<quint32>(m_dataBytes - m_dataBytes % frame);
    errno = 0;
    // Overwrites the two size fields in place, stopping at the first failure. The seek back to the
    // end is made even then, or the next write() would land in the header.
    bool ok = m_file.seek(4) && m_file.write(le32(n + 36)) == 4 && m_file.seek(40) && m_file.write(le32(n)) == 4;
    // The samples go on at the end.
    ok = m_file.seek(headerBytes + m_dataBytes) && ok;
    if (!ok)
        fail(errno ? errno : EIO);
    return ok;
}

void WaveFile::close()
{
    // The exchange makes a second close harmless, such as the destructor's after an explicit one.
    if (!m_open.exchange(false))
        return;
    // Only whole frames count; a frame cut by a refused write is taken off.
    constexpr qint64 frame = channels * bytesPerSample;
    const qint64 whole = m_dataBytes - m_dataBytes % frame;
    if (whole != m_dataBytes)
        m_file.resize(headerBytes + whole);
    m_dataBytes = whole;
    // At 288000 bytes per second an hour is about 1.04 GB, well within 32 bits.
    const quint32 n = static_cast<quint32>(whole);
    if (m_file.seek(4))
        m_file.write(le32(n + 36));
    if (m_file.seek(40))
        m_file.write(le32(n));
    m_file.close();
    // Callers that need the name afterwards must copy it before closing.
    m_name.clear();
}

} // namespace Wave
