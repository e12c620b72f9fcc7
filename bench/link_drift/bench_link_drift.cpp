// The receive audio as a listener hears it when the radio's sample clock is
// not this computer's and the network between them is not perfect.
//
// The simulated radio, a host of its own behind a tap link, streams a
// 1000 Hz tone (one receiver, 39062.5 Hz, USB) with its sample clock scaled
// against this host's; the link loses, delays (order kept, with a random
// part: jitter), reorders or duplicates its datagrams as asked. The stream
// and the full device engine take it in; a sound card thread takes the
// receive audio at exactly 48000 Hz by the steady clock, a block at a time,
// as a real card's callback would (real-time where the system grants it,
// as a sound server's thread is). Every sample the card plays is kept, and
// after the first seconds the audio is judged in slices of 100 ms: for each,
// the tone's pitch (from the phase of the tone across the slice) against
// the pitch the radio's clock gives it (1000 Hz times the clock scale), and
// the tone over the rest (the power of a sine fitted at that pitch against
// what is left). One line per run:
//   run, the worst slice's tone over rest (dB) and pitch error (Hz), slices
//   under 40 and under 60 dB (of all), the fill (the audio waiting for the
//   card, ms: least and most, and the largest distance of the smoothed fill
//   the card's clock follower steers by from its target), the sound card's ratio (radio samples taken
//   per sample played: least and most), the card's silent blocks and
//   resets, the radio's audio per second at 48 kHz (what a listener on the
//   radio's clock such as a TCI client gets), packets lost and reordered as
//   the stream counted them, and what the link did.
//
// Run inside the test namespace, on few processors (bench/link_drift/run
// runs the whole table):
//   taskset -c 2,3 scripts/netns-run build/bench/bench_link_drift --seconds 70 --clock 1.0001 ...
#include "Control/driver/Stream/RealTimeThread.h"
#include "Control/driver/Stream/StreamKalyx2.h"

#include "Bridge.h"
#include "Common.h"
#include "DspKalyx2.h"
#include "FunctionsKalyx2.h"
#include "Kalyx2Rates.h"
#include "Options/Options.h"
#include "ThreadPoolImpl.h"
#include "tarvResamplerThread.h"

#include "NetTestTools.h"
#include "SimRadio.h"
#include "SimStream.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <thread>
#include <vector>

namespace {

constexpr double cardRate = 48000.0;
constexpr double pi = 3.14159265358979323846;
constexpr size_t sliceSamples = 4800; // 100 ms
constexpr double bestDb = 120.0;     // a slice with nothing but the tone

// The sound card: every `frames` frames of 48000 Hz by the steady clock, one
// callback into the engine. Keeps what it played (the left channel), the
// fill after each call and the ratio the engine used, each from `judgeFrom`
// calls on for the ranges.
class SoundCard
{
public:
    SoundCard(DspKalyx2& dsp, size_t frames, size_t capacity, long judgeFrom)
        : m_dsp(dsp), m_frames(frames), m_judgeFrom(judgeFrom)
    {
        m_played.reserve(capacity);
    }
    ~SoundCard() { stop(); }
    void start()
    {
        m_run.store(true);
        m_thread = std::thread([this] {
            const kalyx2::stream::RealTimeThread realTime(20, {}, 64 * 1024, "Sound card");
            m_realTime = realTime.realTime();
            std::vector<float> in;
            std::vector<float> out(m_frames * 2);
            const auto resampler = m_dsp.soundCardResampler();
            const auto begin = std::chrono::steady_clock::now();
            for (long k = 0; m_run.load(); ++k) {
                std::this_thread::sleep_until(
                    begin + std::chrono::nanoseconds(static_cast<long long>(double(k + 1) * m_frames / cardRate * 1e9)));
                m_dsp.soundCardIO(in, out, 0, 2);
                if (m_played.size() + m_frames <= m_played.capacity()) {
                    for (size_t j = 0; j < m_frames; ++j)
                        m_played.push_back(out[2 * j]);
                }
                if (k >= m_judgeFrom) {
                    const double fill = 1000.0
                        * (resampler->buffer()->stored() / cardRate
                           + resampler->input().stored() / DspKalyx2::internalRate);
                    const double ratio = m_dsp.soundCardRatio();
                    fillLow = std::min(fillLow, fill);
                    fillHigh = std::max(fillHigh, fill);
                    // The follower's own view: its smoothed fill (before the
                    // block is taken) against its target.
                    offTarget = std::max(offTarget, 1000.0 / cardRate
                                                        * std::abs(m_dsp.soundCardSmoothedFill()
                                                                   - m_dsp.soundCardTarget()));
                    ratioLow = std::min(ratioLow, ratio);
                    ratioHigh = std::max(ratioHigh, ratio);
                }
            }
        });
    }
    void stop()
    {
        m_run.store(false);
        if (m_thread.joinable())
            m_thread.join();
    }
    const std::vector<float>& played() const { return m_played; }
    bool realTime() const { return m_realTime; }

