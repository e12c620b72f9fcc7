// Input reports from a first-generation panel, through the real panel thread
// and decoder: the input is a sequence of reports, each a length byte (taken
// modulo 33) followed by that many bytes; the simulated panel hands them to
// the open Pultex one after another and the run waits until every one was
// decoded. Besides the sanitizers, it stops when a signal carries a value out
// of its range, when a report shorter than 17 bytes is decoded, or when
// the link dies.
#include "Pultex.h"
#include "SimPultex.h"

#include <QByteArray>
#include <QCoreApplication>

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
    std::shared_ptr<SimPultex> sim = std::make_shared<SimPultex>();
    Pultex panel;
    std::atomic<bool> inRange{true};
    std::atomic<int> emitted{0};
    Rig()
    {
        sim->addPanel("sim-pultex/1", L"1");
        pultex_hid::setBackend(sim);
        auto count = [this](bool ok) {
            inRange = inRange && ok;
            ++emitted;
        };
        QObject::connect(&panel, &Pultex::button, &panel, [count](Pultex::Buttons b, bool) { count(b >= 0 && b <= 14); },
                         Qt::DirectConnection);
        QObject::connect(&panel, &Pultex::dialButton, &panel,
                         [count](Pultex::DialButtons b, bool) { count(b >= 15 && b <= 18); }, Qt::DirectConnection);
        QObject::connect(&panel, &Pultex::dial, &panel,
                         [count](Pultex::Dials d, int v) { count(d >= 0 && d <= 3 && v != 0 && v >= -128 && v <= 127); },
                         Qt::DirectConnection);
        QObject::connect(&panel, &Pultex::ptt, &panel, [count](bool) { count(true); }, Qt::DirectConnection);
        QObject::connect(&panel, &Pultex::dash, &panel, [count](bool) { count(true); }, Qt::DirectConnection);
        QObject::connect(&panel, &Pultex::dot, &panel, [count](bool) { count(true); }, Qt::DirectConnection);
        QObject::connect(&panel, &Pultex::linkLost, &panel, [this] { inRange = false; }, Qt::DirectConnection);
        panel.scan();
        check(panel.open(0) == Pultex::Done);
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
    rig = std::make_unique<Rig>();
    std::atexit([] {
        rig.reset();
        pultex_hid::setBackend(nullptr);
        app.reset();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 34 * 32)
        return 0;
    bool onlyShort = true;
    for (size_t at = 0; at < size;) {
        const size_t wanted = data[at] % 33;
        ++at;
        const size_t length = std::min<size_t>(wanted, size - at);
        rig->sim->sendReport(0, QByteArray(reinterpret_cast<const char*>(data + at), int(length)));
        onlyShort = onlyShort && length < 17;
        at += length;
    }
    const int before = rig->emitted.load();
    check(rig->sim->waitIdle(60000));
    check(rig->inRange.load());
    check(rig->panel.isOpen());
    // Shorter reports are never decoded (longer ones are cut to 17 bytes by
    // the read, as hidapi does).
    if (onlyShort)
        check(rig->emitted.load() == before);
    return 0;
}
