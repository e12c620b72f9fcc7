// The device options page as its readers see it: one row per widget of the
// page's tables, and every text of the page, with and without a translator.

#include "tst_options_contract.h"

#include "Options/Options.h"

#include <QAbstractSpinBox>
#include <QDir>
#include <QLineEdit>
#include <QSlider>
#include <QTextDocumentFragment>
#include <QTranslator>
#include <QtTest>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// -------------------------------------------------------------- contract

using Props = QVariantMap;

// The map lists the property names contract() reads back from the widget. Prefix and suffix are
// always part of it, so a unit that turns up where none was asked for fails the row too.
Props spin(int min, int max, int value, int step = 1, const char* suffix = "")
{
    // minimum, maximum, value and singleStep go in as ints, which steers contract() into its
    // whole-number comparison, while the two texts are compared as strings.
    return {{"minimum", min}, {"maximum", max}, {"value", value}, {"singleStep", step}, {"suffix", suffix},
            {"prefix", ""}};
}

// The bounds are doubles, so callers may write whole numbers: dspin(-70, -5, 1, 0.1, -30) expects
// -70.0 to -5.0. Mind the order, in which decimals comes before step and the start value comes
// last, unlike in spin().
Props dspin(double min, double max, int decimals, double step, double value, const char* suffix = "")
{
    return {{"minimum", min},       {"maximum", max},   {"decimals", decimals}, {"singleStep", step},
            {"value", value},       {"suffix", suffix}, {"prefix", ""}};
}

// The orientation is an enum property of the slider. It is stored as an int here because
// contract() picks its integer branch by the type in the row, which makes the two comparable.
Props slider(int min, int max, int value)
{
    return {{"minimum", min}, {"maximum", max}, {"value", value}, {"orientation", int(Qt::Horizontal)}};
}

Props check(const char* text, bool checked)
{
    return {{"text", text}, {"checked", checked}};
}

// "items" is no property of a combo box. contract() knows the key and collects the entries one by
// one, so the list must hold all of them in their order.
Props combo(const QStringList& items, int index = 0)
{
    return {{"items", items}, {"currentIndex", index}};
}

Props button(const char* text)
{
    return {{"text", text}};
}

// Works on its own copy of the map, so a set of properties can be reused for several rows. A key
// already present is replaced: with(slider(...), "value", 5) expects 5.
Props with(Props p, const char* key, const QVariant& value)
{
    p.insert(QLatin1String(key), value);
    return p;
}

// The "enabled" key stands for the widget's own disabled flag, not for the effective state it gets
// from its parents. A row without the key expects a widget that was not disabled itself.
Props disabled(Props p)
{
    return with(std::move(p), "enabled", false);
}

// Like "enabled", this key is taken out and judged separately by contract(). A row without it
// expects the widget not to be hidden itself.
Props hidden(Props p)
{
    return with(std::move(p), "hidden", true);
}

// The name serves twice, as the tag shown for the row and as the object name contract() searches
// for. The values must be streamed in the order in which contract_data() adds its columns: name,
// kind, tab, props.
void row(const char* name, const char* kind, int tab, const Props& props)
{
    QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind) << tab << props;
}

// The order counts. textTable() pairs these entries by index with its arrays of label names, and
// object names such as "dsb160" or "chbExtCtrlRx160_1" are composed from the strings, so an entry
// added or moved here changes the expected widgets and texts.
const QStringList bands{"160", "80", "60", "40", "30", "20", "17", "15", "12", "10", "6", "2"};
// Expected entries of both the PTT and the key line boxes: index 1 is DTR and index 2 is RTS, as
// the fixed rows for cbPttLine and cbKeyLine_2 expect as well.
const QStringList lineItems{"None", "DTR", "RTS"};

// ----------------------------------------------------------------- texts

struct TextRow
{
    // Object name of the widget to read. "Options" stands for the page itself, which read() has to
    // treat apart.
    QString object;
    // There is one more value, "plain", for labels that hold markup. read() does not know it:
    // texts() strips the markup itself, and translatorBeforeConstruction() turns it into "text"
    // first.
    QString property; // text, title, suffix, prefix, inputMask, tab, item0, item1, windowTitle
    // The source text exactly as shown, blanks included. An empty string also tells
    // translatorBeforeConstruction() that a translator must leave the text alone.
    QString expected;
    bool fixed;       // set at construction, never translated
};

// Finds the title from the page upwards, so the table can name a tab by its page's object name and
// need not know its index or which of the tab widgets holds it.
QString tabText(QWidget* page)
{
    // A QTabWidget keeps its pages in an inner stacked widget, so the tab widget is the
    // grandparent of the page and not its parent.
    QWidget* stack = page->parentWidget();
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    // With no tab widget above, the marker is returned. It equals no expected title, so the row
    // fails with a readable value instead of crashing.
    return tabs && tabs->indexOf(page) >= 0 ? tabs->tabText(tabs->indexOf(page)) : QStringLiteral("<no tab>");
}

// The value a text row names, read from the page.
QString read(Options& page, const TextRow& r)
{
    if (r.property == QLatin1String("windowTitle"))
        return page.windowTitle();
    // findChild() looks only at descendants and would not find the page itself, hence the extra
    // case for "Options".
    QWidget* w = r.object == QLatin1String("Options") ? &page : page.findChild<QWidget*>(r.object);
    if (!w)
        return QStringLiteral("<missing>");
    if (r.property == QLatin1String("tab"))
        return tabText(w);
    // The digits after "item" are the index: "item3" gives mid(4) = "3", the fourth entry, which
    // for cbSampleRate is 312500. Such a row must name a combo box, as the cast is used at once.
    if (r.property.startsWith(QLatin1String("item")))
        return qobject_cast<QComboBox*>(w)->itemText(r.property.mid(4).toInt());
    // What is left is read through the property system. A name the widget does not have yields an
    // empty string here, not an error, so a new kind of row needs its own branch above.
    return w->property(r.property.toLatin1().constData()).toString();
}

