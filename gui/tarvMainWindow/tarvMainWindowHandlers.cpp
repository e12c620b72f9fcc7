// The handlers behind the tool-bar controls and the remote inputs that change
// the same things. Each keeps the control, the device (over the window's
// bus), the state hub and, for the preamplifier, the CAT link in step.

#include "tarvMainWindow.h"

#include "AntSwitcher.h"
#include "CheckedConnect.h"
#include "CwCoreAbstract.h"
#include "CwKeyControl.h"
#include "CwWarning.h"
#include "DeviceControl.h"
#include "DeviceFunctionsAbstract.h"
#include "DeviceManagerAbstract.h"
#include "EiBiControl.h"
#include "LineOutManager.h"
#include "SoundOut.h"
#include "TarvSlider.h"
#include "TciManager.h"
#include "TciTrxState.h"
#include "tarvBandScope.h"
#include "tarvCommand.h"
#include "tarvReceiverWindow.h"
#include "SkimmerControl.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QWidgetAction>

#include <cmath>

// Gives the position of the checked action in m_preampActions. With nothing checked it is -1, and
// the stepping methods below handle that case themselves.
int tarvMainWindow::checkedPreamp() const
{
    return m_preampActions.indexOf(m_preampGroup->checkedAction());
}

// Shared path for the preamplifier changes that arrive as an index. The label, the device and the
// first window's memory are updated in every case; the flags say who else hears of it, so a caller
// can leave out the side the change came from. check is for callers whose action is not checked
// yet, and managerFirst puts the hub ahead of the CAT link instead of after it.
void tarvMainWindow::applyPreamp(int index, bool check, bool toManager, bool toCat, bool managerFirst)
{
    // value() yields null for an index outside the list, -1 included, so a bad index changes
    // nothing, not even the label.
    QAction* action = m_preampActions.value(index);
    if (!action)
        return;
    if (check)
        action->setChecked(true);
    m_preampSwitch->setText(action->text());
    m_cmd->rxPreamp(uint(index));
    DeviceManagerAbstract* h = hub();
    const auto toHub = [&] {
        if (toManager && h)
            h->setPreamp(uint(index));
    };
    if (managerFirst)
        toHub();
    if (toCat) {
        DeviceFunctionsAbstract* f = functions();
        tarvCommand* cat = catBus();
        if (f && cat) {
            bool att = false;
            bool amp = false;
            // The CAT link takes attenuator and amplifier flags, not a list position, so the
            // device's own table translates the index. Without a device or a link this step is
            // skipped and the rest still runs.
            f->getAttAmpFromIndex(index, &att, &amp);
            cat->setCatAttPreAmp(0, att, amp);
        }
    }
    if (!managerFirst)
        toHub();
    // The first window remembers it for its band (or its filter set).
    if (!m_receivers.isEmpty())
        m_receivers.first()->setPreampId(index);
}

// Takes the action itself and turns it into an index; one that is not in the list is ignored. The
// action's checked state is left as it is found.
void tarvMainWindow::changedPreamp(QAction* action)
{
    const int index = m_preampActions.indexOf(action);
    if (index < 0)
        return;
    applyPreamp(index, false, true, true, true);
}

// Steps to the next entry and wraps: with three entries the index goes 0, 1, 2, 0. With none
// checked it starts at 0. An empty list means there are no fixed steps, so the slider is moved
// instead, provided its action is visible.
void tarvMainWindow::changedPreamp()
{
    if (m_preampActions.isEmpty()) {
        if (m_preampSliderAction->isVisible())
            stepContinuousPreamp();
        return;
    }
    const int checked = checkedPreamp();
    const int next = checked < 0 || checked + 1 >= m_preampActions.size() ? 0 : checked + 1;
    applyPreamp(next, true, true, true, true);
}

// Moves the slider up to the next multiple of ten and wraps to -60 from 10 or above. The
// comparison is strict, so a value already on a limit moves on: -35 goes to -30, and -30 goes to
// -20. Slider units are half decibels, see onPreampValue, so a full step is 5 dB.
void tarvMainWindow::stepContinuousPreamp()
{
    const int value = m_preampSlider->value();
    int next = -60;
    for (int limit : {-50, -40, -30, -20, -10, 0, 10}) {
        if (value < limit) {
            next = limit;
            break;
        }
    }
    m_preampSlider->setValue(next);
}

void tarvMainWindow::changedPreamp(int index)
{
    // The empty test has to come before the clamp below, whose upper bound would otherwise be -1.
    if (m_preampActions.isEmpty() || !m_preampSwitch->isVisible())
        return;
    // Out-of-range requests are clamped, not dropped: with three entries, 7 selects 2 and -4
    // selects 0. Here the hub is told after the CAT link.
    applyPreamp(qBound(0, index, int(m_preampActions.size()) - 1), true, true, true, false);
}

