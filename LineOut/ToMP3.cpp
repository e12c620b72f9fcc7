#include "ToMP3.h"

#include "LineOutMessage.h"
#include "WaveFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QtDebug>

#include <algorithm>
#include <atomic>
#include <limits>
#include <optional>

namespace {

QMutex programLock;

// Set at the close: conversions end and none begins.
std::atomic<bool> g_ending{false};
std::atomic<int> g_running{0};
// How often a running conversion looks whether the close wants it ended.
constexpr int lookMs = 50;
// How long endAll() waits for killed conversions to be gone.
constexpr int endWaitMs = 5000;

struct Running
{
    Running() { g_running.fetch_add(1); }
    ~Running() { g_running.fetch_sub(1); }
};

QString& chosenProgram()
{
    static QString program;
    return program;
}

// The seconds of sound the WAV's header counts; nothing for a file cut off
// before its sizes were written, or one without samples.
std::optional<double> soundSeconds(const QString& wav)
{
    QFile file(wav);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(Wave::WaveFile::headerBytes);
    const auto info = Wave::readHeader(head.constData(), static_cast<std::size_t>(head.size()));
    if (!info || info->dataSize == 0)
        return std::nullopt;
    return info->byteRate > 0 ? double(info->dataSize) / info->byteRate : 0.0;
}

// Shown on the GUI thread: the pool thread only posts it.
void tellFailure(const QString& wav)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    const QString text = ToMP3::failureText(wav);
    QMetaObject::invokeMethod(
        app, [text] { LineOutMessage::warning(nullptr, QCoreApplication::applicationName(), text); },
        Qt::QueuedConnection);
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

qint64 ToMP3::timeLimitMs(double seconds)
{
    return waitMs + qint64(std::max(0.0, seconds) * 1000.0);
}

QString ToMP3::failureText(const QString& wav)
{
    return QCoreApplication::translate("ToMP3", "The line-out recording %1 could not be converted to MP3; "
                                                "the WAV file is kept.")
        .arg(QDir::toNativeSeparators(wav));
}

bool ToMP3::haveFfmpeg()
{
    return QFileInfo::exists(ffmpeg());
}

int ToMP3::running()
{
    return g_running.load();
}

void ToMP3::endAll(int graceMs)
{
    QElapsedTimer clock;
    clock.start();
    while (g_running.load() > 0 && clock.elapsed() < graceMs)
        QThread::msleep(10);
    g_ending.store(true);
    clock.restart();
    while (g_running.load() > 0 && clock.elapsed() < endWaitMs)
        QThread::msleep(10);
}

void ToMP3::run()
{
    const Running counted;
    if (g_ending.load()) {
        qWarning() << "void ToMP3::run()" << "the program closes:" << m_wav << "is not converted; the WAV file stays";
        return;
    }
    const QFileInfo wav(m_wav);
    if (!wav.exists() || m_wav.size() < 4)
        return;
    const QString mp3 = m_wav.left(m_wav.size() - 4) + QStringLiteral(".mp3");
    const QString program = ffmpeg();
    // A file cut off before its sizes were written, or one without samples,
    // is left as it is.
    if (!QFileInfo::exists(program) || QFileInfo::exists(mp3))
        return;
    const std::optional<double> seconds = soundSeconds(m_wav);
    if (!seconds)
        return;
    // QProcess takes an int of milliseconds: some 24 days.
    const int limit = int(std::min<qint64>(timeLimitMs(*seconds), std::numeric_limits<int>::max()));

    QProcess process;
    process.setProgram(program);
    process.setArguments({QStringLiteral("-nostdin"), QStringLiteral("-n"), QStringLiteral("-i"), m_wav,
                          QStringLiteral("-acodec"), QStringLiteral("mp3"), mp3});
    process.setWorkingDirectory(wav.absolutePath());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    bool finished = false;
    bool ended = false;
    if (process.waitForStarted(waitMs)) {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            finished = process.waitForFinished(lookMs) || process.state() == QProcess::NotRunning;
            if (finished || clock.elapsed() >= limit)
                break;
            if (g_ending.load()) {
                ended = true;
                break;
            }
        }
    }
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
    if (ended) {
        // The window has gone: the log alone can say it.
        qWarning() << "void ToMP3::run()" << "the program closes: the conversion of" << m_wav
                   << "was ended; the WAV file stays";
        return;
    }
    qWarning() << "void ToMP3::run()" << "ffmpeg failed for" << m_wav
               << (finished ? "" : "(stopped at the time limit)") << "; the WAV file stays";
    tellFailure(m_wav);
}
