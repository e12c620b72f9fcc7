// The transmit panel as a record and back, the per-microphone records, the
// profile combo boxes, buttons and menu, the single-profile export and
// import, and the window's queries.

#include "Transmitter.h"

#include "CheckedConnect.h"
#include "Common.h"
#include "DeviceManagerAbstract.h"
#include "EqualizerProfileManager.h"
#include "TestSeam.h"
#include "TxGuiProfileControl.h"
#include "TxProcProfileManager.h"
#include "TxProfileFile.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Toward zero; not a number gives 0, a value beyond int its nearest end.
int truncatedToInt(double value)
{
    // Not a number has to be caught first: clamping would let it through, and its conversion to
    // int is undefined.
    if (std::isnan(value))
        return 0;
    // Clamping comes before the conversion, which is undefined for values outside int. -2.7 gives
    // -2, and 1e12 gives INT_MAX.
    return int(std::clamp(std::trunc(value), double(INT_MIN), double(INT_MAX)));
}

// A stored quality as a dial position (Q x 100), toward zero; a product that
// falls just short of an integer through binary rounding (0.29 x 100 =
// 28.999999999999996) counts as that integer.
int qualityPosition(double quality)
{
    const double scaled = quality * 100.0;
    if (std::isnan(scaled))
        return 0;
    // The nudge points away from zero, so it works for either sign. It is far too small to lift a
    // real fraction: 28.5 still gives 28.
    return truncatedToInt(scaled + std::copysign(1e-6, scaled));
}

// A frequency in Hz as a dial position, 1000 x log10(f), halves away from
// zero; 0 Hz or less (or not a number) gives INT_MIN, which the dial clamps.
int frequencyPosition(double hz)
{
    // Written as a negated comparison so that not a number is caught too, since each comparison
    // with it is false.
    if (!(hz > 0.0))
        return INT_MIN;
    // 60 Hz gives 1778.15 and so position 1778, the first band's default.
    return truncatedToInt(std::round(1000.0 * std::log10(hz)));
}

// Values above INT_MAX are held there; a plain cast could turn them negative, and the control
// would then clamp to its lower end instead of its upper one.
int toInt(unsigned int value)
{
    return int(std::min<unsigned int>(value, unsigned(INT_MAX)));
}

QString deleteQuestion(const QString& name)
{
    return Transmitter::tr("Do you really want to delete \"") + name + Transmitter::tr("\" profile?");
}

QString updateQuestion(const QString& name)
{
    return Transmitter::tr("Do you really want to update \"") + name + Transmitter::tr("\" profile?");
}

} // namespace

// ------------------------------------------------------------------ records

EqualizerProfileItem Transmitter::current() const
{
    // The record is read from the controls alone and named after the entry now shown in the combo
    // box. During a change of selection that is already the new name, which onEqualizerProfile
    // makes use of.
    QVector<double> gains(10, 0.0), frequencies(10, 0.0), qualities(10, 0.0);
    for (uint b = 0; b < 10; ++b) {
        gains[int(b)] = bandGainSlider(b)->value();
        // Whole hertz, as the forward slot hands them to the hub.
        frequencies[int(b)] = std::floor(std::pow(10.0, bandFreqDial(b)->value() * 0.001) + 0.5);
        // Bands without a quality dial keep 0.0, so the list still has ten entries and is indexed
        // by band.
        if (QDial* dial = bandQualityDial(b))
            qualities[int(b)] = dial->value() * 0.01;
    }
    return EqualizerProfileItem(cbEqProfile->currentText(), chbEqEnable->isChecked(), slParametricEqGain->value(),
                                gains, frequencies, qualities);
}

