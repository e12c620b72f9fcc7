#include "SoundTestRig.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/sem.h>
#include <unistd.h>

namespace {

const double pi = 3.14159265358979323846;

bool writeTone(const QString& file, double seconds, double hz, float amplitude)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const int frames = static_cast<int>(seconds * 48000);
    std::vector<float> data(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const float v = amplitude * static_cast<float>(std::sin(2.0 * pi * hz * i / 48000.0));
        data[2 * i] = v;
        data[2 * i + 1] = v;
    }
    const qint64 bytes = static_cast<qint64>(data.size() * sizeof(float));
    return out.write(reinterpret_cast<const char*>(data.data()), bytes) == bytes;
}

// JACK keeps the servers it knows in a registry of eight entries in shared
// memory, and a new server frees only a dead entry under its own name. The
// tests name each server after their process, so every server that was
// killed (a test stopped at its time-out, a server that would not end) left
// an entry nobody frees, and after eight of them no server starts ("Too many
// servers already active"). This frees the entries whose process is gone,
// under JACK's own lock of the registry (its System V semaphore).
void freeDeadJackServers()
{
    constexpr key_t registryLock = 0x282929;
    constexpr std::size_t servers = 8;
    constexpr std::size_t headerBytes = 24;
    constexpr std::size_t entryBytes = 264; // pid_t, a name of 256, padding
    const int fd = ::open("/dev/shm/jack-shm-registry", O_RDWR);
    if (fd < 0)
        return;
    const std::size_t bytes = headerBytes + servers * entryBytes;
    void* map = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED)
        return;
    auto* base = static_cast<unsigned char*>(map);
    const int lock = ::semget(registryLock, 1, 0);
    sembuf take{0, -1, SEM_UNDO};
    sembuf give{0, 1, SEM_UNDO};
    // 'JACK' and entries of the size counted on here, or nothing is touched.
    quint32 magic = 0;
    quint32 headerLen = 0;
    std::memcpy(&magic, base, 4);
    std::memcpy(&headerLen, base + 16, 4);
    if (lock >= 0 && magic == 0x4A41434Bu && headerLen == headerBytes + servers * entryBytes &&
        ::semop(lock, &take, 1) == 0) {
        for (std::size_t i = 0; i < servers; ++i) {
            unsigned char* entry = base + headerBytes + i * entryBytes;
            pid_t pid = 0;
            std::memcpy(&pid, entry, sizeof pid);
            if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH)
                std::memset(entry, 0, entryBytes);
        }
        ::semop(lock, &give, 1);
    }
    ::munmap(map, bytes);
}

} // namespace

SoundTestRig& SoundTestRig::forThisProcess()
{
    static SoundTestRig rig;
    return rig;
}

SoundTestRig::~SoundTestRig()
{
    stopJack();
}

bool SoundTestRig::prepare()
{
    if (!m_dir.isValid())
        return false;
    if (!writeTone(path("tone.raw"), 20.0, 1000.0, 0.5f))
        return false;
    const QString config = QStringLiteral(
                               "pcm.null {\n  type null\n}\n"
                               "pcm.headphones {\n  type file\n  slave.pcm \"null\"\n  file \"%1/headphones.raw\"\n"
                               "  infile \"%1/tone.raw\"\n  format \"raw\"\n}\n"
                               "pcm.cable {\n  type file\n  slave.pcm \"null\"\n  file \"%1/cable.wav\"\n"
                               "  format \"wav\"\n}\n"
                               "pcm.default {\n  type file\n  slave.pcm \"null\"\n  file \"%1/default.raw\"\n"
                               "  format \"raw\"\n}\n"
                               "pcm.pipe {\n  type file\n  slave.pcm \"null\"\n  file \"%1/pipe.fifo\"\n"
                               "  format \"raw\"\n}\n")
                               .arg(m_dir.path());
    QFile file(path("asoundrc"));
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0)
        return false;
    file.close();
    qputenv("ALSA_CONFIG_PATH", path("asoundrc").toLocal8Bit());
    qputenv("HOME", m_dir.path().toLocal8Bit());
    // No JACK server is started behind the test's back; the one of this
    // process has a name of its own, so parallel tests never share one.
    qputenv("JACK_NO_START_SERVER", "1");
    // SOUND_TEST_JACK_PREFIX, where set, replaces the names' "tarvos-test-".
    const QByteArray prefix = qEnvironmentVariableIsSet("SOUND_TEST_JACK_PREFIX") ? qgetenv("SOUND_TEST_JACK_PREFIX")
                                                                                   : QByteArray("tarvos-test-");
    qputenv("JACK_DEFAULT_SERVER", prefix + QByteArray::number(QCoreApplication::applicationPid()));
    return true;
}

