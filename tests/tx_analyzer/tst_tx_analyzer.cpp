// The transmit signal analyzer: the exchange (setters, spectrum, trace
// window, its resize and three concurrent writers), the analyzer window
// (throttle, settings, sample rate) and the two OpenGL views drawn at
// 800 x 300.

#include "AudioSpectrumWidget.h"
#include "SignalAnalyzerGui.h"
#include "SignalAnalyzerManager.h"
#include "TimeSeriesWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

// Hands the tests the window's two views and lets them name the time of a read themselves, so
// throttle() can check gaps of a few milliseconds without waiting.
class SignalAnalyzerGuiTestAccess
{
public:
    static void readAt(SignalAnalyzerGui& w, qint64 ms) { w.readSpectrumAt(ms); }
    static AudioSpectrumWidget* spectrum(SignalAnalyzerGui& w) { return w.m_spectrumView; }
    static TimeSeriesWidget* time(SignalAnalyzerGui& w) { return w.m_timeView; }
};

using Access = SignalAnalyzerGuiTestAccess;
using Sample = Kestrova::complex<double>;
using Block = std::vector<Sample>;

namespace {

// Numbers the samples so that each one tells its place in the stream: ramp(5, 1) is the single
// sample {5, -5}. The imaginary part is the negated real part, which exposes swapped or mismatched
// halves. A count of 0 gives an empty block.
Block ramp(int first, int count)
{
    Block b(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        b[static_cast<std::size_t>(i)] = Sample{double(first + i), -double(first + i)};
    return b;
}

// Accepts a range of greens, so blended line edges still count. The grey background (80, 80, 80)
// fails on green, and white fails on red and blue.
bool isGreen(QRgb c)
{
    return qGreen(c) > 150 && qRed(c) < 100 && qBlue(c) < 100;
}

} // namespace

// The exchange tests build a manager of their own, while the window tests go through
// SignalAnalyzerManager::instance(), whose state outlives a test. That is why those that change
// the source or the sample rate set them back at the end.
class TestTxAnalyzer : public QObject
{
    Q_OBJECT

private slots:
    void setters_data();
    void setters();
    void spectrumExchange();
    void signalWindow_data();
    void signalWindow();
    void accumulateTime_data();
    void accumulateTime();
    void concurrentWriters();

    void throttle_data();
    void throttle();
    void settingsRead_data();
    void settingsRead();
    void settingsReadByConfigparser();
    void sampleRateReachesView();

