// The channel's settings and profile values: the page's widgets, one group
// per channel ("Options<n>" in settings, "RX<n>" in profiles).

#include "Control.h"

#include "Options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSettings>
#include <QTextCodec>

namespace {

// Moves the channel's port choices between the options page and a QSettings store, with one reader
// and one writer shared by settings and profiles; a flag picks the port-name keys and what a
// missing value falls back to. Reading looks a stored port name up in its list first and applies
// that port's Enable afterwards, because the second step depends on whether the name was found. A
// name that the list does not offer stays in m_unlisted together with its wanted Enable, and the
// writer puts both back in place of the page's values. Both directions work through m_page, so the
// page has to exist first.
const char* const kTitles[3] = {"Tarvos2 CAT", "Tarvos2 CAT PTT", "Tarvos2 CAT FOOTSWITCH"};

// A stored index counts only if it is a number inside the list as it is now. Anything else selects
// `fallback`, or with keepCurrent (profiles) leaves the selection alone, so a profile without the
// key does not reset the line setting.
void readIndex(QSettings* settings, const QString& key, QComboBox* list, int fallback, bool keepCurrent)
{
    const QVariant value = settings->value(key);
    bool ok = false;
    const int index = value.toInt(&ok);
    if (value.isValid() && ok && index >= 0 && index < list->count()) {
        list->setCurrentIndex(index);
        return;
    }
    if (!keepCurrent)
        list->setCurrentIndex(fallback);
}

// A stored port name: UTF-8, as it is written; a name that is no UTF-8 was
// stored as Latin-1 by earlier versions.
QString nameFromBytes(const QByteArray& bytes)
{
    // MIB 106 is UTF-8. The converter state counts the invalid sequences: a byte 0xE9 followed by
    // an ASCII letter is one, so such a name is read as Latin-1 instead, where 0xE9 is a letter.
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForMib(106)->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 ? text : QString::fromLatin1(bytes);
}

} // namespace

// The remembered name goes before the list's current item; otherwise saving while an adapter is
// unplugged would overwrite its name with another port's.
QByteArray Control::storedName(QComboBox* list, PortSlot slot) const
{
    if (!m_unlisted[slot].isEmpty())
        return m_unlisted[slot];
    return list->count() > 0 ? list->currentText().toUtf8() : QByteArray();
}

void Control::writePorts(QSettings* settings, bool profile)
{
    Ui_BrevoV1Options& ui = m_page->ui;
    // For an unlisted port the box was unchecked by enableFromSettings(), so the box no longer
    // tells what was stored; the remembered flag does.
    auto enabled = [this](QCheckBox* box, PortSlot slot) {
        return m_unlisted[slot].isEmpty() ? box->isChecked() : m_unlistedEnable[slot];
    };
    settings->setValue(QStringLiteral("AntSw"), ui.chbAntSw->isChecked());
    settings->setValue(QStringLiteral("EnableFR"), ui.chbFR->isChecked());
    settings->setValue(QStringLiteral("GlobalVolume"), ui.chbGlobalVolumeControl->isChecked());
    // Only the three port names have different keys in settings and profiles; the other keys are
    // shared and are told apart by the group the caller opened.
    settings->setValue(profile ? QStringLiteral("Name") : QStringLiteral("CAT_Name"), storedName(ui.cbPortName, CatSlot));
    settings->setValue(QStringLiteral("Parity"), ui.cbParity->currentIndex());
    settings->setValue(QStringLiteral("Data"), ui.cbData->currentIndex());
    settings->setValue(QStringLiteral("StopBit"), ui.cbStopBit->currentIndex());
    settings->setValue(QStringLiteral("BoudRate"), ui.cbBoudRate->currentIndex());
    settings->setValue(QStringLiteral("PttLine"), ui.cbPttLine->currentIndex());
    settings->setValue(QStringLiteral("KeyLine"), ui.cbKeyLine->currentIndex());
    settings->setValue(QStringLiteral("Enable"), enabled(ui.chbEnable, CatSlot));
    settings->setValue(profile ? QStringLiteral("PttName") : QStringLiteral("PTT_Name"),
                       storedName(ui.cbPortNamePTT, PttSlot));
    settings->setValue(QStringLiteral("DTR"), ui.chbDTR->isChecked());
    settings->setValue(QStringLiteral("RTS"), ui.chbRTS->isChecked());
    settings->setValue(QStringLiteral("EnablePtt"), enabled(ui.chbEnablePtt, PttSlot));
    settings->setValue(profile ? QStringLiteral("PttNameFootSw") : QStringLiteral("FootSW_Name"),
                       storedName(ui.cbPortNameFootSwitch, FootSlot));
    settings->setValue(QStringLiteral("DTR_FootSw"), ui.chbDTR_FootSwitch->isChecked());
    settings->setValue(QStringLiteral("RTS_FootSw"), ui.chbRTS_FootSwitch->isChecked());
    settings->setValue(QStringLiteral("EnableFootSw"), enabled(ui.chbEnableFootswitch, FootSlot));
}

void Control::readPortName(QSettings* settings, const QString& key, QComboBox* list, PortSlot slot)
{
    QByteArray bytes = settings->value(key).toByteArray();
    // Everything from the first NUL on is cut off, since the name is compared with the list items
    // as a whole and trailing NULs would prevent a match.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    const int index = getIndex(list, nameFromBytes(bytes));
    if (index >= 0) {
        list->setCurrentIndex(index);
        m_unlisted[slot].clear();
    } else {
        // A port that is gone (unplugged, renamed) is remembered, never
        // replaced by whatever happens to be first in the list.
        m_unlisted[slot] = bytes;
    }
}

