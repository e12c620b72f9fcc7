#include "sqlControlAbstract.h"

sqlControlAbstract::~sqlControlAbstract() = default;