// Collects the whole panel under the name the profile box shows now. setTxProcProfile is its
// counterpart, so a control added to one belongs in the other as well.
TxProcProfileItem Transmitter::currentTxProcProfile() const
{
    TxProcProfileItem item;
    item.setName(cbProcProfile->currentText());
    item.setDcBlockParam(chbDcBlockEnable->isChecked(), unsigned(sbDcBlockTau->value()));
    // A box with no selection reports -1, which as an unsigned would become a huge number; it is
    // stored as type 0.
    for (uint f = 0; f < 5; ++f)
        item.setFilterParam(f, filterEnableBox(f)->isChecked(), unsigned(std::max(0, filterTypeBox(f)->currentIndex())),
                            unsigned(filterFreqBox(f)->value()), filterQualityBox(f)->value(),
                            filterGainBox(f)->value());
    item.setNoiseGateParam(chbNoiseGateEnable->isChecked(), sbNoiseGateRatio->value(), sbNoiseGateThreshold->value(),
                           unsigned(sbNoiseGateAttack->value()), unsigned(sbNoiseGateRelease->value()));
    item.setCompressor(chbCompressorEnable->isChecked(), sbCompressorRatio->value(), sbCompressorThreshold->value(),
                       unsigned(sbCompressorAttack->value()), unsigned(sbCompressorRelease->value()),
                       unsigned(std::max(0, cbCompressorType->currentIndex())), unsigned(sbCompressorKnee->value()));
    item.setLimiterParam(chbLimiterEnable->isChecked(), sbLimiterAttack->value(), unsigned(sbLimiterRelease->value()),
                         unsigned(sbLimiterHangTime->value()), sbLimiterInputBoost->value(),
                         sbLimiterMaxAmplitude->value());
    // The equalizer goes in as a complete record with its own profile name.
    item.setEqualizerParam(current());
    item.setAgcParam(chbAgcEnable->isChecked(), sbAgcAttack->value(), unsigned(sbAgcRelease->value()),
                     unsigned(sbAgcHangTime->value()), sbAgcMaxAmplitude->value());
    // The clipper's type, knee and output gain are not the panel's to keep.
    item.setClipper(chbClipperEnable->isChecked(), sbClipperThreshold->value(), 0, 0.0, 0.0);
    // The rotator is recorded on each panel, though setTxProcProfile restores it only for
    // transceiver 0.
    item.setRotator(chbRotatorEnable->isChecked(), sbRotatorTaps->value(), sbRotatorFreq->value());
    item.setReverb(dsbReverbEnable->isChecked(), dsbReverbMix->value(), dsbReverbDelay->value(),
                   dsbReverbEarlyMix->value(), dsbReverbRoomSize->value(), dsbReverbDensity->value(),
                   dsbReverbFreqBand->value(), dsbReverbFreqDump->value(), dsbReverbDecay->value(),
                   dsbReverbGain->value());
    item.setPreProc(chbPreProcEnable->isChecked(), sbPreProcAttack->value(), sbPreProcRelease->value(),
                    sbPreProcBoost->value(), cbPreProcType->currentIndex());
    return item;
}

