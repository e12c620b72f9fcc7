/*
 * Defines the virtual destructor, letting a listener be destroyed through this base.
 */
#include "AudioEventListenerAbstract.h"

zq::audio::AudioEventListenerAbstract::~AudioEventListenerAbstract() = default;
