/*
 * Moves audio between the stream's threads and a message file through two ring buffers, so that
 * process() itself does no disk work. For a recording, onRec(true) writes an empty header and
 * starts the writer thread; process() then feeds m_ring and writerLoop() drains it to disk. For
 * playback, onPlay(true) checks the header, settles the peak if it can, primes m_playRing and
 * starts the reader thread if samples remain. State flags change under m_mutex, and each ending
 * follows one order: clear the flag, join the thread, then finish the file or clear the ring.
 * Playback can also end inside process(), which leaves the reader to be joined later.
 */
#include "voiceRecorder.h"

#include "CircularBuffer.h"
#include "Common.h"
#include "DeviceMessage.h"
#include "VoiceMessage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QVariant>
#include <QWidget>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

namespace {

using Sample = Kestrova::complex<double>;

constexpr int sampleBytes = 16;           // two doubles per sample
constexpr unsigned copyCapacity = 16384;  // largest block copied at once
constexpr auto writerPeriod = std::chrono::milliseconds(10);
// How often the header's length is brought up to date while recording.
constexpr auto lengthPeriod = std::chrono::milliseconds(1000);

// File reads and writes cast whole Sample arrays to bytes and count them with sampleBytes, so any
// padding or other size would shift every sample in the file.
static_assert(sizeof(Sample) == sampleBytes, "a sample is stored as two doubles");

// The host's main window, the parent of the recorder's messages.
QWidget* mainWindow()
{
    if (!QCoreApplication::instance())
        return nullptr;
    // The window's address travels as an integer in an application property. A property that is
    // not set converts to 0, which gives a null parent.
    const auto address = QCoreApplication::instance()->property("AppMainWindow").toULongLong();
    return reinterpret_cast<QWidget*>(static_cast<quintptr>(address));
}

// The width written follows T, so callers name it: put<quint64>(header, 8, 8) fills eight bytes,
// where a deduced int would fill four. The offset is not checked and must leave room for T.
template <typename T>
void put(QByteArray& data, int offset, T value)
{
    qToLittleEndian(value, data.data() + offset);
}

// Reads as many bytes as T has, with no length check; onPlay() calls it only once headerProblem()
// has accepted the header.
template <typename T>
T get(const QByteArray& data, int offset)
{
    return qFromLittleEndian<T>(data.constData() + offset);
}

} // namespace

voiceRecorder::voiceRecorder(unsigned int index, QObject* parent)
    : QObject(parent)
    , m_index(index)
    , m_ring(std::make_unique<CircularBuffer<Sample>>(ringSamples))
    , m_playRing(std::make_unique<CircularBuffer<Sample>>(playRingSamples))
{
    // The sizes of m_drain and m_fill are also the chunk sizes of the file loops: 4096 samples, or
    // 64 KiB, per read or write. Resizing one changes how much its thread moves in a step.
    m_drain.resize(4096);
    m_fill.resize(4096);
    m_copy.resize(copyCapacity);
}

// Ends a recording without onRec(), so no stateRec is emitted from here. Both threads must be
// joined before the members go, since destroying a joinable std::thread terminates the program.
voiceRecorder::~voiceRecorder()
{
    stopReader();
    if (m_rec) {
        stopWriter();
        drainRing();
        writeLength();
        m_rec = false;
    }
    if (m_file.isOpen())
        m_file.close();
}

QString voiceRecorder::fileName() const
{
    return VoiceMessage::fileName(Common::settingsPath(), m_index);
}

