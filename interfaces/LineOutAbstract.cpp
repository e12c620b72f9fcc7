/*
 * Defines the virtual destructor, so deleting through this interface also destroys the
 * implementation.
 */
#include "LineOutAbstract.h"

LineOutAbstract::~LineOutAbstract() = default;
