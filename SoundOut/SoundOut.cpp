#include "SoundOut.h"

#include "Bridge.h"
#include "CwCoreAbstract.h"
#include "CwCoreManagerAbstract.h"
#include "CwKeyControl.h"
#include "CwSync.h"
#include "SonovexControlAbstract.h"
#include "SonovexManagerAbstract.h"
#include "options/SoundOutOptions.h"
#include "options/SoundOutStatusbar.h"

#include <QApplication>
#include <QSettings>

#include <algorithm>

namespace {

// The route's callback until the device plug-in installs its own: silence.
bool process(std::vector<float>&, std::vector<float>& out, size_t, size_t)
{
    std::fill(out.begin(), out.end(), 0.0f);
    return true;
}

// How often the device lists are looked at while something is wrong.
constexpr int devicePollMs = 2000;

QString driverOf(const std::shared_ptr<AudioDeviceInfo>& device)
{
    return device->name().split(QLatin1Char(':')).value(0).trimmed();
}

} // namespace

SoundOut* SoundOut::instance()
{
    static SoundOut route;
    return &route;
}

SoundOut::SoundOut()
{
    m_format.sampleRate = 48000;
    m_format.channels = 2;
    m_format.framesPerBuffer = 1024;
    m_micRing.resize(16384);

    m_options = new SoundOutOptions(nullptr);
    m_statusbar = new SoundOutStatusbar(nullptr);
    m_format.framesPerBuffer = 256;
    m_lastFrames = m_format.framesPerBuffer;

    m_cwCore = Bridge::instance()->cwCoreManager().make();
    m_output = m_options->currentOut();
    m_input = m_options->currentIn();
    if (const std::shared_ptr<SonovexControlAbstract> control = Bridge::instance()->sonovexManager().control()) {
        AudioDeviceFormat in = m_format;
        AudioDeviceFormat out = m_format;
        m_main = control->make(in, m_input, out, m_output);
        m_mic = control->make(in, m_input, out, m_output);
        if (m_main)
            m_main->setCwCore(m_cwCore);
    }

    connect(m_options, &SoundOutOptions::deviceChanged, this, &SoundOut::onDevice);
    connect(m_options, &SoundOutOptions::soundOutEnableChanged, this, [this](bool state) {
        m_enable = state;
        if (state)
            open();
        else
            close();
    });
    connect(m_options, &SoundOutOptions::missingDevice, this, &SoundOut::setProblem);
    connect(this, &SoundOut::opened, m_options, &SoundOutOptions::onOpen);
    connect(this, &SoundOut::closed, m_options, &SoundOutOptions::onClose);
    connect(&m_timer, &QTimer::timeout, this, &SoundOut::onTimer);
    connect(&m_devicePoll, &QTimer::timeout, this, &SoundOut::lookForDevices);
    connect(CwSync::instance(), &CwSync::cwParamChanged, this, &SoundOut::onCwParam);
    // Key changes reach the sidetone on the keying thread, with their time,
    // so it keys at the sample of the change: a queued call would wait for
    // the GUI thread, which may be busy for a good part of an element.
    CwKeyControl* keys = CwKeyControl::instance();
    const std::shared_ptr<CwCoreAbstract> core = m_cwCore;
    connect(keys, qOverload<uint, uint, bool, qint64>(&CwKeyControl::keyTimed), this,
            [core](uint, uint, bool key, qint64 atNs) {
                if (!CwKeyControl::sidetoneTold())
                    core->keyAt(key, atNs);
            },
            Qt::DirectConnection);
    // The macro keyer's changes come ahead of their time, so the sidetone
    // sounds them when the radio keys rather than a lead later.
    connect(keys, &CwKeyControl::keyPlanned, this,
            [core](uint, uint, bool key, qint64 dueNs, qint64 aheadNs) { core->keyPlanned(key, dueNs, aheadNs); },
            Qt::DirectConnection);
    connect(keys, qOverload<uint, uint, bool, bool, qint64>(&CwKeyControl::keyTimed), this,
            [core](uint, uint, bool dash, bool dot, qint64 atNs) { core->paddleAt(dash, dot, atNs); },
            Qt::DirectConnection);

    m_callback = process;
}

SoundOut::~SoundOut()
{
    terminate();
    // The streams go before the widgets; PortAudio outlives them (each
    // stream holds the plug-in's discovery object).
    m_main.reset();
    m_mic.reset();
    // The widgets may have gone with their windows already; after the
    // application object no widget may be touched.
    if (qApp) {
        delete m_options.data();
        delete m_statusbar.data();
    }
}

