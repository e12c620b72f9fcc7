// The engine's receive path driven directly: receive sets that name more
// receivers than the engine has, spectrum jobs that run while the spectrum's
// holder is locked, receive spectra that make nothing while no panorama can
// show them, and the sound-card callback with any channel counts.
#include "Bridge.h"
#include "Common.h"
#include "DspKalyx2.h"
#include "FunctionsKalyx2.h"
#include "Kalyx2Rates.h"
#include "Options/Options.h"
#include "PanSpectrumKalyx2.h"
#include "ThreadPoolImpl.h"
#include "tarvReceiverKalyx2.h"
#include "tarvResamplerThread.h"
#include "voiceRecorder.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <mutex>
#include <thread>

namespace {

using COMPLEX = Kestrova::complex<double>;
constexpr double audioRate = 39062.5;
constexpr int packet = 200;
constexpr double twoPi = 6.283185307179586;

} // namespace

class tst_kalyx2_rx_engine : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<tp::ThreadPoolImpl> m_pool;
    std::shared_ptr<FunctionsKalyx2> m_functions;
    std::unique_ptr<Options> m_options;
    double m_phase = 0.0;

    static BridgeAbstract& bridge() { return *Bridge::instance(); }

    std::unique_ptr<DspKalyx2> engine(unsigned receivers)
    {
        m_options = std::make_unique<Options>();
        m_options->cbSampleRate->setCurrentIndex(kalyx2::sampleRateList.indexOf(audioRate));
        m_functions->setCurrentSampleRateRX(audioRate);
        auto dsp = std::make_unique<DspKalyx2>(receivers, *m_pool, bridge().signalAnalyzer(), bridge(),
                                               m_options.get(), m_functions);
        for (unsigned r = 0; r < receivers; ++r) {
            dsp->setMode(r, 0, DeviceFunctionsAbstract::USB, true);
            dsp->setBandFilter(r, 0, 100.0, 2900.0);
        }
        dsp->Start(true);
        return dsp;
    }

    // One receive set of `count` vectors, each with a +1 kHz tone; waits
    // for the engine's receivers to finish their pass. True when the radio
    // got audio.
    bool feed(DspKalyx2& dsp, int count, QVector<COMPLEX>& audio)
    {
        std::vector<QVector<COMPLEX>> rx(static_cast<size_t>(count), QVector<COMPLEX>(packet));
        for (int i = 0; i < packet; ++i) {
            const COMPLEX s{0.01 * std::cos(m_phase), 0.01 * std::sin(m_phase)};
            for (auto& v : rx)
                v[i] = s;
            m_phase = std::fmod(m_phase + twoPi * 1000.0 / audioRate, twoPi);
        }
        const bool ok = dsp.processRx(rx.data(), audio, 0, static_cast<unsigned>(count));
        for (unsigned r = 0; r < dsp.receiverCount(); ++r) {
            QDeadlineTimer deadline(20000);
            while (!dsp.receiver(r).get()->idle() && !deadline.hasExpired())
                QThread::usleep(50);
        }
        return ok;
    }

