#include "Control/driver/Stream/StreamEngineAbstract.h"

StreamEngineAbstract::~StreamEngineAbstract() = default;
