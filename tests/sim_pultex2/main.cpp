// The simulated second-generation control panel as a program of its own,
// for the program (or a test that starts it) to reach over a local socket:
// start the program with TARVOS_PULTEX2_SIM set to the same socket path.
//   sim_pultex2 --socket <path> [--path <device path>]
// Prints on standard output
//   READY <socket path>                 once it listens
//   OPEN <device path>                  when a device is opened
//   WRITE <time us> <hex>               every write, as written (65 bytes)
// Lines on standard input:
//   controls <buttons> <knob0> <knob1> <knob2> <knob3> [length]
//   inputs <bits>                       bit 0 dash, 1 dot, 2 PTT
//   error <mask>
//   report <hex>                        any report (padded to 64 bytes)
//   answer <id> record|silent|empty     how read requests of that id are answered
//   mic tone <hz> <dBFS>                the microphone's test tone
//   mic send [count]                    microphone packets now (1)
//   mic pace on|off                     a packet every 10 ms while streaming
//   phone                               prints "PHONE <blocks> <left dBFS>
//                                       <right dBFS> <left Hz> <right Hz>
//                                       <silent>": the headphone blocks
//                                       decoded so far, the last one's peaks,
//                                       the strongest tone of each channel
//                                       over the last second of decoded
//                                       samples (all of them while there are
//                                       fewer; "nan" below 64) and how many
//                                       blocks of that second are silent
//                                       (both peaks below -90 dBFS)
//   unplug                              prints "UNPLUGGED"
//   stall                               the open device reads no more of
//                                       the program's writes (they stop
//                                       once the socket is full); prints
//                                       "STALLED"
//   hang list|open                      list or open requests from now on
//                                       get no answer; prints "HUNG ..."
//   plug <device path>                  prints "PLUGGED <device path>"
//   quit
// Numbers may be decimal or 0x-prefixed hexadecimal.
#include "SimPultex2.h"
#include "SimPultex2Server.h"
#include "ToneMeter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

