/*
 * Defines the destructor, which must not run while the QThread is still running.
 */
#include "LineoutServerAbstract.h"

LineoutServerAbstract::~LineoutServerAbstract() = default;