// Returns the rows as a plain vector whose texts are all copied into QStrings. texts_data() turns
// it into test rows, while the two translator tests walk through it themselves and compare page
// against page.
std::vector<TextRow> textTable()
{
    std::vector<TextRow> t;
    // The helpers add a translatable row for one property each and differ only in the property
    // name. They hold t by reference and so are of use only inside this function.
    auto text = [&t](const char* o, const char* s) { t.push_back({o, "text", s, false}); };
    auto title = [&t](const char* o, const char* s) { t.push_back({o, "title", s, false}); };
    auto suffix = [&t](const char* o, const char* s) { t.push_back({o, "suffix", s, false}); };
    auto tab = [&t](const char* o, const char* s) { t.push_back({o, "tab", s, false}); };
    // Takes the property as an argument, since fixed texts occur in several of them, and sets the
    // flag that makes translatorBeforeConstruction() demand an unchanged text.
    auto fixed = [&t](const char* o, const char* p, const char* s) { t.push_back({o, p, s, true}); };

    t.push_back({"Options", "windowTitle", "Form", false});
    text("pbSearch", "Discover");
    text("label_30", "HF RX:");
    text("label_31", "HF TX:");
    text("label_32", "VHF RX:");
    text("label_33", "VHF TX:");
    // Object names and titles do not go together by name: tabCalibration_3 is titled "Kestrova"
    // and tabKestrova_3 "Admin". The left column is what the page is looked up by.
    const char* const tabs[][2] = {{"tabVOX_3", "VOX"},         {"tabDSP_3", "DSP"},
                                   {"tabRxTx_3", "TX"},         {"tabCW_3", "CW"},
                                   {"tabExtCtrl_3", "Ext Ctrl"}, {"tabCalibration_3", "Kestrova"},
                                   {"tabKestrova_3", "Admin"}};
    for (const auto& p : tabs)
        tab(p[0], p[1]);
    // "VOX"
    suffix("sbVoxTimeouToRX", " ms");
    // The leading blank belongs to the suffix. Without it the field would read "-30.0dB" instead
    // of "-30.0 dB", and the exact comparison fails.
    suffix("sbVoxThresholdMic1", " dB");
    title("groupBox_56", "Mic 2");
    text("label_316", "Threshold:");
    suffix("sbVoxThresholdMic2", " dB");
    title("groupBox_57", "Mic PC");
    text("label_317", "Threshold:");
    suffix("sbVoxThresholdMicPC", " dB");
    // "DSP"
    text("label_318", "");
    t.push_back({"cbDspMode", "item0", "AGC", false});
    t.push_back({"cbDspMode", "item1", "DSP", false});
    // One entry per AGC tab, as the five tabs have the same fields under different object names.
    // speed is the tail of the spin box names, and button is null where the tab has no default
    // button.
    struct Agc
    {
        const char *tab, *title, *group, *attack, *decay, *hang, *speed, *button;
    };
    // The user tab differs in two ways: its tail has an underscore, giving sbDspRxAgcAttack_User,
    // and it has no button. contract_data() builds its names from the same five tails.
    const Agc agc[] = {
        {"tab_19", "Long", "groupBox_58", "label_320", "label_321", "label_322", "Long", "pbDspRxAgcDefaultLong"},
        {"tab_20", "Slow", "groupBox_59", "label_324", "label_325", "label_326", "Slow", "pbDspRxAgcDefaultSlow"},
        {"tab_21", "Med", "groupBox_60", "label_328", "label_329", "label_330", "Med", "pbDspRxAgcDefaultMed"},
        {"tab_22", "Fast", "groupBox_61", "label_332", "label_333", "label_334", "Fast", "pbDspRxAgcDefaultFast"},
        {"tab_23", "User", "groupBox_62", "label_336", "label_337", "label_338", "_User", nullptr},
    };
    static std::vector<QByteArray> names; // keeps the composed names alive
    for (const Agc& a : agc) {
        tab(a.tab, a.title);
        // These groups carry no title. The empty text is expected without a translator and,
        // because it is empty, with one as well.
        title(a.group, "");
        text(a.attack, "Attack: ");
        text(a.decay, "Decay: ");
        text(a.hang, "Hang time: ");
        for (const char* field : {"sbDspRxAgcAttack", "sbDspRxAgcDecay", "sbDspRxAgcHangTime"}) {
            // Field and tail make the object name, for example "sbDspRxAgcDecay" + "Slow" =
            // "sbDspRxAgcDecaySlow".
            names.push_back(QByteArray(field) + a.speed);
            suffix(names.back().constData(), " ms");
        }
        // Only the attack field gets a row for its prefix here; contract() looks at the prefix of
        // every spin box through the maps of spin() and dspin().
        names.push_back(QByteArray("sbDspRxAgcAttack") + a.speed);
        t.push_back({QString::fromLatin1(names.back()), "prefix", "", false});
        // The null pointer of the user tab must not reach text(), which makes a QString of it and
        // would expect a widget without a name.
        if (a.button)
            text(a.button, "Default");
    }
    title("groupBox_64", "NR");
    text("label_343", "Taps:");
    text("label_344", "Delay:");
    text("label_345", "Rate:");
    text("label_346", "Leak:");
    text("pbDefaultNR", "Default");
    title("groupBox_63", "ANF");
    text("label_339", "Taps:");
    text("label_340", "Delay:");
    text("label_341", "Rate:");
    text("label_342", "Leak:");
    text("pbDefaultANF", "Default");
    title("groupBox_67", "CW APF");
    text("label_353", "Gain:");
    suffix("sbDspApfSupression", " dB");
    text("label_354", "Quality:");
    text("pbDefaultAPF", "Default");
    title("groupBox_69", "SSB APF");
    text("label_355", "Gain:");
    suffix("sbDspSsbApfSupression", " dB");
    text("label_357", "Quality:");
    text("pbDefaultAPF_2", "Default");
    text("label_358", "Frequency:");
    suffix("sbDspSsbApfFreq", " Hz");
    title("groupBox_66", "Filter taps");
    text("label_349", "SSB:");
    text("label_350", "AM/NFM:");
    text("label_351", "DIGL/DIGU:");
    text("label_352", "CW:");
    text("pbDspRxFilterTaps39khz", "Default");
    title("groupBox_65", "Noise blanker");
    text("label_348", "Threshold NB2");
    text("label_347", "Threshold NB1");
    text("pbDefaultNB1", "Default");
    text("pbDefaultNB2", "Default");
    title("groupBox_68", "DSE");
    text("label_356", "Quality:");
    text("pbDefaultDSE", "Default");
    text("chbDspDseSwap", "Swap channels");
    title("groupBox_80", "WFM");
    text("chbDspWfmUsa", "USA");
    // "TX"
    title("gbTone_3", "Tone");
    text("label_375", "Frequency 1:");
    suffix("sbTone1Freq_5", " Hz");
    text("label_376", "Frequency 2:");
    text("chb2ToneEnable_3", "Tone 2");
    suffix("sbTone1Freq_6", " Hz");
    title("groupBox_76", "Voice recorder");
    text("label_94", "Volume for TX:");
    suffix("sbVoiceVolumeInTx", " dB");
    title("groupBox_77", "PA control");
    text("chbEnablePaInTone", "Enable PA in Tone mode");
    title("groupBox_71", "NFM");
    suffix("sbDspTxNfmFreqDiviation", " Hz");
    text("label_366", "Deviation:");
    text("label_469", "High:");
    suffix("sbDspTxNfmFreqBand", " Hz");
    // Two groups are titled "Tone" and labels such as "Frequency 1:" or "Default" recur all over
    // the page. Only the object name tells such rows apart, so it has to be checked when a row is
    // copied.
    title("gbTone_4", "Tone");
    text("label_470", "Frequency 1:");
    suffix("sbTone1Freq", " Hz");
    text("label_471", "Frequency 2:");
    suffix("sbTone2Freq", " Hz");
    text("chbTone2Enable", "Tone 2");
    // The blank at the end is part of the source text. contract_data() expects it too, so trimming
    // it in the page means changing both tables.
    text("chbToneEnable", "Enable ");
    title("groupBox_74", "DIGU");
    text("label_371", "Low:");
    suffix("sbDspTxDiguFreqLow", " Hz");
    text("label_372", "High:");
    suffix("sbDspTxDiguFreqHigh", " Hz");
    text("label_465", "Offset:");
    suffix("sbDspDiguOffset", " Hz");
    text("chbSynchDigu", "Sync with RX");
    title("groupBox_75", "PTT switching delay");
    text("label_373", "Rx to Tx");
    suffix("sbTxTimeDelayRxToTx", " ms");
    text("label_374", "Tx to Rx");
    suffix("sbTxTimeDelayTxToRx", " ms");
    title("groupBox_70", "AM/DSB");
    text("label_365", "High:");
    suffix("sbDspTxAmDsbFreqBand", " Hz");
    title("groupBox_73", "DIGL");
    text("label_369", "Low:");
    suffix("sbDspTxDiglFreqLow", " Hz");
    text("label_370", "High:");
    suffix("sbDspTxDiglFreqHigh", " Hz");
    text("label_464", "Offset:");
    suffix("sbDspDiglOffset", " Hz");
    text("chbSynchDigl", "Sync with RX");
    title("groupBox_72", "SSB");
    text("label_367", "Low:");
    suffix("sbDspTxSsbFreqLow", " Hz");
    text("label_368", "High:");
    suffix("sbDspTxSsbFreqHigh", " Hz");
    title("groupBox_78", "TX Filter Taps");
    text("label_468", "DIGL/DIGU:");
    text("label_467", "AM/NFM:");
    text("label_466", "SSB:");
    // This label holds markup, so the row gives the words alone and texts() compares them after
    // stripping the tags. The colour is checked in richTexts().
    t.push_back({"label_4", "plain", "PTT switching delays are disabled in CW mode, and with CW manipulation in SSB!",
                 false});
    title("groupBox_79", "Monitoring in PC");
    text("chbLowLatencyMon", "Low latency");
    // "CW"
    title("groupBox", "RX 1");
    title("groupBox_2", "RX 2");
    // The empty tail and "_2" name the widgets of the two receiver groups, chbEnableAddKey and
    // chbEnableAddKey_2. Their texts are the same.
    for (const char* suffixName : {"", "_2"}) {
        // emplace_back() returns the new element, so the composed name can be handed on in the
        // same expression.
        text(names.emplace_back(QByteArray("chbEnableAddKey") + suffixName).constData(), "Enable Additional Key");
        text(names.emplace_back(QByteArray("chbEnableSecondKey") + suffixName).constData(), "Enable Secondary Key");
    }
    for (const char* n : {"lbPortNamePtt_3", "lbPortName_3", "lbPortNamePtt_4", "lbPortName_4"})
        text(n, "Port name:");
    text("lbPttLine_3", "PTT line:");
    text("lbPttLine_4", "PTT line:");
    text("lbKeyLine_3", "Key line:");
    text("lbKeyLine_4", "Key line:");
    // "Ext Ctrl"
    title("gbExtCtrlRx", "TX Mode:");
    // Names and titles run crosswise: gbExtCtrlTx is expected to show "RX Mode:" and gbExtCtrlRx
    // "TX Mode:". contract_data() expects the same pairs.
    title("gbExtCtrlTx", "RX Mode:");
    // Runs parallel to bands: label_385 at index 0 belongs to "160", label_395 at index 11 to "2".
    // The label numbers follow no order, so the position alone makes the pair.
    const char* const txRows[] = {"label_385", "label_386", "label_387", "label_383", "label_380", "label_388",
                                  "label_378", "label_384", "label_381", "label_382", "label_379", "label_395"};
    const char* const rxRows[] = {"label_400", "label_398", "label_401", "label_402", "label_404", "label_396",
                                  "label_397", "label_410", "label_411", "label_403", "label_399", "label_414"};
    // Twelve is the length of bands and of both label arrays. All three must grow together, or the
    // loop leaves entries out or reads past an end.
    for (int i = 0; i < 12; ++i) {
        // Here names holds a text and not an object name: "160" becomes "160M: ", with the blank
        // at the end. Both arrays use the same text for a band.
        names.push_back((bands[i] + QStringLiteral("M: ")).toLatin1());
        text(txRows[i], names.back().constData());
        text(rxRows[i], names.back().constData());
    }
    text("label_463", "");
    text("label_462", "GEN:");
    const char* const txColumns[] = {"label_392", "label_393", "label_391", "label_377",
                                     "label_389", "label_390", "label_394"};
    const char* const rxColumns[] = {"label_409", "label_413", "label_408", "label_406",
                                     "label_405", "label_407", "label_412"};
    // Column headings for the seven lines of each band, the same seven that the loops over line
    // count from 1.
    const char* const digits[] = {"1", "2", "3", "4", "5", "6", "7"};
    for (int i = 0; i < 7; ++i) {
        text(txColumns[i], digits[i]);
        text(rxColumns[i], digits[i]);
    }
    // Covers two directions, twelve bands plus "Gen" and seven lines, so 2 * 13 * 7 = 182 boxes
    // from chbExtCtrlRx160_1 to chbExtCtrlTxGen_7. All are expected without a text, since the row
    // and column labels name them.
    for (const char* dir : {"Rx", "Tx"})
        for (const QString& band : bands + QStringList{"Gen"})
            for (int line = 1; line <= 7; ++line)
                text(names.emplace_back(QStringLiteral("chbExtCtrl%1%2_%3").arg(dir, band).arg(line).toLatin1())
                         .constData(),
                     "");
    text("chbExtCtrlEnable", "Enable");
    text("chbTermostat", "Thermostat");
    // The degree sign is written as an escape, so the row does not depend on how an editor saves
    // this file. How the sign is marked up in the label is checked in richTexts().
    t.push_back({"label_2", "plain", "t High \u00b0C:", false});
    t.push_back({"label", "plain", "t Low \u00b0C:", false});
    // "Kestrova"
    title("gbKestrova_3", "");
    text("label_415", "New IP Address:");
    text("label_416", "New Port:");
    text("pbWrIpAddr", "Set IP Address");
    text("label_417", "Power Correction:");
    // Listed by label number, which is not the order of bands: 2M comes fifth, after 40M. That is
    // why the pairs are written out instead of being composed in a loop over bands.
    const char* const user[][2] = {{"label_418", "160M"}, {"label_419", "80M"}, {"label_420", "60M"},
                                   {"label_421", "40M"},  {"label_422", "2M"},  {"label_423", "6M"},
                                   {"label_424", "10M"},  {"label_425", "12M"}, {"label_426", "15M"},
                                   {"label_427", "17M"},  {"label_428", "20M"}, {"label_429", "30M"}};
    for (const auto& p : user)
        text(p[0], p[1]);
    text("chbDITH", "DITH");
    text("chbRand", "RAND");
    text("chbPga", "PGA");
    text("chbBps", "BPS");
    text("label_430", "Frequency coefficient:");
    text("pbUpdate", "Firmware update");
    text("chbPredistorter", "Predistorter");
    text("lbPredistorterAlpha", "Alpha: 0.5100");
    // The three leading blanks are part of the text and are expected in contract_data() as well.
    text("label_3", "   Beta:");
    text("pbButtons", "Kalyx2 buttons");
    text("pLabelKestrovaMessage", "Push WRITE button after changing coefficients.");
    // "Admin"
    text("label_431", "Power correction:");
    // The bands appear twice, label_432 to label_447 with the four OF labels among them, and
    // label_472 to label_483. Texts are compared letter by letter, so any change of wording or
    // spelling in the page needs the same change here.
    const char* const admin[][2] = {
        {"label_444", "160M"}, {"label_445", "80M"}, {"label_446", "60M"}, {"label_447", "40M"},
        {"label_439", "30M"},  {"label_438", "20M"}, {"label_437", "17M"}, {"label_436", "15M"},
        {"label_435", "12M"},  {"label_434", "10M"}, {"label_433", "6M"},  {"label_432", "2M"},
        {"label_440", "OF0"},  {"label_441", "OF1"}, {"label_442", "OF2"}, {"label_443", "OF3"},
        {"label_472", "160M"}, {"label_473", "80M"}, {"label_474", "60M"}, {"label_475", "40M"},
        {"label_483", "30M"},  {"label_482", "20M"}, {"label_481", "17M"}, {"label_480", "15M"},
        {"label_479", "12M"},  {"label_478", "10M"}, {"label_477", "6M"},  {"label_476", "2M"},
        {"label_451", "LNA -20dB"},        {"label_452", "LNA -10dB"},        {"label_450", "LNA 0dB"},
        {"label_461", "LNA +10dB"},        {"label_456", "HF Preamp -20dB"},  {"label_454", "HF Preamp -10dB"},
        {"label_455", "HF Preamp 0dB"},    {"label_459", "HF Preamp +10dB"},  {"label_458", "VHF Preamp -20dB"},
        {"label_453", "VHF Preamp -10dB"}, {"label_460", "VHF Preamp 0dB"},   {"label_457", "VHF Preamp +10dB"},
        {"label_484", "Power Meter Correction:"}, {"label_448", "Frequency corection:"},
        {"label_449", "Preamp correction:"},      {"pbSaveAdmin", "Save"},
        {"pbLoadAdmin", "Load"},                  {"pbCoeDefaultMan", "Default"},
        {"pbCoeReadMan", "Read"},                 {"pbCoeWriteMan", "Write"}};
    for (const auto& p : admin)
        text(p[0], p[1]);

    // Fixed texts.
    fixed("label_84", "text", "SDR Address:");
    // The rows from here on must read the same with a translator installed. If one of these texts
    // is made translatable, its row has to move to text(), title() or suffix(), or
    // translatorBeforeConstruction() fails.
    fixed("label_85", "text", "SDR Port:");
    fixed("label_91", "text", "Sample Rate:");
    fixed("pbKalyx2Info", "text", "SDR Info");
    fixed("chbSoundOut", "text", "Disable audio output");
    fixed("chbLpf", "text", "Use wide RX filter");
    fixed("chbAuto", "text", "Auto enable");
    fixed("cbVhfLna", "text", "Use VHF LNA");
    fixed("chbPll", "text", "Use external reference");
    fixed("chbVoxEnable", "text", "VOX enable");
    fixed("label_314", "text", "Timeout to RX:");
    fixed("groupBox_55", "title", "Mic 1");
    fixed("label_315", "text", "Threshold:");
    fixed("pbDefault", "text", "Default");
    fixed("pbCoeRead", "text", "Read");
    fixed("pbCoeWrite", "text", "Write");
    // An input mask would fill the empty places of the address with blanks. addresses() checks the
    // same from the user's side.
    fixed("leDevAddr", "inputMask", "");
    // For boxes with fixed entries a few samples are enough to show that translation leaves them
    // alone. The full lists are in contract_data().
    fixed("cbSampleRate", "item0", "39062.5");
    fixed("cbSampleRate", "item3", "312500");
    fixed("cbRxHfAntSw", "item2", "ADC IN");
    fixed("cbTxHfAntSw", "item2", "DAC OUT");
    fixed("cbRxVhfAntSw", "item0", "A1");
    fixed("cbTxVhfAntSw", "item1", "DAC OUT");
    // The run of blanks between the two halves counts, as the entry is compared as a whole.
    fixed("cbDashDotMode", "item0", "Dash: DTR    Dot: RTS");
    fixed("cbDashDotMode_2", "item1", "Dot: RTS       Dash: DTR");
    fixed("cbPttLine", "item1", "DTR");
    fixed("cbKeyLine_2", "item2", "RTS");
    return t;
}

