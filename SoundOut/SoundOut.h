#pragma once

#include "AudioDeviceAbstract.h"
#include "CircularBuffer.h"
#include "CwParam.h"
#include "SoundOutAbstract.h"
#include "StreamRetry.h"
#include "options/SoundOutOptions.h"
#include "options/SoundOutStatusbar.h"

#include <QPointer>
#include <QTimer>

#include <atomic>
#include <memory>
#include <vector>

class QSettings;
class QWidget;

// The PC sound-card route: the radio's audio to the headphones, the
// microphone to the transmitter, the CW sidetone of the route's own core
// mixed into the headphones. Microphone and headphones under one driver run
// as one duplex stream; under two drivers (which one PortAudio stream cannot
// join) as two streams, the microphone's blocks passed to the headphone
// stream's thread through a ring (split mode); there each stream fails and
// opens again on its own. GUI thread only, apart from
// the blocks on the audio threads.
class SoundOut : public SoundOutAbstract
{
    Q_OBJECT
public:
    // Created without parent on first use, destroyed at process exit (its
    // streams closed first).
    static SoundOut* instance();
    ~SoundOut() override;

    // Closes, installs `callback` (an empty one installs silence) and opens
    // again when the page's Enable box is checked.
    void setCallback(AudioDeviceAbstract::audio_callback callback) override;
    // Opens the streams. With nothing to open on (no plug-in, no device) the
    // Enable box is unchecked; a device that does not open is said (with
    // its reason) and tried again, the box left as the user set it, and a
    // chosen device that is missing is used once it is there.
    void open() override;
    void close() override;
    bool isOpen() const override;
    // The Enable box as last reported.
    bool isEnable() const override;
    // 48000 Hz, 2 channels, the buffer size of the last open.
    AudioDeviceFormat format() const override;
    std::shared_ptr<CwCoreAbstract> cwCore() const override;

    SoundOutOptions* options() const { return m_options.data(); }
    SoundOutStatusbar* statusBarWidget() const { return m_statusbar.data(); }
    void setLineOutOptions(QWidget* widget);
    // Takes effect at the next open: no microphone.
    void setReceiveOnly(bool on);
    void switchedDisplayDpi(bool on);
    // Closes the streams at shut-down without signals or widget updates;
    // the route opens no more after it.
    void terminate();
    // Group "SoundModul".
    void saveState(QSettings& settings);
    void restoreState(QSettings& settings);
    // 1 when the drivers (text before the first ":") of the two differ, else
    // 0; 0 without input.
    int detectDeviceMode(const std::shared_ptr<AudioDeviceInfo>& input,
                         const std::shared_ptr<AudioDeviceInfo>& output) const;
    // 0 duplex, 1 split, as chosen at the last open.
    int mode() const { return m_mode; }
    // Channels handed to the callback as the microphone's at the last open.
    size_t microphoneChannels() const { return m_micChannels; }

    // What is wrong with the route's sound (a stream that stopped, a chosen
    // device missing); empty when nothing is.
    QString problem() const { return m_problem; }

signals:
    void enableChanged(bool enable);
    // The route's problem changed (empty: the sound is as chosen again).
    void problemChanged(const QString& text);

public slots:
    void setEnable(bool state);
    void onTimer();
    void onCwParam(SDR::CwParam param);
    void onDevice(std::shared_ptr<AudioDeviceInfo> device);

private:
    SoundOut();
    // Opens the streams as set; false when the headphones' did not open
    // (nothing of the Enable box touched). In split mode a microphone that
    // does not open is tried again on its own.
    bool openStreams();
    void markOpen();
    // `enableFollows`: enableChanged(false) is emitted (a close the user or
    // the program asked for), not for a stream that failed.
    void closeStreams(bool enableFollows);
    // A stream that stopped on its own: closed and told; m_retry opens it
    // again on a back-off until it works.
    void onStreamFailed();
    // The microphone's own stream (split mode) stopped: closed and told; it
    // opens again on its own back-off while the headphones play on.
    void onMicFailed();
    bool reopen();
    bool reopenMic();
    bool openMic();
    // A chosen device missing, from the page (empty: none is).
    void setProblem(const QString& text);
    // The problem shown: the missing device's, the headphones' and the
    // microphone's stream's, one a line.
    void updateProblem();
    // While something is wrong: the device lists read again where the
    // computer's devices changed, so a chosen device that appears is used.
    void lookForDevices();
    bool processMic(std::vector<float>& in, std::vector<float>& out, size_t inChannels, size_t outChannels);
    bool processPhone(std::vector<float>& in, std::vector<float>& out, size_t inChannels, size_t outChannels);

    bool m_enableRequest = false;
    // The headphones' stream (and in duplex mode the microphone's) open.
    bool m_open = false;
    // The microphone's own stream open (split mode).
    bool m_micOpen = false;
    bool m_enable = false;
    bool m_receiveOnly = false;
    bool m_terminated = false;
    int m_mode = 0;
    QPointer<SoundOutOptions> m_options;
    QPointer<SoundOutStatusbar> m_statusbar;
    std::shared_ptr<AudioDeviceInfo> m_output;
    std::shared_ptr<AudioDeviceInfo> m_input;
    std::shared_ptr<AudioDeviceAbstract> m_main;
    std::shared_ptr<AudioDeviceAbstract> m_mic;
    std::shared_ptr<CwCoreAbstract> m_cwCore;
    AudioDeviceAbstract::audio_callback m_callback;
    AudioDeviceFormat m_format;
    quint64 m_lastFrames = 0;
    // Read by the headphone thread in split mode; set only while closed.
    size_t m_micChannels = 0;
    QTimer m_timer;
    StreamRetry m_retry{QStringLiteral("sound"), [this] { return reopen(); }};
    StreamRetry m_micRetry{QStringLiteral("sound"), [this] { return reopenMic(); }};
    QString m_problem;
    QString m_missing;
    QString m_mainProblem;
    QString m_micProblem;
    QTimer m_devicePoll;
    // Microphone blocks from the microphone stream's thread to the
    // headphone stream's thread in split mode; neither side ever waits.
    CircularBuffer<float> m_micRing;
    // Sized at open, so the headphone thread never allocates.
    std::vector<float> m_micBlock;
};
