#pragma once

#include "AudioDeviceFormat.h"
#include "LineOutDeviceAbstract.h"
#include "StreamRetry.h"

#include <QPointer>
#include <QTimer>

#include <atomic>
#include <list>
#include <memory>

class AudioDeviceInfo;
class QComboBox;
class QWidget;

// The sound-card sink of a line-out channel: plays the channel's audio on
// the output device chosen in the page's "cbDevicesOut", through a stream of
// the registered sound-device plug-in (48000 Hz, stereo, 1024 frames). The
// device list is read at construction, and again every 2 s while something
// is wrong. A stream that stops on its own (its device went away) is said in
// the device box's tool tip and opened again on a back-off while the sink
// stays open. A stored device that is not listed is said there too: the
// sink opens without a stream and takes the device up once it is listed.
// The thread is never started.
class LineOutDevice : public LineOutDeviceAbstract
{
    Q_OBJECT
public:
    // `options` must hold a QComboBox "cbDevicesOut".
    LineOutDevice(QWidget* options, QObject* parent);
    ~LineOutDevice() override;

    // False when already open, without a stream or output device, or when
    // the stream does not start. True without a stream while the chosen
    // device is missing.
    bool open(AudioDeviceAbstract::audio_callback callback) override;
    void close() override;
    bool isOpen() const override;
    void setCwCore(std::shared_ptr<CwCoreAbstract> core) override;
    // The device at the combo's current index; empty when there is none or
    // the chosen device is missing.
    std::shared_ptr<AudioDeviceInfo> currentDevice() const;

signals:
    // The stream's output level in dB every 60 ms while open; -100 at close.
    void signalLevel(float dB);

public slots:
    void onDeviceChanged(int index);
    void onSingalLevel();

private:
    bool reopenStream();
    void setProblem(const QString& text);
    // The stored device not listed (on a LineOutChannelOptions page).
    QString missingDevice() const;
    // While missing or failed: the lists read again; a missing device that
    // is listed now is selected and its stream opened.
    void lookForDevices();
    bool openStream();

    std::atomic<bool> m_open{false};
    // Open, but its stream failed and is closed until a try works.
    bool m_streamDown = false;
    // Open, but the chosen device is missing: no stream yet.
    bool m_waiting = false;
    QTimer m_devicePoll;
    AudioDeviceFormat m_format;
    std::shared_ptr<AudioDeviceInfo> m_device;
    std::shared_ptr<AudioDeviceAbstract> m_stream;
    AudioDeviceAbstract::audio_callback m_callback;
    QComboBox* m_combo = nullptr;
    QPointer<QObject> m_page; // the combo lives while it does
    std::list<std::shared_ptr<AudioDeviceInfo>> m_devices;
    QTimer m_levelTimer;
    StreamRetry m_retry{QStringLiteral("line out"), [this] { return reopenStream(); }};
};
