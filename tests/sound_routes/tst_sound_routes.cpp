#include "SonovexControl.h"
#include "SonovexManager.h"
#include "SoundOut.h"
#include "SoundTestRig.h"
#include "LineOutDevice.h"
#include "LineOutChannelOptions.h"
#include "LogLines.h"
#include "VacChannel.h"
#include "VacManager.h"
#include "VacMessage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

#include <QLabel>
#include <QProcess>
#include <QTemporaryFile>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString alsa = QStringLiteral("ALSA: headphones");
const QString jack = QStringLiteral("JACK Audio Connection Kit: system");

// What the route's callback saw, written on the audio threads.
struct Probe
{
    std::atomic<int> blocks{0};
    std::atomic<int> blocksWithInput{0};
    std::atomic<size_t> inChannels{99};
    std::atomic<size_t> inSize{0};
    std::atomic<size_t> outSize{0};
    float value = 0.5f;

    AudioDeviceAbstract::audio_callback callback()
    {
        return [this](std::vector<float>& in, std::vector<float>& out, size_t ic, size_t) {
            inChannels = ic;
            outSize = out.size();
            if (!in.empty()) {
                inSize = in.size();
                ++blocksWithInput;
            }
            std::fill(out.begin(), out.end(), value);
            ++blocks;
            return true;
        };
    }
};

// The reader of the rig's "pipe" device: it reads, stops reading with the
// pipe held open (a device that blocks) or closes it (a device that went
// away), and reads again (as a new reader after a close).
class PipeReader
{
public:
    enum Mode { Reading, Stopped, Gone };

    explicit PipeReader(const QString& path) : m_path(QFile::encodeName(path))
    {
        m_thread = std::thread([this] { run(); });
    }
    ~PipeReader()
    {
        m_end = true;
        m_thread.join();
    }
    void set(Mode mode) { m_mode = mode; }

private:
    void run()
    {
        char buffer[65536];
        int fd = -1;
        while (!m_end) {
            const Mode mode = m_mode;
            if (mode == Gone && fd >= 0) {
                ::close(fd);
                fd = -1;
            }
            if (mode == Reading && fd < 0)
                fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (mode == Reading && fd >= 0 && ::read(fd, buffer, sizeof buffer) > 0)
                continue;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (fd >= 0)
            ::close(fd);
    }

    QByteArray m_path;
    std::atomic<Mode> m_mode{Reading};
    std::atomic<bool> m_end{false};
    std::thread m_thread;
};

// How many of the program's ports are connected to the JACK port `port`
// (jack_lsp -c lists each port's connections indented below it).
int programLinks(const QString& port)
{
    QProcess lsp;
    lsp.start(QStringLiteral("jack_lsp"), {QStringLiteral("-c")});
    if (!lsp.waitForFinished(10000))
        return -1;
    QString current;
    int links = 0;
    for (const QString& line : QString::fromLocal8Bit(lsp.readAllStandardOutput()).split('\n')) {
        if (!line.startsWith(' ')) {
            current = line.trimmed();
            continue;
        }
        if (current == port && line.trimmed().startsWith(QLatin1String("Tarvos2")))
            ++links;
    }
    return links;
}

// A JACK client with two capture and two playback ports ("jack_thru"): a
// sound device that can go away and come back.
class JackDevice
{
public:
    ~JackDevice() { stop(); }
    // (Again: a client whose server went away may linger.)
    bool start()
    {
        stop();
        m_process.start(QStringLiteral("jack_thru"), QStringList());
        if (!m_process.waitForStarted(10000))
            return false;
        return QTest::qWaitFor([] { return programLinks(QStringLiteral("jack_thru:input_1")) >= 0 && hasPorts(); },
                               30000);
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

private:
    static bool hasPorts()
    {
        QProcess lsp;
        lsp.start(QStringLiteral("jack_lsp"), QStringList());
        return lsp.waitForFinished(10000) && lsp.readAllStandardOutput().contains("jack_thru:output_2");
    }
    QProcess m_process;
};

bool select(QComboBox* box, const QString& text)
{
    const int index = box->findText(text);
    if (index < 0)
        return false;
    box->setCurrentIndex(index);
    return true;
}

} // namespace

class TestSoundRoutes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
#ifdef JACK_AT_44100
    void refusedRateIsSaidAndTriedAgain();
#else
    void routeStreams_data();
    void routeStreams();
    void emptyCallbackPlaysSilence();
    void cableBufferChangeReopens();
    void cableRateAndGainReachTheDevice();
    void cableFailureTellsOnce();
    void failedStreamToldAndReopened_data();
    void failedStreamToldAndReopened();
    void jackRestartReopensEveryStream();
    void retryComesForwardAndSaysANewReason();
    void routesThroughDeviceEvents_data();
    void routesThroughDeviceEvents();
#endif

private:
    SoundTestRig& m_rig = SoundTestRig::forThisProcess();
    QWidget m_mainWindow;
    QDialog m_optionsDialog;
};

