#include "VacAbstract.h"

VacAbstract::~VacAbstract() = default;
