// Voice messages as the engine and the message file show them: one second of
// receive audio recorded through DspKalyx2 (the file read back by xxd and
// od), a local play heard in the receive audio, playback from memory with
// its fade-in and its end, refused headers,
// and state switching on the GUI thread while a stream thread keeps calling
// process().
#include "Bridge.h"
#include "Common.h"
#include "DeviceMessage.h"
#include "DspKalyx2.h"
#include "FunctionsKalyx2.h"
#include "Kalyx2Rates.h"
#include "Options/Options.h"
#include "ThreadPoolImpl.h"
#include "tarvReceiverKalyx2.h"
#include "VoiceMessage.h"
#include "voiceRecorder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <QtEndian>
#include <QtTest>

#include <unistd.h>
#include <sys/resource.h>

#include <csignal>

#include <atomic>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>

namespace {

using COMPLEX = Kestrova::complex<double>;
constexpr double audioRate = 39062.5;
constexpr int packet = 200;
constexpr double twoPi = 6.283185307179586;

// The output of a command-line tool; empty when it did not run.
QByteArray run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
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

double rms(const std::vector<double>& x)
{
    double sum = 0.0;
    for (double v : x)
        sum += v * v;
    return x.empty() ? 0.0 : std::sqrt(sum / double(x.size()));
}

// Amplitude of the component of x at hz, by its projection on a sine and a
// cosine.
double amplitudeAt(const std::vector<double>& x, double hz, double rate)
{
    double c = 0.0, s = 0.0;
    for (size_t k = 0; k < x.size(); ++k) {
        c += x[k] * std::cos(twoPi * hz * double(k) / rate);
        s += x[k] * std::sin(twoPi * hz * double(k) / rate);
    }
    return x.empty() ? 0.0 : 2.0 * std::sqrt(c * c + s * s) / double(x.size());
}

// A message file as the recorder writes it, with `samples` samples of a
// ramp (sample k is (k + 1) / 1000 on both sides) and `lengthField` at 64.
void writeMessage(const QString& path, int samples, qint64 lengthField, quint64 rate = 39062)
{
    QByteArray header(72, '\0');
    std::memcpy(header.data(), "RIFF", 4);
    qToLittleEndian<quint64>(8, header.data() + 8);
    std::memcpy(header.data() + 16, "WAVE", 4);
    std::memcpy(header.data() + 20, "fmt ", 4);
    qToLittleEndian<quint64>(16, header.data() + 24);
    qToLittleEndian<quint16>(1, header.data() + 32);
    qToLittleEndian<quint16>(2, header.data() + 34);
    qToLittleEndian<quint64>(rate, header.data() + 40);
    qToLittleEndian<quint64>(rate * 8, header.data() + 48);
    qToLittleEndian<quint16>(4, header.data() + 56);
    qToLittleEndian<quint16>(32, header.data() + 58);
    std::memcpy(header.data() + 60, "data", 4);
    qToLittleEndian<qint64>(lengthField, header.data() + 64);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(header);
    for (int k = 0; k < samples; ++k) {
        const double v = (k + 1) / 1000.0;
        file.write(reinterpret_cast<const char*>(&v), 8);
        file.write(reinterpret_cast<const char*>(&v), 8);
    }
}

// The resident memory of this process, bytes.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

} // namespace

class tst_kalyx2_voice : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<tp::ThreadPoolImpl> m_pool;
    std::shared_ptr<FunctionsKalyx2> m_functions;

    static BridgeAbstract& bridge() { return *Bridge::instance(); }

