#include "Bridge.h"
#include "Common.h"
#include "DeviceMessage.h"
#include "DspKalyx2.h"
#include "FunctionsKalyx2.h"
#include "MicrophoneKalyx2.h"
#include "Options/Options.h"
#include "Kalyx2Rates.h"
#include "ThreadPoolImpl.h"
#include "voiceRecorder.h"

#include <QComboBox>
#include <QDir>
#include <QSignalSpy>
#include <QtEndian>
#include "MathConstants.h"
#include <QtTest>

#include <cmath>
#include <future>
#include <memory>
#include <random>
#include <stdexcept>

using Mode = DeviceFunctionsAbstract::Mode;

namespace {

using sigproc::pi;
constexpr double audioRate = 39062.5;
constexpr int packet = 200;

// A complex tone at `hz` (negative: below the centre) with a little noise,
// continuing its phase from call to call.
struct ToneSource
{
    double hz = 0.0;
    double rate = audioRate;
    double amplitude = 0.5;
    double phase = 0.0;
    std::mt19937 random{12345};

    void fill(QVector<COMPLEX>& block, int n = packet)
    {
        std::normal_distribution<double> noise(0.0, 1e-4);
        block.resize(n);
        for (int i = 0; i < n; ++i) {
            block[i] = COMPLEX{amplitude * std::cos(phase) + noise(random), amplitude * std::sin(phase) + noise(random)};
            phase += 2.0 * pi * hz / rate;
        }
        phase = std::fmod(phase, 2.0 * pi);
    }
};

// Frequency of a real signal from its rising zero crossings, Hz.
double zeroCrossingFrequency(const std::vector<double>& x, double rate)
{
    int first = -1, last = -1, crossings = 0;
    for (size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0.0 && x[i] >= 0.0) {
            if (first < 0)
                first = static_cast<int>(i);
            last = static_cast<int>(i);
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    return (crossings - 1) * rate / (last - first);
}

double rms(const std::vector<double>& x)
{
    double sum = 0.0;
    for (double v : x)
        sum += v * v;
    return x.empty() ? 0.0 : std::sqrt(sum / x.size());
}

// Mean phase step of an IQ signal, in Hz (positive: above the carrier).
double meanFrequency(const std::vector<COMPLEX>& x, double rate)
{
    double sum = 0.0;
    for (size_t i = 1; i < x.size(); ++i) {
        const double re = x[i].re * x[i - 1].re + x[i].im * x[i - 1].im;
        const double im = x[i].im * x[i - 1].re - x[i].re * x[i - 1].im;
        sum += std::atan2(im, re);
    }
    return sum / (x.size() - 1) * rate / (2.0 * pi);
}

} // namespace

class tst_kalyx2_engine : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<tp::ThreadPoolImpl> m_pool;
    std::shared_ptr<FunctionsKalyx2> m_functions;
    std::unique_ptr<Options> m_options;
    std::unique_ptr<DspKalyx2> m_dsp;

    static BridgeAbstract& bridge() { return *Bridge::instance(); }

    // A page whose sample-rate choice is the given device rate.
    Options& page(double rate = audioRate)
    {
        m_options = std::make_unique<Options>();
        m_options->cbSampleRate->setCurrentIndex(kalyx2::sampleRateList.indexOf(rate));
        return *m_options;
    }

    // A started engine for the given device rate.
    DspKalyx2& engine(double rate = audioRate)
    {
        m_dsp.reset();
        m_functions->setCurrentSampleRateRX(rate);
        m_dsp = std::make_unique<DspKalyx2>(2, *m_pool, bridge().signalAnalyzer(), bridge(), &page(rate), m_functions);
        m_dsp->Start(true);
        return *m_dsp;
    }