void Transmitter::setTxProcProfile(const TxProcProfileItem& item)
{
    // The timer is stopped while the controls are filled and started again after the last one, so
    // its 500 ms count from the finished panel.
    micProfileTimer.stop();

    // The record's name is not applied; the combo box stays as the caller left it. Signals are not
    // blocked, so each control whose value really changes reports it, and the update slots redraw
    // the previews and set micProfileDirty.
    chbDcBlockEnable->setChecked(item.dcBlockEnable());
    sbDcBlockTau->setValue(toInt(item.dcBlockTau()));
    for (uint f = 0; f < 5; ++f) {
        filterEnableBox(f)->setChecked(item.filterEnable(f));
        // An index past the last entry leaves the box without a selection, which
        // currentTxProcProfile stores as type 0.
        filterTypeBox(f)->setCurrentIndex(toInt(item.filterType(f)));
        filterFreqBox(f)->setValue(toInt(item.filterFreq(f)));
        filterQualityBox(f)->setValue(item.filterQality(f));
        filterGainBox(f)->setValue(item.filterGain(f));
    }
    chbNoiseGateEnable->setChecked(item.noiseGateEnable());
    sbNoiseGateRatio->setValue(item.noiseGateRatio());
    sbNoiseGateThreshold->setValue(item.noiseGateThreshold());
    sbNoiseGateAttack->setValue(toInt(item.noiseGateAttack()));
    sbNoiseGateRelease->setValue(toInt(item.noiseGateRelease()));
    chbCompressorEnable->setChecked(item.compressorEnable());
    sbCompressorRatio->setValue(item.compressorRatio());
    sbCompressorThreshold->setValue(item.compressorThreshold());
    sbCompressorAttack->setValue(toInt(item.compressorAttack()));
    sbCompressorRelease->setValue(toInt(item.compressorRelease()));
    cbCompressorType->setCurrentIndex(toInt(item.compressorType()));
    sbCompressorKnee->setValue(toInt(item.compressorKnee()));
    chbLimiterEnable->setChecked(item.limiterEnable());
    sbLimiterAttack->setValue(item.limiterAttack());
    sbLimiterRelease->setValue(toInt(item.limiterRelease()));
    sbLimiterHangTime->setValue(toInt(item.limiterHangTime()));
    sbLimiterInputBoost->setValue(item.limiterInputBoost());
    sbLimiterMaxAmplitude->setValue(item.limiterMaxAmplitude());
    chbAgcEnable->setChecked(item.agcEnable());
    sbAgcAttack->setValue(item.agcAttack());
    sbAgcRelease->setValue(toInt(item.agcRelease()));
    sbAgcHangTime->setValue(toInt(item.agcHangTime()));
    sbAgcMaxAmplitude->setValue(item.agcMaxAmplitude());
    // Only these two clipper values are taken over; the record's type, knee and output gain are
    // ignored, as they are when a record is made.
    chbClipperEnable->setChecked(item.clipperEnable());
    sbClipperThreshold->setValue(item.clipperThreshold());
    chbPreProcEnable->setChecked(item.preProcEnable());
    sbPreProcAttack->setValue(item.preProcAttack());
    sbPreProcRelease->setValue(item.preProcRelease());
    sbPreProcBoost->setValue(item.preProcBoost());
    cbPreProcType->setCurrentIndex(item.preProcMode());

    // Applies the embedded equalizer settings without selecting their name in the equalizer's box.
    setProfile(item.equalizerParam());

    if (m_transceiver == 0) {
        chbRotatorEnable->setChecked(item.rotatorEnable());
        sbRotatorTaps->setValue(item.rotatorTaps());
        sbRotatorFreq->setValue(item.rotatorFreq());
    }

    dsbReverbEnable->setChecked(item.reverbEnable());
    dsbReverbMix->setValue(item.reverbEchoVolume());
    dsbReverbDelay->setValue(item.reverbDelay());
    dsbReverbEarlyMix->setValue(item.reverbEarlyMix());
    dsbReverbRoomSize->setValue(item.reverbRoomSize());
    dsbReverbDensity->setValue(item.reverbDensity());
    dsbReverbFreqBand->setValue(item.reverbBandwidth());
    dsbReverbFreqDump->setValue(item.reverbDamping());
    dsbReverbDecay->setValue(item.reverbDecay());
    dsbReverbGain->setValue(item.reverbOutGain());

    micProfileTimer.start(500);
}

// Sets the equalizer controls from a record, with the signals on, so that the changes are passed
// on and the plot follows. The profile box is not touched.
void Transmitter::setProfile(const EqualizerProfileItem& item)
{
    chbEqEnable->setChecked(item.enable());
    slParametricEqGain->setValue(truncatedToInt(item.gain()));
    const QVector<double> gains = item.gains(), frequencies = item.frequencyes(), qualities = item.qualityes();
    // The loops end with the shorter of band count and list, so a record with short lists leaves
    // the remaining bands as they are.
    for (uint b = 0; b < 10 && int(b) < gains.size(); ++b)
        bandGainSlider(b)->setValue(truncatedToInt(gains.at(int(b))));
    // A frequency outside the dial's range ends at its nearest limit: 0 Hz becomes INT_MIN and
    // then 1300.
    for (uint b = 0; b < 10 && int(b) < frequencies.size(); ++b)
        bandFreqDial(b)->setValue(frequencyPosition(frequencies.at(int(b))));
    // Starts at 1 and ends at 8, since the outer bands have no dial; the list is indexed by band,
    // so entry 0 is skipped.
    for (uint b = 1; b < 9 && int(b) < qualities.size(); ++b)
        bandQualityDial(b)->setValue(qualityPosition(qualities.at(int(b))));
}

