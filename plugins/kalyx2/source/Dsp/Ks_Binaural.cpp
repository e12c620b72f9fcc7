#include "Ks_Binaural.h"

namespace Kestrova {
namespace CppDsp {

template class Ks_Binaural<double>;

} // namespace CppDsp
} // namespace Kestrova
