// MainWindowTZ5: function keys, their functions, the settings group, the
// window's own labels and clock, the panorama, the docks and the knob steps.
#include "MainWindowTZ5.h"

#include "CentralWidgetTZ5.h"
#include "CheckedConnect.h"
#include "DeviceManagerAbstract.h"
#include "KeyControl.h"
#include "KnobControl.h"
#include "ManagerLoader.h"
#include "MemoryPanel.h"
#include "MicSync.h"
#include "Panorama.h"
#include "Scale.h"
#include "SenderKeyToSystem.h"
#include "SettingsControlTZ5.h"
#include "SmeterTZ5.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDateTime>
#include <QDockWidget>
#include <QMenu>
#include <QSettings>
#include <QTableWidget>

#include <cmath>

namespace {

struct FunctionText
{
    const char* action;  // in the key's menu
    const char* caption; // on the key; null: an icon
    const char* icon;
};

// Indexed by MainWindowTZ5::FunctionID.
const FunctionText kFunctions[MainWindowTZ5::FunctionCount] = {
    {"OFF", "OFF", nullptr},
    {"START / STOP", "START", nullptr},
    {"SHOW EiBi", "EiBi", nullptr},
    {"QMEM BACKWARD", "<QMEM", nullptr},
    {"QMEM FORWARD", "QMEM>", nullptr},
    {"RX ANT SWITCH", "RX ANT", nullptr},
    {"TX ANT SWITCH", "TX ANT", nullptr},
    {"RX A1", "RX A1", nullptr},
    {"RX A2", "RX A2", nullptr},
    {"RX A3", "RX A3", nullptr},
    {"RX A4", "RX A4", nullptr},
    {"CW SKIMMER", "SKM", nullptr},
    {"BAND SCOPE", "BS", nullptr},
    {"KEYBOARD", nullptr, "://resource/mainWindowTZ5/minikeyboard.png"},
    {"SPEAKER", nullptr, "://resource/mainWindowTZ5/speaker.png"},
    {"WINDOWS MUTE", nullptr, "://resource/mainWindowTZ5/sys_volume_mute.png"},
    {"WINDOWS VOLUME+", nullptr, "://resource/mainWindowTZ5/sys_volume_add.png"},
    {"WINDOWS VOLUME-", nullptr, "://resource/mainWindowTZ5/sys_volume_sub.png"},
    {"PROFILES", "PROF.", nullptr},
    {"APF", "APF", nullptr},
    {"NF+", "NF+", nullptr},
    {"NF-", "NF-", nullptr},
    {"NF NEXT", "NF>", nullptr},
};

// What a fresh installation gives pbF1..pbF10.
const MainWindowTZ5::FunctionID kDefaultFunctions[MainWindowTZ5::KeyCount] = {
    MainWindowTZ5::StartStop,   MainWindowTZ5::BandScope,   MainWindowTZ5::QMemBackward, MainWindowTZ5::QMemForward,
    MainWindowTZ5::RxAntSwitch, MainWindowTZ5::TxAntSwitch, MainWindowTZ5::ShowEiBi,     MainWindowTZ5::Off,
    MainWindowTZ5::WindowsMute, MainWindowTZ5::Keyboard,
};

// The broadcast-schedule request sent next; inverted after every request.
bool g_eibiToggle = true;

} // namespace

// ---------------------------------------------------------------------------
// Function keys

void MainWindowTZ5::initMenu()
{
    for (int k = 0; k < KeyCount; ++k)
        m_menus.append(createMenu());
    for (int k = 0; k < KeyCount; ++k)
        m_keys.at(k)->setMenu(m_menus.at(k));
}

QMenu* MainWindowTZ5::createMenu()
{
    QFont menuFont = font();
    menuFont.setPointSize(16);
    auto* menu = new QMenu;
    menu->setFont(menuFont);
    menu->setStyleSheet(qApp->styleSheet());
    const ActionsGroup record = createActions();
    m_groups.append(record);
    for (QAction* action : record.actions)
        menu->addAction(action);
    return menu;
}

MainWindowTZ5::ActionsGroup MainWindowTZ5::createActions()
{
    ActionsGroup record;
    record.group = new QActionGroup(nullptr);
    record.group->setExclusive(true);
    for (int id = 0; id < FunctionCount; ++id) {
        auto* action = new QAction(QString::fromLatin1(kFunctions[id].action), nullptr);
        action->setCheckable(true);
        action->setChecked(id == Off);
        record.group->addAction(action);
        record.actions.append(action);
    }
    CHECKED_CONNECT(record.group, SIGNAL(triggered(QAction*)), this, SLOT(doFunction(QAction*)));
    return record;
}

