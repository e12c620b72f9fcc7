// The settings of the main window and of the components it hands the open
// settings file to. Everything that depends on the device lives in a group
// named after the current device plug-in; antennas, keys, audio routes and
// TCI are shared by all devices.

#include "tarvMainWindow.h"

#include "AntSaver.h"
#include "AntSwitcher.h"
#include "AtuControlVX.h"
#include "AudioServer.h"
#include "CwCoreAbstract.h"
#include "tarvCommand.h"
#include "CatLoader.h"
#include "CheckedConnect.h"
#include "Common.h"
#include "DeviceControl.h"
#include "DeviceFunctionsAbstract.h"
#include "DeviceManagerAbstract.h"
#include "DriveControl.h"
#include "FreeTx.h"
#include "IqRecorder.h"
#include "IqServer.h"
#include "KeyControl.h"
#include "KeySequence.h"
#include "KnobControl.h"
#include "LineOutManager.h"
#include "MemoryPanel.h"
#include "ProfileManager.h"
#include "PultexLoader.h"
#include "QtWait.h"
#include "SafeSave.h"
#include "SettingsBackup.h"
#include "SoundOut.h"
#include "SkimmerControl.h"
#include "SyncControl.h"
#include "SpotServer.h"
#include "Futures.h"
#include "TarvDockWidget.h"
#include "TarvSlider.h"
#include "TarvWarning.h"
#include "TciManager.h"
#include "TciTrxState.h"
#include "TestSeam.h"
#include "VacManager.h"
#include "tarvBandScope.h"
#include "tarvOptions.h"
#include "tarvReceiverWindow.h"
#include "RadioNotchFilterControl.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTimer>
#include <QWidgetAction>

#include <chrono>
#include <memory>

namespace {

// An integer key within [min, max]; `fallback` when missing, out of range or
// not a number.
int boundedInt(const QSettings& settings, const QString& key, int min, int max, int fallback)
{
    // A missing key gives an invalid variant, whose toInt() clears `ok` just as a text that is no
    // number does.
    bool ok = false;
    const int value = settings.value(key).toInt(&ok);
    // The fallback is returned unchecked, so it may lie outside the range. An empty range always
    // gives it: with no preamplifier steps readMainWindow() asks for 0 to -1 and gets 0, and a
    // ViewMode of 7 against -1 to 3 comes back as -1.
    return ok && value >= min && value <= max ? value : fallback;
}

// The profile name as stored: UTF-8 when it reads as UTF-8, else Latin-1
// (the files of earlier versions), up to the first zero byte.
QString profileName(QByteArray bytes)
{
    // Cut before decoding, so that bytes behind the zero have no say in which encoding is chosen.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 ? text : QString::fromLatin1(bytes);
}

} // namespace

// The group is chosen by m_currentDevice, the window's own copy of the index, and not by what the
// device control reports at the moment; loadSettings() relies on that while it changes devices. An
// empty name (no device control, or an index outside the list) tells the callers to open no group,
// and the device's keys then lie at the top level of the file.
QString tarvMainWindow::deviceGroup() const
{
    const QStringList devices = m_deviceControl ? m_deviceControl->devices() : QStringList();
    return m_currentDevice >= 0 && m_currentDevice < devices.size() ? devices.at(m_currentDevice) : QString();
}