void TestSoundRoutes::initTestCase()
{
    QVERIFY(m_rig.prepare());
#ifdef JACK_AT_44100
    QVERIFY(m_rig.startJack(44100));
#else
    QVERIFY(m_rig.startJack(48000));
#endif
    qApp->setProperty("AppMainWindow", QVariant::fromValue(reinterpret_cast<qulonglong>(&m_mainWindow)));
    qApp->setProperty("AppMainOptions", QVariant::fromValue(reinterpret_cast<qulonglong>(&m_optionsDialog)));
    // As in the program: the plug-in registers before the routes are built.
    SonovexManager::instance()->setControl(std::make_shared<SonovexControl>());
}

void TestSoundRoutes::cleanup()
{
    SoundOut::instance()->options()->close();
    SoundOut::instance()->setCallback({});
    SoundOut::instance()->setReceiveOnly(false);
    VacManager::instance()->closeAll();
    VacMessage::setHandler({});
}

#ifdef JACK_AT_44100

void TestSoundRoutes::refusedRateIsSaidAndTriedAgain()
{
    SoundOut* route = SoundOut::instance();
    SoundOutOptions* page = route->options();
    QVERIFY(select(page->ui().cbDevicesOut, jack));
    QVERIFY(select(page->ui().cbDevicesIn, QStringLiteral("Unused")));
    QSignalSpy opened(route, &SoundOutAbstract::opened);
    Probe probe;
    route->setCallback(probe.callback());
    page->open();
    // A server at another rate is a failure like any other: said with the
    // rate where the user looks, tried again, the Enable box as the user
    // set it.
    QVERIFY(!route->isOpen());
    QVERIFY(page->ui().chbEnable->isChecked());
    QVERIFY(route->isEnable());
    QVERIFY2(route->problem().contains(QStringLiteral("44100 Hz")), qPrintable(route->problem()));
    QCOMPARE(route->statusBarWidget()->problem(), route->problem());
    QVERIFY2(page->ui().lbInfo->text().contains(QStringLiteral("44100 Hz")), qPrintable(page->ui().lbInfo->text()));
    // The tries go on (the server's rate has not changed).
    QTest::qWait(2 * StreamRetry::firstDelayMs + 500);
    QVERIFY(!route->isOpen());
    QVERIFY(page->ui().chbEnable->isChecked());
    QCOMPARE(opened.count(), 0);
    // Unchecked, the route tries nothing more and says nothing is wrong.
    page->close();
    QVERIFY(route->problem().isEmpty());
}

#else

void TestSoundRoutes::routeStreams_data()
{
    QTest::addColumn<QString>("mic");
    QTest::addColumn<QString>("phones");
    QTest::addColumn<bool>("receiveOnly");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("micChannels");
    QTest::newRow("same driver: one duplex stream") << alsa << alsa << false << 0 << 2;
    QTest::newRow("ALSA microphone, JACK headphones: two streams") << alsa << jack << false << 1 << 2;
    QTest::newRow("microphone unused") << QStringLiteral("Unused") << alsa << false << 0 << 0;
    QTest::newRow("receive-only drops the microphone") << alsa << alsa << true << 0 << 0;
}