// All the echo flags are off, so a value from the hub goes back neither to the hub nor to the CAT
// link.
void tarvMainWindow::setPreampFromManager(uint index)
{
    // The unsigned comparison also rejects a -1 that was cast to uint, which setFromCatAttAmp
    // relies on.
    if (index >= uint(m_preampActions.size()))
        return;
    applyPreamp(int(index), true, false, false, false);
}

void tarvMainWindow::panelPreampUp()
{
    if (m_preampActions.isEmpty())
        return;
    const int checked = checkedPreamp();
    const int next = checked < 0 || checked + 1 >= m_preampActions.size() ? 0 : checked + 1;
    // Unlike changedPreamp(), this tells neither the hub nor the CAT link.
    applyPreamp(next, true, false, false, false);
}

void tarvMainWindow::panelPreampDown()
{
    if (m_preampActions.isEmpty())
        return;
    const int checked = checkedPreamp();
    const int last = int(m_preampActions.size()) - 1;
    // Both the first entry and "none checked" (-1) wrap to the last one.
    const int next = checked <= 0 ? last : checked - 1;
    applyPreamp(next, true, false, false, false);
}

// Only transceiver 0 is served. The flags are turned back into an index and applied without an
// echo to the CAT link; the hub is then told separately, because setPreampFromManager leaves it
// out.
void tarvMainWindow::setFromCatAttAmp(uint transceiver, bool att, bool amp)
{
    DeviceFunctionsAbstract* f = functions();
    if (transceiver != 0 || !f)
        return;
    const int index = f->getPreampIndex(att, amp);
    setPreampFromManager(uint(index));
    if (DeviceManagerAbstract* h = hub(); h && index >= 0)
        h->setPreamp(uint(index));
}

void tarvMainWindow::onPreampValue(int value)
{
    // The slider counts in half decibels: 5 is 2.5 dB and -25 is -12.5 dB.
    const double dB = value * 0.5;
    const QString text = QString::number(dB, 'f', 1) + QStringLiteral(" dB");
    m_preampLabel->setText(QStringLiteral("Preamp: ") + text);
    m_preampSwitch->setText(text);
    if (DeviceManagerAbstract* h = hub())
        emit h->preampValueChanged(float(dB));
}

// Acts only when the preamplifier is visible and has no fixed steps. delta is in slider units, so
// 2 means 1 dB.
void tarvMainWindow::onDeltaPreamp(int delta)
{
    if (m_preampSwitch->isVisible() && m_preampActions.isEmpty())
        m_preampSlider->setValue(m_preampSlider->value() + delta);
}

void tarvMainWindow::changeVolume(int dB)
{
    // Moving the volume unmutes first.
    m_mute->setChecked(false);
    // The label shows the level until leaeveVolume puts the caption back.
    m_volumeLabel->setText(QString::number(dB) + tr("dB"));
    m_cmd->rxVolume(0, -1, dB);
    if (DeviceManagerAbstract* h = hub())
        h->setMainVolume(dB);
}

void tarvMainWindow::enterVolume()
{
    m_volumeLabel->setText(QString::number(m_volume->value()) + tr("dB"));
}

void tarvMainWindow::leaeveVolume()
{
    m_volumeLabel->setText(tr("Volume:"));
}

void tarvMainWindow::setMute(bool mute)
{
    // When the call does not come from the button, the button is brought into line with its signal
    // disconnected; otherwise toggled would enter this method again and send the mute twice.
    // Without the reconnect the button would stop working.
    if (sender() != m_mute) {
        disconnect(m_mute, SIGNAL(toggled(bool)), this, SLOT(setMute(bool)));
        m_mute->setChecked(mute);
        CHECKED_CONNECT(m_mute, SIGNAL(toggled(bool)), this, SLOT(setMute(bool)));
    }
    // Both routes read the button, which by now holds the wanted state.
    m_cmd->rxMute(0, -1, m_mute->isChecked());
    if (DeviceManagerAbstract* h = hub())
        h->setMainMute(m_mute->isChecked());
}

void tarvMainWindow::addMainVolume(int steps)
{
    m_volume->setValue(m_volume->value() + steps);
}

void tarvMainWindow::addMainVolume(uint, int steps)
{
    addMainVolume(steps);
}

void tarvMainWindow::setMainVolumeFromManager(double dB)
{
    // The fraction is cut towards zero, so -12.7 becomes -12. If the control already shows that
    // number it is not touched.
    const int value = int(std::trunc(dB));
    if (value != m_volume->value())
        m_volume->setValue(value);
}