// Installs a translator for the page's context for as long as it lives.
class ScopedTranslator
{
public:
    // A constructor cannot fail a test, so it only notes whether the file was loaded. The tests
    // have to check ok() straight after, or they would run without a translation and report
    // misleading texts.
    ScopedTranslator()
    {
        // OPTIONS_TEST_QM has to be a string literal supplied by the build, since QStringLiteral
        // takes nothing else.
        m_ok = m_translator.load(QStringLiteral(OPTIONS_TEST_QM));
        if (m_ok)
            QCoreApplication::installTranslator(&m_translator);
    }
    // The application keeps only a pointer to an installed translator and does not own it. Taking
    // it out here, before the member is destroyed, also lets the following tests see the source
    // texts again.
    ~ScopedTranslator() { QCoreApplication::removeTranslator(&m_translator); }
    bool ok() const { return m_ok; }

private:
    QTranslator m_translator;
    // Starts as false and becomes true only if the file could be loaded; only then is the
    // translator installed.
    bool m_ok = false;
};

// What the test translator makes of a source text.
QString translated(const TextRow& r, const QString& source)
{
    // The test translations put the source in brackets, so "Discover" becomes "T[Discover]" and
    // the suffix " ms" becomes "T[ ms]". The expected value can thus be worked out from the
    // untranslated page, with no second list of texts.
    return QStringLiteral("T[") + source + QLatin1Char(']');
}

