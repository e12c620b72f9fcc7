/*
 * Runs one audio stream and keeps it in step with its options page. The page's signals drive
 * open(), close() and onDevice(), and the channel answers through the page's methods and its own
 * opened and closed signals. Three flags hold the state: m_open means enabled, m_streamDown that
 * the open channel's stream has failed, and m_waiting that no stream exists until the RX device
 * appears. A 30 ms timer feeds the level meters and notices a stopped stream, a slower poll
 * rereads the device lists, and m_retry calls reopenStream().
 */
#include "VacChannel.h"

#include "AppWidgetProperty.h"

#include "Bridge.h"
#include "SonovexControlAbstract.h"
#include "SonovexManagerAbstract.h"
#include "VacMessage.h"
#include "options/VacChannelOptions.h"

#include <QApplication>
#include <QVariant>

#include <algorithm>

namespace {

// The channel's callback until the device plug-in installs its own: silence.
bool processVac(std::vector<float>&, std::vector<float>& out, size_t, size_t)
{
    std::fill(out.begin(), out.end(), 0.0f);
    return true;
}

// How often the device lists are read again while something is wrong.
constexpr int devicePollMs = 2000;

} // namespace

VacChannel::VacChannel(QObject* parent) : VacAbstract(parent), m_callback(processVac)
{
    m_format.sampleRate = 48000;
    m_format.channels = 2;
    m_format.framesPerBuffer = 1024;

    pMainWindow = widgetProperty("AppMainWindow");
    pOptionsWindow = widgetProperty("AppMainOptions");
    Q_ASSERT_X(pMainWindow != nullptr, "VAC/VacChannel/VacChannel", "pMainWindow != nullptr");
    Q_ASSERT_X(pOptionsWindow != nullptr, "VAC/VacChannel/VacChannel", "pOptionsWindow != nullptr");

    m_options = new VacChannelOptions(nullptr);
    // Equal to the page's first buffer choice, so a first open at 256 samples emits no
    // bufferSizeChanged.
    m_format.framesPerBuffer = 256;
    m_rx = m_options->currentRx();
    m_tx = m_options->currentTx();
    if (const std::shared_ptr<SonovexControlAbstract> control = Bridge::instance()->sonovexManager().control()) {
        AudioDeviceFormat in = m_format;
        AudioDeviceFormat out = m_format;
        m_device = control->make(in, m_tx, out, m_rx);
    }

    connect(this, &VacChannel::opened, m_options, &VacChannelOptions::onOpen);
    connect(this, &VacChannel::closed, m_options, &VacChannelOptions::onClose);
    connect(&m_timer, &QTimer::timeout, this, &VacChannel::onTimer);
    connect(&m_devicePoll, &QTimer::timeout, this, &VacChannel::lookForDevices);
    connect(m_options, &VacChannelOptions::deviceChanged, this, &VacChannel::onDevice);
    // open() and close() also set the Enable box themselves, which leads straight back here;
    // m_open, changed beforehand, makes that inner call return early.
    connect(m_options, &VacChannelOptions::vacEnableChanged, this,
            [this](bool enable) {
                if (enable)
                    open();
                else
                    close();
            },
            Qt::DirectConnection);
    connect(m_options, &VacChannelOptions::rxGainChanged, this,
            [this](int dB) {
                if (m_device)
                    m_device->setOutputGain(dB);
            },
            Qt::DirectConnection);
    connect(m_options, &VacChannelOptions::txGainChanged, this,
            [this](int dB) {
                if (m_device)
                    m_device->setInputGain(dB);
            },
            Qt::DirectConnection);
}

VacChannel::~VacChannel()
{
    // The device is closed directly instead of through close(), so no closed signal or page update
    // goes out during destruction.
    m_timer.stop();
    if (m_device)
        m_device->close();
    m_device.reset();
    // The page may have gone with the options dialog already; after the
    // application object no widget may be touched.
    if (qApp)
        delete m_options.data();
}

void VacChannel::setCallback(AudioDeviceAbstract::audio_callback callback)
{
    // Read before close(), which clears m_open.
    const bool wasOpen = m_open;
    m_callback = callback ? std::move(callback) : AudioDeviceAbstract::audio_callback(processVac);
    close();
    if (wasOpen)
        open();
}