// Refits the window to device `f`. The order matters: the old device's settings are saved while
// m_currentDevice still names it, then the index moves on, the controls and counts are rebuilt
// from `f`, and only at the end are the new device's settings read into them. With `save` false
// nothing of the old device is written.
void tarvMainWindow::loadSettings(DeviceFunctionsAbstract* f, bool save)
{
    // A null `f` leaves the window, the limits and the settings exactly as they were.
    if (!f)
        return;
    Kestrova::TciTrxState& tci = TciManager::instance().trxState();
    tci.setTrxCount(f->rxMaxChannel());
    // Only the first entry of the list sets the tuning limits. With an empty list the TCI state
    // and the sync service keep the limits they had.
    const QList<DeviceFunctionsAbstract::GlobalBand> bands = f->listBands();
    if (!bands.isEmpty()) {
        tci.setVfoLimits(static_cast<long long>(bands.first().begin), static_cast<long long>(bands.first().end));
        // Nor may the synchronisation service tune beyond the radio.
        SyncControl::instance()->setFrequencyLimits(double(bands.first().begin), double(bands.first().end));
    }
    tci.setReceiveOnly(f->txMaxChannel() == 0);
    // The rate the radio streams IQ at, not the panorama's shown width: the
    // TCI streams resample from it.
    tci.setSampleRate(f->getCurrentSampleRateRX());
    IqServer::instance()->setReceivers(f->rxMaxChannel());
    AudioServer::instance()->setReceivers(f->rxMaxChannel());
    // Hidden while it is refitted to another device (a window not shown yet
    // is left alone).
    if (isVisible())
        hide();
    if (save) {
        // writeMainWindow() stores m_viewMode and does not ask the window for its state, so the
        // member has to be brought up to date before the write.
        m_viewMode = windowStateCode();
        writeSettings();
    }
    // Must stay behind the save above: deviceGroup() reads this index, and moving it earlier would
    // write the old device's values into the new device's group.
    m_currentDevice = m_deviceControl->currentDevice();

    // The preamplifier steps of this device.
    for (QAction* action : std::as_const(m_preampActions)) {
        m_preampMenu->removeAction(action);
        m_preampGroup->removeAction(action);
        // The actions are children of this window and would otherwise live until it closes, a
        // further set being added with each change of device.
        delete action;
    }
    // Without this the list would keep pointers to deleted actions, and readMainWindow() picks the
    // stored step out of it by index.
    m_preampActions.clear();
    m_rx2Widget->setVisible(f->rxMaxChannel() == 2);
    for (const QString& name : f->preamps()) {
        auto* action = new QAction(name, this);
        action->setStatusTip(name);
        action->setCheckable(true);
        // The position in this list is what readMainWindow() takes the stored "Preamp" number for,
        // so the actions must stay in the order of f->preamps().
        m_preampActions << action;
        m_preampMenu->addAction(action);
        m_preampGroup->addAction(action);
    }
    m_preampSliderAction->setVisible(f->variablePreamp());
    // Gives the group a checked step at once; readMainWindow() replaces it by the stored one.
    if (!m_preampActions.isEmpty())
        m_preampActions.first()->setChecked(true);

    // One more than the bands listed, the same count that the hub gets from setBands() below: 11
    // listed bands give 12. The two have to be changed together.
    AntSaver::instance()->setBandCount(uint(f->listAmatureBands().size()) + 1);
    m_bandScope->setFunctions(f);
    initReceivers(f);
    m_options->setBandScopeEnable(f->enabledBandScope());
    if (DeviceFunctionsAbstract* bound = m_deviceControl->deviceSupport()) {
        // "BS" drives the dock and the device only on a device with a band
        // scope; joined once whatever the number of device switches.
        const bool bandScope = bound->enabledBandScope();
        m_bandScopeButton->setVisible(bandScope);
        disconnect(m_bandScopeButton, SIGNAL(toggled(bool)), this, SLOT(setEnableBandScope(bool)));
        // Made before readSettings() is reached, so a stored "BandScopeEnable" that differs from
        // the button's state already calls the slot. On a device without a band scope the state is
        // still restored, but the slot is not called.
        if (bandScope)
            CHECKED_CONNECT(m_bandScopeButton, SIGNAL(toggled(bool)), this, SLOT(setEnableBandScope(bool)));
    }
    buildReceiversVolumeMenu();
    // The CAT and panel links and the sync client serve as many transceivers
    // as the device has.
    m_catLoader->setChannels(f->rxMaxChannel());
    m_pultexLoader->setChannels(f->rxMaxChannel());
    SyncControl::instance()->setReceivers(f->rxMaxChannel());
    // The hub learns the device's counts before the settings are read: its
    // setters refuse what lies beyond them (a second active receiver, a
    // third antenna), and a new count resets what was read under the old.
    if (DeviceManagerAbstract* h = hub()) {
        h->setTranceivers(f->rxMaxChannel());
        // A negative count is raised to 0 before the cast; as an unsigned number -1 would become
        // 4294967295.
        h->setRxAntCount(uint(qMax(0, f->rxAntSwCount())));
        h->setTxAntCount(uint(qMax(0, f->txAntSwCount())));
        h->setVhfRxAntCount(uint(qMax(0, f->rxVhfAntSwCount())));
        h->setVhfTxAntCount(uint(qMax(0, f->txVhfAntSwCount())));
        h->setPreampCount(uint(f->preamps().size()));
        h->setBands(uint(f->listAmatureBands().size()) + 1);
        h->setAgcCount(uint(f->listAgc().size()));
        h->setSampleRateCount(uint(f->sampleRates().size()));
        h->setSampleRateList(f->sampleRates());
        h->setExtCtrlBitCount(uint(qMax(0, f->extCtrlBits())));
    }
    // Last, because reading picks among the preamplifier actions, receivers and hub limits
    // prepared above.
    readSettings();
}