    // One receive packet for both receivers: a tone on receiver 0, silence on 1.
    // The receivers demodulate on their own threads: a packet that completes
    // a pass's worth is waited for, so its audio comes with the next packet.
    bool feed(DspKalyx2& dsp, ToneSource& tone, QVector<COMPLEX>& audio, int n = packet)
    {
        QVector<COMPLEX> rx[2];
        tone.fill(rx[0], n);
        rx[1] = QVector<COMPLEX>(n, COMPLEX{0.0, 0.0});
        const bool ok = dsp.processRx(rx, audio, 0, 2);
        for (unsigned r = 0; r < 2; ++r) {
            tarvReceiverKalyx2* receiver = dsp.receiver(r).get();
            QDeadlineTimer deadline(20000);
            while (!receiver->idle() && !deadline.hasExpired())
                QThread::usleep(50);
        }
        return ok;
    }

    static void resetMicrophone()
    {
        auto* mic = MicrophoneKalyx2::instance();
        mic->setVox(false);
        mic->setStart(false);
        mic->setMicrophone(0);
        mic->setVoxTimeout(500);
        mic->setVoxThreshold(-30);
    }

    static QString voiceFolder() { return Common::settingsPath() + QStringLiteral("/voice"); }

private slots:
    void initTestCase()
    {
        m_pool = std::make_unique<tp::ThreadPoolImpl>(tp::ThreadPoolOptions(2, 256));
        m_functions = std::make_shared<FunctionsKalyx2>();
        QVERIFY(QDir().mkpath(voiceFolder()));
    }

    void cleanup()
    {
        m_dsp.reset();
        m_options.reset();
        resetMicrophone();
        DeviceMessage::setAnswerer({});
    }

