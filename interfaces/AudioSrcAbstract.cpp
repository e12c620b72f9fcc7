/*
 * Defines the virtual destructor, so a source can be deleted through this base.
 */
#include "AudioSrcAbstract.h"

zq::audio::AudioSrcAbstract::~AudioSrcAbstract() = default;
