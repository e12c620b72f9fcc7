/*
 * Defines the virtual destructor through which a plug-in object is destroyed by base pointer.
 */
#include "ManagerAbstract.h"

ManagerAbstract::~ManagerAbstract() = default;
