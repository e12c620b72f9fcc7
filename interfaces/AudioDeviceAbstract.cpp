/*
 * Defines the virtual destructor, so deleting through this base destroys the concrete stream.
 */
#include "AudioDeviceAbstract.h"

AudioDeviceAbstract::~AudioDeviceAbstract() = default;