void VacChannel::open()
{
    if (!m_device || m_open || m_waiting)
        return;
    if (!m_options->missingRx().isEmpty()) {
        // Said on the page; the stream opens once the device is listed.
        m_waiting = true;
        m_options->showProblem(tr("The chosen RX device %1 is not there; nothing is used meanwhile")
                                   .arg(m_options->missingRx()));
        m_devicePoll.start(devicePollMs);
        return;
    }
    if (!m_receiveOnly && !m_options->missingTx().isEmpty()) {
        // The RX side opens alone; the TX device is taken up once listed.
        m_options->showProblem(tr("The chosen TX device %1 is not there; nothing is sent meanwhile")
                                   .arg(m_options->missingTx()));
        m_devicePoll.start(devicePollMs);
    }
    // Going from 256 to 1024 samples emits bufferSizeChanged, while reopening at 1024 does not.
    const quint64 previous = m_format.framesPerBuffer;
    m_format.framesPerBuffer = m_options->bufferSize();
    m_format.sampleRate = m_options->sampleRate();
    m_options->setBufferSamples(static_cast<uint>(m_format.framesPerBuffer));
    m_device->setInputFormat(m_format);
    m_device->setOutputFormat(m_format);
    m_device->setInputDevice(m_tx);
    m_device->setOutputDevice(m_rx);
    m_device->setInputGain(m_options->txGain());
    m_device->setOutputGain(m_options->rxGain());
    if (m_format.framesPerBuffer != previous)
        emit bufferSizeChanged(static_cast<uint>(m_format.framesPerBuffer));
    if (m_device->open(m_callback)) {
        m_open = true;
        emit opened();
        m_options->open();
        m_timer.start(30);
        return;
    }
    m_options->close();
    QWidget* parent = pOptionsWindow && pOptionsWindow->isActiveWindow() ? pOptionsWindow : pMainWindow;
    VacMessage::critical(parent, QCoreApplication::applicationName(), tr("Failed to open VAC device!"));
}

void VacChannel::close()
{
    // A waiting channel has no stream, so ending the wait emits no closed signal.
    if (m_waiting) {
        m_waiting = false;
        m_devicePoll.stop();
        m_options->showProblem(QString());
    }
    if (!m_device || !m_open)
        return;
    m_retry.stop();
    m_streamDown = false;
    m_devicePoll.stop();
    // Must come before closed: showProblem() redraws the info label, which the page's onClose()
    // then empties.
    m_options->showProblem(QString());
    m_timer.stop();
    m_device->close();
    // Cleared before the Enable box is unticked, because that calls close() again and closed would
    // otherwise go out twice.
    m_open = false;
    m_options->close();
    emit closed();
    // The timer has stopped by now, so no later reading replaces these resting values.
    emit m_options->txSignalLevel(-100.0f);
    emit m_options->rxSignalLevel(-100.0f);
}

bool VacChannel::isOpen() const
{
    return m_open;
}

AudioDeviceFormat VacChannel::format() const
{
    return m_format;
}

void VacChannel::setReceiveOnly(bool on)
{
    m_receiveOnly = on;
    m_options->setReceiveOnly(on);
}

void VacChannel::onTimer()
{
    if (!m_device)
        return;
    // m_open stays true in this branch: the channel still counts as enabled while m_retry tries to
    // bring the stream back.
    if (m_open && !m_streamDown && m_retry.check(*m_device, [this] { return deviceName(); })) {
        m_streamDown = true;
        m_timer.stop();
        m_device->close();
        m_options->showProblem(StreamRetry::stoppedText(deviceName()));
        emit m_options->txSignalLevel(-100.0f);
        emit m_options->rxSignalLevel(-100.0f);
        m_devicePoll.start(devicePollMs);
        return;
    }
    emit m_options->txSignalLevel(m_device->inputLevel());
    emit m_options->rxSignalLevel(m_device->outputLevel());
}

QString VacChannel::deviceName() const
{
    if (m_rx)
        return m_rx->name();
    return m_tx ? m_tx->name() : QString();
}

// One try for m_retry. Returns true when the stream runs; a channel closed in the meantime ends
// the retries and returns false.
bool VacChannel::reopenStream()
{
    if (!m_open || !m_device) {
        m_retry.stop();
        return false;
    }
    if (!m_streamDown)
        return true;
    if (!m_device->open(m_callback)) {
        const QString reason = m_device->lastError();
        if (m_retry.tellReason(reason))
            m_options->showProblem(StreamRetry::failedText(deviceName(), reason));
        return false;
    }
    m_streamDown = false;
    // A TX device that is still missing needs the poll even though the stream is back.
    if (m_receiveOnly || m_options->missingTx().isEmpty())
        m_devicePoll.stop();
    m_timer.start(30);
    // The problem goes first, because the page shows it in place of the stream details; onOpen()
    // then resets the icons too.
    m_options->showProblem(QString());
    m_options->onOpen();
    return true;
}

// Stops its own timer once nothing is left to look for: no wait for the RX device, no failed
// stream and no missing TX device that is wanted.
void VacChannel::lookForDevices()
{
    const bool txMissing = !m_receiveOnly && !m_options->missingTx().isEmpty();
    if (!m_waiting && !(m_open && m_streamDown) && !txMissing) {
        m_devicePoll.stop();
        return;
    }
    const std::shared_ptr<SonovexControlAbstract> control = Bridge::instance()->sonovexManager().control();
    if (!control)
        return;
    control->refreshDevices();
    // A chosen device that is there now reopens the channel on it
    // (deviceChanged, onDevice).
    m_options->reloadDevices();
}

void VacChannel::onDevice()
{
    // A waiting channel counts as open here, so a device that has just turned up is opened at
    // once.
    const bool wasOpen = m_open || m_waiting;
    m_rx = m_options->currentRx();
    m_tx = m_options->currentTx();
    close();
    if (m_receiveOnly)
        m_tx.reset();
    if (wasOpen)
        open();
}

// Does nothing: gain changes on the page reach the device through the lambdas connected in the
// constructor.
void VacChannel::onRxGain(int) {}

void VacChannel::onTxgain(int) {}
