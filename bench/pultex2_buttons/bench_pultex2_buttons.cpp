// How fast the panel controller reads a backlog of button reports. The
// controller runs on the simulated panel in this process; each round queues
// N controls reports of random button words at once (a reader held up by a
// loaded machine finds its link so) and measures the time until the panel's
// link thread has read the last of them, and the processor time the process
// spent meanwhile. Printed per round and as the median: microseconds a
// report, wall and processor, beside the 50 us a report that keeps up with
// a panel's 20000 reports a second.
//   bench_pultex2_buttons [reports] [rounds]

#include "BenchRig.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <time.h>

namespace {

double processCpuUs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int reports = argc > 1 ? std::max(100, std::atoi(argv[1])) : 20000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    BenchRig rig;
    const std::shared_ptr<SimPultex2>& sim = rig.sim;
    if (!rig.opened()) {
        std::fprintf(stderr, "the panel did not open\n");
        return 1;
    }

    std::vector<double> wallUs, cpuUs;
    std::uint32_t word = 0x2545f491u;
    for (int r = 0; r < rounds; ++r) {
        if (!sim->waitIdle(120000)) {
            std::fprintf(stderr, "the panel's reports were not read\n");
            return 1;
        }
        QTest::qWait(100);
        // The backlog, queued before the reader wakes: the sim's lock is
        // taken per report, so the reader takes part while they queue; the
        // clock starts before the first.
        QElapsedTimer wall;
        const double cpu0 = processCpuUs();
        wall.start();
        for (int i = 0; i < reports; ++i) {
            word ^= word << 13;
            word ^= word >> 17;
            word ^= word << 5;
            sim->sendControls(word & 0x1ffffu, 0, 0, 0, 0);
        }
        if (!sim->waitIdle(600000)) {
            std::fprintf(stderr, "the backlog was not read in 600 s\n");
            return 1;
        }
        const double w = double(wall.nsecsElapsed()) / 1e3 / reports;
        const double c = (processCpuUs() - cpu0) / reports;
        wallUs.push_back(w);
        cpuUs.push_back(c);
        std::printf("round %d: %d reports, %.2f us a report (wall), %.2f us of processor time a report\n", r + 1,
                    reports, w, c);
        // The coalesced batches reach the page meanwhile.
        QTest::qWait(50);
    }
    std::sort(wallUs.begin(), wallUs.end());
    std::sort(cpuUs.begin(), cpuUs.end());
    std::printf("pultex2 button backlog: median %.2f us a report (wall), %.2f us processor, target 50 us\n",
                wallUs[wallUs.size() / 2], cpuUs[cpuUs.size() / 2]);
    return 0;
}
