/*
 * Defines the sink's destructor; its thread must have ended by then, as QThread requires.
 */
#include "LineOutDeviceAbstract.h"

LineOutDeviceAbstract::~LineOutDeviceAbstract() = default;
