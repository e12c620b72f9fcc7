#pragma once

#include <QStringList>

namespace Kestrova {

// The 42 CTCSS tones shared by the window, the command bus, CAT, the NFM
// store and the device; a tone's id is its position in the list.
class CTCSS_Obj
{
public:
    static constexpr int toneCount = 42;
    // Tone frequency in Hz of an id 0 .. 41, 0 for any other id.
    static double tone(int id);
    // The tone names with one decimal ("67.0" .. "254.1") in id order.
    static QStringList getListCTCSS();
};

} // namespace Kestrova
