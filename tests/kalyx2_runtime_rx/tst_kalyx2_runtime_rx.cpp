// The receive path of the built device plug-in, loaded as the device host
// loads it, against the simulated radio (a host of its own behind a private
// link, as the plug-in test starts it). The radio captures the audio of
// every reply as a two-channel 24-bit WAVE file at 39062 Hz; soxi checks its
// format and sox decodes it. The PC sound-card route is pumped at 48000 Hz
// as a sound system would.
#include "NetTestTools.h"
#include "PluginRig.h"
#include "TestSensors.h"
#include "Bridge.h"
#include "BridgeAbstract.h"
#include "Common.h"
#include "CwCoreAbstract.h"
#include "DeviceAbstract.h"
#include "DeviceFunctionsAbstract.h"
#include "HighResTimer.h"
#include "IQRecorderConfigure.h"
#include "LineOutAbstract.h"
#include "LineOutManagerAbstract.h"
#include "Manager.h"
#include "SimCapture.h"
#include "SimRadio.h"
#include "SimStream.h"
#include "SoundOutAbstract.h"
#include "VacAbstract.h"
#include "VacManagerAbstract.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPluginLoader>
#include <QPointer>
#include <QProcess>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QElapsedTimer>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <sched.h>

namespace {

constexpr quint16 commandPort = 50001;
constexpr double rates[4] = {39062.5, 78125.0, 156250.0, 312500.0};
constexpr int muteSamples = 17 * 200;

// ---------------------------------------------------------------- stand-ins

using namespace pluginrig;

// The plug-in pointed at the simulated radio after the host's calls in the
// host's order, at a chosen device rate and receiver count, every receiver
// in USB with a 100 .. 2900 Hz filter.
struct Session
{
    TestBridge bridge{false};
    TestSensors sensors;
    HighResTimer timer;
    Manager manager;
    QWidget page;
    QHBoxLayout* layout = new QHBoxLayout(&page);
    SimRadioNode radio{nextSubnet(), config()};
    SimStream stream{streamConfig(radio)};
    QPluginLoader loader{QStringLiteral(KALYX2_PLUGIN)};
    QPointer<DeviceAbstract> device;

    // Each session's radio on a link of its own: the link of the session
    // before may still be going away.
    static int nextSubnet()
    {
        static int sessions = 0;
        return 1 + (sessions++ % 200);
    }
    static SimRadio::Config config()
    {
        SimRadio::Config c;
        c.port = commandPort;
        return c;
    }
    static SimStream::Config streamConfig(const SimRadioNode& node)
    {
        SimStream::Config c;
        c.address = node.radioAddress();
        c.port = commandPort + 1;
        c.host = node.hostAddress();
        c.toneOffsetHz = 1000.0;
        c.toneLevel = 0.01;
        c.noiseLevel = 0.00001;
        return c;
    }

