/*
 * Takes detents per knob and sends them on by one of three ways. VFO and IF turns pass through an
 * averager per transceiver while step id 0 is selected, and go out raw otherwise. The VOX,
 * compressor and noise-blanker turns are direct calls on the registered receivers, and the
 * remaining knobs just become signals. All averagers read one clock, started in the constructor.
 */
#include "KnobControl.h"

#include "KeyControlItem.h"

#include <QSettings>

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace {

// By the size of an event (detents): the factor's target, and what a slow
// and a fast update add. Both updates have the target as their fixed point.
struct Band
{
    int fromSteps;
    double target;
    double slowAdd;
    double fastAdd;
};
// Ordered from the largest size down because the first match wins; the last row starts at 0, so a
// match is found for small events too. Each add replaces what the decay takes at the target: 1000
// * 0.995 + 5 and 1000 * 0.9 + 100 both give 1000.
constexpr Band kBands[] = {
    {30, 1000.0, 5.0, 100.0}, {25, 500.0, 2.5, 50.0}, {20, 100.0, 0.5, 10.0}, {15, 50.0, 0.25, 5.0},
    {10, 10.0, 0.05, 1.0},    {5, 5.0, 0.025, 0.5},   {0, 1.0, 0.005, 0.1},
};

// Six small events in a row start the acceleration again.
constexpr int kSlowEvents = 6;
constexpr int kSmallEvent = 4;

} // namespace

int KnobControl::Averager::multiplier(quint32 channel, int steps, qint64 nowMs)
{
    const size_t c = index(channel);
    const int d = std::abs(steps);
    const Band& band = *std::find_if(std::begin(kBands), std::end(kBands), [d](const Band& b) { return d >= b.fromSteps; });
    double& factor = m_factor[c];

    if (d <= kSmallEvent) {
        if (++m_slowCount[c] >= kSlowEvents) {
            m_slowCount[c] = 0;
            factor = 1.0;
        }
    } else {
        m_slowCount[c] = 0;
    }
    // The restart comes before the update, so the first event after a pause already moves the
    // factor toward its band.
    if (m_lastMs[c] < 0 || nowMs - m_lastMs[c] >= PauseMs)
        factor = 1.0;
    // The factor climbs by the slow update and falls by the fast one. From 1, an event of 30
    // detents gives 0.995 + 5 = 5.995, returned as 5; a second one gives about 10.97, returned as
    // 10.
    factor = factor <= band.target ? factor * 0.995 + band.slowAdd : factor * 0.9 + band.fastAdd;
    m_lastMs[c] = nowMs;
    // Only the result is limited, not the stored factor: 500 falls to 450.1 after one small event
    // and still returns 100. The lower limit also catches a factor that rounding leaves just under
    // 1.
    return std::clamp(static_cast<int>(factor), 1, 100);
}

KnobControl* KnobControl::s_live = nullptr;

KnobControl* KnobControl::instance()
{
    static KnobControl INSTANCE;
    return &INSTANCE;
}

KnobControl::KnobControl()
{
    m_clock.start();
    s_live = this;
}

KnobControl::~KnobControl()
{
    s_live = nullptr;
}

