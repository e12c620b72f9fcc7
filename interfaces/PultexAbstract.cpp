/*
 * Defines only the destructor; deinit() is not called from it.
 */
#include "PultexAbstract.h"

PultexAbstract::~PultexAbstract() = default;
