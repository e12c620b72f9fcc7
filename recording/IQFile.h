#pragma once

#include "Complex.h"
#include "RingBuffer.h"

#include <QDateTime>
#include <QFile>
#include <QMetaType>
#include <QMutex>
#include <QStringList>
#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <vector>

namespace zq {
namespace file {

// Writer of IQ recordings: 24-bit stereo RIFF WAVE files of one receiver.
//
// Producers (the stream thread) hand it blocks of whole 6-byte frames (I then
// Q, each a signed 24-bit little-endian value); the blocks go into a byte ring
// of some seconds under its spin lock and the object's own thread moves them
// to the file about once a millisecond, in steps of at most `drainStep` bytes
// so that the producer never waits long for the lock. A block the ring has
// no room for (the disk stalled for seconds) is refused whole and counted:
// the writer logs the loss, and droppedFrames() tells the owner, which shows
// it when the recording ends. The header's stop time is its start time plus
// the length of the samples the file holds, so the times always match them.
// A file only ever holds one continuous stretch at one rate: a change of the
// sample rate, or a pause of the stream (no block for `gapMs` or more: a
// stream restart, a lost link), ends it, and the recording goes on in the
// next part, "<name>_part2.wav", ..., which starts at the real time its
// first block came (a pause is logged with its length, and breaks() tells
// the owner what split the recording); a part that goes on at the size limit
// starts where the one before it stopped. The file carries a whole header from its start,
// and its sizes are brought up to date about once a second, so a recording
// cut short by a kill is still a valid file. `close()` lets the thread write
// what is still queued, finish the header with the final sizes, times,
// frequency, rate and preamp correction, and close the file.
//
// Setup calls (`setFormat`, `open`, `close`, the setters) come from one
// controlling thread at a time (the owner keeps the object behind a recursive
// mutex); `write` may come from another thread.
class IQFile : public QThread
{
public:
    // File layout of a recording.
    enum Format : int {
        Own = 0,   // WAVE with the program's own header chunk ("tarv")
        Wave = 1,  // plain WAVE
        Hdsdr = 2  // WAVE with an "auxi" chunk (start, stop, centre frequency)
    };

    // Local date and time as both header chunks keep it: eight unsigned
    // 16-bit fields; day of the week 1 = Monday ... 7 = Sunday.
    struct SystemTime
    {
        quint16 year = 0;
        quint16 month = 0;
        quint16 dayOfWeek = 0;
        quint16 day = 0;
        quint16 hour = 0;
        quint16 minute = 0;
        quint16 second = 0;
        quint16 millisecond = 0;
    };

    // Capacity of the byte ring, bytes (about 4.5 s at 312500 Hz, the
    // highest rate).
    static constexpr unsigned ringBytes = 8u << 20;
    // The most bytes the writer takes from the ring under one hold of its lock.
    static constexpr unsigned drainStep = 65536;

    explicit IQFile(QObject* parent = nullptr);
    // Finishes a running recording first, so the file is never left without
    // its sizes.
    ~IQFile() override;

    // Starts a recording into `fileName` (created or truncated); false when a
    // recording is already running or the file cannot be created.
    bool open(const QString& fileName);
    // Ends a running recording and waits until the file is complete; nothing
    // when idle.
    void close();
    bool isOpen() const { return m_open.load(); }
    // Whether the last recording ended by itself because the file system
    // refused a write (full disk, size limit): its header then counts the
    // whole frames that reached the disk, and the thread's finished() has
    // been or will be emitted without a close().
    bool failed() const { return m_failed.load(); }
    // Why the last open() failed or the last recording ended by itself
    // ("No space left on device"); empty otherwise. Read after finished().
    QString failure() const;

    // Blocks and frames the running or last recording refused for want of
    // room in the ring (since its open).
    quint64 droppedBlocks() const { return m_droppedBlocks.load(); }
    quint64 droppedFrames() const { return m_droppedFrames.load(); }

    // A pause of the stream at least this long splits the recording.
    static constexpr qint64 gapMs = 1000;
    // Why the running or last recording went on in a new part (a pause of
    // the stream with its length, a change of the rate), one line each.
    QStringList breaks() const;
    // Samples of the plain and "auxi" layouts that their gain took beyond
    // full scale (saturated) in the running or last recording.
    quint64 clippedSamples() const { return m_clipped.load(); }

    // Sample bytes a file may hold before the recording goes on in a new
    // file "<name>_part2.wav", "<name>_part3.wav", ... (a name no other
    // recording is given, so a part never falls between the numbered
    // names of recordings started in the same second): at most what the 32-bit
    // RIFF sizes can count (the default), at least one frame. Set before
    // `open`.
    void setMaxDataBytes(long long bytes);
    long long maxDataBytes() const { return m_maxDataBytes; }
    // Files of the running or last recording, in order.
    QStringList fileNames() const;

