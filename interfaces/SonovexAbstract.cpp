#include "SonovexAbstract.h"

SonovexAbstract::~SonovexAbstract() = default;