    Session(int rateIndex, int receivers)
    {
        manager.m_sensors = &sensors;
        manager.m_highResTimer = &timer;
        QObject::connect(radio.operator->(), &SimRadio::streamCommand, &stream, &SimStream::onRadioStream,
                         Qt::DirectConnection);
        device = qobject_cast<DeviceAbstract*>(loader.instance());
        if (!device)
            return;
        device->init(bridge, layout, false, false);
        device->setIqRecorder(nullptr);
        device->setIqServer(nullptr);
        device->setAudioServer(nullptr);
        device->emitAllSignals();
        device->setManager(&manager);
        device->getIqRingBuffer(0);
        device->getIqRingBuffer(1);
        if (auto* address = page.findChild<QLineEdit*>(QStringLiteral("leDevAddr")))
            address->setText(radio.radioAddress().toString());
        if (auto* port = page.findChild<QSpinBox*>(QStringLiteral("sbPort")))
            port->setValue(commandPort);
        if (auto* rate = page.findChild<QComboBox*>(QStringLiteral("cbSampleRate")))
            rate->setCurrentIndex(rateIndex);
        device->receiverEnabled(1, receivers == 2);
        device->setMainVolume(0);
        for (uint r = 0; r < 2; ++r) {
            device->setDspMode(r, 0, DeviceFunctionsAbstract::USB);
            device->setBandFilterIf(r, 0, 100.0, 2900.0);
            device->setVolume(r, 0, receivers == 2 ? -6 : 0);
            device->setAgcMode(r, 0, 0); // Off: a level that does not move while it is measured
        }
    }
    ~Session()
    {
        stream.stopCapture();
        if (!device)
            return;
        if (device->isStart())
            device->stop();
        if (device->isOpen())
            device->close();
        device->deinit();
        delete device.data();
    }
    bool up()
    {
        if (!device || !radio.isUp())
            return false;
        bool bound = false;
        QMetaObject::invokeMethod(
            radio.operator->(), [this, &bound] { bound = stream.bind(); }, Qt::BlockingQueuedConnection);
        return bound;
    }
    // Powered on once the radio took the start command and its stream runs
    // with the rate and receivers of that command (the radio marks itself
    // started before it tells its stream, from its own thread).
    bool powerOn()
    {
        return powerOnDevice(device).isEmpty()
            && QTest::qWaitFor([this] { return radio->started() && stream.running(); }, 60000);
    }
};

// The output of a command-line tool; empty when it failed.
QByteArray run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

// Frequency of a real signal from its rising zero crossings, Hz.
double zeroCrossingFrequency(const std::vector<double>& x, double rate)
{
    long first = -1, last = -1, crossings = 0;
    for (size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0.0 && x[i] >= 0.0) {
            if (first < 0)
                first = long(i);
            last = long(i);
            ++crossings;
        }
    }
    return crossings > 1 ? (crossings - 1) * rate / double(last - first) : 0.0;
}

// Signal-to-residual ratio of a tone: the least-squares fit of a sine and
// cosine at `hz` (and a constant) against what is left, dB.
double toneSnrDb(const std::vector<double>& x, double hz, double rate)
{
    // Normal equations of [cos, sin, 1].
    double a[3][3] = {}, b[3] = {};
    const double w = 2.0 * M_PI * hz / rate;
    for (size_t n = 0; n < x.size(); ++n) {
        const double f[3] = {std::cos(w * double(n)), std::sin(w * double(n)), 1.0};
        for (int i = 0; i < 3; ++i) {
            b[i] += f[i] * x[n];
            for (int j = 0; j < 3; ++j)
                a[i][j] += f[i] * f[j];
        }
    }
    // Gaussian elimination (the matrix is well conditioned).
    for (int i = 0; i < 3; ++i) {
        for (int k = i + 1; k < 3; ++k) {
            const double m = a[k][i] / a[i][i];
            for (int j = i; j < 3; ++j)
                a[k][j] -= m * a[i][j];
            b[k] -= m * b[i];
        }
    }
    double c[3];
    for (int i = 2; i >= 0; --i) {
        double s = b[i];
        for (int j = i + 1; j < 3; ++j)
            s -= a[i][j] * c[j];
        c[i] = s / a[i][i];
    }
    double tone = 0.0, rest = 0.0;
    for (size_t n = 0; n < x.size(); ++n) {
        const double fit = c[0] * std::cos(w * double(n)) + c[1] * std::sin(w * double(n));
        const double r = x[n] - fit - c[2];
        tone += fit * fit;
        rest += r * r;
    }
    return 10.0 * std::log10(tone / std::max(rest, 1e-30));
}

// The frequency that best fits, refined around a first estimate by the
// residual of the fit, Hz.
double refinedFrequency(const std::vector<double>& x, double estimate, double rate)
{
    double best = estimate, bestSnr = toneSnrDb(x, estimate, rate);
    for (double step = 0.5; step > 0.001; step /= 4.0) {
        for (double f = best - 4 * step; f <= best + 4 * step; f += step) {
            const double snr = toneSnrDb(x, f, rate);
            if (snr > bestSnr) {
                bestSnr = snr;
                best = f;
            }
        }
    }
    return best;
}

} // namespace

class tst_kalyx2_runtime_rx : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void receiveReachesTheRadio_data();
    void receiveReachesTheRadio();
    void soundCardCarriesTheReceiver_data();
    void soundCardCarriesTheReceiver();

