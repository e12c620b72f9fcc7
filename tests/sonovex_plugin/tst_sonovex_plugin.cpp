/*
 * Drives the sound code against devices that a test rig sets up: ALSA devices that play into
 * files, and a JACK server. Streams are made through one SonovexControl, run with a callback that
 * supplies a tone or inspects the input, then checked by the device's own level and, for playback,
 * by the file it wrote. Other slots check the plug-in's registration and metadata. The slots share
 * the rig and the control, and QtTest runs them in the order declared, so what one leaves behind
 * is there for the next.
 */
#include "AudioDevice.h"
#include "AudioDeviceInfoAF.h"
#include "AudioDiscover.h"
#include "CountingBridge.h"
#include "InterfaceSonovex.h"
#include "Pa.h"
#include "SonovexControl.h"
#include "SonovexManager.h"
#include "SoundTestRig.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QPluginLoader>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cmath>

// QTest stores data columns as QVariant, so the vector column of peakLevel_data() needs this. It
// specialises a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(std::vector<float>)

namespace {

constexpr double pi = 3.14159265358979323846;

// Asks the control for its list on each call, so a device added by a refresh is found without any
// cache to clear. The name must match in full, with its "ALSA: " or JACK prefix; null means not
// listed.
std::shared_ptr<AudioDeviceInfo> find(SonovexControl& control, AudioMode mode, const QString& name)
{
    for (const auto& device : control.availableDevices(mode)) {
        if (device->name() == name)
            return device;
    }
    return nullptr;
}

AudioDeviceFormat format(quint64 rate, quint64 channels, quint64 frames)
{
    AudioDeviceFormat f;
    f.sampleRate = rate;
    f.channels = channels;
    f.framesPerBuffer = frames;
    return f;
}

// Plays a continuous 1 kHz tone of amplitude 0.5 at 48 kHz.
struct ToneSource
{
    // Counts frames, not samples, and runs on from block to block and from stream to stream. Both
    // counters are atomic because the test reads them while a stream is calling back.
    std::atomic<long> phase{0};
    std::atomic<int> blocks{0};

    AudioDeviceAbstract::audio_callback callback()
    {
        // The callback keeps a pointer to this object, so the source has to outlive any stream
        // that runs it.
        return [this](std::vector<float>&, std::vector<float>& out, size_t, size_t channels) {
            long n = phase.load();
            // Steps one frame at a time over interleaved samples. The bound keeps a write of all
            // channels inside the block.
            for (size_t i = 0; i + channels <= out.size(); i += channels, ++n) {
                // One period of 1 kHz at 48 kHz is 48 frames, so the remainder gives the same sine
                // with a small argument however long the stream runs. Frame 12 falls on sin(pi/2)
                // = 1, so a sample reaches the full 0.5 and the peak reads -6.02 dB.
                const float v = 0.5f * static_cast<float>(std::sin(2.0 * pi * 1000.0 * (n % 48) / 48000.0));
                for (size_t c = 0; c < channels; ++c)
                    out[i + c] = v;
            }
            // Kept for the next block, which would otherwise start the sine again and put a jump
            // at each block's edge.
            phase.store(n);
            ++blocks;
            return true;
        };
    }
};

} // namespace

// The slots' order matters: readingAgain() adds a device to the rig's ALSA configuration and
// jackServerRestarted() kills the server that probes() needs, so both come after the slots that
// expect the first state.
class TestSonovexPlugin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void devicesByMode_data();
    void devicesByMode();
    void defaultDevices();
    void pluginRegistersOnce();
    void pluginMetadata();
    void peakLevel_data();
    void peakLevel();
    void gains();
    void playback_data();
    void playback();
    void capture();
    void openFailsCleanly();
    void probes();
    void readingAgain();
    void jackServerRestarted();