// Needs m_unlisted[slot] to be up to date, so readPortName() must have run for the same slot. A
// listed port simply gets its box set; for an unlisted one the wish is remembered, the box stays
// off and the user is warned only if the port was meant to be on.
void Control::enableFromSettings(PortSlot slot, bool enable)
{
    Ui_BrevoV1Options& ui = m_page->ui;
    QCheckBox* box = slot == CatSlot ? ui.chbEnable : slot == PttSlot ? ui.chbEnablePtt : ui.chbEnableFootswitch;
    if (m_unlisted[slot].isEmpty()) {
        box->setChecked(enable);
        return;
    }
    // Copied before the box changes, so that the warning does not depend on what the box's signal
    // handlers do to m_unlisted.
    const QByteArray name = m_unlisted[slot];
    m_unlistedEnable[slot] = enable;
    box->setChecked(false);
    if (enable)
        warn(tr(kTitles[slot]), nameFromBytes(name));
}

void Control::readPorts(QSettings* settings, bool profile)
{
    Ui_BrevoV1Options& ui = m_page->ui;
    auto flag = [settings](const char* key, bool fallback) {
        return settings->value(QLatin1String(key), fallback).toBool();
    };
    // Taken before the boxes are cleared below: a profile that lacks an Enable key falls back to
    // the state the port had before the profile was read.
    const bool wasCat = ui.chbEnable->isChecked();
    const bool wasPtt = ui.chbEnablePtt->isChecked();
    const bool wasFoot = ui.chbEnableFootswitch->isChecked();
    // A profile replaces the ports of a running channel, so all three are switched off before
    // names and line settings change under them.
    if (profile) {
        ui.chbEnable->setChecked(false);
        ui.chbEnablePtt->setChecked(false);
        ui.chbEnableFootswitch->setChecked(false);
    }
    auto current = [profile](QCheckBox* box, bool fallback) { return profile ? box->isChecked() : fallback; };
    ui.chbAntSw->setChecked(flag("AntSw", current(ui.chbAntSw, false)));
    ui.chbFR->setChecked(flag("EnableFR", current(ui.chbFR, true)));
    ui.chbGlobalVolumeControl->setChecked(flag("GlobalVolume", false));
    readPortName(settings, profile ? QStringLiteral("Name") : QStringLiteral("CAT_Name"), ui.cbPortName, CatSlot);
    readIndex(settings, QStringLiteral("Parity"), ui.cbParity, 0, profile);
    readIndex(settings, QStringLiteral("Data"), ui.cbData, 3, profile);
    readIndex(settings, QStringLiteral("StopBit"), ui.cbStopBit, 0, profile);
    readIndex(settings, QStringLiteral("BoudRate"), ui.cbBoudRate, 3, profile);
    readIndex(settings, QStringLiteral("PttLine"), ui.cbPttLine, 0, profile);
    readIndex(settings, QStringLiteral("KeyLine"), ui.cbKeyLine, 0, profile);
    // Comes after the name and the line settings, so that switching the port on finds the new
    // values on the page. The PTT and foot switch blocks below keep the same order.
    enableFromSettings(CatSlot, flag("Enable", profile ? wasCat : false));
    readPortName(settings, profile ? QStringLiteral("PttName") : QStringLiteral("PTT_Name"), ui.cbPortNamePTT,
                 PttSlot);
    ui.chbDTR->setChecked(flag("DTR", current(ui.chbDTR, false)));
    ui.chbRTS->setChecked(flag("RTS", current(ui.chbRTS, false)));
    enableFromSettings(PttSlot, flag("EnablePtt", profile ? wasPtt : false));
    readPortName(settings, profile ? QStringLiteral("PttNameFootSw") : QStringLiteral("FootSW_Name"),
                 ui.cbPortNameFootSwitch, FootSlot);
    ui.chbDTR_FootSwitch->setChecked(flag("DTR_FootSw", current(ui.chbDTR_FootSwitch, false)));
    ui.chbRTS_FootSwitch->setChecked(flag("RTS_FootSw", current(ui.chbRTS_FootSwitch, false)));
    enableFromSettings(FootSlot, flag("EnableFootSw", profile ? wasFoot : false));
}

void Control::writeSettings(QSettings* settings)
{
    // The group must be closed again on the same object, or later keys would land below it.
    // Channel 0 stores its CAT port as "Options0/CAT_Name", and in a profile as "RX0/Name".
    settings->beginGroup(QStringLiteral("Options") + QString::number(m_channel));
    writePorts(settings, false);
    settings->endGroup();
}

void Control::readSettings(QSettings* settings)
{
    settings->beginGroup(QStringLiteral("Options") + QString::number(m_channel));
    readPorts(settings, false);
    settings->endGroup();
}

void Control::writeProfile(QSettings* settings)
{
    settings->beginGroup(QStringLiteral("RX") + QString::number(m_channel));
    writePorts(settings, true);
    settings->endGroup();
}

void Control::readProfile(QSettings* settings)
{
    settings->beginGroup(QStringLiteral("RX") + QString::number(m_channel));
    readPorts(settings, true);
    settings->endGroup();
}