void TestSoundRoutes::routeStreams()
{
    QFETCH(QString, mic);
    QFETCH(QString, phones);
    QFETCH(bool, receiveOnly);
    QFETCH(int, mode);
    QFETCH(int, micChannels);

    SoundOut* route = SoundOut::instance();
    SoundOutOptions* page = route->options();
    route->setReceiveOnly(receiveOnly);
    if (!receiveOnly)
        QVERIFY(select(page->ui().cbDevicesIn, mic));
    QVERIFY(select(page->ui().cbDevicesOut, phones));
    QVERIFY(select(page->ui().cbBufferSize, QStringLiteral("512 samples")));
    QSignalSpy opened(route, &SoundOutAbstract::opened);
    QSignalSpy enabled(route, &SoundOut::enableChanged);

    Probe probe;
    route->setCallback(probe.callback());
    page->open();
    QVERIFY(route->isOpen());
    QCOMPARE(opened.count(), 1);
    QCOMPARE(enabled.count(), 1);
    QCOMPARE(route->mode(), mode);
    QCOMPARE(route->format().sampleRate, quint64(48000));
    QCOMPARE(route->format().channels, quint64(2));
    QCOMPARE(route->format().framesPerBuffer, quint64(512));

    QTRY_VERIFY_WITH_TIMEOUT(probe.blocks >= 20, 30000);
    if (micChannels > 0)
        QTRY_VERIFY_WITH_TIMEOUT(probe.blocksWithInput > 0, 30000);
    route->close();
    QVERIFY(!route->isOpen());
    QCOMPARE(probe.inChannels.load(), size_t(micChannels));
    QCOMPARE(probe.outSize.load(), size_t(512 * 2));
    if (micChannels > 0)
        QCOMPARE(probe.inSize.load(), size_t(512 * micChannels));
    else
        QCOMPARE(probe.blocksWithInput.load(), 0);
    QCOMPARE(page->ui().cbDevicesIn->isHidden(), receiveOnly);
}

void TestSoundRoutes::emptyCallbackPlaysSilence()
{
    SoundOut* route = SoundOut::instance();
    SoundOutOptions* page = route->options();
    QVERIFY(select(page->ui().cbDevicesIn, QStringLiteral("Unused")));
    QVERIFY(select(page->ui().cbDevicesOut, jack));
    Probe probe;
    route->setCallback(probe.callback());
    QSignalSpy levels(page, &SoundOutOptions::outputSignalLevel);
    page->open();
    QVERIFY(route->isOpen());
    QTRY_VERIFY_WITH_TIMEOUT(!levels.isEmpty() && std::fabs(levels.last().at(0).toFloat() + 6.02f) < 0.05f, 30000);

    // The device plug-in detaches: the route stays open and goes silent.
    route->setCallback({});
    QVERIFY(route->isOpen());
    QVERIFY(page->ui().chbEnable->isChecked());
    levels.clear();
    QTRY_VERIFY_WITH_TIMEOUT(!levels.isEmpty() && levels.last().at(0).toFloat() <= -114.9f, 30000);
    QVERIFY(route->isOpen());
}

// The headphones' device goes away (its pipe's reader closes it) or blocks
// (the reader stops): the route says so on the status bar and on its page,
// keeps its Enable box, and once the device takes samples again it opens it
// again and says nothing more.
void TestSoundRoutes::failedStreamToldAndReopened_data()
{
    QTest::addColumn<bool>("gone");
    QTest::newRow("device goes away") << true;
    QTest::newRow("device blocks") << false;
}

