// How soon a lost panel's held PTT and paddle are released. The controller
// runs on the simulated panel in this process, with the real state hub and
// the program's CW key service; each round presses PTT and dash, unplugs
// the panel, and measures the time from the unplug to the release of both
// at the key service (setTrx(0, 1, false) and setKey(0, 1, false, false)),
// then plugs the panel back and waits for the controller to reopen it.
// Printed: the median and the largest of the rounds beside the 30 ms target.
//   bench_pultex2_release [rounds]

#include "BenchRig.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

    BenchRig rig;
    const std::shared_ptr<SimPultex2>& sim = rig.sim;
    KeyLog& keys = KeyLog::instance();

    std::vector<double> ms;
    for (int r = 0; r < rounds; ++r) {
        if (!rig.opened()) {
            std::fprintf(stderr, "the panel did not open\n");
            return 1;
        }
        keys.clear();
        sim->sendInputs(true, false, true);
        if (!keys.waitFor(QStringLiteral("trx 0 1 1"), 30000) || !keys.waitFor(QStringLiteral("key 0 1 1 0"), 30000)) {
            std::fprintf(stderr, "the press did not arrive\n");
            return 1;
        }
        const std::int64_t unplugged = SimPultex2::nowNs();
        sim->unplug();
        if (!keys.waitFor(QStringLiteral("trx 0 1 0"), 30000) || !keys.waitFor(QStringLiteral("key 0 1 0 0"), 30000)) {
            std::fprintf(stderr, "no release\n");
            return 1;
        }
        const std::int64_t released = std::max(keys.timeOf(QStringLiteral("trx 0 1 0")),
                                               keys.timeOf(QStringLiteral("key 0 1 0 0")));
        ms.push_back(double(released - unplugged) / 1e6);
        QTest::qWaitFor([&] { return !rig.control->panel().isOpen(); }, 30000);
        sim->plug("sim-pultex2/" + std::to_string(r + 2));
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-34s %10s %10s\n", "release after unplug, ms", "controller", "target");
    std::printf("%-34s %10.2f %10.2f\n", "median", ms[ms.size() / 2], 30.0);
    std::printf("%-34s %10.2f %10.2f\n", "largest", ms.back(), 30.0);
    return 0;
}