// The bare file name; readSettings() puts Common::settingsPath() in front of it. An empty
// m_settingsName stands for the default name.
QString tarvMainWindow::settingsFileName() const
{
    return m_settingsName.isEmpty() ? QStringLiteral("options.ini") : m_settingsName;
}

// Writes into whatever group the caller has open, so the keys end up under the device's name when
// there is one. readMainWindow() has to use the same keys and the same encodings, several of which
// are not the plain state of a control.
void tarvMainWindow::writeMainWindow(QSettings& settings)
{
    settings.beginGroup(QStringLiteral("MainWindow"));
    // An index of -1, no device, is stored as 0.
    settings.setValue(QStringLiteral("currentDevice"), qMax(0, m_deviceControl->currentDevice()));
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    // For a maximized or full-screen window size() would be that of the screen, so the size it
    // returns to is stored.
    settings.setValue(QStringLiteral("size"), isMaximized() || isFullScreen() ? normalGeometry().size() : size());
    settings.setValue(QStringLiteral("ViewMode"), m_viewMode);
    settings.setValue(QStringLiteral("VolumValue"), m_volume->value());
    settings.setValue(QStringLiteral("Mute"), m_mute->isChecked());
    settings.setValue(QStringLiteral("MonValue"), m_monitor->value());
    settings.setValue(QStringLiteral("Mon"), m_monitorButton->isChecked());
    settings.setValue(QStringLiteral("MonVac"), m_monVac->isChecked());
    settings.setValue(QStringLiteral("MonVoice"), m_monVoice->isChecked());
    settings.setValue(QStringLiteral("PA"), m_pa->isChecked());
    settings.setValue(QStringLiteral("Preamp"), checkedPreamp());
    settings.setValue(QStringLiteral("PreampValue"), m_preampSlider->value());
    // The stored value is the opposite of the box: a checked box writes false. readMainWindow()
    // turns it round again, and both ends must keep doing so.
    settings.setValue(QStringLiteral("SyncDrive"), !m_saveDrive->isChecked());
    settings.setValue(QStringLiteral("Orientation"), int(m_splitter->orientation()));
    // indexOf() gives -1 when no view is checked; on reading that is out of range and becomes view
    // 0.
    settings.setValue(QStringLiteral("ViewModeRx2"), m_rx2Actions.indexOf(m_rx2Group->checkedAction()));
    settings.setValue(QStringLiteral("ShowRx2"), m_rx2Enabled->isChecked());
    settings.setValue(QStringLiteral("BandScopeEnable"), m_bandScopeButton->isChecked());
    settings.setValue(QStringLiteral("MemPanelVisible"), m_memory->isChecked());
    settings.setValue(QStringLiteral("MainWinState"), m_items->saveState(0));
    // Despite the key's name, true means that the panel floats; readMainWindow() passes the value
    // to setFloating() unchanged.
    settings.setValue(QStringLiteral("memdocked"), m_dockMemory->isFloating());
    settings.setValue(QStringLiteral("memDockAread"), int(m_memoryArea));
    settings.setValue(QStringLiteral("MainSplitter"), m_splitter->saveState());
    // Called before endGroup(), so the keys of the memory panel and of the band scope lie inside
    // "MainWindow" and must be read there too.
    MemoryPanel::instance()->writeSettings(&settings);
    m_bandScope->writeSettings(&settings);
    settings.endGroup();
}