bool SoundTestRig::launchJack(int rate, int period, bool realtime, bool synchronous)
{
    freeDeadJackServers();
    // Into a file, so that a server with much to say never waits on a pipe
    // that nobody empties while the test waits on something else.
    m_jack.setProcessChannelMode(QProcess::MergedChannels);
    m_jack.setStandardOutputFile(path(QStringLiteral("jackd.log")), QIODevice::Truncate);
    QStringList args{realtime ? QStringLiteral("-R") : QStringLiteral("-r")};
    if (realtime)
        args << QStringLiteral("-P") << QStringLiteral("70");
    if (synchronous)
        args << QStringLiteral("-S") << QStringLiteral("-t") << QString::number(clientTimeoutMs);
    args << QStringLiteral("-n") << QString::fromLocal8Bit(qgetenv("JACK_DEFAULT_SERVER")) << QStringLiteral("-d")
         << QStringLiteral("dummy") << QStringLiteral("-r") << QString::number(rate) << QStringLiteral("-p")
         << QString::number(period);
    m_jack.start(QStringLiteral("jackd"), args);
    if (!m_jack.waitForStarted(30000))
        return false;
    QProcess wait;
    wait.start(QStringLiteral("jack_wait"), {QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("30")});
    const bool up = wait.waitForFinished(40000) && wait.exitCode() == 0 && m_jack.state() == QProcess::Running;
    m_jackRealtime = up && realtime && jackOutput().contains("realtime mode");
    return up;
}

bool SoundTestRig::startJack(int rate, int period, bool realtime, bool synchronous)
{
    if (launchJack(rate, period, realtime, synchronous))
        return true;
    if (!realtime)
        return false;
    // Real-time scheduling refused: the same server without it.
    stopJack();
    return launchJack(rate, period, false, synchronous);
}

