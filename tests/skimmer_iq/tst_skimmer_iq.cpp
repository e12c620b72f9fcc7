// The CW-Skimmer link's IQ output of one receiver: the band filter and
// resampler design, the sound card's callback, the worker's drop of a block
// that does not fit, the tones a device ring carries played through the
// sound-device plug-in to an ALSA file device and read back with sox, a
// device-rate change while playing, and start, stop, open failure and ring
// hand-over of the tab.

#include "Bridge.h"
#include "CircularBuffer.h"
#include "IqAnalysis.h"
#include "RenderArea.h"
#include "SkimmerControlItem.h"
#include "SkimmerIqPath.h"
#include "SonovexControl.h"
#include "SonovexControlAbstract.h"
#include "SonovexManagerAbstract.h"
#include "SoundTestRig.h"
#include "ToneWriter.h"
#include "WarningBox.h"

#include "AudioDeviceAbstract.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using Ring = CircularBuffer<Kestrova::complex<double>>;

class NamedOutput : public AudioDeviceInfo
{
public:
    explicit NamedOutput(QString name) : m_name(std::move(name)) {}
    QString name() const override { return m_name; }
    AudioMode mode() const override { return AudioOutput; }
    int maxChannels() const override { return 2; }
    int defaultSampleRate() const override { return 48000; }

private:
    QString m_name;
};

// A stream that opens or refuses as told, keeps the format it was given
// and, when it pumps, calls the callback from a thread of its own as an
// audio system would (stereo, 1024 frames, about every millisecond).
class FakeDevice : public AudioDeviceAbstract
{
public:
    bool opens = true;
    bool pump = false;
    AudioDeviceFormat format;
    std::shared_ptr<AudioDeviceInfo> output;
    int opened = 0;
    int closed = 0;
    std::atomic<int> filled{0};
    std::atomic<int> silent{0};

    ~FakeDevice() override { close(); }
    void setInputDevice(std::shared_ptr<AudioDeviceInfo>) override {}
    void setOutputDevice(std::shared_ptr<AudioDeviceInfo> device) override { output = std::move(device); }
    void setInputFormat(const AudioDeviceFormat&) override {}
    void setOutputFormat(const AudioDeviceFormat& f) override { format = f; }
    bool open(audio_callback callback) override
    {
        if (m_open || !opens)
            return false;
        m_callback = std::move(callback);
        m_open = true;
        ++opened;
        if (pump)
            m_thread = std::thread([this] {
                std::vector<float> in;
                std::vector<float> out(2048);
                while (m_open) {
                    if (m_callback(in, out, 0, 2))
                        ++filled;
                    else
                        ++silent;
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
                }
            });
        return true;
    }
    void close() override
    {
        if (!m_open)
            return;
        m_open = false;
        if (m_thread.joinable())
            m_thread.join();
        ++closed;
    }
    bool isOpen() const override { return m_open; }
    void setInputGain(double) override {}
    void setOutputGain(double) override {}
    bool isFormatSupported(AudioDeviceFormat&, std::shared_ptr<AudioDeviceInfo>, AudioDeviceFormat&,
                           std::shared_ptr<AudioDeviceInfo>) override
    {
        return true;
    }
    std::vector<int> supportedSampleRates(std::shared_ptr<AudioDeviceInfo>, std::shared_ptr<AudioDeviceInfo>) override
    {
        return {48000, 96000, 192000};
    }
    void setCwCore(std::shared_ptr<CwCoreAbstract>) override {}
    float inputLevel() override { return -115.0f; }
    float outputLevel() override { return -10.0f; }

private:
    std::atomic<bool> m_open{false};
    audio_callback m_callback;
    std::thread m_thread;
};