// -------------------------------------------------------- microphone records

void Transmitter::setCurrentMic(int index)
{
    // Nothing happens unless the per-microphone records are enabled and their box is ticked, or
    // when the same microphone is reported again.
    if (index < 0 || !micProfileEnabled || !chbSavePfofileForEachMic->isChecked() || index == currentMic)
        return;
    const int previous = currentMic;
    // Set before the record is applied, so that the changes this causes already count for the new
    // microphone.
    currentMic = index;
    const auto found = micProfiles.constFind(index);
    if (found != micProfiles.constEnd())
        setTxProcProfile(*found);
    else if (previous >= 0)
        micProfiles.insert(index, currentTxProcProfile());
}

void Transmitter::onUpdateMicProfile()
{
    // Without a microphone or with the records disabled the dirty mark stays set, so the change is
    // not forgotten.
    if (!micProfileDirty || currentMic < 0 || !micProfileEnabled)
        return;
    micProfileDirty = false;
    // Overwrites the record this microphone already has.
    micProfiles.insert(currentMic, currentTxProcProfile());
}

// ------------------------------------------------------------------ queries

bool Transmitter::compressorEnable() const
{
    return chbCompressorEnable->isChecked();
}

double Transmitter::compressorRatio() const
{
    return sbCompressorRatio->value();
}

int Transmitter::compressorThreshold() const
{
    return sbCompressorThreshold->value();
}

bool Transmitter::equalizerEnable() const
{
    return chbEqEnable->isChecked();
}

bool Transmitter::agcEnable() const
{
    return chbAgcEnable->isChecked();
}

void Transmitter::setEqualizerEnable(bool state)
{
    // The box reports the change itself, and only if the state differs.
    chbEqEnable->setChecked(state);
}

void Transmitter::setAgcEnable(bool state)
{
    chbAgcEnable->setChecked(state);
}

void Transmitter::setHideAnalyzer()
{
    // The box exists on transceiver 0 only. Clearing it emits showAnalizer(false) through the
    // connection made in init.
    if (showAnalyzerBox)
        showAnalyzerBox->setChecked(false);
}

QMenu* Transmitter::menuProfiles() const
{
    return profileControl->menu();
}

void Transmitter::on4K(bool)
{
    updateTabText();
}

void Transmitter::updateTabText()
{
    // Each title is blanked and put back so that the tab bar works out its size again.
    for (int i = 0; i < tabWidget->count(); ++i) {
        const QString title = tabWidget->tabText(i);
        tabWidget->setTabText(i, QString());
        tabWidget->setTabText(i, title);
    }
    for (QComboBox* box : {cbFilterType_1, cbFilterType_2, cbFilterType_3, cbFilterType_4, cbFilterType_5,
                           cbEqProfile, cbClipperType, cbCompressorType, cbProcProfile})
        updateComboBoxItems(box);
    const int w = sbFilterFreq_1->width();
    // One and a half times the width of the first frequency box, rounded down: 61 pixels give 91.
    for (uint f = 0; f < 5; ++f)
        filterTypeBox(f)->setMinimumWidth(int(w + 0.5 * w));
}

void Transmitter::updateComboBoxItems(QComboBox* box)
{
    for (int i = 0; i < box->count(); ++i) {
        const QString text = box->itemText(i);
        // Writing the same text again would not count as a change, so another text goes in
        // between. The entries keep their positions, so no profile slot bound to the index runs.
        box->setItemText(i, QStringLiteral("  "));
        box->setItemText(i, text);
    }
}

// ------------------------------------------------------ questions, messages

