// TCI streams under load: 1, 4 and 16 clients, each a process of its own,
// take receiver IQ of two receivers (312500 -> 384000 Hz) and receiver audio
// of both (39062.5 -> 48000 Hz) for 30 s. A producer thread paced by the
// clock stands in for the device plug-in: 200-sample IQ packets through
// IqServer::writeIQ and 512-sample audio blocks through AudioServer::write.
// The reference is a plain server of the same WebSocket library on a
// thread of its own, sent frames of the same sizes at the same rate by the
// same producer (the frame is built when enough samples have come, no
// conversion). Figures per run: delivered / expected frames, frames missing,
// writeIQ-to-arrival latency p50 / p99 (the arrival of the frame that ends
// at an input sample against the time that sample was written, both on
// CLOCK_MONOTONIC), time inside writeIQ (p99, max), server CPU and memory
// per client; then ours as a ratio of the plain server's. Loopback only; the
// run ends by itself and never fails.
#include "AudioServer.h"
#include "IqServer.h"
#include "TciManager.h"
#include "TciStreamHeader.h"
#include "TciTrxState.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QThread>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

using Kestrova::complex;

namespace {

constexpr int RunSeconds = 30;
constexpr double IqIn = 312500.0;
constexpr double IqOut = 384000.0;
constexpr double AudioIn = 39062.5;
constexpr double AudioOut = 48000.0;
constexpr unsigned IqPacket = 200;
constexpr unsigned AudioPacket = 512;
constexpr int IqFrame = 2048;    // samples per IQ frame
constexpr int AudioFrame = 4096; // samples per audio frame at 48000 Hz
constexpr int Receivers = 2;

qint64 nowNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double cpuSeconds()
{
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long rssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(double(v.size()) * p))];
}

// One received frame as a client records it.
struct Arrival
{
    quint32 type;
    quint32 receiver;
    qint64 ns;
};

// ---- the client process --------------------------------------------------------------

// Connects, asks for the streams (ours), prints "ready" and records every
// binary frame until its standard input closes; then writes the records to
// the file and leaves.
int clientMain(quint16 port, bool tci, const QString& file)
{
    int argc = 1;
    char name[] = "bench_tci_stream_client";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    std::vector<Arrival> arrivals;
    arrivals.reserve(size_t(RunSeconds + 10) * 500);
    QWebSocket socket;
    bool ready = false;
    auto sayReady = [&ready] {
        if (!ready) {
            ready = true;
            std::printf("ready\n");
            std::fflush(stdout);
        }
    };
    QObject::connect(&socket, &QWebSocket::connected, [&] {
        if (tci)
            socket.sendTextMessage(QStringLiteral("iq_samplerate:384000;audio_samplerate:48000;iq_start:0;"
                                                  "iq_start:1;audio_start:0;audio_start:1;"));
        else
            sayReady();
    });
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [&](const QString& text) {
        if (text == QLatin1String("audio_start:1;"))
            sayReady();
    });
    QObject::connect(&socket, &QWebSocket::binaryMessageReceived, [&](const QByteArray& frame) {
        Kestrova::TciStreamHeader h;
        if (Kestrova::TciStream::readHeader(frame.constData(), frame.size(), h))
            arrivals.push_back({h.type, h.receiver, nowNs()});
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QFile out(file);
            if (out.open(QIODevice::WriteOnly))
                out.write(reinterpret_cast<const char*>(arrivals.data()), qint64(arrivals.size() * sizeof(Arrival)));
            socket.close();
            app.quit();
        }
    });
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    return app.exec();
}

// ---- the plain reference server ------------------------------------------------------

// A bare WebSocket server that sends each frame it is handed to every client.
class PlainServer : public QObject
{
public:
    QWebSocketServer* server = nullptr; // made on the server's thread
    std::vector<QWebSocket*> clients;

    void start()
    {
        server = new QWebSocketServer(QStringLiteral("plain"), QWebSocketServer::NonSecureMode, this);
        connect(server, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket* s = server->nextPendingConnection()) {
                clients.push_back(s);
                connect(s, &QWebSocket::disconnected, this, [this, s] {
                    clients.erase(std::remove(clients.begin(), clients.end(), s), clients.end());
                    s->deleteLater();
                });
            }
        });
        server->listen(QHostAddress::LocalHost, 0);
    }
    void send(const QByteArray& frame)
    {
        for (QWebSocket* s : clients)
            s->sendBinaryMessage(frame);
    }
};

