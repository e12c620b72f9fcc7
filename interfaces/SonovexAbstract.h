#pragma once

#include "ContractGlobal.h"

#include <QObject>

// The sound-device family's base interface; it declares nothing yet.
class TARVOS_CONTRACT_EXPORT SonovexAbstract : public QObject
{
    Q_OBJECT
public:
    explicit SonovexAbstract(QObject* parent = nullptr) : QObject(parent) {}
    ~SonovexAbstract() override;
};
