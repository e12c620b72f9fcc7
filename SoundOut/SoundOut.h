#pragma once

#include "SoundCardStream.h"
#include "SoundOutAbstract.h"

// The PC sound-card route: receive audio to the headphones and the
// microphone in, with the CW sidetone mixed into every output block. The
// stream runs on the default devices of the sound-device plug-in.
class SoundOut : public SoundOutAbstract
{
    Q_OBJECT
public:
    // Created without parent on first use, destroyed at process exit.
    static SoundOut* instance();
    ~SoundOut() override;

    void setCallback(AudioDeviceAbstract::audio_callback callback) override;
    // Opens the stream; emits opened() when it runs.
    void open() override;
    void close() override;
    bool isOpen() const override;
    // Whether a sound-device plug-in is there to open the route on.
    bool isEnable() const override;
    AudioDeviceFormat format() const override;
    // The route's sidetone core, made once.
    std::shared_ptr<CwCoreAbstract> cwCore() const override;

private:
    SoundOut();

    AudioDeviceFormat m_format;
    std::shared_ptr<CwCoreAbstract> m_cwCore;
    SoundCardStream m_stream;
};