    void levelTicks_data();
    void levelTicks();
    void frequencyTicks_data();
    void frequencyTicks();
    void spectrumPeakColumn_data();
    void spectrumPeakColumn();
    void spectrumBins_data();
    void spectrumBins();
    void timeSamples();
    void timeFullScaleReachesTop();
    void noFixedFunctionsPaintsBackground();
};

// ------------------------------------------------------------ exchange

void TestTxAnalyzer::setters_data()
{
    // "emits" is the number of signals expected from two equal calls in a row on a new manager,
    // which starts with source 0, a rate of 48000 and an FFT size of 4096. The first rate row is
    // off by one part in 1e13, which has to count as no change.
    QTest::addColumn<QString>("op");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("emits");
    QTest::newRow("same source") << "source" << 0.0 << 0;
    QTest::newRow("after modulator") << "source" << 1.0 << 1;
    QTest::newRow("rate within 1e-12") << "rate" << 48000.0 * (1 + 1e-13) << 0;
    QTest::newRow("rate 39062.5") << "rate" << 39062.5 << 1;
    QTest::newRow("same fft size") << "fft" << 4096.0 << 0;
    QTest::newRow("fft 2048") << "fft" << 2048.0 << 1;
}

void TestTxAnalyzer::setters()
{
    QFETCH(QString, op);
    QFETCH(double, value);
    QFETCH(int, emits);
    SignalAnalyzerManager x;
    QSignalSpy source(&x, &SignalAnalyzerAbstract::sourceChanged);
    QSignalSpy rate(&x, &SignalAnalyzerAbstract::txSampleRateChanged);
    QSignalSpy fft(&x, &SignalAnalyzerAbstract::txFftSizeChanged);
    if (op == "source") {
        const auto s = static_cast<SignalAnalyzerAbstract::SpectrumSource>(int(value));
        // The second, equal call has to stay silent, so a real change still gives a count of 1.
        x.setSource(s);
        x.setSource(s);
        QCOMPARE(x.source(), s);
        QCOMPARE(source.count(), emits);
    } else if (op == "rate") {
        x.setTxSampleRate(value);
        x.setTxSampleRate(value);
        QCOMPARE(rate.count(), emits);
        // QCOMPARE takes doubles this close as equal, so for the tiny deviation it is the signal
        // count above that shows the call was ignored.
        QCOMPARE(x.txSampleRate(), emits ? value : 48000.0);
        if (emits)
            QCOMPARE(rate.first().at(0).toDouble(), value);
    } else {
        x.setTxFftSize(int(value));
        x.setTxFftSize(int(value));
        QCOMPARE(fft.count(), emits);
        QCOMPARE(x.txFftSize(), int(value));
    }
    // The sum over all three spies shows that a setter does not raise another setter's signal.
    QCOMPARE(source.count() + rate.count() + fft.count(), emits);
}

void TestTxAnalyzer::spectrumExchange()
{
    SignalAnalyzerManager x;
    QSignalSpy ready(&x, &SignalAnalyzerAbstract::txSpectrumReadyRead);
    // Starts with two values to show that reading before the first write empties the caller's
    // vector instead of leaving old data in it.
    std::vector<float> out{1.0f, 2.0f};
    x.readTxSpectrum(out);
    QVERIFY(out.empty());
    // Multiples of 0.5 are exact in a float, so the vectors can be compared with == below.
    std::vector<float> in(4096);
    for (int i = 0; i < 4096; ++i)
        in[std::size_t(i)] = float(i) * 0.5f;
    x.writeTxSpectrum(in);
    // The same data again must be announced again: a write notifies even if nothing in the
    // spectrum changed.
    x.writeTxSpectrum(in);
    QCOMPARE(ready.count(), 2);
    // Reading does not use the spectrum up; the second read returns the same values. The signal
    // window behaves differently, see signalWindow().
    for (int i = 0; i < 2; ++i) {
        x.readTxSpectrum(out);
        QVERIFY(out == in);
    }
}

void TestTxAnalyzer::signalWindow_data()
{
    // The lengths lie around the initial window of 4096 samples: nothing, a small part, exactly
    // one window, one sample too many, and more than two windows in one write.
    QTest::addColumn<int>("block");
    QTest::newRow("3 samples") << 3;
    QTest::newRow("empty block") << 0;
    QTest::newRow("one window") << 4096;
    QTest::newRow("one more than a window") << 4097;
    QTest::newRow("10000 samples") << 10000;
}

void TestTxAnalyzer::signalWindow()
{
    QFETCH(int, block);
    SignalAnalyzerManager x;
    Block out;
    // A manager that was never written still brings an empty block to full window length, filled
    // with zeros.
    x.readTxSignal(out);
    QCOMPARE(int(out.size()), 4096);
    for (const Sample& s : out)
        QVERIFY(s.re == 0 && s.im == 0);
    // Without a write in between the caller's samples stay.
    out.assign(4096, Sample{7, 7});
    x.readTxSignal(out);
    for (const Sample& s : out)
        QVERIFY(s.re == 7);

    // A known window first, then the block under test (numbered from 100000).
    x.writeTxSignal(ramp(0, 4096));
    x.writeTxSignal(ramp(100000, block));
    x.readTxSignal(out);
    QCOMPARE(int(out.size()), 4096);
    // The window holds the newest 4096 samples, oldest first. With a block of 3, positions 0 to
    // 4092 hold 3 to 4095 of the first ramp and the last three hold 100000 to 100002. With a block
    // of 10000 nothing older is left and the window starts at 105904.
    const int fresh = std::min(block, 4096);
    for (int i = 0; i < 4096; ++i) {
        const int older = 4096 - fresh;
        const double want = i < older ? double(fresh + i) : double(100000 + block - fresh + (i - older));
        if (out[std::size_t(i)].re != want || out[std::size_t(i)].im != -want)
            QFAIL(qPrintable(QString("sample %1: %2, wanted %3").arg(i).arg(out[std::size_t(i)].re).arg(want)));
    }
}

void TestTxAnalyzer::accumulateTime_data()
{
    // The window is the time in samples at the initial 48000 Hz, cut to a whole number and raised
    // to a power of two: 0.1 s is 4800 samples and gives 8192, while 2.5 samples count as 2 and
    // give 2. The largest window is 2^22. 100 s would be 4.8 million samples, so the call is
    // ignored and the window stays at 4096, as it does for zero, negative and non-finite times.
    QTest::addColumn<float>("seconds");
    QTest::addColumn<unsigned>("window");
    QTest::newRow("0.1 s") << 0.1f << 8192u;
    QTest::newRow("two slots") << float(2.5 / 48000) << 2u;
    QTest::newRow("2^22 slots") << float(4194304.0 / 48000) << 4194304u;
    QTest::newRow("0 ignored") << 0.0f << 4096u;
    QTest::newRow("negative ignored") << -1.0f << 4096u;
    QTest::newRow("infinite ignored") << std::numeric_limits<float>::infinity() << 4096u;
    QTest::newRow("NaN ignored") << std::numeric_limits<float>::quiet_NaN() << 4096u;
    QTest::newRow("over 2^22 ignored") << 100.0f << 4096u;
}

void TestTxAnalyzer::accumulateTime()
{
    QFETCH(float, seconds);
    QFETCH(unsigned, window);
    SignalAnalyzerManager x;
    x.setTxAccumulateTime(seconds);
    QCOMPARE(x.txSignalWindow(), window);
    // The block takes on the new length at once, even though no sample has been written yet.
    Block out;
    x.readTxSignal(out);
    QCOMPARE(unsigned(out.size()), window);
    // Here the request was ignored and the window was not resized, so the refill check below does
    // not apply.
    if (window == 4096u)
        return;
    // A resized window delivers nothing until it has been written full.
    out.assign(window, Sample{-1, -1});
    if (window > 1) {
        // One sample short of full: the read has to leave the caller's -1 in place.
        x.writeTxSignal(ramp(0, int(window) - 1));
        x.readTxSignal(out);
        QCOMPARE(out.front().re, -1.0);
    }
    // This sample completes the window. Being the newest, it has to come out last.
    x.writeTxSignal(ramp(5, 1));
    x.readTxSignal(out);
    QCOMPARE(out.back().re, 5.0);
    QCOMPARE(unsigned(out.size()), window);
}

void TestTxAnalyzer::concurrentWriters()
{
    SignalAnalyzerManager x;
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    // Writer w writes blocks whose samples all carry w + 1; block lengths
    // vary so that blocks straddle the end of the window.
    for (int w = 0; w < 3; ++w)
        writers.emplace_back([&x, &stop, w] {
            // Lengths run from 1 to 300 in steps that differ from writer to writer; writer 0
            // starts with 1, 38 and 75.
            unsigned n = 0;
            while (!stop.load()) {
                Block b(std::size_t(1 + (n++ * 37 + unsigned(w) * 11) % 300), Sample{double(w + 1), 0});
                x.writeTxSignal(b);
                x.writeTxSpectrum(std::vector<float>(64, float(w)));
            }
        });
    QElapsedTimer clock;
    clock.start();
    int reads = 0;
    Block out;
    std::vector<float> spectrum;
    // Reads for two seconds while the writers run without pause. The reads take place in the
    // test's own thread, where the QCOMPARE and QVERIFY checks belong.
    while (clock.elapsed() < 2000) {
        x.readTxSignal(out);
        x.readTxSpectrum(spectrum);
        QCOMPARE(int(out.size()), 4096);
        // 0 is the initial content and 1 to 3 are the writers' marks. Another value would mean
        // that a sample was read while being written or from outside the window.
        for (const Sample& s : out)
            QVERIFY(s.re == 0 || s.re == 1 || s.re == 2 || s.re == 3);
        // A spectrum is either not there yet or complete; a length in between would mean that a
        // read met a half-finished write.
        QVERIFY(spectrum.empty() || spectrum.size() == 64);
        ++reads;
        QThread::msleep(30);
    }
    // The flag has to be set before joining, as the writers loop until they see it.
    stop = true;
    for (auto& t : writers)
        t.join();
    QVERIFY(reads > 0);
}

// ------------------------------------------------------------ window

void TestTxAnalyzer::throttle_data()
{
    // "reads" is how many of two notifications the window takes up. A gap of 30 ms is the first
    // that lets the second one through. The hidden row uses that same gap, so it is the missing
    // visibility and not the time that stops the reads.
    QTest::addColumn<qint64>("gap");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<int>("reads");
    QTest::newRow("10 ms apart") << qint64(10) << true << 1;
    QTest::newRow("29 ms apart") << qint64(29) << true << 1;
    QTest::newRow("30 ms apart") << qint64(30) << true << 2;
    QTest::newRow("hidden") << qint64(30) << false << 0;
}

void TestTxAnalyzer::throttle()
{
    QFETCH(qint64, gap);
    QFETCH(bool, visible);
    QFETCH(int, reads);
    SignalAnalyzerManager* x = SignalAnalyzerManager::instance();
    SignalAnalyzerGui w;
    // Only the explicit reads below, at chosen times, reach the window.
    QObject::disconnect(x, &SignalAnalyzerAbstract::txSpectrumReadyRead, &w, nullptr);
    // writeTxSpectrum() emits the signal that was just disconnected. Left connected, it could
    // start reads at the real time between the chosen ones.
    w.setVisible(visible);
    TimeSeriesWidget* time = Access::time(w);
    AudioSpectrumWidget* spec = Access::spectrum(w);
    int taken = 0;
    for (int n = 0; n < 2; ++n) {
        // Every notification brings a new spectrum and a new trace; a read
        // shows the spectrum's level on bin 10 and a trace of its length.
        std::vector<float> s(4096, -50.0f);
        // Index 2048 of the spectrum is 0 Hz, so this level belongs to entry 10 of the view's
        // trace. It differs per round, -40 and then -39, which tells a new read from a leftover of
        // the one before.
        s[2048 + 10] = float(-40 + n);
        x->writeTxSpectrum(s);
        x->writeTxSignal(Block(4096, Sample{0.25 * (n + 1), 0}));
        // The reads are at 1000000 and 1000000 + gap, so with a gap of 29 the second comes at
        // 1000029 and is dropped.
        Access::readAt(w, 1000000 + n * gap);
        // The view stores levels raised by 1.5: -40 becomes -38.5. These values are exact in a
        // float, so == is fine.
        if (spec->currentTrace()[10].y == float(-40 + n) + 1.5f) {
            ++taken;
            QCOMPARE(int(time->trace().size()), 4096);
            QCOMPARE(time->trace().back().y, float(0.25 * (n + 1)));
        }
    }
    QCOMPARE(taken, reads);
    // In a hidden window the time view has to stay without samples as well, though two blocks were
    // written.
    if (!visible)
        QVERIFY(time->trace().empty());
}

void TestTxAnalyzer::settingsRead_data()
{
    // A stored value that is out of range or not a number gives the default and is not clamped:
    // 12000 ends as 5000. The rows with an empty key store nothing and check the default of a
    // control when its key is absent.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("value");
    QTest::newRow("Freq 12000") << "Freq" << QVariant(12000) << "sbFreqMax" << 5000;
    QTest::newRow("Freq abc") << "Freq" << QVariant("abc") << "sbFreqMax" << 5000;
    QTest::newRow("Freq 8000") << "Freq" << QVariant(8000) << "sbFreqMax" << 8000;
    QTest::newRow("Src 2") << "Src" << QVariant(2) << "cbSource" << 0;
    QTest::newRow("Src -1") << "Src" << QVariant(-1) << "cbSource" << 0;
    QTest::newRow("Src 1") << "Src" << QVariant(1) << "cbSource" << 1;
    QTest::newRow("PinkLevel -90") << "PinkLevel" << QVariant(-90) << "sbPinkNoiseLevel" << -20;
    QTest::newRow("Dynamic 100") << "Dynamic" << QVariant(100) << "sbDynamicRange" << 100;
    QTest::newRow("empty group, pink off") << "" << QVariant() << "chbPinkNoise" << 0;
    QTest::newRow("empty group, log on") << "" << QVariant() << "chbLogarifmic" << 1;
}

void TestTxAnalyzer::settingsRead()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QString, control);
    QFETCH(int, value);
    QTemporaryDir dir;
    QSettings s(dir.filePath("a.ini"), QSettings::IniFormat);
    // readSettings() works relative to the group that is open, so the keys end up below
    // Receiver0/TxAnalyzer.
    s.beginGroup("Receiver0");
    if (!key.isEmpty())
        s.setValue("TxAnalyzer/" + key, stored);
    // The source lives in the shared manager, so it gets a known value before the window is built.
    SignalAnalyzerManager::instance()->setSource(SignalAnalyzerAbstract::BeforeModulator);
    SignalAnalyzerGui w;
    w.readSettings(&s);
    QWidget* c = w.findChild<QWidget*>(control);
    QVERIFY(c);
    // Brings the three kinds of control down to one number: a value, an index, or 1 for a checked
    // box.
    int got = 0;
    if (auto* box = qobject_cast<QSpinBox*>(c))
        got = box->value();
    else if (auto* combo = qobject_cast<QComboBox*>(c))
        got = combo->currentIndex();
    else
        got = qobject_cast<QCheckBox*>(c)->isChecked() ? 1 : 0;
    QCOMPARE(got, value);
    // The stored source has to reach the manager too, not just the combo box.
    if (control == "cbSource")
        QCOMPARE(int(SignalAnalyzerManager::instance()->source()), value);
    SignalAnalyzerManager::instance()->setSource(SignalAnalyzerAbstract::BeforeModulator);
}