void print(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

long long number(const QByteArray& text, bool* ok)
{
    return text.toLongLong(ok, 0);
}

void command(SimPultex2& panel, SimPultex2Server& server, const QByteArray& line)
{
    const QList<QByteArray> w = line.simplified().split(' ');
    if (w.isEmpty() || w[0].isEmpty())
        return;
    bool ok = true;
    auto n = [&](int i) -> long long {
        bool good = false;
        const long long v = i < w.size() ? number(w[i], &good) : 0;
        ok = ok && good;
        return v;
    };
    const QByteArray& c = w[0];
    if (c == "controls") {
        const auto buttons = n(1);
        const auto k0 = n(2), k1 = n(3), k2 = n(4), k3 = n(5);
        const int length = w.size() > 6 ? int(n(6)) : 12;
        if (ok)
            panel.sendControls(std::uint32_t(buttons), std::int16_t(k0), std::int16_t(k1), std::int16_t(k2),
                               std::int16_t(k3), length);
    } else if (c == "inputs") {
        const auto bits = n(1);
        if (ok)
            panel.sendInputs(bits & 1, bits & 2, bits & 4);
    } else if (c == "error") {
        const auto mask = n(1);
        if (ok)
            panel.sendError(std::uint32_t(mask));
    } else if (c == "report" && w.size() > 1) {
        panel.sendReport(QByteArray::fromHex(w[1]));
    } else if (c == "answer" && w.size() > 2) {
        const auto id = n(1);
        const QByteArray& mode = w[2];
        if (ok && mode == "record")
            panel.setAnswer(int(id), SimPultex2::Answer::Record);
        else if (ok && mode == "silent")
            panel.setAnswer(int(id), SimPultex2::Answer::Silent);
        else if (ok && mode == "empty")
            panel.setAnswer(int(id), SimPultex2::Answer::Empty);
        else
            ok = false;
    } else if (c == "mic" && w.size() > 1) {
        if (w[1] == "tone" && w.size() > 3) {
            bool hzOk = false, dbOk = false;
            const double hz = w[2].toDouble(&hzOk);
            const double db = w[3].toDouble(&dbOk);
            ok = hzOk && dbOk && hz >= 0.0 && hz < 24000.0;
            if (ok)
                panel.setMicTone(hz, db);
        } else if (w[1] == "send") {
            const auto count = w.size() > 2 ? n(2) : 1;
            ok = ok && count >= 0 && count <= 100000;
            if (ok)
                panel.sendMic(int(count));
        } else if (w[1] == "pace" && w.size() > 2 && (w[2] == "on" || w[2] == "off")) {
            panel.setMicPaced(w[2] == "on");
        } else {
            ok = false;
        }
    } else if (c == "phone") {
        // The last second: 100 blocks of 480 samples.
        std::size_t total = 0;
        const auto blocks =
            panel.lastPhoneBlocks(std::size_t(SimHeadset::sampleRate / SimHeadset::blockSamples), &total);
        float left = 0.0f, right = 0.0f;
        if (!blocks.empty())
            for (const auto& s : blocks.back()) {
                left = std::max(left, std::abs(s.real()));
                right = std::max(right, std::abs(s.imag()));
            }
        auto db = [](float peak) { return QByteArray::number(20.0 * std::log10(std::max(peak, 1e-10f)), 'f', 1); };
        std::vector<float> l, r;
        int silent = 0;
        const float floor = std::pow(10.0f, -90.0f / 20.0f);
        for (const auto& block : blocks) {
            float peak = 0.0f;
            for (const auto& s : block) {
                l.push_back(s.real());
                r.push_back(s.imag());
                peak = std::max({peak, std::abs(s.real()), std::abs(s.imag())});
            }
            if (peak < floor)
                ++silent;
        }
        auto hz = [](const std::vector<float>& x) {
            const double f = simtone::dominantHz(x, SimHeadset::sampleRate);
            return std::isnan(f) ? QByteArray("nan") : QByteArray::number(f, 'f', 2);
        };
        print("PHONE " + QByteArray::number(qulonglong(total)) + ' ' + db(left) + ' ' + db(right) + ' ' +
              hz(l) + ' ' + hz(r) + ' ' + QByteArray::number(silent));
        return;
    } else if (c == "stall") {
        server.stall();
        print("STALLED");
        return;
    } else if (c == "hang" && w.size() > 1 && (w[1] == "list" || w[1] == "open")) {
        server.hang(w[1] == "list" ? 'L' : 'O');
        print("HUNG " + w[1]);
        return;
    } else if (c == "unplug") {
        panel.unplug();
        print("UNPLUGGED");
        return;
    } else if (c == "plug" && w.size() > 1) {
        panel.plug(w[1].toStdString());
        print("PLUGGED " + w[1]);
        return;
    } else if (c == "quit") {
        QCoreApplication::quit();
        return;
    } else {
        ok = false;
    }
    if (!ok)
        print("ERROR " + line.trimmed());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"socket", "Local socket path to listen at.", "path"});
    parser.addOption({"path", "The panel's device path.", "path", "sim-pultex2/1"});
    parser.process(app);
    if (!parser.isSet("socket")) {
        std::fprintf(stderr, "sim_pultex2: --socket is required\n");
        return 2;
    }

    auto panel = std::make_shared<SimPultex2>(parser.value("path").toStdString());
    panel->setWriteObserver([](const SimPultex2::Write& w) {
        print("WRITE " + QByteArray::number(qint64(w.timeNs / 1000)) + ' ' + w.bytes.toHex());
    });
    SimPultex2Server server(panel);
    QObject::connect(&server, &SimPultex2Server::opened, [](const QString& path) { print("OPEN " + path.toUtf8()); });
    if (!server.listen(parser.value("socket"))) {
        std::fprintf(stderr, "sim_pultex2: cannot listen: %s\n", qPrintable(server.errorString()));
        return 1;
    }

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof(chunk));
        if (n <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(chunk, int(n));
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            command(*panel, server, line);
        }
    });
    print("READY " + parser.value("socket").toUtf8());
    const int result = app.exec();
    panel->setMicPaced(false);
    panel->setWriteObserver({});
    return result;
}
