#pragma once

#include "ContractGlobal.h"

// The PTT of every control panel together, whichever plug-in serves it: a
// transmitter that panels key stays keyed while any one of them holds its
// PTT, and is released with the last release. The panels still reach the
// program as the one panel source they always were; this only decides
// which of their edges go there.
namespace PanelPtt {

// Where a panel's PTT goes.
enum Route : int
{
    Keyer = 0, // the CW key service's transmit request of the panel source
    Tci = 1,   // the transmit request to the TCI clients
};

// Panel `holder` (any address unique to it) pressed (`on`) or released its
// PTT on `transceiver` through `route`. True when the caller is to send the
// edge on: the first press of a transceiver's route, and a release that
// leaves no panel holding it (also a release that no press came before).
// Any thread.
TARVOS_CONTRACT_EXPORT bool change(const void* holder, Route route, unsigned transceiver, bool on);

// Whether any panel holds the PTT of `transceiver` through `route`.
TARVOS_CONTRACT_EXPORT bool held(Route route, unsigned transceiver);

} // namespace PanelPtt