// The counterpart of writeMainWindow(), run inside the same device group. Values that are missing
// or out of range fall back to defaults, and the steps that matter to the radio are applied by
// direct calls, as a control that does not change its state announces nothing.
void tarvMainWindow::readMainWindow(QSettings& settings)
{
    settings.beginGroup(QStringLiteral("MainWindow"));
    // Without a stored geometry the window's own goes through the same
    // fitting to the screen, so that the next start puts it where this one did.
    const QByteArray geometry = settings.value(QStringLiteral("geometry")).toByteArray();
    restoreGeometry(geometry.isEmpty() ? saveGeometry() : geometry);
    const int viewMode = boundedInt(settings, QStringLiteral("ViewMode"), -1, 3, -1);
    // Mode 1 only leaves a note in m_restoreFullScreen and does not change the window here. Every
    // other mode hides the two buttons and clears the check of m_showNormal.
    if (viewMode == 1) {
        m_viewMode = 1;
        m_restoreFullScreen = true;
    } else {
        m_hide->hide();
        m_closeButton->hide();
        m_showNormal->setChecked(false);
        // Only 2 and 3 survive; -1 (missing or damaged) and 0 both become 0, which leaves the
        // window as restoreGeometry() put it.
        m_viewMode = viewMode == 2 || viewMode == 3 ? viewMode : 0;
        // The change of state waits a second on the event loop. With `this` as the context the
        // call is dropped if the window is gone by then.
        if (m_viewMode == 2)
            QTimer::singleShot(1000, this, &QWidget::showMaximized);
        else if (m_viewMode == 3)
            QTimer::singleShot(1000, this, &QWidget::showNormal);
    }
    m_volume->setValue(boundedInt(settings, QStringLiteral("VolumValue"), m_volume->minimum(), m_volume->maximum(),
                                  m_volume->maximum()));
    m_mute->setChecked(settings.value(QStringLiteral("Mute"), false).toBool());
    m_monitor->setValue(boundedInt(settings, QStringLiteral("MonValue"), m_monitor->minimum(), m_monitor->maximum(),
                                   m_monitor->maximum()));
    m_monitorButton->setChecked(settings.value(QStringLiteral("Mon"), false).toBool());
    m_monVac->setChecked(settings.value(QStringLiteral("MonVac"), true).toBool());
    m_monVoice->setChecked(settings.value(QStringLiteral("MonVoice"), true).toBool());
    m_pa->setChecked(settings.value(QStringLiteral("PA"), false).toBool());

    // A step stored beyond those the device now offers falls back to the first: with three steps a
    // stored 5 gives 0.
    const int preamp = boundedInt(settings, QStringLiteral("Preamp"), 0, int(m_preampActions.size()) - 1, 0);
    DeviceFunctionsAbstract* f = functions();
    if (!m_preampActions.isEmpty()) {
        m_preampActions.at(preamp)->setChecked(true);
        // setChecked() does not emit the action's triggered(), and the first step is already
        // checked by loadSettings(), so the step is applied by hand.
        changedPreamp(m_preampActions.at(preamp));
        m_preampSwitch->show();
        m_preampMenuButton->show();
    } else if (f) {
        // A device without fixed steps may still have a continuous preamplifier. The switch and
        // its menu button are then shown for the slider alone, and hidden when there is neither.
        const bool variable = f->variablePreamp();
        m_preampSwitch->setVisible(variable);
        m_preampMenuButton->setVisible(variable);
        if (variable)
            m_preampSlider->setValue(boundedInt(settings, QStringLiteral("PreampValue"), m_preampSlider->minimum(),
                                                m_preampSlider->maximum(), 0));
    }
    m_saveDrive->setChecked(!settings.value(QStringLiteral("SyncDrive"), true).toBool());
    // Also when the box stays as it was and so sends nothing.
    DriveControl::instance()->setSync(!m_saveDrive->isChecked());

    // With any other number of receivers the stored layout of the second one is left unread and
    // its controls stay as they are.
    if (f && f->rxMaxChannel() == 2) {
        // The numbers are those of Qt::Orientation, 1 for horizontal and 2 for vertical; anything
        // else gives vertical.
        const int orientation = boundedInt(settings, QStringLiteral("Orientation"), 1, 2, 2);
        m_splitter->setOrientation(orientation == 1 ? Qt::Horizontal : Qt::Vertical);
        // The fallback 0 is used as an index without a further check, so m_rx2Actions has to be
        // filled before this runs.
        const int view = boundedInt(settings, QStringLiteral("ViewModeRx2"), 0, int(m_rx2Actions.size()) - 1, 0);
        m_rx2Actions.at(view)->setChecked(true);
        changedViewModeRx2(m_rx2Actions.at(view));
        m_rx2Enabled->setChecked(settings.value(QStringLiteral("ShowRx2"), false).toBool());
        // Called with the box's state even if setChecked() changed nothing, so that the view
        // always follows the box.
        changedViewModeRx2(m_rx2Enabled->isChecked());
    }
    m_bandScopeButton->setChecked(settings.value(QStringLiteral("BandScopeEnable"), false).toBool());
    m_memory->setChecked(settings.value(QStringLiteral("MemPanelVisible"), false).toBool());
    // An empty state, as on a first start, keeps the layout the window was built with. The 0 has
    // to match the version given to saveState() in writeMainWindow(), as restoreState() refuses a
    // state of another version.
    const QByteArray state = settings.value(QStringLiteral("MainWinState")).toByteArray();
    if (!state.isEmpty())
        m_items->restoreState(state, 0);
    // 0xf covers the four dock area flags together. A stored 0 passes the range but names no area,
    // so it is turned into the right one, as is a 16 through the fallback.
    const int area = boundedInt(settings, QStringLiteral("memDockAread"), 0, 0xf, Qt::RightDockWidgetArea);
    m_memoryArea = Qt::DockWidgetArea(area == 0 ? int(Qt::RightDockWidgetArea) : area);
    m_dockMemory->setAllowedAreas(m_memoryArea);
    m_dockMemory->setFloating(settings.value(QStringLiteral("memdocked"), false).toBool());
    const QByteArray splitter = settings.value(QStringLiteral("MainSplitter")).toByteArray();
    if (!splitter.isEmpty())
        m_splitter->restoreState(splitter);
    MemoryPanel::instance()->readSettings(&settings);
    // Said once a run: the channels stay in the file as they are.
    static bool unshownTold = false;
    // The flag is static, so reading again for another device does not repeat the message. At most
    // five channels are named: of seven the first five are listed, followed by "...", while the
    // number in the text is still seven.
    const QStringList unshown = MemoryPanel::instance()->unshown();
    if (!unshown.isEmpty() && !unshownTold) {
        unshownTold = true;
        showMessage(tr("%n memory channel(s) in %1 cannot be shown and are kept in the file as they are: %2.",
                       nullptr, int(unshown.size()))
                        .arg(QDir::toNativeSeparators(MemoryPanel::basePath()),
                             unshown.mid(0, 5).join(QStringLiteral("; ")) +
                                 (unshown.size() > 5 ? QStringLiteral("; ...") : QString())));
    }
    m_bandScope->readSettings(&settings);
    settings.endGroup();
    // Comes last, when the geometry has been restored and the memory panel has been set floating
    // or docked.
    keepWindowsOnScreen();
}