// Writes the settings with QSettings and reads them back with Python's configparser, so that the
// file stays readable to programs without Qt. This fixes the section, the spelling of the keys and
// the text form of the values.
void TestTxAnalyzer::settingsReadByConfigparser()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("live.ini");
    {
        // The inner scope ends the life of the window and the settings object before Python opens
        // the file.
        QSettings s(path, QSettings::IniFormat);
        s.beginGroup("Receiver0/TransmitterGui");
        SignalAnalyzerGui w;
        w.findChild<QSpinBox*>("sbFreqMax")->setValue(7000);
        w.findChild<QSpinBox*>("sbDynamicRange")->setValue(45);
        w.findChild<QComboBox*>("cbSource")->setCurrentIndex(1);
        w.findChild<QCheckBox*>("chbAccum")->setChecked(true);
        w.findChild<QSpinBox*>("sbPinkNoiseLevel")->setValue(-33);
        w.writeSettings(&s);
        s.endGroup();
        // sync() puts the file on disk now, which lets the status below report a failed write.
        s.sync();
        QCOMPARE(s.status(), QSettings::NoError);
        SignalAnalyzerManager::instance()->setSource(SignalAnalyzerAbstract::BeforeModulator);
    }
    // QSettings makes the first group the section and joins the rest with backslashes, so the key
    // is TransmitterGui\TxAnalyzer\Freq in section Receiver0. The backslashes are doubled twice,
    // for C++ and for Python. optionxform=str keeps the case of the keys, which configparser would
    // otherwise lower, and without interpolation a percent sign is plain text.
    const QString script = QStringLiteral(
        "import configparser,sys\n"
        "c=configparser.ConfigParser(interpolation=None)\n"
        "c.optionxform=str\n"
        "c.read(sys.argv[1])\n"
        "g=c['Receiver0']\n"
        "p='TransmitterGui\\\\TxAnalyzer\\\\'\n"
        "print(' '.join(g[p+k] for k in ['Freq','Dynamic','Log','Acc','Pink','Src','PinkLevel']))\n");
    QProcess py;
    py.start("python3", {"-c", script, path});
    // This also returns false if python3 cannot be started, so the test needs it on the path.
    QVERIFY(py.waitForFinished(60000));
    QCOMPARE(py.exitCode(), 0);
    // Log and Pink are not set directly above; the other five values are the ones given to the
    // controls.
    QCOMPARE(QString::fromUtf8(py.readAllStandardOutput()).trimmed(), QString("7000 45 true true true 1 -33"));
}

