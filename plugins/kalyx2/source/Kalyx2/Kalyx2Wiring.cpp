// The connections that tie the plug-in's workers to each other, to the root
// object and to the host's services: spectra and meters to the host, the
// transmit state, the serial keyer with its sidetone relays, the options
// page and the host's audio channels.

#include "Kalyx2/Kalyx2.h"

#include "CheckedConnect.h"
#include "Control/Control/ControlKalyx2.h"
#include "Control/MonControl/MonControl.h"
#include "Control/TrxControl.h"
#include "Control/TrxEnableControl.h"
#include "CwKeyer/CwKeyer.h"
#include "Dsp/DspKalyx2.h"
#include "Dsp/MicrophoneKalyx2.h"
#include "Dsp/tarvReceiverKalyx2.h"
#include "Dsp/voiceRecorder.h"
#include "Options/Options.h"
#include "dialogs/SearchDialog.h"

#include "BridgeAbstract.h"
#include "CwCoreAbstract.h"
#include "LineOutAbstract.h"
#include "LineOutManagerAbstract.h"
#include "RadioNotchFilterControlAbstract.h"
#include "SoundOutAbstract.h"
#include "VacAbstract.h"
#include "VacManagerAbstract.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>

namespace {

// The CW sidetone relays. They run in the thread that emits the key change
// (the keyer's on the host's 1 ms timer), take no lock of the plug-in and ask
// the bridge for the generator on every call, since the host may replace it.

void paddleOn(const std::shared_ptr<CwCoreAbstract>& core, bool dash, bool dot)
{
    if (!core)
        return;
    core->dash(dash);
    core->dot(dot);
}

void keyOn(const std::shared_ptr<CwCoreAbstract>& core, bool key)
{
    if (core)
        core->key(key);
}

void paddleToSoundOut(BridgeAbstract& bridge, bool dash, bool dot)
{
    paddleOn(bridge.soundOut().cwCore(), dash, dot);
}

void keyToSoundOut(BridgeAbstract& bridge, bool key)
{
    keyOn(bridge.soundOut().cwCore(), key);
}

// A line-out channel has two generators: the sound-card output's and the
// recorder's; both follow the key.
void paddleToLineOut(BridgeAbstract& bridge, std::size_t channel, bool dash, bool dot)
{
    const std::shared_ptr<LineOutAbstract> lineOut = bridge.lineOut().channel(channel);
    if (!lineOut)
        return;
    paddleOn(lineOut->cwCoreSC(), dash, dot);
    paddleOn(lineOut->cwCoreWV(), dash, dot);
}

void keyToLineOut(BridgeAbstract& bridge, std::size_t channel, bool key)
{
    const std::shared_ptr<LineOutAbstract> lineOut = bridge.lineOut().channel(channel);
    if (!lineOut)
        return;
    keyOn(lineOut->cwCoreSC(), key);
    keyOn(lineOut->cwCoreWV(), key);
}

} // namespace

void Kalyx2::connectOptionsControl()
{
    if (m_sampleRateConnection)
        QObject::disconnect(m_sampleRateConnection);
    m_sampleRateConnection = connect(m_cbSampleRate, qOverload<int>(&QComboBox::currentIndexChanged),
                                     this, &Kalyx2::changeSampleRate);
    if (!m_sampleRateConnection)
        qFatal("%s: CHECKED_CONNECT failed (%s:%d)", Q_FUNC_INFO, __FILE__, __LINE__);
    CHECKED_CONNECT(m_chbTermostat, &QCheckBox::toggled, this, &DeviceAbstract::fanEnable);
}

void Kalyx2::connectVoiceRecorder(std::size_t index)
{
    voiceRecorder* recorder = m_voices.at(index).get();
    CHECKED_CONNECT(recorder, &voiceRecorder::statePlay, this, &DeviceAbstract::sVoicePlay);
    CHECKED_CONNECT(recorder, &voiceRecorder::stateRec, this, &DeviceAbstract::sVoiceRec);
    CHECKED_CONNECT(recorder, &voiceRecorder::statePlay, m_control.get(), &ControlKalyx2::setVoicePlaying);
}

