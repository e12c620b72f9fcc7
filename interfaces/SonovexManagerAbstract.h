#pragma once

#include "ContractGlobal.h"

#include <QObject>
#include <memory>

class SonovexControlAbstract;

// Holder through which the sound-device plug-in's control reaches the audio
// users of the program.
class TARVOS_CONTRACT_EXPORT SonovexManagerAbstract : public QObject
{
    Q_OBJECT
public:
    explicit SonovexManagerAbstract(QObject* parent = nullptr) : QObject(parent) {}
    ~SonovexManagerAbstract() override;

    virtual void setControl(std::shared_ptr<SonovexControlAbstract> control) = 0;
    // Empty until a sound-device plug-in has registered its control.
    virtual std::shared_ptr<SonovexControlAbstract> control() = 0;
};