class FakeControl : public SonovexControlAbstract
{
public:
    std::shared_ptr<FakeDevice> device = std::make_shared<FakeDevice>();
    std::list<std::shared_ptr<AudioDeviceInfo>> availableDevices(AudioMode mode) override
    {
        if (mode != AudioOutput)
            return {};
        return {std::make_shared<NamedOutput>(QStringLiteral("fake: first")),
                std::make_shared<NamedOutput>(QStringLiteral("fake: second"))};
    }
    std::shared_ptr<AudioDeviceInfo> defaultDevice(AudioMode) override { return {}; }
    std::shared_ptr<AudioDeviceAbstract> make(AudioDeviceFormat&, std::shared_ptr<AudioDeviceInfo>, AudioDeviceFormat&,
                                              std::shared_ptr<AudioDeviceInfo>) override
    {
        return device;
    }
};

template <typename T> T* in(QWidget* w, const char* name)
{
    return w->findChild<T*>(QLatin1String(name));
}

std::vector<SkimmerIqPath::Sample> ramp(unsigned n, double from)
{
    std::vector<SkimmerIqPath::Sample> out(n);
    for (unsigned i = 0; i < n; ++i)
        out[i] = {from + i, -(from + i) - 0.5};
    return out;
}

// Lets a packet into the device ring only while everything under way, once
// resampled, still fits the output ring beside what is stored there: the
// writer then keeps the sound card's pace, and no block is dropped.
ToneWriter::Gate fitsOutput(SkimmerControlItem& item, Ring& ring, const std::atomic<double>& ratio)
{
    return [&item, &ring, &ratio](size_t packet) {
        const double underWay = double(ring.stored() + packet + SkimmerIqPath::inputBlock) * ratio.load();
        return underWay + item.iqPath().outputRing().stored() + 64.0 < double(SkimmerIqPath::outputCapacity);
    };
}

} // namespace

class tst_skimmer_iq : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void bandDesign_data();
    void bandDesign();
    void underrunWritesSilence();
    void buffersInterleaveIandQ();
    void blockThatDoesNotFitIsDropped();
    void passTakesTheRatesSetLast_data();
    void passTakesTheRatesSetLast();

    void playsTheDecimatedTone();
    void playsTheInterpolatedTone();
    void rateChangeWhilePlaying();

    void streamFormat_data();
    void streamFormat();
    void uncheckAndCheckLeavesOneWorker();
    void stopEmptiesTheLevelBar();
    void openFailureWarnsAndUnchecks_data();
    void openFailureWarnsAndUnchecks();
    void ringsHandedOverWhilePlaying();

private:
    // Plays the ring's tones until `inputs` samples went in and were
    // played, then stops; the played frames through sox.
    bool playUntil(SkimmerControlItem& item, Ring& ring, ToneWriter& writer, unsigned long long inputs);
    std::vector<iq::Sample> readBack(int rate);

    SoundTestRig m_rig;
    QWidget m_mainWindow;
};

void tst_skimmer_iq::initTestCase()
{
    QVERIFY(m_rig.prepare());
    qApp->setProperty("AppMainWindow", QVariant::fromValue(reinterpret_cast<qulonglong>(&m_mainWindow)));
}

void tst_skimmer_iq::cleanup()
{
    Bridge::instance()->sonovexManager().setControl(nullptr);
}

// ---- the design ---------------------------------------------------------------

void tst_skimmer_iq::bandDesign_data()
{
    QTest::addColumn<double>("device");
    QTest::addColumn<double>("output");
    QTest::addColumn<bool>("decimating");
    QTest::addColumn<double>("edge");
    // +-0.45 of the smaller rate, in cycles per sample of the larger one.
    QTest::newRow("312500 to 48000") << 312500.0 << 48000.0 << true << 0.45 * 48000.0 / 312500.0;
    QTest::newRow("78125 to 192000") << 78125.0 << 192000.0 << false << 0.45 * 78125.0 / 192000.0;
    QTest::newRow("39062.5 to 96000") << 39062.5 << 96000.0 << false << 0.45 * 39062.5 / 96000.0;
    QTest::newRow("equal rates") << 48000.0 << 48000.0 << false << 0.45;
}