void KnobControl::forgetItem(KeyControlItem* item)
{
    if (!s_live)
        return;
    std::vector<KeyControlItem*>& list = s_live->receivers;
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

template <typename Call>
void KnobControl::toReceivers(Call call)
{
    // A call may change the list, so the loop walks a copy and looks each pointer up in the live
    // list before using it. A receiver added during the round waits for the next one.
    const std::vector<KeyControlItem*> copy = receivers;
    for (KeyControlItem* r : copy)
        if (std::find(receivers.begin(), receivers.end(), r) != receivers.end())
            call(*r);
}

int KnobControl::getStepHz(StepId) const
{
    switch (m_stepId) {
    case Step1:
        return 1;
    case Step10:
        return 10;
    case Step50:
        return 50;
    default:
        return 100;
    }
}

void KnobControl::writeSettings(QSettings* settings) const
{
    if (!settings)
        return;
    settings->beginGroup(QStringLiteral("KnobControl"));
    settings->setValue(QStringLiteral("StepID"), m_stepId);
    settings->endGroup();
}

void KnobControl::readSettings(QSettings* settings)
{
    if (!settings)
        return;
    settings->beginGroup(QStringLiteral("KnobControl"));
    bool ok = false;
    const int id = settings->value(QStringLiteral("StepID"), int(StepAdaptive)).toInt(&ok);
    settings->endGroup();
    m_stepId = ok && id >= StepAdaptive && id <= Step100 ? id : StepAdaptive;
    emit stepChanged(m_stepId);
}

void KnobControl::switchStep()
{
    m_stepId = m_stepId < Step100 ? m_stepId + 1 : StepAdaptive;
    emit stepChanged(m_stepId);
}

void KnobControl::setCurrentStepId(int id)
{
    m_stepId = std::clamp(id, static_cast<int>(StepAdaptive), static_cast<int>(Step100));
}

// Differs from getStepHz() only for id 0, where this gives 1 and that gives 100.
int KnobControl::currentStep() const
{
    switch (m_stepId) {
    case Step10:
        return 10;
    case Step50:
        return 50;
    case Step100:
        return 100;
    default:
        return 1;
    }
}

void KnobControl::setStepsVFO(quint32 transceiver, quint32 channel, int steps)
{
    if (transceiver >= AcceleratedTransceivers)
        return;
    if (m_stepId != StepAdaptive) {
        emit vfoChanged2(transceiver, channel, steps);
        return;
    }
    // Channels above 1 share channel 1's acceleration state and update it here, though nothing is
    // sent for them. The sign of the turn is kept: -30 detents with multiplier 5 give -150.
    const int m = m_vfo[transceiver].multiplier(channel, steps, m_clock.elapsed());
    if (channel <= 1)
        emit vfoChanged(transceiver, channel, steps * m);
}

void KnobControl::setStepsIF(quint32 transceiver, quint32 channel, int steps)
{
    if (transceiver >= AcceleratedTransceivers)
        return;
    if (m_stepId != StepAdaptive) {
        emit ifChanged2(transceiver, channel, steps);
        return;
    }
    // The IF knobs have averagers of their own, so turning one does not speed up the VFO knob of
    // the same transceiver.
    const int m = m_if[transceiver].multiplier(channel, steps, m_clock.elapsed());
    if (channel <= 1)
        emit ifChanged(transceiver, channel, steps * m);
}

void KnobControl::setStepsSQL(quint32 transceiver, int steps)
{
    emit stepsSQLChanged(transceiver, steps);
}

void KnobControl::setStepsSHIFT(quint32 transceiver, int steps)
{
    // A turn of -3 detents goes out as -30.
    emit stepsSHIFTChanged(transceiver, steps * 10);
}

void KnobControl::setStepsWIDTH(quint32 transceiver, int steps)
{
    emit stepsWIDTHChanged(transceiver, steps * 10);
}

void KnobControl::setStepsRF(quint32 transceiver, int steps)
{
    emit stepsRFChanged(transceiver, steps);
}

void KnobControl::setStepsPower(int steps)
{
    emit stepsPwrChanged(steps);
}

void KnobControl::setStepsMic(int steps)
{
    emit stepsMicChanged(steps);
}

void KnobControl::setStepsCW(int steps)
{
    emit stepsCWChanged(steps);
}

void KnobControl::setStepsMON(int steps)
{
    emit stepsMONChanged(steps);
}

void KnobControl::setStepsAF(quint32 transceiver, int steps)
{
    emit stepsAFChanged(transceiver, steps);
}

void KnobControl::setStepsVOX(int steps)
{
    // With no receiver registered the turn has no effect, as no signal is sent either.
    toReceivers([steps](KeyControlItem& r) { r.onStepsVOX(steps); });
}

void KnobControl::setStepsCOMP(int steps)
{
    toReceivers([steps](KeyControlItem& r) { r.onStepsCOMP(steps); });
}

void KnobControl::setStepsNB1(int steps)
{
    toReceivers([steps](KeyControlItem& r) { r.onStepsNB1(steps); });
}

void KnobControl::setStepsNB2(int steps)
{
    toReceivers([steps](KeyControlItem& r) { r.onStepsNB2(steps); });
}

void KnobControl::setStepsTNFP(quint32 transceiver, int steps)
{
    emit stepsTNFPChanged(transceiver, steps);
}

void KnobControl::setStepsTNFW(quint32 transceiver, int steps)
{
    emit stepsTNFWChanged(transceiver, steps);
}

void KnobControl::setStepsRit(quint32 transceiver, int steps)
{
    emit stepsRitChanged(transceiver, steps);
}

void KnobControl::setStepsXit(quint32 transceiver, int steps)
{
    emit stepsXitChanged(transceiver, steps);
}

void KnobControl::setMultiStep(quint32 transceiver, int steps)
{
    emit multiStep(transceiver, steps);
}

void KnobControl::setShowSettings(bool state)
{
    m_showSettings = state;
}