void TestSoundRoutes::failedStreamToldAndReopened()
{
    QFETCH(bool, gone);
    // As the program: a write into a pipe without reader fails, it does not
    // end the process.
    std::signal(SIGPIPE, SIG_IGN);
    const QString fifo = m_rig.path(QStringLiteral("pipe.fifo"));
    QFile::remove(fifo);
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    PipeReader reader(fifo);

    SoundOut* route = SoundOut::instance();
    SoundOutOptions* page = route->options();
    QVERIFY(select(page->ui().cbDevicesIn, QStringLiteral("Unused")));
    QVERIFY(select(page->ui().cbDevicesOut, QStringLiteral("ALSA: pipe")));
    Probe probe;
    route->setCallback(probe.callback());
    page->open();
    QVERIFY(route->isOpen());
    QTRY_VERIFY_WITH_TIMEOUT(probe.blocks >= 20, 30000);
    QVERIFY(route->problem().isEmpty());
    QSignalSpy enabled(route, &SoundOut::enableChanged);

    reader.set(gone ? PipeReader::Gone : PipeReader::Stopped);
    QTRY_VERIFY_WITH_TIMEOUT(!route->problem().isEmpty(), 30000);
    QVERIFY2(route->problem().contains(QStringLiteral("ALSA: pipe stopped")), qPrintable(route->problem()));
    QCOMPARE(route->statusBarWidget()->problem(), route->problem());
    QCOMPARE(route->statusBarWidget()->headphone()->toolTip(), route->problem());
    QVERIFY2(page->ui().lbInfo->text().contains(QStringLiteral("ALSA: pipe stopped")),
             qPrintable(page->ui().lbInfo->text()));
    QVERIFY(!route->isOpen());
    QVERIFY(page->ui().chbEnable->isChecked());
    QVERIFY(enabled.isEmpty());

    // The route's tries meanwhile (the pipe without a reader blocks their
    // open, or the blocked close of the stream before holds them back).
    QTest::qWait(3000);
    reader.set(PipeReader::Reading);
    const int before = probe.blocks;
    QTRY_VERIFY_WITH_TIMEOUT(route->isOpen() && route->problem().isEmpty(), 90000);
    QTRY_VERIFY_WITH_TIMEOUT(probe.blocks >= before + 20, 30000);
    QVERIFY(route->statusBarWidget()->problem().isEmpty());
    QVERIFY(!page->ui().lbInfo->text().contains(QStringLiteral("stopped")));
    route->close();
}

void TestSoundRoutes::cableBufferChangeReopens()
{
    VacManager* manager = VacManager::instance();
    auto channel = std::static_pointer_cast<VacChannel>(manager->channel(0));
    QVERIFY(channel);
    VacChannelOptions* page = channel->options();
    QVERIFY(select(page->ui().cbDevicesRx, jack));
    QVERIFY(select(page->ui().cbDevicesTx, QStringLiteral("Unused")));
    page->ui().cbSampleRate->setCurrentIndex(5);
    page->ui().cbBufferSize->setCurrentIndex(0);
    QSignalSpy changes(manager, &VacManager::channelOpenChanged);
    page->open();
    QVERIFY(channel->isOpen());
    QCOMPARE(changes.count(), 1);

    QStringList order;
    connect(channel.get(), &VacAbstract::closed, this, [&] { order << "closed"; });
    connect(channel.get(), &VacAbstract::opened, this, [&] { order << "opened"; });
    connect(channel.get(), &VacAbstract::bufferSizeChanged, this, [&](uint n) { order << QString::number(n); });
    QVERIFY(select(page->ui().cbBufferSize, QStringLiteral("1024 samples")));
    QCOMPARE(order, (QStringList{"closed", "1024", "opened"}));
    QVERIFY(channel->isOpen());
    QCOMPARE(channel->format().framesPerBuffer, quint64(1024));
    QVERIFY(page->ui().chbEnable->isChecked());
    channel->disconnect(this);
}

