#pragma once

#include <QFile>
#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Wave {

// What the header of a RIFF/WAVE file says: its "fmt " chunk and where its
// "data" chunk lies. Chunks between them (such as "LIST") are skipped.
struct HeaderInfo
{
    quint32 riffSize = 0;       // bytes 4..7: file size - 8 as written
    quint16 formatTag = 0;      // 1 = PCM
    quint16 channels = 0;
    quint32 sampleRate = 0;     // Hz
    quint32 byteRate = 0;       // bytes per second
    quint16 blockAlign = 0;     // bytes per frame
    quint16 bitsPerSample = 0;
    qint64 dataOffset = 0;      // file offset of the first sample byte
    quint32 dataSize = 0;       // size field of the "data" chunk
};

// Reads the header of a WAVE file from its first bytes; nothing when the
// bytes are not RIFF/WAVE, the "fmt " chunk is missing or short, or no
// "data" chunk header lies within `size` bytes.
std::optional<HeaderInfo> readHeader(const char* bytes, std::size_t size);

// Writer of the line-out recordings: 48000 Hz, 2 channels, 24-bit PCM.
//
// A float sample x is stored as the top three bytes of trunc(x * 0.7 *
// 2147483647), saturated at the 32-bit range: full scale is reached at about
// +-1.43, and +-1.0 gives 70 % of it. A new file's header holds the
// provisional sizes 8 and 0; updateSizes() (the recorder: once a second)
// brings them up to date, so a file cut off by a kill or a crash reads with
// what it held then, and close() writes the final ones.
//
// One thread at a time (the recording thread) uses an object.
class WaveFile
{
public:
    static constexpr int headerBytes = 44;
    static constexpr int sampleRate = 48000;
    static constexpr int channels = 2;
    static constexpr int bytesPerSample = 3;

    WaveFile() = default;
    ~WaveFile();
    WaveFile(const WaveFile&) = delete;
    WaveFile& operator=(const WaveFile&) = delete;

    // Creates the file `name` and writes the header; false when a file is
    // already open, `name` exists (an existing file is never truncated) or
    // it cannot be created and written.
    bool open(const QString& name);
    bool isOpen() const { return m_open.load(); }
    // Appends interleaved stereo samples; false when no file is open or the
    // file system took less than all of them (full disk, size limit). After
    // a failed write the file stays open and close() counts only the whole
    // frames that reached the disk.
    bool write(std::vector<float>& samples);
    // Frames written so far.
    qint64 writed() const { return m_dataBytes / (channels * bytesPerSample); }
    // Empty while closed.
    QString fileName() const { return m_name; }
    // Why the last open() or write() failed ("No space left on device").
    QString errorString() const { return m_error; }
    // Whether the last failure was the file system's (full disk, size
    // limit, read-only, input/output error) rather than a name or a folder
    // that is not there.
    bool diskFailed() const { return m_diskFailed; }
    // Writes the sizes of the whole frames written so far into the header;
    // false when the file system refused it or no file is open.
    bool updateSizes();
    // Writes the sizes into the header and closes the file; nothing when
    // closed.
    void close();

    // The three bytes of one sample, least significant first.
    static void encode(float x, unsigned char* out);
    // The 44 header bytes for `dataBytes` sample bytes.
    static QByteArray header(quint32 dataBytes);

private:
    QString m_name;
    std::atomic<bool> m_open{false};
    qint64 m_dataBytes = 0;
    QFile m_file;
    std::vector<unsigned char> m_bytes;
    QString m_error;
    bool m_diskFailed = false;
    void fail(int code);
};

} // namespace Wave
