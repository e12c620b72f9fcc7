// Reports from the panel, through the real link thread and decoders: the
// input is cut into 64-byte reports (the last one padded with zeros), the
// simulated panel hands them to the open Pultex2 one after another, and the
// run waits until every one was decoded. Besides the sanitizers, it stops
// when a decoded button or knob is out of its range or the link dies.
#include "Pultex2.h"
#include "SimPultex2.h"
#include "hid_backend.h"

#include <QByteArray>
#include <QCoreApplication>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

struct Rig
{
    std::shared_ptr<SimPultex2> sim = std::make_shared<SimPultex2>("sim-pultex2/1");
    Pultex2 panel;
    std::atomic<bool> inRange{true};
    Rig()
    {
        hid_api::set_backend(sim);
        QObject::connect(&panel, &Pultex2::buttonChanged, &panel,
                         [this](Pultex2::Buttons b, bool) { inRange = inRange && b >= 0 && b <= 17; },
                         Qt::DirectConnection);
        QObject::connect(&panel, &Pultex2::knobChanged, &panel,
                         [this](Pultex2::Knobs k, int steps) {
                             inRange = inRange && k >= 0 && k <= 3 && steps != 0 && steps >= -32768 && steps <= 32767;
                         },
                         Qt::DirectConnection);
        check(panel.open(QStringLiteral("sim-pultex2/1")));
    }
};

std::unique_ptr<QCoreApplication> app;
std::unique_ptr<Rig> rig;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static int count = 1;
    app = std::make_unique<QCoreApplication>(count, *argv);
    (void)argc;
    spdlog::set_level(spdlog::level::warn);
    rig = std::make_unique<Rig>();
    std::atexit([] {
        rig.reset();
        hid_api::set_backend(nullptr);
        app.reset();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 16)
        return 0;
    for (size_t at = 0; at < size; at += 64)
        rig->sim->sendReport(QByteArray(reinterpret_cast<const char*>(data + at), int(std::min<size_t>(64, size - at))));
    check(rig->sim->waitIdle(60000));
    check(rig->inRange.load());
    check(rig->panel.isOpen());
    return 0;
}
