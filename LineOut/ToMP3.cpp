#include "ToMP3.h"

#include "WaveFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QtDebug>

namespace {

QMutex programLock;

QString& chosenProgram()
{
    static QString program;
    return program;
}

bool hasSamples(const QString& wav)
{
    QFile file(wav);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(Wave::WaveFile::headerBytes);
    const auto info = Wave::readHeader(head.constData(), static_cast<std::size_t>(head.size()));
    return info && info->dataSize > 0;
}

} // namespace

ToMP3::ToMP3(const QString& wavFile) : m_wav(wavFile)
{
    setAutoDelete(true);
}

QString ToMP3::ffmpeg()
{
    QMutexLocker locker(&programLock);
    if (!chosenProgram().isEmpty())
        return chosenProgram();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/ffmpeg");
}

void ToMP3::setFfmpeg(const QString& program)
{
    QMutexLocker locker(&programLock);
    chosenProgram() = program;
}

bool ToMP3::haveFfmpeg()
{
    return QFileInfo::exists(ffmpeg());
}

void ToMP3::run()
{
    const QFileInfo wav(m_wav);
    if (!wav.exists() || m_wav.size() < 4)
        return;
    const QString mp3 = m_wav.left(m_wav.size() - 4) + QStringLiteral(".mp3");
    const QString program = ffmpeg();
    // A file cut off before its sizes were written, or one without samples,
    // is left as it is.
    if (!QFileInfo::exists(program) || QFileInfo::exists(mp3) || !hasSamples(m_wav))
        return;

    QProcess process;
    process.setProgram(program);
    process.setArguments({QStringLiteral("-nostdin"), QStringLiteral("-n"), QStringLiteral("-i"), m_wav,
                          QStringLiteral("-acodec"), QStringLiteral("mp3"), mp3});
    process.setWorkingDirectory(wav.absolutePath());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    const bool finished = process.waitForStarted(waitMs) && process.waitForFinished(waitMs);
    const bool converted = finished && process.exitStatus() == QProcess::NormalExit &&
                           process.exitCode() == 0 && QFileInfo(mp3).size() > 0;
    if (!finished && process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(waitMs);
    }
    if (converted) {
        QFile::remove(m_wav);
        return;
    }
    QFile::remove(mp3);
    qDebug() << "void ToMP3::run()" << "ffmpeg failed for" << m_wav << "; the WAV file stays";
}
