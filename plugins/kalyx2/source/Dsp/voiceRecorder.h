#pragma once

#include "DspTypes.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>

#include <atomic>
#include <mutex>

// The voice message of one transceiver, kept in the settings folder as
// "voice/tranceiver<n>.wav": a fixed 72-byte header followed by one pair of
// 64-bit doubles (re, im, with im equal to re) per sample at 39062 Hz. The
// recorder records the blocks the engine hands it and plays the message
// back into them as a transmit source.
//
// The GUI thread switches recording and playback; process() runs on the
// stream's threads. The file is touched only under the recorder's own lock.
class voiceRecorder : public QObject
{
    Q_OBJECT

public:
    static constexpr int headerSize = 72;
    static constexpr quint32 fileSampleRate = 39062;

    voiceRecorder(unsigned int index, QObject* parent = nullptr);
    ~voiceRecorder() override;

    // The message file of this transceiver.
    QString fileName() const;
    // True when the message file can be opened for reading and writing
    // (it is created when missing); otherwise shows the critical message
    // "RX <n>: Can't open voice wave file." and answers false.
    bool open();
    bool isOpen() const { return m_open; }
    bool isPlay() const { return m_play; }
    bool isRec() const { return m_rec; }

    // Starts (true) or ends (false) a recording; false when refused
    // (playing, or the file cannot be written).
    bool onRec(bool on);
    // Starts (true) or ends (false) playback; false when refused
    // (recording, or no valid message).
    bool onPlay(bool on);
    // Ends playback or recording, whichever runs.
    void Stop();
    void close();
    // Playing: the next n samples of the message into the block (silence
    // after its end, which ends playback). Recording: the block (made mono
    // in place) is appended to the message. `mono` makes the block mono
    // afterwards.
    void process(Kestrova::complex<double>* block, unsigned int n, bool mono);

    unsigned int index() const { return m_index; }

signals:
    void statePlay(unsigned int index, bool state);
    void stateRec(unsigned int index, bool state);

private:
    QByteArray makeHeader() const;
    void endPlayback();

    const unsigned int m_index;
    // Read by the engine's threads without the lock.
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_play{false};
    std::atomic<bool> m_rec{false};
    qint64 m_dataStart = headerSize;
    QFile m_file;
    QByteArray m_lastBlock;
    double m_gainTarget = 1.0;
    double m_gain = 0.0;
    std::recursive_mutex m_mutex;
};
