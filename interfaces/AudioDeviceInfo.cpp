/*
 * Anchors the class here: the destructor is its only non-pure virtual.
 */
#include "AudioDeviceInfo.h"

AudioDeviceInfo::~AudioDeviceInfo() = default;