private:
    // Members are initialised in this order, so the rig is obtained before the control is
    // constructed. Its prepare() runs later, in initTestCase().
    SoundTestRig& m_rig = SoundTestRig::forThisProcess();
    SonovexControl m_control;
};

void TestSonovexPlugin::initTestCase()
{
    // A failure in initTestCase() makes QtTest skip the other slots, so none runs without the rig.
    QVERIFY(m_rig.prepare());
    // A paced driver with two channels a side, for the rate probes (each
    // probe of an ALSA file device opens it with all of its 128 channels).
    QVERIFY(m_rig.startJack(48000));
}

void TestSonovexPlugin::devicesByMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("listed");
    QTest::newRow("playback lists the headphones") << 1 << "ALSA: headphones" << true;
    QTest::newRow("capture lists the two-way headphones") << 0 << "ALSA: headphones" << true;
    QTest::newRow("playback lists the playback-only cable") << 1 << "ALSA: cable" << true;
    // The mode is held as an int so that a row can carry a value outside the two directions.
    QTest::newRow("mode 5 lists nothing") << 5 << "ALSA: headphones" << false;
}

void TestSonovexPlugin::devicesByMode()
{
    QFETCH(int, mode);
    QFETCH(QString, name);
    QFETCH(bool, listed);
    const auto devices = m_control.availableDevices(static_cast<AudioMode>(mode));
    if (!listed) {
        // Wants the whole list empty, not just this name missing from it.
        QVERIFY(devices.empty());
        return;
    }
    const std::shared_ptr<AudioDeviceInfo> device = find(m_control, static_cast<AudioMode>(mode), name);
    QVERIFY2(device, qPrintable(name));
    QCOMPARE(static_cast<int>(device->mode()), mode);
    QVERIFY(device->maxChannels() > 0);
    QVERIFY(device->defaultSampleRate() > 0);
    // Listed once per direction.
    int count = 0;
    // The headphones work in both directions, so a list that mixed the two would count 2 here.
    for (const auto& d : devices)
        count += d->name() == name;
    QCOMPARE(count, 1);
}

void TestSonovexPlugin::defaultDevices()
{
    // A mode without devices still gives an object, not null: an empty name and -1 for the
    // numbers. Callers can therefore read it without a null check.
    const std::shared_ptr<AudioDeviceInfo> none = m_control.defaultDevice(static_cast<AudioMode>(7));
    QVERIFY(none);
    QCOMPARE(none->name(), QString());
    QCOMPARE(none->maxChannels(), -1);
    QCOMPARE(none->defaultSampleRate(), -1);

    const std::shared_ptr<AudioDeviceInfo> out = m_control.defaultDevice(AudioOutput);
    QVERIFY(out);
    QVERIFY(out->name().startsWith(QLatin1String("ALSA: ")));
    QCOMPARE(out->mode(), AudioOutput);
}

void TestSonovexPlugin::pluginRegistersOnce()
{
    CountingBridge bridge;
    InterfaceSonovex plugin;
    QVERIFY(!plugin.isInitialized());
    // A qobject_cast to an interface goes through qt_metacast() with the interface's id, so this
    // fixes the id a host can cast by. It is not the IID in the plug-in's metadata, which
    // pluginMetadata() checks.
    QVERIFY(plugin.qt_metacast("Kestrova.Tarvos2.new_plugin"));
    QVERIFY(!plugin.qt_metacast("Kestrova.Tarvos2.plugin"));

    plugin.initialize(bridge);
    QVERIFY(plugin.isInitialized());
    const std::shared_ptr<SonovexControlAbstract> control = SonovexManager::instance()->control();
    QVERIFY(control);
    // The repeated call must neither ask the bridge again nor replace the control that the manager
    // already holds.
    plugin.initialize(bridge);
    QCOMPARE(bridge.sonovexCalls, 1);
    QCOMPARE(SonovexManager::instance()->control(), control);

    plugin.finalize();
    QVERIFY(!plugin.isInitialized());
    QCOMPARE(SonovexManager::instance()->control(), control); // the manager keeps its copy
    QVERIFY(!control->availableDevices(AudioOutput).empty());
    // The manager is one for the whole process, so the control is taken out again before the next
    // slot.
    SonovexManager::instance()->setControl(nullptr);
}