    double fillLow = std::numeric_limits<double>::infinity(), fillHigh = 0;
    double offTarget = 0; // the fill's largest distance from the target, ms
    double ratioLow = std::numeric_limits<double>::infinity(), ratioHigh = 0;

private:
    DspKalyx2& m_dsp;
    size_t m_frames;
    long m_judgeFrom;
    std::thread m_thread;
    std::atomic<bool> m_run{false};
    bool m_realTime = false;
    std::vector<float> m_played;
};

struct Slice
{
    double db = 0;      // tone over rest
    double errorHz = 0; // pitch against the expected
};

// One slice of a tone expected at `expected` Hz: its pitch from the slope of
// the tone's phase over ten parts of the slice, then the tone over the rest
// from a least-squares sine (and offset) at that pitch.
Slice judge(const float* x, size_t n, double expected)
{
    constexpr int parts = 10;
    const size_t part = n / parts;
    double phase[parts];
    for (int p = 0; p < parts; ++p) {
        std::complex<double> z;
        for (size_t i = 0; i < part; ++i) {
            const size_t k = p * part + i;
            const double w = 2 * pi * expected * double(k) / cardRate;
            z += double(x[k]) * std::complex<double>(std::cos(w), -std::sin(w));
        }
        phase[p] = std::arg(z);
        if (p > 0) {
            while (phase[p] - phase[p - 1] > pi)
                phase[p] -= 2 * pi;
            while (phase[p] - phase[p - 1] < -pi)
                phase[p] += 2 * pi;
        }
    }
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int p = 0; p < parts; ++p) {
        sx += p;
        sy += phase[p];
        sxx += double(p) * p;
        sxy += p * phase[p];
    }
    const double slope = (parts * sxy - sx * sy) / (parts * sxx - sx * sx); // radians per part
    Slice s;
    s.errorHz = slope / (2 * pi * double(part) / cardRate);
    const double f = expected + s.errorHz;
    // Least squares of x on cos, sin and 1 (normal equations, 3 x 3).
    double a[3][4] = {};
    for (size_t k = 0; k < n; ++k) {
        const double w = 2 * pi * f * double(k) / cardRate;
        const double b[3] = {std::cos(w), std::sin(w), 1.0};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                a[i][j] += b[i] * b[j];
            a[i][3] += b[i] * x[k];
        }
    }
    for (int i = 0; i < 3; ++i) {
        for (int r = 0; r < 3; ++r) {
            if (r == i || a[i][i] == 0)
                continue;
            const double m = a[r][i] / a[i][i];
            for (int c = 0; c < 4; ++c)
                a[r][c] -= m * a[i][c];
        }
    }
    const double c0 = a[0][0] != 0 ? a[0][3] / a[0][0] : 0, c1 = a[1][1] != 0 ? a[1][3] / a[1][1] : 0,
                 c2 = a[2][2] != 0 ? a[2][3] / a[2][2] : 0;
    double tone = 0, rest = 0;
    for (size_t k = 0; k < n; ++k) {
        const double w = 2 * pi * f * double(k) / cardRate;
        const double t = c0 * std::cos(w) + c1 * std::sin(w);
        const double r = x[k] - t - c2;
        tone += t * t;
        rest += r * r;
    }
    if (tone <= 0)
        s.db = -bestDb;
    else if (rest <= tone * std::pow(10.0, -bestDb / 10))
        s.db = bestDb;
    else
        s.db = 10 * std::log10(tone / rest);
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // the engine reads its options from widgets
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrova"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvos2Bench"));
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption seconds("seconds", "Length of the run, s.", "s", "70");
    const QCommandLineOption settle("settle", "Seconds not judged at the start.", "s", "10");
    const QCommandLineOption clock("clock", "The radio's sample clock against this host's.", "factor", "1");
    const QCommandLineOption frames("card-frames", "Frames per sound-card block.", "n", "1024");
    const QCommandLineOption loss("loss", "Datagrams from the radio lost, %.", "percent", "0");
    const QCommandLineOption delay("delay", "Their delay, ms.", "ms", "0");
    const QCommandLineOption jitter("jitter", "Random delay on top, 0 .. ms, order kept.", "ms", "0");
    const QCommandLineOption reorder("reorder", "Datagrams held back behind the next ones, %.", "percent", "0");
    const QCommandLineOption duplicate("duplicate", "Datagrams sent twice, %.", "percent", "0");
    const QCommandLineOption label("label", "The run's name in the table.", "text", "run");
    const QCommandLineOption header("header", "Print the table's head first.");
    parser.addOptions({seconds, settle, clock, frames, loss, delay, jitter, reorder, duplicate, label, header});
    parser.process(app);
    const double runSeconds = parser.value(seconds).toDouble();
    const double settleSeconds = parser.value(settle).toDouble();
    const double scale = parser.value(clock).toDouble();
    const size_t cardFrames = std::clamp<size_t>(parser.value(frames).toULong(), 64, 4096);
    nettest::LinkImpairment impairment;
    impairment.lossPercent = parser.value(loss).toDouble();
    impairment.delayMs = parser.value(delay).toDouble();
    impairment.jitterMs = parser.value(jitter).toDouble();
    impairment.reorderPercent = parser.value(reorder).toDouble();
    impairment.duplicatePercent = parser.value(duplicate).toDouble();
    if (runSeconds <= settleSeconds + 1 || scale < 0.5 || scale > 2) {
        std::fprintf(stderr, "bench_link_drift: --seconds must exceed --settle by a second, --clock lie in 0.5 .. 2\n");
        return 2;
    }

    const quint16 port = 50002;
    SimRadio::Config rc;
    rc.port = port - 1;
    SimRadioNode node(1, rc);
    if (!node.isUp()) {
        std::fprintf(stderr, "no simulated radio host: %s (run inside scripts/netns-run)\n", qPrintable(node.error()));
        return 1;
    }
    node.link().setImpairment(impairment);
    const QHostAddress radio = node.radioAddress();
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());

    if (parser.isSet(header)) {
        std::printf("tone of 1000 Hz x clock from the simulated radio (39062.5 Hz, 1 receiver, USB) to a card at 48000 "
                    "Hz, %zu frames a block; judged per 100 ms slice after the first %.0f s\n",
                    cardFrames, settleSeconds);
        std::printf("%-36s | %8s %8s | %11s %11s | %15s %6s | %19s | %6s %6s | %9s | %6s %6s | %s\n", "run", "worst dB",
                    "pitch Hz", "under 40 dB", "under 60 dB", "fill ms", "off", "ratio", "silent", "resets",
                    "audio/s", "lost", "late", "link: frames lost dup reordered; RT");
    }
    std::fflush(stdout);

    tp::ThreadPoolImpl pool(tp::ThreadPoolOptions(2, 256));
    auto functions = std::make_shared<FunctionsKalyx2>();
    functions->setCurrentSampleRateRX(39062.5);
    Options options;
    options.cbSampleRate->setCurrentIndex(kalyx2::sampleRateList.indexOf(39062.5));
    BridgeAbstract& bridge = *Bridge::instance();
    DspKalyx2 dsp(1, pool, bridge.signalAnalyzer(), bridge, &options, functions);
    dsp.setMode(0, 0, DeviceFunctionsAbstract::USB, true);
    dsp.setBandFilter(0, 0, 100.0, 2900.0);
    dsp.Start(true);
    dsp.soundCardOpen();
    StreamKalyx2 stream(&dsp);
    SimStream::Config c;
    c.port = port;
    c.rateIndex = 0;
    c.receivers = 1;
    c.toneOffsetHz = 1000;
    c.noiseLevel = 0.0; // the clock's and the link's faults alone
    c.address = radio;
    c.host = node.hostAddress();
    c.pacing = SimStream::Pacing::Rate;
    c.clockScale = scale;
    SimStream sim(c);
    bool bound = false;
    QMetaObject::invokeMethod(
        node.operator->(), [&sim, &bound] { bound = sim.bind(); }, Qt::BlockingQueuedConnection);
    if (!bound || !stream.open(port, radio)) {
        std::fprintf(stderr, "cannot bind the stream sockets (run inside scripts/netns-run)\n");
        return 1;
    }
    const long judgeFrom = static_cast<long>(settleSeconds * cardRate / double(cardFrames));
    SoundCard card(dsp, cardFrames, static_cast<size_t>((runSeconds + 2) * cardRate), judgeFrom);
    sim.start(0, 1);
    card.start();
    const auto begin = std::chrono::steady_clock::now();
    const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(); };
    const bool trace = qEnvironmentVariableIsSet("LINK_DRIFT_TRACE");
    double nextTrace = 0;
    unsigned long long audioAtSettle = 0;
    double settledAt = 0;
    unsigned long underrunsAtSettle = 0, resetsAtSettle = 0;
    const auto resampler = dsp.soundCardResampler();
    while (elapsed() < runSeconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
        if (trace && elapsed() >= nextTrace) {
            nextTrace += 1.0;
            // Where the audio lags its clock, in ms: the radio's packets
            // sent, those the stream passed on, and the engine's audio.
            const double due = elapsed() * DspKalyx2::internalRate * scale;
            const auto behind = [due](double samples) { return 1000.0 * (due - samples) / DspKalyx2::internalRate; };
            std::fprintf(stderr,
                         "%6.1f s: stored %u, smoothed %.0f, target %.0f, ratio %.6f; behind: radio %.1f, "
                         "stream %.1f, engine %.1f ms; radio's clock measured %.7f +- %.1e\n",
                         elapsed(), resampler->buffer()->stored(), dsp.soundCardSmoothedFill(), dsp.soundCardTarget(),
                         dsp.soundCardRatio(), behind(200.0 * double(sim.stats().rxSent)),
                         behind(200.0 * double(stream.sequenceCounters().queued.load())),
                         behind(double(dsp.receiveAudioSamples())), dsp.radioClock(), dsp.radioClockUncertainty());
        }
        if (settledAt == 0 && elapsed() >= settleSeconds) {
            settledAt = elapsed();
            audioAtSettle = dsp.receiveAudioSamples();
            underrunsAtSettle = resampler->buffer()->underruns.load();
            resetsAtSettle = dsp.soundCardResets();
        }
    }
    const double measured = elapsed() - settledAt;
    const unsigned long long audio = dsp.receiveAudioSamples() - audioAtSettle;
    const unsigned long underruns = resampler->buffer()->underruns.load() - underrunsAtSettle;
    const unsigned long resets = dsp.soundCardResets() - resetsAtSettle;
    card.stop();
    sim.stop();
    const nettest::LinkCounts linkCounts = node.link().counts();
    const qint64 lost = stream.sequenceCounters().lost.load();
    const quint64 late = stream.sequenceCounters().reordered.load();
    stream.close();
    dsp.soundCardClose();
    dsp.Start(false);

    const std::vector<float>& played = card.played();
    const double expected = 1000.0 * scale;
    double worstDb = bestDb, worstError = 0;
    long under40 = 0, under60 = 0, slices = 0;
    for (size_t at = static_cast<size_t>(judgeFrom) * cardFrames; at + sliceSamples <= played.size();
         at += sliceSamples) {
        const Slice s = judge(played.data() + at, sliceSamples, expected);
        ++slices;
        worstDb = std::min(worstDb, s.db);
        if (std::abs(s.errorHz) > std::abs(worstError))
            worstError = s.errorHz;
        under40 += s.db < 40 ? 1 : 0;
        under60 += s.db < 60 ? 1 : 0;
    }
    std::printf("%-36s | %8.1f %8.3f | %5ld/%-5ld %5ld/%-5ld | %6.1f .. %6.1f %6.1f | %8.6f .. %8.6f | %6lu %6lu | %9.1f | "
                "%6lld %6llu | %llu %llu %llu %llu; %s\n",
                qPrintable(parser.value(label)), worstDb, worstError, under40, slices, under60, slices, card.fillLow,
                card.fillHigh, card.offTarget, card.ratioLow, card.ratioHigh, underruns, resets,
                double(audio) * cardRate / DspKalyx2::internalRate / measured, static_cast<long long>(lost),
                static_cast<unsigned long long>(late), static_cast<unsigned long long>(linkCounts.frames),
                static_cast<unsigned long long>(linkCounts.lost), static_cast<unsigned long long>(linkCounts.duplicated),
                static_cast<unsigned long long>(linkCounts.reordered), card.realTime() ? "yes" : "no");
    std::fflush(stdout);
    return 0;
}