// Writes everything in one pass: the device index in "Devices", then the device's own group, then
// the shared parts at the top level. readSettings() also runs this on a scratch file to learn the
// program's keys, so all that is stored must go into `settings` and nowhere else. A part moved
// across the endGroup() must be moved in readComponents() as well, or its old values are no longer
// found.
void tarvMainWindow::writeComponents(QSettings& settings)
{
    settings.beginGroup(QStringLiteral("Devices"));
    // 0 without any device, as read back at start.
    settings.setValue(QStringLiteral("currentDevice"), qMax(0, m_deviceControl->currentDevice()));
    settings.endGroup();
    // The same name decides on both beginGroup() and endGroup(), which keeps them paired; an
    // endGroup() too many would break the nesting for the shared parts.
    const QString group = deviceGroup();
    if (!group.isEmpty())
        settings.beginGroup(group);
    writeMainWindow(settings);
    RadioNotchFilterControl::instance()->writeSettings(&settings);
    for (tarvReceiverWindow* window : std::as_const(m_receivers))
        window->writeSettings(&settings);
    m_options->writeSettings(&settings);
    m_deviceControl->writeSettings(&settings);
    m_catLoader->writeSettings(&settings);
    m_futures->writeSettings(&settings);
    SyncControl::instance()->writeSettings(&settings);
    settings.setValue(QStringLiteral("GenTX"), FreeTx::getInstance()->isTx());
    // Stored as UTF-8 bytes, the form that profileName() tries first.
    settings.setValue(QStringLiteral("CurrentProfile"), m_profiles->current().toUtf8());
    if (!group.isEmpty())
        settings.endGroup();
    m_pultexLoader->writeSettings(&settings);
    AntSwitcher::instance()->writeSettings(&settings);
    AntSaver::instance()->writeSettings(&settings);
    // The skimmer control may not exist; its keys are then neither written here nor read in
    // readComponents().
    if (m_skimmer)
        m_skimmer->writeSettings(&settings);
    KeySequence::instance()->writeSettings(&settings);
    KnobControl::instance()->writeSettings(&settings);
    KeyControl::instance()->writeSettings(&settings);
    IqRecorder::instance()->writeSettings(&settings);
    SpotServer::instance()->writeSettings(&settings);
    SoundOut::instance()->saveState(settings);
    VacManager::instance()->saveState(settings);
    LineOutManager::instance()->saveState(settings);
    settings.setValue(QStringLiteral("atuState"), m_atuIndicator->state());
    TciManager::instance().writeSettings(&settings);
}