void TestSonovexPlugin::pluginMetadata()
{
    QPluginLoader loader(QStringLiteral(SONOVEX_PLUGIN_FILE));
    // Reads the metadata embedded in the library file without creating the plug-in's object, so
    // initialize() is not involved.
    const QJsonObject meta = loader.metaData();
    QCOMPARE(meta.value("IID").toString(), QStringLiteral("Kestrova.Tarvos2.plugin"));
    QCOMPARE(meta.value("className").toString(), QStringLiteral("InterfaceSonovex"));
    // The JSON given with the plug-in's declaration sits under this key, apart from the IID and
    // class name that moc adds.
    const QJsonObject own = meta.value("MetaData").toObject();
    QCOMPARE(own.value("name").toString(), QStringLiteral("Sonovex"));
    QCOMPARE(own.value("version").toString(), QStringLiteral("0.0.1"));
    QVERIFY(own.value("dependencies").isArray());
}

void TestSonovexPlugin::peakLevel_data()
{
    QTest::addColumn<std::vector<float>>("block");
    QTest::addColumn<double>("dB");
    // Silence has no finite level in dB, so it reads as the floor of -115.
    QTest::newRow("zeros") << std::vector<float>(64, 0.0f) << -115.0;
    // The peak is the largest magnitude: 20 * log10(0.5) = -6.0206. The next row has the same peak
    // with a negative sign and must give the same level.
    QTest::newRow("0.5") << std::vector<float>{0.1f, 0.5f, -0.2f} << -6.0206;
    QTest::newRow("-0.5") << std::vector<float>{0.1f, -0.5f, 0.2f} << -6.0206;
    QTest::newRow("full scale") << std::vector<float>{1.0f} << 0.0;
}

void TestSonovexPlugin::peakLevel()
{
    QFETCH(std::vector<float>, block);
    QFETCH(double, dB);
    QVERIFY(std::fabs(AudioFramework::Pa::level(block) - dB) < 1e-3);
}

void TestSonovexPlugin::gains()
{
    AudioDeviceFormat f = format(48000, 2, 256);
    AudioFramework::AudioDevice device(f, nullptr, f, nullptr);
    // Gains are set in dB and read back as linear factors: -6 dB gives 10^(-6/20) = 0.501187, and
    // 0 dB gives 1.
    device.setOutputGain(-6);
    QVERIFY(std::fabs(device.outputGain() - 0.501187f) < 1e-5);
    device.setInputGain(0);
    QCOMPARE(device.inputGain(), 1.0f);
    // No stream has been opened, so both levels still stand at the floor.
    QCOMPARE(device.inputLevel(), -115.0f);
    QCOMPARE(device.outputLevel(), -115.0f);
}

void TestSonovexPlugin::playback_data()
{
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("peak");
    QTest::newRow("unity") << 0.0 << -6.02;
    // The tone's 0.5 times 0.501187 is 0.2506, about -12.02 dB, which the tolerance of 0.05 dB
    // accepts for this figure.
    QTest::newRow("-6 dB") << -6.0 << -12.04;
}