void TestSoundRoutes::cableRateAndGainReachTheDevice()
{
    auto channel = std::static_pointer_cast<VacChannel>(VacManager::instance()->channel(0));
    VacChannelOptions* page = channel->options();
    QVERIFY(select(page->ui().cbDevicesRx, QStringLiteral("ALSA: cable")));
    QVERIFY(select(page->ui().cbDevicesTx, QStringLiteral("Unused")));
    QVERIFY(select(page->ui().cbSampleRate, QStringLiteral("22.050 kHz")));
    page->ui().sbRxGain->setValue(-6);
    Probe probe;
    probe.value = 1.0f;
    channel->setCallback(probe.callback());
    QFile::remove(m_rig.cableFile());
    QSignalSpy levels(page, &VacChannelOptions::rxSignalLevel);
    page->open();
    QVERIFY(channel->isOpen());
    QCOMPARE(channel->format().sampleRate, quint64(22050));
    QTRY_VERIFY_WITH_TIMEOUT(!levels.isEmpty() && levels.last().at(0).toFloat() > -100.0f, 30000);
    const float level = levels.last().at(0).toFloat();
    channel->close();
    QVERIFY(!page->ui().chbEnable->isChecked());
    QVERIFY2(std::fabs(level + 6.02f) < 0.05f, qPrintable(QString::number(level)));
    QCOMPARE(SoundTestRig::soxRate(m_rig.cableFile()), 22050);
    page->ui().sbRxGain->setValue(0);
}

void TestSoundRoutes::cableFailureTellsOnce()
{
    auto channel = std::static_pointer_cast<VacChannel>(VacManager::instance()->channel(0));
    VacChannelOptions* page = channel->options();
    QStringList messages;
    QWidget* parent = nullptr;
    VacMessage::setHandler([&](QWidget* p, const QString& title, const QString& text) {
        parent = p;
        messages << title + "|" + text;
    });
    // One stream cannot join two drivers.
    QVERIFY(select(page->ui().cbDevicesRx, QStringLiteral("ALSA: cable")));
    QVERIFY(select(page->ui().cbDevicesTx, jack));
    QSignalSpy changes(VacManager::instance(), &VacManager::channelOpenChanged);
    QSignalSpy opened(channel.get(), &VacAbstract::opened);
    page->open();
    QVERIFY(!channel->isOpen());
    QVERIFY(!page->ui().chbEnable->isChecked());
    QCOMPARE(messages, QStringList{QCoreApplication::applicationName() + "|Failed to open VAC device!"});
    QCOMPARE(parent, &m_mainWindow);
    QCOMPARE(opened.count(), 0);
    QCOMPARE(changes.count(), 0);
}

// The JACK server killed under the headphones, a cable channel and a
// line-out sink, then started again: each says its stream stopped where the
// user looks (the status bar, the cable's page, the line-out device's tool
// tip), stays enabled, and plays again on the new server by itself.
void TestSoundRoutes::jackRestartReopensEveryStream()
{
    SoundOut* route = SoundOut::instance();
    SoundOutOptions* page = route->options();
    QVERIFY(select(page->ui().cbDevicesIn, QStringLiteral("Unused")));
    QVERIFY(select(page->ui().cbDevicesOut, jack));
    Probe phones;
    route->setCallback(phones.callback());
    page->open();
    QVERIFY(route->isOpen());

    auto channel = std::static_pointer_cast<VacChannel>(VacManager::instance()->channel(0));
    VacChannelOptions* cablePage = channel->options();
    QVERIFY(select(cablePage->ui().cbDevicesRx, jack));
    QVERIFY(select(cablePage->ui().cbDevicesTx, QStringLiteral("Unused")));
    QVERIFY(select(cablePage->ui().cbSampleRate, QStringLiteral("48 kHz")));
    Probe cable;
    channel->setCallback(cable.callback());
    cablePage->open();
    QVERIFY(channel->isOpen());

    QWidget lineOutPage;
    auto* lineOutBox = new QComboBox(&lineOutPage);
    lineOutBox->setObjectName(QStringLiteral("cbDevicesOut"));
    LineOutDevice lineOut(&lineOutPage, nullptr);
    QVERIFY(select(lineOutBox, jack));
    Probe line;
    QVERIFY(lineOut.open(line.callback()));

    const auto allPlay = [&] {
        const int a = phones.blocks, b = cable.blocks, c = line.blocks;
        return QTest::qWaitFor([&] { return phones.blocks > a + 10 && cable.blocks > b + 10 && line.blocks > c + 10; },
                               30000);
    };
    QVERIFY(allPlay());

    m_rig.killJack();
    const auto stopped = [](const QString& text) { return text.contains(QStringLiteral("stopped")); };
    QTRY_VERIFY_WITH_TIMEOUT(stopped(route->problem()) && stopped(cablePage->ui().lbInfo->text()) &&
                                 stopped(lineOutBox->toolTip()),
                             30000);
    QVERIFY(route->statusBarWidget()->headphone()->toolTip().contains(jack));
    QVERIFY(page->ui().chbEnable->isChecked());
    QVERIFY(cablePage->ui().chbEnable->isChecked());
    QVERIFY(channel->isOpen());
    QVERIFY(lineOut.isOpen());

    QVERIFY(m_rig.startJack(48000));
    QTRY_VERIFY_WITH_TIMEOUT(route->isOpen() && route->problem().isEmpty() &&
                                 !stopped(cablePage->ui().lbInfo->text()) && lineOutBox->toolTip().isEmpty(),
                             90000);
    QVERIFY(allPlay());
    lineOut.close();
    channel->close();
    route->close();
}

