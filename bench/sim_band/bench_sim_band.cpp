// The band renderer's cost: two receivers at 312500 Hz, each with ten
// stations in its span (CW, USB, LSB, AM and NFM, the speech of the default
// band), rendered into 24-bit receive packets as the simulated radio sends
// them; then the default band with one receiver on its WFM station. Prints
// the thread's CPU time per second of stream as a share of one core.
//
//   bench_sim_band [seconds of stream, default 20]
#include "SimBand.h"
#include "SimStream.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double threadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Share of one core (%) that `seconds` of stream of both receivers take.
double run(std::shared_ptr<const SimBand> band, double centre0, double centre1, double seconds)
{
    SimStream::Config c;
    c.band = std::move(band);
    c.rateIndex = 3;
    c.receivers = 2;
    SimStream stream(c);
    stream.setReceiverFrequency(0, centre0);
    stream.setReceiverFrequency(1, centre1);
    const int packets = int(seconds * 312500.0 / 200.0);
    const double start = threadSeconds();
    quint64 check = 0;
    for (int p = 0; p < packets; ++p)
        for (int rx = 0; rx < 2; ++rx)
            check += quint8(stream.makePacket(0xFFFE, quint16(p), 2, quint8(rx)).at(500));
    const double used = threadSeconds() - start;
    std::fprintf(stderr, "(check %llu)\n", static_cast<unsigned long long>(check));
    return 100.0 * used / seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 20.0;
    const QString folder = QFileInfo(QStringLiteral(SIM_RADIO_BAND)).absolutePath();
    const QByteArray ten = "noise -145\n"
                           "C1 14025000 CW -73 text=\"CQ CQ DE SIM1 SIM1 K\"\n"
                           "C2 14040000 CW -93 text=\"CQ DE SIM2 SIM2 K\" wpm=18\n"
                           "C3 14060000 CW -85 text=\"TEST DE SIM3\" wpm=30\n"
                           "U1 14130000 USB -80 speech=speech-usb.wav\n"
                           "U2 14150000 USB -90 speech=speech-lsb.wav\n"
                           "L1 14090000 LSB -80 speech=speech-lsb.wav\n"
                           "A1 14100000 AM -70\n"
                           "A2 14170000 AM -75 tone=400\n"
                           "N1 14110000 NFM -80 ctcss=88.5\n"
                           "N2 14200000 NFM -85 tone=700\n";
    const SimBand::ParseResult plan = SimBand::parse(ten);
    QString error;
    const auto band = plan.ok ? SimBand::fromPlan(plan.plan, folder, &error) : nullptr;
    const auto standard = SimBand::load(QStringLiteral(SIM_RADIO_BAND), &error);
    if (!band || !standard) {
        std::fprintf(stderr, "bench_sim_band: %s\n", qPrintable(plan.ok ? error : plan.error));
        return 1;
    }
    std::printf("band render, 2 receivers at 312500 Hz, 10 stations in span: %.2f %% of one core\n",
                run(band, 14100000, 14110000, seconds));
    std::printf("band render, 2 receivers at 312500 Hz, noise only: %.2f %% of one core\n",
                run(band, 30000000, 31000000, seconds));
    std::printf("band render, default band, WFM1 and 20 m receivers: %.2f %% of one core\n",
                run(standard, 98000000, 14100000, seconds));
    return 0;
}