void tst_skimmer_iq::bandDesign()
{
    QFETCH(double, device);
    QFETCH(double, output);
    QFETCH(bool, decimating);
    QFETCH(double, edge);
    SkimmerIqPath path;
    path.setOutputRate(output);
    path.setDeviceRate(device);
    QCOMPARE(path.decimating(), decimating);
    QVERIFY2(std::fabs(path.bandEdge() - edge) < 1e-12, qPrintable(QString::number(path.bandEdge(), 'g', 12)));
    // Below half the smaller rate, in hertz.
    QVERIFY(path.bandEdge() * std::max(device, output) < std::min(device, output) / 2.0);
}

// ---- the callback -----------------------------------------------------------------

void tst_skimmer_iq::underrunWritesSilence()
{
    SkimmerIqPath path;
    path.setDeviceRate(48000.0);
    path.setOutputRate(48000.0);
    QVERIFY(path.outputRing().write(ramp(1000, 1.0).data(), 1000));
    std::vector<float> input;
    std::vector<float> output(2048, 7.0f);
    // 1024 asked, 1000 stored: silence, the ring as it was.
    QVERIFY(!path.soundCardIO(input, output, 0, 2));
    QVERIFY(std::all_of(output.begin(), output.end(), [](float v) { return v == 0.0f; }));
    QCOMPARE(path.outputRing().stored(), 1000u);
    // The worker adds a block: the next buffer is played.
    Ring ring(4096);
    path.setRing(&ring);
    QVERIFY(ring.write(ramp(1024, 5000.0)));
    QVERIFY(path.pass());
    QVERIFY(path.outputRing().stored() >= 1024u);
    QVERIFY(path.soundCardIO(input, output, 0, 2));
    QCOMPARE(output[0], 1.0f);
    QCOMPARE(output[1], -1.5f);
    QCOMPARE(output[2 * 999], 1000.0f);
}

void tst_skimmer_iq::buffersInterleaveIandQ()
{
    SkimmerIqPath path;
    const auto samples = ramp(1024, 0.25);
    QVERIFY(path.outputRing().write(samples.data(), 1024));
    std::vector<float> input;
    std::vector<float> output(2048, 7.0f);
    QVERIFY(path.soundCardIO(input, output, 0, 2));
    QCOMPARE(output.size(), size_t(2048));
    for (size_t i = 0; i < 1024; ++i) {
        QCOMPARE(output[2 * i], float(samples[i].re));
        QCOMPARE(output[2 * i + 1], float(samples[i].im));
    }
    QCOMPARE(path.outputRing().stored(), 0u);
}

void tst_skimmer_iq::blockThatDoesNotFitIsDropped()
{
    SkimmerIqPath path;
    path.setDeviceRate(312500.0);
    path.setOutputRate(48000.0);
    const unsigned kept = SkimmerIqPath::outputCapacity - 100;
    const auto before = ramp(kept, 1.0);
    QVERIFY(path.outputRing().write(before.data(), kept));
    Ring ring(4096);
    path.setRing(&ring);
    QVERIFY(ring.write(ramp(1024, 0.0)));
    // 1024 samples at 312500 Hz make about 157 at 48000 Hz: more than fit.
    QVERIFY(path.pass());
    QCOMPARE(ring.stored(), 0u);
    QCOMPARE(path.outputRing().stored(), kept);
    std::vector<SkimmerIqPath::Sample> after(kept);
    QVERIFY(path.outputRing().read(after.data(), kept));
    for (unsigned i = 0; i < kept; ++i)
        QVERIFY(after[i].re == before[i].re && after[i].im == before[i].im);
    // Too little waiting: no pass.
    QVERIFY(ring.write(ramp(SkimmerIqPath::minimumInput - 1, 0.0)));
    QVERIFY(!path.pass());
}

