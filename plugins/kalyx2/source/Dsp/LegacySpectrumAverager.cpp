/*
 * Defaults the constructor out of line, which makes it user-provided and non-trivial.
 */
#include "LegacySpectrumAverager.h"

SpectrumAverager::SpectrumAverager() = default;
