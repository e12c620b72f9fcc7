// The transmit path of the engine as the stream thread drives it: blocks of
// 200 microphone samples in, 200 transmit IQ samples out, measured by their
// spectrum at the frequencies that matter.
#include "AudioServerAbstract.h"
#include "Bridge.h"
#include "CircularBuffer.h"
#include "DspKalyx2.h"
#include "FunctionsKalyx2.h"
#include "IqServerAbstract.h"
#include "MathConstants.h"
#include "MicrophoneKalyx2.h"
#include "Options/Options.h"
#include "ThreadPoolImpl.h"
#include "tarvReceiverKalyx2.h"
#include "tarvPeakMeter.h"
#include "tarvTransmitter.h"
#include "voiceRecorder.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <functional>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

using Mode = DeviceFunctionsAbstract::Mode;
Q_DECLARE_METATYPE(DspKalyx2::TxAudioInput)

namespace {

constexpr double rate = 39062.5;

BridgeAbstract& bridge() { return *Bridge::instance(); }

// A TCI server as the engine sees it: whether a TCI client asked for the
// transmission and which input it named.
class TestIqServer : public IqServerAbstract
{
public:
    bool trx = false;
    TxInput input = TxInputDefault;
    void writeIQ(uint, Kestrova::complex<double>*, uint) override {}
    bool enable() const override { return false; }
    void setTciTrx(bool state) override { trx = state; }
    bool tciTrx() const override { return trx; }
    void setTxInput(TxInput value) override { input = value; }
    TxInput txInput() const override { return input; }
};

// The host's audio server: an open TCI audio stream per transceiver, and
// blocks of a constant value when read.
class TestAudioServer : public AudioServerAbstract
{
public:
    bool open = false;
    std::atomic<int> clocks{0};
    std::function<void()> onRead; // called inside the next read
    void setSrcSampleRate(double) override {}
    bool enable(uint) const override { return open; }
    void write(uint, Kestrova::complex<double>*, uint) override {}
    bool read(uint, Kestrova::complex<double>* samples, uint count) override
    {
        if (onRead) {
            const std::function<void()> once = std::move(onRead);
            onRead = nullptr;
            once();
        }
        if (!open)
            return false;
        std::fill(samples, samples + count, COMPLEX{0.1, 0.1});
        return true;
    }
    void chronoClockReset() override {}
    void chronoClock(uint, float) override { ++clocks; }
};

// A real tone of `level` at `hz`, the same value in both parts as the
// radio's microphone sends it, continuing `phase`.
void fillTone(std::vector<COMPLEX>& block, double hz, double level, double& phase)
{
    for (auto& s : block) {
        const double v = level * std::cos(phase);
        s = COMPLEX{v, v};
        phase = std::fmod(phase + sigproc::twoPi * hz / rate, sigproc::twoPi);
    }
}

// Power of the component at `hz` (negative: below the carrier) relative to
// a unit complex tone, through a four-term Blackman-Harris window whose
// side lobes lie below -92 dB.
double powerAt(const std::vector<COMPLEX>& x, double hz)
{
    const size_t n = x.size();
    double re = 0.0, im = 0.0, sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double a = sigproc::twoPi * double(i) / double(n - 1);
        const double w = 0.35875 - 0.48829 * std::cos(a) + 0.14128 * std::cos(2 * a) - 0.01168 * std::cos(3 * a);
        const double p = -sigproc::twoPi * hz * double(i) / rate;
        const double c = std::cos(p), s = std::sin(p);
        re += w * (x[i].re * c - x[i].im * s);
        im += w * (x[i].re * s + x[i].im * c);
        sum += w;
    }
    return (re * re + im * im) / (sum * sum);
}

double dB(double power) { return 10.0 * std::log10(power + 1e-30); }

double peakOf(const std::vector<COMPLEX>& block, size_t from = 0, size_t to = SIZE_MAX)
{
    double peak = 0.0;
    for (size_t i = from; i < std::min(to, block.size()); ++i)
        peak = std::max(peak, std::hypot(block[i].re, block[i].im));
    return peak;
}

} // namespace

