#pragma once

// The state hub of the whole program: every component reads and changes the
// state of the transceivers here and hears of every change through its
// signals. Exactly one object exists (a Manager); everybody else holds a
// plain pointer to it and never frees it.
//
// The class itself is generated from interfaces/hub/DeviceManager.table, which
// keeps its signals, slots, virtual operations and data members in the one
// order that the program and every plug-in compile.
//
// Properties follow one pattern: setX(selectors..., value) stores a changed
// value and then emits xChanged(selectors..., value) once; a value already
// held emits nothing; x(selectors...) answers the held value. Doubles count
// as unchanged within a relative 1e-12. Events travel through relay slots
// whose body only emits the signal of the same meaning.

#include "DeviceManagerAbstractClass.h"

Q_DECLARE_METATYPE(DeviceManagerAbstract*)
