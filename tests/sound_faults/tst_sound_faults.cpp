#include "JackProgram.h"
#include "NetTestTools.h"
#include "ProgramWatch.h"
#include "SoundTestRig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long the program may take to end after its quit, whatever its sound
// device does: its own bound on a stream's close is a few seconds, this
// one holds under the sanitizers on two loaded cores.
constexpr int endBoundMs = 60000;

#ifdef SOUND_FAULTS_SANITIZED
constexpr int slower = 3;
#else
constexpr int slower = 1;
#endif
// With a JACK server that hangs: the window's longest stop (between two of
// its once-a-second frame lines), the end after the quit, and the window
// at the start.
constexpr int frameGapBoundMs = 4000 * slower;
constexpr int hungQuitBoundMs = 10000 * slower;
constexpr int hungStartBoundMs = 10000 * slower;
// The window's longest stop while a device blocks the tries to open it
// again (its frame lines come once a second; an open held the window for
// its whole bound of 3 s before).
constexpr int blockedOpenGapBoundMs = 2500 * slower;

// The reader of the rig's "pipe" device (a named pipe): it reads, stops
// reading with the pipe held open (a device that blocks), or closes it (a
// device that went away), and can come back as a new reader.
class PipeReader
{
public:
    enum Mode { Reading, Stopped, Gone };

    ~PipeReader() { end(); }

    bool start(const QString& path)
    {
        m_path = QFile::encodeName(path);
        m_fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0)
            return false;
        m_thread = std::thread([this] { run(); });
        return true;
    }
    void set(Mode mode) { m_mode = mode; }
    // A new reader on the same pipe.
    void comeBack()
    {
        m_comeBack = true;
        m_mode = Reading;
    }
    qint64 bytes() const { return m_bytes.load(); }
    void resetBytes() { m_bytes = 0; }
    void end()
    {
        m_end = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    void run()
    {
        std::vector<char> buffer(65536);
        while (!m_end) {
            if (m_comeBack.exchange(false) && m_fd < 0)
                m_fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (m_mode == Gone && m_fd >= 0) {
                ::close(m_fd);
                m_fd = -1;
            }
            if (m_mode != Reading || m_fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            const ssize_t n = ::read(m_fd, buffer.data(), buffer.size());
            if (n > 0)
                m_bytes += n;
            // Roughly the rate of a sound card: 48000 stereo float frames
            // a second come to 384 kB.
            std::this_thread::sleep_for(std::chrono::milliseconds(n > 0 ? 100 : 10));
        }
    }

    QByteArray m_path;
    int m_fd = -1;
    std::thread m_thread;
    std::atomic<Mode> m_mode{Reading};
    std::atomic<bool> m_comeBack{false};
    std::atomic<bool> m_end{false};
    std::atomic<qint64> m_bytes{0};
};

// A device of ALSA's configuration as the rig writes them: a file device
// on the null device, playing into `file`.
QByteArray fileDevice(const QString& name, const QString& file)
{
    return QString("pcm.%1 {\n  type file\n  slave.pcm \"null\"\n  file \"%2\"\n  format \"raw\"\n}\n")
        .arg(name, file)
        .toUtf8();
}

bool appendTo(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::Append) && file.write(text) == text.size();
}

// Whether one of the program's JACK output ports is connected to the
// server's playback ports (jack_lsp -c lists each port's connections
// indented below it).
bool programPlaysIntoSystem()
{
    QProcess lsp;
    lsp.start(QStringLiteral("jack_lsp"), {QStringLiteral("-c")});
    if (!lsp.waitForFinished(10000))
        return false;
    QString port;
    for (const QString& line : QString::fromLocal8Bit(lsp.readAllStandardOutput()).split('\n')) {
        if (!line.startsWith(' ')) {
            port = line.trimmed();
            continue;
        }
        if (port.startsWith(QLatin1String("Tarvos2")) && line.trimmed().startsWith(QLatin1String("system:playback")))
            return true;
    }
    return false;
}

} // namespace

