#pragma once

#include "DspTypes.h"

#include <QMutex>

// Settings of a transmit predistortion stage: an enable switch, a
// coefficient alpha (0 .. 1), an odd power (1 .. 101) and a drive level
// (0 .. 1). No transfer function is defined for them, so process() passes
// the samples unchanged. The setters may be called from any thread.
class Predistorter
{
public:
    Predistorter() = default;

    void setEnable(bool on);
    // Limited to 0 .. 1; a changed value is reported at debug level.
    void setAlpha(double value);
    // 0 becomes 1, above 100 becomes 101, an even value is raised by one; a
    // changed value is reported at debug level.
    void setPow(quint32 value);
    // Limited to 0 .. 1.
    void setDrive(double value);

    bool enable() const;
    double alpha() const;
    quint32 pow() const;
    double drive() const;

    // Leaves the samples unchanged.
    void process(COMPLEX* samples, unsigned count);

private:
    mutable QMutex m_mutex;
    bool m_enable = false;
    double m_alpha = 0.2;
    quint32 m_power = 3;
    double m_drive = 1.0;
};