// What the plain server gets from the producer instead of writeIQ / write:
// frames of the same size, due when enough input samples have come.
struct PlainFeed
{
    PlainServer* server;
    double ratio;
    int frameSamples;
    quint32 type;
    quint32 rate;
    qint64 in[Receivers] = {0, 0};
    qint64 frames[Receivers] = {0, 0};
    QByteArray frame;

    void offer(uint rx, const complex<double>* samples, uint count)
    {
        in[rx] += count;
        const qint64 due = qint64(double(in[rx]) * ratio) / frameSamples;
        while (frames[rx] < due) {
            ++frames[rx];
            std::vector<complex<double>> block(size_t(frameSamples), samples[0]);
            Kestrova::TciStream::buildSamples(frame, type, rx, rate, block.data(), frameSamples);
            QByteArray copy = frame;
            PlainServer* s = server;
            QMetaObject::invokeMethod(s, [s, copy] { s->send(copy); }, Qt::QueuedConnection);
        }
    }
};

// ---- one run ---------------------------------------------------------------------------

struct Figures
{
    double delivered = 0; // of expected, 0..1
    qint64 missing = 0;   // frames, all clients
    double p50 = 0, p99 = 0;                 // ms
    double writeP99 = 0, writeMax = 0;       // us
    double cpuPerClient = 0;                 // ms of server CPU per second, per client
    double rssPerClient = 0;                 // KiB
};

// The producer: paced by the clock, 200-sample IQ packets to both
// receivers and 512-sample audio blocks to both; records when each input
// sample count was reached and how long each IQ call took.
struct Producer
{
    std::vector<std::pair<qint64, qint64>> iqWritten;    // (samples so far, ns), receiver 0
    std::vector<std::pair<qint64, qint64>> audioWritten; // the same for audio
    std::vector<double> iqCallUs;
    qint64 iqTotal = 0, audioTotal = 0;

