/*
 * Defines only the destructor; it does not call finalize(), which must come earlier.
 */
#include "PluginAbstract.h"

PluginAbstract::~PluginAbstract() = default;
