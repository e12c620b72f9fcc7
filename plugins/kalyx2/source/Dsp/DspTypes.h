#pragma once

#include "Complex.h"

// The engine's names for its sample types.
using REAL = double;
using COMPLEX = Kestrova::complex<double>;
using REAL32 = float;
using COMPLEX32 = Kestrova::complex<float>;
