// The transmit panel's settings group "TransmitterGui": every control's
// value, one group per microphone record ("MicProfile0" ... "MicProfile3")
// and, in transceiver 0's panel, the analyzer's group.

#include "Transmitter.h"

#include "EqualizerProfileManager.h"
#include "TxGuiProfileControl.h"
#include "analyzer/SignalAnalyzerGui.h"

#include <QRegularExpression>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace {

const QString panelGroup = QStringLiteral("TransmitterGui");
const QString micGroup = QStringLiteral("MicProfile");
// The highest microphone index kept: the list holds "Mic 1", "Mic 2",
// "Mic PC" and the headset.
constexpr int lastMic = 3;

// The section a key of the panel group belongs to; reading takes the
// sections in another order than writing.
enum class Section
{
    DcBlock,
    PreProc,
    NoiseGate,
    Compressor,
    Agc,
    Limiter,
    Clipper,
    Filters,
    Equalizer,
    Rotator,
    Reverb,
    Saving
};

// One row ties a settings key to the control that shows its value. writeSettings walks the rows as
// they stand, while readSettings picks them out by section, so a new row needs a key of its own
// and the right section.
struct PanelKey
{
    QString key;
    // The objectName that findChild looks up. It must name a child of the panel, because
    // readControl and controlValue use the found object directly.
    QString control;
    // One type serves the different kinds of control: a button is checked unless this is 0.0, a
    // combo box takes it as an index and an integer control gets it cast to int. With nothing
    // stored, AgcEnable and its 1 give a checked box. It is applied without a range check, so it
    // must suit the control.
    double fallback;
    Section section;
};

