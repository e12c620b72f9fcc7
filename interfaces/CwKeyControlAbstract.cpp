/*
 * Defines both key-event destructors; a fan-out thread must have finished before its own runs.
 */
#include "CwKeyControlAbstract.h"

CwDeviceAbstract::~CwDeviceAbstract() = default;
CwKeyControlAbstract::~CwKeyControlAbstract() = default;