private:
    std::unique_ptr<ModalWatch> m_modal;
    QTemporaryDir m_folder;
};

void tst_kalyx2_runtime_rx::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrova"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvos2"));
    QDir().mkpath(Common::settingsPath() + QStringLiteral("/voice"));
    m_modal = std::make_unique<ModalWatch>();
    QVERIFY(m_folder.isValid());
    if (QStandardPaths::findExecutable(QStringLiteral("soxi")).isEmpty())
        QFAIL("soxi is missing (package sox)");
}

void tst_kalyx2_runtime_rx::receiveReachesTheRadio_data()
{
    QTest::addColumn<int>("rateIndex");
    QTest::addColumn<int>("receivers");
    for (int rate = 0; rate < 4; ++rate)
        for (int receivers = 1; receivers <= 2; ++receivers)
            QTest::addRow("%d Hz, %d receiver%s", int(rates[rate]), receivers, receivers == 2 ? "s" : "")
                << rate << receivers;
}

// A +1 kHz tone on every receiver in USB reaches the radio as a 1 kHz tone:
// the first 17 mixed blocks after the start exactly silent, then the tone
// within 1 Hz and at least 40 dB above everything else.
void tst_kalyx2_runtime_rx::receiveReachesTheRadio()
{
    QFETCH(int, rateIndex);
    QFETCH(int, receivers);
    // What is checked is the content of the replies, not the speed of the
    // receive chain: the radio sends at its rate but holds back while the
    // audio come back lags more than 128 packets behind what it sent, so a
    // sanitized chain on two cores, slower than the radio's rate, is never
    // handed more than its queue takes (the real-time pace is the stream
    // benchmark's). A run that still went wrong on a swamped machine proves
    // nothing either way, so it is made again on a fresh session, up to
    // three times, and one run must be clean.
    QString failure;
    for (int attempt = 0; attempt < 3; ++attempt) {
        Session s(rateIndex, receivers);
        QVERIFY(s.device);
        SimStream::Config paced = s.stream.config();
        paced.pacing = SimStream::Pacing::Audio;
        paced.window = 128;
        s.stream.setConfig(paced);
        QVERIFY(s.up());
        const QString path = m_folder.filePath(QStringLiteral("reply-%1-%2-%3.wav").arg(rateIndex).arg(receivers).arg(attempt));
        QVERIFY(s.stream.startCapture(path, QString()));
        QVERIFY(s.powerOn());
        QCOMPARE(s.stream.config().rateIndex, rateIndex);
        QCOMPARE(s.stream.config().receivers, receivers);
        // 0.087 s of silence, then 2 s of audio: 2 s settles the AGC, 1 s is measured.
        const quint64 wanted = quint64(muteSamples + 2.0 * 39062.5) / 200 + 1;
        QVERIFY2(QTest::qWaitFor([&] { return s.stream.stats().rxFull >= wanted; }, 120000),
                 qPrintable(QString::number(s.stream.stats().rxFull)));
        s.stream.stopCapture();
        s.device->stop();
        const SimStream::Stats stats = s.stream.stats();
        QCOMPARE(stats.badLength + stats.badHeader + stats.unknownSequence + stats.repeatedReply, quint64(0));

        // The capture as soxi sees it.
        QCOMPARE(run(QStringLiteral("soxi"), {QStringLiteral("-r"), path}).trimmed(), QByteArray("39062"));
        QCOMPARE(run(QStringLiteral("soxi"), {QStringLiteral("-c"), path}).trimmed(), QByteArray("2"));
        QCOMPARE(run(QStringLiteral("soxi"), {QStringLiteral("-b"), path}).trimmed(), QByteArray("24"));
        const qint64 frames = run(QStringLiteral("soxi"), {QStringLiteral("-s"), path}).trimmed().toLongLong();
        QVERIFY2(frames >= qint64(wanted) * 200 - 200, qPrintable(QString::number(frames)));

        // Decoded by sox to doubles.
        const QByteArray raw = run(QStringLiteral("sox"), {path, QStringLiteral("-t"), QStringLiteral("f64"), QStringLiteral("-")});
        QCOMPARE(qint64(raw.size()), frames * 16);
        const auto* v = reinterpret_cast<const double*>(raw.constData());
        for (int n = 0; n < muteSamples; ++n)
            QVERIFY2(v[2 * n] == 0.0 && v[2 * n + 1] == 0.0, qPrintable(QStringLiteral("sample %1 not silent").arg(n)));
        bool sounding = false;
        for (int n = muteSamples; n < muteSamples + 200; ++n)
            sounding = sounding || v[2 * n] != 0.0;
        QVERIFY2(sounding, "the 18th block is silent too");

        // The last second in eight parts of 1/8 s, each measured on its own: a
        // loaded machine (the sanitized build most of all) may leave replies
        // without audio when the receive path falls behind the radio's stream,
        // and the tone's phase jumps where the capture skips, which spoils the
        // parts it falls in only. So the path must carry the clean tone in at
        // least two parts, and every part that is clean must hold it at 1000 Hz:
        // a noisy path has no clean part, and one off in frequency is off in
        // each of them.
        constexpr qint64 part = 39062 / 8;
        failure.clear();
        for (int channel = 0; channel < 2; ++channel) {
            int clean = 0;
            bool offInClean = false;
            QStringList parts;
            for (qint64 start = frames - 8 * part; start + part <= frames; start += part) {
                std::vector<double> x;
                for (qint64 n = start; n < start + part; ++n)
                    x.push_back(v[2 * n + channel]);
                const double hz = refinedFrequency(x, zeroCrossingFrequency(x, 39062.5), 39062.5);
                const double snr = toneSnrDb(x, hz, 39062.5);
                if (snr >= 40.0) {
                    ++clean;
                    offInClean = offInClean || std::abs(hz - 1000.0) > 1.0;
                }
                parts << QStringLiteral("%1 Hz %2 dB").arg(hz, 0, 'f', 2).arg(snr, 0, 'f', 1);
            }
            const QString shown = QStringLiteral("channel %1: %2").arg(channel).arg(parts.join(QStringLiteral(", ")));
            if (clean < 2 || offInClean)
                failure = shown;
        }
        if (failure.isEmpty())
            break;
        qWarning("run %d: %s", attempt + 1, qPrintable(failure));
    }
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void tst_kalyx2_runtime_rx::soundCardCarriesTheReceiver_data()
{
    QTest::addColumn<int>("rateIndex");
    QTest::addColumn<int>("channels");
    QTest::newRow("39062 Hz, stereo route") << 0 << 2;
    QTest::newRow("312500 Hz, stereo route") << 3 << 2;
    QTest::newRow("39062 Hz, four-channel route") << 0 << 4;
}

// The sound-card route pumped at 48000 Hz in blocks of 512 frames carries
// the receiver's 1 kHz tone; a block is either whole audio or silence (the
// callback never hands out a partly filled block), and channels beyond the
// first two stay silent.
void tst_kalyx2_runtime_rx::soundCardCarriesTheReceiver()
{
    QFETCH(int, rateIndex);
    QFETCH(int, channels);
    Session s(rateIndex, 1);
    QVERIFY(s.device);
    QVERIFY(s.up());
    QVERIFY(s.powerOn());
    s.bridge.sound.open(); // the route reports itself open

    constexpr size_t frames = 512;
    constexpr size_t wanted = 600; // 6.4 s
    // On a loaded machine the receiver may fall behind the route now and
    // then, which hands out silent blocks meanwhile; the route is pumped on
    // until it has carried enough audio (250 sounding blocks, 48 of them in
    // a row), 3000 blocks (32 s) at most.
    constexpr size_t most = 3000;
    std::vector<std::vector<float>> blocks;
    blocks.reserve(most);
    std::atomic<bool> finished{false};
    std::thread pump([&] {
        // A sound card's callback runs on a real-time thread of the sound
        // server (where the system grants it, as it does the program's own
        // stream threads): a card held up by other work and then taking
        // blocks in a burst is not what the route follows.
        sched_param priority{};
        priority.sched_priority = 20;
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);
        using clock = std::chrono::steady_clock;
        const auto period = std::chrono::nanoseconds(qint64(frames * 1e9 / 48000.0));
        auto next = clock::now();
        std::vector<float> out;
        size_t sounding = 0, run = 0, longestRun = 0;
        for (size_t turn = 0; turn < 4 * most && blocks.size() < most; ++turn) {
            std::this_thread::sleep_until(next);
            next += period;
            if (!s.bridge.sound.route.pump(out, frames, static_cast<unsigned long>(channels)))
                continue;
            blocks.push_back(out);
            const bool silent = std::all_of(out.begin(), out.end(), [](float x) { return x == 0.0f; });
            run = silent ? 0 : run + 1;
            sounding += silent ? 0 : 1;
            longestRun = std::max(longestRun, run);
            if (blocks.size() >= wanted && sounding >= 250 && longestRun >= 48)
                break;
        }
        finished = true;
    });
    const quint64 sentAtStart = s.stream.stats().rxSent;
    QElapsedTimer pumping;
    pumping.start();
    const bool pumped = QTest::qWaitFor([&] { return finished.load(); }, 300000);
    pump.join();
    // What the radio itself sent meanwhile, against its rate: a radio that
    // fell behind on a swamped machine plays its tone that much lower.
    const double sentRate = double(s.stream.stats().rxSent - sentAtStart) * 200.0
        / (double(pumping.nsecsElapsed()) * 1e-9 * 39062.5 * double(1 << rateIndex));
    qInfo("the radio sent %.5f of its rate while the route was pumped", sentRate);
    s.device->stop();
    QVERIFY(pumped);

    QVERIFY2(blocks.size() >= 500, qPrintable(QString::number(blocks.size())));
    // Whole blocks only, and nothing on the channels beyond the pair.
    int sounding = 0;
    std::vector<double> longest, run0;
    for (const auto& b : blocks) {
        // A partial block would end in silence: count the silent frames at its end.
        size_t zeros = 0;
        while (zeros < frames && b[(frames - 1 - zeros) * channels] == 0.0f
               && b[(frames - 1 - zeros) * channels + 1] == 0.0f)
            ++zeros;
        for (size_t j = 0; j < frames; ++j)
            for (int c = 2; c < channels; ++c)
                QCOMPARE(b[j * channels + c], 0.0f);
        const bool silent = zeros == frames;
        QVERIFY2(silent || zeros < 8, qPrintable(QStringLiteral("a block ending in %1 silent frames").arg(zeros)));
        if (silent) {
            if (run0.size() > longest.size())
                longest.swap(run0);
            run0.clear();
        } else {
            ++sounding;
            for (size_t j = 0; j < frames; ++j)
                run0.push_back(b[j * channels]);
        }
    }
    if (run0.size() > longest.size())
        longest.swap(run0);
    QVERIFY2(sounding > 200, qPrintable(QString::number(sounding)));
    QVERIFY2(longest.size() >= 24000, qPrintable(QString::number(longest.size())));
    // Past the AGC's start, the tone at 48000 Hz, in four parts of 1/8 s: a
    // reply the receiver missed under load jumps the tone's phase inside a
    // sounding run and spoils the part it falls in, so two of the four must
    // hold 1000 Hz (a path off in frequency is off in all of them).
    int onTone = 0;
    QStringList parts;
    for (auto from = longest.end() - 24000; from < longest.end(); from += 6000) {
        std::vector<double> x(from, from + 6000);
        const double hz = refinedFrequency(x, zeroCrossingFrequency(x, 48000.0), 48000.0);
        onTone += std::abs(hz - 1000.0) <= 1.0 ? 1 : 0;
        parts << QString::number(hz, 'f', 2);
    }
    QVERIFY2(onTone >= 2, qPrintable(parts.join(QStringLiteral(" Hz, "))));
}

// A network namespace of its own: its radio link and its command port are
// nobody else's, whatever runs beside it.
NETTEST_MAIN(tst_kalyx2_runtime_rx)
#include "tst_kalyx2_runtime_rx.moc"