int MainWindowTZ5::actionToId(int groupId, QAction* action) const
{
    if (groupId < 0 || groupId >= m_groups.size())
        return -1;
    return m_groups.at(groupId).actions.indexOf(action);
}

int MainWindowTZ5::getButtonId(QActionGroup* group) const
{
    for (int k = 0; k < m_groups.size(); ++k) {
        if (m_groups.at(k).group == group)
            return k;
    }
    return -1;
}

int MainWindowTZ5::getCurrentFunction(int groupId) const
{
    if (groupId < 0 || groupId >= m_groups.size())
        return -1;
    return actionToId(groupId, m_groups.at(groupId).group->checkedAction());
}

void MainWindowTZ5::doFunction(QAction* action)
{
    const int k = getButtonId(qobject_cast<QActionGroup*>(sender()));
    if (k < 0)
        return;
    setFunctionName(actionToId(k, action), m_keys.value(k));
}

void MainWindowTZ5::doFunction(int groupId, MainWindowTZ5::FunctionID function)
{
    if (groupId < 0 || groupId >= m_groups.size() || function < 0 || function >= FunctionCount)
        return;
    m_groups.at(groupId).actions.at(function)->setChecked(true);
    setFunctionName(function, m_keys.value(groupId));
}

void MainWindowTZ5::setFunctionName(int function, QPushButton* button)
{
    if (!button)
        return;
    button->setText(QString());
    button->setIcon(QIcon());
    if (function < 0 || function >= FunctionCount || function == Off) {
        button->setText(QStringLiteral("OFF"));
        return;
    }
    const FunctionText& f = kFunctions[function];
    if (f.caption)
        button->setText(QString::fromLatin1(f.caption));
    else
        button->setIcon(QIcon(QString::fromLatin1(f.icon)));
}

bool MainWindowTZ5::transmitting() const
{
    return m_central->pbTXMode->isChecked() || m_central->pbTXTune->isChecked();
}

void MainWindowTZ5::executeFunction(MainWindowTZ5::FunctionID function, bool state)
{
    const int id = function;
    if (id <= Off || id > 2 * FunctionCount - 1 || id == FunctionCount)
        return;
    const bool second = id > FunctionCount;
    const int f = second ? id - FunctionCount : id;
    const quint32 t = KeyControl::instance()->rx2Tune() ? 1 : 0;
    DeviceManagerAbstract* hub = manager();

    // Every toggling or stepping function acts on the press only: the panel
    // reports the release of a key as well.
    switch (f) {
    case StartStop:
        if (state && !transmitting())
            emit switchStart();
        break;
    case ShowEiBi:
        showEiBi(state);
        break;
    case QMemBackward:
        if (!transmitting() && state && !hub->lock(0))
            emit hub->qMemUndo(0);
        break;
    case QMemForward:
        if (!transmitting() && state && !hub->lock(0))
            emit hub->qMemRedo(0);
        break;
    case RxAntSwitch:
        if (!transmitting() && state)
            m_central->switchRxAnt();
        break;
    case TxAntSwitch:
        if (!transmitting() && state)
            m_central->switchTxAnt();
        break;
    // A second call on the antenna in use switches back to the one before,
    // so the release must not undo the press.
    case RxA1:
        if (state)
            m_central->setRxA1();
        break;
    case RxA2:
        if (state)
            m_central->setRxA2();
        break;
    case RxA3:
        if (state)
            m_central->setRxA3();
        break;
    case RxA4:
        if (state)
            m_central->setRxA4();
        break;
    case BandScope:
        if (!state)
            break;
        if (!second)
            emit hub->bandScopeSw();
        else if (hub->bandScope())
            hub->setBandScopeControl(!hub->bandScopeControl());
        break;
    case Speaker:
        if (state && m_central->pbSpeaker->isEnabled())
            m_central->pbSpeaker->toggle();
        break;
    case WindowsMute:
        if (state)
            SenderKeyToSystem::instance()->sendVolumeMute();
        break;
    case WindowsVolumeUp:
        if (state)
            SenderKeyToSystem::instance()->sendVolumeUp();
        break;
    case WindowsVolumeDown:
        if (state)
            SenderKeyToSystem::instance()->sendVolumeDown();
        break;
    case Profiles:
        if (state)
            showProfiles();
        break;
    case Apf:
        if (state)
            emit switchApfChanged(t);
        break;
    case NfAdd:
        if (state)
            emit nfAddChanged(t);
        break;
    case NfRemove:
        if (state)
            emit nfRemoveChanged(t);
        break;
    case NfNext:
        if (state)
            emit nfSwitchChanged(t);
        break;
    default: // CwSkimmer, Keyboard
        break;
    }
}