void SoundOut::setCallback(AudioDeviceAbstract::audio_callback callback)
{
    close();
    m_callback = callback ? std::move(callback) : AudioDeviceAbstract::audio_callback(process);
    if (m_enable)
        open();
}

void SoundOut::open()
{
    // After the shut-down close nothing opens again (the device plug-in
    // detaching on its way out installs silence).
    if (m_open || m_terminated || !m_options)
        return;
    m_retry.stop();
    m_micRetry.stop();
    if (!m_main || !m_mic || !m_callback || (!m_output && m_missing.isEmpty())) {
        // Nothing to open on: the Enable box says so.
        m_options->close();
        return;
    }
    // A chosen device that is missing is said already; the route opens on
    // it once it is there (lookForDevices).
    if (!m_output)
        return;
    if (!openStreams()) {
        // A device that did not open is a failure like any other: said,
        // tried again, and the Enable box left as the user set it.
        const QString reason = m_main->lastError();
        m_mainProblem = StreamRetry::failedText(m_output->name(), reason);
        updateProblem();
        m_retry.beginAfterFailedOpen(m_output->name(), reason);
        return;
    }
    markOpen();
}

bool SoundOut::openStreams()
{
    if (!m_main || !m_mic || !m_output || !m_callback)
        return false;
    if (m_micOpen) {
        // Only the headphones' stream failed: it opens again alone, as set.
        if (!m_main->open([this](std::vector<float>& in, std::vector<float>& out, size_t ic, size_t oc) {
                return processPhone(in, out, ic, oc);
            }))
            return false;
        return true;
    }
    if (m_receiveOnly)
        m_input.reset();

    const int inChannels = m_input ? std::min(m_output->maxChannels(), m_input->maxChannels()) : 2;
    m_format.channels = static_cast<quint64>(std::max(inChannels, 0));
    m_format.framesPerBuffer = m_options->bufferSize();
    m_options->setBufferSamples(static_cast<uint>(m_format.framesPerBuffer));
    m_main->setInputFormat(m_format);
    m_mic->setInputFormat(m_format);
    // What the microphone stream opens with (it clamps to 2).
    m_micChannels = m_input ? static_cast<size_t>(std::min<quint64>(m_format.channels, 2)) : 0;
    m_format.channels = 2;
    m_main->setOutputFormat(m_format);
    m_mic->setOutputFormat(m_format);

    m_mode = detectDeviceMode(m_input, m_output);
    if (m_mode == 1) {
        m_mic->setInputDevice(m_input);
        m_mic->setOutputDevice(nullptr);
        m_main->setInputDevice(nullptr);
        m_main->setOutputDevice(m_output);
    } else {
        m_main->setInputDevice(m_input);
        m_main->setOutputDevice(m_output);
    }

    // Blocks of up to four times the asked size (a sound system may hand
    // over larger ones) need no allocation on the headphone thread.
    m_micBlock.reserve(static_cast<size_t>(m_format.framesPerBuffer) * 4 * std::max<size_t>(m_micChannels, 1));
    m_micRing.clear();

    if (m_format.framesPerBuffer != m_lastFrames) {
        m_lastFrames = m_format.framesPerBuffer;
        emit bufferSizeChanged(static_cast<uint>(m_format.framesPerBuffer));
    }

    if (m_mode != 1)
        return m_main->open(m_callback);
    // Two streams, each failing and opening again on its own: the
    // headphones play on without the microphone, and the other way round.
    if (!m_main->open([this](std::vector<float>& in, std::vector<float>& out, size_t ic, size_t oc) {
            return processPhone(in, out, ic, oc);
        }))
        return false;
    if (!m_micRetry.isActive() && !openMic()) {
        const QString reason = m_mic->lastError();
        m_micProblem = StreamRetry::failedText(m_input->name(), reason);
        updateProblem();
        m_micRetry.beginAfterFailedOpen(m_input->name(), reason);
    }
    return true;
}

bool SoundOut::openMic()
{
    if (m_micOpen)
        return true;
    if (!m_mic->open([this](std::vector<float>& in, std::vector<float>& out, size_t ic, size_t oc) {
            return processMic(in, out, ic, oc);
        }))
        return false;
    m_micOpen = true;
    if (m_statusbar && m_open)
        m_statusbar->setEnableMicrophone(true);
    return true;
}

void SoundOut::markOpen()
{
    m_open = true;
    emit opened();
    emit enableChanged(true);
    // Opened by a direct call: the Enable box follows.
    if (!m_options->isOpen())
        m_options->open();
    m_timer.start(30);
    if (m_statusbar) {
        m_statusbar->setEnableMicrophone(m_mode == 1 ? m_micOpen : static_cast<bool>(m_input));
        m_statusbar->setEnableHeadphone(true);
    }
}

