/*
 * Defines the virtual destructor, so stores can be deleted through the interface.
 */
#include "ProfileAbstract.h"

ProfileAbstract::~ProfileAbstract() = default;
