/*
 * Defines the destructor; it does not call close(), which is pure virtual here.
 */
#include "CwCoreAbstract.h"

CwCoreAbstract::~CwCoreAbstract() = default;
