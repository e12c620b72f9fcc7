#pragma once

#include "DspTypes.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

template <typename T> class CircularBuffer;

// The voice message of one transceiver, kept in the settings folder as
// "voice/tranceiver<n>.wav": a fixed 72-byte header followed by one pair of
// 64-bit doubles (re, im, with im equal to re) per sample at 39062 Hz. The
// header's field at offset 64 holds the byte length of all samples; readers
// ignore it and take the samples from offset 72 to the end of the file, so
// older files whose field held one block's length still play. The 32-bit
// float at offset 36 holds the largest sample magnitude of the recording
// (0 in older files: the player then finds it itself). A message is as long
// as the disk allows (2.25 GB an hour): playback streams it from the file.
//
// The recorder records the blocks the engine hands it and plays the message
// back into them: the transmit path takes it while its transceiver
// transmits (a play on the air), the receive path otherwise (a local play,
// heard in place of that transceiver's receive audio).
//
// Threads: open, onRec, onPlay, Stop and close run on the GUI thread;
// process() runs on the stream's threads and never touches the file:
// - recording copies each block (made mono) into a ring that a writer
//   thread of the recorder drains into the file; a block that does not fit
//   is dropped and counted;
// - playback reads the first part of the message (up to the play ring's
//   size) at onPlay(true) and a reader thread of the recorder streams the
//   rest into the ring, which process() takes from; a message longer than
//   the ring without its peak in the header is first searched for its peak
//   by the reader thread, and plays (silence until then) once it is known.
//   A reader that falls behind costs silence, never the end of playback.
// The file is opened, written and closed only by the GUI thread or by the
// writer thread while it runs; the GUI thread joins the writer before it
// touches the file again. process() takes the state lock only with
// try_lock: while the GUI thread switches state it skips that one block
// (silence when playing, nothing recorded).
class voiceRecorder : public QObject
{
    Q_OBJECT

public:
    static constexpr int headerSize = 72;
    static constexpr quint32 fileSampleRate = 39062;
    // Samples the recording ring holds (3.4 s at 39062 Hz, 2 MiB): room for
    // a writer that a loaded machine leaves unscheduled for a while.
    static constexpr unsigned ringSamples = 131072;
    // Samples the play ring holds (1.7 s, 1 MiB): all the memory playback
    // takes, whatever the message's length.
    static constexpr unsigned playRingSamples = 65536;

    voiceRecorder(unsigned int index, QObject* parent = nullptr);
    ~voiceRecorder() override;

    // The message file of this transceiver.
    QString fileName() const;
    // True when the message file can be read, or, when there is none, its
    // folder can take it (the first recording makes it; an empty file is
    // removed). A message file that cannot be read shows the critical
    // message "RX <n>: Can't open voice wave file." and answers false; a
    // folder that cannot take a new one answers false with a warning only.
    bool open();
    bool isOpen() const { return m_open; }
    bool isPlay() const { return m_play; }
    bool isRec() const { return m_rec; }

    // Starts (true) or ends (false) a recording; false when refused
    // (playing, or the file cannot be written). Ending waits until every
    // recorded block is in the file and completes its header.
    bool onRec(bool on);
    // Starts (true) or ends (false) playback; false when refused
    // (recording, or no valid message).
    bool onPlay(bool on);
    // Ends playback or recording, whichever runs.
    void Stop();
    void close();
    // Playing: the next n samples of the message into the block (silence
    // after its end, which ends playback), faded in over about 100 samples.
    // Recording: a copy of the block with im = re is appended to the
    // message; the block itself is left as it is. `mono` makes the block
    // mono afterwards. Never reads or writes the file.
    void process(Kestrova::complex<double>* block, unsigned int n, bool mono);

    // Largest |re| or |im| from the file's position to its end (the
    // position is restored); 0 when nothing is left.
    static float findMaxAmplitude(QFile& file);
    // Largest sample magnitude of the message being played (from its
    // header, or found when playback started: at once for a message the
    // play ring holds, else by the reader before the message sounds; 1
    // before any playback).
    float peak() const { return m_peak; }
    // Recorded blocks dropped because the writer fell behind, since the
    // recording started.
    unsigned long droppedBlocks() const { return m_dropped; }

    unsigned int index() const { return m_index; }

signals:
    void statePlay(unsigned int index, bool state);
    void stateRec(unsigned int index, bool state);

private:
    QByteArray makeHeader(qint64 dataBytes) const;
    void writerLoop();
    // Streams the rest of the message into the play ring (the reader thread).
    void readerLoop();
    // Moves up to `samples` samples from the play file into the play ring;
    // false at the file's end.
    bool fillPlayRing(unsigned samples);
    void stopReader();
    // Writes what the ring holds to the file; the writer thread, or the GUI
    // thread once the writer has ended.
    void drainRing();
    // The header with the length recorded so far; the position is then the
    // file's end.
    void writeLength();
    // A write the disk refused ends the recording and tells the user why.
    void endFailedRecording();
    void stopWriter();

    const unsigned int m_index;
    // Read by the engine's threads without the lock.
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_play{false};
    std::atomic<bool> m_rec{false};
    std::atomic<float> m_peak{1.0f};
    std::atomic<unsigned long> m_dropped{0};

    // GUI thread and writer thread only (never both at once).
    QFile m_file;
    qint64 m_dataBytes = 0;
    // Why the file took no more (set by the writer thread, read after it
    // handed over).
    QString m_writeError;
    std::vector<Kestrova::complex<double>> m_drain;

    // Recording hand-over.
    std::unique_ptr<CircularBuffer<Kestrova::complex<double>>> m_ring;
    std::thread m_writer;
    std::atomic<bool> m_writerQuit{false};

    // Guards the switching of state against process().
    std::mutex m_mutex;
    // The largest magnitude recorded so far (GUI and writer thread).
    double m_recPeak = 0.0;

    // Playback: the file (GUI thread, then the reader thread while it runs),
    // the ring the reader fills and process() empties, and the reader.
    QFile m_playFile;
    std::unique_ptr<CircularBuffer<Kestrova::complex<double>>> m_playRing;
    std::vector<Kestrova::complex<double>> m_fill;
    std::thread m_reader;
    std::atomic<bool> m_readerQuit{false};
    // Every sample of the message is in the ring (or was).
    std::atomic<bool> m_readerDone{false};
    // peak() holds the message's peak: it may sound.
    std::atomic<bool> m_peakKnown{false};

    // Under m_mutex: the recording scratch and the fade.
    std::vector<Kestrova::complex<double>> m_copy;
    double m_gainTarget = 1.0;
    double m_gain = 0.0;
};
