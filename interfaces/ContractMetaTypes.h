#pragma once

#include "ContractGlobal.h"

// Registers, by name, the contract's records and enumerations that travel
// through queued connections and string-based connections. Call it once on
// the GUI thread before the first such connection; calling it again is
// harmless.
TARVOS_CONTRACT_EXPORT void registerContractMetaTypes();