void TestSonovexPlugin::playback()
{
    QFETCH(double, gain);
    QFETCH(double, peak);
    const std::shared_ptr<AudioDeviceInfo> out = find(m_control, AudioOutput, "ALSA: headphones");
    QVERIFY(out);
    // Removes what an earlier row or slot wrote, which would otherwise count towards the size
    // awaited below and the peak measured.
    QFile::remove(m_rig.headphonesFile());
    AudioDeviceFormat f = format(48000, 2, 256);
    std::shared_ptr<AudioDeviceAbstract> device = m_control.make(f, nullptr, f, out);
    // Set before the open, so that the file holds no samples at unity gain. The peak taken over
    // the file would pick up even a few of them.
    device->setOutputGain(gain);
    ToneSource tone;
    QVERIFY(device->open(tone.callback()));
    QVERIFY(device->isOpen());
    // The message has to be announced before the call that prints it, and QtTest fails the slot if
    // it does not come. The refused second open must leave the first stream playing, as the wait
    // for the file shows.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("already opened"));
    QVERIFY(!device->open(tone.callback()));
    // Two seconds of audio, unpaced: a moment of wall time.
    QTRY_VERIFY_WITH_TIMEOUT(m_rig.fileSize(m_rig.headphonesFile()) >= 2 * 48000 * 8, 30000);
    // A block of 256 frames holds more than five periods of 48, so each full block contains the
    // tone's peak and it does not matter which one was measured last. The wait before it is for
    // 768000 bytes: two seconds of 48000 frames at 8 bytes, two floats each.
    const float level = device->outputLevel();
    device->close();
    QVERIFY(!device->isOpen());
    QVERIFY2(std::fabs(level - peak) < 0.05, qPrintable(QString::number(level)));

    // Checks the samples that reached the file, independently of the device's own meter, and after
    // the close so that the file no longer grows.
    const double soxPeak = SoundTestRig::soxPeakDb(m_rig.headphonesFile());
    QVERIFY2(std::fabs(soxPeak - peak) < 0.05, qPrintable(QString::number(soxPeak)));
    // One second of samples, about 1000 periods of the tone; the two seconds awaited above leave
    // enough for it.
    const std::vector<float> left = m_rig.leftChannel(m_rig.headphonesFile(), 1000, 48000);
    QCOMPARE(left.size(), size_t(48000));
    const double hz = SoundTestRig::frequency(left, 48000);
    QVERIFY2(std::fabs(hz - 1000.0) < 2.0, qPrintable(QString::number(hz)));
}

void TestSonovexPlugin::capture()
{
    const std::shared_ptr<AudioDeviceInfo> in = find(m_control, AudioInput, "ALSA: headphones");
    QVERIFY(in);
    // Asks for six channels of a device that has two. The callback and the device's own input
    // format must both report 2.
    AudioDeviceFormat f = format(48000, 6, 256);
    std::shared_ptr<AudioDeviceAbstract> device = m_control.make(f, in, f, nullptr);
    // Neither 99 is a value the checks accept, so a callback that never ran cannot pass.
    std::atomic<size_t> inChannels{99};
    std::atomic<size_t> outSize{99};
    QVERIFY(device->open([&](std::vector<float>& input, std::vector<float>& output, size_t ic, size_t) {
        inChannels = ic;
        outSize = output.size();
        return !input.empty();
    }));
    // The tone file lasts a moment of wall time at the unpaced rate: poll
    // closely until a block of it has been measured.
    QElapsedTimer clock;
    clock.start();
    float level = -115.0f;
    // Ends at the first level clearly above the -115 floor. If the 30 seconds run out instead, the
    // level is still low and the comparison after the close fails.
    while (clock.elapsed() < 30000 && level < -100.0f) {
        level = device->inputLevel();
        QThread::usleep(100);
    }
    device->close();
    QVERIFY2(std::fabs(level - (-6.02f)) < 0.05f, qPrintable(QString::number(level)));
    QCOMPARE(inChannels.load(), size_t(2));
    QCOMPARE(outSize.load(), size_t(0));
    auto* own = dynamic_cast<AudioFramework::AudioDevice*>(device.get());
    QVERIFY(own);
    QCOMPARE(own->inputFormat().channels, quint64(2));
}