bool voiceRecorder::open()
{
    {
        // The flags are tested under the lock because process() can end playback on another
        // thread.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_rec || m_play)
            return true; // the file is in use: it exists
    }
    if (m_file.isOpen())
        m_file.close();
    m_file.setFileName(fileName());
    const QFileInfo file(m_file.fileName());
    // A fresh settings folder has no voice folder yet; without it every
    // first start would report the file as unusable.
    QDir().mkpath(file.absolutePath());
    // An empty file holds no message (a recording that never began, or the
    // file an earlier version created at every start): it goes.
    if (file.isFile() && file.size() == 0)
        QFile::remove(file.absoluteFilePath());
    // A missing file is made by the first recording, not here; a folder
    // that cannot take it is said then (the start has told of a settings
    // folder that takes no file already).
    if (!QFileInfo::exists(file.absoluteFilePath())) {
        const QFileInfo folder(file.absolutePath());
        m_open = folder.isDir() && folder.isWritable();
        if (!m_open)
            qWarning().noquote() << QStringLiteral("VoiceRecorder%1 : %2 cannot take a message").arg(m_index).arg(folder.filePath());
        return m_open;
    }
    // Only a trial: the file is closed again at once, and onRec() or onPlay() opens it for real.
    // m_open alone starts nothing, as process() also needs m_play or m_rec.
    const bool usable = m_file.open(QIODevice::ReadOnly);
    if (m_file.isOpen())
        m_file.close();
    if (usable) {
        m_open = true;
        return true;
    }
    m_open = false;
    DeviceMessage::critical(mainWindow(), QStringLiteral("RX ") + QString::number(m_index) + QStringLiteral(": ")
                                              + tr("Can't open voice wave file."));
    return false;
}

// Builds the whole header anew for a given data length, so the first write and each update share
// one layout. Bytes not set below stay zero from the fill. The length fields take 64 bits, which
// lets a recording pass 4 GiB.
QByteArray voiceRecorder::makeHeader(qint64 dataBytes) const
{
    QByteArray header(headerSize, '\0');
    std::memcpy(header.data(), "RIFF", 4);
    put<quint64>(header, 8, 8);
    std::memcpy(header.data() + 16, "WAVE", 4);
    std::memcpy(header.data() + 20, "fmt ", 4);
    put<quint64>(header, 24, 16);
    put<quint16>(header, 32, 1);
    put<quint16>(header, 34, 2);
    put<quint64>(header, 40, fileSampleRate);
    put<quint64>(header, 48, static_cast<quint64>(fileSampleRate) * 8);
    put<quint16>(header, 56, 4);
    put<quint16>(header, 58, 32);
    // Fills the four bytes between the field at 34 and the one at 40. A recording of pure silence
    // stores 0 here, which onPlay() takes as "peak not known" and searches for.
    put<float>(header, 36, static_cast<float>(m_recPeak));
    std::memcpy(header.data() + 60, "data", 4);
    put<qint64>(header, 64, dataBytes);
    return header;
}

void voiceRecorder::drainRing()
{
    // After a failed write nothing more is appended, so the file keeps ending at m_dataBytes.
    if (!m_writeError.isEmpty())
        return;
    for (;;) {
        const unsigned stored = m_ring->stored();
        if (stored == 0)
            return;
        // Samples go out in chunks of at most m_drain's size: 10000 stored samples leave as 4096,
        // 4096 and 1808. The loop asks the ring again each time, as process() may have added more.
        const unsigned take = std::min<unsigned>(stored, static_cast<unsigned>(m_drain.size()));
        if (!m_ring->read(m_drain.data(), static_cast<int>(take)))
            return;
        const qint64 bytes = static_cast<qint64>(take) * sampleBytes;
        // Cleared first so that an older error is not reported as the reason; if the write sets
        // none, EIO stands in.
        errno = 0;
        if (m_file.write(reinterpret_cast<const char*>(m_drain.data()), bytes) != bytes) {
            // The message ends with the last whole write; the header counts
            // what is in the file, and the user is told.
            m_writeError = QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
            // Cuts off the part of a chunk that did reach the disk, so the file holds whole
            // samples and agrees with the header's count.
            m_file.resize(headerSize + m_dataBytes);
            // Queued to this object's thread because endFailedRecording() joins the writer, and
            // the writer cannot join itself.
            QMetaObject::invokeMethod(this, &voiceRecorder::endFailedRecording, Qt::QueuedConnection);
            return;
        }
        // Counted only after a complete write, since the cut above and the header rely on it.
        // Samples that are not finite are left out of the peak, where one infinity would outweigh
        // the whole message.
        m_dataBytes += bytes;
        // The peak for the header: only re carries the message (im = re).
        for (unsigned i = 0; i < take; ++i)
            if (std::isfinite(m_drain[i].re))
                m_recPeak = std::max(m_recPeak, std::fabs(m_drain[i].re));
    }
}

