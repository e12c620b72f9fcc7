// The receive audio when the radio's sample clock is not this computer's.
// The simulated radio streams at 0.97, 0.99, 1.01 and 1.03 of its nominal
// rate (39062.5 Hz, one receiver) into the stream and the full device engine;
// a sound card thread takes the receive audio at exactly 48000 Hz, as a real
// card's callback would, from the engine's sound-card path. For each rate it
// prints, at the start (after the first seconds) and at the end, side by
// side: the audio waiting for the card (ms, the receive latency this path
// adds), the audio waiting for the radio in the replies (ms), the process's
// resident memory, and the card's under- and overruns: blocks played silent,
// samples left out or repeated to follow the radio's clock, reply audio
// blocks dropped for a full ring.
//
// Run inside the test namespace, on few processors:
//   taskset -c 2,3 scripts/netns-run build/bench/bench_link_drift [seconds per rate] [scale ...]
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
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr double cardRate = 48000.0;
constexpr size_t cardFrames = 256;

double residentMiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0.0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0.0;
}

// The sound card: every 256 frames of 48000 Hz by the steady clock, one
// callback into the engine, as PortAudio would call it.
class SoundCard
{
public:
    explicit SoundCard(DspKalyx2& dsp) : m_dsp(dsp) {}
    ~SoundCard() { stop(); }
    void start()
    {
        m_run.store(true);
        m_thread = std::thread([this] {
            std::vector<float> in;
            std::vector<float> out(cardFrames * 2);
            const auto begin = std::chrono::steady_clock::now();
            for (long k = 0; m_run.load(); ++k) {
                std::this_thread::sleep_until(
                    begin + std::chrono::nanoseconds(static_cast<long long>(double(k + 1) * cardFrames / cardRate * 1e9)));
                m_dsp.soundCardIO(in, out, 0, 2);
                m_calls.fetch_add(1, std::memory_order_relaxed);
            }
        });
    }
    void stop()
    {
        m_run.store(false);
        if (m_thread.joinable())
            m_thread.join();
    }
    long calls() const { return m_calls.load(); }

private:
    DspKalyx2& m_dsp;
    std::thread m_thread;
    std::atomic<bool> m_run{false};
    std::atomic<long> m_calls{0};
};

struct Snapshot
{
    double cardMs = 0;   // waiting for the sound card (resampler input and output)
    double replyMs = 0;  // waiting in the reply audio ring
    double memoryMiB = 0;
    unsigned long underruns = 0, dropped = 0, repeated = 0;
    quint64 replyRingFull = 0;
};

Snapshot take(DspKalyx2& dsp, const StreamKalyx2& stream)
{
    Snapshot s;
    const auto resampler = dsp.soundCardResampler();
    s.cardMs = 1000.0 * (resampler->buffer()->stored() / cardRate + resampler->input().stored() / DspKalyx2::internalRate);
    s.replyMs = 1000.0 * stream.replyAudioBlocks() * 200.0 / DspKalyx2::internalRate;
    s.memoryMiB = residentMiB();
    s.underruns = resampler->buffer()->underruns.load();
    s.dropped = dsp.soundCardDropped();
    s.repeated = dsp.soundCardRepeated();
    s.replyRingFull = stream.counters().audioRingFull.load();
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
    double seconds = 60.0;
    std::vector<double> scales;
    for (int i = 1; i < argc; ++i) {
        if (i == 1)
            seconds = std::atof(argv[i]);
        else
            scales.push_back(std::atof(argv[i]));
    }
    if (scales.empty())
        scales = {0.97, 0.99, 1.01, 1.03};
    const double settle = std::min(10.0, seconds / 4.0);

    const quint16 port = 50002;
    SimRadio::Config rc;
    rc.port = port - 1;
    SimRadioNode node(1, rc);
    if (!node.isUp()) {
        std::fprintf(stderr, "no simulated radio host: %s (run inside scripts/netns-run)\n", qPrintable(node.error()));
        return 1;
    }
    const QHostAddress radio = node.radioAddress();
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());

    std::printf("radio clock against this host's, %.0f s per rate (figures at %.0f s and at the end); 39062.5 Hz, "
                "1 receiver, USB; sound card at 48000 Hz, %zu frames a call\n",
                seconds, settle, cardFrames);
    std::printf("%-6s | %-27s | %-27s | %-19s | %-21s | %s\n", "clock", "audio to the card, ms", "reply audio, ms",
                "memory, MiB", "card: silent blocks", "samples left out / repeated, reply ring full");
    std::printf("%-6s | %8s %8s %8s | %8s %8s %8s | %9s %9s | %10s %10s |\n", "", "start", "end", "max", "start",
                "end", "max", "start", "end", "start", "end");
    for (const double scale : scales) {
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
        SoundCard card(dsp);
        sim.start(0, 1);
        card.start();
        const auto begin = std::chrono::steady_clock::now();
        const auto elapsed = [&] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        };
        Snapshot first, last;
        bool haveFirst = false;
        double maxCard = 0, maxReply = 0;
        while (elapsed() < seconds) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(200);
            const Snapshot s = take(dsp, stream);
            if (!haveFirst && elapsed() >= settle) {
                first = s;
                haveFirst = true;
            }
            if (haveFirst) {
                maxCard = std::max(maxCard, s.cardMs);
                maxReply = std::max(maxReply, s.replyMs);
            }
            last = s;
        }
        card.stop();
        sim.stop();
        QThread::msleep(100);
        const SimStream::Stats st = sim.stats();
        stream.close();
        dsp.soundCardClose();
        dsp.Start(false);
        std::printf("%6.2f | %8.1f %8.1f %8.1f | %8.1f %8.1f %8.1f | %9.1f %9.1f | %10lu %10lu | %lu / %lu, %llu "
                    "(%llu packets, %llu answered with audio)\n",
                    scale, first.cardMs, last.cardMs, maxCard, first.replyMs, last.replyMs, maxReply, first.memoryMiB,
                    last.memoryMiB, first.underruns, last.underruns, last.dropped - first.dropped,
                    last.repeated - first.repeated, static_cast<unsigned long long>(last.replyRingFull),
                    static_cast<unsigned long long>(st.rxSent), static_cast<unsigned long long>(st.rxFull));
        std::fflush(stdout);
    }
    return 0;
}
