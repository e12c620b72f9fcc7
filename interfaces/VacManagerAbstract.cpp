#include "VacManagerAbstract.h"

VacManagerAbstract::~VacManagerAbstract() = default;
