// User profiles: one INI file per profile in the folder "profiles" of the
// settings folder, holding the window's layout and tool-bar state and the
// profile values of the components.

#include "tarvMainWindow.h"

#include "AntSwitcher.h"
#include "Futures.h"
#include "SkimmerControl.h"
#include "SyncControl.h"
#include "CatLoader.h"
#include "Common.h"
#include "DeviceControl.h"
#include "ProfileManager.h"
#include "SafeSave.h"
#include "PultexLoader.h"
#include "TarvSlider.h"
#include "TestSeam.h"
#include "VacManager.h"
#include "tarvReceiverWindow.h"
#include "tarvOptions.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>

namespace {

// Saves, restores, lists and deletes named sets of user settings, each kept as an INI file in one
// folder. Every access to a single profile first turns its name into a path, and an empty path
// means the name is refused. Saving gathers the state of the main window's widgets and then lets
// each component add its own keys to the same QSettings; loading walks the components in the same
// order. Values that are missing or unusable on loading leave the matching main window control as
// it was, so a profile written with a different set of controls can still be loaded.
const QLatin1String profileSuffix(".prfl");

QString profileFolder()
{
    return Common::settingsPath() + QStringLiteral("/profiles");
}

// An integer key: its value when it is a number the check accepts, else
// `current`.
template <typename Check>
int checkedInt(const QSettings& settings, const QString& key, int current, Check accept)
{
    bool ok = false;
    const int value = settings.value(key, current).toInt(&ok);
    return ok && accept(value) ? value : current;
}

} // namespace

// Returns an empty string for a refused name, which callers must test before they touch the disk.
QString tarvMainWindow::profilePath(const QString& name)
{
    // Only a name that stays one file inside the folder.
    if (!ProfileManager::isValidName(name))
        return QString();
    const QString folder = profileFolder();
    const QString path = folder + QLatin1Char('/') + name + profileSuffix;
    // A second check on the finished path: a name like "a/b" would give the parent folder
    // "profiles/a", which differs from "profiles", and is refused.
    if (QFileInfo(path).absolutePath() != QFileInfo(folder).absoluteFilePath())
        return QString();
    return path;
}

QStringList tarvMainWindow::list()
{
    QStringList names;
    // Folders are matched as well as files, so a folder ending in the suffix also occupies a name
    // in the list. The order is whatever the file system gives.
    const QFileInfoList entries = QDir(profileFolder())
                                      .entryInfoList({QStringLiteral("*.prfl")},
                                                     QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        QString name = entry.fileName();
        // Cuts by length: "Home.prfl" has 9 characters, the suffix 5, which leaves "Home".
        name.chop(profileSuffix.size());
        names << name;
    }
    return names;
}

// Adding and updating share one path; writeProfile decides by whether the file exists, so adding a
// name already on disk updates that profile.
void tarvMainWindow::addProfile(QString name)
{
    writeProfile(name);
}

void tarvMainWindow::updateProfile(QString name)
{
    writeProfile(name);
}

void tarvMainWindow::removeProfile(QString name)
{
    const QString path = profilePath(name);
    // Only a regular file is deleted; a folder that list() reported under this name stays.
    if (!path.isEmpty() && QFileInfo(path).isFile())
        QFile::remove(path);
}

void tarvMainWindow::selectProfile(QString name)
{
    // The 4K mode is applied again after the profile is read, even when the read was refused. A
    // missing checkbox counts as off, and without device functions the step is skipped.
    readProfile(name);
    auto* box = m_options->findChild<QCheckBox*>(QStringLiteral("chbDisplay4K"));
    if (functions())
        on4K(box && box->isChecked());
}

