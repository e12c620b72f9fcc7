// The CW-Skimmer link's IQ output in the real program: the settings switch
// the output of RX 1 on, to "ALSA: headphones" at 48 kHz; the program runs
// beside the simulated radio, powers on and plays the receiver's IQ. The
// headphones' file is a pipe that this test reads at about the pace of a
// sound card (an ALSA file device is otherwise unpaced), keeping the frames
// that are not silence; sox reads them back, and the radio's tone stands at
// its offset above the centre (I left, Q right).

#include "IqAnalysis.h"
#include "NetTestTools.h"
#include "ProgramWatch.h"
#include "SoundTestRig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr double toneOffset = 7000.0;

bool startRadio(QProcess& sim, ProgramWatch& watch)
{
    sim.setProcessChannelMode(QProcess::SeparateChannels);
    sim.start(QStringLiteral(SIM_RADIO_PROGRAM),
              {"--stream", "--tone-offset", QString::number(toneOffset), "--tone-level", "0.5", "--address",
               "0.0.0.0", "--link", "tsth,192.168.16.1/24,tstr,192.168.16.200/24"});
    watch.watch(sim, QStringLiteral("the radio"), true);
    return watch.waitForOutput(sim, "READY", helperReadyMs);
}

// Reads the pipe the headphones play into, about 1.25 times as fast as a
// sound card at 48 kHz would take it, and keeps the frames that are not
// silence.
class PipeReader
{
public:
    explicit PipeReader(const QString& path) : m_path(path.toLocal8Bit())
    {
        m_fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK);
        if (m_fd >= 0)
            m_thread = std::thread([this] { run(); });
    }
    ~PipeReader() { stop(); }
    bool ok() const { return m_fd >= 0; }
    void stop()
    {
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    size_t kept() const { return m_kept.load(); }
    unsigned long long bytes() const { return m_bytes.load(); }
    std::vector<Kestrova::complex<float>> frames()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames;
    }

private:
    void run()
    {
        using clock = std::chrono::steady_clock;
        const auto start = clock::now();
        std::vector<char> buffer(8192);
        std::vector<char> pending;
        while (m_running) {
            // Pace: 48000 frames of 8 bytes a second, times 1.25.
            const double seconds = std::chrono::duration<double>(clock::now() - start).count();
            if (double(m_bytes.load()) > seconds * 48000.0 * 8.0 * 1.25) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const ssize_t n = ::read(m_fd, buffer.data(), buffer.size());
            if (n <= 0) {
                // No writer (yet, or any more).
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            m_bytes += static_cast<unsigned long long>(n);
            pending.insert(pending.end(), buffer.begin(), buffer.begin() + n);
            const size_t frames = pending.size() / 8;
            std::lock_guard<std::mutex> lock(m_mutex);
            for (size_t i = 0; i < frames && m_frames.size() < (1u << 20); ++i) {
                float f[2];
                std::memcpy(f, pending.data() + 8 * i, 8);
                if (f[0] != 0.0f || f[1] != 0.0f)
                    m_frames.push_back({f[0], f[1]});
            }
            pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(frames * 8));
            m_kept = m_frames.size();
        }
    }

    QByteArray m_path;
    int m_fd = -1;
    std::atomic<bool> m_running{true};
    std::atomic<size_t> m_kept{0};
    std::atomic<unsigned long long> m_bytes{0};
    std::mutex m_mutex;
    std::vector<Kestrova::complex<float>> m_frames;
    std::thread m_thread;
};

} // namespace

class TestSkimmerProgram : public QObject
{
    Q_OBJECT
private slots:
    void iqOutputPlaysTheReceiver();
};