void TestTxAnalyzer::sampleRateReachesView()
{
    SignalAnalyzerManager* x = SignalAnalyzerManager::instance();
    // Set before the window exists: the first check shows that a new window picks up the current
    // rate without waiting for a change signal.
    x->setTxSampleRate(48000);
    SignalAnalyzerGui w;
    QCOMPARE(Access::spectrum(w)->sampleRate(), 48000.0f);
    x->setTxSampleRate(39062.5);
    QCOMPARE(Access::spectrum(w)->sampleRate(), 39062.5f);
    // From another thread the rate arrives queued.
    std::thread([x] { x->setTxSampleRate(44100.0); }).join();
    // join() just waits for the setter. The window belongs to this thread, so the rate arrives
    // once the event loop runs, which this macro does while it waits.
    QTRY_COMPARE_WITH_TIMEOUT(Access::spectrum(w)->sampleRate(), 44100.0f, 30000);
    x->setTxSampleRate(48000);
}

// ------------------------------------------------------------ views

void TestTxAnalyzer::levelTicks_data()
{
    // The step is 2 up to a range of 15, 5 up to 30 and 10 above that; 15/16 and 30/31 pin down
    // both borders. The lower end itself gets no tick: a range of 30 stops at -25.
    QTest::addColumn<float>("range");
    QTest::addColumn<QVector<int>>("ticks");
    QTest::newRow("15") << 15.0f << QVector<int>{0, -2, -4, -6, -8, -10, -12, -14};
    QTest::newRow("16") << 16.0f << QVector<int>{0, -5, -10, -15};
    QTest::newRow("30") << 30.0f << QVector<int>{0, -5, -10, -15, -20, -25};
    QTest::newRow("31") << 31.0f << QVector<int>{0, -10, -20, -30};
    QTest::newRow("100") << 100.0f << QVector<int>{0, -10, -20, -30, -40, -50, -60, -70, -80, -90};
}