void voiceRecorder::writeLength()
{
    // The header's length follows the samples, so a message cut short by a
    // kill still says how long it is.
    const QByteArray header = makeHeader(m_dataBytes);
    // The last seek matters as much as the write: it returns to the end of the samples, and
    // without it the next drainRing() would overwrite the start of the message.
    if (!m_file.seek(0) || m_file.write(header) != header.size() || !m_file.seek(headerSize + m_dataBytes)) {
        if (m_writeError.isEmpty()) {
            m_writeError = QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
            QMetaObject::invokeMethod(this, &voiceRecorder::endFailedRecording, Qt::QueuedConnection);
        }
    }
}

void voiceRecorder::endFailedRecording()
{
    // The call was queued, so the recording may have ended before it arrives.
    if (!m_rec)
        return;
    onRec(false); // the writer has ended when this returns
    const QString reason = m_writeError;
    qWarning().noquote() << QStringLiteral("VoiceRecorder%1 : writing %2 failed: %3").arg(m_index).arg(fileName(), reason);
    DeviceMessage::warning(mainWindow(), QStringLiteral("RX ") + QString::number(m_index) + QStringLiteral(": ")
                                             + tr("The voice message was not recorded to its end: %1").arg(reason));
}

void voiceRecorder::writerLoop()
{
    // Each turn moves about 390 new samples (10 ms at 39062 Hz), and roughly every hundredth turn
    // also rewrites the header.
    auto lastLength = std::chrono::steady_clock::now();
    // The loop can leave with samples still in the ring; whoever stops the writer must call
    // drainRing() after the join.
    while (!m_writerQuit.load()) {
        std::this_thread::sleep_for(writerPeriod);
        drainRing();
        const auto now = std::chrono::steady_clock::now();
        if (m_writeError.isEmpty() && now - lastLength >= lengthPeriod) {
            lastLength = now;
            writeLength();
        }
    }
}

void voiceRecorder::stopWriter()
{
    // The flag has to be set before the join, or the join would never return. The wait lasts for
    // the current sleep and whatever that turn still writes.
    m_writerQuit = true;
    if (m_writer.joinable())
        m_writer.join();
}

// Asking for the state that already holds succeeds without doing anything, and each real change
// emits stateRec. During playback both starting and stopping are refused.
bool voiceRecorder::onRec(bool on)
{
    if (m_open && m_rec && on)
        return true;
    if (m_play)
        return false;
    if (on && !m_rec) {
        if (m_file.isOpen())
            m_file.close();
        m_file.setFileName(fileName());
        // Unbuffered: a write the disk refuses is seen at once.
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            m_open = false;
            DeviceMessage::critical(mainWindow(), tr("Can't open a file for writing!"));
            emit stateRec(m_index, false);
            qWarning() << "VoiceRecorder : can't open a file for writing!";
            return false;
        }
        // The counters can be reset without a lock because the writer of the previous recording
        // has been joined and the new one has not started.
        m_dataBytes = 0;
        m_recPeak = 0.0;
        m_writeError.clear();
        // Reserves the first 72 bytes, so samples start at offset 72 and later updates rewrite the
        // header in place.
        if (m_file.write(makeHeader(0)) != headerSize) { // brought up to date as it grows
            const QString reason = QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
            m_file.close();
            QFile::remove(fileName());
            m_open = false;
            DeviceMessage::critical(mainWindow(), tr("Can't open a file for writing!") + QStringLiteral(" ") + reason);
            emit stateRec(m_index, false);
            return false;
        }
        m_dropped = 0;
        // Emptied while m_rec is still false, when process() puts nothing in, so leftovers of an
        // earlier recording cannot open this one.
        m_ring->clear();
        m_writerQuit = false;
        m_writer = std::thread([this] { writerLoop(); });
        {
            // Published last: once process() sees the flags, the file, the empty ring and the
            // writer are all ready for its blocks.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
            m_rec = true;
        }
        emit stateRec(m_index, true);
    } else if (!on && m_rec) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_rec = false; // process() records nothing from here on
        }
        // With m_rec cleared under the lock, no further block enters the ring. The writer is
        // joined before this thread touches the file, the rest is drained, and only then is the
        // final length known for the header.
        stopWriter();
        drainRing();
        writeLength();
        m_file.close();
        m_open = false;
        if (m_dropped > 0)
            qWarning().noquote() << QStringLiteral("VoiceRecorder%1 : %2 blocks were not recorded")
                                        .arg(m_index)
                                        .arg(m_dropped.load());
        emit stateRec(m_index, false);
    }
    return true;
}

