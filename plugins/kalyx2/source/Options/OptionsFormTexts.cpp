// The translatable texts of the device options page, looked up in the
// context "Options". Texts the page keeps fixed (the device column's labels
// and switches, the VOX switch, timeout and first microphone group, the
// user calibration's "Default", "Read" and "Write", every combo item but
// the DSP mode's) are set by build() and are not listed here.

#include "OptionsForm.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

namespace optionsform {

namespace {

// Selects which property or item of a widget an entry sets and, in apply(), the type its object is
// cast to. A new value needs its own case in apply(): the switch there has no default, so a value
// without one would compile and set nothing.
enum class What
{
    // Serves two separate Qt class families, so apply() tries QLabel first and QAbstractButton
    // second.
    Text,   // label, check box or push button
    Title,  // group box
    // Suffix and Prefix are written by property name and need no cast, which lets one entry kind
    // serve both integer and floating-point spin boxes.
    Suffix, // spin box
    Prefix, // spin box
    // The entry names the page widget, not the tab widget. The tab's index is looked up at run
    // time, so tabs can be reordered without touching the table.
    Tab,    // the page's title in its tab widget
    // Item0 and Item1 only rename items that exist already. QComboBox::setItemText() ignores an
    // index that is out of range, so the combo must be filled before the texts are applied.
    Item0,  // combo item 0
    Item1,  // combo item 1
};

// One text of one widget. A widget that needs several texts has several entries, as cbDspMode has
// for its two items. The members point at string literals, so nothing here is owned or freed.
struct Entry
{
    // Must match the widget's objectName exactly, including case, and be unique below the form,
    // because findChild() returns a single match.
    const char* object;
    What what;
    // Both the translation key and the fallback: translate() returns it unchanged when no
    // installed translator knows it. Editing the wording, even a trailing space, therefore
    // detaches it from existing translations. Must not be null, since text() reads its first
    // character.
    const char* source; // "" is set as an empty text, not looked up
};

// Short forms for the three most frequent kinds. Tab, prefix and item entries are written out in
// full. The macros are undefined right after the table, so that a name as short as T cannot
// interfere with later code.
#define T(object, text) {object, What::Text, text}
#define TITLE(object, text) {object, What::Title, text}
#define SUFFIX(object, text) {object, What::Suffix, text}

// The whole markup is the translation key, so a change of colour or style needs the translations
// updated just as a change of wording does.
const char* const yellowNote =
    "<html><head/><body><p><span style=\" color:#ffff00;\">PTT switching delays are disabled in CW mode, and "
    "with CW manipulation in SSB!</span></p></body></html>";
const char* const highTemperature =
    "<html><head/><body><p><span style=\" font-size:8pt; font-weight:600;\">t</span><span style=\" "
    "font-size:8pt;\"> High \u00b0C:</span></p></body></html>";
// Differs from highTemperature in a single word but is a key of its own, so each of the two needs
// its own translation.
const char* const lowTemperature =
    "<html><head/><body><p><span style=\" font-size:8pt; font-weight:600;\">t</span><span style=\" "
    "font-size:8pt;\"> Low \u00b0C:</span></p></body></html>";

// Expands to nine entries for one AGC speed: tab title, empty group title, three labels, three
// suffixes and the empty attack prefix. `speed` must be a string literal, because it is joined to
// the name by literal concatenation: "sbDspRxAgcAttack" "Long" gives "sbDspRxAgcAttackLong". It is
// separate from `title` because the user speed shows "User" while its widgets end in "_User". The
// last entry has no trailing comma; the place of use supplies it.
#define AGC_TAB(tab, title, group, attackLabel, decayLabel, hangLabel, speed)                     \
    {tab, What::Tab, title}, TITLE(group, ""), T(attackLabel, "Attack: "), T(decayLabel, "Decay: "), \
        T(hangLabel, "Hang time: "), SUFFIX("sbDspRxAgcAttack" speed, " ms"),                     \
        SUFFIX("sbDspRxAgcDecay" speed, " ms"), SUFFIX("sbDspRxAgcHangTime" speed, " ms"),         \
        {"sbDspRxAgcAttack" speed, What::Prefix, ""}

// The array takes its size from its rows, so one can be added or removed without adjusting a
// count. Rows are found by object name and their order does not have to follow the layout; should
// two rows set the same text of one object, the later wins. Equal sources share one translation,
// as there is one context and no disambiguation: every "Default" is translated alike. "160M: " and
// "160M" differ by the colon and space and are two keys.
const Entry entries[] = {
    // Top area.
    T("pbSearch", "Discover"),
    T("label_30", "HF RX:"),
    T("label_31", "HF TX:"),
    T("label_32", "VHF RX:"),
    T("label_33", "VHF TX:"),
    // Tab titles of tabWidget.
    {"tabVOX_3", What::Tab, "VOX"},
    {"tabDSP_3", What::Tab, "DSP"},
    {"tabRxTx_3", What::Tab, "TX"},
    {"tabCW_3", What::Tab, "CW"},
    {"tabExtCtrl_3", What::Tab, "Ext Ctrl"},
    {"tabCalibration_3", What::Tab, "Kestrova"},
    {"tabKestrova_3", What::Tab, "Admin"},
    // "VOX".
    SUFFIX("sbVoxTimeouToRX", " ms"),
    SUFFIX("sbVoxThresholdMic1", " dB"),
    TITLE("groupBox_56", "Mic 2"),
    T("label_316", "Threshold:"),
    SUFFIX("sbVoxThresholdMic2", " dB"),
    TITLE("groupBox_57", "Mic PC"),
    T("label_317", "Threshold:"),
    SUFFIX("sbVoxThresholdMicPC", " dB"),
    // "DSP": mode switch and the AGC speeds.
    T("label_318", ""),
    {"cbDspMode", What::Item0, "AGC"},
    {"cbDspMode", What::Item1, "DSP"},
    AGC_TAB("tab_19", "Long", "groupBox_58", "label_320", "label_321", "label_322", "Long"),
    AGC_TAB("tab_20", "Slow", "groupBox_59", "label_324", "label_325", "label_326", "Slow"),
    AGC_TAB("tab_21", "Med", "groupBox_60", "label_328", "label_329", "label_330", "Med"),
    AGC_TAB("tab_22", "Fast", "groupBox_61", "label_332", "label_333", "label_334", "Fast"),
    AGC_TAB("tab_23", "User", "groupBox_62", "label_336", "label_337", "label_338", "_User"),
    T("pbDspRxAgcDefaultLong", "Default"),
    T("pbDspRxAgcDefaultSlow", "Default"),
    T("pbDspRxAgcDefaultMed", "Default"),
    T("pbDspRxAgcDefaultFast", "Default"),
    // "DSP": receive processing.
    TITLE("groupBox_64", "NR"),
    T("label_343", "Taps:"),
    T("label_344", "Delay:"),
    T("label_345", "Rate:"),
    T("label_346", "Leak:"),
    T("pbDefaultNR", "Default"),
    TITLE("groupBox_63", "ANF"),
    T("label_339", "Taps:"),
    T("label_340", "Delay:"),
    T("label_341", "Rate:"),
    T("label_342", "Leak:"),
    T("pbDefaultANF", "Default"),
    TITLE("groupBox_67", "CW APF"),
    T("label_353", "Gain:"),
    SUFFIX("sbDspApfSupression", " dB"),
    T("label_354", "Quality:"),
    T("pbDefaultAPF", "Default"),
    TITLE("groupBox_69", "SSB APF"),
    T("label_355", "Gain:"),
    SUFFIX("sbDspSsbApfSupression", " dB"),
    T("label_357", "Quality:"),
    T("pbDefaultAPF_2", "Default"),
    T("label_358", "Frequency:"),
    SUFFIX("sbDspSsbApfFreq", " Hz"),
    TITLE("groupBox_66", "Filter taps"),
    T("label_349", "SSB:"),
    T("label_350", "AM/NFM:"),
    T("label_351", "DIGL/DIGU:"),
    T("label_352", "CW:"),
    T("pbDspRxFilterTaps39khz", "Default"),
    TITLE("groupBox_65", "Noise blanker"),
    T("label_348", "Threshold NB2"),
    T("label_347", "Threshold NB1"),
    T("pbDefaultNB1", "Default"),
    T("pbDefaultNB2", "Default"),
    TITLE("groupBox_68", "DSE"),
    T("label_356", "Quality:"),
    T("pbDefaultDSE", "Default"),
    T("chbDspDseSwap", "Swap channels"),
    TITLE("groupBox_80", "WFM"),
    T("chbDspWfmUsa", "USA"),
    // "TX".
    TITLE("gbTone_3", "Tone"),
    T("label_375", "Frequency 1:"),
    SUFFIX("sbTone1Freq_5", " Hz"),
    T("label_376", "Frequency 2:"),
    T("chb2ToneEnable_3", "Tone 2"),
    SUFFIX("sbTone1Freq_6", " Hz"),
    TITLE("groupBox_76", "Voice recorder"),
    T("label_94", "Volume for TX:"),
    SUFFIX("sbVoiceVolumeInTx", " dB"),
    TITLE("groupBox_77", "PA control"),
    T("chbEnablePaInTone", "Enable PA in Tone mode"),
    TITLE("groupBox_71", "NFM"),
    SUFFIX("sbDspTxNfmFreqDiviation", " Hz"),
    T("label_366", "Deviation:"),
    T("label_469", "High:"),
    SUFFIX("sbDspTxNfmFreqBand", " Hz"),
    TITLE("gbTone_4", "Tone"),
    T("label_470", "Frequency 1:"),
    SUFFIX("sbTone1Freq", " Hz"),
    T("label_471", "Frequency 2:"),
    SUFFIX("sbTone2Freq", " Hz"),
    T("chbTone2Enable", "Tone 2"),
    T("chbToneEnable", "Enable "),
    TITLE("groupBox_74", "DIGU"),
    T("label_371", "Low:"),
    SUFFIX("sbDspTxDiguFreqLow", " Hz"),
    T("label_372", "High:"),
    SUFFIX("sbDspTxDiguFreqHigh", " Hz"),
    T("label_465", "Offset:"),
    SUFFIX("sbDspDiguOffset", " Hz"),
    T("chbSynchDigu", "Sync with RX"),
    TITLE("groupBox_75", "PTT switching delay"),
    T("label_373", "Rx to Tx"),
    SUFFIX("sbTxTimeDelayRxToTx", " ms"),
    T("label_374", "Tx to Rx"),
    SUFFIX("sbTxTimeDelayTxToRx", " ms"),
    TITLE("groupBox_70", "AM/DSB"),
    T("label_365", "High:"),
    SUFFIX("sbDspTxAmDsbFreqBand", " Hz"),
    TITLE("groupBox_73", "DIGL"),
    T("label_369", "Low:"),
    SUFFIX("sbDspTxDiglFreqLow", " Hz"),
    T("label_370", "High:"),
    SUFFIX("sbDspTxDiglFreqHigh", " Hz"),
    T("label_464", "Offset:"),
    SUFFIX("sbDspDiglOffset", " Hz"),
    T("chbSynchDigl", "Sync with RX"),
    TITLE("groupBox_72", "SSB"),
    T("label_367", "Low:"),
    SUFFIX("sbDspTxSsbFreqLow", " Hz"),
    T("label_368", "High:"),
    SUFFIX("sbDspTxSsbFreqHigh", " Hz"),
    TITLE("groupBox_78", "TX Filter Taps"),
    T("label_468", "DIGL/DIGU:"),
    T("label_467", "AM/NFM:"),
    T("label_466", "SSB:"),
    T("label_4", yellowNote),
    TITLE("groupBox_79", "Monitoring in PC"),
    T("chbLowLatencyMon", "Low latency"),
    // "CW".
    TITLE("groupBox", "RX 1"),
    T("chbEnableSecondKey", "Enable Secondary Key"),
    T("chbEnableAddKey", "Enable Additional Key"),
    T("lbPortNamePtt_3", "Port name:"),
    T("lbKeyLine_3", "Key line:"),
    T("lbPttLine_3", "PTT line:"),
    T("lbPortName_3", "Port name:"),
    TITLE("groupBox_2", "RX 2"),
    T("lbPortName_4", "Port name:"),
    T("lbPttLine_4", "PTT line:"),
    T("lbPortNamePtt_4", "Port name:"),
    T("chbEnableAddKey_2", "Enable Additional Key"),
    T("lbKeyLine_4", "Key line:"),
    T("chbEnableSecondKey_2", "Enable Secondary Key"),
    // "Ext Ctrl" (the line boxes get their empty texts below).
    TITLE("gbExtCtrlRx", "TX Mode:"),
    T("label_385", "160M: "),
    T("label_386", "80M: "),
    T("label_387", "60M: "),
    T("label_383", "40M: "),
    T("label_380", "30M: "),
    T("label_388", "20M: "),
    T("label_378", "17M: "),
    T("label_384", "15M: "),
    T("label_381", "12M: "),
    T("label_382", "10M: "),
    T("label_379", "6M: "),
    T("label_395", "2M: "),
    T("label_463", ""),
    T("label_392", "1"),
    T("label_393", "2"),
    T("label_391", "3"),
    T("label_377", "4"),
    T("label_389", "5"),
    T("label_390", "6"),
    T("label_394", "7"),
    TITLE("gbExtCtrlTx", "RX Mode:"),
    T("label_400", "160M: "),
    T("label_398", "80M: "),
    T("label_401", "60M: "),
    T("label_402", "40M: "),
    T("label_404", "30M: "),
    T("label_396", "20M: "),
    T("label_397", "17M: "),
    T("label_410", "15M: "),
    T("label_411", "12M: "),
    T("label_403", "10M: "),
    T("label_399", "6M: "),
    T("label_414", "2M: "),
    T("label_462", "GEN:"),
    T("label_409", "1"),
    T("label_413", "2"),
    T("label_408", "3"),
    T("label_406", "4"),
    T("label_405", "5"),
    T("label_407", "6"),
    T("label_412", "7"),
    T("chbExtCtrlEnable", "Enable"),
    T("chbTermostat", "Thermostat"),
    T("label_2", highTemperature),
    T("label", lowTemperature),
    // "Kestrova".
    TITLE("gbKestrova_3", ""),
    T("label_415", "New IP Address:"),
    T("label_416", "New Port:"),
    T("pbWrIpAddr", "Set IP Address"),
    T("label_417", "Power Correction:"),
    T("label_418", "160M"),
    T("label_419", "80M"),
    T("label_420", "60M"),
    T("label_421", "40M"),
    T("label_422", "2M"),
    T("label_423", "6M"),
    T("label_424", "10M"),
    T("label_425", "12M"),
    T("label_426", "15M"),
    T("label_427", "17M"),
    T("label_428", "20M"),
    T("label_429", "30M"),
    T("chbDITH", "DITH"),
    T("chbRand", "RAND"),
    T("chbPga", "PGA"),
    T("chbBps", "BPS"),
    T("label_430", "Frequency coefficient:"),
    T("pbUpdate", "Firmware update"),
    T("chbPredistorter", "Predistorter"),
    T("lbPredistorterAlpha", "Alpha: 0.5100"),
    T("label_3", "   Beta:"),
    T("pbButtons", "Kalyx2 buttons"),
    T("pLabelKestrovaMessage", "Push WRITE button after changing coefficients."),
    // "Admin".
    T("label_431", "Power correction:"),
    T("label_444", "160M"),
    T("label_445", "80M"),
    T("label_446", "60M"),
    T("label_447", "40M"),
    T("label_439", "30M"),
    T("label_438", "20M"),
    T("label_437", "17M"),
    T("label_436", "15M"),
    T("label_435", "12M"),
    T("label_434", "10M"),
    T("label_433", "6M"),
    T("label_432", "2M"),
    T("label_440", "OF0"),
    T("label_441", "OF1"),
    T("label_442", "OF2"),
    T("label_443", "OF3"),
    T("label_484", "Power Meter Correction:"),
    T("label_472", "160M"),
    T("label_473", "80M"),
    T("label_474", "60M"),
    T("label_475", "40M"),
    T("label_483", "30M"),
    T("label_482", "20M"),
    T("label_481", "17M"),
    T("label_480", "15M"),
    T("label_479", "12M"),
    T("label_478", "10M"),
    T("label_477", "6M"),
    T("label_476", "2M"),
    T("label_448", "Frequency corection:"),
    T("label_449", "Preamp correction:"),
    T("label_451", "LNA -20dB"),
    T("label_452", "LNA -10dB"),
    T("label_450", "LNA 0dB"),
    T("label_461", "LNA +10dB"),
    T("label_456", "HF Preamp -20dB"),
    T("label_454", "HF Preamp -10dB"),
    T("label_455", "HF Preamp 0dB"),
    T("label_459", "HF Preamp +10dB"),
    T("label_458", "VHF Preamp -20dB"),
    T("label_453", "VHF Preamp -10dB"),
    T("label_460", "VHF Preamp 0dB"),
    T("label_457", "VHF Preamp +10dB"),
    T("pbSaveAdmin", "Save"),
    T("pbLoadAdmin", "Load"),
    T("pbCoeDefaultMan", "Default"),
    T("pbCoeReadMan", "Read"),
    T("pbCoeWriteMan", "Write"),
};

#undef AGC_TAB
#undef SUFFIX
#undef TITLE
#undef T

// Looks the text up on each call and caches nothing, so a later call follows a change of
// translators. An empty source gives a null QString, which Qt's text setters treat as empty.
QString text(const char* source)
{
    return *source ? QCoreApplication::translate("Options", source) : QString();
}

// Finds the widget of one entry and writes its text. A missing object trips the assertion, but an
// object of a type that does not fit the entry's kind is skipped silently, so a new entry should
// be checked on screen.
void apply(QWidget* form, const Entry& e)
{
    // The search covers all descendants, not just direct children, so the entry need not know in
    // which tab or group the widget sits.
    auto* object = form->findChild<QWidget*>(QLatin1String(e.object));
    // A debug build stops here and prints the object name. In a release build the assertion is
    // compiled out and the check below skips the entry, so a renamed widget loses its text instead
    // of causing a null access.
    Q_ASSERT_X(object, "optionsform::retranslateUi", e.object);
    if (!object)
        return;
    switch (e.what) {
    case What::Text:
        // Check boxes and push buttons both derive from QAbstractButton, so the second cast covers
        // the two.
        if (auto* label = qobject_cast<QLabel*>(object))
            label->setText(text(e.source));
        else if (auto* button = qobject_cast<QAbstractButton*>(object))
            button->setText(text(e.source));
        break;
    case What::Title:
        // Unlike the spin-box cases, this one needs the cast because setTitle() belongs to
        // QGroupBox.
        if (auto* box = qobject_cast<QGroupBox*>(object))
            box->setTitle(text(e.source));
        break;
    case What::Suffix:
        // QSpinBox and QDoubleSpinBox each declare this property, but their common base
        // QAbstractSpinBox does not, hence the access by name. The suffix brings its own leading
        // space: a value of 500 with " ms" is shown as "500 ms". On a widget without the property,
        // Qt would merely store a dynamic property and nothing visible would change.
        object->setProperty("suffix", text(e.source));
        break;
    case What::Prefix:
        // Used with an empty source, which clears the prefix.
        object->setProperty("prefix", text(e.source));
        break;
    case What::Tab: {
        // A tab page sits in the tab widget's stack; a page taken out of
        // its tab widget has no title to set.
        QWidget* stack = object->parentWidget();
        // The tab widget is thus two levels above the page. Either level may be missing or of
        // another type; qobject_cast returns null for a null pointer too, so `tabs` is then null.
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        // indexOf() also returns -1 for a widget that is not one of its pages, so the single check
        // below covers both failures.
        const int index = tabs ? tabs->indexOf(object) : -1;
        if (index >= 0)
            tabs->setTabText(index, text(e.source));
        break;
    }
    case What::Item0:
    case What::Item1:
        // Only the item's text changes. The current index stays where it is, so a change of
        // language does not switch the DSP mode.
        if (auto* combo = qobject_cast<QComboBox*>(object))
            combo->setItemText(e.what == What::Item0 ? 0 : 1, text(e.source));
        break;
    }
}

} // namespace

// Can be called again whenever the language changes, since it only overwrites texts and leaves
// values and selections alone. The widgets must exist by then. The table pass works by object name
// on any QWidget, while the last pass goes through member pointers and so runs only if `form`
// really is an Options. It clears 2 grids of 13 rows by 7 lines, 182 boxes, with rows counted from
// 0 and lines from 1.
void retranslateUi(QWidget* form)
{
    // Set apart from the table because findChild() searches below the form and would never return
    // the form itself.
    form->setWindowTitle(QCoreApplication::translate("Options", "Form"));
    for (const Entry& e : entries)
        apply(form, e);
    // The line boxes of both external-control grids carry no caption.
    if (auto* page = qobject_cast<Options*>(form))
        for (bool tx : {false, true})
            for (int row = 0; row < extCtrlRowCount; ++row)
                for (int line = 1; line <= extCtrlLineCount; ++line)
                    (page->*extCtrlMember(tx, row, line))->setText(QString());
}

} // namespace optionsform