// Rates set while no worker runs take effect when the design is next
// needed: whatever came between (questions, passes, other rates), a pass
// resamples from the rates set last, as a path made at those rates does.
void tst_skimmer_iq::passTakesTheRatesSetLast_data()
{
    // Steps: "d<Hz>" device rate, "o<Hz>" output rate, "q" the design's
    // questions, "p" a pass of 1024 samples. Then a pass of 1024 samples
    // at the rates set last.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<double>("device");
    QTest::addColumn<double>("output");
    QTest::newRow("set, no question") << QStringList{"d312500", "o48000"} << 312500.0 << 48000.0;
    QTest::newRow("question between the rates") << QStringList{"o48000", "q", "d312500"} << 312500.0 << 48000.0;
    QTest::newRow("device rate changed after a question")
        << QStringList{"d312500", "o48000", "q", "d78125"} << 78125.0 << 48000.0;
    QTest::newRow("output rate changed after a pass")
        << QStringList{"d48000", "o48000", "p", "o96000"} << 48000.0 << 96000.0;
    QTest::newRow("same rate set again") << QStringList{"d312500", "o48000", "q", "d312500"} << 312500.0 << 48000.0;
    QTest::newRow("never set") << QStringList{} << 44100.0 << 48000.0;
}

void tst_skimmer_iq::passTakesTheRatesSetLast()
{
    QFETCH(QStringList, steps);
    QFETCH(double, device);
    QFETCH(double, output);
    Ring ring(8192);
    const auto onePass = [&ring](SkimmerIqPath& path) {
        path.outputRing().clear();
        if (!ring.write(ramp(1024, 0.0)) || !path.pass())
            return std::vector<SkimmerIqPath::Sample>();
        std::vector<SkimmerIqPath::Sample> made(path.outputRing().stored());
        path.outputRing().read(made.data(), unsigned(made.size()));
        return made;
    };
    SkimmerIqPath path;
    path.setRing(&ring);
    for (const QString& step : steps) {
        if (step.startsWith('d'))
            path.setDeviceRate(step.mid(1).toDouble());
        else if (step.startsWith('o'))
            path.setOutputRate(step.mid(1).toDouble());
        else if (step == "q")
            QVERIFY(path.bandEdge() > 0.0 || path.decimating());
        else if (step == "p")
            QVERIFY(!onePass(path).empty());
    }
    QCOMPARE(path.decimating(), device > output);
    QVERIFY(std::fabs(path.bandEdge() - 0.45 * std::min(device, output) / std::max(device, output)) < 1e-12);
    // A path made at those rates alone, its history as empty: the same
    // samples (the path above had its filters emptied by prepare()).
    path.prepare();
    const auto made = onePass(path);
    Ring freshRing(8192);
    SkimmerIqPath fresh;
    fresh.setDeviceRate(device);
    fresh.setOutputRate(output);
    fresh.setRing(&freshRing);
    QVERIFY(freshRing.write(ramp(1024, 0.0)));
    QVERIFY(fresh.pass());
    std::vector<SkimmerIqPath::Sample> expected(fresh.outputRing().stored());
    fresh.outputRing().read(expected.data(), unsigned(expected.size()));
    QVERIFY(!expected.empty());
    QCOMPARE(made.size(), expected.size());
    for (size_t i = 0; i < made.size(); ++i)
        QVERIFY2(made[i].re == expected[i].re && made[i].im == expected[i].im, qPrintable(QString::number(i)));
    // About 1024 * output / device samples of the 1024.
    QVERIFY(std::fabs(double(made.size()) - 1024.0 * output / device) < 3.0);
}

// ---- played through the sound-device plug-in ------------------------------------

bool tst_skimmer_iq::playUntil(SkimmerControlItem& item, Ring& ring, ToneWriter& writer, unsigned long long inputs)
{
    if (!QTest::qWaitFor([&] { return writer.written() >= inputs; }, 180000))
        return false;
    writer.pause(true);
    // Everything read and played (the callback takes whole buffers).
    const bool drained = QTest::qWaitFor(
        [&] {
            return ring.stored() < SkimmerIqPath::minimumInput && item.iqPath().outputRing().stored() < 1024u;
        },
        180000);
    writer.pause(false);
    return drained;
}