void TestSonovexPlugin::openFailsCleanly()
{
    AudioDeviceFormat f = format(48000, 2, 256);
    // Making a device with neither side succeeds; it is the open that reports the failure.
    std::shared_ptr<AudioDeviceAbstract> device = m_control.make(f, nullptr, f, nullptr);
    QVERIFY(device);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("AudioDevice::open"));
    QVERIFY(!device->open([](std::vector<float>&, std::vector<float>&, size_t, size_t) { return true; }));
    QVERIFY(!device->isOpen());
    // Closing a device that never opened must do no harm and leave the level at the floor.
    device->close();
    QCOMPARE(device->outputLevel(), -115.0f);
}

void TestSonovexPlugin::probes()
{
    const std::shared_ptr<AudioDeviceInfo> in = find(m_control, AudioInput, "ALSA: headphones");
    const std::shared_ptr<AudioDeviceInfo> out = find(m_control, AudioOutput, "ALSA: headphones");
    QVERIFY(in && out);
    AudioDeviceFormat f = format(48000, 2, 256);
    std::shared_ptr<AudioDeviceAbstract> device = m_control.make(f, in, f, out);

    AudioDeviceFormat at44 = format(44100, 2, 256);
    AudioDeviceFormat at48 = format(48000, 2, 256);
    // A duplex stream has a single rate, so 44100 in with 48000 out is refused with this warning,
    // although the rig's device takes 48000 on both sides.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("input and output sampling rates must be the same"));
    QVERIFY(!device->isFormatSupported(at44, in, at48, out));
    QVERIFY(device->isFormatSupported(at48, in, at48, out));

    // The JACK server runs at 48000 Hz only: of the candidate rates exactly
    // that one is offered, for a duplex pair and for either side alone.
    const std::shared_ptr<AudioDeviceInfo> jackIn = find(m_control, AudioInput, "JACK Audio Connection Kit: system");
    const std::shared_ptr<AudioDeviceInfo> jackOut = find(m_control, AudioOutput, "JACK Audio Connection Kit: system");
    QVERIFY(jackIn && jackOut);
    QCOMPARE(jackOut->maxChannels(), 2);
    QCOMPARE(device->supportedSampleRates(jackIn, jackOut), std::vector<int>{48000});
    QCOMPARE(device->supportedSampleRates(nullptr, jackOut), std::vector<int>{48000});
    QCOMPARE(device->supportedSampleRates(jackIn, nullptr), std::vector<int>{48000});
    // With no device on either side there is nothing to probe, and the result is empty rather than
    // the full list of candidates.
    QVERIFY(device->supportedSampleRates(nullptr, nullptr).empty());
}