// Reads sample by sample up to the end, so it suits short messages; readerLoop() does the same
// search for long ones off the GUI thread. Samples (0.2, -0.7) and (0.5, 0.1) give 0.7.
float voiceRecorder::findMaxAmplitude(QFile& file)
{
    const qint64 start = file.pos();
    double peak = 0.0;
    char bytes[sampleBytes];
    while (file.read(bytes, sampleBytes) == sampleBytes) {
        double re = 0.0, im = 0.0;
        // Copied rather than cast, because a char array need not be aligned for doubles.
        std::memcpy(&re, bytes, 8);
        std::memcpy(&im, bytes + 8, 8);
        if (std::isfinite(re))
            peak = std::max(peak, std::fabs(re));
        if (std::isfinite(im))
            peak = std::max(peak, std::fabs(im));
    }
    file.seek(start);
    return static_cast<float>(peak);
}

bool voiceRecorder::fillPlayRing(unsigned samples)
{
    while (samples > 0) {
        const unsigned take = std::min<unsigned>(samples, static_cast<unsigned>(m_fill.size()));
        const qint64 got = m_playFile.read(reinterpret_cast<char*>(m_fill.data()), qint64(take) * sampleBytes);
        // The division drops an incomplete sample at the end of the file: 40 bytes count as two
        // samples. A read error returns -1 and counts as none, so it ends the message like the
        // file's end.
        const unsigned whole = got > 0 ? static_cast<unsigned>(got / sampleBytes) : 0;
        if (whole > 0 && !m_playRing->write(m_fill.data(), static_cast<int>(whole)))
            return true; // cannot happen: the caller asked for no more than fits
        if (whole < take)
            return false;
        samples -= whole;
    }
    // True means the request was met in full, not that more data follows; onPlay() checks the
    // remaining bytes itself.
    return true;
}