void TestTxAnalyzer::levelTicks()
{
    QFETCH(float, range);
    QFETCH(QVector<int>, ticks);
    QCOMPARE(AudioSpectrumWidget::levelTicks(range), ticks);
}

void TestTxAnalyzer::frequencyTicks_data()
{
    // The logarithmic list gains its twelfth tick when the width reaches 20000 and then stops
    // growing, as 50000 shows. The linear list has 10 at all three of the largest widths. A width
    // of 19 is too small for a tick in either list.
    QTest::addColumn<float>("width");
    QTest::addColumn<int>("logCount");
    QTest::addColumn<int>("linearCount");
    QTest::newRow("5000") << 5000.0f << 10 << 5;
    QTest::newRow("19999") << 19999.0f << 11 << 10;
    QTest::newRow("20000") << 20000.0f << 12 << 10;
    QTest::newRow("50000") << 50000.0f << 12 << 10;
    QTest::newRow("1500") << 1500.0f << 8 << 1;
    QTest::newRow("19") << 19.0f << 0 << 0;
}

void TestTxAnalyzer::frequencyTicks()
{
    QFETCH(float, width);
    QFETCH(int, logCount);
    QFETCH(int, linearCount);
    QCOMPARE(AudioSpectrumWidget::logTicks(width).size(), logCount);
    QCOMPARE(AudioSpectrumWidget::linearTicks(width).size(), linearCount);
}