bool Transmitter::ask(const QString& text)
{
    // Counted whether the answer comes from the test seam or from the user.
    ++m_questions;
    bool yes = false;
    // When the test seam supplies an answer, it is reported and no dialog opens, so a run without
    // a user does not block here.
    if (TestSeam::confirmAnswer(&yes)) {
        TestSeam::report(QStringLiteral("question \"%1\" answered %2").arg(text, yes ? "yes" : "no"));
        return yes;
    }
    // No is the default button, and whatever is not Yes counts as no.
    return QMessageBox::warning(this, QLatin1String(Common::applicationName), text,
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void Transmitter::warn(const QString& text)
{
    // Kept in both cases, whether the text is printed or shown in a dialog.
    m_lastMessage = text;
    if (TestSeam::printMessages()) {
        TestSeam::report(QStringLiteral("message ") + text);
        return;
    }
    QMessageBox::warning(this, QLatin1String(Common::applicationName), text);
}

// Runs a change to a profile box with that box's profile slot disconnected, so that the new index
// neither loads nor creates a profile. The other receivers of the signal still get it. A box other
// than cbEqProfile is taken to be cbProcProfile.
void Transmitter::quietly(QComboBox* box, const std::function<void()>& change)
{
    if (box == cbEqProfile) {
        CHECKED_DISCONNECT(cbEqProfile, SIGNAL(currentIndexChanged(int)), this, SLOT(onEqualizerProfile(int)));
        change();
        CHECKED_CONNECT(cbEqProfile, SIGNAL(currentIndexChanged(int)), this, SLOT(onEqualizerProfile(int)));
    } else {
        CHECKED_DISCONNECT(cbProcProfile, SIGNAL(currentIndexChanged(int)), this, SLOT(onTxProcProfile(int)));
        change();
        CHECKED_CONNECT(cbProcProfile, SIGNAL(currentIndexChanged(int)), this, SLOT(onTxProcProfile(int)));
    }
}

// -------------------------------------------------------- equalizer profiles

void Transmitter::onEqualizerProfile(int index)
{
    // A box that is emptied reports -1.
    if (index < 0)
        return;
    EqualizerProfileManager* store = EqualizerProfileManager::instance();
    // Holds the panel's present values under the newly selected name. If the store accepts it,
    // they become that profile; if it refuses, the profile stored under the name is loaded into
    // the controls instead.
    const EqualizerProfileItem item = current();
    if (!store->append(item))
        setProfile(store->profile(item.name()));
    m_manager->setTxEqualizerProfile(index);
}

void Transmitter::onEqualizerProfile2(int index)
{
    // Nothing to do when the box already shows this entry, which also ends an echo of the panel's
    // own selection.
    if (index == cbEqProfile->currentIndex())
        return;
    quietly(cbEqProfile, [this, index] {
        // An index past the end means that the store has entries this box lacks: with three
        // entries, index 3 makes it reload the list before selecting.
        if (index >= cbEqProfile->count()) {
            cbEqProfile->clear();
            cbEqProfile->addItems(EqualizerProfileManager::instance()->profilesNames());
        }
        cbEqProfile->setCurrentIndex(index);
    });
}

void Transmitter::onEqualizerDelete()
{
    // The name is taken before the entry goes, since the box shows another one afterwards. The
    // profile named Default cannot be deleted.
    const QString name = cbEqProfile->currentText();
    if (name == QLatin1String("Default") || cbEqProfile->count() == 0)
        return;
    if (!ask(deleteQuestion(name)))
        return;
    // Done quietly, because the index changes on removal would otherwise run onEqualizerProfile
    // and overwrite the controls.
    quietly(cbEqProfile, [this] {
        cbEqProfile->removeItem(cbEqProfile->currentIndex());
        cbEqProfile->setCurrentIndex(0);
    });
    // The other panels drop the entry when the store announces it.
    EqualizerProfileManager::instance()->remove(name);
}

void Transmitter::onEqualizerReplace()
{
    // Stores the panel's values under the name that is shown, and only after a yes.
    if (ask(updateQuestion(cbEqProfile->currentText())))
        EqualizerProfileManager::instance()->replace(current());
}

void Transmitter::dropEqualizerProfile(const QString& name)
{
    // A panel that has already removed the entry itself finds nothing here and stops.
    const int i = indexOf(name, cbEqProfile);
    if (i < 0)
        return;
    // Has to be read before the removal. If another entry was current, the box keeps it selected
    // and merely shifts its index: with 4 current, removing 2 leaves the same entry at 3.
    const bool wasCurrent = i == cbEqProfile->currentIndex();
    quietly(cbEqProfile, [this, i, wasCurrent] {
        cbEqProfile->removeItem(i);
        if (wasCurrent)
            cbEqProfile->setCurrentIndex(0);
    });
}

// ------------------------------------------------------- processing profiles

void Transmitter::onTxProcProfile(int index)
{
    if (index < 0)
        return;
    TxProcProfileManager* store = TxProcProfileManager::instance();
    // As with the equalizer, this is the panel as it stands under the new name. An accepted append
    // makes it a new profile, and the panel needs no loading.
    const TxProcProfileItem item = currentTxProcProfile();
    if (store->append(item)) {
        m_manager->setTxProcProfile(index);
        // The menu learns the new name only here, once the store has taken the profile.
        profileControl->append(cbProcProfile->currentText());
        return;
    }
    const QString name = cbProcProfile->currentText();
    // The name was known, so the stored settings replace the panel's before the manager is told.
    setTxProcProfile(store->profile(name));
    profileControl->setSelect(name);
    // Held back while m_followingHub is set, so that a selection made in that state is not sent to
    // the manager again.
    if (!m_followingHub)
        m_manager->setTxProfile(name);
}

void Transmitter::onTxProcProfile2(int index)
{
    if (index == cbProcProfile->currentIndex())
        return;
    quietly(cbProcProfile, [this, index] {
        // A missing index makes the box reload its list from the store first. The panel's settings
        // are left alone, as the slot that loads them is disconnected.
        if (index >= cbProcProfile->count()) {
            cbProcProfile->clear();
            cbProcProfile->addItems(TxProcProfileManager::instance()->profilesNames());
        }
        cbProcProfile->setCurrentIndex(index);
    });
}

void Transmitter::onTxProcDelete()
{
    if (cbProcProfile->count() == 0)
        return;
    // The name is needed three times after this, and the box no longer shows it once the entry is
    // gone.
    const QString name = cbProcProfile->currentText();
    if (!ask(deleteQuestion(name)))
        return;
    quietly(cbProcProfile, [this] {
        cbProcProfile->removeItem(cbProcProfile->currentIndex());
        cbProcProfile->setCurrentIndex(0);
    });
    profileControl->remove(name);
    TxProcProfileManager::instance()->remove(name);
}

void Transmitter::onTxProcReplace()
{
    if (ask(updateQuestion(cbProcProfile->currentText())))
        TxProcProfileManager::instance()->replace(currentTxProcProfile());
}

void Transmitter::onProcProfileSelect(QString name)
{
    selectProcProfile(name);
}

void Transmitter::onProcProfileAdd(QString name)
{
    // A name the box already holds is ignored, so there are no duplicate entries.
    if (indexOf(name, cbProcProfile) >= 0)
        return;
    cbProcProfile->addItem(name);
    // Not done quietly: the selection runs onTxProcProfile, which stores the present panel under
    // the new name. In an empty box, adding the entry has already selected it and run the slot,
    // and this line then changes nothing.
    cbProcProfile->setCurrentIndex(cbProcProfile->count() - 1);
}

void Transmitter::onProcProfileRemove(QString name)
{
    const int i = indexOf(name, cbProcProfile);
    if (i < 0)
        return;
    if (!ask(deleteQuestion(name)))
        return;
    quietly(cbProcProfile, [this, i] {
        cbProcProfile->removeItem(i);
        // The first entry is selected whichever one was removed, whereas dropProcProfile leaves
        // another current entry in place.
        cbProcProfile->setCurrentIndex(0);
    });
    profileControl->remove(name);
    TxProcProfileManager::instance()->remove(name);
}

void Transmitter::onProcProfileUpdate(QString name)
{
    const int i = indexOf(name, cbProcProfile);
    if (i < 0)
        return;
    if (!ask(updateQuestion(name)))
        return;
    // Must be quiet: the slot would load the stored profile over the very settings that are to be
    // saved. The entry has to be selected first because currentTxProcProfile takes its name from
    // the box.
    quietly(cbProcProfile, [this, i] { cbProcProfile->setCurrentIndex(i); });
    TxProcProfileManager::instance()->replace(currentTxProcProfile());
}

void Transmitter::dropProcProfile(const QString& name)
{
    // Comes before the search, so the menu entry goes even when the box does not hold the name.
    profileControl->remove(name);
    const int i = indexOf(name, cbProcProfile);
    if (i < 0)
        return;
    const bool wasCurrent = i == cbProcProfile->currentIndex();
    quietly(cbProcProfile, [this, i, wasCurrent] {
        cbProcProfile->removeItem(i);
        if (wasCurrent)
            cbProcProfile->setCurrentIndex(0);
    });
}

// ------------------------------------------------------ export and import

QString Transmitter::profileFolder() const
{
    // The folder of the last export or import, or the settings folder until there is one.
    return m_lastProfileDir.isEmpty() ? Common::settingsPath() : m_lastProfileDir;
}

void Transmitter::onWriteProfileToFile()
{
    QString path;
    if (!TestSeam::saveFileAnswer(&path))
        path = QFileDialog::getSaveFileName(m_manager->mainWindow(), tr("Save TX Profile"), profileFolder(),
                                            tr("Profile (*.txp)"));
    // An empty path means that the dialog was cancelled; the remembered folder then stays as it
    // was.
    if (path.isEmpty())
        return;
    m_lastProfileDir = QFileInfo(path).absolutePath();

    TxProfileFile::Values values;
    // Values are gathered in the order of the key table and matched to it by position alone, so
    // exactly one has to be appended for each key.
    for (const TxProfileFile::Key& key : TxProfileFile::keys()) {
        // The control is looked up by its object name. The casts below are not checked, so each
        // key has to name a child of this window that fits its kind.
        QObject* control = findChild<QObject*>(QLatin1String(key.control));
        switch (key.kind) {
        case TxProfileFile::Kind::Bool:
            values.append(static_cast<QAbstractButton*>(control)->isChecked());
            break;
        case TxProfileFile::Kind::Index:
            values.append(static_cast<QComboBox*>(control)->currentIndex());
            break;
        case TxProfileFile::Kind::Int:
            // Read as a property, which works alike for spin boxes, sliders and dials.
            values.append(control->property("value").toInt());
            break;
        case TxProfileFile::Kind::Real:
            values.append(control->property("value").toDouble());
            break;
        }
    }
    QString error;
    if (!TxProfileFile::write(path, values, &error))
        warn(tr("The profile was not saved to %1: %2").arg(path, error));
}

void Transmitter::onReadProfileFromFile()
{
    QString path;
    if (!TestSeam::openFileAnswer(&path))
        path = QFileDialog::getOpenFileName(m_manager->mainWindow(), tr("Open TX Profile"), profileFolder(),
                                            tr("Profile (*.txp)"));
    if (path.isEmpty())
        return;
    m_lastProfileDir = QFileInfo(path).absolutePath();

    TxProfileFile::Values values;
    QString error;
    // The file is read completely before a control is touched, so a failed import leaves the panel
    // as it was. The number of equalizer profiles is passed along with the path.
    if (!TxProfileFile::read(path, cbEqProfile->count(), &values, &error)) {
        warn(tr("The profile was not loaded: %1").arg(error));
        return;
    }
    // Key by key in file order, each control reporting its change at once.
    const QVector<TxProfileFile::Key>& keys = TxProfileFile::keys();
    // Values and keys share one index. As the signals are on, a slot run by one key may change
    // other controls; keys further down then have the last word on theirs.
    for (int i = 0; i < keys.size(); ++i) {
        QObject* control = findChild<QObject*>(QLatin1String(keys.at(i).control));
        switch (keys.at(i).kind) {
        case TxProfileFile::Kind::Bool:
            static_cast<QAbstractButton*>(control)->setChecked(values.at(i).toBool());
            break;
        case TxProfileFile::Kind::Index:
            static_cast<QComboBox*>(control)->setCurrentIndex(values.at(i).toInt());
            break;
        case TxProfileFile::Kind::Int:
        case TxProfileFile::Kind::Real:
            // The variant goes in as it is and is converted to the type of the control's property;
            // the control clamps it to its range.
            control->setProperty("value", values.at(i));
            break;
        }
    }
}
