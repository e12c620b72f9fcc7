#pragma once

#include "AudioDeviceAbstract.h"
#include "AudioDeviceFormat.h"
#include "ContractGlobal.h"

#include <QObject>
#include <memory>

class CwCoreAbstract;

// One line-out channel: a sound-card output and a WAV recorder fed with the
// same audio.
class TARVOS_CONTRACT_EXPORT LineOutAbstract : public QObject
{
    Q_OBJECT
public:
    explicit LineOutAbstract(QObject* parent = nullptr) : QObject(parent) {}
    ~LineOutAbstract() override;

    virtual void setCallback(AudioDeviceAbstract::audio_callback callback) = 0;
    virtual bool isOpen() const = 0;
    // Starts the sound-card output.
    virtual void openSC() = 0;
    virtual void closeSC() = 0;
    virtual bool isOpenSC() const = 0;
    // Starts the WAV recorder.
    virtual void openWave() = 0;
    virtual void closeWave() = 0;
    virtual bool isOpenWave() const = 0;
    virtual AudioDeviceFormat format() const = 0;
    // Sidetone of the sound-card output.
    virtual std::shared_ptr<CwCoreAbstract> cwCoreSC() const = 0;
    // Sidetone of the recorder.
    virtual std::shared_ptr<CwCoreAbstract> cwCoreWV() const = 0;

signals:
    void opened();
    void closed();
    void openedSC();
    void closedSC();
    void openedWave();
    void closedWave();
    void bufferSizeChanged(uint);
};