// A change the device look sees brings the next try forward (rather than
// at the end of a back-off that has grown long), and a try that fails for
// another reason than the last one said (a server back at another rate)
// is told, once.
void TestSoundRoutes::retryComesForwardAndSaysANewReason()
{
    int tries = 0;
    StreamRetry retry(QStringLiteral("test"), [&tries] {
        ++tries;
        return false;
    });
    const QString notThere = QStringLiteral("no JACK server answers");
    retry.beginAfterFailedOpen(QStringLiteral("ALSA: x"), notThere);
    QVERIFY(retry.isActive());
    QTRY_COMPARE_WITH_TIMEOUT(tries, 1, 30000);
    // The next try is due 2 s after the first.
    retry.tryNow();
    QTRY_COMPARE_WITH_TIMEOUT(tries, 2, 1000);
    QVERIFY(!retry.tellReason(notThere));
    const QString rate = QStringLiteral("the JACK server runs at 96000 Hz, not 48000 Hz");
    QVERIFY(retry.tellReason(rate));
    QVERIFY(!retry.tellReason(rate));
    QVERIFY(StreamRetry::failedText(QStringLiteral("ALSA: x"), rate).contains(rate));
    retry.stop();
    QVERIFY(!retry.tellReason(notThere));
    retry.tryNow();
    QTest::qWait(3000);
    QCOMPARE(tries, 2);
}

// Every route on one JACK device at once (headphones and microphone, a VAC
// channel's RX and TX, a line-out sink), their choices and Enable restored
// as at a start, then one event per row: the device missing at the start
// (and added), the device going away and coming back, the JACK server
// killed and started again, started again at another rate (then at the
// right one), stopped for 5 s. Each route names the device while it is
// missing, every route's ports are connected to the device once it is
// there again, and each route saves the device and its Enable as the user
// left them. A VAC channel whose open fails (its device first seen on a
// server at another rate) says so and stays closed, but keeps the user's
// Enable for the next start.
void TestSoundRoutes::routesThroughDeviceEvents_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<int>("playing"); // program ports connected to the device's first input
    QTest::addColumn<int>("taking");  // and to its first output
    QTest::newRow("device missing at the start") << "missing" << 3 << 2;
    QTest::newRow("device missing at the start, first seen at another rate") << "missing, other rate" << 2 << 1;
    QTest::newRow("device gone and back") << "gone and back" << 3 << 2;
    QTest::newRow("JACK server killed and started again") << "killed" << 3 << 2;
    QTest::newRow("JACK server started again at another rate") << "other rate" << 3 << 2;
    QTest::newRow("JACK server stopped 5 s") << "stopped" << 3 << 2;
}