// The panel group in writing order.
QVector<PanelKey> panelKeys()
{
    using S = Section;
    QVector<PanelKey> k{
        {"DcBlockEnable", "chbDcBlockEnable", 1, S::DcBlock},
        {"DcBlockTau", "sbDcBlockTau", 10, S::DcBlock},
        {"PreProcEnable", "chbPreProcEnable", 0, S::PreProc},
        {"PreProcAttack", "sbPreProcAttack", 10, S::PreProc},
        {"PreProcRelease", "sbPreProcRelease", 10, S::PreProc},
        {"PreProcBoost", "sbPreProcBoost", 20, S::PreProc},
        {"PreProcMode", "cbPreProcType", 1, S::PreProc},
        {"NoiseGateEnable", "chbNoiseGateEnable", 0, S::NoiseGate},
        {"NoiseGateRatio", "sbNoiseGateRatio", 3.0, S::NoiseGate},
        {"NoiseGateThreshold", "sbNoiseGateThreshold", -50, S::NoiseGate},
        {"NoiseGateAttack", "sbNoiseGateAttack", 10, S::NoiseGate},
        {"NoiseGateRelease", "sbNoiseGateRelease", 10, S::NoiseGate},
        {"CompressorEnable", "chbCompressorEnable", 0, S::Compressor},
        {"CompressorRatio", "sbCompressorRatio", 3.0, S::Compressor},
        {"CompressorThreshold", "sbCompressorThreshold", -50, S::Compressor},
        {"CompressorAttack", "sbCompressorAttack", 10, S::Compressor},
        {"CompressorRelease", "sbCompressorRelease", 10, S::Compressor},
        {"CompressorType", "cbCompressorType", 0, S::Compressor},
        {"CompressorKnee", "sbCompressorKnee", 15, S::Compressor},
        {"AgcEnable", "chbAgcEnable", 1, S::Agc},
        {"AgcAttack", "sbAgcAttack", 1.0, S::Agc},
        {"AgcRelease", "sbAgcRelease", 400, S::Agc},
        {"AgcHangTime", "sbAgcHangTime", 400, S::Agc},
        {"AgcMaxAmplitude", "sbAgcMaxAmplitude", 0, S::Agc},
        {"LimiterEnable", "chbLimiterEnable", 0, S::Limiter},
        {"LimiterAttack", "sbLimiterAttack", 1.0, S::Limiter},
        {"LimiterRelease", "sbLimiterRelease", 50, S::Limiter},
        {"LimiterHangTime", "sbLimiterHangTime", 100, S::Limiter},
        {"LimiterInputBoost", "sbLimiterInputBoost", 0, S::Limiter},
        {"LimiterMaxAmplitude", "sbLimiterMaxAmplitude", 0, S::Limiter},
        {"ClipperEnable", "chbClipperEnable", 0, S::Clipper},
        {"ClipperThreshold", "sbClipperThreshold", -10, S::Clipper},
    };
    // Column i of these four arrays is the default of filter i + 1: filter 4 gets type index 4,
    // frequency 160, quality 5 and gain -6. readMicProfiles holds the same numbers for the
    // microphone records, so a change here has to be made there too.
    const int types[5] = {0, 3, 3, 4, 6};
    const int freqs[5] = {3500, 50, 60, 160, 2000};
    const double qualities[5] = {0.7, 15, 15, 5, 0.7};
    const double gains[5] = {3, 3, 3, -6, 6};
    // Indexes count from 0 but keys and object names from 1: n(0) is "1", which makes
    // "Filter1Enable" and "chbEnableFilter_1".
    auto n = [](int i) { return QString::number(i + 1); };
    // A loop for each property puts the five enable rows first, then the five types and so on.
    // Within the section, readSettings restores the controls in this same order.
    for (int f = 0; f < 5; ++f)
        k.append({"Filter" + n(f) + "Enable", "chbEnableFilter_" + n(f), 0, S::Filters});
    for (int f = 0; f < 5; ++f)
        k.append({"Filter" + n(f) + "Type", "cbFilterType_" + n(f), double(types[f]), S::Filters});
    for (int f = 0; f < 5; ++f)
        k.append({"Filter" + n(f) + "Freq", "sbFilterFreq_" + n(f), double(freqs[f]), S::Filters});
    for (int f = 0; f < 5; ++f)
        k.append({"Filter" + n(f) + "Quality", "sbFilterQuality_" + n(f), qualities[f], S::Filters});
    for (int f = 0; f < 5; ++f)
        k.append({"Filter" + n(f) + "Gain", "sbFilterGain_" + n(f), gains[f], S::Filters});
    // The key is stored exactly as spelt here. Another spelling would find nothing in settings
    // already written and select index 0.
    k.append({"EqualizerProile", "cbEqProfile", 0, S::Equalizer});
    k.append({"EqualizerEnable", "chbEqEnable", 0, S::Equalizer});
    k.append({"EqualizerGain", "slParametricEqGain", 0, S::Equalizer});
    for (int b = 0; b < 10; ++b)
        k.append({"EqualizerBand" + n(b) + "Gain", "slParametricEqBand_" + n(b), 0, S::Equalizer});
    // These go into the controls as they stand. The same key names inside a microphone group are
    // separate values, read there as reals from 20.0 to 20000.0 with EqFreqsDefault as the
    // fallback, so the two sets must not be exchanged.
    const int positions[10] = {1778, 2230, 2491, 2778, 3000, 3301, 3602, 3778, 3903, 4000};
    for (int b = 0; b < 10; ++b)
        k.append({"EqualizerBand" + n(b) + "Freq", "slParametricEqFreq_" + n(b), double(positions[b]), S::Equalizer});
    // Bands 2 to 9 have a quality, the first and the last band have none. The 200 is in the
    // control's own units; a microphone record falls back to 2.0 for the same key.
    for (int b = 1; b < 9; ++b)
        k.append({"EqualizerBand" + n(b) + "Quality", "slParametricEqQuality_" + n(b), 200, S::Equalizer});
    k.append({"RotatorEnable", "chbRotatorEnable", 0, S::Rotator});
    k.append({"RotatorFreq", "sbRotatorFreq", 200, S::Rotator});
    k.append({"RotatorTaps", "sbRotatorTaps", 18, S::Rotator});
    // Each pair is the settings key and then the object name; the two often differ, as in
    // "ReverbEchoVolume" and "dsbReverbMix", so neither can be derived from the other. The prefix
    // of the name does not matter, since readControl finds the control's kind by casting.
    const char* const reverb[][2] = {{"ReverbEnable", "dsbReverbEnable"},     {"ReverbEchoVolume", "dsbReverbMix"},
                                     {"ReverbDelay", "dsbReverbDelay"},       {"ReverbEarlyMix", "dsbReverbEarlyMix"},
                                     {"ReverbRoomSize", "dsbReverbRoomSize"}, {"ReverbDensity", "dsbReverbDensity"},
                                     {"ReverbBandwidth", "dsbReverbFreqBand"}, {"ReverbDamping", "dsbReverbFreqDump"},
                                     {"ReverbDecay", "dsbReverbDecay"},       {"ReverbOutGain", "dsbReverbGain"}};
    // Entry i belongs to pair i above, so both arrays must keep the same length and order, as well
    // as the 10 in the loop.
    const double reverbDefaults[10] = {0, 0.3, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 1.0};
    for (int i = 0; i < 10; ++i)
        k.append({QLatin1String(reverb[i][0]), QLatin1String(reverb[i][1]), reverbDefaults[i], S::Reverb});
    k.append({"SaveProfileForEachMic", "chbSavePfofileForEachMic", 1, S::Saving});
    return k;
}

