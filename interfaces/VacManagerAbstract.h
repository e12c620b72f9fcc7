#pragma once

#include "ContractGlobal.h"

#include <QObject>
#include <cstddef>
#include <memory>

class VacAbstract;

// The list of virtual-audio-cable channels.
class TARVOS_CONTRACT_EXPORT VacManagerAbstract : public QObject
{
    Q_OBJECT
public:
    explicit VacManagerAbstract(QObject* parent = nullptr) : QObject(parent) {}
    ~VacManagerAbstract() override;

    virtual void setChannels(size_t count) = 0;
    virtual size_t channels() const = 0;
    // Empty for an index at or beyond channels().
    virtual std::shared_ptr<VacAbstract> channel(size_t index) const = 0;
};