void TestSoundRoutes::routesThroughDeviceEvents()
{
    QFETCH(QString, event);
    QFETCH(int, playing);
    QFETCH(int, taking);
    const QString device = QStringLiteral("JACK Audio Connection Kit: jack_thru");
    // The routes' callbacks: they outlive every stream of the row.
    Probe phones;
    Probe cable;
    Probe line;
    LogLines log;
    QStringList messages;
    VacMessage::setHandler([&](QWidget*, const QString&, const QString& text) { messages << text; });
    JackDevice thru;
    const std::shared_ptr<SonovexControlAbstract> control = SonovexManager::instance()->control();
    QVERIFY(control);
    if (!event.startsWith("missing"))
        QVERIFY(thru.start());
    control->refreshDevices();

    // What the program would have stored: every route on the device, on.
    QTemporaryFile iniFile;
    QVERIFY(iniFile.open());
    QSettings stored(iniFile.fileName(), QSettings::IniFormat);
    stored.setValue("Sound/Input", device.toUtf8());
    stored.setValue("Sound/Output", device.toUtf8());
    stored.setValue("Sound/Enable", true);
    stored.setValue("Vac/RX", device.toUtf8());
    stored.setValue("Vac/TX", device.toUtf8());
    stored.setValue("Vac/Enable", true);
    stored.setValue("LineOut/soundcard", device.toUtf8());
    stored.setValue("LineOut/soundcard_enable", true);

    SoundOut* route = SoundOut::instance();
    SoundOutOptions* page = route->options();
    // The lists as at a start: nothing of a row before kept in them.
    QVERIFY(select(page->ui().cbDevicesOut, alsa));
    QVERIFY(select(page->ui().cbDevicesIn, QStringLiteral("Unused")));
    page->reloadDevices();
    route->setCallback(phones.callback());
    stored.beginGroup("Sound");
    page->restoreState(stored);
    stored.endGroup();

    auto channel = std::static_pointer_cast<VacChannel>(VacManager::instance()->channel(0));
    VacChannelOptions* cablePage = channel->options();
    QVERIFY(select(cablePage->ui().cbDevicesRx, QStringLiteral("ALSA: cable")));
    QVERIFY(select(cablePage->ui().cbDevicesTx, QStringLiteral("Unused")));
    cablePage->reloadDevices();
    QVERIFY(select(cablePage->ui().cbSampleRate, QStringLiteral("48 kHz")));
    channel->setCallback(cable.callback());
    stored.beginGroup("Vac");
    cablePage->restoreState(stored);
    stored.endGroup();

    LineOutChannelOptions lineOutPage;
    auto* lineOutBox = lineOutPage.findChild<QComboBox*>(QStringLiteral("cbDevicesOut"));
    QVERIFY(lineOutBox);
    LineOutDevice lineOut(&lineOutPage, nullptr);
    // Every stream closed, whatever the row's end: before the callbacks go.
    struct Closer
    {
        std::function<void()> close;
        ~Closer() { close(); }
    } closer{[&] {
        lineOut.close();
        channel->close();
        channel->setCallback({});
        route->close();
        route->setCallback({});
    }};
    stored.beginGroup("LineOut");
    lineOutPage.restoreState(stored);
    stored.endGroup();
    QVERIFY(lineOut.open(line.callback()));

    // Every route on the device: three playing into its inputs (the
    // headphones, VAC RX, line out), two taking from its outputs (the
    // microphone, VAC TX).
    const auto linked = [&] {
        return programLinks(QStringLiteral("jack_thru:input_1")) == playing &&
               programLinks(QStringLiteral("jack_thru:output_1")) == taking;
    };
    const auto links = [&] {
        return QString("program ports on the device's input: %1 of %2, on its output: %3 of %4")
            .arg(programLinks(QStringLiteral("jack_thru:input_1")))
            .arg(playing)
            .arg(programLinks(QStringLiteral("jack_thru:output_1")))
            .arg(taking);
    };
    const int boundMs = 60000;

    if (event.startsWith("missing")) {
        const QStringList said = {"sound: the chosen headphones " + device + " are not there",
                                  "sound: the chosen microphone " + device + " is not there",
                                  "VAC: the chosen RX device " + device + " is not there",
                                  "VAC: the chosen TX device " + device + " is not there",
                                  "line out: the chosen device " + device + " is not there"};
        QTest::qWait(1500); // the restored Enable switches on after 1 s
        QString unsaid;
        for (const QString& line : said)
            if (log.count(line) != 1)
                unsaid += line + QString(" (said %1 times); ").arg(log.count(line));
        QVERIFY2(unsaid.isEmpty(), qPrintable(unsaid));
        if (event == "missing, other rate") {
            // The device comes on a server at another rate: every route
            // tries it and fails.
            m_rig.killJack();
            QVERIFY(m_rig.startJack(96000));
            QVERIFY(thru.start());
            QVERIFY2(QTest::qWaitFor([&] { return route->problem().contains(QStringLiteral("96000 Hz")) &&
                                                  !messages.isEmpty(); },
                                     boundMs),
                     qPrintable(route->problem() + "\n" + log.all()));
            thru.stop();
            m_rig.stopJack();
            QVERIFY(m_rig.startJack(48000));
        }
        QVERIFY(thru.start());
    } else {
        QVERIFY2(QTest::qWaitFor(linked, boundMs), qPrintable(links() + "\n" + log.all()));
        if (event == "gone and back") {
            thru.stop();
            QVERIFY2(QTest::qWaitFor([] { return programLinks(QStringLiteral("jack_thru:input_1")) <= 0; }, boundMs),
                     qPrintable(links()));
            QTest::qWait(1000);
            QVERIFY(thru.start());
        } else if (event == "killed" || event == "other rate") {
            m_rig.killJack();
            if (event == "other rate") {
                QVERIFY(m_rig.startJack(96000));
                QVERIFY(thru.start());
                QVERIFY2(QTest::qWaitFor([&] { return route->problem().contains(QStringLiteral("96000 Hz")); }, boundMs),
                         qPrintable(route->problem()));
                thru.stop();
                m_rig.stopJack();
            }
            QVERIFY(m_rig.startJack(48000));
            QVERIFY(thru.start());
        } else if (event == "stopped") {
            m_rig.pauseJack();
            QTest::qWait(5000);
            m_rig.resumeJack();
        }
    }
    QVERIFY2(QTest::qWaitFor(linked, boundMs), qPrintable(links() + "\n" + log.all()));
    if (event == "gone and back") {
        // Said once by each of the three streams, not once per port.
        const int back = log.count(QStringLiteral("JACK: the device jack_thru is back"));
        QVERIFY2(back >= 1 && back <= 3, qPrintable(log.all()));
    }
    // The routes play on.
    const int a = phones.blocks, b = cable.blocks, c = line.blocks;
    const bool cableOpen = playing == 3;
    QVERIFY2(QTest::qWaitFor([&] { return phones.blocks > a + 10 && (!cableOpen || cable.blocks > b + 10) &&
                                          line.blocks > c + 10; },
                             boundMs),
             qPrintable(QString("blocks: headphones %1, VAC %2, line out %3").arg(phones.blocks - a).arg(cable.blocks - b)
                            .arg(line.blocks - c)));

    // Saved as the user left them: the device and Enable of every route.
    QTemporaryFile savedFile;
    QVERIFY(savedFile.open());
    QSettings saved(savedFile.fileName(), QSettings::IniFormat);
    saved.beginGroup("Sound");
    page->saveState(saved);
    saved.endGroup();
    saved.beginGroup("Vac");
    cablePage->saveState(saved);
    saved.endGroup();
    saved.beginGroup("LineOut");
    lineOutPage.saveState(saved);
    saved.endGroup();
    QString lost;
    for (const char* key : {"Sound/Input", "Sound/Output", "Vac/RX", "Vac/TX", "LineOut/soundcard"})
        if (QString::fromUtf8(saved.value(key).toByteArray()) != device)
            lost += QString("%1 saved as %2; ").arg(key, QString::fromUtf8(saved.value(key).toByteArray()));
    for (const char* key : {"Sound/Enable", "Vac/Enable", "LineOut/soundcard_enable"})
        if (!saved.value(key).toBool())
            lost += QString("%1 saved off; ").arg(key);
    QVERIFY2(lost.isEmpty(), qPrintable(lost));
}

#endif

QTEST_MAIN(TestSoundRoutes)
#include "tst_sound_routes.moc"