// A new reading of the devices while a stream plays: the stream pauses and
// goes on, a device added to ALSA's configuration is listed, a description
// read before still opens, and a reading with nothing changed does nothing.
void TestSonovexPlugin::readingAgain()
{
    // Held across the refresh on purpose: it is used again below, once the lists have been read
    // anew.
    const std::shared_ptr<AudioDeviceInfo> before = find(m_control, AudioOutput, "ALSA: headphones");
    QVERIFY(before);
    QVERIFY(!find(m_control, AudioOutput, "ALSA: hp"));
    // The result tells whether the lists changed. With the configuration untouched it must be
    // false, even on the first call here.
    QVERIFY(!m_control.refreshDevices());

    AudioDeviceFormat f = format(48000, 2, 256);
    std::shared_ptr<AudioDeviceAbstract> playing = m_control.make(f, nullptr, f, before);
    ToneSource tone;
    QVERIFY(playing->open(tone.callback()));
    // Makes sure the stream is really calling back before the devices are read again under it.
    QTRY_VERIFY(tone.blocks.load() > 10);

    QFile config(m_rig.path("asoundrc"));
    // Appending keeps the rig's existing devices, one of which is playing now.
    QVERIFY(config.open(QIODevice::Append));
    config.write(QStringLiteral("pcm.hp {\n  type file\n  slave.pcm \"null\"\n  file \"%1\"\n  format \"raw\"\n}\n")
                     .arg(m_rig.path("hp.raw"))
                     .toUtf8());
    // Closing flushes the entry to disk; the refresh that follows has to read it whole.
    config.close();
    QVERIFY(m_control.refreshDevices());
    QVERIFY(find(m_control, AudioOutput, "ALSA: hp"));
    QVERIFY(!m_control.refreshDevices());

    // The paused stream plays on.
    QVERIFY(playing->isOpen());
    QVERIFY(!playing->hasFailed());
    // Taken after the refresh, so that only blocks played since then count. At 5000 blocks, for
    // example, the wait is for more than 5010.
    const int blocks = tone.blocks.load();
    QTRY_VERIFY(tone.blocks.load() > blocks + 10);
    QVERIFY(!playing->hasFailed());
    playing->close();

    // The description of the reading before finds its device in this one.
    std::shared_ptr<AudioDeviceAbstract> again = m_control.make(f, nullptr, f, before);
    ToneSource second;
    QVERIFY(again->open(second.callback()));
    QTRY_VERIFY(second.blocks.load() > 10);
    again->close();
    // Size with the headphones' stream closed. Opening and playing the new device must not
    // truncate this file, so the last check wants at least as much.
    const qint64 played = m_rig.fileSize(m_rig.headphonesFile());
    std::shared_ptr<AudioDeviceAbstract> onNew = m_control.make(f, nullptr, f, find(m_control, AudioOutput, "ALSA: hp"));
    QVERIFY(onNew->open(second.callback()));
    // At 8 bytes a frame this is some 12500 frames, about a quarter of a second of audio.
    QTRY_VERIFY(m_rig.fileSize(m_rig.path("hp.raw")) > 100000);
    onNew->close();
    QVERIFY(m_rig.fileSize(m_rig.headphonesFile()) >= played);
}

// A JACK server that dies under a stream: the stream says it failed, its
// close is not held up, and once a server is back a stream of the same
// description plays on it.
void TestSonovexPlugin::jackServerRestarted()
{
    const std::shared_ptr<AudioDeviceInfo> jack = find(m_control, AudioOutput, "JACK Audio Connection Kit: system");
    QVERIFY(jack);
    AudioDeviceFormat f = format(48000, 2, 256);
    std::shared_ptr<AudioDeviceAbstract> stream = m_control.make(f, nullptr, f, jack);
    ToneSource tone;
    QVERIFY(stream->open(tone.callback()));
    QTRY_VERIFY(tone.blocks.load() > 10);
    QVERIFY(!stream->hasFailed());

    m_rig.killJack();
    // The loss of the server is noticed some time after the kill, so the flag is polled. The
    // stream still has to be closed before it can be opened again.
    QTRY_VERIFY_WITH_TIMEOUT(stream->hasFailed(), 30000);
    QElapsedTimer closing;
    closing.start();
    stream->close();
    // Its bound is a quarter of a second; this only catches a hang.
    QVERIFY2(closing.elapsed() < 20000, qPrintable(QString::number(closing.elapsed())));
    QVERIFY(!stream->isOpen());

    // No server: the open fails at once.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("no JACK server answers"));
    QVERIFY(!stream->open(tone.callback()));

    QVERIFY(m_rig.startJack(48000));
    // Opens the same object again, with its earlier formats and device description, now on a new
    // server process.
    QVERIFY(stream->open(tone.callback()));
    // The tone's counter still holds the blocks of the first stream, already above 10, so progress
    // is measured from here.
    const int blocks = tone.blocks.load();
    QTRY_VERIFY_WITH_TIMEOUT(tone.blocks.load() > blocks + 10, 30000);
    // The earlier failure must not stick: the flag was true before the close and has to be false
    // on the reopened stream.
    QVERIFY(!stream->hasFailed());
    stream->close();
}

// Runs the slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSonovexPlugin)
#include "tst_sonovex_plugin.moc"