void Kalyx2::connectWorkers()
{
    connectSpectra();
    connectHostAudio();
    connectOptionsAndMicrophone();
    connectTransmitState();
    connectKeyer();
    connectPageWidgets();
    connectEngineLinks();
}

void Kalyx2::disconnectVacHandlers()
{
    for (QMetaObject::Connection& handler : m_vacOpened) {
        if (handler)
            QObject::disconnect(handler);
        handler = QMetaObject::Connection();
    }
}

void Kalyx2::connectSpectra()
{
    DspKalyx2* dsp = m_dsp.get();
    CHECKED_CONNECT(dsp, &DspKalyx2::rxSpectrum, this, &DeviceAbstract::rxSpectrum);
    CHECKED_CONNECT(dsp, &DspKalyx2::txSpectrum, this, &DeviceAbstract::txSpectrum);
    CHECKED_CONNECT(dsp, &DspKalyx2::bandscope, this, &DeviceAbstract::bsSpectrum);
}

void Kalyx2::connectHostAudio()
{
    DspKalyx2* dsp = m_dsp.get();
    SoundOutAbstract& soundOut = m_bridge->soundOut();
    CHECKED_CONNECT(&soundOut, &SoundOutAbstract::opened, dsp, &DspKalyx2::soundCardOpen);
    CHECKED_CONNECT(&soundOut, &SoundOutAbstract::closed, dsp, &DspKalyx2::soundCardClose);

    // The receivers are reached under their lock; a connection made to the
    // receiver object itself ends with it and runs in its (the GUI) thread.
    for (std::size_t n = 0; n < 2; ++n) {
        const std::shared_ptr<VacAbstract> vac = m_bridge->vac().channel(n);
        tarvReceiverKalyx2* receiver = dsp->receiver(static_cast<unsigned int>(n)).get();
        if (vac) {
            m_vacOpened[n] = connect(vac.get(), &VacAbstract::opened, vac.get(),
                                     [this, n] { onVacOpened(n); }, Qt::DirectConnection);
            if (!m_vacOpened[n])
                qFatal("%s: CHECKED_CONNECT failed (%s:%d)", Q_FUNC_INFO, __FILE__, __LINE__);
            CHECKED_CONNECT(vac.get(), &VacAbstract::closed, receiver, [this, n] {
                if (m_dsp)
                    m_dsp->receiver(static_cast<unsigned int>(n))->vacClose();
            });
        }
    }
    for (std::size_t n = 0; n < 2; ++n) {
        const std::shared_ptr<LineOutAbstract> lineOut = m_bridge->lineOut().channel(n);
        tarvReceiverKalyx2* receiver = dsp->receiver(static_cast<unsigned int>(n)).get();
        if (!lineOut)
            continue;
        CHECKED_CONNECT(lineOut.get(), &LineOutAbstract::opened, receiver, [this, n] {
            if (m_dsp)
                m_dsp->receiver(static_cast<unsigned int>(n))->lineoutOpen();
        });
        CHECKED_CONNECT(lineOut.get(), &LineOutAbstract::closed, receiver, [this, n] {
            if (m_dsp)
                m_dsp->receiver(static_cast<unsigned int>(n))->lineoutClose();
        });
    }
}

void Kalyx2::onVacOpened(std::size_t channel)
{
    if (!m_dsp || !m_bridge)
        return;
    const std::shared_ptr<VacAbstract> vac = m_bridge->vac().channel(channel);
    if (!vac)
        return;
    const auto receiver = m_dsp->receiver(static_cast<unsigned int>(channel));
    // The rate is plain data behind the receiver's lock and is taken at once,
    // before the channel's first callback; opening the VAC path belongs to
    // the GUI thread, where the receiver lives.
    receiver->setVacSampleRate(static_cast<double>(vac->format().sampleRate));
    if (QThread::currentThread() == thread()) {
        receiver->vacOpen();
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, channel] {
            if (m_dsp)
                m_dsp->receiver(static_cast<unsigned int>(channel))->vacOpen();
        },
        Qt::QueuedConnection);
}

