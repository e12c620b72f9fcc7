#include "StendAbstract.h"

StendAbstract::~StendAbstract() = default;