private slots:
    void initTestCase()
    {
        m_pool = std::make_unique<tp::ThreadPoolImpl>(tp::ThreadPoolOptions(2, 256));
        m_functions = std::make_shared<FunctionsKalyx2>();
    }
    void cleanup() { m_options.reset(); }

    // A set naming more receivers than the engine was built with runs the
    // engine's own receivers, and the radio gets their mix.
    void largerReceiveSet_data()
    {
        QTest::addColumn<int>("receivers");
        QTest::addColumn<int>("set");
        QTest::newRow("one receiver, set of two") << 1 << 2;
        QTest::newRow("two receivers, set of three") << 2 << 3;
        QTest::newRow("two receivers, set of two") << 2 << 2;
    }
    void largerReceiveSet()
    {
        QFETCH(int, receivers);
        QFETCH(int, set);
        auto dsp = engine(unsigned(receivers));
        QVector<COMPLEX> audio(packet);
        int answered = 0;
        double peak = 0.0;
        for (int p = 0; p < 150; ++p) {
            if (feed(*dsp, set, audio)) {
                ++answered;
                for (const COMPLEX& s : audio)
                    peak = std::max(peak, std::abs(s.re));
            }
        }
        // 150 packets less the start's silent blocks and the receivers' lag.
        QVERIFY2(answered > 100, qPrintable(QString::number(answered)));
        QVERIFY2(peak > 0.01, qPrintable(QString::number(peak)));
        dsp->Start(false);
    }

    // A panorama job computes and announces its line while the spectrum's
    // holder is locked: the job keeps the object alive but never takes the
    // holder's lock, so the receive path's addBuffer never waits for it.
    void spectrumJobRunsWhileTheHolderIsLocked()
    {
        auto dsp = engine(2);
        dsp->setSpectrumUpdateTime(10);
        QSignalSpy ready(dsp.get(), &DspKalyx2::rxSpectrum);
        zq::memory::safe_ptr<PanSpectrumKalyx2> holder = dsp->rxSpectrumObject(0);
        QVERIFY(holder.get() != nullptr);
        int announced = 0;
        {
            std::lock_guard<zq::memory::safe_ptr<PanSpectrumKalyx2>> lock(holder);
            QSignalSpy direct(holder.get(), &PanSpectrumKalyx2::spectrum);
            QVector<COMPLEX> audio(packet);
            QDeadlineTimer deadline(60000);
            while (direct.count() == 0 && !deadline.hasExpired()) {
                feed(*dsp, 2, audio);
                QThread::msleep(2);
            }
            announced = direct.count();
        }
        QVERIFY2(announced > 0, "no spectrum job finished while the holder was locked");
        QCOMPARE(dsp->droppedSpectra(), 0ul);
        dsp->Start(false);
    }

    // While the receive spectra cannot be seen they take no block and post no
    // job, over many update intervals and more samples than a transform
    // needs, while the audio still flows; told they can be seen, the next
    // sets make lines again, for every receiver.
    void receiveSpectraRestWhileHidden()
    {
        auto dsp = engine(2);
        dsp->setSpectrumUpdateTime(10);
        QVERIFY(dsp->receiveSpectraShown());
        std::vector<zq::memory::safe_ptr<PanSpectrumKalyx2>> holders{dsp->rxSpectrumObject(0), dsp->rxSpectrumObject(1)};
        std::vector<std::unique_ptr<QSignalSpy>> lines;
        for (auto& holder : holders) {
            QVERIFY(holder.get() != nullptr);
            lines.push_back(std::make_unique<QSignalSpy>(holder.get(), &PanSpectrumKalyx2::spectrum));
        }

        dsp->setReceiveSpectraShown(false);
        QVERIFY(!dsp->receiveSpectraShown());
        QVector<COMPLEX> audio(packet);
        const int fftSize = holders[0].get()->getFftSize();
        int sets = 0;
        bool heard = false;
        QElapsedTimer clock;
        clock.start();
        // At least three transforms' worth of samples and ten intervals.
        while (sets * packet < 3 * fftSize || clock.elapsed() < 100) {
            heard = feed(*dsp, 2, audio) || heard;
            ++sets;
            QThread::msleep(1);
        }
        QVERIFY2(heard, "no audio reached the radio while the spectra rested");
        for (size_t r = 0; r < holders.size(); ++r) {
            // A block taken leaves new data, a job running or a line announced.
            PanSpectrumKalyx2* spectrum = holders[r].get();
            QVERIFY2(!spectrum->hasNewData(), qPrintable(QStringLiteral("receiver %1 took blocks").arg(r)));
            QVERIFY2(!spectrum->isBusy(), qPrintable(QStringLiteral("receiver %1 runs a job").arg(r)));
            QCOMPARE(lines[r]->count(), 0);
        }

        dsp->setReceiveSpectraShown(true);
        QDeadlineTimer deadline(60000);
        const auto allLines = [&lines] {
            return std::all_of(lines.begin(), lines.end(), [](const auto& spy) { return spy->count() > 0; });
        };
        while (!allLines() && !deadline.hasExpired()) {
            feed(*dsp, 2, audio);
            QThread::msleep(2);
        }
        QVERIFY2(allLines(), "the spectra made no line once shown again");
        QCOMPARE(dsp->droppedSpectra(), 0ul);
        dsp->Start(false);
    }

    // The sound-card callback takes frame j of the input from channels j·C
    // and j·C + 1 (mono: (x, 0)), writes the mix to the first two channels
    // of every output frame, leaves every other channel silent and never
    // writes beyond the buffer it was given.
    void soundCardChannels_data()
    {
        QTest::addColumn<int>("inChannels");
        QTest::addColumn<int>("outChannels");
        QTest::newRow("stereo in, stereo out") << 2 << 2;
        QTest::newRow("mono in, mono out") << 1 << 1;
        QTest::newRow("four in, four out") << 4 << 4;
        QTest::newRow("no input, six out") << 0 << 6;
    }
    void soundCardChannels()
    {
        QFETCH(int, inChannels);
        QFETCH(int, outChannels);
        auto dsp = engine(1);
        dsp->soundCardOpen();
        QVector<COMPLEX> audio(packet);
        constexpr size_t frames = 256;
        std::vector<float> in(frames * size_t(inChannels), 0.25f);
        bool sounded = false;
        QDeadlineTimer deadline(60000);
        while (!sounded && !deadline.hasExpired()) {
            for (int p = 0; p < 5; ++p)
                feed(*dsp, 1, audio);
            // Every value is written (AddressSanitizer checks nothing beyond it is).
            std::vector<float> out(frames * size_t(outChannels), 7.0f);
            QVERIFY(dsp->soundCardIO(in, out, static_cast<unsigned long>(inChannels),
                                     static_cast<unsigned long>(outChannels)));
            QCOMPARE(out.size(), frames * size_t(outChannels));
            for (size_t j = 0; j < frames; ++j)
                for (int c = 2; c < outChannels; ++c)
                    QCOMPARE(out[j * size_t(outChannels) + size_t(c)], 0.0f);
            double level = 0.0;
            for (size_t j = 0; j < frames; ++j)
                level = std::max(level, double(std::fabs(out[j * size_t(outChannels)])));
            sounded = level > 0.0;
            if (sounded && outChannels >= 2) {
                // Both sides of the pair carry the receiver's (centred) audio.
                for (size_t j = 0; j < frames; ++j)
                    QCOMPARE(out[j * size_t(outChannels) + 1], out[j * size_t(outChannels)]);
            }
            for (float v : out)
                QVERIFY2(std::fabs(v) <= 1.0f, qPrintable(QString::number(v)));
        }
        QVERIFY(sounded);
        dsp->soundCardClose();
        dsp->Start(false);
    }

    // The radio's clock against the sound card's: ten seconds of receive
    // audio from a radio 3 % fast, 3 % slow or on time, taken by a card at
    // 48000 Hz. The audio waiting for the card stays within its room (no
    // growth to the ring's end, no running dry), and the ratio of radio
    // samples taken per sample played moves towards the radio's clock in
    // small steps, never by the few per cent that leaving out or repeating
    // samples would be.
    void soundCardFollowsRadioClock_data()
    {
        QTest::addColumn<double>("clock");
        QTest::newRow("radio 3 % fast") << 1.03;
        QTest::newRow("radio on time") << 1.0;
        QTest::newRow("radio 3 % slow") << 0.97;
    }
    void soundCardFollowsRadioClock()
    {
        QFETCH(double, clock);
        auto dsp = engine(1);
        dsp->soundCardOpen();
        const auto resampler = dsp->soundCardResampler();
        QVector<COMPLEX> audio(packet);
        std::vector<float> in;
        std::vector<float> out(256 * 2);
        constexpr int calls = 1875; // ten seconds of 256-frame callbacks at 48000 Hz
        double fed = 0.0;            // receive samples handed to the engine
        unsigned most = 0;
        unsigned long underrunsAtStart = 0;
        double previous = dsp->soundCardRatio(), largestStep = 0.0;
        for (int k = 0; k < calls; ++k) {
            // The radio has sent its share of the time the card has played,
            // plus a cushion of five packets.
            const double due = clock * (k + 1) * 256.0 / 48000.0 * audioRate + 5 * packet;
            while (fed < due) {
                feed(*dsp, 1, audio);
                fed += packet;
                // The resampler thread takes what waits for it (it works on
                // 200 or more at a time).
                QDeadlineTimer deadline(20000);
                while (resampler->input().stored() >= unsigned(tarvResamplerThread::minBatch) && !deadline.hasExpired())
                    QThread::usleep(50);
            }
            QVERIFY(dsp->soundCardIO(in, out, 0, 2));
            largestStep = std::max(largestStep, std::abs(dsp->soundCardRatio() - previous));
            previous = dsp->soundCardRatio();
            if (k == 375) // two seconds: the level has found its target
                underrunsAtStart = resampler->buffer()->underruns.load();
            if (k > 375)
                most = std::max(most, resampler->buffer()->stored());
        }
        qInfo("at most %u samples waited; ratio at the end %.5f, largest step %.2e, %lu resets", most,
              dsp->soundCardRatio(), largestStep, dsp->soundCardResets());
        // Within the room the fixed marks of old allowed (4096, a batch and a block).
        QVERIFY2(most <= 4096u + unsigned(tarvResamplerThread::batch) + 256u, qPrintable(QString::number(most)));
        QCOMPARE(resampler->buffer()->underruns.load(), underrunsAtStart);
        QVERIFY2(std::abs(dsp->soundCardRatio() - clock) < 0.005, qPrintable(QString::number(dsp->soundCardRatio())));
        QVERIFY2(largestStep < 0.005, qPrintable(QString::number(largestStep)));
        dsp->soundCardClose();
        dsp->Start(false);
    }

    // A receiver's pass that finishes late (after the next packet came) has
    // two packets' audio waiting at the next one: both are taken then, so
    // the receive audio does not stay a packet later for good after each
    // such pass (it did: the mix took one packet's audio a packet, and the
    // sound card's follower took the lasting step for a slow radio). The
    // late passes are made by handing a receiver a packet without taking
    // its audio, as a late pass leaves it.
    void lateAudioIsTakenUpAtOnce_data()
    {
        QTest::addColumn<int>("receivers");
        QTest::addColumn<int>("late"); // passes, one after another
        QTest::newRow("a late pass") << 1 << 1;
        QTest::newRow("three late passes") << 1 << 3;
        QTest::newRow("two receivers, a late pass each") << 2 << 1;
    }
    void lateAudioIsTakenUpAtOnce()
    {
        QFETCH(int, receivers);
        QFETCH(int, late);
        auto dsp = engine(unsigned(receivers));
        QVector<COMPLEX> audio(packet);
        constexpr int before = 10, after = 10;
        for (int k = 0; k < before; ++k)
            feed(*dsp, receivers, audio);
        for (int k = 0; k < late; ++k) {
            QVector<COMPLEX> block(packet, COMPLEX{0.0, 0.0});
            for (int r = 0; r < receivers; ++r) {
                dsp->receiver(unsigned(r)).get()->process(block.data(), nullptr, packet);
                QDeadlineTimer deadline(20000);
                while (!dsp->receiver(unsigned(r)).get()->idle() && !deadline.hasExpired())
                    QThread::usleep(50);
            }
        }
        for (int k = 0; k < after; ++k)
            feed(*dsp, receivers, audio);
        // Each packet's audio is mixed with the next packet; the last one's
        // waits in its receiver.
        const int packets = before + late + after;
        qInfo("mixed %llu samples of %d packets; waiting in receiver 0: %u", dsp->receiveAudioSamples(), packets,
              dsp->receiver(0).get()->available());
        QCOMPARE(dsp->receiveAudioSamples(), static_cast<unsigned long long>(packets - 1) * packet);
        for (int r = 0; r < receivers; ++r)
            QCOMPARE(dsp->receiver(unsigned(r)).get()->available(), unsigned(packet));
        dsp->Start(false);
    }

    // Sixty seconds of a 312500 Hz stream with two receivers while receiver
    // 0 records its message and transceiver 1's message plays as the
    // transmit source on a second thread, as the stream thread asks for it:
    // every receive set is taken, the recording holds every block it was
    // given, and (in the sanitized tree) nothing touches freed or foreign
    // memory.
    void longRunRecordingAndPlaying()
    {
        constexpr double rate = 312500.0;
        m_options = std::make_unique<Options>();
        m_options->cbSampleRate->setCurrentIndex(kalyx2::sampleRateList.indexOf(rate));
        m_functions->setCurrentSampleRateRX(rate);
        QVERIFY(QDir().mkpath(Common::settingsPath() + QStringLiteral("/voice")));
        DspKalyx2 dsp(2, *m_pool, bridge().signalAnalyzer(), bridge(), m_options.get(), m_functions);
        for (unsigned r = 0; r < 2; ++r) {
            dsp.setMode(r, 0, DeviceFunctionsAbstract::USB, true);
            dsp.setBandFilter(r, 0, 100.0, 2900.0);
        }
        auto record = std::make_shared<voiceRecorder>(0);
        auto play = std::make_shared<voiceRecorder>(1);
        QVERIFY(record->open());
        QVERIFY(play->open());
        dsp.setVoices({record, play});
        dsp.Start(true);

        // Paced as the radio sends: one set every 0.64 ms.
        const auto feedFor = [&](double seconds) {
            const long sets = long(seconds * rate / packet);
            QVector<COMPLEX> audio(packet);
            double phase = 0.0;
            const auto period = std::chrono::nanoseconds(qint64(packet * 1e9 / rate));
            auto next = std::chrono::steady_clock::now();
            for (long k = 0; k < sets; ++k) {
                std::this_thread::sleep_until(next);
                next += period;
                QVector<COMPLEX> rx[2] = {QVector<COMPLEX>(packet), QVector<COMPLEX>(packet)};
                for (int i = 0; i < packet; ++i) {
                    rx[0][i] = rx[1][i] = COMPLEX{0.01 * std::cos(phase), 0.01 * std::sin(phase)};
                    phase = std::fmod(phase + twoPi * 1000.0 / rate, twoPi);
                }
                dsp.processRx(rx, audio, 0, 2);
                // A short sleep, not a spin: on two cores a spinning feeder
                // took a whole core from the receivers it waits for.
                for (unsigned r = 0; r < 2; ++r) {
                    QDeadlineTimer deadline(20000);
                    while (!dsp.receiver(r).get()->idle() && !deadline.hasExpired())
                        QThread::usleep(20);
                }
            }
        };
        // Transceiver 1's message: a few seconds of receiver 1's audio.
        QVERIFY(play->onRec(true));
        feedFor(3.0);
        QVERIFY(play->onRec(false));
        // Transceiver 1 transmits: its message is the stream thread's, not
        // a local play in receiver 1's audio.
        dsp.setActiveTransmitter(1, true);
        dsp.setRxTxMode(true, false);
        QVERIFY(play->onPlay(true));
        QCOMPARE(dsp.txAudioSource(), DspKalyx2::TxVoice);

        std::atomic<bool> quit{false};
        std::atomic<long> requests{0};
        std::thread stream([&] {
            std::vector<COMPLEX> in(packet), out(packet);
            while (!quit.load()) {
                std::fill(in.begin(), in.end(), COMPLEX{0.0, 0.0});
                dsp.processTx(in, out);
                requests.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        QVERIFY(record->onRec(true));
        feedFor(60.0);
        QVERIFY(record->onRec(false));
        quit = true;
        stream.join();
        play->Stop();
        dsp.Start(false);

        QVERIFY(requests.load() > 0);
        QCOMPARE(record->droppedBlocks(), 0ul);
        QFile file(record->fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const qint64 samples = (file.size() - 72) / 16;
        // 60 s of audio at 39062.5 Hz (2343750 samples), give or take the
        // few blocks in the receivers when the recording began and ended.
        QVERIFY2(samples % packet == 0 && std::abs(samples - 2343750) <= 4 * packet, qPrintable(QString::number(samples)));
    }
};

QTEST_MAIN(tst_kalyx2_rx_engine)
#include "tst_kalyx2_rx_engine.moc"