void Kalyx2::connectOptionsAndMicrophone()
{
    Options* options = m_options.get();
    MicrophoneKalyx2* mic = MicrophoneKalyx2::instance();
    CHECKED_CONNECT(options, &Options::voxEnableChanged, this, &Kalyx2::changedVoxEnable);
    CHECKED_CONNECT(options, &Options::voxEnableChanged, mic, &MicrophoneKalyx2::setVox);
    CHECKED_CONNECT(options, &Options::voxTimeoutChanged, mic,
                    [mic](int ms) { mic->setVoxTimeout(static_cast<unsigned int>(ms < 0 ? 0 : ms)); });
    // The page's PC threshold only applies while the PC microphone is chosen.
    CHECKED_CONNECT(options, &Options::voxThreasholdPcChanged, mic, [mic](double dB) {
        if (mic->microphone() == 2)
            mic->setVoxThreshold(static_cast<int>(dB));
    });
    // The microphone's VOX detector reports from its capture thread: the
    // report is queued to the controller, never waited for, so the capture
    // thread cannot hang on a GUI thread that is busy closing the device.
    CHECKED_CONNECT(mic, &MicrophoneKalyx2::buttons, m_control.get(), &ControlKalyx2::setButtons,
                    Qt::QueuedConnection);

    mic->setVox(options->voxEnable());
    mic->setVoxThreshold(static_cast<int>(options->voxThreasholdPc()));
    const int timeout = options->voxTimeout();
    mic->setVoxTimeout(static_cast<unsigned int>(timeout < 0 ? 0 : timeout));

    TrxControl* trx = m_trxControl.get();
    CHECKED_CONNECT(m_sbDiglOffset, qOverload<int>(&QSpinBox::valueChanged), trx, &TrxControl::setDigLOffset);
    CHECKED_CONNECT(m_sbDiguOffset, qOverload<int>(&QSpinBox::valueChanged), trx, &TrxControl::setDigUOffset);
}

void Kalyx2::connectTransmitState()
{
    TrxControl* trx = m_trxControl.get();
    ControlKalyx2* control = m_control.get();
    DspKalyx2* dsp = m_dsp.get();
    CHECKED_CONNECT(trx, &TrxControl::moxChacked, this, &DeviceAbstract::moxChacked);
    CHECKED_CONNECT(trx, &TrxControl::moxEnable, this, &DeviceAbstract::moxEnable);
    CHECKED_CONNECT(trx, &TrxControl::trxLock, this, &DeviceAbstract::trxLock);
    CHECKED_CONNECT(trx, qOverload<unsigned, bool>(&TrxControl::keyerProg), this, &DeviceAbstract::sCwKeyProg);
    CHECKED_CONNECT(trx, qOverload<unsigned, bool, bool>(&TrxControl::keyerProg), this,
                    &DeviceAbstract::sCwKeyProgDashDot);
    CHECKED_CONNECT(m_trxEnableControl.get(), &TrxEnableControl::trxEnable, this, &DeviceAbstract::moxEnable);
    CHECKED_CONNECT(control, &ControlKalyx2::txEnable, this, &DeviceAbstract::txEnable);
    CHECKED_CONNECT(control, &ControlKalyx2::transmitConfirmed, this, &DeviceAbstract::transmitConfirmed);
    CHECKED_CONNECT(control, &ControlKalyx2::streamLost, this, [this](int silentMs, int ranMs) {
        m_lostSilenceMs = silentMs;
        m_lostRanMs = ranMs;
    });
    CHECKED_CONNECT(control, &ControlKalyx2::forceClose, this, &Kalyx2::closedByControl);
    // A radio that goes on transmitting after "transmit off" may not be
    // keyed again until it has confirmed: the window's MOX and TCI say so.
    CHECKED_CONNECT(control, &ControlKalyx2::transmitterHeld, this, [this](bool held) {
        if (!held) {
            m_trxEnableControl->emitStates();
            return;
        }
        emit moxEnable(0, false);
        emit moxEnable(1, false);
    });
    CHECKED_CONNECT(control, &ControlKalyx2::sPower, this, &Kalyx2::sensorPower);
    CHECKED_CONNECT(control, &ControlKalyx2::sSwr, this, &Kalyx2::sensorSWR);
    CHECKED_CONNECT(control, &ControlKalyx2::sTemperature, this, &Kalyx2::sensorTemperature);
    CHECKED_CONNECT(control, &ControlKalyx2::sUpit, this, &Kalyx2::sensorUpit);
    CHECKED_CONNECT(control, &ControlKalyx2::sIpit, this, &Kalyx2::sensorIpit);
    CHECKED_CONNECT(dsp, &DspKalyx2::dBmMeter, this, &DeviceAbstract::dBmMeter);
    CHECKED_CONNECT(dsp, &DspKalyx2::adcMeter, this, &DeviceAbstract::adcMeter);
    CHECKED_CONNECT(dsp, &DspKalyx2::micMeter, this, &Kalyx2::meterMic);
    CHECKED_CONNECT(dsp, &DspKalyx2::sTxFilterBand, this, &DeviceAbstract::sTxBandFilter);
}

