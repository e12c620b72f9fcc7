#pragma once

#include <QByteArray>
#include <QString>

// Collects 24-bit sample pairs as the stream carries them (three bytes per
// value, least significant first, first value of a pair first) and writes
// them as a standard two-channel 24-bit PCM WAVE file at 39062 Hz, so sox
// and soxi read a capture as they read any recording. The samples are kept
// in memory and the file is written by close(), so a capture never puts
// file I/O on the thread that appends.
class SimCapture
{
public:
    static constexpr quint32 rate = 39062;
    static constexpr int channels = 2;
    static constexpr int bytesPerSample = 3;

    ~SimCapture();

    // Remembers the path and empties the capture; false when the file cannot
    // be created.
    bool open(const QString& path);
    // Whole pairs only (a multiple of 6 bytes); nothing before open().
    void append(const char* pairs, int bytes);
    // Writes the file; true when it is complete.
    bool close();
    QString path() const { return m_path; }
    qint64 frames() const { return m_data.size() / (channels * bytesPerSample); }

    // The 44-byte header of a file of `dataBytes` bytes of samples.
    static QByteArray header(quint32 dataBytes);

private:
    QString m_path;
    QByteArray m_data;
    bool m_open = false;
};