// Built on the first call and then shared, so the repeated passes in readSettings do not build the
// rows again.
const QVector<PanelKey>& panelTable()
{
    static const QVector<PanelKey> table = panelKeys();
    return table;
}

// A stored number, or nothing when the value does not convert.
bool storedInt(const QVariant& v, int* out)
{
    // Going through the text makes the conversion strict: "2.7" is refused, where a direct integer
    // conversion of a real would round it. On failure *out becomes 0, so a caller that wants its
    // fallback has to set it again.
    bool ok = false;
    *out = v.toString().trimmed().toInt(&ok);
    return ok;
}

bool storedReal(const QVariant& v, double* out)
{
    // The text "nan" or "inf" can convert without an error, so success alone does not prove a
    // usable number.
    bool ok = false;
    *out = v.toString().trimmed().toDouble(&ok);
    // A NaN would slip through the callers' range tests, as both value < lo and value > hi are
    // false for it. After a refusal *out may still hold the NaN or infinity, so callers must
    // overwrite it.
    return ok && std::isfinite(*out);
}

// The text of a stored byte array up to its first zero byte, as UTF-8.
QString storedText(const QVariant& v)
{
    QByteArray bytes = v.toByteArray();
    // The bytes "ab", zero, "cd" give "ab"; a leading zero byte gives an empty text, and without a
    // zero the whole array is used.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromUtf8(bytes);
}

// Reading the panel group into one control: a check box takes the stored
// state; a combo box an index below its count; a spin box, slider or dial a
// value within its range; anything else gives the default.
void readControl(const QSettings& s, const PanelKey& key, QObject* control)
{
    // A missing key gives an invalid QVariant. It is tested for before converting, because
    // converting it would look like a real false or a bad number instead of selecting the default.
    const QVariant stored = s.value(key.key);
    if (auto* box = qobject_cast<QAbstractButton*>(control)) {
        // For text, toBool treats an empty string, "0" and "false" as false and the rest as true.
        // The setters used here emit the widget's change signals when the value differs, so
        // restoring also runs whatever is connected to them.
        box->setChecked(stored.isValid() ? stored.toBool() : key.fallback != 0.0);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        int index = 0;
        // A bad index is replaced, not clamped: with 4 entries a stored 4 gives the default and
        // not 3. The list must be filled before this runs, or valid indexes are refused.
        if (!stored.isValid() || !storedInt(stored, &index) || index < 0 || index >= combo->count())
            index = int(key.fallback);
        combo->setCurrentIndex(index);
    } else if (auto* real = qobject_cast<QDoubleSpinBox*>(control)) {
        // Double spin boxes need their own branch because the last one works in int and would drop
        // the fraction.
        double value = 0.0;
        if (!stored.isValid() || !storedReal(stored, &value) || value < real->minimum() || value > real->maximum())
            value = key.fallback;
        real->setValue(value);
    } else {
        // Integer spin boxes, sliders and dials have no common base class that offers a range, but
        // they share the property names minimum, maximum and value, so one branch serves them.
        const int lo = control->property("minimum").toInt(), hi = control->property("maximum").toInt();
        int value = 0;
        if (!stored.isValid() || !storedInt(stored, &value) || value < lo || value > hi)
            value = int(key.fallback);
        control->setProperty("value", value);
    }
}

// The counterpart of readControl: a button gives a bool and a combo box its index. Other controls
// give their value property, which is already an int or a double as the control has it, so double
// spin boxes need no branch here.
QVariant controlValue(QObject* control)
{
    if (auto* box = qobject_cast<QAbstractButton*>(control))
        return box->isChecked();
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentIndex();
    return control->property("value");
}

