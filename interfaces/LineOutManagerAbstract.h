#pragma once

#include "ContractGlobal.h"

#include <QObject>
#include <cstddef>
#include <memory>

class LineOutAbstract;

// The list of line-out channels.
class TARVOS_CONTRACT_EXPORT LineOutManagerAbstract : public QObject
{
    Q_OBJECT
public:
    explicit LineOutManagerAbstract(QObject* parent = nullptr) : QObject(parent) {}
    ~LineOutManagerAbstract() override;

    virtual void setChannels(size_t count) = 0;
    virtual size_t channels() const = 0;
    // Empty for an index at or beyond channels().
    virtual std::shared_ptr<LineOutAbstract> channel(size_t index) = 0;
};
