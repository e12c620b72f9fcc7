// Feeds arbitrary text to the band file parser. What it accepts must hold
// within the documented ranges; what it refuses names a line of the text.

#include "SimBand.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    const SimBand::ParseResult r = SimBand::parse(text);
    if (!r.ok) {
        if (r.errorLine < 1 || r.errorLine > text.count('\n') + 1 || !r.error.startsWith(QStringLiteral("line ")))
            __builtin_trap();
        return 0;
    }
    if (!(r.plan.noiseDbmPerHz >= -200 && r.plan.noiseDbmPerHz <= -60) || r.plan.stations.size() > 64)
        __builtin_trap();
    for (const SimBand::Station& s : r.plan.stations) {
        if (!(s.frequencyHz >= 1 && s.frequencyHz <= 160e6) || !(s.levelDbm >= -160 && s.levelDbm <= 0)
            || s.name.isEmpty() || !std::isfinite(SimBand::halfWidth(s)))
            __builtin_trap();
        if (s.mode == SimBand::Mode::CW && (s.text.isEmpty() || s.edgeMs / 1000.0 > 1.2 / s.wpm))
            __builtin_trap();
        if ((s.mode == SimBand::Mode::USB || s.mode == SimBand::Mode::LSB) && s.speech.isEmpty())
            __builtin_trap();
    }
    // A plan without speech renders: its keying schedules are built.
    bool speech = false;
    for (const SimBand::Station& s : r.plan.stations)
        speech = speech || s.mode == SimBand::Mode::USB || s.mode == SimBand::Mode::LSB;
    if (!speech) {
        QString error;
        const auto band = SimBand::fromPlan(r.plan, QString(), &error);
        if (!band)
            __builtin_trap();
        for (int i = 0; i < band->stationCount(); ++i) {
            const double k = band->keying(i, 0.5);
            if (!(k >= 0.0 && k <= 1.0) || band->messageSeconds(i) > r.plan.stations[size_t(i)].everyS)
                __builtin_trap();
        }
    }
    return 0;
}