// Per-microphone reading: a failed conversion gives 0, then the value is
// clamped into lo .. hi (the maximum first).
int clampedInt(const QSettings& s, const QString& key, int fallback, int lo, int hi)
{
    const QVariant v = s.value(key);
    int value = fallback;
    if (v.isValid()) {
        double real = 0.0;
        // storedInt leaves 0 in value when it fails, so the fallback is gone by then. The text is
        // tried again as a real and cut towards zero: "12.7" gives 12 and "-3.9" gives -3, while
        // "abc" gives 0. The limit of 2e9 keeps the cast inside the range of int, outside which
        // its result is undefined.
        if (!storedInt(v, &value))
            value = storedReal(v, &real) ? int(std::clamp(std::trunc(real), -2e9, 2e9)) : 0;
    }
    // The fallback passes through here too. With the lower bound applied last, lo wins if it is
    // ever above hi, a case that std::clamp does not allow.
    return std::max(std::min(value, hi), lo);
}

// The real counterpart of clampedInt. Text that does not convert, and NaN or infinity, count as
// 0.0 before the limits apply, so "abc" within 20.0 to 20000.0 ends as 20.0 and not as the
// fallback.
double clampedReal(const QSettings& s, const QString& key, double fallback, double lo, double hi)
{
    const QVariant v = s.value(key);
    double value = fallback;
    if (v.isValid() && !storedReal(v, &value))
        value = 0.0;
    return std::max(std::min(value, hi), lo);
}

// A real within lo .. hi, else the default.
double rangedReal(const QSettings& s, const QString& key, double fallback, double lo, double hi)
{
    const QVariant v = s.value(key);
    double value = fallback;
    // Unlike clampedReal, a value outside the limits does not move to the nearest one: with limits
    // of 1 to 100 and a fallback of 3.0, a stored 500 gives 3.0.
    if (v.isValid() && (!storedReal(v, &value) || value < lo || value > hi))
        value = fallback;
    return value;
}

// No limits apply here: a missing key gives the fallback and text that is not a whole number gives
// 0. There is no second try as a real, so "2.5" also gives 0.
int plainInt(const QSettings& s, const QString& key, int fallback)
{
    const QVariant v = s.value(key);
    int value = fallback;
    if (v.isValid() && !storedInt(v, &value))
        value = 0;
    return value;
}

double plainReal(const QSettings& s, const QString& key, double fallback)
{
    const QVariant v = s.value(key);
    double value = fallback;
    // The assignment is needed because storedReal can refuse a NaN or an infinity and still leave
    // it in value.
    if (v.isValid() && !storedReal(v, &value))
        value = 0.0;
    return value;
}

bool plainBool(const QSettings& s, const QString& key, bool fallback)
{
    const QVariant v = s.value(key);
    return v.isValid() ? v.toBool() : fallback;
}

// The callers pass n counted from 1: numbered("Filter", 1, "Enable") gives "Filter1Enable". The
// result has to match the names that the other direction uses.
QString numbered(const char* stem, int n, const char* tail)
{
    return QLatin1String(stem) + QString::number(n) + QLatin1String(tail);
}