class TestSoundFaults : public QObject
{
    Q_OBJECT
private slots:
    void deviceFaults_data();
    void deviceFaults();
};

// The real program with the simulated radio, its sound-card route on a
// device that fails: a JACK server killed and started again, a pipe whose
// reader stops or goes away, a chosen device that is not there (and comes
// while the program runs). Whatever the device does, the failure is said,
// the sound comes back on the chosen device once it is there again, the
// program ends soon after its quit with status 0 and its profiles written,
// and the choice of device stays on disk; the radio's stream, which runs
// throughout, is never taken for lost.
void TestSoundFaults::deviceFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("input");
    const QString jack = QStringLiteral("JACK Audio Connection Kit: system");
    const QString none = QStringLiteral("Unused");
    QTest::newRow("JACK server killed and started again") << "jack killed" << jack << none;
    QTest::newRow("pipe reader stops") << "reader stops" << "ALSA: pipe" << none;
    QTest::newRow("pipe reader goes away and comes back") << "reader goes" << "ALSA: pipe" << none;
    QTest::newRow("chosen device missing") << "missing" << "ALSA: hp" << none;
    QTest::newRow("chosen device plugged in later") << "plugged in" << "ALSA: hp" << none;
    QTest::newRow("JACK server started later") << "jack later" << jack << none;
    QTest::newRow("JACK server hangs, ALSA configuration touched") << "jack hangs" << jack << none;
    QTest::newRow("JACK server hangs at the start") << "jack hangs at start" << "ALSA: pipe" << none;
    QTest::newRow("microphone on JACK killed, headphones on a pipe")
        << "microphone's jack killed" << "ALSA: pipe" << jack;
    QTest::newRow("JACK server at 44100 Hz at the start, then 48000 Hz") << "jack at 44100" << jack << none;
    QTest::newRow("JACK server killed and started again at 96000 Hz") << "jack back at 96000" << jack << none;
    QTest::newRow("pipe without a reader at the start, then a reader") << "reader later" << "ALSA: pipe" << none;
    QTest::newRow("VAC and line-out devices missing at the start, then added")
        << "vac and line out later" << "ALSA: pipe" << none;
}