void SoundOut::close()
{
    // A closed route tries nothing again.
    m_retry.stop();
    m_micRetry.stop();
    if (!m_mainProblem.isEmpty() || !m_micProblem.isEmpty()) {
        m_mainProblem.clear();
        m_micProblem.clear();
        updateProblem();
    }
    if (m_main && m_micOpen && !m_open) {
        m_mic->close();
        m_micOpen = false;
    }
    if (!m_main || !m_open)
        return;
    closeStreams(true);
}

void SoundOut::closeStreams(bool enableFollows)
{
    m_timer.stop();
    m_main->close();
    m_mic->close();
    m_open = false;
    m_micOpen = false;
    emit closed();
    if (enableFollows)
        emit enableChanged(false);
    if (m_statusbar) {
        m_statusbar->setEnableMicrophone(false);
        m_statusbar->setEnableHeadphone(false);
    }
    if (m_options) {
        emit m_options->inputSignalLevel(-100.0f);
        emit m_options->outputSignalLevel(-100.0f);
    }
}

void SoundOut::onStreamFailed()
{
    m_mainProblem = StreamRetry::stoppedText(m_output ? m_output->name() : QString());
    updateProblem();
    // The route stays enabled (the user's wish, and what is saved): only
    // its headphones' stream is closed until it opens again (the
    // microphone's too where one stream carries both).
    if (m_mode != 1) {
        closeStreams(false);
        return;
    }
    const bool micOpen = m_micOpen;
    m_main->close();
    m_open = false;
    emit closed();
    if (m_statusbar)
        m_statusbar->setEnableHeadphone(false);
    if (m_options)
        emit m_options->outputSignalLevel(-100.0f);
    m_micOpen = micOpen;
    if (!m_micOpen)
        m_timer.stop();
}

void SoundOut::onMicFailed()
{
    m_micProblem = StreamRetry::stoppedText(m_input ? m_input->name() : QString());
    updateProblem();
    m_mic->close();
    m_micOpen = false;
    if (m_statusbar)
        m_statusbar->setEnableMicrophone(false);
    if (m_options)
        emit m_options->inputSignalLevel(-100.0f);
    if (!m_open)
        m_timer.stop();
}

bool SoundOut::reopen()
{
    if (m_open)
        return true;
    if (m_terminated || !m_options || !m_options->isOpen()) {
        m_retry.stop();
        return false;
    }
    // A card plugged in again may come back under another number.
    lookForDevices();
    if (m_open)
        return true;
    if (!m_retry.isActive())
        return false;
    if (!openStreams()) {
        const QString reason = m_main->lastError();
        if (m_retry.tellReason(reason) && m_output) {
            m_mainProblem = StreamRetry::failedText(m_output->name(), reason);
            updateProblem();
        }
        return false;
    }
    m_mainProblem.clear();
    updateProblem();
    markOpen();
    return true;
}

bool SoundOut::reopenMic()
{
    if (m_micOpen)
        return true;
    if (m_terminated || !m_options || !m_options->isOpen() || m_mode != 1 || !m_input) {
        m_micRetry.stop();
        return false;
    }
    lookForDevices();
    if (m_micOpen)
        return true;
    if (!m_micRetry.isActive())
        return false;
    if (!openMic()) {
        const QString reason = m_mic->lastError();
        if (m_micRetry.tellReason(reason)) {
            m_micProblem = StreamRetry::failedText(m_input->name(), reason);
            updateProblem();
        }
        return false;
    }
    m_micProblem.clear();
    updateProblem();
    if (!m_timer.isActive())
        m_timer.start(30);
    return true;
}

void SoundOut::setProblem(const QString& text)
{
    m_missing = text;
    updateProblem();
}

void SoundOut::updateProblem()
{
    QStringList parts;
    for (const QString* part : {&m_missing, &m_mainProblem, &m_micProblem})
        if (!part->isEmpty() && !parts.contains(*part))
            parts << *part;
    const QString text = parts.join(QLatin1Char('\n'));
    if (text == m_problem)
        return;
    m_problem = text;
    if (text.isEmpty() || m_terminated)
        m_devicePoll.stop();
    else if (!m_devicePoll.isActive())
        m_devicePoll.start(devicePollMs);
    if (m_statusbar)
        m_statusbar->setProblem(text);
    if (m_options)
        m_options->showProblem(text);
    emit problemChanged(text);
}