// Works in three stages: make sure the file can exist, read the old content if there is any, then
// write through SafeSave. Failure in the first stage also takes the name out of m_profiles.
void tarvMainWindow::writeProfile(const QString& name)
{
    const QString path = profilePath(name);
    const bool existed = !path.isEmpty() && QFile::exists(path);
    // An existing file must not be opened here, since WriteOnly would truncate it before its
    // content is read below. For a new name, the open proves that the system accepts it; QFile
    // creates no missing folders, so a missing one fails here too.
    bool created = existed;
    if (!path.isEmpty() && !created) {
        QFile file(path);
        created = file.open(QIODevice::WriteOnly);
        file.close();
    }
    if (!created) {
        m_profiles->removeAt(name);
        showCritical(tr("Failed to create a profile! \nThis name is unavailable, please change the profile name "
                        "and try again."));
        return;
    }
    QByteArray base;
    QString why;
    // If the old content cannot be read, saving stops here and the file is left as it is.
    if (existed && !SafeSave::readWhole(path, &base, &why)) {
        showMessage(tr("The profile \"%1\" was not saved: %2").arg(name, why));
        return;
    }
    // Captures by reference, so it may run only while this call is active. Each group is closed
    // before the next begins, so the components start at the top level of the file.
    const auto fill = [&](QSettings& settings) {
        settings.beginGroup(QStringLiteral("Profile name"));
        settings.setValue(QStringLiteral("Name"), name);
        settings.setValue(QStringLiteral("Date"), QDate::currentDate().toString(Qt::ISODate));
        settings.endGroup();
        settings.beginGroup(QStringLiteral("MainWindow"));
        settings.setValue(QStringLiteral("Geometry"), saveGeometry());
        // The version number 0 must match the one given to restoreState, which otherwise rejects
        // the state.
        settings.setValue(QStringLiteral("State"), m_items->saveState(0));
        settings.setValue(QStringLiteral("Splitter"), m_splitter->saveState());
        settings.setValue(QStringLiteral("FullScreen"), m_showNormal->isChecked());
        settings.endGroup();
        settings.beginGroup(QStringLiteral("MainControl"));
        settings.setValue(QStringLiteral("PA_enable"), m_pa->isChecked());
        settings.setValue(QStringLiteral("MEM"), m_memory->isChecked());
        settings.setValue(QStringLiteral("Volume"), m_volume->value());
        settings.setValue(QStringLiteral("Mute"), m_mute->isChecked());
        settings.setValue(QStringLiteral("Monitor"), m_monitor->value());
        settings.setValue(QStringLiteral("MonitorEnable"), m_monitorButton->isChecked());
        settings.setValue(QStringLiteral("MonVAC"), m_monVac->isChecked());
        settings.setValue(QStringLiteral("MonVACVoice"), m_monVoice->isChecked());
        // Stored inverted: a checked button is written as SyncDrive=false. readProfile inverts it
        // back.
        settings.setValue(QStringLiteral("SyncDrive"), !m_saveDrive->isChecked());
        // A hidden button writes no key here, so its state does not replace a stored value.
        if (m_bandScopeButton->isVisible())
            settings.setValue(QStringLiteral("BandScope"), m_bandScopeButton->isChecked());
        // The number of preamp entries is stored beside the index, because the index means
        // something only in a menu of the same length.
        settings.setValue(QStringLiteral("Preamps"), m_preampMenu->actions().size());
        settings.setValue(QStringLiteral("PreampID"), checkedPreamp());
        if (m_rx2MenuButton->isVisible())
            settings.setValue(QStringLiteral("Rx2VisibleMode"), m_rx2Actions.indexOf(m_rx2Group->checkedAction()));
        if (m_rx2Enabled->isVisible())
            settings.setValue(QStringLiteral("Rx2Enable"), m_rx2Enabled->isChecked());
        settings.endGroup();

        m_deviceControl->writeProfile(&settings);
        m_catLoader->writeProfile(&settings);
        m_pultexLoader->writeProfile(&settings);
        m_futures->writeProfile(&settings);
        SyncControl::instance()->writeProfile(&settings);
        if (m_skimmer)
            m_skimmer->writeProfile(&settings);
        for (tarvReceiverWindow* window : std::as_const(m_receivers))
            window->writeProfile(&settings);
        AntSwitcher::instance()->writeProfile(&settings);
        VacManager::instance()->saveState(settings);
    };
    // On failure, the empty file made above for a new name is removed, so that list() does not
    // offer a profile without content.
    if (!SafeSave::writeSettings(path, fill, &why, base)) {
        if (!existed)
            QFile::remove(path);
        showMessage(tr("The profile \"%1\" was not saved: %2").arg(name, why));
    }
}