// One page for all rows of a test function that only look at what a freshly
// built page holds (names, properties, texts): built by its first row, gone
// before the next function's set-up. Building a page for each of some 500
// such rows took half of this executable's time under the sanitizers.
std::unique_ptr<Options> g_shared;
// Name of the test function g_shared was built for. Held as a QByteArray so that the comparisons
// look at the characters and not at the address of the name.
QByteArray g_sharedFor;

// Builds the page when a row first asks for it and hands the same one to the later rows of that
// function, here contract() and texts(). Those rows may only read: a value changed by one would be
// seen by all that follow. Tests that type, switch tabs or translate build their own page.
Options& sharedPage()
{
    if (!g_shared || g_sharedFor != QTest::currentTestFunction()) {
        // Destroys the old page before the new one is built. The assignment alone would do it the
        // other way round, with two pages alive for a moment.
        g_shared.reset();
        g_shared = std::make_unique<Options>();
        // Set after the page is built, so the next row finds name and page in agreement and skips
        // the rebuilding.
        g_sharedFor = QTest::currentTestFunction();
    }
    return *g_shared;
}

} // namespace

// Qt Test calls this before every data row, not just once per function. While the rows of one
// function run, the names agree and the page stays; the first row of the next function drops it.
// On the very first call there is no page and reset() does nothing.
void TestOptionsContract::init()
{
    if (g_sharedFor != QTest::currentTestFunction())
        g_shared.reset();
}

// The last function to use the shared page has no successor whose init() would drop it. Left to
// the static pointer, the widgets would be destroyed only after main() has returned, when the
// application object they need may be gone.
void TestOptionsContract::cleanupTestCase()
{
    g_shared.reset();
}

// The address fields show what was typed or stored, nothing padded, and
// take only four numbers of 0..255.
void TestOptionsContract::addresses_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("type");    // false: the start value as it stands
    QTest::addColumn<QString>("input"); // typed into the emptied field
    // Compared with both the displayed and the stored text of the field.
    QTest::addColumn<QString>("shown");
    // Whether the text is a complete address in the end. A text may be allowed while typing and
    // still not be acceptable.
    QTest::addColumn<bool>("acceptable");

    // Both address fields of the page, the one in the device column and the one on the tab titled
    // "Kestrova", have to pass the same nine rows.
    for (const char* field : {"leDevAddr", "leDevWrAddr"}) {
        // The field goes into the tag, as in "leDevAddr loopback", which keeps the tags of the two
        // fields apart. The return type must be written out: without it the lambda would return
        // the row by value, but the values have to be streamed into the row itself. Inside the
        // loop this name hides the row() used for the contract.
        auto row = [field](const char* what) -> QTestData& { return QTest::addRow("%s %s", field, what); };
        row("start value") << field << false << QString() << "192.168.16.200" << true;
        row("loopback") << field << true << "127.0.0.1" << "127.0.0.1" << true;
        row("long parts") << field << true << "192.168.16.200" << "192.168.16.200" << true;
        // A refused key is dropped and typing goes on: without "a" and "x", "12a.0.x0.1" becomes
        // 12.0.0.1.
        row("letters refused") << field << true << "12a.0.x0.1" << "12.0.0.1" << true;
        row("blank refused") << field << true << "10 .0.0.1" << "10.0.0.1" << true;
        row("part above 255") << field << true << "10.0.0.256" << "10.0.0.25" << true;
        // Each key is accepted, as the text could still become an address, but with three numbers
        // it is not acceptable.
        row("three parts") << field << true << "10.0.7" << "10.0.7" << false;
        // The second dot in a row is refused, which leaves 10.0.7, the same incomplete address as
        // in the row before.
        row("empty part") << field << true << "10..0.7" << "10.0.7" << false;
        row("five parts") << field << true << "1.2.3.4.5" << "1.2.3.45" << true;
    }
}

void TestOptionsContract::addresses()
{
    QFETCH(QString, field);
    QFETCH(bool, type);
    QFETCH(QString, input);
    QFETCH(QString, shown);
    QFETCH(bool, acceptable);

    // A page of its own and not the shared one, because the typed text would still be there for
    // the next row.
    Options page;
    auto* edit = page.findChild<QLineEdit*>(field);
    QVERIFY(edit);
    if (type) {
        // Removes the start value, or the keys would be added to 192.168.16.200. The keys are then
        // sent singly, so each passes the field's checks as it would for a user; setText() would
        // not show which keys are refused.
        edit->clear();
        edit->setFocus();
        QTest::keyClicks(edit, input);
    }
    QCOMPARE(edit->displayText(), shown);
    // With an input mask the displayed text would contain blanks that text() leaves out. Both
    // being equal to the same string shows that nothing is padded.
    QCOMPARE(edit->text(), shown);
    QCOMPARE(edit->hasAcceptableInput(), acceptable);
}