std::vector<iq::Sample> tst_skimmer_iq::readBack(int rate)
{
    const auto frames = iq::playedFrames(m_rig.headphonesFile());
    const QString compact = m_rig.path(QStringLiteral("played.raw"));
    if (!iq::writeRaw(compact, frames))
        return {};
    QString why;
    std::vector<iq::Sample> samples = iq::soxRead(compact, rate, &why);
    if (samples.size() != frames.size())
        qWarning() << "sox read" << samples.size() << "of" << frames.size() << "frames:" << why;
    return samples;
}

void tst_skimmer_iq::playsTheDecimatedTone()
{
    Bridge::instance()->sonovexManager().setControl(std::make_shared<SonovexControl>());
    SkimmerControlItem item(0, nullptr);
    auto* outputs = in<QComboBox>(&item, "cbPaOut");
    outputs->setCurrentIndex(outputs->findText(QStringLiteral("ALSA: headphones")));
    QVERIFY(outputs->currentIndex() >= 0);
    in<QComboBox>(&item, "cbPaSampleRate")->setCurrentIndex(0);
    Ring ring(1 << 16);
    item.setRingBuffer(&ring);
    item.setSampleRateDev(312500.0);
    QFile::remove(m_rig.headphonesFile());
    in<QCheckBox>(&item, "chbEnable")->setChecked(true);
    QVERIFY(item.iqPath().running());
    // The worker has emptied the ring: what goes in now is played.
    QTRY_COMPARE_WITH_TIMEOUT(item.iqPath().workers(), 1, 60000);
    // +10 kHz in the band, +35 kHz outside it (it would fold to -13 kHz).
    std::atomic<double> ratio{48000.0 / 312500.0};
    ToneWriter writer(&ring, 312500.0, {{10000.0, 0.25}, {35000.0, 0.25}}, fitsOutput(item, ring, ratio));
    QCOMPARE(item.soundFormat().sampleRate, quint64(48000));
    QCOMPARE(item.soundFormat().channels, quint64(2));
    QCOMPARE(item.soundFormat().framesPerBuffer, quint64(1024));
    QVERIFY(playUntil(item, ring, writer, 200000));
    in<QCheckBox>(&item, "chbEnable")->setChecked(false);
    writer.stop();
    QVERIFY(!item.iqPath().running());

    const std::vector<iq::Sample> s = readBack(48000);
    const size_t skip = 4096, n = 16384;
    QVERIFY2(s.size() >= skip + n, qPrintable(QString::number(s.size())));
    const double tone = iq::amplitude(s, skip, n, 48000.0, 10000.0);
    const double folded = iq::amplitude(s, skip, n, 48000.0, 35000.0 - 48000.0);
    qInfo("312500 -> 48000 Hz, %zu frames played: +10 kHz at %+.3f dB, +35 kHz (at -13 kHz) %.1f dB below it",
          s.size(), iq::db(tone / 0.25), -iq::db(folded / tone));
    QVERIFY2(std::fabs(iq::db(tone / 0.25)) <= 0.5, qPrintable(QString::number(iq::db(tone / 0.25))));
    QVERIFY2(iq::db(folded / tone) <= -60.0, qPrintable(QString::number(iq::db(folded / tone))));
    // I on the left, Q on the right: the tone lies above the centre, not
    // below it.
    QVERIFY(iq::db(iq::amplitude(s, skip, n, 48000.0, -10000.0) / tone) <= -60.0);
}