void TestSkimmerProgram::iqOutputPlaysTheReceiver()
{
    QString why;
    if (!nettest::insidePrivateNamespace(&why))
        QSKIP(qPrintable("needs a private network namespace: " + why));
    const QString settingsDir = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/Kestrova/Tarvos2";
    QVERIFY(QDir().mkpath(settingsDir));
    QFile::remove(settingsDir + "/options.ini.back");
    QFile::remove(settingsDir + "/options.ini.back.md5");
    {
        QFile ini(settingsDir + "/options.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[CwSkimmer]\n"
                  "Skimmer0\\SoundCard=@ByteArray(ALSA: headphones)\n"
                  "Skimmer0\\SampleRate=0\n"
                  "Skimmer0\\SoundCardEnable=true\n");
    }

    SoundTestRig rig;
    QVERIFY(rig.prepare());
    const QString pipe = rig.headphonesFile();
    QFile::remove(pipe);
    QVERIFY(::mkfifo(pipe.toLocal8Bit().constData(), 0600) == 0);
    // Open for reading first, so that the device's open for writing finds a
    // reader and does not wait.
    PipeReader reader(pipe);
    QVERIFY(reader.ok());

    QProcess sim;
    ProgramWatch watch;
    QVERIFY2(startRadio(sim, watch), watch.failure());

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TARVOS2_TEST_SECOND_INSTANCE", "yes");
    env.insert("TARVOS2_TEST_POWER_ON_MS", "1000");
    // The test ends the program once the IQ has come; the timer is a last
    // resort.
    env.insert("TARVOS2_TEST_QUIT_ON_EOF", "1");
    env.insert("TARVOS2_TEST_QUIT_AFTER_MS", "1200000");
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TARVOS2_PROGRAM), QStringList());
    watch.watch(program, QStringLiteral("the program"), true);
    QVERIFY2(watch.waitForSeam(program, "power on", programStartMs), watch.failure());
    QElapsedTimer sincePowerOn;
    sincePowerOn.start();
    // Half a second of the receiver's IQ, and some more for the start.
    const size_t skip = 8192, n = 16384;
    QVERIFY2(watch.waitFor(QStringLiteral("the skimmer's IQ on the headphones"),
                           [&] { return reader.kept() >= skip + n + 24000; }, programStepMs),
             watch.failure());
    qInfo("the IQ had come %.1f s after power on", double(sincePowerOn.elapsed()) / 1000.0);
    program.closeWriteChannel();
    QVERIFY2(watch.waitForEnd(QStringLiteral("the program's end"), program, programStepMs), watch.failure());
    const QByteArray err = watch.err(program);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == 0, err.right(3000).constData());
    sim.terminate();
    sim.waitForFinished(5000);
    reader.stop();
    QVERIFY(!err.contains("Failed to open sound card for CW Skimmer"));

    const std::vector<Kestrova::complex<float>> frames = reader.frames();
    const QString raw = rig.path(QStringLiteral("played.raw"));
    QVERIFY(iq::writeRaw(raw, frames));
    const std::vector<iq::Sample> s = iq::soxRead(raw, 48000, &why);
    QVERIFY2(s.size() == frames.size(), qPrintable(why));
    // Judged well after the start: the last stretch that was played.
    const size_t from = s.size() - n;
    const double tone = iq::amplitude(s, from, n, 48000.0, toneOffset);
    const double mirror = iq::amplitude(s, from, n, 48000.0, -toneOffset);
    const double elsewhere = iq::amplitude(s, from, n, 48000.0, toneOffset + 3000.0);
    qInfo("tone at +%.0f Hz: %.1f dB FS; at -%.0f Hz: %.1f dB below; at +%.0f Hz: %.1f dB below", toneOffset,
          iq::db(tone), toneOffset, iq::db(tone / mirror), toneOffset + 3000.0, iq::db(tone / elsewhere));
    QVERIFY2(iq::db(tone) > -40.0, qPrintable(QString::number(iq::db(tone))));
    QVERIFY2(iq::db(mirror / tone) < -30.0, qPrintable(QString::number(iq::db(mirror / tone))));
    QVERIFY2(iq::db(elsewhere / tone) < -30.0, qPrintable(QString::number(iq::db(elsewhere / tone))));
}

NETTEST_GUILESS_MAIN(TestSkimmerProgram)
#include "tst_skimmer_program.moc"
