// Latency of one pass of the CAT root's 1 ms poll (the CTS and DSR read of
// every open CAT port) with 1, 2 and 8 channels whose ports are open on
// pseudo-terminals from socat, beside the HighResTimer's pass over no
// callbacks (the empty tick). Prints p50 and p99 in microseconds.
//   scripts/netns-run build/bench/bench_cat_poll
#include "Control.h"
#include "HighResTimer.h"
#include "KenwoodTS480.h"
#include "Options.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Both in microseconds, picked by rank from the sorted samples of one measure() call.
struct Figures
{
    double p50, p99;
};

// Times each pass on its own and keeps every sample, as a p99 needs the spread and not a mean. The
// two clock reads around a pass are part of its figure, in the empty case as in the others. `runs`
// must be at least 1.
template <typename F>
Figures measure(F&& pass, int runs = 20000)
{
    std::vector<double> us;
    us.reserve(runs);
    // Unrecorded passes first, so that cold caches do not show up in the p99.
    for (int i = 0; i < 200; ++i)
        pass();
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        pass();
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    std::sort(us.begin(), us.end());
    // Nearest rank, no interpolation: with 20000 samples these are indices 10000 and 19800.
    return {us[us.size() / 2], us[us.size() * 99 / 100]};
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform when the QApplication is built, so this has to come before it; no
    // display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    std::vector<std::unique_ptr<QProcess>> socats;
    QStringList ends;
    for (int i = 0; i < 8; ++i) {
        const QString a = dir.filePath(QStringLiteral("bench%1a").arg(i));
        const QString b = dir.filePath(QStringLiteral("bench%1b").arg(i));
        auto p = std::make_unique<QProcess>();
        // Each socat joins two pseudo-terminals and links them under the names a and b. Only a is
        // handed to a channel.
        p->start(QStringLiteral("socat"), {"pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b});
        if (!p->waitForStarted(5000)) {
            std::fprintf(stderr, "bench_cat_poll: socat is needed\n");
            return 1;
        }
        socats.push_back(std::move(p));
        ends << a;
    }
    // A started socat has not necessarily made its links yet. Wait up to 500 times 10 ms for all
    // of them, then go on regardless; the open count in each row shows what was reached.
    for (int tries = 0; tries < 500; ++tries) {
        if (std::all_of(ends.begin(), ends.end(), [](const QString& n) { return QFileInfo::exists(n); }))
            break;
        QThread::msleep(10);
    }
    qputenv("TARVOS2_CAT_PORTS", ends.join(QLatin1Char(':')).toLocal8Bit());
    QApplication app(argc, argv);
    Control::setWarningSink([](const QString&, const QString& text) { std::fprintf(stderr, "%s", qPrintable(text)); });

    HighResTimer emptyTimer;
    const Figures empty = measure([&] { emptyTimer.onCallSlots(); });

    std::printf("CAT root, one 1 ms poll pass (microseconds)\n");
    std::printf("%-22s %8s %8s %10s\n", "case", "p50", "p99", "p99/empty");
    std::printf("%-22s %8.3f %8.3f %10.1f\n", "timer empty tick", empty.p50, empty.p99, 1.0);
    for (int n : {1, 2, 8}) {
        // A new root for each case: the former one is destroyed at the end of its turn, before the
        // same ends, counted from 0 again, are opened.
        KenwoodTS480 root;
        root.setChannels(quint32(n));
        int open = 0;
        const auto channels = root.channels();
        for (int i = 0; i < n; ++i) {
            Ui_BrevoV1Options& ui = channels[i]->page()->ui;
            // The port is selected before the box is ticked, so it is already in place when the
            // tick takes effect.
            ui.cbPortName->setCurrentIndex(Control::getIndex(ui.cbPortName, ends.at(i)));
            ui.chbEnable->setChecked(true);
            open += channels[i]->catOpen() ? 1 : 0;
        }
        const auto poll = root.poll();
        const Figures f = measure([&] { poll(); });
        char label[64];
        std::snprintf(label, sizeof label, "%d channel%s (%d open)", n, n == 1 ? "" : "s", open);
        // The floor of 0.001 keeps the quotient finite if the empty pass is too short for the
        // clock to see.
        std::printf("%-22s %8.3f %8.3f %10.1f\n", label, f.p50, f.p99, f.p99 / std::max(empty.p99, 1e-3));
    }
    for (auto& p : socats) {
        p->terminate();
        p->waitForFinished(2000);
    }
    return 0;
}