// Writes one record into the group the caller has opened. Many keys are spelt like those of the
// panel, so without that group they would overwrite the panel's own values. The record's name is
// not stored.
void writeMicProfile(QSettings& s, const TxProcProfileItem& p)
{
    s.setValue("DcBlockEnable", p.dcBlockEnable());
    s.setValue("DcBlockTau", p.dcBlockTau());
    s.setValue("PreProcEnable", p.preProcEnable());
    s.setValue("PreProcAttack", p.preProcAttack());
    s.setValue("PreProcRelease", p.preProcRelease());
    s.setValue("PreProcBoost", p.preProcBoost());
    s.setValue("PreProcMode", p.preProcMode());
    s.setValue("NoiseGateEnable", p.noiseGateEnable());
    s.setValue("NoiseGateRatio", p.noiseGateRatio());
    s.setValue("NoiseGateThreshold", p.noiseGateThreshold());
    s.setValue("NoiseGateAttack", p.noiseGateAttack());
    s.setValue("NoiseGateRelease", p.noiseGateRelease());
    s.setValue("CompressorEnable", p.compressorEnable());
    s.setValue("CompressorRatio", p.compressorRatio());
    s.setValue("CompressorThreshold", p.compressorThreshold());
    s.setValue("CompressorAttack", p.compressorAttack());
    s.setValue("CompressorRelease", p.compressorRelease());
    s.setValue("CompressorType", p.compressorType());
    s.setValue("CompressorKnee", p.compressorKnee());
    s.setValue("AgcEnable", p.agcEnable());
    s.setValue("AgcAttack", p.agcAttack());
    s.setValue("AgcRelease", p.agcRelease());
    s.setValue("AgcHangTime", p.agcHangTime());
    s.setValue("AgcMaxAmplitude", p.agcMaxAmplitude());
    s.setValue("LimiterEnable", p.limiterEnable());
    s.setValue("LimiterAttack", p.limiterAttack());
    s.setValue("LimiterRelease", p.limiterRelease());
    s.setValue("LimiterHangTime", p.limiterHangTime());
    s.setValue("LimiterInputBoost", p.limiterInputBoost());
    s.setValue("LimiterMaxAmplitude", p.limiterMaxAmplitude());
    s.setValue("ClipperEnable", p.clipperEnable());
    // The type, the knee and the output gain of the clipper are written, but readMicProfiles does
    // not read them back; it sets 0, 0.0 and 0.0.
    s.setValue("ClipperType", p.clipperType());
    s.setValue("ClipperKnee", p.clipperKnee());
    s.setValue("ClipperThreshold", p.clipperThreshold());
    s.setValue("ClipperOutGain", p.clipperOutGain());
    // The getters count filters from 0 and the keys from 1, so filter 0 is stored under
    // "Filter1Enable".
    for (uint f = 0; f < 5; ++f)
        s.setValue(numbered("Filter", int(f) + 1, "Enable"), p.filterEnable(f));
    for (uint f = 0; f < 5; ++f)
        s.setValue(numbered("Filter", int(f) + 1, "Type"), p.filterType(f));
    for (uint f = 0; f < 5; ++f)
        s.setValue(numbered("Filter", int(f) + 1, "Freq"), p.filterFreq(f));
    for (uint f = 0; f < 5; ++f)
        s.setValue(numbered("Filter", int(f) + 1, "Quality"), p.filterQality(f));
    for (uint f = 0; f < 5; ++f)
        s.setValue(numbered("Filter", int(f) + 1, "Gain"), p.filterGain(f));
    s.setValue("RotatorEnable", p.rotatorEnable());
    s.setValue("RotatorFreq", p.rotatorFreq());
    s.setValue("RotatorTaps", p.rotatorTaps());
    s.setValue("ReverbEnable", p.reverbEnable());
    s.setValue("ReverbEchoVolume", p.reverbEchoVolume());
    s.setValue("ReverbDelay", p.reverbDelay());
    s.setValue("ReverbEarlyMix", p.reverbEarlyMix());
    s.setValue("ReverbRoomSize", p.reverbRoomSize());
    s.setValue("ReverbDensity", p.reverbDensity());
    s.setValue("ReverbBandwidth", p.reverbBandwidth());
    s.setValue("ReverbDamping", p.reverbDamping());
    s.setValue("ReverbDecay", p.reverbDecay());
    s.setValue("ReverbOutGain", p.reverbOutGain());
    const EqualizerProfileItem e = p.equalizerParam();
    s.setValue("EqualizerEnable", e.enable());
    s.setValue("EqualizerGain", e.gain());
    // value(b) gives 0.0 for an index beyond the end, so a record with fewer than ten bands still
    // writes its full set of keys.
    const QVector<double> gains = e.gains(), freqs = e.frequencyes(), qualities = e.qualityes();
    for (int b = 0; b < 10; ++b)
        s.setValue(numbered("EqualizerBand", b + 1, "Gain"), gains.value(b));
    for (int b = 0; b < 10; ++b)
        s.setValue(numbered("EqualizerBand", b + 1, "Freq"), freqs.value(b));
    // Index 1 is stored as band 2 and index 8 as band 9, the same bands that readMicProfiles asks
    // for.
    for (int b = 1; b < 9; ++b)
        s.setValue(numbered("EqualizerBand", b + 1, "Quality"), qualities.value(b));
}

} // namespace