// One row per widget with its class, its place and its start values. A new widget on the page
// needs a row here and, if it shows a text, one in textTable(). Properties not listed in a row are
// not checked.
void TestOptionsContract::contract_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("tab"); // -1: the device column
    QTest::addColumn<QVariantMap>("props");

    // Device column.
    row("leDevAddr", "QLineEdit", -1, {{"text", "192.168.16.200"}, {"inputMask", ""}});
    row("sbPort", "QSpinBox", -1, spin(0, 65535, 50001));
    row("cbSampleRate", "QComboBox", -1, combo({"39062.5", "78125", "156250", "312500"}));
    row("pbSearch", "QPushButton", -1, with(button("Discover"), "minimumSize", QSize(60, 20)));
    row("pbKalyx2Info", "QPushButton", -1, with(button("SDR Info"), "minimumSize", QSize(60, 20)));
    // Read from the inside out: a box with three entries and a minimum width, disabled itself and
    // hidden itself. The other three antenna boxes and their labels below are hidden too.
    row("cbRxHfAntSw", "QComboBox", -1, hidden(disabled(with(combo({"A2", "A3", "ADC IN"}), "minimumWidth", 61))));
    row("cbTxHfAntSw", "QComboBox", -1, hidden(disabled(with(combo({"A2", "A3", "DAC OUT"}), "minimumWidth", 61))));
    row("cbRxVhfAntSw", "QComboBox", -1, hidden(disabled(with(combo({"A1", "ADC IN"}), "minimumWidth", 61))));
    row("cbTxVhfAntSw", "QComboBox", -1, hidden(disabled(with(combo({"A1", "DAC OUT"}), "minimumWidth", 61))));
    // An empty map still checks something: the label exists once, is a QLabel in the device
    // column, is not disabled itself and is hidden. The texts are in textTable().
    for (const char* l : {"label_30", "label_31", "label_32", "label_33"})
        row(l, "QLabel", -1, hidden({}));
    row("chbSoundOut", "QCheckBox", -1, check("Disable audio output", false));
    row("chbLpf", "QCheckBox", -1, check("Use wide RX filter", true));
    row("chbAuto", "QCheckBox", -1, check("Auto enable", false));
    row("cbVhfLna", "QCheckBox", -1, check("Use VHF LNA", false));
    row("chbPll", "QCheckBox", -1, check("Use external reference", false));

    // "VOX".
    row("chbVoxEnable", "QCheckBox", 0, check("VOX enable", false));
    row("sbVoxTimeouToRX", "QSpinBox", 0, spin(10, 1000, 50, 1, " ms"));
    row("sbVoxThresholdMic1", "QDoubleSpinBox", 0, dspin(-70, -5, 1, 0.1, -30, " dB"));
    row("sbVoxThresholdMic2", "QDoubleSpinBox", 0, dspin(-70, -5, 1, 0.1, -40, " dB"));
    row("sbVoxThresholdMicPC", "QDoubleSpinBox", 0, dspin(-70, -5, 1, 0.1, -55, " dB"));
    // The sliders have the range and the start value of the spin boxes above, -70 to -5 and here
    // -30, but in whole dB, where the spin boxes go in steps of 0.1. A change to one set belongs
    // in the other.
    row("hsVoxThresholdMic1", "QSlider", 0, slider(-70, -5, -30));
    row("hsVoxThresholdMic2", "QSlider", 0, slider(-70, -5, -40));
    row("hsVoxThresholdMicPC", "QSlider", 0, slider(-70, -5, -55));

    // "DSP".
    row("cbDspMode", "QComboBox", 1, with(combo({"AGC", "DSP"}), "minimumWidth", 150));
    // Index 0 is the AGC page, in line with the first entry of cbDspMode. The count guards against
    // a page being added or lost.
    row("swDsp", "QStackedWidget", 1, {{"currentIndex", 0}, {"count", 2}});
    row("tabWidget_6", "QTabWidget", 1, {{"currentIndex", 0}, {"count", 5}});
    for (const char* speed : {"Long", "Slow", "Med", "Fast", "_User"}) {
        static std::vector<QByteArray> keep;
        keep.push_back(QByteArray("sbDspRxAgcAttack") + speed);
        row(keep.back().constData(), "QDoubleSpinBox", 1, dspin(0.1, 2.5, 1, 0.1, 1.0, " ms"));
        keep.push_back(QByteArray("sbDspRxAgcDecay") + speed);
        // A double spin box without decimals, whereas the hang time below has the same range and
        // start value in a QSpinBox. The class in the second column is what tells them apart.
        row(keep.back().constData(), "QDoubleSpinBox", 1, dspin(10, 5000, 0, 1, 500, " ms"));
        keep.push_back(QByteArray("sbDspRxAgcHangTime") + speed);
        row(keep.back().constData(), "QSpinBox", 1, spin(10, 5000, 500, 1, " ms"));
        // Only the user tab has a tail that begins with an underscore, and it is the one without a
        // default button.
        if (speed[0] != '_') {
            keep.push_back(QByteArray("pbDspRxAgcDefault") + speed);
            row(keep.back().constData(), "QPushButton", 1, button("Default"));
        }
    }
    row("sbDspRxNrTaps", "QSpinBox", 1, spin(1, 257, 45));
    row("sbDspRxNrDelay", "QSpinBox", 1, spin(1, 257, 64));
    // The start value 0.00001 needs at least five decimals. A spin box with fewer would round it,
    // so decimals is as much a part of the contract as the value.
    row("sbDspRxNrGain", "QDoubleSpinBox", 1, dspin(0.000001, 1, 6, 0.000001, 0.00001));
    row("sbDspRxNrLeak", "QDoubleSpinBox", 1, dspin(0, 1, 6, 0.000001, 0.0001));
    row("pbDefaultNR", "QPushButton", 1, button("Default"));
    row("sbDspRxAnfTaps", "QSpinBox", 1, spin(1, 257, 60));
    row("sbDspRxAnfDelay", "QSpinBox", 1, spin(1, 257, 64));
    row("sbDspRxAnfGain", "QDoubleSpinBox", 1, dspin(0.000001, 1, 6, 0.000001, 0.0007));
    row("sbDspRxAnfLeak", "QDoubleSpinBox", 1, dspin(0.000001, 1, 6, 0.000001, 0.00001));
    row("pbDefaultANF", "QPushButton", 1, button("Default"));
    row("sbDspApfSupression", "QSpinBox", 1, spin(6, 60, 30, 1, " dB"));
    row("sbDspApfQuality", "QSpinBox", 1, spin(1, 20, 5));
    row("pbDefaultAPF", "QPushButton", 1, button("Default"));
    row("sbDspSsbApfSupression", "QSpinBox", 1, spin(3, 60, 20, 1, " dB"));
    row("sbDspSsbApfQuality", "QDoubleSpinBox", 1, dspin(0.1, 10, 1, 0.1, 1.0));
    row("sbDspSsbApfFreq", "QSpinBox", 1, spin(200, 2000, 700, 10, " Hz"));
    row("pbDefaultAPF_2", "QPushButton", 1, button("Default"));
    // The four tap counts share one range and start value; the three of the transmitter further
    // down use the same numbers.
    for (const char* n : {"sbDsp39kHzFilterTapsSSB", "sbDsp39kHzFilterTapsAM", "sbDsp39kHzFilterTapsDIG",
                          "sbDsp39kHzFilterTapsCW"})
        row(n, "QSpinBox", 1, spin(500, 7681, 1537));
    row("pbDspRxFilterTaps39khz", "QPushButton", 1, button("Default"));
    row("sbDspRxNb1Threshold", "QDoubleSpinBox", 1, dspin(0.01, 20, 2, 0.01, 2.65));
    row("pbDefaultNB1", "QPushButton", 1, button("Default"));
    row("sbDspRxNb2Threshold", "QDoubleSpinBox", 1, dspin(0.01, 20, 2, 0.01, 2.48));
    row("pbDefaultNB2", "QPushButton", 1, button("Default"));
    row("sbDspDseQuality", "QSpinBox", 1, spin(20, 200, 140, 10));
    row("chbDspDseSwap", "QCheckBox", 1, check("Swap channels", false));
    row("pbDefaultDSE", "QPushButton", 1, button("Default"));
    row("chbDspWfmUsa", "QCheckBox", 1, check("USA", false));

    // "TX".
    row("sbDspTxSsbFreqLow", "QSpinBox", 2, spin(10, 10000, 60, 1, " Hz"));
    row("sbDspTxSsbFreqHigh", "QSpinBox", 2, spin(60, 18000, 2700, 1, " Hz"));
    row("sbDspTxDiglFreqLow", "QSpinBox", 2, spin(60, 10000, 60, 1, " Hz"));
    row("sbDspTxDiglFreqHigh", "QSpinBox", 2, spin(60, 10000, 3000, 1, " Hz"));
    row("sbDspDiglOffset", "QSpinBox", 2, spin(0, 10000, 2200, 1, " Hz"));
    row("chbSynchDigl", "QCheckBox", 2, check("Sync with RX", true));
    row("sbDspTxDiguFreqLow", "QSpinBox", 2, spin(60, 10000, 60, 1, " Hz"));
    row("sbDspTxDiguFreqHigh", "QSpinBox", 2, spin(60, 10000, 3000, 1, " Hz"));
    row("sbDspDiguOffset", "QSpinBox", 2, spin(0, 10000, 1500, 1, " Hz"));
    row("chbSynchDigu", "QCheckBox", 2, check("Sync with RX", true));
    row("gbTone_4", "QGroupBox", 2, {{"title", "Tone"}});
    row("chbToneEnable", "QCheckBox", 2, check("Enable ", false));
    row("sbTone1Freq", "QSpinBox", 2, spin(0, 5000, 1000, 100, " Hz"));
    row("chbTone2Enable", "QCheckBox", 2, check("Tone 2", true));
    row("sbTone2Freq", "QSpinBox", 2, spin(0, 5000, 1200, 100, " Hz"));
    row("sbDspTxAmDsbFreqBand", "QSpinBox", 2, spin(100, 18000, 2700, 1, " Hz"));
    row("sbDspTxNfmFreqDiviation", "QSpinBox", 2, spin(2000, 12500, 6250, 500, " Hz"));
    row("sbDspTxNfmFreqBand", "QSpinBox", 2, spin(1500, 13000, 8500, 1, " Hz"));
    row("sbVoiceVolumeInTx", "QSpinBox", 2, spin(-60, 30, 0, 1, " dB"));
    for (const char* n : {"sbDspTxFilterTapsSSB", "sbDspTxFilterTapsAM", "sbDspTxFilterTapsDIG"})
        row(n, "QSpinBox", 2, spin(500, 7681, 1537));
    row("gbTone_3", "QGroupBox", 2, {{"title", "Tone"}});
    row("sbTone1Freq_5", "QSpinBox", 2, spin(0, 5000, 1000, 100, " Hz"));
    // Off at the start, while the similarly named chbTone2Enable above is on. The two are easily
    // mixed up.
    row("chb2ToneEnable_3", "QCheckBox", 2, check("Tone 2", false));
    row("sbTone1Freq_6", "QSpinBox", 2, spin(0, 5000, 1200, 100, " Hz"));
    row("chbEnablePaInTone", "QCheckBox", 2, check("Enable PA in Tone mode", true));
    row("sbTxTimeDelayRxToTx", "QSpinBox", 2, spin(0, 1000, 0, 1, " ms"));
    row("sbTxTimeDelayTxToRx", "QSpinBox", 2, spin(0, 1000, 0, 1, " ms"));
    row("chbLowLatencyMon", "QCheckBox", 2, check("Low latency", true));

    // "CW".
    for (const char* s : {"", "_2"}) {
        static std::vector<QByteArray> keep;
        // Adds the tail for the receiver, so "cbPttLine" becomes cbPttLine or cbPttLine_2. keep is
        // static and therefore needs no capture. The returned pointer stays valid when the vector
        // grows, since only the QByteArray objects move and not their characters.
        auto name = [s](const char* n) { return keep.emplace_back(QByteArray(n) + s).constData(); };
        // The empty list is an expectation of its own: a freshly built page has no port names in
        // these boxes, whatever ports the machine has.
        const Props port{{"items", QStringList()}, {"minimumWidth", 80}, {"maxVisibleItems", 30}};
        row(name("chbEnableAddKey"), "QCheckBox", 3, check("Enable Additional Key", false));
        row(name("cbPortNameAdd"), "QComboBox", 3, port);
        row(name("cbDashDotMode"), "QComboBox", 3,
            with(with(combo({"Dash: DTR    Dot: RTS", "Dot: RTS       Dash: DTR"}), "minimumWidth", 150),
                 "maxVisibleItems", 30));
        row(name("chbEnableSecondKey"), "QCheckBox", 3, check("Enable Secondary Key", false));
        row(name("cbPortNameSecond"), "QComboBox", 3, port);
        row(name("cbPttLine"), "QComboBox", 3, combo(lineItems));
        row(name("cbKeyLine"), "QComboBox", 3, combo(lineItems));
    }

    // "Ext Ctrl".
    row("chbExtCtrlEnable", "QCheckBox", 4, check("Enable", false));
    row("chbTermostat", "QCheckBox", 4, check("Thermostat", false));
    // The two limits have different ranges, up to 75 for the start and up to 70 for the stop, and
    // begin at 40 and 30.
    row("sbTermostatStart", "QSpinBox", 4, spin(25, 75, 40));
    row("sbTermostatStop", "QSpinBox", 4, spin(25, 70, 30));
    // Both groups start disabled, in keeping with chbExtCtrlEnable being off. The boxes inside
    // have no "enabled" key and must not be disabled themselves.
    row("gbExtCtrlTx", "QGroupBox", 4, disabled({{"title", "RX Mode:"}}));
    row("gbExtCtrlRx", "QGroupBox", 4, disabled({{"title", "TX Mode:"}}));
    for (const char* dir : {"Rx", "Tx"}) {
        for (const QString& band : bands + QStringList{"Gen"}) {
            for (int line = 1; line <= 7; ++line) {
                static std::vector<QByteArray> keep;
                // arg(dir, band) fills %1 and %2 together and arg(line) then fills %3, for example
                // "chbExtCtrlTxGen_7".
                keep.push_back(QStringLiteral("chbExtCtrl%1%2_%3").arg(dir, band).arg(line).toLatin1());
                row(keep.back().constData(), "QCheckBox", 4, check("", false));
            }
        }
    }

    // "Kestrova".
    row("leDevWrAddr", "QLineEdit", 5, {{"text", "192.168.16.200"}, {"inputMask", ""}});
    row("sbWrPort", "QSpinBox", 5, spin(0, 65535, 50001));
    row("pbWrIpAddr", "QPushButton", 5, with(button("Set IP Address"), "minimumHeight", 20));
    for (const QString& band : bands) {
        static std::vector<QByteArray> keep;
        keep.push_back("dsb" + band.toLatin1());
        // The entry "2" goes up to 10 and the others up to 20. In both cases the start value is
        // the upper limit.
        row(keep.back().constData(), "QDoubleSpinBox", 5,
            band == QLatin1String("2") ? dspin(0.1, 10, 1, 0.1, 10) : dspin(0.1, 20, 1, 0.1, 20));
    }
    row("chbDITH", "QCheckBox", 5, check("DITH", false));
    row("chbRand", "QCheckBox", 5, check("RAND", false));
    row("chbPga", "QCheckBox", 5, hidden(check("PGA", false)));
    row("chbBps", "QCheckBox", 5, hidden(check("BPS", false)));
    row("dsbFreqCoeffUser", "QDoubleSpinBox", 5, dspin(-1, 1, 6, 0.000001, 0));
    row("pbUpdate", "QPushButton", 5, with(button("Firmware update"), "minimumSize", QSize(100, 20)));
    row("pbButtons", "QPushButton", 5, with(button("Kalyx2 buttons"), "minimumSize", QSize(100, 20)));
    row("chbPredistorter", "QCheckBox", 5, hidden(check("Predistorter", false)));
    row("lbPredistorterAlpha", "QLabel", 5, hidden({{"text", "Alpha: 0.5100"}}));
    // pageStep is given because a slider would otherwise move by Qt's default of 10 per page.
    row("hsPredistorterAlpha", "QSlider", 5, hidden(with(slider(3000, 6000, 5200), "pageStep", 1)));
    row("label_3", "QLabel", 5, hidden({{"text", "   Beta:"}}));
    row("sbPredistorterPow", "QSpinBox", 5, hidden(spin(3, 101, 19)));
    row("pLabelKestrovaMessage", "QLabel", 5, {{"text", "Push WRITE button after changing coefficients."}});
    row("pbDefault", "QPushButton", 5, with(button("Default"), "minimumSize", QSize(40, 20)));
    row("pbCoeRead", "QPushButton", 5, with(button("Read"), "minimumSize", QSize(40, 20)));
    row("pbCoeWrite", "QPushButton", 5, with(button("Write"), "minimumSize", QSize(40, 20)));

    // "Admin".
    for (const QString& band : bands) {
        static std::vector<QByteArray> keep;
        // Three cases: "12" starts at 0.45, "2" at 0.65 and the remaining ten at 0.4. The upper
        // limit below has just one exception, 1 for "2" instead of 0.9.
        const double value = band == QLatin1String("12") ? 0.45 : band == QLatin1String("2") ? 0.65 : 0.4;
        keep.push_back("dsbManuf" + band.toLatin1());
        row(keep.back().constData(), "QDoubleSpinBox", 6,
            dspin(0, band == QLatin1String("2") ? 1 : 0.9, 2, 0.01, value));
        keep.push_back("dsbPowerMeter" + band.toLatin1());
        row(keep.back().constData(), "QDoubleSpinBox", 6, dspin(0.1, 2, 2, 0.01, 1));
    }
    for (const char* n : {"dsbOF0", "dsbOF1", "dsbOF2", "dsbOF3"})
        row(n, "QDoubleSpinBox", 6, dspin(2.5, 7.5, 2, 0.05, 2.5));
    // Ten decimals with a step of 0.000001: the arrows move the sixth decimal, and finer values
    // can still be typed. dsbFreqCoeffUser has the same range and step but only six decimals.
    row("dsbAdminFreqCorrect", "QDoubleSpinBox", 6, with(dspin(-1, 1, 10, 0.000001, 0), "maximumWidth", 110));
    // Pairs of object name and start value. From M20 to P10 the HF values fall from 30 to 0 and
    // the VHF values from 40 to 10, in tens, while the four LNA values are all -20.
    const std::pair<const char*, double> preamps[] = {
        {"dsbHfPreampM20", 30},     {"dsbVhfPreampM20", 40},    {"dsbVhfPreampLNAM20", -20},
        {"dsbHfPreampM10", 20},     {"dsbVhfPreampM10", 30},    {"dsbVhfPreampLNAM10", -20},
        {"dsbHfPreampM0", 10},      {"dsbVhfPreampM0", 20},     {"dsbVhfPreampLNAM0", -20},
        {"dsbHfPreampP10", 0},      {"dsbVhfPreampP10", 10},    {"dsbVhfPreampLNAP10", -20}};
    for (const auto& p : preamps)
        row(p.first, "QDoubleSpinBox", 6, dspin(-60, 60, 1, 0.1, p.second));
    const std::pair<const char*, const char*> adminButtons[] = {{"pbSaveAdmin", "Save"},
                                                                {"pbLoadAdmin", "Load"},
                                                                {"pbCoeDefaultMan", "Default"},
                                                                {"pbCoeReadMan", "Read"},
                                                                {"pbCoeWriteMan", "Write"}};
    for (const auto& b : adminButtons)
        row(b.first, "QPushButton", 6, with(button(b.second), "minimumSize", QSize(70, 20)));
}

