/*
 * Keeps one stored copy of each input and derives two results from them in update(): one for the
 * engine and one, m_monitorState, for the radio. The setters feed update(), while start() only
 * repeats the stored result. The tune tone bypasses the rule and leaves m_monitorState untouched.
 */
#include "MonControl.h"

#include "MonitorEngineAbstract.h"

#include <QtGlobal>

MonControl::MonControl(MonitorEngineAbstract* dsp, QObject* parent)
    : QObject(parent)
    , m_dsp(dsp)
{
    if (!m_dsp)
        qFatal("MonControl::MonControl(): dsp != nullptr");
    if (QObject* notifier = m_dsp->voicePlayingNotifier()) {
        // The notifier is known only as a QObject, so the signal is looked up by name at run time;
        // a notifier without it stops the program here.
        if (!connect(notifier, SIGNAL(sTxVoicePlaying(bool)), this, SLOT(setDoVoicePlay(bool))))
            qFatal("MonControl::MonControl(): the engine has no sTxVoicePlaying(bool)");
    }
}

MonControl::~MonControl() = default;

void MonControl::setMonEnable(bool state)
{
    if (state == m_monEnable)
        return;
    m_monEnable = state;
    update();
}

void MonControl::setAlwaysEnabledMonSsbVac(bool state)
{
    if (state == m_alwaysSsbVac)
        return;
    m_alwaysSsbVac = state;
    update();
}

void MonControl::setAlwaysEnabledMonVoiceRecorder(bool state)
{
    if (state == m_alwaysVoiceRecorder)
        return;
    m_alwaysVoiceRecorder = state;
    update();
}

void MonControl::setVacTxEnable(bool state)
{
    if (state == m_vacTx)
        return;
    m_vacTx = state;
    update();
}

// Inputs that change during the tone are stored, so switching it off recomputes from their latest
// values.
void MonControl::setToneMode(bool state)
{
    if (state == m_toneMode)
        return;
    m_toneMode = state;
    update();
}

void MonControl::setMode(DeviceFunctionsAbstract::Mode mode)
{
    if (mode == m_txMode)
        return;
    m_txMode = mode;
    update();
}

void MonControl::setTrxMode(bool state)
{
    if (state == m_trxMode)
        return;
    m_trxMode = state;
    update();
}

void MonControl::setDoVoicePlay(bool state)
{
    if (state == m_voicePlay)
        return;
    m_voicePlay = state;
    update();
}

void MonControl::update()
{
    // While the tone is sent only the user's switch counts, and the result
    // of the other modes is kept for after the tone.
    if (m_toneMode) {
        m_dsp->setMonitorEnable(m_monEnable);
        emit monChanged(m_monEnable);
        return;
    }

    using M = DeviceFunctionsAbstract;
    const bool monitorable = m_txMode != M::NFM && m_txMode != M::WFM && m_txMode != M::DRM;
    // This force ignores the mode: it turns the monitor on in DRM too, where the user's switch has
    // no effect.
    const bool vacForced = m_alwaysSsbVac && m_vacTx;
    const bool voiceForced = monitorable && m_voicePlay && m_alwaysVoiceRecorder;
    m_monitorState = vacForced || voiceForced || (monitorable && m_monEnable);

    // In NFM the radio's monitor stays off, but the engine still follows the
    // switch.
    const bool engine = m_txMode == M::NFM ? (m_monEnable || vacForced || voiceForced) : m_monitorState;
    m_dsp->setMonitorEnable(engine);
    emit monChanged(m_monitorState);
}

void MonControl::start()
{
    m_dsp->setMonitorEnable(m_monitorState);
    emit monChanged(m_monitorState);
}