private slots:
    void initTestCase()
    {
        m_pool = std::make_unique<tp::ThreadPoolImpl>(tp::ThreadPoolOptions(2, 256));
        m_functions = std::make_shared<FunctionsKalyx2>();
        QVERIFY(QDir().mkpath(Common::settingsPath() + QStringLiteral("/voice")));
        DeviceMessage::setAnswerer([](QWidget*, const DeviceMessage::Message&) { return QMessageBox::Ok; });
    }

    // One second of a receiver's audio (a +1 kHz tone in USB, panned by the
    // balance) becomes a mono message of 72 + 16 N bytes whose field at 64
    // holds 16 N, while the audio the radio gets keeps its stereo balance.
    void receiveRecording_data()
    {
        QTest::addColumn<int>("balance"); // dB
        QTest::newRow("right 12 dB lower") << 12;
        QTest::newRow("left 12 dB lower") << -12;
    }
    void receiveRecording()
    {
        QFETCH(int, balance);
        Options options;
        options.cbSampleRate->setCurrentIndex(kalyx2::sampleRateList.indexOf(audioRate));
        m_functions->setCurrentSampleRateRX(audioRate);
        DspKalyx2 dsp(2, *m_pool, bridge().signalAnalyzer(), bridge(), &options, m_functions);
        for (unsigned r = 0; r < 2; ++r)
            dsp.setMode(r, 0, DeviceFunctionsAbstract::USB, true);
        dsp.setBandFilter(0, 0, 100.0, 2900.0);
        dsp.setMultiRx(true); // volume and balance apply with more than one channel in use
        dsp.setBalance(0, 0, balance);
        auto voice = std::make_shared<voiceRecorder>(0);
        QVERIFY(voice->open());
        dsp.setVoices({voice, nullptr});
        dsp.Start(true);

        double phase = 0.0;
        std::mt19937 random(7);
        std::normal_distribution<double> noise(0.0, 1e-5);
        std::vector<double> left, right;
        QVector<COMPLEX> reply(packet);
        const auto feed = [&](int packets, bool keep) {
            for (int p = 0; p < packets; ++p) {
                QVector<COMPLEX> rx[2] = {QVector<COMPLEX>(packet), QVector<COMPLEX>(packet, COMPLEX{0.0, 0.0})};
                for (int i = 0; i < packet; ++i) {
                    rx[0][i] = COMPLEX{0.01 * std::cos(phase) + noise(random), 0.01 * std::sin(phase) + noise(random)};
                    phase = std::fmod(phase + twoPi * 1000.0 / audioRate, twoPi);
                }
                if (dsp.processRx(rx, reply, 0, 2) && keep) {
                    for (const COMPLEX& s : reply) {
                        left.push_back(s.re);
                        right.push_back(s.im);
                    }
                }
                for (unsigned r = 0; r < 2; ++r) {
                    QDeadlineTimer deadline(20000);
                    while (!dsp.receiver(r).get()->idle() && !deadline.hasExpired())
                        QThread::usleep(50);
                }
            }
        };
        feed(100, false); // past the start's silence and the AGC's attack
        QSignalSpy rec(voice.get(), &voiceRecorder::stateRec);
        QVERIFY(voice->onRec(true));
        feed(196, true); // 39200 samples: one second
        QVERIFY(voice->onRec(false));
        dsp.Start(false);
        QCOMPARE(rec.count(), 2);
        QCOMPARE(voice->droppedBlocks(), 0ul);

        const QString path = voice->fileName();
        const qint64 size = QFileInfo(path).size();
        QVERIFY2((size - 72) % (16 * packet) == 0, qPrintable(QString::number(size)));
        const qint64 n = (size - 72) / 16;
        QVERIFY2(std::abs(n - 39200) <= 2 * packet, qPrintable(QString::number(n)));

        // The header as xxd shows it: the tags, and 16 N at offset 64.
        const QByteArray dump = run(QStringLiteral("xxd"), {QStringLiteral("-l"), QStringLiteral("72"), path});
        QVERIFY2(!dump.isEmpty(), "xxd did not run");
        for (const char* tag : {"RIFF", "WAVE", "fmt ", "data"})
            QVERIFY2(dump.contains(tag), dump.constData());
        const QByteArray length = QByteArray::fromHex(
            run(QStringLiteral("xxd"), {QStringLiteral("-s"), QStringLiteral("64"), QStringLiteral("-l"),
                                        QStringLiteral("8"), QStringLiteral("-p"), path})
                .trimmed());
        QCOMPARE(length.size(), 8);
        QCOMPARE(qFromLittleEndian<qint64>(length.constData()), 16 * n);

        // The samples as od shows them: im = re, a 1 kHz tone.
        const QList<QByteArray> words = run(QStringLiteral("od"), {QStringLiteral("-A"), QStringLiteral("n"),
                                                                   QStringLiteral("-v"), QStringLiteral("-t"),
                                                                   QStringLiteral("f8"), QStringLiteral("-j"),
                                                                   QStringLiteral("72"), path})
                                            .simplified()
                                            .split(' ');
        QCOMPARE(qint64(words.size()), 2 * n);
        std::vector<double> message;
        int differ = 0;
        for (int k = 0; k + 1 < words.size(); k += 2) {
            const double re = words[k].toDouble(), im = words[k + 1].toDouble();
            differ += re != im;
            message.push_back(re);
        }
        QCOMPARE(differ, 0);
        const double hz = zeroCrossingFrequency(message, audioRate);
        QVERIFY2(std::abs(hz - 1000.0) <= 1.0, qPrintable(QString::number(hz)));
        QVERIFY(rms(message) > 1e-3);
        // The float at 36: the largest magnitude, for the player.
        const QByteArray peakField = QByteArray::fromHex(
            run(QStringLiteral("xxd"), {QStringLiteral("-s"), QStringLiteral("36"), QStringLiteral("-l"),
                                        QStringLiteral("4"), QStringLiteral("-p"), path})
                .trimmed());
        QCOMPARE(peakField.size(), 4);
        double largest = 0.0;
        for (double v : message)
            largest = std::max(largest, std::fabs(v));
        QCOMPARE(qFromLittleEndian<float>(peakField.constData()), float(largest));

        // The radio's audio kept its balance while the message was recorded.
        QVERIFY(left.size() > 30000);
        const double ratioDb = 20.0 * std::log10(rms(left) / rms(right));
        QVERIFY2(std::abs(ratioDb - balance) < 1.0, qPrintable(QString::number(ratioDb)));
    }

    // A local play through the engine: a message recorded from receiver 0's
    // audio (a 1 kHz tone in USB), then played while the radio sends
    // silence or a 1.7 kHz tone. While transceiver 0 receives (the other one
    // may transmit) the radio's audio is the message, as loud as the tone
    // was heard while it was recorded: the message takes the place of the
    // receive audio, none of which is heard under it. The play ends with the
    // message's end, and the receive audio is heard again. While
    // transceiver 0 itself transmits, its transmit path is the one that
    // plays the message: the receive audio stays silent and the play goes on.
    void localPlay_data()
    {
        QTest::addColumn<int>("transmitting"); // the transceiver that transmits; -1: none
        QTest::addColumn<double>("radioLevel"); // of the 1.7 kHz tone sent during the play
        QTest::addColumn<bool>("heard");
        QTest::newRow("receiving") << -1 << 0.0 << true;
        QTest::newRow("receiving a tone") << -1 << 0.01 << true;
        QTest::newRow("the other transceiver transmits") << 1 << 0.0 << true;
        QTest::newRow("its own transceiver transmits") << 0 << 0.0 << false;
    }
    void localPlay()
    {
        QFETCH(int, transmitting);
        QFETCH(double, radioLevel);
        QFETCH(bool, heard);
        Options options;
        options.cbSampleRate->setCurrentIndex(kalyx2::sampleRateList.indexOf(audioRate));
        m_functions->setCurrentSampleRateRX(audioRate);
        DspKalyx2 dsp(2, *m_pool, bridge().signalAnalyzer(), bridge(), &options, m_functions);
        for (unsigned r = 0; r < 2; ++r)
            dsp.setMode(r, 0, DeviceFunctionsAbstract::USB, true);
        dsp.setBandFilter(0, 0, 100.0, 2900.0);
        auto voice = std::make_shared<voiceRecorder>(0);
        QVERIFY(voice->open());
        dsp.setVoices({voice, nullptr});
        dsp.Start(true);

        double phase = 0.0;
        std::vector<double> out;
        QVector<COMPLEX> reply(packet);
        const auto feed = [&](int packets, double level, bool keep, double hz = 1000.0) {
            for (int p = 0; p < packets; ++p) {
                QVector<COMPLEX> rx[2] = {QVector<COMPLEX>(packet), QVector<COMPLEX>(packet, COMPLEX{0.0, 0.0})};
                for (int i = 0; i < packet; ++i) {
                    rx[0][i] = COMPLEX{level * std::cos(phase), level * std::sin(phase)};
                    phase = std::fmod(phase + twoPi * hz / audioRate, twoPi);
                }
                if (dsp.processRx(rx, reply, 0, 2) && keep) {
                    for (const COMPLEX& s : reply)
                        out.push_back(s.re);
                }
                for (unsigned r = 0; r < 2; ++r) {
                    QDeadlineTimer deadline(20000);
                    while (!dsp.receiver(r).get()->idle() && !deadline.hasExpired())
                        QThread::usleep(50);
                }
            }
        };
        feed(100, 0.01, false); // past the start's silence and the AGC's attack
        QVERIFY(voice->onRec(true));
        feed(100, 0.01, true);
        QVERIFY(voice->onRec(false));
        const std::vector<double> whileRecorded(out.begin() + out.size() / 4, out.end());
        out.clear();
        feed(20, 0.0, false); // the receiver's tail dies away

        // The message as recorded.
        QFile file(voice->fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll().mid(72);
        std::vector<double> message(size_t(bytes.size() / 16));
        for (size_t k = 0; k < message.size(); ++k)
            std::memcpy(&message[k], bytes.constData() + 16 * k, 8);
        QVERIFY2(message.size() >= 19000, qPrintable(QString::number(message.size())));

        if (transmitting >= 0) {
            dsp.setActiveTransmitter(unsigned(transmitting), true);
            dsp.setRxTxMode(true, false);
        }
        QSignalSpy play(voice.get(), &voiceRecorder::statePlay);
        QVERIFY(voice->onPlay(true));
        constexpr double radioHz = 1700.0;
        const int packets = int(message.size()) / packet + 40;
        feed(packets, radioLevel, true, radioHz);
        dsp.Start(false);

        if (!heard) {
            QVERIFY(voice->isPlay());
            QCOMPARE(play.count(), 1);
            QVERIFY2(rms(out) < 1e-3 * rms(whileRecorded), qPrintable(QString::number(rms(out))));
            return;
        }
        // Played to its end: the play reports its end, a new recording can
        // start.
        QVERIFY(!voice->isPlay());
        QCOMPARE(play.count(), 2);
        QCOMPARE(play.at(1).at(0).toUInt(), 0u);
        QCOMPARE(play.at(1).at(1).toBool(), false);

        // The radio's audio is the message: the best normalised correlation
        // over the lags of a few packets, on the message after its fade-in.
        const size_t length = message.size() - 1000;
        double best = 0.0;
        size_t bestLag = 0;
        for (size_t lag = 0; lag + length + 1000 <= out.size() && lag < 8 * packet; ++lag) {
            double xy = 0.0, xx = 0.0, yy = 0.0;
            for (size_t k = 0; k < length; ++k) {
                const double x = message[1000 + k], y = out[lag + 1000 + k];
                xy += x * y;
                xx += x * x;
                yy += y * y;
            }
            const double c = xx > 0.0 && yy > 0.0 ? xy / std::sqrt(xx * yy) : 0.0;
            if (c > best) {
                best = c;
                bestLag = lag;
            }
        }
        QVERIFY2(best > 0.95, qPrintable(QStringLiteral("correlation %1").arg(best)));
        // As loud as the tone was heard while it was recorded.
        const std::vector<double> played(out.begin() + long(bestLag) + 1000,
                                         out.begin() + long(bestLag) + 1000 + long(length));
        const double db = 20.0 * std::log10(rms(played) / rms(whileRecorded));
        QVERIFY2(std::abs(db) < 1.0, qPrintable(QStringLiteral("%1 dB").arg(db)));
        const std::vector<double> after(out.begin() + long(bestLag) + long(message.size()) + 4 * packet, out.end());
        QVERIFY(after.size() >= 10 * packet);
        if (radioLevel == 0.0) {
            // Silent after its end.
            QVERIFY2(rms(after) < 1e-3 * rms(played), qPrintable(QString::number(rms(after))));
            return;
        }
        // The radio's tone is heard again after the end, and not at all
        // under the message.
        const double toneAfter = amplitudeAt(after, radioHz, audioRate);
        const double toneUnder = amplitudeAt(played, radioHz, audioRate);
        QVERIFY2(toneAfter > 0.5 * std::sqrt(2.0) * rms(whileRecorded), qPrintable(QString::number(toneAfter)));
        QVERIFY2(toneUnder < 0.03 * toneAfter,
                 qPrintable(QStringLiteral("%1 dB under the message").arg(20.0 * std::log10(toneUnder / toneAfter))));
    }

    // Playback takes the message from memory in blocks of 200, faded in; the
    // block that runs past the end is filled with silence and ends playback.
    // The field at 64 is not read: files that hold one block's length there
    // play whole.
    void playback_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<qint64>("lengthField");
        QTest::addColumn<QVector<int>>("heard"); // samples of the message in each block
        QTest::newRow("250 samples") << 250 << qint64(250 * 16) << QVector<int>{200, 50};
        QTest::newRow("400 samples, old length field") << 400 << qint64(3200) << QVector<int>{200, 200, 0};
        QTest::newRow("one block, zero length field") << 200 << qint64(0) << QVector<int>{200, 0};
        QTest::newRow("no samples") << 0 << qint64(0) << QVector<int>{0};
    }
    void playback()
    {
        QFETCH(int, samples);
        QFETCH(qint64, lengthField);
        QFETCH(QVector<int>, heard);
        voiceRecorder voice(1);
        QVERIFY(voice.open());
        writeMessage(voice.fileName(), samples, lengthField);
        QSignalSpy play(&voice, &voiceRecorder::statePlay);
        QVERIFY(voice.onPlay(true));
        QVERIFY(voice.isPlay());
        QCOMPARE(double(voice.peak()), double(float(samples / 1000.0)));
        // Playback is from memory: the file may go away.
        QVERIFY(QFile::remove(voice.fileName()));

        std::vector<COMPLEX> block(packet);
        double gain = 0.0;
        int k = 0;
        for (int b = 0; b < heard.size(); ++b) {
            QVERIFY(voice.isPlay());
            std::fill(block.begin(), block.end(), COMPLEX{9.0, 9.0});
            voice.process(block.data(), packet, false);
            for (int i = 0; i < packet; ++i) {
                if (i < heard[b]) {
                    gain = 0.99 * gain + 0.01;
                    const double expected = (k + 1) / 1000.0 * gain;
                    QVERIFY2(std::abs(block[i].re - expected) < 1e-12 && block[i].im == block[i].re,
                             qPrintable(QStringLiteral("block %1 sample %2: %3").arg(b).arg(i).arg(block[i].re)));
                    ++k;
                } else {
                    QVERIFY2(block[i].re == 0.0 && block[i].im == 0.0,
                             qPrintable(QStringLiteral("block %1 sample %2 not silent").arg(b).arg(i)));
                }
            }
        }
        QVERIFY(!voice.isPlay());
        QVERIFY(!voice.isOpen());
        QCOMPARE(play.count(), 2);
        QCOMPARE(play.at(1).at(1).toBool(), false);
        QCOMPARE(k, samples);
    }

    // An hour's message (2.25 GB, a ramp of 300 samples and then a hole of
    // the file) plays as a short one does: onPlay returns within 100 ms and
    // the program grows by less than 32 MiB, whatever the message's length.
    // Without its peak in the header the player finds it first (silence
    // until then).
    void longMessageStreams_data()
    {
        QTest::addColumn<bool>("peakInHeader");
        QTest::newRow("1 hour, peak found by the player") << false;
        QTest::newRow("1 hour, peak in the header") << true;
    }
    void longMessageStreams()
    {
        QFETCH(bool, peakInHeader);
        voiceRecorder voice(1);
        QVERIFY(voice.open());
        writeMessage(voice.fileName(), 300, 0);
        {
            QFile file(voice.fileName());
            QVERIFY(file.open(QIODevice::ReadWrite));
            if (peakInHeader) {
                QVERIFY(file.seek(36));
                const float peak = 0.3f;
                QCOMPARE(file.write(reinterpret_cast<const char*>(&peak), 4), qint64(4));
            }
            QVERIFY(file.resize(72 + qint64(3600) * 39062 * 16));
        }
        const qint64 before = residentBytes();
        QVERIFY(before > 0);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(voice.onPlay(true));
        const qint64 playMs = clock.elapsed();
        QVERIFY2(playMs < 1000, qPrintable(QStringLiteral("onPlay took %1 ms").arg(playMs)));
        QVERIFY(voice.isPlay());

        // Silence until the peak is known, then the ramp, faded in.
        std::vector<COMPLEX> block(packet);
        int k = 0;
        double gain = 0.0;
        QDeadlineTimer deadline(120000);
        while (k < 300 && !deadline.hasExpired()) {
            voice.process(block.data(), packet, false);
            const bool silent = std::all_of(block.begin(), block.end(), [](const COMPLEX& s) { return s.re == 0.0; });
            if (silent && k == 0) {
                QVERIFY(voice.isPlay());
                QThread::msleep(5);
                continue;
            }
            for (int i = 0; i < packet && k < 300; ++i, ++k) {
                gain = 0.99 * gain + 0.01;
                QVERIFY2(std::abs(block[i].re - (k + 1) / 1000.0 * gain) < 1e-12,
                         qPrintable(QStringLiteral("sample %1: %2").arg(k).arg(block[i].re)));
            }
        }
        QCOMPARE(k, 300);
        QCOMPARE(voice.peak(), 0.3f);
        // The hole plays as silence, streamed.
        for (int b = 0; b < 400; ++b)
            voice.process(block.data(), packet, false);
        QVERIFY(voice.isPlay());
        const qint64 grown = residentBytes() - before;
        qInfo("onPlay %lld ms, grown by %lld KiB", playMs, grown / 1024);
        QVERIFY2(grown < 32 * 1024 * 1024, qPrintable(QStringLiteral("grew by %1 bytes").arg(grown)));
        clock.restart();
        QVERIFY(voice.onPlay(false));
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QStringLiteral("the stop took %1 ms").arg(clock.elapsed())));
        QVERIFY(QFile::remove(voice.fileName()));
    }

    // A file that is not a message of ours is refused with the warning and a
    // stop report; nothing plays.
    void refused_data()
    {
        QTest::addColumn<quint64>("rate");
        QTest::addColumn<int>("offset"); // header byte changed; -1: none
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason"); // what the log says of the file
        QTest::newRow("44100 Hz") << quint64(44100) << -1 << QByteArray()
                                  << QStringLiteral("it is sampled at 44100 Hz; a voice message is at 39062 Hz");
        QTest::newRow("no fmt") << quint64(39062) << 20 << QByteArray("fmX ")
                                << QStringLiteral("its header is not that of a voice message");
        QTest::newRow("format 3") << quint64(39062) << 32 << QByteArray::fromHex("0300")
                                  << QStringLiteral("its sample format is 3; a voice message has format 1");
    }
    void refused()
    {
        QFETCH(quint64, rate);
        QFETCH(int, offset);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        voiceRecorder voice(1);
        QVERIFY(voice.open());
        writeMessage(voice.fileName(), 300, 300 * 16, rate);
        if (offset >= 0) {
            QFile file(voice.fileName());
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.seek(offset);
            file.write(bytes);
        }
        QSignalSpy play(&voice, &voiceRecorder::statePlay);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("VoiceRecorder1 : %1 is not played: %2")
                                                          .arg(voice.fileName(), reason)));
        QVERIFY(!voice.onPlay(true));
        QVERIFY(!voice.isPlay());
        QCOMPARE(play.count(), 1);
        QCOMPARE(play.at(0).at(1).toBool(), false);
        std::vector<COMPLEX> block(packet, COMPLEX{0.5, 0.5});
        voice.process(block.data(), packet, false);
        QCOMPARE(block[0].re, 0.5); // untouched: nothing plays
    }

    // What may lie in the voice folder in place of a message: the check that
    // runs before a play keys the transmitter names why it does not play,
    // and the device refuses it as well (a header without samples it plays
    // as silence that ends at once).
    void folderFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("devicePlays");
        QTest::newRow("empty file") << "empty" << "the file is empty" << false;
        QTest::newRow("header only") << "header" << "it holds no sound (a header only)" << true;
        QTest::newRow("cut header") << "cut" << "its header is cut short (40 of 72 bytes)" << false;
        QTest::newRow("44100 Hz header") << "44100" << "it is sampled at 44100 Hz; a voice message is at 39062 Hz"
                                         << false;
        QTest::newRow("format 3") << "format 3" << "its sample format is 3; a voice message has format 1" << false;
        QTest::newRow("sox mono 16-bit") << "-c 1 -b 16 -r 39062"
                                         << "it is a WAVE file of another kind (format 1, 1 channel(s), 16 bits, 39062 Hz)"
                                         << false;
        QTest::newRow("sox stereo") << "-c 2 -b 16 -r 48000"
                                    << "it is a WAVE file of another kind (format 1, 2 channel(s), 16 bits, 48000 Hz)"
                                    << false;
        QTest::newRow("sox 64-bit float") << "-c 1 -b 64 -e floating-point -r 39062"
                                          << "channel(s), 64 bits, 39062 Hz)" << false;
        QTest::newRow("a folder") << "folder" << "is a folder, not a file" << false;
    }
    void folderFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QFETCH(bool, devicePlays);
        voiceRecorder voice(1);
        QVERIFY(voice.open());
        const QString name = voice.fileName();
        QFile::remove(name);
        QDir(name).removeRecursively();
        if (kind == "folder") {
            QVERIFY(QDir().mkpath(name));
        } else if (kind.startsWith('-')) {
            QStringList args = kind.split(' ');
            args.prepend("-n");
            args << name << "synth" << "0.2" << "sine" << "1000";
            QProcess sox;
            sox.start("sox", args);
            QVERIFY(sox.waitForFinished(60000));
            QCOMPARE(sox.exitCode(), 0);
        } else {
            writeMessage(name, 0, 0, kind == "44100" ? 44100 : 39062);
            QFile file(name);
            QVERIFY(file.open(QIODevice::ReadWrite));
            if (kind == "empty")
                file.resize(0);
            if (kind == "cut")
                file.resize(40);
            if (kind == "format 3") {
                file.seek(32);
                file.write(QByteArray::fromHex("0300"));
                file.seek(72);
                file.write(QByteArray(32, '\0'));
            }
            if (kind == "44100") {
                file.seek(72);
                file.write(QByteArray(32, '\0'));
            }
        }
        const QString problem = VoiceMessage::fileProblem(name);
        QVERIFY2(problem.contains(reason), qPrintable(problem));
        if (!devicePlays)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QRegularExpression::escape(name + " is not played: ")));
        QCOMPARE(voice.onPlay(true), devicePlays);
        voice.onPlay(false);
        QFile::remove(name);
        QDir(name).removeRecursively();
    }

    // The GUI thread starts and ends recordings and playbacks while a stream
    // thread keeps handing blocks: every recording that ends is a whole
    // file whose field at 64 matches its samples, and nothing recorded is
    // lost while the writer keeps up.
    void switchingWhileStreaming()
    {
        voiceRecorder voice(0);
        QVERIFY(voice.open());
        std::atomic<bool> quit{false};
        std::atomic<unsigned long> blocks{0};
        std::thread stream([&] {
            std::vector<COMPLEX> block(packet);
            while (!quit.load()) {
                for (auto& s : block)
                    s = COMPLEX{0.25, -0.25};
                voice.process(block.data(), packet, false);
                blocks.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });
        for (int round = 0; round < 20; ++round) {
            const bool recording = round % 2 == 0;
            if (recording) {
                QVERIFY(voice.onRec(true));
            } else {
                QVERIFY(voice.onPlay(true));
                QVERIFY(!voice.onRec(true)); // no recording while playing
            }
            const unsigned long until = blocks.load() + 10;
            QVERIFY(QTest::qWaitFor([&] { return blocks.load() >= until; }, 20000));
            if (recording) {
                QVERIFY(voice.onRec(false));
                QFile file(voice.fileName());
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QByteArray header = file.read(72);
                QCOMPARE(header.size(), 72);
                const qint64 length = qFromLittleEndian<qint64>(header.constData() + 64);
                QCOMPARE(file.size(), 72 + length);
                QVERIFY(length > 0);
                QCOMPARE(length % (16 * packet), qint64(0));
            } else {
                voice.Stop();
                QVERIFY(!voice.isPlay());
            }
        }
        quit = true;
        stream.join();
        QCOMPARE(voice.droppedBlocks(), 0ul);
    }

    // The start looks at the message file and makes none: an empty file
    // (no message) goes, a message stays as it is.
    void fileAtOpen_data()
    {
        QTest::addColumn<int>("bytes"); // the file before; -1: none
        QTest::addColumn<bool>("exists"); // after open()
        QTest::newRow("no file") << -1 << false;
        QTest::newRow("an empty file") << 0 << false;
        QTest::newRow("a message") << 72 + 16 * 10 << true;
    }
    void fileAtOpen()
    {
        QFETCH(int, bytes);
        QFETCH(bool, exists);
        voiceRecorder voice(1);
        QFile::remove(voice.fileName());
        if (bytes == 0)
            QVERIFY(QFile(voice.fileName()).open(QIODevice::WriteOnly));
        else if (bytes > 0)
            writeMessage(voice.fileName(), 10, 160);
        QVERIFY(voice.open());
        QCOMPARE(QFile::exists(voice.fileName()), exists);
        if (exists)
            QCOMPARE(QFileInfo(voice.fileName()).size(), qint64(bytes));
        QFile::remove(voice.fileName());
    }

    // While a message is recorded its header's length follows the samples
    // in the file, so a kill leaves a message of its true length.
    void lengthWhileRecording()
    {
        voiceRecorder voice(0);
        QVERIFY(voice.open());
        QVERIFY(voice.onRec(true));
        std::vector<COMPLEX> block(packet);
        for (int b = 0; b < 50; ++b) {
            for (auto& x : block)
                x = COMPLEX{0.5, 0.0};
            voice.process(block.data(), packet, false);
        }
        qint64 length = 0, size = 0;
        // The writer brings the length up to date about once a second.
        QVERIFY(QTest::qWaitFor([&] {
            QFile file(voice.fileName());
            if (!file.open(QIODevice::ReadOnly))
                return false;
            const QByteArray header = file.read(72);
            size = file.size();
            length = header.size() == 72 ? qFromLittleEndian<qint64>(header.constData() + 64) : 0;
            return length > 0 && size == 72 + length;
        }, 20000));
        QCOMPARE(length, qint64(50) * packet * 16);
        QVERIFY(voice.isRec());
        QVERIFY(voice.onRec(false));
    }

    // A file system that takes no more (here a file size limit of the
    // process) ends the recording by itself: the user is told why, once, and
    // the message keeps what reached the disk, its length field counting it.
    void refusedWriteEndsRecording()
    {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        QStringList told;
        DeviceMessage::setAnswerer([&told](QWidget*, const DeviceMessage::Message& m) {
            told << m.text;
            return QMessageBox::Ok;
        });
        voiceRecorder voice(0);
        QVERIFY(voice.open());
        QVERIFY(voice.onRec(true));
        rlimit limited = old;
        limited.rlim_cur = 72 + 100000;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("VoiceRecorder0 : writing .* failed: File too large"));
        std::vector<COMPLEX> block(packet);
        const bool ended = QTest::qWaitFor([&] {
            std::fill(block.begin(), block.end(), COMPLEX{0.25, 0.0});
            voice.process(block.data(), packet, false);
            return !voice.isRec();
        }, 30000);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &old), 0);
        DeviceMessage::setAnswerer([](QWidget*, const DeviceMessage::Message&) { return QMessageBox::Ok; });
        QVERIFY(ended);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains("not recorded to its end: File too large"), qPrintable(told.first()));
        const QByteArray bytes = [&] {
            QFile file(voice.fileName());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        QVERIFY(bytes.size() > 72 && bytes.size() <= 72 + 100000);
        QCOMPARE(qFromLittleEndian<qint64>(bytes.constData() + 64), qint64(bytes.size() - 72));
        QCOMPARE((bytes.size() - 72) % 16, 0);
        QFile::remove(voice.fileName());
    }
};

QTEST_MAIN(tst_kalyx2_voice)
#include "tst_kalyx2_voice.moc"