void SoundOut::lookForDevices()
{
    if (m_terminated || !m_options)
        return;
    const std::shared_ptr<SonovexControlAbstract> control = Bridge::instance()->sonovexManager().control();
    if (!control || !control->refreshDevices())
        return;
    qInfo("sound: the computer's sound devices changed; their lists are read again");
    m_options->reloadDevices();
    // A device that failed may be back: its next try now, not at the end
    // of a long back-off.
    m_retry.tryNow();
    m_micRetry.tryNow();
}

void SoundOut::terminate()
{
    m_terminated = true;
    m_retry.stop();
    m_micRetry.stop();
    m_devicePoll.stop();
    if (!m_main || (!m_open && !m_micOpen))
        return;
    m_timer.stop();
    m_main->close();
    m_mic->close();
    m_open = false;
    m_micOpen = false;
}

bool SoundOut::isOpen() const
{
    return m_open;
}

bool SoundOut::isEnable() const
{
    return m_enable;
}

AudioDeviceFormat SoundOut::format() const
{
    return m_format;
}

std::shared_ptr<CwCoreAbstract> SoundOut::cwCore() const
{
    return m_cwCore;
}

void SoundOut::setLineOutOptions(QWidget* widget)
{
    if (!m_options)
        return;
    m_options->setLineOutOptions(widget);
}

void SoundOut::setReceiveOnly(bool on)
{
    if (on == m_receiveOnly)
        return;
    m_receiveOnly = on;
    if (m_options)
        m_options->setReceiveOnly(on);
    if (m_statusbar)
        m_statusbar->setReceiveOnly(on);
}

void SoundOut::switchedDisplayDpi(bool on)
{
    if (m_options)
        m_options->switchedDisplayDpi();
    if (m_statusbar)
        m_statusbar->set4k(on);
}

void SoundOut::saveState(QSettings& settings)
{
    if (!m_options)
        return;
    settings.beginGroup(QStringLiteral("SoundModul"));
    m_options->saveState(settings);
    settings.endGroup();
}

void SoundOut::restoreState(QSettings& settings)
{
    if (!m_options)
        return;
    settings.beginGroup(QStringLiteral("SoundModul"));
    m_options->restoreState(settings);
    settings.endGroup();
}

int SoundOut::detectDeviceMode(const std::shared_ptr<AudioDeviceInfo>& input,
                               const std::shared_ptr<AudioDeviceInfo>& output) const
{
    if (!input || !output)
        return 0;
    return driverOf(input) != driverOf(output) ? 1 : 0;
}

void SoundOut::setEnable(bool state)
{
    if (state == m_enableRequest)
        return;
    m_enableRequest = state;
    if (m_options)
        m_options->setSoundOutEnable(state);
}

void SoundOut::onTimer()
{
    if (!m_main || !m_mic || !m_options)
        return;
    const auto output = [this] { return m_output ? m_output->name() : QString(); };
    const auto input = [this] { return m_input ? m_input->name() : QString(); };
    // Each stream fails on its own, named by its own device.
    if (m_open && m_retry.check(*m_main, output))
        onStreamFailed();
    if (m_mode == 1 && m_micOpen && m_micRetry.check(*m_mic, input))
        onMicFailed();
    if (!m_open && !m_micOpen)
        return;
    const float in = m_mode == 1 ? m_mic->inputLevel() : m_main->inputLevel();
    emit m_options->inputSignalLevel(in);
    emit m_options->outputSignalLevel(m_main->outputLevel());
}

void SoundOut::onCwParam(SDR::CwParam param)
{
    m_cwCore->setCwParam(param);
}

void SoundOut::onDevice(std::shared_ptr<AudioDeviceInfo>)
{
    if (!m_options)
        return;
    const bool wasChecked = m_options->isOpen();
    close();
    m_output = m_options->currentOut();
    m_input = m_options->currentIn();
    if (wasChecked)
        open();
}

bool SoundOut::processMic(std::vector<float>& in, std::vector<float>&, size_t, size_t)
{
    m_micRing.write(in);
    return true;
}

bool SoundOut::processPhone(std::vector<float>&, std::vector<float>& out, size_t, size_t outChannels)
{
    const size_t frames = outChannels ? out.size() / outChannels : 0;
    m_micBlock.resize(frames * m_micChannels);
    // Not enough microphone audio yet: an empty block (its capacity stays).
    if (m_micBlock.empty() || !m_micRing.read(m_micBlock.data(), static_cast<int>(m_micBlock.size())))
        m_micBlock.clear();
    return m_callback(m_micBlock, out, m_micChannels, outChannels);
}