// Reads what writeComponents() wrote, group for group. The main window comes first because later
// steps use its controls: the receivers look at the box of the second receiver, and the end of the
// method passes the restored volumes on.
void tarvMainWindow::readComponents(QSettings& settings)
{
    const QString group = deviceGroup();
    if (!group.isEmpty())
        settings.beginGroup(group);
    readMainWindow(settings);
    RadioNotchFilterControl::instance()->readSettings(&settings);
    for (tarvReceiverWindow* window : std::as_const(m_receivers)) {
        window->readSettings(&settings);
        // A second receiver whose own settings say enabled is switched off again when the window's
        // box is off. This needs m_rx2Enabled as readMainWindow() has just restored it.
        if (window->trx() == 1 && !m_rx2Enabled->isChecked())
            window->setRxEnable(1, false);
    }
    // What the receivers read is fitted to the screen as it is now.
    keepWindowsOnScreen();
    m_options->readSettings(&settings);
    m_deviceControl->readSettings(&settings);
    m_catLoader->readSettings(&settings);
    m_futures->readSettings(&settings);
    SyncControl::instance()->readSettings(&settings);
    FreeTx::getInstance()->setTx(settings.value(QStringLiteral("GenTX"), false).toBool());
    m_profiles->setCurrent(profileName(settings.value(QStringLiteral("CurrentProfile")).toByteArray()));
    if (!group.isEmpty())
        settings.endGroup();
    // From here on the device group is closed, and the parts read are shared by all devices.
    m_pultexLoader->readSettings(&settings);
    AntSwitcher::instance()->readSettings(&settings);
    AntSaver::instance()->readSettings(&settings);
    if (m_skimmer)
        m_skimmer->readSettings(&settings);
    KeySequence::instance()->readSettings(&settings);
    KnobControl::instance()->readSettings(&settings);
    KeyControl::instance()->readSettings(&settings);
    IqRecorder::instance()->readSettings(&settings);
    SoundOut::instance()->restoreState(settings);
    VacManager::instance()->restoreState(settings);
    LineOutManager::instance()->restoreState(settings);
    m_atuIndicator->setState(settings.value(QStringLiteral("atuState"), false).toBool());
    // The TCI group is the program's, not a device's; with "enable" set the
    // server starts a little after this.
    // A TCI port that is taken when "enable" starts the server is told here.
    connect(&TciManager::instance(), &TciManager::startFailed, this, &tarvMainWindow::showMessage,
            Qt::UniqueConnection);
    // Stays behind the connect, so that a failure reported during this very call still reaches
    // showMessage(). The unique connection keeps the message single although this method runs
    // again with each change of device.
    TciManager::instance().readSettings(&settings);
    SpotServer::instance()->readSettings(&settings);

    m_bandScope->setRxEnabled(1, m_rx2Enabled->isChecked());
    if (DeviceManagerAbstract* h = hub()) {
        h->setMainVolume(m_volume->value());
        // The monitor volume goes out as a fraction, a slider value of 50 becoming 0.5, while the
        // main volume above is passed as it stands.
        h->setMonVolume(m_monitor->value() * 0.01);
    }
    // There may be no CW core at this moment, in which case its volume is not set here.
    if (const auto core = SoundOut::instance()->cwCore())
        core->setVolume(float(m_monitor->value() * 0.01));
    changeMon(m_monitor->value());
}