class tst_kalyx2_runtime_tx : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<tp::ThreadPoolImpl> m_pool;
    std::shared_ptr<FunctionsKalyx2> m_functions;
    std::vector<std::unique_ptr<Options>> m_options;
    std::vector<std::unique_ptr<DspKalyx2>> m_engines;
    double m_micPhase = 0.0;

    // A new engine with a default page, receiver 0 in `mode`, transmitting.
    DspKalyx2& transmitting(Mode mode, int delayMs = 0)
    {
        m_options.push_back(std::make_unique<Options>());
        m_engines.push_back(std::make_unique<DspKalyx2>(2, *m_pool, bridge().signalAnalyzer(), bridge(),
                                                        m_options.back().get(), m_functions));
        DspKalyx2& dsp = *m_engines.back();
        dsp.setMode(0, 0, mode, false);
        dsp.setActiveTransmitter(0, true);
        dsp.setRxToTxDelay(delayMs);
        dsp.setRxTxMode(true, false);
        return dsp;
    }

    // `blocks` transmit blocks of the microphone tone (hz 0: silence); the
    // reply IQ of all of them.
    std::vector<COMPLEX> run(DspKalyx2& dsp, int blocks, double hz = 1000.0, double level = 0.1)
    {
        std::vector<COMPLEX> all, in(200), out;
        for (int b = 0; b < blocks; ++b) {
            fillTone(in, hz, hz > 0.0 ? level : 0.0, m_micPhase);
            dsp.processTx(in, out);
            all.insert(all.end(), out.begin(), out.end());
        }
        return all;
    }

    // Transceiver 0's voice message: 1 s of a 1 kHz tone at 0.25.
    std::shared_ptr<voiceRecorder> recordedMessage()
    {
        auto message = std::make_shared<voiceRecorder>(0u);
        if (!message->open() || !message->onRec(true))
            return nullptr;
        std::vector<COMPLEX> block(200);
        double phase = 0.0;
        for (int i = 0; i < 196; ++i) {
            fillTone(block, 1000.0, 0.25, phase);
            message->process(block.data(), 200, false);
        }
        message->onRec(false);
        return message;
    }

    static std::vector<COMPLEX> tail(const std::vector<COMPLEX>& x, size_t n)
    {
        return std::vector<COMPLEX>(x.end() - static_cast<std::ptrdiff_t>(std::min(n, x.size())), x.end());
    }

