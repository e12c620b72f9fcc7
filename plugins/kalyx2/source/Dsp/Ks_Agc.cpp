#include "Ks_Agc.h"

namespace Kestrova {
namespace CppDsp {

template class Ks_Agc<double>;

} // namespace CppDsp
} // namespace Kestrova
