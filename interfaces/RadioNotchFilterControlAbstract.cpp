#include "RadioNotchFilterControlAbstract.h"

RadioNotchFilterControlAbstract::~RadioNotchFilterControlAbstract() = default;