// Stores the controls, two texts, the microphone records and the analyzer in one group, relative
// to the group the caller has open. Each beginGroup has its endGroup, so the caller's group is
// current again on return.
void Transmitter::writeSettings(QSettings* settings)
{
    settings->beginGroup(panelGroup);
    for (const PanelKey& key : panelTable())
        settings->setValue(key.key, controlValue(findChild<QObject*>(key.control)));
    // Texts are stored as UTF-8 bytes because storedText decodes them that way.
    settings->setValue(QStringLiteral("lastProfileDir"), m_lastProfileDir.toUtf8());
    // The profile is kept by name, so it is found again after the list changes its order. An empty
    // list stores an empty array, which readSettings skips.
    settings->setValue(QStringLiteral("CurrentTxProfile"),
                       cbProcProfile->count() > 0 ? cbProcProfile->currentText().toUtf8() : QByteArray());
    // The map's key is the microphone index, so key 2 goes to the subgroup "MicProfile2". Nothing
    // is removed here: a stored group whose microphone is not in the map stays as it was.
    for (auto it = micProfiles.constBegin(); it != micProfiles.constEnd(); ++it) {
        settings->beginGroup(micGroup + QString::number(it.key()));
        writeMicProfile(*settings, it.value());
        settings->endGroup();
    }
    // This comes before the endGroup below, so the analyzer's settings land inside the panel's
    // group. readSettings calls the analyzer at the same depth.
    if (m_transceiver == 0 && m_analyzer)
        m_analyzer->writeSettings(settings);
    settings->endGroup();
}

// Restores the controls first, then the microphone records, the selected profile and the analyzer.
// The controls must already have their ranges and the combo boxes their entries, since stored
// values are checked against them and the profile is looked up by name.
void Transmitter::readSettings(QSettings* settings)
{
    // Every window writes its panel's group; only the first transceiver's
    // is applied, the values being shared by all panels through the hub.
    if (m_transceiver != 0)
        return;
    settings->beginGroup(panelGroup);

    const QVariant folder = settings->value(QStringLiteral("lastProfileDir"));
    m_lastProfileDir = folder.isValid() ? storedText(folder) : QString();

    // A section missing from this list would be written but not read back, so a new Section value
    // has to be added here as well.
    const Section order[] = {Section::DcBlock, Section::PreProc, Section::NoiseGate, Section::Compressor,
                             Section::Rotator, Section::Reverb,  Section::Agc,       Section::Limiter,
                             Section::Clipper, Section::Filters, Section::Equalizer, Section::Saving};
    // One pass over the table for each section; rows of the same section keep their table order.
    for (Section section : order)
        for (const PanelKey& key : panelTable())
            if (key.section == section)
                readControl(*settings, key, findChild<QObject*>(key.control));

    // This must run while the panel's group is open, because childGroups lists the direct
    // subgroups of the current group.
    readMicProfiles(*settings);

    const QString name = storedText(settings->value(QStringLiteral("CurrentTxProfile")));
    if (!name.isEmpty() && cbProcProfile->count() > 0) {
        const int i = indexOf(name, cbProcProfile);
        // A name that is no longer in the list leaves the selection as it is.
        if (i >= 0)
            cbProcProfile->setCurrentIndex(i);
    }

    if (m_transceiver == 0 && m_analyzer)
        m_analyzer->readSettings(settings);
    settings->endGroup();

    // This runs whether or not a stored name was found, so the profile control is given the text
    // that the combo box really shows.
    if (cbProcProfile->count() > 0)
        profileControl->setSelect(cbProcProfile->currentText());
}