void voiceRecorder::readerLoop()
{
    // onPlay() has already loaded the first part into the ring, so the search starts over at the
    // first sample and then returns to where loading stopped. m_fill serves as its scratch, which
    // is free until streaming begins.
    if (!m_peakKnown.load()) {
        // The peak first: the whole file, in steps the stop looks between.
        const qint64 resume = m_playFile.pos();
        m_playFile.seek(headerSize);
        double peak = 0.0;
        for (;;) {
            if (m_readerQuit.load())
                return;
            const qint64 got = m_playFile.read(reinterpret_cast<char*>(m_fill.data()),
                                               qint64(m_fill.size()) * sampleBytes);
            const qint64 whole = got > 0 ? got / sampleBytes : 0;
            for (qint64 i = 0; i < whole; ++i) {
                const Sample& s = m_fill[size_t(i)];
                if (std::isfinite(s.re))
                    peak = std::max(peak, std::fabs(s.re));
                if (std::isfinite(s.im))
                    peak = std::max(peak, std::fabs(s.im));
            }
            if (whole < qint64(m_fill.size()))
                break;
        }
        m_playFile.seek(resume);
        // The value goes in before the flag, so process() cannot start the sound while peak()
        // still returns the previous value.
        m_peak = static_cast<float>(peak);
        m_peakKnown = true;
    }
    while (!m_readerQuit.load()) {
        const unsigned room = m_playRing->space();
        // Refills wait until a full chunk of 4096 samples fits, about 105 ms of sound, which
        // avoids many tiny reads.
        if (room >= m_fill.size()) {
            if (!fillPlayRing(room)) {
                // Set after the last samples are in the ring. Set earlier, process() could find
                // the ring briefly empty and end the message too soon.
                m_readerDone = true;
                return;
            }
            continue;
        }
        std::this_thread::sleep_for(writerPeriod);
    }
}

void voiceRecorder::stopReader()
{
    // The file is closed only after the join because the reader may be in the middle of a read.
    // The quit flag stays set until onPlay() clears it for the next reader.
    m_readerQuit = true;
    if (m_reader.joinable())
        m_reader.join();
    if (m_playFile.isOpen())
        m_playFile.close();
}

bool voiceRecorder::onPlay(bool on)
{
    // Unlike onRec(), a second start while playing answers false.
    if ((m_open && m_play && on) || m_rec)
        return false;
    if (on && !m_play) {
        // A message that played to its end leaves its reader to be joined.
        stopReader();
        if (m_file.isOpen())
            m_file.close();
        m_playFile.setFileName(fileName());
        QString problem;
        float peak = 0.0f;
        bool peakKnown = false;
        if (QFileInfo(fileName()).isDir() || !m_playFile.open(QIODevice::ReadOnly)) {
            problem = VoiceMessage::fileProblem(fileName());
        } else {
            // Reading the header also leaves the position at the first sample, where both the peak
            // search and the first fill begin.
            const QByteArray header = m_playFile.read(headerSize);
            problem = VoiceMessage::headerProblem(header.constData(), std::size_t(header.size()), m_playFile.size());
            if (problem.isEmpty()) {
                const float stored = get<float>(header, 36);
                const qint64 samples = (m_playFile.size() - headerSize) / sampleBytes;
                // A stored peak of zero, or one that is negative or not finite, is not used. A
                // long message then leaves peakKnown false and the search to the reader.
                if (std::isfinite(stored) && stored > 0.0f) {
                    peak = stored;
                    peakKnown = true;
                } else if (samples <= qint64(playRingSamples)) {
                    // Short: found here, at once.
                    peak = findMaxAmplitude(m_playFile);
                    peakKnown = true;
                }
            }
        }
        if (!problem.isEmpty()) {
            if (m_playFile.isOpen())
                m_playFile.close();
            m_open = false;
            m_play = false;
            emit statePlay(m_index, false);
            qWarning().noquote() << QStringLiteral("VoiceRecorder%1 : %2 is not played: %3").arg(m_index).arg(fileName(), problem);
            return false;
        }
        // The first part now, so that playback starts with the next block;
        // the reader streams the rest.
        m_playRing->clear();
        m_readerQuit = false;
        m_readerDone = false;
        m_peakKnown = false;
        if (peakKnown) {
            m_peak = peak;
            m_peakKnown = true;
        }
        const bool more = fillPlayRing(m_playRing->space());
        // A message of 1000 samples ends within the first fill, so no thread is started and the
        // file is closed at once. One of 100000 samples exceeds the ring and needs the reader.
        if (more && m_playFile.size() - m_playFile.pos() >= sampleBytes) {
            m_reader = std::thread([this] { readerLoop(); });
        } else {
            m_readerDone = true;
            m_playFile.close();
            m_peakKnown = true;
        }
        {
            // The flags change last, so process() cannot take from the ring before it is primed.
            // The gain starts at 0 to fade in.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_gainTarget = 1.0;
            m_gain = 0.0;
            m_open = true;
            m_play = true;
        }
        emit statePlay(m_index, true);
        return true;
    }
    if (!on && m_play) {
        {
            // Once this lock is released process() no longer reads the ring. The reader is joined
            // next, and only then is the ring cleared, with neither side using it.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_gainTarget = 1.0;
            m_gain = 0.0;
            m_play = false;
            m_open = false;
        }
        stopReader();
        m_playRing->clear();
        emit statePlay(m_index, false);
    }
    return true;
}

