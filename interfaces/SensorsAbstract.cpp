#include "SensorsAbstract.h"

SensorsAbstract::~SensorsAbstract() = default;
