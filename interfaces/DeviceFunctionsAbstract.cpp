/*
 * Looks a mode name up in a fixed table, row by row, and gives the interface its out-of-line
 * destructor.
 */
#include "DeviceFunctionsAbstract.h"

DeviceFunctionsAbstract::~DeviceFunctionsAbstract() = default;

DeviceFunctionsAbstract::Mode DeviceFunctionsAbstract::modeFromString(const QString& text)
{
    // Compared in this order; the first match decides.
    static const struct { const char* name; Mode mode; } names[] = {
        {"sam", SAM}, {"dsb", DSB}, {"lsb", LSB}, {"usb", USB}, {"cw", CW},
        {"nfm", NFM}, {"wfm", WFM}, {"digl", DIGL}, {"digu", DIGU}, {"drm", DRM},
    };
    const QString lower = text.toLower();
    for (const auto& entry : names) {
        if (lower == QLatin1String(entry.name))
            return entry.mode;
    }
    // AM has no row, so "am" ends here just as empty or unknown text does.
    return AM;
}