void TestTxAnalyzer::spectrumPeakColumn_data()
{
    QTest::addColumn<bool>("logarithmic");
    QTest::newRow("logarithmic") << true;
    QTest::newRow("linear") << false;
}

void TestTxAnalyzer::spectrumPeakColumn()
{
    // Draws a single peak at 1 kHz over a flat floor and looks for it in the picture, to check
    // that the axis and the trace agree on where a frequency lies.
    QFETCH(bool, logarithmic);
    AudioSpectrumWidget view;
    view.resize(800, 300);
    view.setSampleRate(64000); // bins of 15.625 Hz: 1 kHz is bin 64
    view.setLogarihmic(logarithmic);
    // Switched off so that the additional line cannot influence the pixel count.
    view.setPinkNoiseLine(false);
    std::vector<float> s(4096, -80.0f);
    // The view adds 1.5 to a level, so this peak is drawn at 0, far above the floor, and makes one
    // clearly tallest column.
    s[2048 + 64] = -1.5f;
    view.setSpectrum(s);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Known only once the window is up and has its context. Without these functions just the
    // background is painted, see noFixedFunctionsPaintsBackground().
    if (!view.hasFixedFunctions())
        QSKIP("no OpenGL 1.5 functions here");
    const QImage img = view.grabFramebuffer();
    // The column computed below is in widget units, so it fits the picture only if one unit is one
    // pixel.
    QCOMPARE(img.width(), 800);
    // Finds the column with the most green pixels; on a tie the leftmost one stays.
    int best = -1, bestCount = 0;
    for (int x = 0; x < img.width(); ++x) {
        int count = 0;
        for (int y = 0; y < img.height(); ++y)
            count += isGreen(img.pixel(x, y)) ? 1 : 0;
        if (count > bestCount) {
            bestCount = count;
            best = x;
        }
    }
    // Repeats the view's own margins, the width of "-0000" on the left and "00" on the right, so a
    // change of them there has to be made here too.
    const QFontMetricsF fm(view.font());
    const double left = fm.horizontalAdvance("-0000");
    const double right = fm.horizontalAdvance("00");
    const double plotW = 800 - left - right;
    // The axis runs to the initial width of 5000 Hz, and the logarithmic one begins at 10 Hz. 1
    // kHz then lies at 4.61 / 6.21, about 0.74 of the plot width, on the logarithmic axis and at
    // 0.2 on the linear one.
    const double want = logarithmic ? (std::log(1000.0) - std::log(10.0)) * plotW / (std::log(5000.0) - std::log(10.0)) + left
                                    : 1000.0 / 5000.0 * plotW + left;
    // The flat floor is green in each column too; more than 100 pixels in one column can come only
    // from the peak.
    QVERIFY2(bestCount > 100, qPrintable(QString::number(bestCount)));
    // At 1 kHz one bin is at most 2.5 pixels wide, so the rising edge of the peak may be the
    // tallest column instead of its tip.
    QVERIFY2(std::fabs(best - want) <= 2.0, qPrintable(QString("column %1, 1 kHz at %2").arg(best).arg(want)));
}

