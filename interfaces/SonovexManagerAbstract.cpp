#include "SonovexManagerAbstract.h"

SonovexManagerAbstract::~SonovexManagerAbstract() = default;
