#include "NetTestTools.h"
#include "JackProgram.h"
#include "ProgramWatch.h"
#include "SoundTestRig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

namespace {

// The headphones are recorded for this long from power on and judged from
// the third second on.
constexpr int recordSeconds = 6;
constexpr int judgedFromSecond = 3;
// Frames per JACK cycle: 21 ms, so that a client thread that a loaded
// machine (or AddressSanitizer) delays by a few milliseconds still finishes
// its cycle in time.
constexpr int jackPeriod = 1024;

// The simulated radio as a host of its own; ready once it says so.
bool startRadio(QProcess& sim, ProgramWatch& watch)
{
    return startRadioWithTone(sim, watch, 1000);
}

// One step of the program's sound trace (TARVOS2_SOUND_TRACE): "<ns> <ring>
// <step> <items> <stored>", ring "in" (receive audio into the resampler) or
// "out" (resampled audio to the sound card's callback).
struct TraceStep
{
    qint64 ns = 0;
    QByteArray ring;
    QByteArray step;
    unsigned items = 0;
    unsigned stored = 0;
};

std::vector<TraceStep> readTrace(const QString& file, unsigned long* underruns)
{
    std::vector<TraceStep> steps;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return steps;
    for (const QByteArray& line : in.readAll().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() == 2 && f[0] == "underruns")
            *underruns = f[1].toULong();
        if (f.size() != 5)
            continue;
        steps.push_back(TraceStep{f[0].toLongLong(), f[1], f[2], f[3].toUInt(), f[4].toUInt()});
    }
    return steps;
}

// The longest time between two steps of one kind in [from, to), ms, and
// where it ended.
double longestGapMs(const std::vector<TraceStep>& steps, const char* ring, const char* step, qint64 from, qint64 to,
                    qint64* at)
{
    qint64 last = -1;
    qint64 longest = 0;
    for (const TraceStep& s : steps) {
        if (s.ns < from || s.ns >= to || s.ring != ring || s.step != step)
            continue;
        if (last >= 0 && s.ns - last > longest) {
            longest = s.ns - last;
            *at = s.ns;
        }
        last = s.ns;
    }
    return double(longest) / 1e6;
}

} // namespace

class TestSoundProgram : public QObject
{
    Q_OBJECT
private slots:
    void restoredRouteOpensAndExitIsClean();
};

