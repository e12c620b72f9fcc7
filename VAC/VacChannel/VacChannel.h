#pragma once

#include "AudioDeviceAbstract.h"
#include "StreamRetry.h"
#include "VacAbstract.h"
#include "options/VacChannelOptions.h"

#include <QPointer>
#include <QTimer>

#include <memory>

class QWidget;

// One virtual-audio-cable channel: one transceiver's audio played into an
// output device (RX) and captured from an input device (TX) through one
// stream of the sound-device plug-in, with the rate, buffer and gains of its
// page. The Enable box of the page shows whether it is open (or waits for
// its chosen device, below). Without a registered sound-device control the
// channel has no stream and does nothing. A stream that stops on its own (its device went away) is said on
// the page and opened again on a back-off while the channel stays enabled.
// A stored RX device that is not there is said on the page too: the channel
// stays enabled without a stream, and opens on the device once it is
// listed (the lists are read again every 2 s meanwhile).
// GUI thread only; the blocks run on the stream's own thread with its own
// copy of the callback.
class VacChannel : public VacAbstract
{
    Q_OBJECT
public:
    // The application properties "AppMainWindow" and "AppMainOptions" must
    // hold the message boxes' parents.
    explicit VacChannel(QObject* parent = nullptr);
    ~VacChannel() override;

    // An empty callback installs silence. An open channel reopens with it.
    void setCallback(AudioDeviceAbstract::audio_callback callback) override;
    void open() override;
    void close() override;
    bool isOpen() const override;
    AudioDeviceFormat format() const override;

    VacChannelOptions* options() const { return m_options.data(); }
    void setReceiveOnly(bool on);

public slots:
    void onTimer();
    void onDevice();
    void onRxGain(int dB);
    void onTxgain(int dB);

private:
    // The name of the device the stream plays into (or records from).
    QString deviceName() const;
    bool reopenStream();
    // While the chosen RX device is missing or the stream failed: the
    // lists read again; a chosen device that is listed now is used.
    void lookForDevices();

    bool m_open = false;
    // Enabled, but its stream failed and is closed until a try works.
    bool m_streamDown = false;
    // Enabled, but the chosen RX device is missing: no stream yet.
    bool m_waiting = false;
    QTimer m_devicePoll;
    bool m_receiveOnly = false;
    QPointer<VacChannelOptions> m_options;
    QWidget* pMainWindow = nullptr;
    QWidget* pOptionsWindow = nullptr;
    AudioDeviceFormat m_format;
    std::shared_ptr<AudioDeviceInfo> m_rx;
    std::shared_ptr<AudioDeviceInfo> m_tx;
    std::shared_ptr<AudioDeviceAbstract> m_device;
    AudioDeviceAbstract::audio_callback m_callback;
    QTimer m_timer;
    StreamRetry m_retry{QStringLiteral("VAC"), [this] { return reopenStream(); }};
};
