#pragma once

#include "LineOutAbstract.h"
#include "SoundCardStream.h"

// One line-out channel: a sound-card output and a WAV recorder fed with the
// same audio, each with a sidetone core of its own.
class LineOutChannel : public LineOutAbstract
{
    Q_OBJECT
public:
    explicit LineOutChannel(QObject* parent = nullptr);
    ~LineOutChannel() override;

    void setCallback(AudioDeviceAbstract::audio_callback callback) override;
    // Either output runs.
    bool isOpen() const override;
    void openSC() override;
    void closeSC() override;
    bool isOpenSC() const override;
    // No recorder is built into this channel yet: the recorder stays closed
    // and the refusal is logged.
    void openWave() override;
    void closeWave() override;
    bool isOpenWave() const override;
    AudioDeviceFormat format() const override;
    std::shared_ptr<CwCoreAbstract> cwCoreSC() const override;
    std::shared_ptr<CwCoreAbstract> cwCoreWV() const override;

private:
    AudioDeviceFormat m_format;
    std::shared_ptr<CwCoreAbstract> m_cwCoreSC;
    std::shared_ptr<CwCoreAbstract> m_cwCoreWV;
    SoundCardStream m_stream;
};