void tarvMainWindow::setMainMuteFromManager(bool mute)
{
    if (m_mute->isChecked() != mute)
        m_mute->setChecked(mute);
}

void tarvMainWindow::changedMonEnable(bool on)
{
    m_cmd->txMon(0, on);
    if (DeviceManagerAbstract* h = hub())
        h->setMon(on);
}

void tarvMainWindow::changeMon(int value)
{
    m_monitorLabel->setText(QString::number(value) + tr("%"));
    m_cmd->txMon(0, value);
    if (tarvCommand* cat = catBus())
        cat->txMon(0, value);
    // The local audio outputs take percent as a fraction, 40 giving 0.4, while the hub below gets
    // the share of the slider's maximum. The two agree only when that maximum is 100.
    LineOutManager::instance()->setMonVolume(value * 0.01);
    if (const auto core = SoundOut::instance()->cwCore())
        core->setVolume(float(value * 0.01));
    // The cast keeps this from being an integer division, which would give 0 for everything below
    // the maximum.
    if (DeviceManagerAbstract* h = hub())
        h->setMonVolume(double(value) / m_monitor->maximum());
}

void tarvMainWindow::enterMon()
{
    m_monitorLabel->setText(QString::number(m_monitor->value()) + tr("%"));
}

void tarvMainWindow::leaeveMon()
{
    m_monitorLabel->setText(tr("Mon:"));
}

void tarvMainWindow::addMonVolume(int steps)
{
    m_monitor->setValue(m_monitor->value() + steps);
}

void tarvMainWindow::seMonVolumeFromManager(double share)
{
    // Inverse of the share sent by changeMon. Rounding matters: 0.29 * 100 comes out just under 29
    // in floating point, and plain truncation would make it 28.
    m_monitor->setValue(int(std::round(share * m_monitor->maximum())));
}

void tarvMainWindow::setMonFromManager(bool on)
{
    if (m_monitorButton->isChecked() != on)
        m_monitorButton->setChecked(on);
}

void tarvMainWindow::changedMonEnableInSsbForVac(bool on)
{
    m_cmd->monEnableInSsbForVac(on);
    if (DeviceManagerAbstract* h = hub())
        h->setMonVac(on);
}

void tarvMainWindow::changedMonEnableInSsbForVoiceRecorder(bool on)
{
    m_cmd->monEnableInSsbForVoiceRecorder(on);
    if (DeviceManagerAbstract* h = hub())
        h->setMonVoiceRecorder(on);
}

void tarvMainWindow::changedPA(bool on)
{
    m_cmd->txPA(0, on);
    if (DeviceManagerAbstract* h = hub())
        h->setPA(on);
}

void tarvMainWindow::setPaFromManager(bool on)
{
    m_pa->setChecked(on);
}

void tarvMainWindow::panelPA(uint)
{
    // Flips the control instead of setting a value, so the control's state decides what on and off
    // mean here. The argument is not used.
    m_pa->toggle();
}

void tarvMainWindow::panelPower()
{
    m_power->toggle();
}

void tarvMainWindow::switchPower()
{
    m_power->toggle();
}

void tarvMainWindow::setFanEnable(bool on)
{
    const QString picture = on ? QStringLiteral("://resource/mainWindow/fan_on.png")
                               : QStringLiteral("://resource/mainWindow/fan_off.png");
    m_fan->setPixmap(QPixmap(picture));
    // A pixmap does not tell which file it was loaded from, so the path is kept beside it as a
    // property.
    m_fan->setProperty("picture", picture);
}

// The antenna setters come in pairs told apart only by argument type: the uint forms drive the
// AntSwitcher, the int forms further down report to the hub. Changing a caller's type, even a
// literal from 1u to 1, reverses the direction.
void tarvMainWindow::setRxHfSw(uint index)
{
    AntSwitcher::instance()->setRxHfIndex(int(index));
}

void tarvMainWindow::setTxHfSw(uint index)
{
    AntSwitcher::instance()->setTxHfIndex(int(index));
}

void tarvMainWindow::setRxVhfSw(uint index)
{
    AntSwitcher::instance()->setRxVhfIndex(int(index));
}

void tarvMainWindow::setTxVhfSw(uint index)
{
    AntSwitcher::instance()->setTxVhfIndex(int(index));
}

void tarvMainWindow::setRxHfSw(int index)
{
    // A negative index is dropped, as the cast to uint would turn it into a huge number.
    if (DeviceManagerAbstract* h = hub(); h && index >= 0)
        h->setRxAntSw(uint(index));
}

void tarvMainWindow::setTxHfSw(int index)
{
    if (DeviceManagerAbstract* h = hub(); h && index >= 0)
        h->setTxAntSw(uint(index));
}

