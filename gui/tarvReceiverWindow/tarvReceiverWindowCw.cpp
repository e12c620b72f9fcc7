// The window's CW record: the keyer controls' edit handlers, a record
// accepted from CwSync written back into the controls without echo, the CW
// warning, the knob step of the speed and the visibility of the CW controls.

#include "tarvReceiverWindow.h"

#include "CheckedConnect.h"
#include "CwSync.h"
#include "ModulationWidget.h"
#include "TarvSlider.h"
#include "tarvCommand.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

// Fills m_cwConnections from empty. Clearing the list forgets the old connections but does not
// break them, so a caller that runs this again must disconnect them first, as onCwParam does.
void tarvReceiverWindow::connectCwHandlers()
{
    // Each keyer control stores its value, limited, into the CW record and
    // announces the whole record; an unchanged value announces nothing. The
    // comparison is made before limiting, so a value outside the limits is
    // announced each time it arrives.
    const auto spin = QOverload<int>::of(&QSpinBox::valueChanged);
    // Builds a slot for one record field: the member pointer says where to store and the limit
    // function what may be stored, so all the numeric controls share this code.
    auto field = [this](quint16 SDR::CwParam::*member, auto limit) {
        return [this, member, limit](int value) {
            const quint16 v = quint16(value);
            if (v == m_cwParam.*member)
                return;
            m_cwParam.*member = limit(v);
            emit cwParamChanged(m_cwParam);
        };
    };
    auto flag = [this](bool SDR::CwParam::*member) {
        return [this, member](bool on) {
            if (on == m_cwParam.*member)
                return;
            m_cwParam.*member = on;
            emit cwParamChanged(m_cwParam);
        };
    };
    auto atMost = [](quint16 max) { return [max](quint16 v) { return std::min(v, max); }; };
    // With within(200, 1500) a pitch of 150 is stored as 200 and one of 1600 as 1500.
    auto within = [](quint16 lo, quint16 hi) { return [lo, hi](quint16 v) { return std::clamp(v, lo, hi); }; };
    // Zero becomes 1 and large values stop at the maximum: for oneOr(60), 0 gives 1, 35 stays 35
    // and 75 gives 60.
    auto oneOr = [](quint16 max) { return [max](quint16 v) { return v == 0 ? quint16(1) : std::min(v, max); }; };

    m_cwConnections.clear();
    m_cwConnections << connect(m_checkIambic, &QCheckBox::toggled, this, flag(&SDR::CwParam::iambic));
    m_cwConnections << connect(m_checkReverse, &QCheckBox::toggled, this, flag(&SDR::CwParam::reversePaddle));
    m_cwConnections << connect(m_checkTypeB, &QCheckBox::toggled, this, flag(&SDR::CwParam::typeB));
    m_cwConnections << connect(m_checkBreakIn, &QCheckBox::toggled, this, flag(&SDR::CwParam::breakIn));
    m_cwConnections << connect(m_spinBreakIn, spin, this, field(&SDR::CwParam::breakInDelay, atMost(1000)));
    m_cwConnections << connect(m_sliderCwSpeed, &QSlider::valueChanged, this,
                               field(&SDR::CwParam::speed, oneOr(60)));
    m_cwConnections << connect(m_spinPitch, spin, this, field(&SDR::CwParam::pitch, within(200, 1500)));
    m_cwConnections << connect(m_spinRamp, spin, this, field(&SDR::CwParam::ramp, oneOr(25)));
    m_cwConnections << connect(m_spinPttDelay, spin, this, field(&SDR::CwParam::pttDelay, atMost(50)));
    m_cwConnections << connect(m_spinDot, spin, this, field(&SDR::CwParam::dot, within(60, 200)));
    m_cwConnections << connect(m_spinDash, spin, this, field(&SDR::CwParam::dash, within(200, 500)));
    m_cwConnections << connect(m_spinPause, spin, this, field(&SDR::CwParam::pause, within(60, 200)));
}

void tarvReceiverWindow::setCwParam(const SDR::CwParam& param)
{
    // An equal record ends here, so a record that is handed back unchanged sets off no further
    // writes and no signal.
    if (param == m_cwParam)
        return;
    m_cwParam = param;
    // The argument refers to m_cwParam itself. The handlers are disconnected while the controls
    // are written, so a control that bounds its value cannot alter the record halfway through the
    // reading.
    onCwParam(m_cwParam);
    CwSync::instance()->setCwParam(m_cwParam);
    if (m_cat) {
        m_cat->cwSpeed(m_cwParam.speed);
        m_cat->cwBreakInValue(m_cwParam.breakInDelay);
    }
    emit cwParamChanged(m_cwParam);
}

void tarvReceiverWindow::onCwParam(const SDR::CwParam& param)
{
    // Only the connections made by connectCwHandlers are dropped. Others on the same controls stay
    // live, such as changeSpeed on the speed slider, which connectRebuilt makes.
    for (const QMetaObject::Connection& c : qAsConst(m_cwConnections))
        disconnect(c);
    m_cwConnections.clear();
    m_checkIambic->setChecked(param.iambic);
    m_checkReverse->setChecked(param.reversePaddle);
    m_checkBreakIn->setChecked(param.breakIn);
    m_spinBreakIn->setValue(param.breakInDelay);
    m_sliderCwSpeed->setValue(param.speed);
    m_spinPitch->setValue(param.pitch);
    m_spinRamp->setValue(param.ramp);
    m_spinPttDelay->setValue(param.pttDelay);
    m_spinDot->setValue(param.dot);
    m_spinDash->setValue(param.dash);
    m_spinPause->setValue(param.pause);
    m_checkTypeB->setChecked(param.typeB);
    // The handlers return only after the last control has its value, otherwise each write above
    // could announce a record.
    connectCwHandlers();
}

bool tarvReceiverWindow::isCwWarning() const
{
    const int mode = m_modulation->modulation();
    if (mode == DeviceFunctionsAbstract::CW)
        return true;
    // On the two sidebands the warning depends on break-in being switched on; in CW it applies
    // regardless.
    return (mode == DeviceFunctionsAbstract::LSB || mode == DeviceFunctionsAbstract::USB) && m_buttonBreakIn->isChecked();
}

void tarvReceiverWindow::setStepsCwChanged(int steps)
{
    // Only the window of transceiver 0 acts on the knob, so one turn is not counted once per
    // window.
    if (m_trx != 0)
        return;
    SDR::CwParam param = CwSync::instance()->cwParam();
    // The sum is made in int so that it can go below zero before it is bounded: speed 3 with -5
    // steps gives -2 and is stored as 1, while 58 with 5 steps gives 63 and is stored as 60.
    param.speed = quint16(std::clamp(int(param.speed) + steps, 1, 60));
    CwSync::instance()->setCwParam(param);
}

void tarvReceiverWindow::onVisibleCwControls(bool visible)
{
    m_buttonSpeed->setVisible(visible);
    m_sliderCwSpeed->setVisible(visible);
}