void Kalyx2::connectKeyer()
{
    CwKeyer* keyer = m_cwKeyer.get();
    TrxControl* trx = m_trxControl.get();
    BridgeAbstract* bridge = m_bridge;

    // The keyer emits on the host's timer thread; the transmit controller
    // lives on the GUI thread, so these calls are queued to it.
    CHECKED_CONNECT(keyer, qOverload<uint, bool, bool>(&CwKeyer::keyer), trx,
                    qOverload<unsigned, bool, bool>(&TrxControl::setKeyer_SecondaryKey));
    CHECKED_CONNECT(keyer, qOverload<uint, bool>(&CwKeyer::keyer), trx,
                    qOverload<unsigned, bool>(&TrxControl::setKeyer_SecondaryKey));
    CHECKED_CONNECT(keyer, &CwKeyer::ptt, trx, &TrxControl::setPtt_SecondaryKey);
    CHECKED_CONNECT(keyer, qOverload<uint, bool, bool>(&CwKeyer::keyer2), trx,
                    qOverload<unsigned, bool, bool>(&TrxControl::setKeyer_SecondaryKey2));
    CHECKED_CONNECT(keyer, qOverload<uint, bool>(&CwKeyer::keyer2), trx,
                    qOverload<unsigned, bool>(&TrxControl::setKeyer_SecondaryKey2));
    CHECKED_CONNECT(keyer, &CwKeyer::ptt2, trx, &TrxControl::setPtt_SecondaryKey2);

    // Sidetone: both key sets sound on the sound output; the first set on
    // line-out channel 0, the second on channel 1.
    CHECKED_CONNECT(
        keyer, qOverload<uint, bool, bool>(&CwKeyer::keyer), keyer,
        [bridge](uint, bool dash, bool dot) { paddleToSoundOut(*bridge, dash, dot); }, Qt::DirectConnection);
    CHECKED_CONNECT(
        keyer, qOverload<uint, bool>(&CwKeyer::keyer), keyer, [bridge](uint, bool key) { keyToSoundOut(*bridge, key); },
        Qt::DirectConnection);
    CHECKED_CONNECT(
        keyer, qOverload<uint, bool, bool>(&CwKeyer::keyer2), keyer,
        [bridge](uint, bool dash, bool dot) { paddleToSoundOut(*bridge, dash, dot); }, Qt::DirectConnection);
    CHECKED_CONNECT(
        keyer, qOverload<uint, bool>(&CwKeyer::keyer2), keyer, [bridge](uint, bool key) { keyToSoundOut(*bridge, key); },
        Qt::DirectConnection);
    CHECKED_CONNECT(
        keyer, qOverload<uint, bool, bool>(&CwKeyer::keyer), keyer,
        [bridge](uint, bool dash, bool dot) { paddleToLineOut(*bridge, 0, dash, dot); }, Qt::DirectConnection);
    CHECKED_CONNECT(
        keyer, qOverload<uint, bool>(&CwKeyer::keyer), keyer,
        [bridge](uint, bool key) { keyToLineOut(*bridge, 0, key); }, Qt::DirectConnection);
    CHECKED_CONNECT(
        keyer, qOverload<uint, bool, bool>(&CwKeyer::keyer2), keyer,
        [bridge](uint, bool dash, bool dot) { paddleToLineOut(*bridge, 1, dash, dot); }, Qt::DirectConnection);
    CHECKED_CONNECT(
        keyer, qOverload<uint, bool>(&CwKeyer::keyer2), keyer,
        [bridge](uint, bool key) { keyToLineOut(*bridge, 1, key); }, Qt::DirectConnection);

    // The radio's own paddle sounds on the sound output and on the line-out
    // channel of the transceiver that currently transmits (0 when none).
    ControlKalyx2* control = m_control.get();
    CHECKED_CONNECT(
        control, &ControlKalyx2::cwDashDotChanged, control,
        [bridge, trx](bool dash, bool dot) {
            paddleToSoundOut(*bridge, dash, dot);
            const int current = trx->currentTranceiver();
            if (current <= 0)
                paddleToLineOut(*bridge, 0, dash, dot);
            else if (current == 1)
                paddleToLineOut(*bridge, 1, dash, dot);
        },
        Qt::DirectConnection);
}