// ---------------------------------------------------------------------------
// Single-function slots

void MainWindowTZ5::setStart(bool state)
{
    if (state)
        pbPower->toggle();
}

void MainWindowTZ5::setSql(bool state)
{
    if (state)
        m_central->pbSql->toggle();
}

void MainWindowTZ5::setVox(bool state)
{
    if (state)
        m_central->pbVox->toggle();
}

void MainWindowTZ5::showEQ(bool state)
{
    if (!state)
        return;
    QStackedWidget* pages = m_central->swFunctions;
    if (!pages->isVisible()) {
        pages->setCurrentIndex(1);
        pages->show();
    } else if (pages->currentIndex() == 1) {
        pages->setCurrentIndex(2);
    } else {
        pages->hide();
    }
}

void MainWindowTZ5::recIQ(bool state)
{
    if (state)
        emit manager()->recIQtoGUI(0, true);
}

void MainWindowTZ5::showEiBi(bool state)
{
    if (!state)
        return;
    emit manager()->eibiShow(0, g_eibiToggle);
    g_eibiToggle = !g_eibiToggle;
}

void MainWindowTZ5::wpmAdd(bool) {}
void MainWindowTZ5::wpmSub(bool) {}
void MainWindowTZ5::cwSkimmer(bool) {}

void MainWindowTZ5::ritReset(bool state)
{
    if (state)
        manager()->setRitOffset(0, 0.0);
}

void MainWindowTZ5::xitReset(bool state)
{
    if (state)
        manager()->setXitOffset(0, 0.0);
}

void MainWindowTZ5::qmemUndo(bool state)
{
    if (state && !manager()->lock(0))
        emit manager()->qMemUndo(0);
}

void MainWindowTZ5::qmemRedo(bool state)
{
    if (state && !manager()->lock(0))
        emit manager()->qMemRedo(0);
}

void MainWindowTZ5::rxAntSw(bool state)
{
    if (state && !transmitting())
        m_central->switchRxAnt();
}

void MainWindowTZ5::txAntSw(bool state)
{
    if (state)
        m_central->switchTxAnt();
}

void MainWindowTZ5::micSw(bool state)
{
    if (state)
        emit manager()->micSw();
}

void MainWindowTZ5::rxEqValueChanged(int value)
{
    const int index = m_rxEqSliders.indexOf(qobject_cast<QSlider*>(sender()));
    if (index >= 0)
        manager()->setRxEqLevel(0, uint(index), value);
}

void MainWindowTZ5::setRxEqLevel(uint tranceiver, uint index, double level)
{
    if (tranceiver != 0 || index >= uint(m_rxEqSliders.size()))
        return;
    m_rxEqSliders.at(int(index))->setValue(int(level));
}

// ---------------------------------------------------------------------------
// Settings

void MainWindowTZ5::writeSettings(QSettings* settings)
{
    settings->beginGroup(QStringLiteral("GuiTZ5"));
    settings->setValue(QStringLiteral("WinState"), m_central->saveState(0));
    settings->setValue(QStringLiteral("RxAfterTune"), m_central->pbRXAfterTune->isChecked());
    settings->beginGroup(QStringLiteral("FunctionsTZ5"));
    for (int k = 0; k < KeyCount; ++k)
        settings->setValue(QStringLiteral("Function%1").arg(k), k < m_groups.size() ? getCurrentFunction(k) : -1);
    settings->endGroup();
    m_settingsControl->writeSettings(settings);
    settings->endGroup();
}