void tarvMainWindow::readProfile(const QString& name)
{
    const QString path = profilePath(name);
    // Leaves without a message and before any control has changed.
    if (path.isEmpty() || !SafeSave::notRegular(path).isEmpty())
        return;
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("MainWindow"));
    // Read now while the group is open, but applied only at the end of the method.
    const QByteArray geometry = settings.value(QStringLiteral("Geometry")).toByteArray();
    const QByteArray state = settings.value(QStringLiteral("State")).toByteArray();
    if (!state.isEmpty())
        m_items->restoreState(state, 0);
    const QByteArray splitter = settings.value(QStringLiteral("Splitter")).toByteArray();
    if (!splitter.isEmpty())
        m_splitter->restoreState(splitter);
    m_showNormal->setChecked(settings.value(QStringLiteral("FullScreen"), m_showNormal->isChecked()).toBool());
    settings.endGroup();

    settings.beginGroup(QStringLiteral("MainControl"));
    // A missing key falls back to the button's own state, and setChecked then emits nothing
    // because the state does not change.
    const auto setButton = [&settings](QAbstractButton* button, const char* key) {
        button->setChecked(settings.value(QLatin1String(key), button->isChecked()).toBool());
    };
    setButton(m_pa, "PA_enable");
    setButton(m_memory, "MEM");
    setButton(m_mute, "Mute");
    setButton(m_monitorButton, "MonitorEnable");
    setButton(m_monVac, "MonVAC");
    setButton(m_monVoice, "MonVACVoice");
    for (TarvSlider* slider : {m_volume, m_monitor}) {
        const char* key = slider == m_volume ? "Volume" : "Monitor";
        slider->setValue(checkedInt(settings, QLatin1String(key), slider->value(), [slider](int v) {
            return v >= slider->minimum() && v <= slider->maximum();
        }));
    }
    // Both inversions cancel out when the key is missing: a checked button gives the default
    // false, which is turned back into checked.
    m_saveDrive->setChecked(!settings.value(QStringLiteral("SyncDrive"), !m_saveDrive->isChecked()).toBool());
    if (m_bandScopeButton->isVisible())
        setButton(m_bandScopeButton, "BandScope");

    const int actions = int(m_preampMenu->actions().size());
    bool ok = false;
    // The default -1 equals no menu size, so a profile without the key skips the preamp. A profile
    // saved with 4 entries is likewise skipped when the menu now has 3.
    const int preamps = settings.value(QStringLiteral("Preamps"), -1).toInt(&ok);
    if (ok && preamps == actions) {
        const int checked = checkedPreamp();
        const int id = checkedInt(settings, QStringLiteral("PreampID"), checked,
                                  [actions](int v) { return v >= 0 && v < actions; });
        if (QAction* action = m_preampActions.value(id)) {
            action->setChecked(true);
            // Called directly because QAction::setChecked does not emit triggered(), and emits no
            // signal at all if the action was already checked.
            changedPreamp(m_preampGroup->checkedAction());
        }
    }
    const int view = checkedInt(settings, QStringLiteral("Rx2VisibleMode"),
                                int(m_rx2Actions.indexOf(m_rx2Group->checkedAction())),
                                [this](int v) { return v >= 0 && v < m_rx2Actions.size(); });
    // With no action checked and no usable key, the index is -1; value() then returns null and the
    // view mode stays as it is.
    if (QAction* action = m_rx2Actions.value(view)) {
        action->setChecked(true);
        changedViewModeRx2(m_rx2Group->checkedAction());
    }
    setButton(m_rx2Enabled, "Rx2Enable");
    settings.endGroup();

    m_deviceControl->readProfile(&settings);
    m_catLoader->readProfile(&settings);
    m_pultexLoader->readProfile(&settings);
    m_futures->readProfile(&settings);
    SyncControl::instance()->readProfile(&settings);
    if (m_skimmer)
        m_skimmer->readProfile(&settings);
    for (tarvReceiverWindow* window : std::as_const(m_receivers))
        window->readProfile(&settings);
    AntSwitcher::instance()->readProfile(&settings);
    VacManager::instance()->restoreState(settings);
    // Applied after the tool bars, splitter and components, so the stored geometry has the last
    // word over size changes they cause. The on-screen checks must follow it, since a stored
    // position may belong to a monitor that is no longer connected.
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    keepOnScreen(this);
    keepWindowsOnScreen();
}
