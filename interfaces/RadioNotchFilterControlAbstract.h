#pragma once

#include "ContractGlobal.h"

#include <QObject>
#include <cstddef>
#include <tuple>

// The radio notch filters: a fixed number of filters per band, each with an
// enable switch, a frequency and a width.
class TARVOS_CONTRACT_EXPORT RadioNotchFilterControlAbstract : public QObject
{
    Q_OBJECT
public:
    explicit RadioNotchFilterControlAbstract(QObject* parent = nullptr) : QObject(parent) {}
    ~RadioNotchFilterControlAbstract() override;

    virtual void setBands(size_t count) = 0;
    virtual size_t bands() const = 0;
    // Filters per band.
    virtual size_t filters() const = 0;
    virtual void setEnableFilters(size_t band, bool state) = 0;
    virtual bool enableFilters(size_t band) const = 0;
    virtual void setParam(size_t band, size_t id, bool enable, double freq, double width) = 0;
    // enable, frequency (Hz) and width (Hz) of one filter.
    virtual std::tuple<bool, double, double> param(size_t band, size_t id) const = 0;

signals:
    void paramChanged(size_t band, size_t id, bool enable, double freq, double width);
    void enableFiltersChanged(size_t band, bool state);
};