void MainWindowTZ5::readSettings(QSettings* settings)
{
    settings->beginGroup(QStringLiteral("GuiTZ5"));
    const QVariant state = settings->value(QStringLiteral("WinState"));
    if (state.isValid())
        m_central->restoreState(state.toByteArray(), 0);
    m_central->pbRXAfterTune->setChecked(settings->value(QStringLiteral("RxAfterTune"), true).toBool());
    settings->beginGroup(QStringLiteral("FunctionsTZ5"));
    for (int k = 0; k < KeyCount; ++k) {
        bool ok = false;
        const int id = settings->value(QStringLiteral("Function%1").arg(k), int(kDefaultFunctions[k])).toInt(&ok);
        doFunction(k, ok && id >= 0 && id < FunctionCount ? FunctionID(id) : kDefaultFunctions[k]);
    }
    settings->endGroup();
    m_settingsControl->readSettings(settings);
    m_central->readSettings(settings);
    settings->endGroup();
    setMainVolume(manager()->mainVolume());
    m_central->pbMicAgc->setChecked(manager()->micAgc());
}

// ---------------------------------------------------------------------------
// Labels and clock

void MainWindowTZ5::setCurrentVfoStep(int index)
{
    static const char* const texts[] = {"STEP: AUTO", "STEP: 1 Hz", "STEP: 10 Hz", "STEP: 50 Hz", "STEP: 100 Hz"};
    if (index >= 0 && index < 5)
        m_central->lbStep->setText(QString::fromLatin1(texts[index]));
    if (m_panorama) {
        for (int channel = 0; channel < 2; ++channel)
            m_panorama->setRoundFreq(channel, KnobControl::instance()->currentStep());
    }
}

void MainWindowTZ5::showFilterWidth(double low, double high)
{
    const int mode = m_central->cbMode->currentIndex();
    const bool oneSided = mode == 3 || mode == 4 || mode == 9 || mode == 10;
    const double width = oneSided ? qMax(std::fabs(low), std::fabs(high)) : std::fabs(low) + std::fabs(high);
    const QString prefix = manager()->userFilter(0) ? tr("FLTR U: ") : tr("FLTR: ");
    if (width < 1000)
        m_central->lbFilter->setText(prefix + QString::number(int(width)) + tr(" Hz"));
    else
        m_central->lbFilter->setText(prefix + QStringLiteral("%1").arg(width / 1000, 0, 'f', 1) + tr(" kHz"));
}

void MainWindowTZ5::changedBandFilter(double low, double high)
{
    manager()->setFilter(0, low, high);
    showFilterWidth(low, high);
}

void MainWindowTZ5::setDrive(uint tranceiver, double value)
{
    if (tranceiver != 0)
        return;
    m_central->lbPower->setText(QStringLiteral("PWR: ") + QString::number(qRound(value * 100)) + QStringLiteral(" %"));
}

void MainWindowTZ5::postInit()
{
    setDrive(0, manager()->drive(0));
    m_settingsControl->micIdChanged(0, MicSync::instance()->current());
}

void MainWindowTZ5::timerEvent(QTimerEvent*)
{
    const QDateTime now = QDateTime::currentDateTime();
    m_central->lbTime->setText(now.toUTC().toString(QStringLiteral("hh:mm")) + QStringLiteral(" UTC  ") +
                               now.toString(QStringLiteral("hh:mm")) + QStringLiteral(" LOC"));
    lbDate->setText(now.toString(QStringLiteral("dd/MM/yyyy")));
}

// ---------------------------------------------------------------------------
// Panorama

void MainWindowTZ5::showVhf(double freq)
{
    const bool vhf = freq >= 60000000.0;
    m_meter->setVhf(vhf);
    m_central->antSwitchControl()->setVhf(vhf);
}

void MainWindowTZ5::setPanorama2(QWidget* widget, Panorama* panorama)
{
    if (!widget)
        return;
    m_panorama = panorama;
    if (!panorama)
        return;
    m_panoramaConnections << connect(panorama, SIGNAL(changedVfoA(double)), this, SLOT(setVfoA(double)))
                          << connect(panorama, SIGNAL(changedVfoB(double)), this, SLOT(setVfoB(double)))
                          << connect(panorama, SIGNAL(changedCenterFreq(double)), this, SLOT(changedCenterFreq(double)))
                          << connect(panorama, SIGNAL(changedFilterA(double)), this, SLOT(changedFilterA(double)))
                          << connect(panorama, SIGNAL(changedBandFilterA(double, double)), this,
                                     SLOT(changedBandFilter(double, double)))
                          << connect(panorama, SIGNAL(changedRitValue(int)), this, SLOT(changedRitOffset(int)))
                          << connect(panorama, SIGNAL(changedXitValue(int)), this, SLOT(changedXitOffset(int)));
    m_lent.take(widget);
    m_central->gridLayout_57->addWidget(widget, 2, 0, 1, 1);
    panorama->updateTextures();
    panorama->setBigMode();
    manager()->m_powerButton = pbPower;
    const double f = panorama->centerFreq() + panorama->filterAFreq();
    m_scaleA->setFreq(f);
    showVhf(f);
    QTableWidget* table = MemoryPanel::instance()->table();
    m_lent.take(table);
    m_central->gridLayout_63->addWidget(table, 0, 0, 1, 1);
    table->setColumnWidth(0, 180);
    table->setColumnWidth(1, 80);
    m_meter->setWork(true);
}

