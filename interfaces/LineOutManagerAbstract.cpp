/*
 * Defines the destructor out of line; the interface itself keeps no channel list.
 */
#include "LineOutManagerAbstract.h"

LineOutManagerAbstract::~LineOutManagerAbstract() = default;