void tst_skimmer_iq::playsTheInterpolatedTone()
{
    Bridge::instance()->sonovexManager().setControl(std::make_shared<SonovexControl>());
    SkimmerControlItem item(0, nullptr);
    auto* outputs = in<QComboBox>(&item, "cbPaOut");
    outputs->setCurrentIndex(outputs->findText(QStringLiteral("ALSA: headphones")));
    QVERIFY(outputs->currentIndex() >= 0);
    in<QComboBox>(&item, "cbPaSampleRate")->setCurrentIndex(1);
    Ring ring(1 << 16);
    item.setRingBuffer(&ring);
    item.setSampleRateDev(39062.5);
    QFile::remove(m_rig.headphonesFile());
    in<QCheckBox>(&item, "chbEnable")->setChecked(true);
    QVERIFY(item.iqPath().running());
    QTRY_COMPARE_WITH_TIMEOUT(item.iqPath().workers(), 1, 60000);
    std::atomic<double> ratio{96000.0 / 39062.5};
    ToneWriter writer(&ring, 39062.5, {{10000.0, 0.25}}, fitsOutput(item, ring, ratio));
    QCOMPARE(item.soundFormat().sampleRate, quint64(96000));
    QVERIFY(playUntil(item, ring, writer, 40000));
    in<QCheckBox>(&item, "chbEnable")->setChecked(false);
    writer.stop();

    const std::vector<iq::Sample> s = readBack(96000);
    const size_t skip = 8192, n = 16384;
    QVERIFY2(s.size() >= skip + n, qPrintable(QString::number(s.size())));
    const double tone = iq::amplitude(s, skip, n, 96000.0, 10000.0);
    qInfo("39062.5 -> 96000 Hz, %zu frames played: +10 kHz at %+.3f dB, images %.1f and %.1f dB below it",
          s.size(), iq::db(tone / 0.25), -iq::db(iq::amplitude(s, skip, n, 96000.0, 10000.0 - 39062.5) / tone),
          -iq::db(iq::amplitude(s, skip, n, 96000.0, 10000.0 + 39062.5 - 96000.0) / tone));
    QVERIFY2(std::fabs(iq::db(tone / 0.25)) <= 0.5, qPrintable(QString::number(iq::db(tone / 0.25))));
    // The images of the device rate: 10 kHz - 39062.5 Hz, and 10 kHz +
    // 39062.5 Hz folded at 96 kHz.
    for (const double image : {10000.0 - 39062.5, 10000.0 + 39062.5 - 96000.0}) {
        const double level = iq::db(iq::amplitude(s, skip, n, 96000.0, image) / tone);
        QVERIFY2(level <= -60.0, qPrintable(QString("%1 Hz: %2 dB").arg(image).arg(level)));
    }
}

void tst_skimmer_iq::rateChangeWhilePlaying()
{
    Bridge::instance()->sonovexManager().setControl(std::make_shared<SonovexControl>());
    SkimmerControlItem item(0, nullptr);
    auto* outputs = in<QComboBox>(&item, "cbPaOut");
    outputs->setCurrentIndex(outputs->findText(QStringLiteral("ALSA: headphones")));
    QVERIFY(outputs->currentIndex() >= 0);
    in<QComboBox>(&item, "cbPaSampleRate")->setCurrentIndex(0);
    Ring ring(1 << 16);
    item.setRingBuffer(&ring);
    item.setSampleRateDev(312500.0);
    QFile::remove(m_rig.headphonesFile());
    in<QCheckBox>(&item, "chbEnable")->setChecked(true);
    QTRY_COMPARE_WITH_TIMEOUT(item.iqPath().workers(), 1, 60000);
    std::atomic<double> ratio{48000.0 / 312500.0};
    ToneWriter writer(&ring, 312500.0, {{10000.0, 0.25}, {35000.0, 0.25}}, fitsOutput(item, ring, ratio));
    QVERIFY(playUntil(item, ring, writer, 200000));
    // The device goes to 78125 Hz while the output plays.
    writer.pause(true);
    item.setSampleRateDev(78125.0);
    writer.setRate(78125.0);
    ratio = 48000.0 / 78125.0;
    writer.pause(false);
    QVERIFY(item.iqPath().decimating());
    QVERIFY(std::fabs(item.iqPath().bandEdge() - 0.45 * 48000.0 / 78125.0) < 1e-12);
    const unsigned long long before = writer.written();
    QVERIFY(playUntil(item, ring, writer, before + 100000));
    in<QCheckBox>(&item, "chbEnable")->setChecked(false);
    writer.stop();

    const std::vector<iq::Sample> s = readBack(48000);
    const size_t skip = 4096, n = 16384;
    QVERIFY2(s.size() >= skip + 3 * n, qPrintable(QString::number(s.size())));
    const double first = iq::amplitude(s, skip, n, 48000.0, 10000.0);
    const size_t last = s.size() - n;
    const double second = iq::amplitude(s, last, n, 48000.0, 10000.0);
    qInfo("312500 then 78125 Hz: +10 kHz at %+.3f dB before, %+.3f dB after; +35 kHz %.1f dB below after",
          iq::db(first / 0.25), iq::db(second / 0.25),
          -iq::db(iq::amplitude(s, last, n, 48000.0, 35000.0 - 48000.0) / second));
    QVERIFY2(std::fabs(iq::db(first / 0.25)) <= 0.5, qPrintable(QString::number(iq::db(first / 0.25))));
    QVERIFY2(std::fabs(iq::db(second / first)) <= 0.5, qPrintable(QString::number(iq::db(second / first))));
    // At 78125 Hz the 35 kHz tone lies inside the device's band; the new
    // filter keeps it from folding to -13 kHz.
    const double folded = iq::amplitude(s, last, n, 48000.0, 35000.0 - 48000.0);
    QVERIFY2(iq::db(folded / second) <= -60.0, qPrintable(QString::number(iq::db(folded / second))));
}

