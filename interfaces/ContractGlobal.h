#pragma once

#include <QtGlobal>

// Every class of the plug-in contract carries this mark, so that its
// meta-object, vtable and type information exist once, in the contract
// library, and are shared by the program and all plug-ins.
#if defined(TARVOS_CONTRACT_BUILD)
#define TARVOS_CONTRACT_EXPORT Q_DECL_EXPORT
#else
#define TARVOS_CONTRACT_EXPORT Q_DECL_IMPORT
#endif

// Interface id answered by the device, CAT, control-panel and manager plug-ins.
#define TARVOS_PLUGIN_IID "Kestrova.Tarvos2.plugin"
// Interface id answered by new-style plug-ins (the sound-device plug-in).
#define TARVOS_NEW_PLUGIN_IID "Kestrova.Tarvos2.new_plugin"
