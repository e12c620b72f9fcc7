/*
 * Defines the factory's destructor; cores already made are held by their shared pointers.
 */
#include "CwCoreManagerAbstract.h"

CwCoreManagerAbstract::~CwCoreManagerAbstract() = default;