// Checks one row of contract_data() against the shared page: first that the widget exists once,
// with the right class and in the right place, then its own enabled and hidden flags, and last
// every remaining key of the map.
void TestOptionsContract::contract()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(int, tab);
    QFETCH(QVariantMap, props);

    Options& page = sharedPage();
    auto* widget = page.findChild<QWidget*>(name);
    QVERIFY2(widget, qPrintable(name));
    // findChild() returns just one match, so a second widget with the same name would go unnoticed
    // and the other checks might look at the wrong one.
    QCOMPARE(page.findChildren<QWidget*>(name).size(), 1);
    // The class name must match exactly. A cast would also accept a subclass.
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), kind);
    // -1 means the column beside the tabs; other numbers are tab indexes. An index without a page
    // gives a null pointer, which the next check catches. The widget may sit at any depth below.
    QWidget* home = tab < 0 ? page.widget : page.tabWidget->widget(tab);
    QVERIFY(home && home->isAncestorOf(widget));

    // Enabled and shown unless the row says otherwise; both of the widget
    // itself (the external-control boxes sit in a disabled group).
    QCOMPARE(!widget->testAttribute(Qt::WA_ForceDisabled), props.value("enabled", true).toBool());
    // isVisible() would not do here: it is false for everything on a tab that is not the current
    // one, or on a page that was never shown.
    QCOMPARE(widget->isHidden(), props.value("hidden", false).toBool());
    // Both keys are dealt with by now. They must go before the loop, since "hidden" is no widget
    // property and would fail there as unknown. props is a copy, so the row's data stays as it is.
    props.remove("enabled");
    props.remove("hidden");

    for (auto it = props.cbegin(); it != props.cend(); ++it) {
        const QString& key = it.key();
        if (key == QLatin1String("items")) {
            auto* box = qobject_cast<QComboBox*>(widget);
            QStringList items;
            for (int i = 0; i < box->count(); ++i)
                items << box->itemText(i);
            QCOMPARE(items, it.value().toStringList());
            continue;
        }
        const QVariant actual = widget->property(key.toLatin1().constData());
        // An unknown property name gives an invalid value. Without this check a misspelt key could
        // pass as an empty text or a zero.
        QVERIFY2(actual.isValid(), qPrintable(key));
        if (actual.type() == QVariant::Double) {
            const double expected = it.value().toDouble();
            // The tolerance is 1e-12 for values up to 1 and grows with larger ones: for 5000 it is
            // 5e-9. That absorbs rounding inside the spin box and still lies far below the
            // smallest step used, 0.000001.
            QVERIFY2(std::abs(actual.toDouble() - expected) <= 1e-12 * std::max(1.0, std::abs(expected)),
                     qPrintable(QStringLiteral("%1: %2").arg(key).arg(actual.toDouble(), 0, 'g', 15)));
        } else if (it.value().type() == QVariant::Int) {
            // This branch goes by the type in the row and not by that of the widget, so enum
            // values such as the orientation are compared as numbers too.
            QVERIFY2(actual.toInt() == it.value().toInt(), qPrintable(QStringLiteral("%1: %2").arg(key, actual.toString())));
        } else if (actual.type() == QVariant::Size) {
            QCOMPARE(actual.toSize(), it.value().toSize());
        } else {
            // Texts and booleans end up here. A boolean turns into "true" or "false" on both
            // sides, so checked states compare correctly as strings.
            QCOMPARE(actual.toString(), it.value().toString());
        }
    }
}