void MainWindowTZ5::setPanorama(Panorama* panorama)
{
    m_meter->setWork(false);
    m_panorama = panorama;
    if (panorama) {
        for (const QMetaObject::Connection& c : qAsConst(m_panoramaConnections))
            disconnect(c);
        m_panoramaConnections.clear();
        m_lent.take(panorama);
        m_central->gridLayout_57->addWidget(panorama, 2, 0, 1, 1);
        panorama->updateTextures();
        manager()->m_powerButton = pbPower;
        const double f = panorama->centerFreq() + panorama->filterAFreq();
        m_scaleA->setFreq(f);
        showVhf(f);
    }
    activateWindow();
}

void MainWindowTZ5::removePanorama()
{
    if (m_panorama) {
        m_bandScopeDock->setAllowedAreas(Qt::BottomDockWidgetArea);
        disconnect(m_panorama, SIGNAL(changedVfoA(double)), this, SLOT(setVfoA(double)));
        disconnect(m_panorama, SIGNAL(changedVfoB(double)), this, SLOT(setVfoB(double)));
        disconnect(m_panorama, SIGNAL(changedCenterFreq(double)), this, SLOT(changedCenterFreq(double)));
        disconnect(m_panorama, SIGNAL(changedFilterA(double)), this, SLOT(changedFilterA(double)));
        disconnect(m_panorama, SIGNAL(changedBandFilterA(double, double)), this, SLOT(changedBandFilter(double, double)));
        disconnect(m_panorama, SIGNAL(changedRitValue(int)), this, SLOT(changedRitOffset(int)));
        disconnect(m_panorama, SIGNAL(changedXitValue(int)), this, SLOT(changedXitOffset(int)));
    }
    m_panorama = nullptr;
}

void MainWindowTZ5::setVfoA(double freq)
{
    m_scaleA->setFreq(freq);
    showVhf(freq);
}

void MainWindowTZ5::setVfoB(double freq)
{
    m_scaleB->setFreq(freq);
    manager()->setVfo(0, 1, freq);
}

void MainWindowTZ5::changedCenterFreq(double freq) { manager()->setOsc(0, freq); }
void MainWindowTZ5::changedFilterA(double freq) { manager()->setRxIF(0, freq); }
void MainWindowTZ5::changedRitOffset(int value) { manager()->setRitOffset(0, double(value)); }
void MainWindowTZ5::changedXitOffset(int value) { manager()->setXitOffset(0, double(value)); }

// ---------------------------------------------------------------------------
// Docks, scales and events

void MainWindowTZ5::setTxProc(QDockWidget* dock)
{
    if (!dock)
        return;
    m_lent.take(dock);
    m_central->addDockWidget(Qt::BottomDockWidgetArea, dock);
}

void MainWindowTZ5::setBandScopeDock(QWidget* widget, QByteArray)
{
    m_lent.take(widget);
    m_bandScopeDock->setWidget(widget);
}

void MainWindowTZ5::removeBandScopeDock() { m_bandScopeDock->setFloating(false); }

void MainWindowTZ5::showBandScope(bool visible) { m_bandScopeDock->setVisible(visible); }

void MainWindowTZ5::switchBandScope() { emit manager()->bandScopeSw(); }

bool MainWindowTZ5::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_bandScopeDock && event->type() == QEvent::Close)
        emit manager()->bandScopeSw();
    return false;
}

void MainWindowTZ5::placeScales()
{
    m_scaleA->resize(m_central->wgtScale->size());
    m_scaleB->resize(m_central->wgtScale_2->size());
}