// ---- the tab's start and stop -------------------------------------------------------

void tst_skimmer_iq::streamFormat_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<quint64>("rate");
    QTest::newRow("48 kHz") << 0 << quint64(48000);
    QTest::newRow("96 kHz") << 1 << quint64(96000);
    QTest::newRow("192 kHz") << 2 << quint64(192000);
}

void tst_skimmer_iq::streamFormat()
{
    QFETCH(int, index);
    QFETCH(quint64, rate);
    auto control = std::make_shared<FakeControl>();
    Bridge::instance()->sonovexManager().setControl(control);
    SkimmerControlItem item(0, nullptr);
    in<QComboBox>(&item, "cbPaOut")->setCurrentIndex(1);
    in<QComboBox>(&item, "cbPaSampleRate")->setCurrentIndex(index);
    in<QCheckBox>(&item, "chbEnable")->setChecked(true);
    QCOMPARE(control->device->opened, 1);
    QCOMPARE(control->device->format.sampleRate, rate);
    QCOMPARE(control->device->format.channels, quint64(2));
    QCOMPARE(control->device->format.framesPerBuffer, quint64(1024));
    QVERIFY(control->device->output);
    QCOMPARE(control->device->output->name(), QStringLiteral("fake: second"));
    QCOMPARE(item.iqPath().outputRate(), double(rate));
    // Device and rate stay as they are while the output plays.
    QVERIFY(!in<QComboBox>(&item, "cbPaOut")->isEnabled());
    QVERIFY(!in<QComboBox>(&item, "cbPaSampleRate")->isEnabled());
    item.stopDevice();
    QVERIFY(!in<QCheckBox>(&item, "chbEnable")->isChecked());
    QVERIFY(in<QComboBox>(&item, "cbPaSampleRate")->isEnabled());
    QCOMPARE(control->device->closed, 1);
}

void tst_skimmer_iq::uncheckAndCheckLeavesOneWorker()
{
    auto control = std::make_shared<FakeControl>();
    Bridge::instance()->sonovexManager().setControl(control);
    SkimmerControlItem item(0, nullptr);
    Ring ring(1 << 14);
    item.setRingBuffer(&ring);
    auto* enable = in<QCheckBox>(&item, "chbEnable");
    enable->setChecked(true);
    enable->setChecked(false);
    enable->setChecked(true);
    QTRY_COMPARE_WITH_TIMEOUT(item.iqPath().workers(), 1, 60000);
    QCOMPARE(item.iqPath().mostWorkers(), 1);
    QCOMPARE(control->device->opened, 2);
    QCOMPARE(control->device->closed, 1);
    // A start while playing changes nothing.
    item.startDevice();
    QCOMPARE(control->device->opened, 2);
    enable->setChecked(false);
    QCOMPARE(item.iqPath().workers(), 0);
}