void TestOptionsContract::frame()
{
    // This test switches tabs and therefore does not use the shared page.
    Options page;
    QCOMPARE(page.objectName(), QStringLiteral("Options"));
    QCOMPARE(page.size(), QSize(954, 583));
    QCOMPARE(page.tabWidget->count(), 7);
    QCOMPARE(page.tabWidget->currentIndex(), 0);
    QCOMPARE(page.tabWidget->font().pointSize(), 8);
    // The order of the tabs is fixed here because the tab column of contract_data() refers to them
    // by index.
    const char* const pages[] = {"tabVOX_3", "tabDSP_3", "tabRxTx_3", "tabCW_3",
                                 "tabExtCtrl_3", "tabCalibration_3", "tabKestrova_3"};
    for (int i = 0; i < 7; ++i)
        QCOMPARE(page.tabWidget->widget(i)->objectName(), QString::fromLatin1(pages[i]));
    // The DSP mode combo picks the stacked page; the AGC tab chosen stays.
    page.tabWidget_6->setCurrentIndex(3);
    page.cbDspMode->setCurrentIndex(1);
    QCOMPARE(page.swDsp->currentWidget(), page.DSP_3);
    page.cbDspMode->setCurrentIndex(0);
    QCOMPARE(page.swDsp->currentWidget(), page.AGC_3);
    // Index 3 is the "Fast" tab and not the start value 0, so a page that resets the choice when
    // the mode changes would be noticed.
    QCOMPARE(page.tabWidget_6->currentIndex(), 3);
    // The named object keeps a name given before the form is built.
    Options named;
    QCOMPARE(named.objectName(), QStringLiteral("Options"));
}