    template <typename Iq, typename Audio>
    void run(Iq iq, Audio audio)
    {
        std::vector<complex<double>> iqBlock(IqPacket), audioBlock(AudioPacket);
        double phase = 0.0;
        iqWritten.reserve(size_t(RunSeconds * IqIn / IqPacket) + 16);
        audioWritten.reserve(size_t(RunSeconds * AudioIn / AudioPacket) + 16);
        iqCallUs.reserve(size_t(RunSeconds * IqIn / IqPacket) * Receivers + 16);
        const qint64 start = nowNs();
        const qint64 end = start + qint64(RunSeconds) * 1000000000;
        qint64 now = start;
        while (now < end) {
            const double elapsed = double(now - start) / 1e9;
            while (iqTotal + IqPacket <= qint64(elapsed * IqIn)) {
                for (auto& s : iqBlock) {
                    s = {0.5 * std::cos(phase), 0.5 * std::sin(phase)};
                    phase += 2.0 * M_PI * 10000.0 / IqIn;
                }
                phase = std::fmod(phase, 2.0 * M_PI);
                for (uint rx = 0; rx < Receivers; ++rx) {
                    const qint64 t0 = nowNs();
                    iq(rx, iqBlock.data(), IqPacket);
                    iqCallUs.push_back(double(nowNs() - t0) / 1e3);
                }
                iqTotal += IqPacket;
                iqWritten.emplace_back(iqTotal, nowNs());
            }
            while (audioTotal + AudioPacket <= qint64(elapsed * AudioIn)) {
                std::fill(audioBlock.begin(), audioBlock.end(), complex<double>{0.1, 0.1});
                for (uint rx = 0; rx < Receivers; ++rx)
                    audio(rx, audioBlock.data(), AudioPacket);
                audioTotal += AudioPacket;
                audioWritten.emplace_back(audioTotal, nowNs());
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            now = nowNs();
        }
    }

    // When input sample `index` (1-based count) had been written.
    static qint64 writtenAt(const std::vector<std::pair<qint64, qint64>>& table, qint64 index)
    {
        auto it = std::lower_bound(table.begin(), table.end(), std::make_pair(index, qint64(0)),
                                   [](const auto& a, const auto& b) { return a.first < b.first; });
        return it == table.end() ? -1 : it->second;
    }
};

Figures run(const QString& self, quint16 port, bool tci, int clientCount, PlainServer* plain)
{
    std::vector<std::unique_ptr<QProcess>> clients;
    QStringList files;
    for (int i = 0; i < clientCount; ++i) {
        files << QStringLiteral("/tmp/bench_tci_stream_%1_%2.bin").arg(QCoreApplication::applicationPid()).arg(i);
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(self, {"--client", QString::number(port), tci ? "tci" : "plain", files.last()});
        clients.push_back(std::move(p));
    }
    for (auto& p : clients) {
        QElapsedTimer wait;
        wait.start();
        while (!p->canReadLine() && wait.elapsed() < 30000) {
            p->waitForReadyRead(100);
            QCoreApplication::processEvents();
        }
        p->readLine();
    }

    const long rssBefore = rssKiB();
    const double cpuBefore = cpuSeconds();
    Producer producer;
    PlainFeed iqFeed{plain, IqOut / IqIn, IqFrame, Kestrova::TciStream::Iq, quint32(IqOut), {0, 0}, {0, 0}, {}};
    PlainFeed audioFeed{plain, AudioOut / AudioIn, AudioFrame, Kestrova::TciStream::RxAudio, quint32(AudioOut), {0, 0}, {0, 0}, {}};
    std::thread device([&] {
        if (tci)
            producer.run([](uint rx, complex<double>* s, uint n) { IqServer::instance()->writeIQ(rx, s, n); },
                         [](uint rx, complex<double>* s, uint n) { AudioServer::instance()->write(rx, s, n); });
        else
            producer.run([&](uint rx, complex<double>* s, uint n) { iqFeed.offer(rx, s, n); },
                         [&](uint rx, complex<double>* s, uint n) { audioFeed.offer(rx, s, n); });
    });
    QElapsedTimer wall;
    wall.start();
    while (wall.elapsed() < (RunSeconds + 1) * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    device.join();
    const double cpu = cpuSeconds() - cpuBefore;
    const long rss = rssKiB() - rssBefore;
    // What is still on its way arrives.
    wall.restart();
    while (wall.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    for (auto& p : clients)
        p->closeWriteChannel();
    for (auto& p : clients)
        p->waitForFinished(30000);

    const qint64 iqExpected = qint64(double(producer.iqTotal) * IqOut / IqIn) / IqFrame;
    const qint64 audioExpected = qint64(double(producer.audioTotal) * AudioOut / AudioIn) / AudioFrame;
    qint64 delivered = 0;
    std::vector<double> latencies;
    for (const QString& name : files) {
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = f.readAll();
        f.close();
        QFile::remove(name);
        const auto* a = reinterpret_cast<const Arrival*>(bytes.constData());
        const size_t n = size_t(bytes.size()) / sizeof(Arrival);
        qint64 count[2][Receivers] = {{0, 0}, {0, 0}};
        for (size_t i = 0; i < n; ++i) {
            if (a[i].receiver >= Receivers || a[i].type > Kestrova::TciStream::RxAudio)
                continue;
            const bool iq = a[i].type == Kestrova::TciStream::Iq;
            qint64& k = count[iq ? 0 : 1][a[i].receiver];
            ++k;
            if ((iq && k > iqExpected) || (!iq && k > audioExpected))
                continue;
            ++delivered;
            const double ratio = iq ? IqIn / IqOut : AudioIn / AudioOut;
            const qint64 input = qint64(std::ceil(double(k * (iq ? IqFrame : AudioFrame)) * ratio));
            const qint64 at = Producer::writtenAt(iq ? producer.iqWritten : producer.audioWritten, input);
            if (at > 0)
                latencies.push_back(double(a[i].ns - at) / 1e6);
        }
    }
    const qint64 expected = qint64(clientCount) * Receivers * (iqExpected + audioExpected);
    Figures fig;
    fig.delivered = expected > 0 ? double(delivered) / double(expected) : 0.0;
    fig.missing = expected - delivered;
    fig.p50 = percentile(latencies, 0.5);
    fig.p99 = percentile(latencies, 0.99);
    fig.writeP99 = percentile(producer.iqCallUs, 0.99);
    fig.writeMax = producer.iqCallUs.empty() ? 0.0
                                              : *std::max_element(producer.iqCallUs.begin(), producer.iqCallUs.end());
    fig.cpuPerClient = cpu * 1000.0 / RunSeconds / clientCount;
    fig.rssPerClient = double(rss) / clientCount;
    return fig;
}

double ratio(double a, double b)
{
    return b != 0.0 ? a / b : 0.0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--client") == 0)
        return clientMain(quint16(QByteArray(argv[2]).toUInt()), qstrcmp(argv[3], "tci") == 0,
                          QString::fromLocal8Bit(argv[4]));

    QCoreApplication app(argc, argv);
    TciManager& manager = TciManager::instance();
    manager.trxState().setTrxCount(Receivers);
    manager.trxState().setSampleRate(IqIn);
    IqServer::instance()->setReceivers(Receivers);
    AudioServer::instance()->setReceivers(Receivers);
    AudioServer::instance()->setSrcSampleRate(AudioIn);
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    manager.onEnable(true, port);
    if (!manager.isListening()) {
        std::printf("the TCI server did not start on port %u\n", port);
        return 0;
    }
    QThread plainThread;
    plainThread.start();
    auto* plain = new PlainServer;
    plain->moveToThread(&plainThread);
    QMetaObject::invokeMethod(plain, [plain] { plain->start(); }, Qt::BlockingQueuedConnection);
    quint16 plainPort = 0;
    QMetaObject::invokeMethod(plain, [plain, &plainPort] { plainPort = plain->server->serverPort(); },
                              Qt::BlockingQueuedConnection);

    const QString self = QCoreApplication::applicationFilePath();
    std::printf("TCI streams, %d s per run: %d receivers, IQ %.0f -> %.0f Hz (frames of %d), audio %.1f -> %.0f Hz "
                "(frames of %d); clients in own processes; plain = bare WebSocket server, same frames, same rate\n",
                RunSeconds, Receivers, IqIn, IqOut, IqFrame, AudioIn, AudioOut, AudioFrame);
    std::printf("%-8s %-6s %10s %8s %9s %9s %11s %11s %12s %12s\n", "clients", "server", "delivered", "missing",
                "p50 ms", "p99 ms", "call p99 us", "call max us", "CPU ms/s/cl", "RSS KiB/cl");
    auto line = [](int n, const char* who, const Figures& f) {
        std::printf("%-8d %-6s %10.4f %8lld %9.2f %9.2f %11.2f %11.1f %12.2f %12.1f\n", n, who, f.delivered,
                    static_cast<long long>(f.missing), f.p50, f.p99, f.writeP99, f.writeMax, f.cpuPerClient,
                    f.rssPerClient);
        std::fflush(stdout);
    };
    for (int n : {1, 4, 16}) {
        const Figures ours = run(self, port, true, n, plain);
        line(n, "ours", ours);
        const Figures ref = run(self, plainPort, false, n, plain);
        line(n, "plain", ref);
        std::printf("%-8d %-6s %10.3f %8s %9.2f %9.2f %11.2f %11.2f %12.2f %12.2f\n", n, "ratio",
                    ratio(ours.delivered, ref.delivered), "-", ratio(ours.p50, ref.p50), ratio(ours.p99, ref.p99),
                    ratio(ours.writeP99, ref.writeP99), ratio(ours.writeMax, ref.writeMax),
                    ratio(ours.cpuPerClient, ref.cpuPerClient), ratio(ours.rssPerClient, ref.rssPerClient));
        std::fflush(stdout);
    }
    manager.onEnable(false, port);
    QMetaObject::invokeMethod(plain, [plain] { delete plain; }, Qt::BlockingQueuedConnection);
    plainThread.quit();
    plainThread.wait();
    return 0;
}