private slots:
    void initTestCase()
    {
        m_pool = std::make_unique<tp::ThreadPoolImpl>(tp::ThreadPoolOptions(2, 4096));
        using Band = DeviceFunctionsAbstract::AmatureBand;
        m_functions = std::make_shared<FunctionsKalyx2>(QList<Band>{Band{14000000, 14350000, "20"}});
    }

    void cleanup()
    {
        m_engines.clear();
        m_options.clear();
        m_micPhase = 0.0;
    }

    // The radio's microphone in SSB: a 1 kHz tone at -20 dBFS leaves on its
    // own side of the carrier; image and carrier stay 60 dB below it.
    void ssbRadioMicrophone_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<double>("side");
        QTest::newRow("USB") << DeviceFunctionsAbstract::USB << 1.0;
        QTest::newRow("LSB") << DeviceFunctionsAbstract::LSB << -1.0;
    }
    void ssbRadioMicrophone()
    {
        QFETCH(Mode, mode);
        QFETCH(double, side);
        DspKalyx2& dsp = transmitting(mode);
        QCOMPARE(dsp.txAudioSource(), DspKalyx2::TxRadioMic);
        const std::vector<COMPLEX> x = tail(run(dsp, 120), 16384);
        const double wanted = powerAt(x, side * 1000.0);
        QVERIFY2(dB(wanted) > -40.0, qPrintable(QString::number(dB(wanted))));
        const double image = dB(powerAt(x, -side * 1000.0) / wanted);
        const double carrier = dB(powerAt(x, 0.0) / wanted);
        QVERIFY2(image <= -60.0, qPrintable(QString::number(image)));
        QVERIFY2(carrier <= -60.0, qPrintable(QString::number(carrier)));
    }

    // Tune: a carrier of magnitude 1 at -700 Hz whatever the microphone
    // brings; nothing at +700 Hz.
    void tune_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::newRow("USB") << DeviceFunctionsAbstract::USB;
        QTest::newRow("CW") << DeviceFunctionsAbstract::CW;
    }
    void tune()
    {
        QFETCH(Mode, mode);
        DspKalyx2& dsp = transmitting(mode);
        dsp.setTxToneMode(true);
        const std::vector<COMPLEX> x = tail(run(dsp, 100), 16384);
        for (const auto& s : x)
            QVERIFY2(std::fabs(std::hypot(s.re, s.im) - 1.0) <= 0.01, qPrintable(QString::number(std::hypot(s.re, s.im))));
        const double wanted = powerAt(x, -700.0);
        QVERIFY2(std::fabs(wanted - 1.0) < 0.02, qPrintable(QString::number(wanted)));
        const double image = dB(powerAt(x, 700.0) / wanted);
        QVERIFY2(image <= -80.0, qPrintable(QString::number(image)));
    }

    // The two-tone generator: 1000 + 1200 Hz above the carrier in USB,
    // mirrored below it in LSB; its third-order products stay 80 dB down.
    void twoTone_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<double>("side");
        QTest::newRow("USB") << DeviceFunctionsAbstract::USB << 1.0;
        QTest::newRow("LSB") << DeviceFunctionsAbstract::LSB << -1.0;
    }
    void twoTone()
    {
        QFETCH(Mode, mode);
        QFETCH(double, side);
        DspKalyx2& dsp = transmitting(mode);
        dsp.setTone1Freq(1000);
        dsp.setTone2Freq(1200);
        dsp.setTone2Enable(true);
        dsp.setToneEnable(true);
        const std::vector<COMPLEX> x = tail(run(dsp, 100), 16384);
        const double f1 = powerAt(x, side * 1000.0), f2 = powerAt(x, side * 1200.0);
        QVERIFY2(std::fabs(dB(f1 / f2)) < 0.5, qPrintable(QString::number(dB(f1 / f2))));
        QVERIFY2(dB(f1) > -10.0, qPrintable(QString::number(dB(f1))));
        for (double hz : {1000.0, 1200.0}) {
            const double mirror = dB(powerAt(x, -side * hz) / f1);
            QVERIFY2(mirror <= -80.0, qPrintable(QString::number(mirror)));
        }
        for (double hz : {800.0, 1400.0}) {
            const double product = dB(powerAt(x, side * hz) / f1);
            QVERIFY2(product <= -80.0, qPrintable(QString::number(hz) + ": " + QString::number(product)));
        }
    }

    // CW is keyed by the radio, and CW inside SSB reaches only the
    // transmit spectrum: the reply is all zeros either way.
    void cwIsSilent_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<bool>("cwInSsb");
        QTest::newRow("CW") << DeviceFunctionsAbstract::CW << false;
        QTest::newRow("CW in USB") << DeviceFunctionsAbstract::USB << true;
        QTest::newRow("CW in LSB") << DeviceFunctionsAbstract::LSB << true;
    }
    void cwIsSilent()
    {
        QFETCH(Mode, mode);
        QFETCH(bool, cwInSsb);
        DspKalyx2& dsp = transmitting(mode);
        dsp.setTxCwInSsb(cwInSsb);
        QCOMPARE(peakOf(run(dsp, 60)), 0.0);
        // The same engine without CW inside SSB transmits the microphone.
        if (cwInSsb) {
            dsp.setTxCwInSsb(false);
            QVERIFY(peakOf(run(dsp, 60)) > 0.01);
        }
    }

    // With a 10 ms delay the first 391 samples of a transmission are zero;
    // then the transmission fades in (gain 0, 0.02, 0.0396 ...) over the
    // very samples the same engine sends without the delay. A second
    // transmission starts over.
    void delay_data()
    {
        QTest::addColumn<int>("transmission");
        QTest::newRow("first") << 1;
        QTest::newRow("second") << 2;
    }
    void delay()
    {
        QFETCH(int, transmission);
        DspKalyx2& plain = transmitting(DeviceFunctionsAbstract::AM);
        DspKalyx2& delayed = transmitting(DeviceFunctionsAbstract::AM, 10);
        std::vector<COMPLEX> a, b;
        for (int t = 0; t < transmission; ++t) {
            if (t > 0)
                for (DspKalyx2* dsp : {&plain, &delayed}) {
                    dsp->setRxTxMode(false, false);
                    dsp->setRxTxMode(true, false);
                }
            const double phase = m_micPhase;
            a = run(plain, 10);
            m_micPhase = phase;
            b = run(delayed, 10);
        }
        QCOMPARE(delayed.rxToTxDelaySamples(), 391ll);
        QCOMPARE(peakOf(b, 0, 391), 0.0);
        QVERIFY(peakOf(a, 0, 391) > 0.01);
        double fade = 0.0;
        for (size_t i = 391; i < b.size(); ++i) {
            const double g = fade < 0.9999 ? fade : 1.0;
            QVERIFY2(std::fabs(b[i].re - g * a[i].re) <= 1e-9 && std::fabs(b[i].im - g * a[i].im) <= 1e-9,
                     qPrintable(QString::number(i)));
            if (fade < 0.9999)
                fade = 0.98 * fade + 0.02;
        }
        QVERIFY(fade >= 0.9999);
    }

    // The end of a transmission: with a microphone the output falls 80 dB
    // within 10 ms; from the cable it goes on unchanged.
    void release_data()
    {
        QTest::addColumn<bool>("cable");
        QTest::newRow("microphone") << false;
        QTest::newRow("cable") << true;
    }
    void release()
    {
        QFETCH(bool, cable);
        DspKalyx2& dsp = transmitting(DeviceFunctionsAbstract::AM);
        auto receiver = dsp.receiver(0);
        auto ring = receiver->vacTxBuffer();
        if (cable) {
            receiver->vacOpen();
            dsp.setVacPtt(true);
        }
        const std::vector<COMPLEX> cableBlock(200, COMPLEX{0.05, 0.05});
        const auto block = [&] {
            if (cable)
                ring->write(cableBlock);
            return run(dsp, 1);
        };
        QCOMPARE(dsp.txAudioSource(), cable ? DspKalyx2::TxVac : DspKalyx2::TxRadioMic);
        std::vector<COMPLEX> before;
        for (int i = 0; i < 40; ++i)
            before = block();
        const double level = peakOf(before);
        QVERIFY(level > 0.01);
        dsp.setTxMute();
        QCOMPARE(dsp.txGainTarget(), cable ? 1.0 : 1e-8);
        std::vector<COMPLEX> after;
        for (int i = 0; i < 2; ++i) {
            const auto x = block();
            after.insert(after.end(), x.begin(), x.end());
        }
        // Sample 391 on is 10 ms after the release.
        const double rest = peakOf(after, 391);
        if (cable)
            QVERIFY2(std::fabs(dB(rest / level)) < 0.5, qPrintable(QString::number(dB(rest / level))));
        else
            QVERIFY2(20.0 * std::log10(rest / level + 1e-30) <= -80.0, qPrintable(QString::number(rest / level)));
        if (cable)
            receiver->vacClose();
    }

    // Which source the next transmit block takes.
    // A transmission from the cable starts with the cable's audio of now:
    // what its transmit resampler made while receiving (kept unread, the
    // oldest once the ring was full) is not sent.
    void cableStartsFresh()
    {
        std::vector<COMPLEX> sent[2];
        for (int stale = 0; stale < 2; ++stale) {
            DspKalyx2& dsp = transmitting(DeviceFunctionsAbstract::USB);
            dsp.setRxTxMode(false, false);
            auto receiver = dsp.receiver(0);
            auto ring = receiver->vacTxBuffer();
            receiver->vacOpen();
            dsp.setVacPtt(true);
            if (stale)
                for (int i = 0; i < 20; ++i)
                    QVERIFY(ring->write(std::vector<COMPLEX>(200, COMPLEX{0.9, -0.9})));
            QCOMPARE(ring->stored(), stale ? 4000u : 0u);
            dsp.setRxTxMode(true, false);
            QCOMPARE(ring->stored(), 0u);
            QCOMPARE(dsp.txAudioSource(), DspKalyx2::TxVac);
            double phase = 0.0;
            std::vector<COMPLEX> cable(200);
            for (int b = 0; b < 20; ++b) {
                fillTone(cable, 1000.0, 0.05, phase);
                ring->write(cable);
                const auto x = run(dsp, 1);
                sent[stale].insert(sent[stale].end(), x.begin(), x.end());
            }
            receiver->vacClose();
        }
        QVERIFY(peakOf(sent[0]) > 0.01);
        QCOMPARE(sent[1].size(), sent[0].size());
        for (size_t i = 0; i < sent[0].size(); ++i)
            QVERIFY2(sent[1][i].re == sent[0][i].re && sent[1][i].im == sent[0][i].im, qPrintable(QString::number(i)));
    }

    void source_data()
    {
        QTest::addColumn<uint>("micId");
        QTest::addColumn<bool>("onlyMic");
        QTest::addColumn<bool>("tci");
        QTest::addColumn<int>("input");
        QTest::addColumn<bool>("stream");
        QTest::addColumn<bool>("cable");
        QTest::addColumn<bool>("ptt");
        QTest::addColumn<bool>("voice");
        QTest::addColumn<DspKalyx2::TxAudioInput>("expected");
        using E = DspKalyx2;
        QTest::newRow("radio microphone") << 0u << false << false << 0 << false << false << false << false << E::TxRadioMic;
        QTest::newRow("PC microphone") << 2u << false << false << 0 << false << false << false << false << E::TxPcMic;
        QTest::newRow("only microphone beats TCI stream") << 2u << true << true << 0 << true << true << true << false << E::TxPcMic;
        QTest::newRow("TCI input 0, stream") << 0u << false << true << 0 << true << true << false << false << E::TxAudioServer;
        QTest::newRow("TCI input 0, no stream, cable") << 0u << false << true << 0 << false << true << false << false << E::TxVac;
        QTest::newRow("TCI input 0, no stream, no cable") << 0u << false << true << 0 << false << false << false << false << E::TxRadioMic;
        QTest::newRow("TCI input mic, stream, cable") << 2u << false << true << 1 << true << true << false << false << E::TxPcMic;
        QTest::newRow("TCI input mic, cable with PTT") << 0u << false << true << 1 << false << true << true << false << E::TxRadioMic;
        QTest::newRow("TCI input cable, stream") << 0u << false << true << 2 << true << true << false << false << E::TxVac;
        QTest::newRow("TCI input cable, no cable") << 0u << false << true << 2 << false << false << false << false << E::TxRadioMic;
        QTest::newRow("local, cable without PTT") << 0u << false << false << 0 << false << true << false << false << E::TxRadioMic;
        QTest::newRow("local, cable PTT") << 0u << false << false << 0 << false << true << true << false << E::TxVac;
        QTest::newRow("voice playing") << 2u << false << false << 0 << false << false << false << true << E::TxVoice;
        QTest::newRow("cable PTT beats voice") << 0u << false << false << 0 << false << true << true << true << E::TxVac;
        QTest::newRow("TCI input mic, cable, voice") << 0u << false << true << 1 << false << true << true << true << E::TxVoice;
        QTest::newRow("only microphone beats voice") << 0u << true << false << 0 << false << false << false << true << E::TxRadioMic;
        QTest::newRow("TCI not transmitting, stream") << 0u << false << false << 0 << true << false << false << false << E::TxRadioMic;
    }
    void source()
    {
        QFETCH(uint, micId);
        QFETCH(bool, onlyMic);
        QFETCH(bool, tci);
        QFETCH(int, input);
        QFETCH(bool, stream);
        QFETCH(bool, cable);
        QFETCH(bool, ptt);
        QFETCH(bool, voice);
        QFETCH(DspKalyx2::TxAudioInput, expected);
        TestIqServer iq;
        TestAudioServer audio;
        iq.trx = tci;
        iq.input = IqServerAbstract::TxInput(input);
        audio.open = stream;
        DspKalyx2& dsp = transmitting(DeviceFunctionsAbstract::USB);
        dsp.setIqServer(&iq);
        dsp.setAudioServer(&audio);
        dsp.setMicID(micId);
        dsp.setTxOnliMic(0, onlyMic);
        dsp.setVacPtt(ptt);
        if (cable)
            dsp.receiver(0)->vacOpen();
        std::shared_ptr<voiceRecorder> message;
        if (voice) {
            message = recordedMessage();
            QVERIFY(message && message->onPlay(true));
            dsp.setVoices({message, nullptr});
        }
        QCOMPARE(dsp.txAudioSource(), expected);
        // The block is made from that source: the host audio is read only
        // when it is the source, and the TCI clients hear of every block.
        run(dsp, 1);
        QCOMPARE(audio.clocks.load(), 1);
        if (cable)
            dsp.receiver(0)->vacClose();
        if (message)
            message->Stop();
        dsp.setIqServer(nullptr);
        dsp.setAudioServer(nullptr);
    }

    // The two-tone generator starts as the options page shows it, also where
    // the page's values were never changed after the engine was built.
    void twoToneTakesThePage_data()
    {
        QTest::addColumn<int>("second"); // the page's second tone, Hz; 0 leaves its default
        QTest::newRow("page defaults (1000 + 1200 Hz)") << 0;
        QTest::newRow("second tone set before the engine (1500 Hz)") << 1500;
    }
    void twoToneTakesThePage()
    {
        QFETCH(int, second);
        m_options.push_back(std::make_unique<Options>());
        Options& page = *m_options.back();
        if (second > 0)
            page.sbTone2Freq->setValue(second);
        page.chbToneEnable->setChecked(true);
        const double hz1 = page.sbTone1Freq->value(), hz2 = page.sbTone2Freq->value();
        QVERIFY(page.chbTone2Enable->isChecked());
        QCOMPARE(hz2, second > 0 ? double(second) : 1200.0);
        m_engines.push_back(
            std::make_unique<DspKalyx2>(2, *m_pool, bridge().signalAnalyzer(), bridge(), &page, m_functions));
        DspKalyx2& dsp = *m_engines.back();
        dsp.setMode(0, 0, DeviceFunctionsAbstract::USB, false);
        dsp.setActiveTransmitter(0, true);
        dsp.setRxTxMode(true, false);
        const std::vector<COMPLEX> x = tail(run(dsp, 100), 16384);
        const double f1 = powerAt(x, hz1), f2 = powerAt(x, hz2);
        QVERIFY2(dB(f1) > -10.0 && dB(f2) > -10.0, qPrintable(QStringLiteral("%1 %2").arg(dB(f1)).arg(dB(f2))));
        QVERIFY2(std::fabs(dB(f1 / f2)) < 0.5, qPrintable(QString::number(dB(f1 / f2))));
        // Nothing where the generator's own start value would put it.
        const double stray = dB(powerAt(x, 1100.0) / f1);
        QVERIFY2(stray <= -80.0, qPrintable(QString::number(stray)));
    }

    // The microphone meter read on the stream thread reaches the GUI thread
    // as micMeter with the newest reading; the stream thread only stores it.
    void micMeterReachesTheGuiThread()
    {
        DspKalyx2& dsp = transmitting(DeviceFunctionsAbstract::USB);
        dsp.Start(true);
        QThread* gui = QThread::currentThread();
        std::atomic<int> foreign{0};
        connect(&dsp, &DspKalyx2::micMeter, &dsp,
                [&foreign, gui](double) {
                    if (QThread::currentThread() != gui)
                        ++foreign;
                },
                Qt::DirectConnection);
        QSignalSpy spy(&dsp, &DspKalyx2::micMeter);
        std::thread stream([&] { run(dsp, 60); });
        stream.join();
        double expected = 0.0;
        {
            auto transmitter = dsp.transmitter();
            std::lock_guard<zq::memory::safe_ptr<tarvTransmitter>> lock(transmitter);
            expected = transmitter.get()->meter().dBm();
        }
        QVERIFY(expected > -40.0);
        QTRY_VERIFY_WITH_TIMEOUT(!spy.isEmpty(), 10000);
        QCOMPARE(spy.last().at(0).toDouble(), expected);
        QCOMPARE(foreign.load(), 0);
        // No new reading, no new signal, and the timer rests; a new block
        // brings one again and starts it.
        QTest::qWait(200);
        spy.clear();
        QTest::qWait(200);
        QCOMPARE(spy.count(), 0);
        QVERIFY(!dsp.micMeterTicking());
        std::thread again([&] { run(dsp, 1, 0.0); });
        again.join();
        QVERIFY(spy.wait(10000));
        {
            auto transmitter = dsp.transmitter();
            std::lock_guard<zq::memory::safe_ptr<tarvTransmitter>> lock(transmitter);
            expected = transmitter.get()->meter().dBm();
        }
        QCOMPARE(spy.last().at(0).toDouble(), expected);
        // Readings that keep coming keep it running, one signal a tick at
        // most.
        spy.clear();
        std::atomic<bool> stop{false};
        std::thread steady([&] {
            while (!stop.load()) {
                run(dsp, 1, 0.0);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        QTest::qWait(400);
        const bool ticking = dsp.micMeterTicking();
        stop.store(true);
        steady.join();
        QVERIFY(ticking);
        QVERIFY2(spy.count() >= 2 && spy.count() <= 20, qPrintable(QString::number(spy.count())));
        dsp.Start(false);
        QVERIFY(!dsp.micMeterTicking());
    }

    // A switch to transmit made while the stream thread is inside a block
    // (here from the host audio read in the middle of it) is not undone by
    // that block: the next block starts the delay from zero.
    void switchIsTakenAtTheNextBlock_data()
    {
        QTest::addColumn<bool>("switchInside");
        QTest::newRow("switch inside a block") << true;
        QTest::newRow("no switch") << false;
    }
    void switchIsTakenAtTheNextBlock()
    {
        QFETCH(bool, switchInside);
        TestIqServer iq;
        TestAudioServer audio;
        iq.trx = true;
        audio.open = true;
        DspKalyx2& dsp = transmitting(DeviceFunctionsAbstract::AM, 10);
        dsp.setIqServer(&iq);
        dsp.setAudioServer(&audio);
        QCOMPARE(dsp.txAudioSource(), DspKalyx2::TxAudioServer);
        run(dsp, 10);
        QVERIFY(peakOf(run(dsp, 1)) > 0.01);
        audio.onRead = [&dsp, switchInside] {
            if (switchInside) {
                dsp.setRxTxMode(false, false);
                dsp.setRxTxMode(true, false);
            }
        };
        run(dsp, 1);
        const std::vector<COMPLEX> next = run(dsp, 2);
        if (switchInside) {
            QCOMPARE(peakOf(next, 0, 391), 0.0);
            QVERIFY(peakOf(next, 392) > 0.0);
            QCOMPARE(dsp.rxToTxDelayCount(), 391ul);
        } else {
            QVERIFY(peakOf(next, 0, 200) > 0.01);
        }
        dsp.setIqServer(nullptr);
        dsp.setAudioServer(nullptr);
    }
};

QTEST_MAIN(tst_kalyx2_runtime_tx)
#include "tst_kalyx2_runtime_tx.moc"