void TestOptionsContract::texts_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("expected");
    // The fixed flag is not passed on, as without a translator both kinds of text are checked
    // alike. Object and property together form the tag, for example "cbDspMode.item1", because one
    // widget can have several rows.
    for (const TextRow& r : textTable())
        QTest::newRow(qPrintable(r.object + QLatin1Char('.') + r.property))
            << r.object << r.property << r.expected;
}

// Without a translator the page shows its source texts, blanks included.
void TestOptionsContract::texts()
{
    QFETCH(QString, object);
    QFETCH(QString, property);
    QFETCH(QString, expected);

    Options& page = sharedPage();
    // The label's text is markup, whose tags and styles are not part of what the user reads. It is
    // converted to plain text before the comparison.
    if (property == QLatin1String("plain")) {
        auto* label = page.findChild<QLabel*>(object);
        QVERIFY(label);
        QCOMPARE(QTextDocumentFragment::fromHtml(label->text()).toPlainText(), expected);
    } else {
        // read() uses only the object and the property, so the other two fields are filled with
        // placeholders.
        QCOMPARE(read(page, {object, property, QString(), false}), expected);
    }
}

// Looks at the raw markup that texts() strips away, so that colour, weight and size of these three
// labels are covered as well.
void TestOptionsContract::richTexts()
{
    Options page;
    QVERIFY(page.findChild<QLabel*>("label_4")->text().contains(QLatin1String("#ffff00")));
    for (const char* name : {"label_2", "label"}) {
        const QString html = page.findChild<QLabel*>(name)->text();
        // The style must stand directly before the "t", which pins the bold weight to that letter.
        QVERIFY(html.contains(QLatin1String("font-weight:600;\">t<")));
        // The degree sign itself, as the status bar writes it, not a raised zero.
        QVERIFY(html.contains(QStringLiteral("\u00b0C:")));
        QVERIFY(!html.contains(QLatin1String("vertical-align:super")));
        QVERIFY(html.contains(QLatin1String("font-size:8pt")));
    }
}

// A translator present while the page is built replaces every translatable
// text and none of the fixed ones.
void TestOptionsContract::translatorBeforeConstruction()
{
    // Only the emptiness of the expected text is used below. The texts to compare with come from a
    // second, untranslated page.
    std::vector<TextRow> rows = textTable();
    // read() cannot handle "plain". Here the whole markup is the source text, so it can be
    // compared directly, brackets around all of it.
    for (TextRow& r : rows)
        if (r.property == QLatin1String("plain"))
            r.property = QStringLiteral("text");

    // Must be built before the translator is installed, as it supplies the source texts. With the
    // two in the other order both pages would be translated and the comparison would be
    // meaningless.
    Options plain;
    ScopedTranslator translator;
    QVERIFY(translator.ok());
    Options page;
    int changed = 0;
    for (const TextRow& r : rows) {
        const QString source = read(plain, r);
        const QString shown = read(page, r);
        // Fixed texts must not change, and neither must empty ones, for which there is nothing to
        // translate. All others must show the bracketed source.
        if (r.fixed || r.expected.isEmpty())
            QVERIFY2(shown == source, qPrintable(r.object + QLatin1Char('.') + r.property + QLatin1String(": ") + shown));
        else
            QVERIFY2(shown == translated(r, source),
                     qPrintable(r.object + QLatin1Char('.') + r.property + QLatin1String(": ") + shown));
        // The comparison yields 0 or 1, so this counts the rows whose text differs between the two
        // pages.
        changed += shown != source;
    }
    // A lower bound for the table itself: the checks above would also pass if most translatable
    // rows had been removed or marked as fixed.
    QVERIFY(changed > 200);
}

// The page takes its texts once: a translator installed later changes
// nothing until retranslate(), which re-sets only the calibration hint.
void TestOptionsContract::translatorAfterConstruction()
{
    std::vector<TextRow> rows = textTable();
    Options page;
    // Holds one text per row in the order of rows; the loops below match the two by index.
    QStringList before;
    for (const TextRow& r : rows)
        before << read(page, r);

    ScopedTranslator translator;
    QVERIFY(translator.ok());
    // Installing a translator makes Qt post language change events to the top-level widgets. They
    // have to be delivered first, or a page that reacts to them would still look unchanged in the
    // next loop.
    QCoreApplication::processEvents();
    for (size_t i = 0; i < rows.size(); ++i)
        QVERIFY2(read(page, rows[i]) == before.at(int(i)), qPrintable(rows[i].object));

    // Has to come after the loop above, which shows that it is this call and not the installation
    // that changes the hint.
    page.retranslate();
    for (size_t i = 0; i < rows.size(); ++i) {
        const bool hint = rows[i].object == QLatin1String("pLabelKestrovaMessage");
        const QString now = read(page, rows[i]);
        if (hint)
            QCOMPARE(now, QStringLiteral("T[Push WRITE button after changing coefficients.]"));
        else
            QVERIFY2(now == before.at(int(i)), qPrintable(rows[i].object));
    }
}

// Each page of the tab widget drawn on the offscreen platform. With
// TARVOS_SCREENSHOT_DIR set the pictures are kept there as
// options-<index>-<page>.png.
void TestOptionsContract::screenshots()
{
    // The page is really shown here, as the pictures should be of a page that has been laid out.
    Options page;
    page.show();
    // Empty if the variable is not set; the pictures are then compared but not written.
    const QString dir = qEnvironmentVariable("TARVOS_SCREENSHOT_DIR");
    QList<QImage> shots;
    for (int i = 0; i < page.tabWidget->count(); ++i) {
        page.tabWidget->setCurrentIndex(i);
        // Lets the pending layout and paint events of the tab switch run before the picture is
        // taken.
        QCoreApplication::processEvents();
        const QImage image = page.grab().toImage();
        QVERIFY(!image.isNull());
        // The picture is measured in device pixels: a page of 954 x 583 gives 1908 x 1166 at a
        // ratio of 2.
        QCOMPARE(image.size(), page.size() * page.devicePixelRatioF());
        // Each picture is compared with all earlier ones. Two equal pictures would mean that a tab
        // did not switch or that pages were drawn empty.
        for (const QImage& other : shots)
            QVERIFY(other != image);
        shots << image;
        if (!dir.isEmpty()) {
            // Creates missing parent directories too and does nothing if the directory is already
            // there.
            QDir().mkpath(dir);
            // Blanks are removed and capitals lowered for the file name: "Ext Ctrl" at index 4
            // gives options-4-extctrl.png.
            const QString title = page.tabWidget->tabText(i).remove(QLatin1Char(' ')).toLower();
            QVERIFY(image.save(QDir(dir).filePath(QStringLiteral("options-%1-%2.png").arg(i).arg(title))));
        }
    }
}
