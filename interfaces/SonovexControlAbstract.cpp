#include "SonovexControlAbstract.h"

SonovexControlAbstract::~SonovexControlAbstract() = default;