// Fills micProfiles from the subgroups of the current group. The limits come from the panel's own
// controls, so a stored value is fitted to what the panel can show. Microphones without a stored
// group keep the entry they have in the map.
void Transmitter::readMicProfiles(QSettings& s)
{
    static const QRegularExpression nonDigit(QStringLiteral("[^0-9]"));
    // One record for every group: each group overwrites all its values but
    // the name, so every restored record is called "Default".
    TxProcProfileItem item;
    // The list of names is taken once before the loop, so opening and closing groups inside it
    // does not disturb the iteration.
    for (const QString& group : s.childGroups()) {
        if (!group.contains(micGroup))
            continue;
        // The skip above comes before this call, so each group opened here reaches the endGroup at
        // the bottom of the loop. An early exit added in between would leave the following groups
        // nested in the wrong one.
        s.beginGroup(group);
        // Clamping comes before the cast to unsigned. With a minimum of 0 or more, a stored -5
        // becomes that minimum instead of wrapping to a huge number.
        item.setDcBlockParam(plainBool(s, "DcBlockEnable", true),
                             unsigned(clampedInt(s, "DcBlockTau", 10, sbDcBlockTau->minimum(), sbDcBlockTau->maximum())));
        // These numbers are taken without limits, unlike the same keys of the panel group, which
        // readControl checks against the controls.
        item.setPreProc(plainBool(s, "PreProcEnable", false), plainInt(s, "PreProcAttack", 10),
                        plainInt(s, "PreProcRelease", 10), plainInt(s, "PreProcBoost", 20),
                        plainInt(s, "PreProcMode", 1));
        // Two policies meet in this call: a ratio outside its range returns to 3.0, while the
        // threshold and the times move to the nearest limit.
        item.setNoiseGateParam(
            plainBool(s, "NoiseGateEnable", false),
            rangedReal(s, "NoiseGateRatio", 3.0, sbNoiseGateRatio->minimum(), sbNoiseGateRatio->maximum()),
            clampedInt(s, "NoiseGateThreshold", -50, sbNoiseGateThreshold->minimum(), sbNoiseGateThreshold->maximum()),
            unsigned(clampedInt(s, "NoiseGateAttack", 10, sbNoiseGateAttack->minimum(), sbNoiseGateAttack->maximum())),
            unsigned(clampedInt(s, "NoiseGateRelease", 10, sbNoiseGateRelease->minimum(), sbNoiseGateRelease->maximum())));
        // The type is limited by the last index of its combo box: with 3 entries a stored 5
        // becomes 2, where readControl would return to the default. An empty list leaves 0 as both
        // limits.
        item.setCompressor(
            plainBool(s, "CompressorEnable", false),
            rangedReal(s, "CompressorRatio", 3.0, sbCompressorRatio->minimum(), sbCompressorRatio->maximum()),
            clampedInt(s, "CompressorThreshold", -40, sbCompressorThreshold->minimum(), sbCompressorThreshold->maximum()),
            unsigned(clampedInt(s, "CompressorAttack", 10, sbCompressorAttack->minimum(), sbCompressorAttack->maximum())),
            unsigned(clampedInt(s, "CompressorRelease", 10, sbCompressorRelease->minimum(), sbCompressorRelease->maximum())),
            unsigned(clampedInt(s, "CompressorType", 0, 0, std::max(0, cbCompressorType->count() - 1))),
            unsigned(clampedInt(s, "CompressorKnee", 15, sbCompressorKnee->minimum(), sbCompressorKnee->maximum())));
        item.setAgcParam(plainBool(s, "AgcEnable", true),
                         clampedReal(s, "AgcAttack", 1.0, sbAgcAttack->minimum(), sbAgcAttack->maximum()),
                         unsigned(clampedInt(s, "AgcRelease", 400, sbAgcRelease->minimum(), sbAgcRelease->maximum())),
                         unsigned(clampedInt(s, "AgcHangTime", 400, sbAgcHangTime->minimum(), sbAgcHangTime->maximum())),
                         clampedInt(s, "AgcMaxAmplitude", 0, sbAgcMaxAmplitude->minimum(), sbAgcMaxAmplitude->maximum()));
        item.setLimiterParam(
            plainBool(s, "LimiterEnable", false),
            clampedReal(s, "LimiterAttack", 10, sbLimiterAttack->minimum(), sbLimiterAttack->maximum()),
            unsigned(clampedInt(s, "LimiterRelease", 50, sbLimiterRelease->minimum(), sbLimiterRelease->maximum())),
            unsigned(clampedInt(s, "LimiterHangTime", 100, sbLimiterHangTime->minimum(), sbLimiterHangTime->maximum())),
            clampedInt(s, "LimiterInputBoost", 0, sbLimiterInputBoost->minimum(), sbLimiterInputBoost->maximum()),
            clampedInt(s, "LimiterMaxAmplitude", 0, sbLimiterMaxAmplitude->minimum(), sbLimiterMaxAmplitude->maximum()));
        // The record keeps hard clipping, knee 0.0 and 0 dB output gain.
        item.setClipper(plainBool(s, "ClipperEnable", false),
                        clampedInt(s, "ClipperThreshold", -10, sbClipperThreshold->minimum(),
                                   sbClipperThreshold->maximum()),
                        0, 0.0, 0.0);
        // These are the fallbacks of panelKeys once more, indexed by filter; keep both places the
        // same.
        const int types[5] = {0, 3, 3, 4, 6};
        const int freqs[5] = {3500, 50, 60, 160, 2000};
        const double qualities[5] = {0.7, 15, 15, 5, 0.7};
        const double gains[5] = {3, 3, 3, -6, 6};
        // f counts from 0 for the accessors and setFilterParam, n from 1 for the keys. Quality and
        // gain outside the limits of the filter's own boxes return to that filter's default, such
        // as -6 for the gain of filter 4.
        for (uint f = 0; f < 5; ++f) {
            const int n = int(f) + 1;
            QDoubleSpinBox* q = filterQualityBox(f);
            QDoubleSpinBox* g = filterGainBox(f);
            item.setFilterParam(
                f, plainBool(s, numbered("Filter", n, "Enable"), false),
                unsigned(clampedInt(s, numbered("Filter", n, "Type"), types[f], 0,
                                    std::max(0, filterTypeBox(f)->count() - 1))),
                unsigned(clampedInt(s, numbered("Filter", n, "Freq"), freqs[f], filterFreqBox(f)->minimum(),
                                    filterFreqBox(f)->maximum())),
                rangedReal(s, numbered("Filter", n, "Quality"), qualities[f], q->minimum(), q->maximum()),
                rangedReal(s, numbered("Filter", n, "Gain"), gains[f], g->minimum(), g->maximum()));
        }
        // The taps go before the frequency in this call, the reverse of the order in which the
        // keys are written. Both are ints, so the compiler would not notice a swap.
        item.setRotator(plainBool(s, "RotatorEnable", false), plainInt(s, "RotatorTaps", 7),
                        plainInt(s, "RotatorFreq", 340));
        item.setReverb(plainBool(s, "ReverbEnable", false), plainReal(s, "ReverbEchoVolume", 0.3),
                       plainReal(s, "ReverbDelay", 0.5), plainReal(s, "ReverbEarlyMix", 0.5),
                       plainReal(s, "ReverbRoomSize", 0.5), plainReal(s, "ReverbDensity", 0.5),
                       plainReal(s, "ReverbBandwidth", 0.5), plainReal(s, "ReverbDamping", 0.5),
                       plainReal(s, "ReverbDecay", 0.5), plainReal(s, "ReverbOutGain", 1.0));

        // Ten entries are created up front. Qualities 0 and 9 keep their 0.0, because the first
        // and last band have no quality key.
        QVector<double> bandGains(10, 0.0), bandFreqs(10, 0.0), bandQualities(10, 0.0);
        for (int b = 0; b < 10; ++b) {
            QSlider* slider = bandGainSlider(uint(b));
            // Gains are read as whole numbers, so a stored -3.5 becomes -3 before the slider's
            // limits apply.
            bandGains[b] = clampedInt(s, numbered("EqualizerBand", b + 1, "Gain"), 0, slider->minimum(),
                                      slider->maximum());
            bandFreqs[b] = clampedReal(s, numbered("EqualizerBand", b + 1, "Freq"), EqFreqsDefault[size_t(b)], 20.0,
                                       20000.0);
        }
        for (int b = 1; b < 9; ++b) {
            const QVariant v = s.value(numbered("EqualizerBand", b + 1, "Quality"));
            double q = 2.0;
            // Both limits are allowed values; a stored 35 gives 2.0 and not 30.
            if (v.isValid() && (!storedReal(v, &q) || q < 0.0 || q > 30.0))
                q = 2.0;
            bandQualities[b] = q;
        }
        item.setEqualizerParam(EqualizerProfileItem(
            QString(), plainBool(s, "EqualizerEnable", false),
            clampedInt(s, "EqualizerGain", 0, slParametricEqGain->minimum(), slParametricEqGain->maximum()), bandGains,
            bandFreqs, bandQualities));

        // The microphone index is made of the digits in the group's name: "MicProfile2" gives 2. A
        // name without digits gives an empty text, which does not convert, so its record is
        // dropped.
        QString digits = group;
        digits.remove(nonDigit);
        bool ok = false;
        const int mic = digits.toInt(&ok, 10);
        // An index above lastMic, such as 7 from "MicProfile7", is dropped too. Inserting replaces
        // the entry the map already has for that microphone.
        if (ok && mic >= 0 && mic <= lastMic)
            micProfiles.insert(mic, item);
        s.endGroup();
    }
}