QByteArray SoundTestRig::jackOutput()
{
    QFile log(path(QStringLiteral("jackd.log")));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

int SoundTestRig::jackMissedCycles()
{
    // "JackEngine::XRun: client = ... was not finished" for a client,
    // "JackTimedDriver::Process XRun = N usec" for the server's own cycle.
    return static_cast<int>(jackOutput().count("XRun"));
}

void SoundTestRig::pauseJack()
{
    if (m_jack.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(m_jack.processId()), SIGSTOP);
    m_jackPaused = true;
}

void SoundTestRig::resumeJack()
{
    if (!m_jackPaused)
        return;
    m_jackPaused = false;
    if (m_jack.state() != QProcess::NotRunning)
        ::kill(pid_t(m_jack.processId()), SIGCONT);
}

void SoundTestRig::killJack()
{
    resumeJack();
    if (m_jack.state() == QProcess::NotRunning)
        return;
    m_jack.kill();
    m_jack.waitForFinished(10000);
}

void SoundTestRig::stopJack()
{
    resumeJack();
    if (m_jack.state() == QProcess::NotRunning)
        return;
    m_jack.terminate();
    if (!m_jack.waitForFinished(10000)) {
        m_jack.kill();
        m_jack.waitForFinished(10000);
    }
}

qint64 SoundTestRig::fileSize(const QString& file) const
{
    return QFileInfo(file).size();
}

std::vector<float> SoundTestRig::leftChannel(const QString& file, size_t skipFrames, size_t maxFrames) const
{
    QFile in(file);
    std::vector<float> left;
    if (!in.open(QIODevice::ReadOnly) || !in.seek(static_cast<qint64>(skipFrames * 2 * sizeof(float))))
        return left;
    const QByteArray bytes = in.read(static_cast<qint64>(maxFrames * 2 * sizeof(float)));
    const auto* samples = reinterpret_cast<const float*>(bytes.constData());
    const size_t frames = static_cast<size_t>(bytes.size()) / (2 * sizeof(float));
    left.reserve(frames);
    for (size_t i = 0; i < frames; ++i)
        left.push_back(samples[2 * i]);
    return left;
}

double SoundTestRig::soxPeakDb(const QString& rawFile, int rate)
{
    QProcess sox;
    sox.start(QStringLiteral("sox"), {QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-r"),
                                      QString::number(rate), QStringLiteral("-e"), QStringLiteral("float"),
                                      QStringLiteral("-b"), QStringLiteral("32"), QStringLiteral("-c"),
                                      QStringLiteral("2"), rawFile, QStringLiteral("-n"), QStringLiteral("stat")});
    if (!sox.waitForFinished(60000) || sox.exitCode() != 0)
        return std::numeric_limits<double>::quiet_NaN();
    const QString report = QString::fromLocal8Bit(sox.readAllStandardError());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Maximum amplitude:\\s*([0-9.eE+-]+)")).match(report);
    if (!m.hasMatch())
        return std::numeric_limits<double>::quiet_NaN();
    return 20.0 * std::log10(m.captured(1).toDouble());
}

int SoundTestRig::soxRate(const QString& file)
{
    QProcess sox;
    sox.start(QStringLiteral("sox"), {QStringLiteral("--i"), QStringLiteral("-r"), file});
    if (!sox.waitForFinished(60000) || sox.exitCode() != 0)
        return 0;
    return QString::fromLocal8Bit(sox.readAllStandardOutput()).trimmed().toInt();
}

double SoundTestRig::frequency(const std::vector<float>& s, double rate)
{
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i - 1] < 0.0f && s[i] >= 0.0f) {
            const double at = (i - 1) + s[i - 1] / static_cast<double>(s[i - 1] - s[i]);
            if (first < 0)
                first = at;
            else
                ++crossings;
            last = at;
        }
    }
    if (crossings == 0)
        return 0.0;
    return crossings * rate / (last - first);
}

double SoundTestRig::toneOverRestDb(const std::vector<float>& s, double rate, double hz)
{
    const size_t n = s.size();
    if (n < 64)
        return 0.0;
    // Power per DFT bin (Goertzel per bin over the whole band would be slow;
    // the test blocks are short, so a plain DFT on a 4096-point slice).
    const size_t m = std::min<size_t>(n, 4096);
    std::vector<double> w(m);
    for (size_t i = 0; i < m; ++i)
        w[i] = s[i] * (0.5 - 0.5 * std::cos(2.0 * pi * i / (m - 1)));
    double tone = 0.0;
    double rest = 0.0;
    const double binHz = rate / m;
    for (size_t k = 1; k < m / 2; ++k) {
        double re = 0.0;
        double im = 0.0;
        const double step = 2.0 * pi * k / m;
        for (size_t i = 0; i < m; ++i) {
            re += w[i] * std::cos(step * i);
            im -= w[i] * std::sin(step * i);
        }
        const double power = re * re + im * im;
        if (std::fabs(k * binHz - hz) <= 3 * binHz)
            tone += power;
        else
            rest += power;
    }
    return 10.0 * std::log10((tone + 1e-30) / (rest + 1e-30));
}
