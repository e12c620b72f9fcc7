#include "SoundOutAbstract.h"

SoundOutAbstract::~SoundOutAbstract() = default;