void TestTxAnalyzer::spectrumBins_data()
{
    QTest::addColumn<float>("rate");
    QTest::addColumn<float>("width");
    QTest::addColumn<int>("bins");
    // At 48000 Hz a bin is 11.71875 Hz wide, so 5000 Hz take 426.67 bins and give 427. At 8000 Hz
    // a width of 10000 would take 5120, but the spectrum has 2048 bins from 0 Hz up. A rate of 0
    // has no bin width and gives no bins.
    QTest::newRow("initial") << 48000.0f << 5000.0f << 427;
    QTest::newRow("width above half the rate") << 8000.0f << 10000.0f << 2048;
    QTest::newRow("rate 0") << 0.0f << 5000.0f << 0;
}

void TestTxAnalyzer::spectrumBins()
{
    QFETCH(float, rate);
    QFETCH(float, width);
    QFETCH(int, bins);
    AudioSpectrumWidget view;
    view.setSampleRate(rate);
    view.setFreqWidth(width);
    QCOMPARE(view.binCount(), bins);
    // The widths where the logarithmic axis has no span draw without fault.
    view.resize(800, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The logarithmic axis starts at 10, so a width of 10 leaves a span of zero, 5 a negative one,
    // and 0 and -3 have no logarithm. Grabbing the picture forces a paint with each of them.
    for (float w : {10.0f, 5.0f, 0.0f, -3.0f}) {
        view.setFreqWidth(w);
        const QImage img = view.grabFramebuffer();
        QCOMPARE(img.size(), QSize(800, 300));
    }
}

void TestTxAnalyzer::timeSamples()
{
    TimeSeriesWidget view;
    std::vector<float> s{0.1f, 0.2f, 0.3f, 0.4f};
    view.setSignal(s);
    QCOMPARE(int(view.trace().size()), 4);
    // Sample i of n lies at -1 + 2i/n, so the last one stops short of 1: for four samples it is at
    // 0.5.
    const float xs[] = {-1.0f, -0.5f, 0.0f, 0.5f};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(view.trace()[std::size_t(i)].x, xs[i]);
        QCOMPARE(view.trace()[std::size_t(i)].y, s[std::size_t(i)]);
    }
    // A shorter signal has to replace the longer one completely, with no old samples left behind.
    std::vector<float> shorter{0.9f};
    view.setSignal(shorter);
    QCOMPARE(int(view.trace().size()), 1);
    QCOMPARE(view.trace()[0].x, -1.0f);
}