    // Sample rate in Hz (> 0). Set before `open` it is the recording's; a
    // different rate while recording ends the file at the blocks queued so
    // far, and the rest goes into the next part at the new rate.
    void setSampleRate(double hz);
    double sampleRate() const { return m_sampleRate.load(); }
    // Receiver frequency in Hz.
    void setFrequency(double hz) { m_frequency.store(hz); }
    double frequency() const { return m_frequency.load(); }
    // Preamplifier correction in dB, kept in the own header chunk.
    void setPreamp(double dB) { m_preamp.store(dB); }
    double preamp() const { return m_preamp.load(); }
    // Header variant, clamped to 0..2; set before `open`, kept until `close`.
    void setFormat(Format format);
    Format format() const { return m_format.load(); }

    // Queues `n` bytes of whole frames; false (and nothing queued) when no
    // recording runs, n is 0 or not a multiple of 6, or the ring lacks room.
    // A block is never split.
    bool write(unsigned char* data, unsigned n);
    // Converts samples in -1..1 to frames (clipped at full scale) and queues
    // them as one block; one caller at a time.
    bool write(std::vector<Kestrova::complex<double>>& samples);

    // The level step of the plain and "auxi" layouts, in place on whole
    // frames: every sample times `gain`, saturated at the 24-bit range; the
    // number of samples saturated.
    static quint64 scale(std::vector<unsigned char>& frames, double gain);
    static SystemTime currentDateTime();

protected:
    void run() override;
    // Appends sample bytes to the open file (the writer thread); what
    // QFile::write returns.
    virtual qint64 writeSamples(const char* data, qint64 bytes);
    // A steady clock in ms, read as each block comes (the producer).
    virtual qint64 clockMs() const;

private:
    // Where the recording goes on in a new part: at `atByte` of all bytes
    // queued since open, at `rate`, the new part starting at `resumeMs`
    // (clockMs()).
    struct Break
    {
        quint64 atByte = 0;
        double rate = 0.0;
        qint64 resumeMs = 0;
        QString why;
    };
    // The wall time at clockMs() `ms` of this recording.
    QDateTime wallTime(qint64 ms) const;
    void addBreak(double rate, qint64 resumeMs, const QString& why);
    // Writes the header for `dataBytes` sample bytes at the file's start
    // (the file position is then its end); false with errno set.
    bool writeHeader(long long dataBytes);
    // Finishes the current file and opens the next numbered one, which
    // starts where this one stops, or at `resume` when it is valid.
    bool rollOver(long long dataBytes, const QDateTime& resume = QDateTime(), double rate = 0.0);
    bool openFile(const QString& fileName, QIODevice::OpenMode mode);
    // Queues a checked block, counting it when the ring has no room.
    bool queue(const unsigned char* data, unsigned n);
    // m_start plus the length of `dataBytes` sample bytes at the current rate.
    SystemTime endOf(long long dataBytes) const;

    std::atomic<double> m_preamp{0.0};
    std::atomic<double> m_frequency{0.0};
    std::atomic<double> m_sampleRate{39062.5};
    std::atomic<Format> m_format{Hdsdr};
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_failed{false};
    long long m_maxDataBytes;
    // The first file's name, the stem numbered files are made from.
    QString m_baseName;
    mutable QMutex m_namesLock;
    QStringList m_names;
    // Layout of the running recording, fixed by `open` for the writer thread.
    Format m_layout = Hdsdr;
    SystemTime m_start;
    SystemTime m_stop;
    QDateTime m_startTime;
    std::atomic<quint64> m_droppedBlocks{0};
    std::atomic<quint64> m_droppedFrames{0};
    std::atomic<quint64> m_clipped{0};
    // Bytes queued since open, and when the last block came (clockMs(); 0:
    // none yet): the producer's.
    std::atomic<quint64> m_queuedBytes{0};
    std::atomic<qint64> m_lastBlockMs{0};
    // The recording's clock at open, for wall times.
    QDateTime m_openTime;
    qint64 m_openMs = 0;
    // The rate of the file being written (the writer thread's).
    double m_fileRate = 39062.5;
    mutable QMutex m_breaksLock;
    std::vector<Break> m_pending; // not yet reached by the writer
    QStringList m_breaks;
    QFile m_file;
    QString m_failure;
    Kestrova::RingBuffer<unsigned char> m_ring;
    std::vector<unsigned char> m_convert;
};

} // namespace file
} // namespace zq

Q_DECLARE_METATYPE(zq::file::IQFile::Format)