void Kalyx2::connectPageWidgets()
{
    Options* options = m_options.get();
    CHECKED_CONNECT(m_sbDiglOffset, qOverload<int>(&QSpinBox::valueChanged), this, &Kalyx2::changedDigOffset);
    CHECKED_CONNECT(m_sbDiguOffset, qOverload<int>(&QSpinBox::valueChanged), this, &Kalyx2::changedDigOffset);
    CHECKED_CONNECT(options->chbAuto, &QCheckBox::toggled, this, &Kalyx2::preampModeChanged);
    CHECKED_CONNECT(options->chbLpf, &QCheckBox::toggled, this, &Kalyx2::preampModeChanged);
    CHECKED_CONNECT(options->chbSynchDigl, &QCheckBox::toggled, this, &Kalyx2::setEnableSynchDigl);
    CHECKED_CONNECT(options->chbSynchDigu, &QCheckBox::toggled, this, &Kalyx2::setEnableSynchDigU);
    CHECKED_CONNECT(options->pbSearch, &QPushButton::clicked, this, &Kalyx2::changedSdrSearch);
    if (m_searchDialog)
        CHECKED_CONNECT(m_searchDialog.data(), &SearchDialog::transceiver, this, &Kalyx2::useNewTransceiver);
}

void Kalyx2::connectEngineLinks()
{
    DspKalyx2* dsp = m_dsp.get();
    ControlKalyx2* control = m_control.get();
    CHECKED_CONNECT(this, &Kalyx2::disconnectSignals, dsp, &DspKalyx2::onDisconnect);
    CHECKED_CONNECT(this, &Kalyx2::connectSignals, dsp, &DspKalyx2::onConnect);
    CHECKED_CONNECT(this, &Kalyx2::disconnectSignals, control, &ControlKalyx2::onDisconnect);
    CHECKED_CONNECT(this, &Kalyx2::connectSignals, control, &ControlKalyx2::onConnect);
    RadioNotchFilterControlAbstract& notch = m_bridge->radioNotchFilter();
    CHECKED_CONNECT(&notch, &RadioNotchFilterControlAbstract::paramChanged, dsp, &DspKalyx2::onRnfParam);
    CHECKED_CONNECT(&notch, &RadioNotchFilterControlAbstract::enableFiltersChanged, dsp, &DspKalyx2::onRnfEnabled);
}
