/*
 * Holds the out-of-line destructor, the only member with a body.
 */
#include "AudioDstAbstract.h"

zq::audio::AudioDstAbstract::~AudioDstAbstract() = default;