void TestSoundProgram::restoredRouteOpensAndExitIsClean()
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
        // The receiver in USB on its first band (whose own default is LSB),
        // so the radio's tone 1 kHz above the centre is heard at 1 kHz.
        ini.write("[SoundModul]\n"
                  "Input=@ByteArray(Unused)\n"
                  "Output=@ByteArray(JACK Audio Connection Kit: system)\n"
                  "BufferSize=2\n"
                  "Enable=true\n"
                  "\n"
                  "[Kalyx2]\n"
                  "Receiver0\\currentBand=0\n"
                  "Receiver0\\mode0=4\n");
    }

    SoundTestRig rig;
    QVERIFY(rig.prepare());
    // The headphones' process thread real-time, as under a user's server.
    QVERIFY(rig.startJack(48000, jackPeriod, true));
    QProcess sim;
    ProgramWatch watch;
    QVERIFY2(startRadio(sim, watch), watch.failure());

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TARVOS2_TEST_SECOND_INSTANCE", "yes");
    env.insert("TARVOS2_TEST_POWER_ON_MS", "1000");
    // The test ends the program once the recording is over; the timer is a
    // last resort.
    env.insert("TARVOS2_TEST_QUIT_ON_EOF", "1");
    env.insert("TARVOS2_TEST_QUIT_AFTER_MS", "1200000");
    // The hand-over's account, held against the recording below.
    const QString tracePath = rig.path("sound-trace.txt");
    env.insert("TARVOS2_SOUND_TRACE", tracePath);
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TARVOS2_PROGRAM), QStringList());
    watch.watch(program, QStringLiteral("the program"), true);
    QVERIFY2(watch.waitForSeam(program, "power on", programStartMs), watch.failure());
    // The headphones from power on.
    QStringList ports;
    QVERIFY2(watch.waitFor(QStringLiteral("the program's JACK ports"), [&] { return !(ports = programPorts()).isEmpty(); },
                           programStepMs, 50),
             watch.failure());
    const QString wav = rig.path("headphones.wav");
    QProcess rec;
    const qint64 recStartNs = monotonicNs();
    // The recorder's ring holds the whole recording: its disk thread runs
    // without real-time scheduling, and one that a loaded machine holds up
    // past a smaller ring loses samples (which jack_rec counts as overruns
    // and which would leave the file out of step).
    rec.start(QStringLiteral("jack_rec"), QStringList{"-f", wav, "-d", QString::number(recordSeconds), "-B",
                                                      QString::number(2 * recordSeconds * 48000)} +
                                              ports.mid(0, 2));
    QVERIFY(rec.waitForFinished(programStepMs));
    const qint64 recEndNs = monotonicNs();
    const QByteArray recErr = rec.readAllStandardError() + rec.readAllStandardOutput();
    program.closeWriteChannel();

    QVERIFY2(watch.waitForEnd(QStringLiteral("the program's end"), program, programStepMs), watch.failure());
    const QByteArray err = watch.err(program);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == 0, err.right(3000).constData());
    sim.terminate();
    sim.waitForFinished(5000);

    // A recording with samples lost on the recorder's side cannot be judged.
    QVERIFY2(!recErr.contains("overruns"), recErr.constData());
    // The headphones played at the paced rate while the device ran.
    QProcess sox;
    const QString raw = rig.path("headphones-rec.raw");
    sox.start("sox", {wav, "-t", "raw", "-e", "float", "-b", "32", "-c", "2", "-r", "48000", raw});
    QVERIFY(sox.waitForFinished(60000));
    QCOMPARE(sox.exitCode(), 0);
    const qint64 frames = rig.fileSize(raw) / 8;
    QVERIFY2(frames >= (recordSeconds - 1) * 48000, qPrintable(QString::number(frames)));
    // How the cycles ran: the server's count of cycles a client missed (or
    // it was late for itself) and the program's own account of its blocks.
    QByteArray streamLine;
    for (const QByteArray& line : err.split('\n'))
        if (line.contains("sound stream closed"))
            streamLine = line.trimmed();
    qInfo("jackd %s: %d missed cycles; %s", rig.jackRealtime() ? "real-time" : "without real-time",
          rig.jackMissedCycles(), streamLine.constData());
    for (const QByteArray& line : rig.jackOutput().split('\n'))
        if (line.contains("XRun"))
            qInfo("jackd: %s", line.constData());

    // From the third second after power on to the end of the recording the
    // radio's tone stands well above the rest at 1 kHz in every 4096-frame
    // slice on its own: a missed cycle, a block lost in the hand-over or a
    // gap of silence would spoil its slice.
    const size_t from = static_cast<size_t>(judgedFromSecond) * 48000;
    const std::vector<float> left = rig.leftChannel(raw, from, static_cast<size_t>(frames) - from);
    QVERIFY2(left.size() >= 2 * 48000, qPrintable(QString::number(left.size())));
    QStringList levels, frequencies, faults;
    std::vector<double> faultSeconds;
    for (size_t at = 0; at + 4096 <= left.size(); at += 4096) {
        const std::vector<float> samples(left.begin() + std::ptrdiff_t(at), left.begin() + std::ptrdiff_t(at + 4096));
        const double level = SoundTestRig::toneOverRestDb(samples, 48000, 1000);
        const double hz = SoundTestRig::frequency(samples, 48000);
        levels << QString::number(level, 'f', 0);
        frequencies << QString::number(hz, 'f', 1);
        if (level < 30.0 || std::abs(hz - 1000.0) > 2.0) {
            faultSeconds.push_back(double(from + at) / 48000.0);
            faults << QStringLiteral("%1 s: %2 dB, %3 Hz")
                          .arg(double(from + at) / 48000.0, 0, 'f', 2)
                          .arg(level, 0, 'f', 1)
                          .arg(hz, 0, 'f', 1);
        }
    }
    qInfo("from second %d on (%.2f s), tone over the rest per slice, dB: %s", judgedFromSecond,
          double(left.size()) / 48000.0, qPrintable(levels.join(' ')));
    qInfo("frequency per slice, Hz: %s", qPrintable(frequencies.join(' ')));
    QVERIFY2(levels.size() >= 20, qPrintable(QString::number(levels.size())));
    // The recorder's own account (it counts the blocks it could not keep).
    qInfo("jack_rec: %s", recErr.trimmed().constData());
    // The hand-over's trace, from the judged second on, held against the
    // recording (whose start lies between the recorder's launch and its end
    // less the recorded time).
    unsigned long underruns = 0;
    const std::vector<TraceStep> trace = readTrace(tracePath, &underruns);
    QVERIFY2(!trace.empty(), qPrintable(tracePath));
    const qint64 judgedNs = recStartNs + qint64(judgedFromSecond) * 1000000000LL;
    qInfo("recording started %.1f ms after its launch at the latest",
          double(recEndNs - recStartNs) / 1e6 - 1000.0 * recordSeconds);
    QMap<QByteArray, int> unusual;
    for (const TraceStep& t : trace)
        if (t.ns >= judgedNs && t.ns < recEndNs && t.step != "write" && t.step != "read")
            ++unusual[t.ring + " " + t.step];
    for (auto it = unusual.cbegin(); it != unusual.cend(); ++it)
        qInfo("trace from second %d: %d x %s", judgedFromSecond, it.value(), it.key().constData());
    for (const char* ring : {"in", "out"})
        for (const char* step : {"write", "read"}) {
            qint64 at = 0;
            const double gap = longestGapMs(trace, ring, step, judgedNs, recEndNs, &at);
            qInfo("trace: longest pause between %s %ss %.1f ms, ending %.3f s into the recording", ring, step, gap,
                  double(at - recStartNs) / 1e9);
        }
    qInfo("trace: %lu underruns in all", underruns);
    const qint64 startSpanNs = std::max<qint64>(0, recEndNs - recStartNs - qint64(recordSeconds) * 1000000000LL);
    for (double second : faultSeconds) {
        const qint64 centre = recStartNs + startSpanNs / 2 + qint64(second * 1e9) + 42000000;
        const qint64 reach = startSpanNs / 2 + 150000000;
        for (const TraceStep& t : trace)
            if (t.ns > centre - reach && t.ns < centre + reach && t.step != "write" && t.step != "read")
                qInfo("near the short slice at %.2f s: %.3f s %s %s %u %u", second, double(t.ns - recStartNs) / 1e9,
                      t.ring.constData(), t.step.constData(), t.items, t.stored);
    }

    // A cycle in which the sound server did not run a client at all (its
    // real-time thread held up by a loaded machine, or by the sanitizers'
    // slower program) is flagged to the stream or shows in the server's log
    // for either client; such a cycle spoils at most the two slices it
    // touches, and only that much is forgiven. Any further short slice
    // fails: a hole in the hand-over, a lost block, a producer held up longer
    // than the cushion or a slow callback is the program's own (the trace
    // above tells which). A machine so busy that the server missed cycles
    // for much of the recording still has to leave a second of good slices
    // to judge.
    const QRegularExpression flagged(QStringLiteral("(\\d+) missed by the sound system"));
    // The stream hears of a missed cycle through PortAudio's flag, which
    // does not come for every cycle the server logs as not finished by the
    // program's client: the larger of the two counts.
    const int streamMissed =
        std::max(flagged.match(QString::fromLatin1(streamLine)).captured(1).toInt(),
                 static_cast<int>(rig.jackOutput().count("client = PortAudio was not finished")));
    const int recorderMissed = static_cast<int>(rig.jackOutput().count("client = jackrec was not finished"));
    // A receive packet of the radio's that a loaded machine delivered too
    // late (or not at all) costs the audio it carried, which the program
    // counts and logs once a second: it spoils at most the two slices it
    // touches, as a missed cycle does.
    const QRegularExpression lostLine(QStringLiteral("receive packets lost (\\d+)"));
    int radioLost = 0;
    for (auto it = lostLine.globalMatch(QString::fromLatin1(err)); it.hasNext();)
        radioLost += it.next().captured(1).toInt();
    int told = 0;
    for (const QByteArray& line : err.split('\n'))
        if ((line.contains("StreamKalyx2: ") || line.contains("sound card: ")) && ++told <= 20)
            qInfo("the program: %s", line.trimmed().constData());
    const int allowed = 2 * (streamMissed + recorderMissed + radioLost);
    qInfo("%d short slices allowed for %d cycles the stream and %d the recorder missed and %d radio packets lost",
          allowed, streamMissed, recorderMissed, radioLost);
    const int good = int(levels.size() - faults.size());
    QVERIFY2(good >= 12, qPrintable(QStringLiteral("only %1 of %2 slices good: ").arg(good).arg(levels.size()) +
                                    faults.join(QStringLiteral("; "))));
    QVERIFY2(faults.size() <= allowed,
             qPrintable(QStringLiteral("%1 of %2 slices short (%3 allowed): ")
                            .arg(faults.size())
                            .arg(levels.size())
                            .arg(allowed) +
                        faults.join(QStringLiteral("; "))));
}

NETTEST_GUILESS_MAIN(TestSoundProgram)
#include "tst_sound_program.moc"
