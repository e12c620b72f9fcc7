#pragma once

// The transceiver-state hub: the program's one implementation of the
// DeviceManagerAbstract contract. A caller sets a value through a contract
// operation; Manager ignores a transceiver index out of range, bounds the
// value, compares it with what it holds and only then stores it and emits the
// change signal. Getters answer fixed values for an index out of range.
//
// The VFO frequencies and the transmit state live in the shared TCI state
// (Kestrova::TciTrxState), which Manager forwards to and whose changes it
// re-emits; the preamplifier is held by both and kept in step both ways.
// Manager also owns the production test stand and its USB HID link.
//
// The class is generated from interfaces/hub/DeviceManager.table (its
// overrides in the contract's order, and its regular properties); what does
// not follow the property pattern is written in Manager.cpp.
//
// GUI thread; no lock of its own.

#include "ManagerClass.h"
