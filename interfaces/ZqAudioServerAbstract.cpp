#include "ZqAudioServerAbstract.h"

zq::audio::AudioServerAbstract::~AudioServerAbstract() = default;
