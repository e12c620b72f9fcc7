#pragma once

// What the generated state-hub class needs before its declaration: the types
// it names and the change test and bound of its setters.

#include "../ContractGlobal.h"
#include "../CwParam.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <cmath>

class AntennaSwitcherAbstract;
class CwKeyControlAbstract;
class HighResTimer;
class KeyControl;
class KnobControl;
class QAbstractButton;
class QMenu;
class QWidget;
class SensorsAbstract;
class StendAbstract;

namespace StateHub {

// The hub's change test for doubles: a and b are the same value when
// |a - b| * 10^12 <= min(|a|, |b|). Two zeros are the same, a change from or
// to exactly zero always counts, and a NaN on either side always counts.
inline bool relativeEqual(double a, double b)
{
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

// value limited to low..high, bounds included; a NaN becomes low.
inline double bounded(double value, double low, double high)
{
    if (std::isnan(value))
        return low;
    return std::min(std::max(value, low), high);
}

} // namespace StateHub

// The key-action and knob controls travel through queued connections as
// pointers only; the contract never looks inside them.
Q_DECLARE_OPAQUE_POINTER(KeyControl*)
Q_DECLARE_OPAQUE_POINTER(KnobControl*)
Q_DECLARE_METATYPE(KeyControl*)
Q_DECLARE_METATYPE(KnobControl*)
