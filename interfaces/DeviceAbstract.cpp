/*
 * Defines the destructor; it calls neither stop(), close() nor deinit().
 */
#include "DeviceAbstract.h"

DeviceAbstract::~DeviceAbstract() = default;