// Prepares the settings file through SettingsBackup, tells the user what went wrong, and then
// always reads: in the worst case from a file that does not exist, so that each part still gets
// its defaults. None of the failures ends the method early.
void tarvMainWindow::readSettings()
{
    SettingsBackup* backup = SettingsBackup::instance();
    // The path has to be known before init(), which works on it.
    backup->setSettingsFile(Common::settingsPath() + "/" + settingsFileName());
    const QString problem = SafeSave::folderProblem(Common::settingsPath());
    if (!problem.isEmpty() && !m_settingsNotKept) {
        // Said once; the saves of this run then fail without a word more.
        m_settingsNotKept = true;
        m_saveFailureTold = true;
        TARV_WARNING() << " Settings will not be kept: " << problem;
        showMessage(tr("The settings of this run will not be kept: %1.").arg(problem));
    }
    // The start judges a last line without a line end by the keys the
    // program writes, with their types: asked for only then.
    auto programKeys = std::make_shared<QHash<QString, QVariant>>();
    // The hash is shared with the callback and filled at the first question only; later keys are
    // looked up in it. A key the program does not write gives an invalid QVariant.
    backup->setProgramKeys([this, programKeys](const QString& key) {
        if (programKeys->isEmpty()) {
            QTemporaryDir folder;
            // Declared after the folder and therefore destroyed first, so the scratch file is
            // closed before its directory is removed.
            QSettings written(folder.filePath(QStringLiteral("keys.ini")), QSettings::IniFormat);
            writeComponents(written);
            for (const QString& k : written.allKeys())
                programKeys->insert(k, written.value(k));
        }
        return programKeys->value(key);
    });
    QString reason;
    // Told but not fatal: the reading below goes on with what the backup object offers.
    if (!backup->init(&reason))
        tellSaveFailure(reason);
    // The callback holds `this` and makes sense only during init(); left in place it would stay in
    // an object that the whole program shares.
    backup->setProgramKeys(nullptr);
    // Skipped when the folder has already been reported, as one message about settings that are
    // not kept is enough.
    if (!backup->refused().isEmpty() && !m_settingsNotKept) {
        // Said once; the saves of this run are refused without a word more.
        m_saveFailureTold = true;
        if (backup->refusedNoFile())
            showMessage(tr("The settings could not be read: %1. The program leaves it as it is, starts with its "
                           "default settings and saves none in this run; put the settings file in its place and "
                           "start again.")
                            .arg(backup->refused()));
        else
            showMessage(tr("The settings could not be read: %1. The program starts with its default settings and "
                           "saves none in this run; give the file back to your user (for example with chown) and "
                           "start again.")
                            .arg(backup->refused()));
    }
    if (!backup->notTaken().isEmpty())
        showMessage(tr("Not everything in the settings file was taken: %1.").arg(backup->notTaken().join(QStringLiteral("; "))));
    // A file set aside without a given reason gets the general text; with a reason, the second
    // text quotes it.
    if (!backup->setAside().isEmpty() && backup->setAsideWhy().isEmpty())
        showMessage(tr("The settings file could not be read: it was kept as %1, and the program starts with "
                       "its default settings and saves them afresh.")
                        .arg(QDir::toNativeSeparators(backup->setAside())));
    else if (!backup->setAside().isEmpty())
        showMessage(tr("The settings file was not read: %1. It was kept as %2, and the program starts with its "
                       "default settings and saves them afresh.")
                        .arg(backup->setAsideWhy(), QDir::toNativeSeparators(backup->setAside())));

    // What is no regular file is not opened: the defaults are read.
    QTemporaryDir none;
    // `none` is a fresh, empty directory that lasts until the method returns. The path in it leads
    // to no file, so QSettings finds no keys and every read yields its default.
    const QString file = backup->refusedNoFile() ? none.filePath(QStringLiteral("options.ini")) : backup->readFile();
    QSettings settings(file, QSettings::IniFormat);
    SafeSave::useFileEncoding(settings);
    // Only logged; keys that could not be read take their defaults below.
    if (settings.status() != QSettings::NoError)
        TARV_WARNING() << " Failed to read " << file;
    readComponents(settings);
}