void tst_skimmer_iq::stopEmptiesTheLevelBar()
{
    auto control = std::make_shared<FakeControl>();
    Bridge::instance()->sonovexManager().setControl(control);
    SkimmerControlItem item(0, nullptr);
    auto* level = item.findChild<RenderArea*>();
    QVERIFY(level);
    auto* timer = item.findChild<QTimer*>(QStringLiteral("levelTimer"));
    QVERIFY(timer);
    in<QCheckBox>(&item, "chbEnable")->setChecked(true);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 33);
    // The device's -10 dB peak, raised by 20 dB, fills the bar (each tick
    // glides on towards it).
    QTRY_VERIFY_WITH_TIMEOUT(level->value() > -1.0, 60000);
    in<QCheckBox>(&item, "chbEnable")->setChecked(false);
    QVERIFY(!timer->isActive());
    QTRY_COMPARE_WITH_TIMEOUT(level->value(), -60.0, 60000);
}

void tst_skimmer_iq::openFailureWarnsAndUnchecks_data()
{
    QTest::addColumn<bool>("plugin");
    QTest::newRow("the device refuses") << true;
    QTest::newRow("no sound-device plug-in") << false;
}

void tst_skimmer_iq::openFailureWarnsAndUnchecks()
{
    QFETCH(bool, plugin);
    auto control = std::make_shared<FakeControl>();
    control->device->opens = false;
    if (plugin)
        Bridge::instance()->sonovexManager().setControl(control);
    SkimmerControlItem item(0, nullptr);
    QCOMPARE(item.soundDevice() != nullptr, plugin);
    auto* enable = in<QCheckBox>(&item, "chbEnable");
    WarningBox box;
    enable->setChecked(true);
    QCOMPARE(box.text, QStringLiteral("Failed to open sound card for CW Skimmer!"));
    QCOMPARE(box.title, QCoreApplication::applicationName());
    QVERIFY(!enable->isChecked());
    QVERIFY(!item.iqPath().running());
    QCOMPARE(item.iqPath().workers(), 0);
    QVERIFY(in<QComboBox>(&item, "cbPaOut")->isEnabled());
}

void tst_skimmer_iq::ringsHandedOverWhilePlaying()
{
    // The device host hands over new rings (and none) while the worker
    // reads and the callback plays; each old ring is freed at once. Under
    // AddressSanitizer a read of a freed ring ends the test.
    auto control = std::make_shared<FakeControl>();
    control->device->pump = true;
    Bridge::instance()->sonovexManager().setControl(control);
    SkimmerControlItem item(0, nullptr);
    item.setSampleRateDev(312500.0);
    // None at first: the worker waits for one.
    in<QCheckBox>(&item, "chbEnable")->setChecked(true);
    QVERIFY(item.iqPath().running());
    std::unique_ptr<Ring> ring;
    std::unique_ptr<ToneWriter> writer;
    for (int round = 0; round < 60; ++round) {
        auto next = std::make_unique<Ring>(1 << 14);
        auto nextWriter = std::make_unique<ToneWriter>(next.get(), 312500.0, std::vector<ToneWriter::Tone>{{1000.0, 0.5}});
        item.setRingBuffer(round % 7 == 3 ? nullptr : next.get());
        // The old ring's writer ends, then the ring goes.
        writer.reset();
        ring.reset();
        ring = std::move(next);
        writer = std::move(nextWriter);
        if (round % 5 == 0)
            item.setSampleRateDev(round % 10 == 0 ? 78125.0 : 312500.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    item.setRingBuffer(ring.get());
    QTRY_VERIFY_WITH_TIMEOUT(control->device->filled.load() > 0, 120000);
    in<QCheckBox>(&item, "chbEnable")->setChecked(false);
    writer.reset();
    QCOMPARE(item.iqPath().workers(), 0);
    QVERIFY(control->device->silent.load() > 0);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    tst_skimmer_iq test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_skimmer_iq.moc"
