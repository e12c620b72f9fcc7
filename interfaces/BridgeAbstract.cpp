/*
 * Defines a destructor that frees no service, as the class stores none.
 */
#include "BridgeAbstract.h"

BridgeAbstract::~BridgeAbstract() = default;