// The lambda fills the QSettings that save() hands it. A failure is shown at most once a run, so a
// caller that depends on the file must look at the result, as applySettings() does.
bool tarvMainWindow::writeSettings()
{
    QString reason;
    const bool saved =
        SettingsBackup::instance()->save([this](QSettings& settings) { writeComponents(settings); }, &reason);
    if (!saved)
        tellSaveFailure(reason);
    return saved;
}

void tarvMainWindow::applySettings()
{
    // Without a successful write the backup step is not taken, so the original is not replaced
    // after a failed save.
    if (!writeSettings())
        return;
    SettingsBackup* backup = SettingsBackup::instance();
    QString reason;
    if (backup->checkBecup() && !backup->moveBecupToOriginal(&reason))
        tellSaveFailure(reason);
}

// Returns to the defaults by deleting the files and reading again with nothing to find. The power
// is switched off first. All devices share one file, so the groups of the other devices go as
// well. A writeSettings() between the removal and readSettings() would bring the old values back.
void tarvMainWindow::changedDefaultSettings()
{
    using namespace std::chrono_literals;
    m_power->setChecked(false);
    Qt::qWait(200ms);
    for (const QString& file : SettingsBackup::instance()->allFiles())
        QFile::remove(file);
    Qt::qWait(200ms);
    readSettings();
}

// Silent once the user knows that nothing of this run is kept, as each further failure would only
// repeat that.
void tarvMainWindow::tellFileFailure(const QString& text)
{
    if (!m_settingsNotKept)
        showMessage(text);
}

// readSettings() sets the flag itself after telling of an unusable folder or a refused file, so in
// such a run not even the first failed save is shown here.
void tarvMainWindow::tellSaveFailure(const QString& reason)
{
    // Once a run: a full disk would otherwise bring the box back at every save.
    if (m_saveFailureTold)
        return;
    m_saveFailureTold = true;
    showMessage(tr("Failed to save the settings: %1").arg(reason));
}

