#include "VoiceMessage.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cerrno>
#include <cstring>

namespace VoiceMessage {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("VoiceMessage", text);
}

bool tagAt(const char* bytes, std::size_t size, std::size_t at, const char* tag)
{
    return at + 4 <= size && std::memcmp(bytes + at, tag, 4) == 0;
}

} // namespace

QString fileName(const QString& settingsFolder, unsigned index)
{
    return settingsFolder + QStringLiteral("/voice/tranceiver") + QString::number(index) + QStringLiteral(".wav");
}

QString headerProblem(const char* bytes, std::size_t size, long long fileSize)
{
    if (fileSize <= 0 || size == 0)
        return tr("the file is empty");
    if (!tagAt(bytes, size, 0, "RIFF"))
        return tr("it is not a WAVE file");
    // A WAVE file as other programs write it has "WAVE" at 8.
    if (tagAt(bytes, size, 8, "WAVE") && tagAt(bytes, size, 12, "fmt ") && size >= 36) {
        const auto format = qFromLittleEndian<quint16>(bytes + 20);
        const auto channels = qFromLittleEndian<quint16>(bytes + 22);
        const auto rate = qFromLittleEndian<quint32>(bytes + 24);
        const auto bits = qFromLittleEndian<quint16>(bytes + 34);
        return tr("it is a WAVE file of another kind (format %1, %2 channel(s), %3 bits, %4 Hz); only a message "
                  "recorded with the voice record button plays")
            .arg(format)
            .arg(channels)
            .arg(bits)
            .arg(rate);
    }
    if (size < std::size_t(headerSize) || fileSize < headerSize)
        return tr("its header is cut short (%1 of %2 bytes)").arg(qMin<long long>(fileSize, qint64(size))).arg(headerSize);
    if (!tagAt(bytes, size, 16, "WAVE") || !tagAt(bytes, size, 20, "fmt ") || !tagAt(bytes, size, 60, "data"))
        return tr("its header is not that of a voice message");
    const auto format = qFromLittleEndian<quint16>(bytes + 32);
    if (format != 1)
        return tr("its sample format is %1; a voice message has format 1").arg(format);
    const auto rate = qFromLittleEndian<quint64>(bytes + 40);
    if (rate != sampleRate)
        return tr("it is sampled at %1 Hz; a voice message is at %2 Hz").arg(rate).arg(sampleRate);
    return QString();
}

QString fileProblem(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return tr("%1 is a folder, not a file").arg(path);
    if (!info.exists())
        return tr("there is no message yet: record one first");
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        return tr("%1 cannot be read: %2")
            .arg(path, errno ? QString::fromLocal8Bit(std::strerror(errno)) : file.errorString());
    }
    const QByteArray head = file.read(headerSize);
    const QString problem = headerProblem(head.constData(), std::size_t(head.size()), file.size());
    if (!problem.isEmpty())
        return problem;
    if (file.size() - headerSize < sampleBytes)
        return tr("it holds no sound (a header only)");
    return QString();
}

} // namespace VoiceMessage