    // The mixed audio comes back only once a whole reply is ready; before
    // that the reply is left as it was. Audio runs at 39062.5 Hz, so a
    // faster device rate needs several packets per reply, and a pass's audio
    // comes back with the packet after the one that completed it.
    void receiveRing_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("packetsPerReply");
        QTest::newRow("39062.5") << 39062.5 << 1;
        QTest::newRow("78125") << 78125.0 << 2;
        QTest::newRow("156250") << 156250.0 << 4;
        QTest::newRow("312500") << 312500.0 << 8;
    }
    void receiveRing()
    {
        QFETCH(double, rate);
        QFETCH(int, packetsPerReply);
        DspKalyx2& dsp = engine(rate);
        ToneSource tone{1000.0, rate};
        const COMPLEX sentinel{7.0, -7.0};
        QVector<COMPLEX> audio(packet, sentinel);

        // Short packets are not processed at all.
        for (int i = 0; i < 2 * packetsPerReply; ++i)
            QVERIFY(!feed(dsp, tone, audio, packet - 1));
        int answered = 0;
        for (int p = 1; p <= 10 * packetsPerReply + 1; ++p) {
            const bool ok = feed(dsp, tone, audio);
            QCOMPARE(ok, p > 1 && (p - 1) % packetsPerReply == 0);
            if (!ok) {
                QVERIFY(std::all_of(audio.begin(), audio.end(), [&](const COMPLEX& s) {
                    return s.re == sentinel.re && s.im == sentinel.im;
                }));
            } else {
                ++answered;
                QCOMPARE(audio.size(), packet);
                audio.fill(sentinel);
            }
        }
        QCOMPARE(answered, 10);
    }

    // A running engine follows the page's sample-rate choice: at the second
    // rate (78125 Hz) a reply needs two packets (and comes with the third).
    void sampleRateFollowsPage()
    {
        Options options;
        QVERIFY(options.cbSampleRate != nullptr);
        QVERIFY(options.cbSampleRate->count() >= 2);
        options.cbSampleRate->setCurrentIndex(0);
        m_functions->setCurrentSampleRateRX(audioRate);
        DspKalyx2 dsp(2, *m_pool, bridge().signalAnalyzer(), bridge(), &options, m_functions);
        dsp.Start(true);
        ToneSource tone{1000.0, 78125.0};
        QVector<COMPLEX> audio(packet);
        QVERIFY(!feed(dsp, tone, audio));
        QVERIFY(feed(dsp, tone, audio));
        options.cbSampleRate->setCurrentIndex(1);
        QVERIFY(!feed(dsp, tone, audio));
        QVERIFY(!feed(dsp, tone, audio));
        QVERIFY(feed(dsp, tone, audio));
        QVERIFY(!feed(dsp, tone, audio));
        QVERIFY(feed(dsp, tone, audio));
    }

    // A tone at the channel offset plus an audio frequency comes out as that
    // audio frequency in its sideband, and is rejected in the other.
    void receiveDemodulation_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("tone");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<double>("expected"); // Hz; 0: rejected
        QTest::newRow("USB +1000") << 39062.5 << int(DeviceFunctionsAbstract::USB) << 5000.0 << 6000.0 << 100.0 << 3000.0 << 1000.0;
        QTest::newRow("USB at 78125") << 78125.0 << int(DeviceFunctionsAbstract::USB) << -12000.0 << -10500.0 << 100.0 << 3000.0 << 1500.0;
        QTest::newRow("LSB -1500") << 39062.5 << int(DeviceFunctionsAbstract::LSB) << 3000.0 << 1500.0 << -3000.0 << -100.0 << 1500.0;
        QTest::newRow("USB rejects lower") << 39062.5 << int(DeviceFunctionsAbstract::USB) << 5000.0 << 4000.0 << 100.0 << 3000.0 << 0.0;
        QTest::newRow("CW pitch") << 39062.5 << int(DeviceFunctionsAbstract::CW) << 7000.0 << 7000.0 << -250.0 << 250.0 << 700.0;
    }
    void receiveDemodulation()
    {
        QFETCH(double, rate);
        QFETCH(int, mode);
        QFETCH(double, offset);
        QFETCH(double, tone);
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(double, expected);
        DspKalyx2& dsp = engine(rate);
        // AGC off at 0 dB: a rejected tone is not raised to full level again.
        dsp.setAgcMode(0, 0, 0);
        dsp.setAgcGain(0, 0, 0);
        dsp.setMode(0, 0, static_cast<Mode>(mode), false);
        dsp.setBandFilter(0, 0, low, high);
        dsp.setDownConvert(0, 0, offset);
        ToneSource source{tone, rate, 0.1};
        QVector<COMPLEX> audio(packet);
        std::vector<double> left;
        // The receiver fades the old mode out and the new one in first.
        const int perPass = static_cast<int>(rate / audioRate);
        const int packets = 240 * perPass;
        int since = -1; // packets since the new mode became active
        for (int p = 0; p < packets; ++p) {
            if (since < 0 && dsp.receiver(0).get()->activeMode() == static_cast<Mode>(mode))
                since = 0;
            if (feed(dsp, source, audio) && since >= 0 && ++since > 40 * perPass) {
                for (const auto& s : audio) {
                    QCOMPARE(s.re, s.im); // centred channel: both sides alike
                    left.push_back(s.re);
                }
            }
        }
        QVERIFY(left.size() > 8000);
        if (expected > 0.0) {
            QVERIFY2(rms(left) > 0.01, qPrintable(QString::number(rms(left))));
            QVERIFY2(std::fabs(zeroCrossingFrequency(left, audioRate) - expected) < 5.0,
                     qPrintable(QString::number(zeroCrossingFrequency(left, audioRate))));
        } else {
            QVERIFY2(rms(left) < 0.001, qPrintable(QString::number(rms(left))));
        }
    }

    // Every transmit request is answered with 200 IQ samples: the tune
    // carrier in tone mode, the microphone's sideband otherwise.
    void transmitBlock_data()
    {
        QTest::addColumn<bool>("tune");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("inputSize");
        QTest::addColumn<double>("frequency"); // expected mean frequency of the IQ, Hz
        QTest::newRow("tune") << true << int(DeviceFunctionsAbstract::USB) << 200 << -700.0;
        QTest::newRow("tune, short request") << true << int(DeviceFunctionsAbstract::LSB) << 120 << -700.0;
        QTest::newRow("USB voice") << false << int(DeviceFunctionsAbstract::USB) << 200 << 1000.0;
        QTest::newRow("LSB voice") << false << int(DeviceFunctionsAbstract::LSB) << 200 << -1000.0;
    }
    void transmitBlock()
    {
        QFETCH(bool, tune);
        QFETCH(int, mode);
        QFETCH(int, inputSize);
        QFETCH(double, frequency);
        DspKalyx2& dsp = engine();
        dsp.setMode(0, 0, static_cast<Mode>(mode), false);
        dsp.setActiveTransmitter(0, true);
        dsp.setRxTxMode(true, false);
        dsp.setTxToneMode(tune);
        QCOMPARE(dsp.transmitterMode(), static_cast<Mode>(mode));

        double phase = 0.0;
        std::vector<COMPLEX> all;
        for (int block = 0; block < 40; ++block) {
            std::vector<COMPLEX> in(static_cast<size_t>(inputSize));
            for (auto& s : in) {
                s = COMPLEX{0.2 * std::cos(phase), 0.2 * std::cos(phase)};
                phase += 2.0 * pi * 1000.0 / audioRate;
            }
            std::vector<COMPLEX> out(3); // any size in, 200 out
            QVERIFY(dsp.processTx(in, out));
            QCOMPARE(out.size(), size_t(packet));
            if (block >= 10)
                all.insert(all.end(), out.begin(), out.end());
        }
        QVERIFY(std::fabs(meanFrequency(all, audioRate) - frequency) < 2.0);
        if (tune) {
            for (const auto& s : all)
                QVERIFY(std::fabs(std::hypot(s.re, s.im) - 1.0) < 1e-9);
        }
    }

    // The CW mode sends nothing from the engine: the radio keys CW itself.
    void transmitCwIsSilent()
    {
        DspKalyx2& dsp = engine();
        dsp.setMode(0, 0, DeviceFunctionsAbstract::CW, false);
        dsp.setActiveTransmitter(0, true);
        dsp.setRxTxMode(true, false);
        std::vector<COMPLEX> in(packet, COMPLEX{0.5, 0.5}), out;
        QVERIFY(dsp.processTx(in, out));
        QCOMPARE(out.size(), size_t(packet));
        for (const auto& s : out)
            QVERIFY(s.re == 0.0 && s.im == 0.0);
    }

    // An unforced switch to the present state does nothing; a forced one
    // repeats the switch (which lifts a microphone mute). Every switch to
    // receive reports that no voice message is playing.
    void switching_data()
    {
        QTest::addColumn<bool>("startTx");
        QTest::addColumn<bool>("transmit");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<int>("voiceSignals");
        QTest::addColumn<double>("gainTarget");
        QTest::newRow("rx -> rx") << false << false << false << 0 << 1e-8;
        QTest::newRow("rx -> rx forced") << false << false << true << 1 << 1e-8;
        QTest::newRow("rx -> tx") << false << true << false << 0 << 1.0;
        QTest::newRow("tx -> tx") << true << true << false << 0 << 1e-8;
        QTest::newRow("tx -> tx forced") << true << true << true << 0 << 1.0;
        QTest::newRow("tx -> rx") << true << false << false << 1 << 1e-8;
    }
    void switching()
    {
        QFETCH(bool, startTx);
        QFETCH(bool, transmit);
        QFETCH(bool, forced);
        QFETCH(int, voiceSignals);
        QFETCH(double, gainTarget);
        DspKalyx2& dsp = engine();
        dsp.setRxTxMode(startTx, false);
        dsp.setTxMute(); // radio microphone: muted until the next switch to transmit
        QCOMPARE(dsp.txGainTarget(), 1e-8);
        QSignalSpy voice(&dsp, &DspKalyx2::sTxVoicePlaying);
        dsp.setRxTxMode(transmit, forced);
        QCOMPARE(dsp.txMode(), transmit);
        QCOMPARE(voice.count(), voiceSignals);
        for (const auto& args : voice)
            QCOMPARE(args.at(0).toBool(), false);
        QCOMPARE(dsp.txGainTarget(), gainTarget);
    }

    // The mute silences the microphones only; a voice message keeps playing.
    void txMuteBySource_data()
    {
        QTest::addColumn<uint>("micId");
        QTest::addColumn<bool>("voicePlaying");
        QTest::addColumn<bool>("onlyMic");
        QTest::addColumn<bool>("muted");
        QTest::newRow("radio microphone") << 0u << false << false << true;
        QTest::newRow("PC microphone") << 2u << false << false << true;
        QTest::newRow("voice message") << 0u << true << false << false;
        QTest::newRow("voice, microphone only") << 0u << true << true << true;
    }
    void txMuteBySource()
    {
        QFETCH(uint, micId);
        QFETCH(bool, voicePlaying);
        QFETCH(bool, onlyMic);
        QFETCH(bool, muted);
        DspKalyx2& dsp = engine();
        auto voice = std::make_shared<voiceRecorder>(0);
        QVERIFY(voice->open());
        std::vector<COMPLEX> message(packet * 20, COMPLEX{0.3, 0.3});
        QVERIFY(voice->onRec(true));
        voice->process(message.data(), static_cast<unsigned>(message.size()), false);
        QVERIFY(voice->onRec(false));
        if (voicePlaying)
            QVERIFY(voice->onPlay(true));
        dsp.setVoices({voice, nullptr});
        dsp.setMicID(micId);
        dsp.setTxOnliMic(0, onlyMic);
        dsp.setMode(0, 0, DeviceFunctionsAbstract::AM, false);
        dsp.setRxTxMode(true, false);

        dsp.setTxMute();
        QCOMPARE(dsp.txGainTarget(), muted ? 1e-8 : 1.0);
        // AM carries a carrier even in silence: the level shows the gain.
        std::vector<COMPLEX> in(packet, COMPLEX{0.0, 0.0}), out;
        for (int i = 0; i < 3; ++i)
            dsp.processTx(in, out);
        const double level = std::hypot(out.back().re, out.back().im);
        if (muted)
            QVERIFY2(level < 1e-5, qPrintable(QString::number(level)));
        else
            QVERIFY2(level > 0.1, qPrintable(QString::number(level)));
        voice->Stop();
    }

    void zone_data()
    {
        QTest::addColumn<QVector<int>>("values");
        QTest::addColumn<QVector<bool>>("changed");
        QTest::newRow("first change") << QVector<int>{1, 1} << QVector<bool>{true, false};
        QTest::newRow("initial zone") << QVector<int>{0} << QVector<bool>{false};
        QTest::newRow("back and forth") << QVector<int>{1, 0, 0, 1} << QVector<bool>{true, true, false, true};
    }
    void zone()
    {
        QFETCH(QVector<int>, values);
        QFETCH(QVector<bool>, changed);
        DspKalyx2& dsp = engine();
        for (int i = 0; i < values.size(); ++i) {
            QCOMPARE(dsp.setZone(values[i]), changed[i]);
            QCOMPARE(dsp.zone(), values[i]);
        }
    }

    // A band-scope frame whose spectrum job finds the task queue full drops
    // the job and counts it; nothing is thrown to the stream's worker.
    void bandScopeFullQueue()
    {
        tp::ThreadPoolImpl pool(tp::ThreadPoolOptions(1, 2));
        DspKalyx2 dsp(2, pool, bridge().signalAnalyzer(), bridge(), &page(), m_functions);
        std::promise<void> release;
        std::shared_future<void> gate = release.get_future().share();
        QVERIFY(pool.tryPost([gate] { gate.wait(); }));
        QTest::qWait(20); // the worker takes the blocking job
        while (pool.tryPost([] {})) {
        }
        QVector<COMPLEX> frame(4096, COMPLEX{0.1, 0.0});
        QString what;
        for (int attempt = 0; attempt < 20 && dsp.droppedSpectra() == 0; ++attempt) {
            try {
                dsp.processBs(frame);
                QTest::qWait(50);
            } catch (const std::exception& e) {
                what = QString::fromLatin1(e.what());
                break;
            }
        }
        release.set_value();
        QVERIFY2(what.isEmpty(), qPrintable(what));
        QVERIFY(dsp.droppedSpectra() >= 1);
    }

    // With room in the pool the band scope computes and announces its line;
    // an odd zone swaps I and Q, so a tone above the centre shows below it.
    void bandScopeSpectrum_data()
    {
        QTest::addColumn<int>("zone");
        QTest::addColumn<int>("side"); // +1 above the centre, -1 below
        QTest::newRow("zone 0") << 0 << 1;
        QTest::newRow("zone 1") << 1 << -1;
    }
    void bandScopeSpectrum()
    {
        QFETCH(int, zone);
        QFETCH(int, side);
        DspKalyx2& dsp = engine();
        dsp.setZone(zone);
        dsp.setBandscopeEnable(true);
        QSignalSpy ready(&dsp, &DspKalyx2::bandscope);
        ToneSource tone{4096.0 * 4.0, 4096.0 * 16.0}; // bin 1024 of 4096 above the centre
        QVector<COMPLEX> frame;
        for (int i = 0; i < 100 && ready.count() < 3; ++i) {
            tone.fill(frame, 4096);
            dsp.processBs(frame);
            QTest::qWait(15);
        }
        QVERIFY(ready.count() >= 1);
        std::vector<float> line, waterfall;
        dsp.readBandScopeSpectrum(line, waterfall);
        QCOMPARE(line.size(), size_t(4096));
        QCOMPARE(waterfall.size(), size_t(4096));
        const int peak = static_cast<int>(std::max_element(line.begin(), line.end()) - line.begin());
        QVERIFY2(std::abs(peak - (2048 + side * 1024)) <= 2, qPrintable(QString::number(peak)));
    }

    // Spectrum lines have the FFT size, and the panorama shows the tone
    // where it is.
    void readSpectrumSizes_data()
    {
        QTest::addColumn<uint>("fftSize");
        QTest::newRow("1024") << 1024u;
        QTest::newRow("4096") << 4096u;
        QTest::newRow("invalid size keeps 4096") << 1000u;
    }
    void readSpectrumSizes()
    {
        QFETCH(uint, fftSize);
        m_functions->setCurrentSampleRateRX(audioRate);
        m_dsp = std::make_unique<DspKalyx2>(2, *m_pool, bridge().signalAnalyzer(), bridge(), &page(), m_functions);
        DspKalyx2& dsp = *m_dsp;
        dsp.setSpectrumSize(fftSize);
        dsp.Start(true);
        const size_t expected = (fftSize & (fftSize - 1)) == 0 ? fftSize : 4096;
        QSignalSpy ready(&dsp, &DspKalyx2::rxSpectrum);
        ToneSource tone{audioRate / 8.0}; // an eighth of the rate above the centre
        QVector<COMPLEX> audio(packet);
        for (int i = 0; i < 400 && ready.count() < 3; ++i) {
            feed(dsp, tone, audio);
            if (i % 10 == 0)
                QTest::qWait(5);
        }
        QVERIFY(ready.count() >= 1);
        std::vector<float> line, waterfall;
        QVERIFY(dsp.readSpectrum(0, line, waterfall));
        QCOMPARE(line.size(), expected);
        QCOMPARE(waterfall.size(), expected);
        const size_t peak = static_cast<size_t>(std::max_element(line.begin(), line.end()) - line.begin());
        QVERIFY2(peak + 2 >= expected / 2 + expected / 8 && peak <= expected / 2 + expected / 8 + 2,
                 qPrintable(QString::number(peak)));
        QVERIFY(dsp.readTxSpectrum(1, line, waterfall));
        QCOMPARE(line.size(), expected);
        std::vector<float> untouched{1.0f};
        QVERIFY(!dsp.readSpectrum(2, untouched, waterfall));
        QVERIFY(!dsp.readTxSpectrum(2, untouched, waterfall));
        QCOMPARE(untouched.size(), size_t(1));
    }

    // The button report of the PC microphone's VOX: 22 bytes, only the VOX
    // PTT bit (bit 8 of the little-endian word at byte 18) set while voice
    // is detected.
    void voxReport_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<quint32>("word");
        QTest::newRow("voice") << true << 0x100u;
        QTest::newRow("silence") << false << 0u;
    }
    void voxReport()
    {
        QFETCH(bool, active);
        QFETCH(quint32, word);
        const QByteArray report = MicrophoneKalyx2::voxReport(active);
        QCOMPARE(report.size(), 22);
        QCOMPARE(qFromLittleEndian<quint32>(report.constData() + 18), word);
        QCOMPARE(report.count('\0'), active ? 21 : 22);
    }

    void voxSettingsClamp_data()
    {
        QTest::addColumn<int>("threshold");
        QTest::addColumn<int>("storedThreshold");
        QTest::addColumn<uint>("timeout");
        QTest::addColumn<uint>("storedTimeout");
        QTest::newRow("in range") << -40 << -40 << 300u << 300u;
        QTest::newRow("too loud, too short") << -3 << -5 << 10u << 50u;
        QTest::newRow("too quiet, too long") << -80 << -70 << 5000u << 1000u;
    }
    void voxSettingsClamp()
    {
        QFETCH(int, threshold);
        QFETCH(int, storedThreshold);
        QFETCH(uint, timeout);
        QFETCH(uint, storedTimeout);
        auto* mic = MicrophoneKalyx2::instance();
        mic->setVoxThreshold(threshold);
        mic->setVoxTimeout(timeout);
        QCOMPARE(mic->voxThreshold(), storedThreshold);
        QCOMPARE(mic->voxTimeout(), storedTimeout);
    }

    // open() reports a message file it cannot use with one critical
    // message naming the transceiver.
    void voiceOpen_data()
    {
        QTest::addColumn<uint>("index");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<bool>("noFolder");
        QTest::newRow("usable file") << 1u << false << false;
        QTest::newRow("fresh settings, no voice folder yet") << 0u << false << true;
        QTest::newRow("a folder in the way") << 7u << true << false;
    }
    void voiceOpen()
    {
        QFETCH(uint, index);
        QFETCH(bool, blocked);
        QFETCH(bool, noFolder);
        voiceRecorder recorder(index);
        QFile::remove(recorder.fileName());
        QDir(recorder.fileName()).removeRecursively();
        if (noFolder)
            QVERIFY(QDir(QFileInfo(recorder.fileName()).absolutePath()).removeRecursively());
        if (blocked)
            QVERIFY(QDir().mkpath(recorder.fileName()));
        QList<DeviceMessage::Message> shown;
        DeviceMessage::setAnswerer([&](QWidget*, const DeviceMessage::Message& m) {
            shown.append(m);
            return QMessageBox::Ok;
        });
        QCOMPARE(recorder.open(), !blocked);
        QCOMPARE(recorder.isOpen(), !blocked);
        QCOMPARE(shown.size(), blocked ? 1 : 0);
        if (blocked) {
            QCOMPARE(shown[0].icon, QMessageBox::Critical);
            QCOMPARE(shown[0].text, QStringLiteral("RX %1: Can't open voice wave file.").arg(index));
            QDir(recorder.fileName()).removeRecursively();
        }
    }

    // A message file that is not one of ours is refused with a stop report.
    void voicePlayRefused_data()
    {
        QTest::addColumn<int>("offset"); // header byte changed; -1: empty file
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("rate 44100") << 40 << QByteArray::fromHex("44ac000000000000");
        QTest::newRow("no fmt") << 20 << QByteArray("fmX ");
        QTest::newRow("no data") << 60 << QByteArray("dat ");
        QTest::newRow("empty file") << -1 << QByteArray();
    }
    void voicePlayRefused()
    {
        QFETCH(int, offset);
        QFETCH(QByteArray, bytes);
        voiceRecorder recorder(1);
        QVERIFY(recorder.open());
        std::vector<COMPLEX> block(packet, COMPLEX{0.1, 0.1});
        QVERIFY(recorder.onRec(true));
        recorder.process(block.data(), packet, false);
        QVERIFY(recorder.onRec(false));
        QFile file(recorder.fileName());
        QVERIFY(file.open(QIODevice::ReadWrite));
        if (offset < 0) {
            file.resize(0);
        } else {
            file.seek(offset);
            file.write(bytes);
        }
        file.close();
        QSignalSpy play(&recorder, &voiceRecorder::statePlay);
        QVERIFY(!recorder.onPlay(true));
        QVERIFY(!recorder.isPlay());
        QCOMPARE(play.count(), 1);
        QCOMPARE(play.at(0).at(1).toBool(), false);
    }

    // A recorded message plays back as it was recorded, faded in, and ends
    // with silence and a stop report.
    void voiceRoundTrip()
    {
        voiceRecorder recorder(0);
        QVERIFY(recorder.open());
        QSignalSpy play(&recorder, &voiceRecorder::statePlay);
        QSignalSpy rec(&recorder, &voiceRecorder::stateRec);
        std::vector<COMPLEX> block(packet);
        QVERIFY(recorder.onRec(true));
        QVERIFY(recorder.onRec(true)); // still the one recording
        QVERIFY(!recorder.onPlay(true)); // no playback while recording
        for (int b = 0; b < 2; ++b) {
            for (int i = 0; i < packet; ++i)
                block[i] = COMPLEX{0.25, -0.5};
            recorder.process(block.data(), 125, false);
            QCOMPARE(block[0].im, -0.5); // the recorder keeps a copy; the block stays stereo
        }
        QVERIFY(recorder.onRec(false));
        QCOMPARE(rec.count(), 2);
        QCOMPARE(rec.at(0).at(1).toBool(), true);
        QCOMPARE(rec.at(1).at(1).toBool(), false);
        QFile file(recorder.fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray header = file.read(72);
        QCOMPARE(qFromLittleEndian<qint64>(header.constData() + 64), qint64(250 * 16)); // all samples
        QCOMPARE(file.size(), qint64(72 + 250 * 16));
        file.close();
        QVERIFY(recorder.onPlay(true));
        QVERIFY(!recorder.onRec(true)); // no recording while playing
        recorder.process(block.data(), packet, false);
        QVERIFY(std::fabs(block[0].re - 0.25 * 0.01) < 1e-12);
        QVERIFY(block[199].re > 0.2 && block[199].re < 0.25);
        QVERIFY(recorder.isPlay());
        recorder.process(block.data(), packet, false); // 50 left, then silence
        QVERIFY(block[49].re > 0.2);
        QCOMPARE(block[50].re, 0.0);
        QVERIFY(!recorder.isPlay());
        QCOMPARE(play.count(), 2);
        QCOMPARE(play.at(1).at(1).toBool(), false);
    }
};

QTEST_MAIN(tst_kalyx2_engine)
#include "tst_kalyx2_engine.moc"