void tarvMainWindow::setRxVhfSw(int index)
{
    if (DeviceManagerAbstract* h = hub(); h && index >= 0)
        h->setRxVhfAntSw(uint(index));
}

void tarvMainWindow::setTxVhfSw(int index)
{
    if (DeviceManagerAbstract* h = hub(); h && index >= 0)
        h->setTxVhfAntSw(uint(index));
}

void tarvMainWindow::rxAntSwitch(uint index)
{
    AntSwitcher::instance()->setRxHfIndex(int(index));
}

void tarvMainWindow::txAntSwitch(uint index)
{
    AntSwitcher::instance()->setTxHfIndex(int(index));
}

void tarvMainWindow::panelRxAntSwitch()
{
    AntSwitcher::instance()->switchRxAnt();
}

void tarvMainWindow::setCwKey(uint transmitter, uint source, bool state)
{
    m_cmd->cwKey(transmitter, source, state);
}

void tarvMainWindow::onCwDashDot(uint transceiver, bool dash, bool dot)
{
    // Same source number as in onCwKey; only the overload differs, with separate dash and dot here
    // and a single key state there.
    CwKeyControl::instance()->setKey(transceiver, 2, dash, dot);
}

void tarvMainWindow::onCwKey(uint transceiver, bool key)
{
    CwKeyControl::instance()->setKey(transceiver, 2, key);
}

// The argument is ignored and the warning is worked out afresh from the windows. Without a device,
// or with one that has no transmit channel, the indicator keeps its last state.
void tarvMainWindow::onCwWarning(uint)
{
    DeviceFunctionsAbstract* f = functions();
    if (!f || f->txMaxChannel() == 0)
        return;
    if (m_receivers.isEmpty()) {
        m_cwWarning->setEnable(false);
        return;
    }
    // The first window alone, or every window while the second receiver is
    // on.
    bool warn = m_receivers.first()->isCwWarning();
    // On a device with a single receive channel the second-receiver button is not consulted, even
    // if it is checked.
    if (f->rxMaxChannel() != 1 && m_rx2Enabled->isChecked()) {
        for (tarvReceiverWindow* window : std::as_const(m_receivers))
            warn = warn || window->isCwWarning();
    }
    m_cwWarning->setEnable(warn);
}

void tarvMainWindow::setShowCwWarning(bool on)
{
    // Sets the indicator directly; the next onCwWarning can overwrite it.
    m_cwWarning->setEnable(on);
}

void tarvMainWindow::setSampleRate(double rate)
{
    // Each panorama takes the new width and the window pushes its state
    // again, as the device starts over at the new rate.
    for (tarvReceiverWindow* window : std::as_const(m_receivers)) {
        window->setSampleRate(rate);
        window->setStart();
    }
    // The skimmer link and the IQ streams convert from the rate the device
    // really writes to them.
    DeviceFunctionsAbstract* f = functions();
    if (f && m_skimmer)
        m_skimmer->setSampleRateDev(f->getCurrentSampleRateRX());
    m_bandScope->init();
    // The rate reported by the device is used here, not the argument. With no device the earlier
    // value stays.
    if (f)
        TciManager::instance().trxState().setSampleRate(f->getCurrentSampleRateRX());
}

void tarvMainWindow::setActiveReceiversFromManager(uint count)
{
    // Other counts, 0 included, leave the button alone.
    if (count != 1 && count != 2)
        return;
    const bool two = count == 2;
    if (m_rx2Enabled->isChecked() != two)
        m_rx2Enabled->setChecked(two);
}

void tarvMainWindow::updateEiBi()
{
    // The schedule goes to the transceiver windows' panoramas.
    if (!m_eibi)
        return;
    const QList<Station> stations = m_eibi->stationsList();
    for (tarvReceiverWindow* window : std::as_const(m_receivers))
        window->setEiBiList(stations);
}

void tarvMainWindow::changedQsy(quint32 transceiver, double hz)
{
    // The skimmer is optional; without one the frequency is simply dropped.
    if (m_skimmer)
        m_skimmer->setQsy(transceiver, hz);
}

void tarvMainWindow::setSkimmerFreq(quint32 transceiver, double hz)
{
    if (m_skimmer)
        m_skimmer->setCentralFreq(transceiver, hz);
}

// Number pad entry reaches the first window only, and does nothing when there is none.
void tarvMainWindow::setVfoAFromNumPad(double hz)
{
    if (!m_receivers.isEmpty())
        m_receivers.first()->setVfoAFromNuPad(hz);
}

void tarvMainWindow::setVfoBFromNumPad(double hz)
{
    if (!m_receivers.isEmpty())
        m_receivers.first()->setVfoBFromNuPad(hz);
}