void TestTxAnalyzer::timeFullScaleReachesTop()
{
    TimeSeriesWidget view;
    view.resize(800, 300);
    // A constant 1.0 is a level line at full scale, so any column inside the plot will do; the
    // middle one is searched below.
    std::vector<float> s(400, 1.0f);
    view.setSignal(s);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    if (!view.hasFixedFunctions())
        QSKIP("no OpenGL 1.5 functions here");
    const QImage img = view.grabFramebuffer();
    double left, top, right, bottom;
    view.margins(left, top, right, bottom);
    // Searches downwards from the upper edge and stops at the first green pixel, which has to lie
    // on the top margin, give or take one pixel for rounding.
    int topmost = -1;
    for (int y = 0; y < img.height() && topmost < 0; ++y)
        if (isGreen(img.pixel(400, y)))
            topmost = y;
    QVERIFY2(std::abs(topmost - int(top)) <= 1, qPrintable(QString("%1 vs %2").arg(topmost).arg(top)));
}

void TestTxAnalyzer::noFixedFunctionsPaintsBackground()
{
    TimeSeriesWidget view;
    // A core profile lacks the old fixed-function calls. The format has to be set before the
    // window is shown, because the context is created from it then.
    QSurfaceFormat core;
    core.setVersion(3, 3);
    core.setProfile(QSurfaceFormat::CoreProfile);
    view.setFormat(core);
    view.resize(200, 100);
    std::vector<float> s(100, 0.5f);
    // Gives the view something to draw, so an empty picture is due to the missing functions and
    // not to missing data.
    view.setSignal(s);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QImage img = view.grabFramebuffer();
    // Some drivers offer the old functions even when asked for a core profile; the case under test
    // does not arise there.
    if (view.hasFixedFunctions())
        QSKIP("this context offers the fixed-function set");
    // Looks at each seventh pixel in both directions, enough to meet a stray drawing. The mask
    // drops the alpha byte, so just the colour is compared.
    for (int y = 0; y < img.height(); y += 7)
        for (int x = 0; x < img.width(); x += 7)
            QCOMPARE(img.pixel(x, y) & 0xffffff, qRgb(80, 80, 80) & 0xffffff);
}

// Creates the QApplication that the widgets need. The moc output is included below because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestTxAnalyzer)
#include "tst_tx_analyzer.moc"