void TestSoundFaults::deviceFaults()
{
    QFETCH(QString, fault);
    QFETCH(QString, output);
    QFETCH(QString, input);
    QString why;
    if (!nettest::insidePrivateNamespace(&why))
        QSKIP(qPrintable("needs a private network namespace: " + why));
    const QString settingsDir = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/Kestrova/Tarvos2";
    QVERIFY(QDir().mkpath(settingsDir));
    for (const char* name : {"/options.ini.back", "/options.ini.back.md5", "/tx_equalizer_profiles.ini",
                             "/tx_proc_profiles.ini"})
        QFile::remove(settingsDir + name);
    {
        QFile ini(settingsDir + "/options.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[SoundModul]\nInput=@ByteArray(" + input.toUtf8() + ")\nOutput=@ByteArray(" + output.toUtf8() +
                  ")\nBufferSize=2\nEnable=true\n");
        if (fault == "vac and line out later")
            ini.write("[VacManager]\nChannel0\\RX=@ByteArray(ALSA: vac)\nChannel0\\Enable=true\n"
                      "[LineOut]\nChannel0\\soundcard=@ByteArray(ALSA: lo)\nChannel0\\soundcard_enable=true\n");
    }

    SoundTestRig rig;
    QVERIFY(rig.prepare());
    // The rig's file devices are unpaced: the fallback of a missing device
    // would write hundreds of megabytes a second for as long as a row
    // waits, so its files lead nowhere.
    for (const char* file : {"headphones.raw", "default.raw"})
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), rig.path(QString::fromLatin1(file))));
    if (fault == "jack killed" || fault == "jack back at 96000" || fault == "jack hangs" || fault == "jack hangs at start" ||
        fault == "microphone's jack killed")
        QVERIFY(rig.startJack(48000, 1024));
    if (fault == "jack at 44100")
        QVERIFY(rig.startJack(44100, 1024));
    PipeReader reader;
    // The device plugged in later plays into the pipe, paced by its reader.
    if (output == "ALSA: pipe" || fault == "plugged in") {
        QVERIFY(::mkfifo(QFile::encodeName(rig.path("pipe.fifo")).constData(), 0600) == 0);
        if (fault != "reader later")
            QVERIFY(reader.start(rig.path("pipe.fifo")));
    }
    // The VAC channel's and the line-out's devices, added while the program
    // runs, play into pipes of their own.
    PipeReader vacReader;
    PipeReader lineOutReader;
    if (fault == "vac and line out later") {
        for (const char* name : {"vac.fifo", "lo.fifo"})
            QVERIFY(::mkfifo(QFile::encodeName(rig.path(name)).constData(), 0600) == 0);
        QVERIFY(vacReader.start(rig.path("vac.fifo")));
        QVERIFY(lineOutReader.start(rig.path("lo.fifo")));
    }
    // A server that hangs from before the program's start.
    if (fault == "jack hangs at start")
        rig.pauseJack();
    QProcess sim;
    ProgramWatch watch;
    QVERIFY2(startRadioWithTone(sim, watch, 1000), watch.failure());

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TARVOS2_TEST_SECOND_INSTANCE", "yes");
    env.insert("TARVOS2_TEST_POWER_ON_MS", "1000");
    env.insert("TARVOS2_TEST_QUIT_ON_EOF", "1");
    env.insert("TARVOS2_TEST_QUIT_AFTER_MS", "1200000");
    env.insert("TARVOS2_TEST_PRINT_FRAMES", "1");
    program.setProcessEnvironment(env);
    QElapsedTimer started;
    started.start();
    program.start(QStringLiteral(TARVOS2_PROGRAM), QStringList());
    watch.watch(program, QStringLiteral("the program"), true);
    const auto frameLines = [&] {
        watch.take();
        return int(watch.err(program).count("test seam: frames composed"));
    };
    if (fault == "jack hangs at start") {
        // The window comes while the server still hangs.
        QVERIFY2(watch.waitFor(QStringLiteral("the window (its first frame line)"), [&] { return frameLines() > 0; },
                               hungStartBoundMs),
                 watch.failure());
        qInfo("the window came %lld ms after the start, the JACK server hanging", started.elapsed());
    }
    QVERIFY2(watch.waitForSeam(program, "power on", programStartMs), watch.failure());
    // The power sequence has returned ("status <radio>: on"): a quit within
    // it would wait for its end.
    QVERIFY2(watch.waitForSeam(program, "status ", programStepMs), watch.failure());
    const auto said = [&](const QByteArray& text) {
        watch.take();
        return watch.err(program).contains(text);
    };
    // The longest time between two of the window's frame lines over the
    // next `ms`.
    const auto longestFrameGap = [&](qint64 ms) {
        QElapsedTimer span;
        span.start();
        int count = frameLines();
        qint64 lastAt = 0;
        qint64 longest = 0;
        while (span.elapsed() < ms) {
            QTest::qWait(50);
            const int now = frameLines();
            if (now != count) {
                longest = std::max(longest, span.elapsed() - lastAt);
                lastAt = span.elapsed();
                count = now;
            }
        }
        return std::max(longest, span.elapsed() - lastAt);
    };
    // What the program said of its sound, for a failed step.
    const auto soundLines = [&] {
        watch.take();
        QByteArray lines;
        for (const QByteArray& line : watch.err(program).split('\n'))
            if (line.contains("sound") || line.contains("ALSA") || line.contains("PortAudio") ||
                line.contains("VAC") || line.contains("line out") || line.contains("JACK"))
                lines += line + '\n';
        return lines.right(4000);
    };

    bool hungQuit = false;
    if (fault == "jack hangs") {
        QVERIFY2(watch.waitFor(QStringLiteral("the program's JACK ports"), [] { return !programPorts().isEmpty(); },
                               programStepMs, 50),
                 soundLines().constData());
        rig.pauseJack();
        QVERIFY2(watch.waitFor(QStringLiteral("the stream's failure said"),
                               [&] { return said("sound: the stream on " + output.toUtf8() + " stopped"); },
                               programStepMs),
                 watch.failure());
        // A card plugged in, while the server still hangs: the device lists
        // are read again, and the window does not wait for the server.
        QVERIFY(appendTo(rig.path("asoundrc"), fileDevice("card", "/dev/null")));
        const qint64 longest = longestFrameGap(15000);
        qInfo("the window's longest stop with the JACK server hanging: %lld ms", longest);
        QVERIFY2(longest <= frameGapBoundMs, soundLines().constData());
        hungQuit = true;
    } else if (fault == "jack hangs at start") {
        QVERIFY2(watch.waitFor(QStringLiteral("sound in the pipe"), [&] { return reader.bytes() > 100000; },
                               programStepMs),
                 soundLines().constData());
        hungQuit = true;
    } else if (fault == "microphone's jack killed") {
        QVERIFY2(watch.waitFor(QStringLiteral("sound in the pipe"), [&] { return reader.bytes() > 1000000; },
                               programStepMs),
                 watch.failure());
        rig.killJack();
        QVERIFY2(watch.waitFor(QStringLiteral("the microphone's failure said"),
                               [&] { return said("sound: the stream on " + input.toUtf8() + " stopped"); },
                               programStepMs),
                 soundLines().constData());
        // The headphones play on, at the pipe reader's pace, and are not
        // said to have failed.
        reader.resetBytes();
        QElapsedTimer span;
        span.start();
        QTest::qWait(5000);
        const double rate = double(reader.bytes()) * 1000.0 / double(span.elapsed());
        qInfo("the headphones' pipe after the microphone's failure: %.0f bytes a second", rate);
        QVERIFY2(rate > 300000.0, soundLines().constData());
        QVERIFY2(!said("sound: the stream on " + output.toUtf8() + " stopped"), soundLines().constData());
    } else if (fault == "jack at 44100") {
        QVERIFY2(watch.waitFor(QStringLiteral("the refused rate said"),
                               [&] {
                                   return said("sound: the stream on " + output.toUtf8() + " did not open") &&
                                          said("44100 Hz");
                               },
                               programStepMs),
                 soundLines().constData());
        rig.stopJack();
        QVERIFY(rig.startJack(48000, 1024));
        QVERIFY2(watch.waitFor(QStringLiteral("the stream opened on the new server"),
                               [&] { return said("sound: the stream on " + output.toUtf8() + " is open again"); },
                               programStepMs),
                 soundLines().constData());
        QVERIFY2(watch.waitFor(QStringLiteral("the program playing into the server"), programPlaysIntoSystem,
                               programStepMs, 50),
                 watch.failure());
    } else if (fault == "jack back at 96000") {
        QVERIFY2(watch.waitFor(QStringLiteral("the program's JACK ports"), [] { return !programPorts().isEmpty(); },
                               programStepMs, 50),
                 soundLines().constData());
        rig.killJack();
        QVERIFY2(watch.waitFor(QStringLiteral("the stream's failure said"),
                               [&] { return said("sound: the stream on " + output.toUtf8() + " stopped"); },
                               programStepMs),
                 watch.failure());
        // Back at another rate: the tries say so.
        QVERIFY(rig.startJack(96000, 1024));
        QVERIFY2(watch.waitFor(QStringLiteral("the server's new rate said"),
                               [&] {
                                   return said("sound: the stream on " + output.toUtf8() +
                                               " still does not open: the JACK server runs at 96000 Hz");
                               },
                               programStepMs),
                 soundLines().constData());
    } else if (fault == "reader later") {
        QVERIFY2(watch.waitFor(QStringLiteral("the failed start said"),
                               [&] { return said("sound: the stream on " + output.toUtf8() + " did not open"); },
                               programStepMs),
                 soundLines().constData());
        QVERIFY(reader.start(rig.path("pipe.fifo")));
        QVERIFY2(watch.waitFor(QStringLiteral("sound in the pipe"), [&] { return reader.bytes() > 100000; },
                               programStepMs),
                 soundLines().constData());
    } else if (fault == "vac and line out later") {
        QVERIFY2(watch.waitFor(QStringLiteral("the missing devices said"),
                               [&] {
                                   return said("VAC: the chosen RX device ALSA: vac is not there") &&
                                          said("line out: the chosen device ALSA: lo is not there");
                               },
                               programStepMs),
                 soundLines().constData());
        QVERIFY(appendTo(rig.path("asoundrc"), fileDevice("vac", rig.path("vac.fifo")) +
                                                   fileDevice("lo", rig.path("lo.fifo"))));
        QVERIFY2(watch.waitFor(QStringLiteral("sound on both added devices"),
                               [&] { return vacReader.bytes() > 100000 && lineOutReader.bytes() > 100000; },
                               programStepMs),
                 soundLines().constData());
    } else if (fault == "jack killed") {
        QVERIFY2(watch.waitFor(QStringLiteral("the program's JACK ports"), [] { return !programPorts().isEmpty(); },
                               programStepMs, 50),
                 soundLines().constData());
        rig.killJack();
        QVERIFY2(watch.waitFor(QStringLiteral("the stream's failure said"),
                               [&] { return said("sound: the stream on " + output.toUtf8() + " stopped"); },
                               programStepMs),
                 watch.failure());
        QVERIFY(rig.startJack(48000, 1024));
        // The sound comes back on the new server, through the program's own
        // tries.
        QVERIFY2(watch.waitFor(QStringLiteral("the stream opened again"),
                               [&] { return said("sound: the stream on " + output.toUtf8() + " is open again"); },
                               programStepMs),
                 soundLines().constData());
        QVERIFY2(watch.waitFor(QStringLiteral("the program playing into the new server"), programPlaysIntoSystem,
                               programStepMs, 50),
                 watch.failure());
    } else if (fault == "plugged in" || fault == "jack later") {
        QVERIFY2(watch.waitFor(QStringLiteral("the missing device said"),
                               [&] { return said("sound: the chosen headphones " + output.toUtf8() + " are not there"); },
                               programStepMs),
                 watch.failure());
        if (fault == "jack later") {
            QVERIFY(rig.startJack(48000, 1024));
        } else {
            // The card comes: here a device of ALSA's configuration.
            QFile config(rig.path("asoundrc"));
            QVERIFY(config.open(QIODevice::Append));
            config.write(QString("pcm.hp {\n  type file\n  slave.pcm \"null\"\n  file \"%1\"\n  format \"raw\"\n}\n")
                             .arg(rig.path("pipe.fifo"))
                             .toUtf8());
        }
        QVERIFY2(watch.waitFor(QStringLiteral("the chosen device taken up"),
                               [&] { return said("sound: the chosen headphones " + output.toUtf8() + " are there now"); },
                               programStepMs),
                 soundLines().constData());
        if (fault == "jack later")
            QVERIFY2(watch.waitFor(QStringLiteral("the program playing into the server"), programPlaysIntoSystem,
                                   programStepMs, 50),
                     watch.failure());
        else
            QVERIFY2(watch.waitFor(QStringLiteral("sound on the new device"), [&] { return reader.bytes() > 100000; },
                                   programStepMs),
                     soundLines().constData());
    } else if (fault == "reader stops" || fault == "reader goes") {
        QVERIFY2(watch.waitFor(QStringLiteral("sound in the pipe"), [&] { return reader.bytes() > 1000000; },
                               programStepMs),
                 watch.failure());
        reader.set(fault == "reader stops" ? PipeReader::Stopped : PipeReader::Gone);
        QVERIFY2(watch.waitFor(QStringLiteral("the stream's failure said"),
                               [&] { return said("sound: the stream on ALSA: pipe stopped"); }, programStepMs),
                 watch.failure());
        if (fault == "reader goes") {
            // No reader for a while (the program's tries to open the device
            // meanwhile block, apart from the window), then a new one: the
            // program opens the device again and says so.
            const qint64 longest = longestFrameGap(6000);
            qInfo("the window's longest stop while the device blocks its opens: %lld ms", longest);
            QVERIFY2(longest <= blockedOpenGapBoundMs, soundLines().constData());
            reader.resetBytes();
            reader.comeBack();
            QVERIFY2(watch.waitFor(QStringLiteral("the stream opened again"),
                                   [&] { return said("sound: the stream on ALSA: pipe is open again"); },
                                   programStepMs),
                     soundLines().constData());
            QVERIFY2(watch.waitFor(QStringLiteral("sound in the pipe again"), [&] { return reader.bytes() > 100000; },
                                   programStepMs),
                     watch.failure());
        }
    } else {
        QVERIFY2(watch.waitFor(QStringLiteral("the missing device said"),
                               [&] { return said("sound: the chosen headphones ALSA: hp are not there"); },
                               programStepMs),
                 watch.failure());
    }

    QElapsedTimer quit;
    quit.start();
    program.closeWriteChannel();
    // With the JACK server still hanging, within the tighter bound.
    const bool ended = watch.waitForEnd(QStringLiteral("the program's end after its quit"), program,
                                        hungQuit ? hungQuitBoundMs : endBoundMs);
    const qint64 endMs = quit.elapsed();
    rig.resumeJack();
    if (!ended) {
        // Let a device that blocks go, and a hung close run to its end.
        reader.set(PipeReader::Reading);
        if (!program.waitForFinished(programStepMs)) {
            program.kill();
            program.waitForFinished(10000);
        }
    }
    qInfo("the program ended %lld ms after its quit%s", endMs, ended ? "" : " (not by itself)");
    QVERIFY2(ended, watch.failure());
    qInfo("the program's sound lines:\n%s", soundLines().constData());
    const QByteArray err = watch.err(program);
    // Whatever the sound devices did, the radio's link was not touched: its
    // stream, which ran throughout, was never taken for lost, nor was its
    // thread held from taking the radio's datagrams.
    QByteArray link;
    for (const QByteArray& line : err.split('\n'))
        if (line.contains("StreamKalyx2: the radio's stream") || line.contains("StreamKalyx2: the stream thread"))
            link += line + '\n';
    QVERIFY2(link.isEmpty(), link.constData());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == 0, err.right(3000).constData());
    sim.terminate();
    sim.waitForFinished(5000);
    reader.end();
    vacReader.end();
    lineOutReader.end();

    // The rest of the close ran: the settings and both profile files written.
    for (const char* name : {"/options.ini.back", "/tx_equalizer_profiles.ini", "/tx_proc_profiles.ini"})
        QVERIFY2(QFile::exists(settingsDir + name), name);
    // The chosen device stays the one saved, even when it was not there.
    const QSettings saved(settingsDir + "/options.ini.back", QSettings::IniFormat);
    QCOMPARE(QString::fromUtf8(saved.value("SoundModul/Output").toByteArray()), output);
    QCOMPARE(QString::fromUtf8(saved.value("SoundModul/Input").toByteArray()), input);
    // And so does the Enable the user set, whatever the device did.
    QCOMPARE(saved.value("SoundModul/Enable").toBool(), true);
    if (fault == "vac and line out later") {
        QCOMPARE(QString::fromUtf8(saved.value("VacManager/Channel0/RX").toByteArray()), QStringLiteral("ALSA: vac"));
        QCOMPARE(saved.value("VacManager/Channel0/Enable").toBool(), true);
        QCOMPARE(QString::fromUtf8(saved.value("LineOut/Channel0/soundcard").toByteArray()), QStringLiteral("ALSA: lo"));
        QCOMPARE(saved.value("LineOut/Channel0/soundcard_enable").toBool(), true);
    }
}

NETTEST_GUILESS_MAIN(TestSoundFaults)
#include "tst_sound_faults.moc"