void MainWindowTZ5::showEvent(QShowEvent*) { placeScales(); }

void MainWindowTZ5::resizeEvent(QResizeEvent*)
{
    placeScales();
    m_meter->update();
}

void MainWindowTZ5::setSMeter(SMeter* meter) { m_sMeter = meter; }

// ---------------------------------------------------------------------------
// Knob steps

bool MainWindowTZ5::onShownPage(const QWidget* widget) const
{
    const QStackedWidget* pages = m_central->swFunctions;
    const QWidget* page = pages->currentWidget();
    return pages->isVisible() && page && page->isAncestorOf(widget);
}

// A knob step changes a value of a settings page only while that page is
// on screen: the user sees what the knob turns.
void MainWindowTZ5::onStepsVOX(int steps)
{
    if (onShownPage(m_central->slVoxThrMic1))
        m_central->setStepVoxThreshold(steps);
}

void MainWindowTZ5::onStepsCOMP(int steps)
{
    if (onShownPage(m_central->slCompress))
        m_central->slCompress->setValue(m_central->slCompress->value() + steps);
}

void MainWindowTZ5::onStepsNB1(int steps)
{
    if (onShownPage(m_central->slNb1Threshold))
        m_central->slNb1Threshold->setValue(m_central->slNb1Threshold->value() + 5 * steps);
}

void MainWindowTZ5::onStepsNB2(int steps)
{
    if (onShownPage(m_central->slNb2Threshold))
        m_central->slNb2Threshold->setValue(m_central->slNb2Threshold->value() + 5 * steps);
}

// ---------------------------------------------------------------------------
// Power key, locks and meter

void MainWindowTZ5::setPower(bool state)
{
    disconnect(pbPower, SIGNAL(toggled(bool)), this, SLOT(startChanged(bool)));
    pbPower->setChecked(state);
    CHECKED_CONNECT(pbPower, SIGNAL(toggled(bool)), this, SLOT(startChanged(bool)));
    if (state) {
        DeviceManagerAbstract* hub = manager();
        hub->setComp(m_central->pbComp->isChecked());
        hub->setRxEq(0, m_central->pbRXEQ->isChecked());
        hub->setTxEq(0, m_central->pbTXEQ->isChecked());
    }
}

void MainWindowTZ5::moxLockChanged(uint transceiver, bool state)
{
    if (transceiver == 0)
        m_central->pbTXMode->setEnabled(state);
}

void MainWindowTZ5::tunLockChanged(uint transceiver, bool state)
{
    if (transceiver == 0)
        m_central->pbTXTune->setEnabled(state);
}

void MainWindowTZ5::needRepaint() { m_meter->setSmeter(-140.0); }
void MainWindowTZ5::setVhfLna(bool state) { m_meter->setVhfLna(state); }
void MainWindowTZ5::showBothPowerMeters(bool state) { m_meter->showBothPowerMeters(state); }
void MainWindowTZ5::switchFullScreenMode() { emit switchFullscreenMode(); }

// ---------------------------------------------------------------------------
// Forwarders and accessors

void MainWindowTZ5::setActiveProfile(QString name) { m_central->setActiveProfile(name); }
void MainWindowTZ5::addProfile(QString name) { m_central->addProfile(name); }
void MainWindowTZ5::removeProfile(QString name) { m_central->removeProfile(name); }
void MainWindowTZ5::selectProfile(QString name) { m_central->selectProfile(name); }
void MainWindowTZ5::setConnectSignals() { m_central->setConnectSignals(); }
void MainWindowTZ5::setDisconnectSignals() { m_central->setDisconnectSignals(); }

QPushButton* MainWindowTZ5::pWfmStereoButton() const { return m_central->pbRxWfmStereo; }
QPushButton* MainWindowTZ5::pPcSoundButton() const { return m_central->pbPcSound; }
QPushButton* MainWindowTZ5::pSdrSoundButton() const { return m_central->pbSdrSound; }
QPushButton* MainWindowTZ5::pSpeakerButton() const { return m_central->pbSpeaker; }
QSlider* MainWindowTZ5::pTunePower() const { return m_central->slTunePower; }
QPushButton* MainWindowTZ5::pSaveDriveButton() const { return m_central->pbSaveDrive; }
QPushButton* MainWindowTZ5::pRxAfterTunedButton() const { return m_central->pbRXAfterTune; }