void voiceRecorder::Stop()
{
    if (m_play) {
        onPlay(false);
    } else if (m_rec) {
        onRec(false);
    }
}

void voiceRecorder::close()
{
    if (m_rec) {
        onRec(false);
    } else {
        {
            // Playback stopped here emits no statePlay, while a recording ends through onRec() and
            // does emit stateRec.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_play = false;
        }
        stopReader();
        m_playRing->clear();
    }
    m_open = false;
    if (m_file.isOpen())
        m_file.close();
}

void voiceRecorder::process(Kestrova::complex<double>* block, unsigned int n, bool mono)
{
    if (block == nullptr || n == 0)
        return;
    bool ended = false;
    {
        // Never waits: a stream thread held up by the GUI thread would miss its deadline.
        std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock);
        if (!lock.owns_lock()) {
            // The GUI thread is switching state: one block of silence when
            // playing, nothing recorded.
            if (m_play)
                std::fill(block, block + n, Sample{0.0, 0.0});
        } else if (m_open && m_play) {
            // Silence until the message's peak is known (its level depends on
            // it), and wherever the reader is late.
            unsigned whole = 0;
            if (m_peakKnown.load()) {
                whole = std::min<unsigned>(m_playRing->stored(), n);
                if (whole > 0 && !m_playRing->read(block, static_cast<int>(whole)))
                    whole = 0;
            }
            std::fill(block + whole, block + n, Sample{0.0, 0.0});
            // Fade in at the start of the message.
            for (unsigned i = 0; i < whole; ++i) {
                // Each sample moves the gain 1% of the way to its target: 0.01, then 0.0199, and
                // about 0.63 after 100 samples. The gain is kept between calls, so the fade runs
                // on across blocks.
                if (m_gain != m_gainTarget)
                    m_gain = 0.99 * m_gain + 0.01 * m_gainTarget;
                block[i] = Sample{block[i].re * m_gain, block[i].im * m_gain};
            }
            // A short block alone may just mean a late reader. The flag is tested before the ring
            // because, once it is set, nothing more can arrive, so an empty ring is final.
            if (whole < n && m_readerDone.load() && m_playRing->stored() == 0) {
                // The end of the message: playback ends; the reader has
                // ended and is joined by the next onPlay.
                m_open = false;
                m_play = false;
                ended = true;
            }
        } else if (m_open && m_rec) {
            for (unsigned done = 0; done < n;) {
                // The block is cut to fit m_copy: 40000 samples go as 16384, 16384 and 7232. Each
                // piece is written or dropped as a whole, and m_dropped counts pieces.
                const unsigned take = std::min<unsigned>(n - done, copyCapacity);
                for (unsigned i = 0; i < take; ++i)
                    m_copy[i] = Sample{block[done + i].re, block[done + i].re};
                if (!m_ring->write(m_copy.data(), static_cast<int>(take)))
                    ++m_dropped;
                done += take;
            }
        }
    }
    // Emitted after the lock is released, since a directly connected slot that calls onPlay()
    // would lock the same mutex again and hang.
    if (ended)
        emit statePlay(m_index, false);
    // Applies in every state, also when nothing is recorded or played.
    if (mono) {
        for (unsigned i = 0; i < n; ++i)
            block[i].im = block[i].re;
    }
}
