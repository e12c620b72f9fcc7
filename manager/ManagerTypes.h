#pragma once

// What the generated Manager class needs before its declaration.

#include "DeviceManagerAbstract.h"

#include <QList>
#include <QVector>

namespace Kestrova {
class TciTrxState;
}
class HidControl;
class KeyControl;
class KnobControl;
class MixerControl;
class Stend;
