/*
 * Gathers sample bytes in memory between open() and close(), then writes the file in one go behind
 * a header built from the final byte count. The destructor closes a capture left open.
 */
#include "SimCapture.h"

#include <QFile>
#include <QtEndian>

#include <cstring>

SimCapture::~SimCapture()
{
    if (m_open)
        close();
}

bool SimCapture::open(const QString& path)
{
    // Creating the file here shows a bad path before the capture starts.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(header(0));
    m_path = path;
    m_data.clear();
    m_data.reserve(8 << 20);
    m_open = true;
    return true;
}

void SimCapture::append(const char* pairs, int bytes)
{
    if (!m_open || pairs == nullptr || bytes <= 0)
        return;
    // Cuts a trailing part of a pair: 100 bytes become 96.
    const int whole = bytes - bytes % (channels * bytesPerSample);
    if (m_data.size() + qint64(whole) > 0x7FFFFF00)
        return; // a WAVE file ends at 4 GiB; a test never comes near it
    m_data.append(pairs, whole);
}

bool SimCapture::close()
{
    if (!m_open)
        return false;
    // Cleared first, so the destructor does not repeat a failed write.
    m_open = false;
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray head = header(quint32(m_data.size()));
    return file.write(head) == head.size() && file.write(m_data) == m_data.size();
}

QByteArray SimCapture::header(quint32 dataBytes)
{
    QByteArray h(44, '\0');
    char* d = h.data();
    const quint16 align = channels * bytesPerSample;
    std::memcpy(d, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
    qToLittleEndian<quint32>(36 + dataBytes, d + 4);
    std::memcpy(d + 8, "WAVE", 4);
    std::memcpy(d + 12, "fmt ", 4);
    qToLittleEndian<quint32>(16, d + 16);
    qToLittleEndian<quint16>(1, d + 20); // PCM
    qToLittleEndian<quint16>(channels, d + 22);
    qToLittleEndian<quint32>(rate, d + 24);
    qToLittleEndian<quint32>(rate * align, d + 28);
    qToLittleEndian<quint16>(align, d + 32);
    qToLittleEndian<quint16>(bytesPerSample * 8, d + 34);
    std::memcpy(d + 36, "data", 4);
    qToLittleEndian<quint32>(dataBytes, d + 40);
    return h;
}
