// The TZ5 central form: its widgets by name and class, pages, initial values,
// slider and box couplings, exclusive sets, translatable texts, and the look
// that the window style sheet gives it in its stand-in window.
#include "FormHostTZ5.h"
#include "StyleSheetControl.h"
#include "Tarvos2.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// Prefix put before translated texts. It must not begin a source text of the form, because
// translatedTexts tells a translated text from a plain one by this prefix alone.
const QString kMark = QStringLiteral("\u00bb");

// Marks every text it is asked for in the form's context and counts the
// requests, so a test sees which texts pass through translation.
class MarkingTranslator : public QTranslator
{
public:
    // Qt calls this while setupUi fills in the texts. A null string means "no translation here",
    // upon which Qt tries the next translator and finally falls back to the source text; so texts
    // of other contexts, such as Qt's own dialogs, stay unmarked and uncounted.
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (qstrcmp(context, "CentralWidgetTZ5") != 0)
            return QString();
        ++requests;
        return kMark + QString::fromUtf8(source);
    }
    // The base class reports empty when no catalogue file is loaded, and installTranslator returns
    // false for an empty translator. The tests verify that return value, so this override is
    // needed although there is no catalogue.
    bool isEmpty() const override { return false; }

    // Mutable because translate is const in the base class and still has to count.
    mutable int requests = 0;
};

// Expands a pattern with %1 into names, both ends included: ("pbNum%1", 0, 9) gives the ten names
// pbNum0 to pbNum9. If first is greater than last the list is empty.
QStringList numbered(const QString& pattern, int first, int last)
{
    QStringList out;
    for (int i = first; i <= last; ++i)
        out << pattern.arg(i);
    return out;
}

// Warnings printed while a style sheet is parsed and applied.
QStringList g_messages;
// Message handler for sheetAppliesQuietly. Qt takes a plain function pointer without user data,
// which is why the messages go to a global list. Debug and info output is dropped; warnings and
// worse are kept.
void collect(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // The offscreen platform says so about every top-level window.
    if (type != QtDebugMsg && type != QtInfoMsg && !message.contains(QLatin1String("propagateSizeHints")))
        g_messages << message;
}

// Top-level rules of a style sheet: blocks of declarations, comments and
// quoted strings skipped.
int countRules(const QString& sheet)
{
    // Returns the number of outermost blocks, or -1 when a comment, a string or a brace is left
    // open or a brace closes too much. A selector list counts once: "a, b { x: 1 } c { }" gives 2.
    // Skipping comments and strings keeps a brace inside them from upsetting the depth.
    int depth = 0;
    int rules = 0;
    for (int i = 0; i < sheet.size(); ++i) {
        const QChar c = sheet.at(i);
        if (c == '/' && i + 1 < sheet.size() && sheet.at(i + 1) == '*') {
            // The search starts after both opening characters, so the star of the opening is not
            // taken for the start of the closing pair.
            const int end = sheet.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                return -1;
            // Lands on the closing slash; the loop's own increment then steps past it.
            i = end + 1;
        } else if (c == '"') {
            const int end = sheet.indexOf('"', i + 1);
            if (end < 0)
                return -1;
            i = end;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            // A rule is counted when its outermost brace closes, so blocks nested inside it add
            // nothing. A stray closing brace takes the depth to -1, which the next check turns
            // into the error result.
            if (--depth == 0)
                ++rules;
            if (depth < 0)
                return -1;
        }
    }
    // An unclosed block leaves the depth above zero and is reported as an error rather than as a
    // smaller count.
    return depth == 0 ? rules : -1;
}

// The brightest pixel of a picture, the colour of fully covered text pixels
// on a dark ground.
QColor brightest(const QImage& image)
{
    // Brightness is the plain sum of red, green and blue: (3, 169, 244) scores 416 and beats (40,
    // 40, 40) with 120. Of equal pixels the first in row order wins.
    QColor best(0, 0, 0);
    // Starting at -1 lets even a black pixel, whose sum is 0, be taken as the first best. An image
    // without pixels returns the initial black.
    int bestSum = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int sum = c.red() + c.green() + c.blue();
            if (sum > bestSum) {
                bestSum = sum;
                best = c;
            }
        }
    }
    return best;
}

// Compares channel by channel, not by overall distance, and ignores alpha. With the default
// tolerance an expected 40 accepts 32 to 48. The slack is there because rendered pixels may differ
// slightly from the nominal colour.
bool near(const QColor& a, const QColor& b, int tolerance = 8)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// Used for failure messages, so a failed look check prints the colour that was really found.
QString describe(const QColor& c)
{
    return QStringLiteral("rgb(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// The part of a window grab that shows widget.
QImage part(const QImage& grab, QWidget* window, QWidget* widget)
{
    // widget must be window or one of its descendants, since mapTo walks up the parent chain.
    const QPoint origin = widget->mapTo(window, QPoint(0, 0));
    // Widget geometry is in logical pixels, the grabbed image in device pixels. At a ratio of 2 a
    // 50 x 32 widget at (10, 20) is cut out as 100 x 64 from (20, 40); without the factor the
    // wrong area would be copied.
    const qreal ratio = grab.devicePixelRatio();
    return grab.copy(QRect(origin * ratio, widget->size() * ratio));
}

// One form for all rows of a test function that only look at what a freshly
// built form holds (names, pages, the widgets' first states): built by its
// first row, gone before the next function's set-up. Building a form for
// each of some 150 such rows took most of this executable's time under the
// sanitizers.
std::unique_ptr<FormHostTZ5> g_shared;
// Name of the test function g_shared was built for. sharedHost and init compare it with the
// running function to tell a further row from a new function.
QByteArray g_sharedFor;

// Callers may look at the form but must not change it: a moved slider or a checked button would
// still be there for the following rows. Tests that change widgets build a FormHostTZ5 of their
// own. The reference stays good until init of the next test function or cleanupTestCase drops the
// form.
FormHostTZ5& sharedHost()
{
    if (!g_shared || g_sharedFor != QTest::currentTestFunction()) {
        // The old form goes first. Assigning directly would build the new one while the old still
        // existed.
        g_shared.reset();
        g_shared = std::make_unique<FormHostTZ5>(QString());
        g_sharedFor = QTest::currentTestFunction();
    }
    return *g_shared;
}

} // namespace

// Test class run by QTEST_MAIN. A slot X with a companion X_data runs once per row of that table,
// with the columns fetched by name. initTestCase prepares locale, fonts and the style sheet for
// the whole run. Structure tests use a form without a sheet, either the shared one when they just
// read or a fresh one when they change widgets; the sheet tests build a form with m_sheet and,
// except for sheetRules, which reads the text alone, show it first.
class tst_tz5_form : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void windowName_data();
    void windowName();
    void names_data();
    void names();
    void pages_data();
    void pages();
    void emptyHosts();
    void sliders_data();
    void sliders();
    void spinBoxes_data();
    void spinBoxes();
    void doubleSpinBoxes_data();
    void doubleSpinBoxes();
    void combos_data();
    void combos();
    void buttons_data();
    void buttons();
    void topAreaStartsOff();
    void fixedTexts_data();
    void fixedTexts();
    void profileTable();
    void couplings_data();
    void couplings();
    void uncoupledPairs();
    void exclusiveSets();
    void translatedTexts();
    void sheetRules();
    void sheetAppliesQuietly();
    void sheetLook();
    void sheetSizes();
    void sheetFonts();

private:
    // The TZ5 window style sheet, fetched once in initTestCase and left unchanged by the tests.
    QString m_sheet;
};

void tst_tz5_form::initTestCase()
{
    // Boxes format numbers by their locale, and widgets take the default one when they are built.
    // This has to come before the first form, or texts such as "2.65" could appear with a decimal
    // comma on some systems.
    QLocale::setDefault(QLocale::c());
    // addApplicationFont returns -1 when a font cannot be loaded. The fonts must be registered
    // before a form is built, because sheetFonts asks for the family really used, not just the one
    // requested.
    for (const QString& font : Tarvos2::builtInFonts())
        QVERIFY2(QFontDatabase::addApplicationFont(font) >= 0, qPrintable(font));
    m_sheet = StyleSheetControl::instance()->tz5Style();
    // A failure in initTestCase stops the run, so the sheet tests cannot go on with an empty sheet
    // and report misleading colours and sizes.
    QVERIFY(!m_sheet.isEmpty());
}

// Qt Test calls init before each data row, not once per function. While the rows belong to one
// function the names match and the shared form is kept. The first row of another function drops
// it, even when that function does not use sharedHost.
void tst_tz5_form::init()
{
    if (g_sharedFor != QTest::currentTestFunction())
        g_shared.reset();
}

// The shared form must go while the QApplication still exists. Left to the destructor of the
// global pointer, its widgets would be destroyed after main has returned and the application
// object is gone.
void tst_tz5_form::cleanupTestCase()
{
    g_shared.reset();
}

// setupUi gives the window its name only if it has none yet. FormHostTZ5 relies on the first row:
// it leaves the inner window unnamed, and the sheet's selector for QMainWindow#CentralWidgetTZ5
// then matches it.
void tst_tz5_form::windowName_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unnamed") << QString() << "CentralWidgetTZ5";
    QTest::newRow("named") << "SomeWindow" << "SomeWindow";
}

void tst_tz5_form::windowName()
{
    QFETCH(QString, given);
    QFETCH(QString, expected);
    // A bare QMainWindow instead of FormHostTZ5, so the checks see what setupUi itself sets,
    // without the outer window's resize or embedding.
    QMainWindow window;
    window.setObjectName(given);
    Ui_CentralWidgetTZ5 ui;
    ui.setupUi(&window);
    QCOMPARE(window.objectName(), expected);
    QCOMPARE(window.size(), QSize(1962, 728));
    QCOMPARE(window.minimumSize(), QSize(1250, 0));
    QCOMPARE(window.font().family(), QString("Roboto"));
    QCOMPARE(window.windowTitle(), QString("MainWindow"));
    QCOMPARE(window.centralWidget(), ui.centralwidgetTz5);
    QCOMPARE(ui.centralwidgetTz5->objectName(), QString("centralwidgetTz5"));
}

// Each row pairs a class with the names that must exist under exactly that class. The push buttons
// are split by area so that a failing row tells where to look. A widget renamed in the form has to
// be renamed here as well, since code and style sheet find widgets by these names.
void tst_tz5_form::names_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("QWidget") << "QWidget"
        << (QStringList{"centralwidgetTz5", "wgtTz5ToolBar", "widgetSmeter", "widget_4", "widget_8", "widget_16",
                        "widget_17", "widget_18", "widget_21", "widget_19", "wgtScale", "wgtScale_2", "widget",
                        "widget_2", "widget_5", "widget_20", "widget_14", "widget_15", "widget_7", "widget_6",
                        "widget_13", "widget_10", "widget_9", "widget_31", "widget_32", "widget_11", "widget_12",
                        "widget_22", "widget_26", "widget_27", "widget_23", "widget_3", "widget_24", "widget_25",
                        "widget_29", "widget_28", "widget_30", "pageMixer", "pageRxEqualizer", "pageTxEqualizer",
                        "pageAgc", "pageFrontEnd", "pageTransmitter", "pageDsp", "pageMicCW", "pageVoxCmp",
                        "pageTuner", "page", "page_2", "page_3", "page_4", "page_5"});
    QTest::newRow("QStackedWidget") << "QStackedWidget" << QStringList{"swFunctions"};
    QTest::newRow("QTableWidget") << "QTableWidget" << QStringList{"tbProfiles"};
    QTest::newRow("QLineEdit") << "QLineEdit" << QStringList{"leFrequencyScale", "leProfileNameTZ5"};
    QTest::newRow("QComboBox") << "QComboBox"
        << QStringList{"cbAntHfRx", "cbAntVhfRx", "cbAntHfTx", "cbAntVhfTx", "cbPreamp", "cbAgc", "cbMode"};
    QTest::newRow("QLabel") << "QLabel"
        << (QStringList{"lbStep", "lbFilter", "lbRF", "lbVolume", "lbPower", "lbTunePower", "lbMic", "lbWpm",
                        "lbRxAnt", "label_2", "lbTxAnt", "label_5", "label_6", "lbTime", "label_44",
                        "lb1kHzValue_2", "lb1kHzValue_3", "lb1kHzValue_4", "lb1kHzValue_5", "lbRxEqTitle",
                        "label_7", "label_11", "label_13", "label_15", "label_17", "label_19", "label_21",
                        "label_23", "label_25", "label_27", "label_29", "label_31", "label_33", "label_35",
                        "label_37", "label_39", "label_41", "label_9", "label_45", "label_46", "label_51",
                        "label_52", "label_53", "lbMic1Gain", "lbMic2Gain", "lbMicPCGain", "lbMicPultexGain",
                        "lbCwBreakIn", "lbCwPitch", "lbCwRamp", "lbCwDash", "lbCwDot", "lbCwPause", "label_60",
                        "label_61", "lbAtuMessage", "label", "label_62", "label_63", "label_64", "label_65",
                        "label_66"});
    QTest::newRow("QPushButton top area") << "QPushButton"
        << QStringList{"pbRXMode", "pbTXMode", "pbTXTune", "pbBreakIn", "pbMon", "pbRit", "pbXit", "pbComp",
                       "pbSql", "pbVox", "pbMute", "pbRXEQ", "pbTXEQ", "pbSubRX", "pbSplit", "pbBin", "pbNr",
                       "pbAnf", "pbApf", "pbDse", "pbNb1", "pbNb2", "pbNf", "pbCtcss", "pbStereo"};
    // Fourteen numbered names and the extra one make 15 close buttons, one for each page listed in
    // pages_data.
    QTest::newRow("QPushButton close") << "QPushButton"
        << (numbered("pcSettingsClose%1", 1, 14) << "pcSettingsClose12_2");
    // The equalizer's families do not share their band suffixes: the lowest band is 31 in the
    // marker and frame names but 32Hz in the slider names, and 11k stands beside 11_2kHz. A
    // slider's name can therefore not be built from a marker's by changing the prefix.
    QTest::newRow("QPushButton mixer and equalizer") << "QPushButton"
        << QStringList{"pbMixerRx1SW", "pbMixerRx2SW", "pbSdrSound", "pbPcSound", "pbSpeaker",
                       "pbMixerVolumeA", "pbMixerBalanceA", "pbMixerVolumeB", "pbMixerBalanceB",
                       "pbRxEqMarker31", "pbRxEqMarker63", "pbRxEqMarker87", "pbRxEqMarker125",
                       "pbRxEqMarker175", "pbRxEqMarker250", "pbRxEqMarker350", "pbRxEqMarker500",
                       "pbRxEqMarker700", "pbRxEqMarker1k", "pbRxEqMarker1_4k", "pbRxEqMarker2k",
                       "pbRxEqMarker2_8k", "pbRxEqMarker4k", "pbRxEqMarker5_6k", "pbRxEqMarker8k",
                       "pbRxEqMarker11k", "pbRxEqMarker16k"};
    QTest::newRow("QPushButton front end") << "QPushButton"
        << QStringList{"pbRxWf", "pbWfAuto", "pbVhfLna", "pbExtRef", "pbAudioOff", "pbSr39kHz", "pbSr78kHz",
                       "pbSr156kHz", "pbSr312kHz", "pbHfA1RxOnly", "pbHfA2RxOnly", "pbHfA3RxOnly",
                       "pbHfA4RxOnly", "pbHfA1Rx", "pbHfA2Rx", "pbHfA3Rx", "pbHfA4Rx", "pbHfAdcIn", "pbHfA1Tx",
                       "pbHfA2Tx", "pbHfA3Tx", "pbHfA4Tx", "pbHfDacOut", "pbVhfA1Rx", "pbVhfA2Rx", "pbVhfAdcIn",
                       "pbVhfA1Tx", "pbVhfA2Tx", "pbVhfDacOut"};
    QTest::newRow("QPushButton transmitter") << "QPushButton"
        << QStringList{"pbTxSsbLow", "pbTxSsbHigh", "pbTxAmHigh", "pbTxFmDeviation", "pbTxDiglLow",
                       "pbTxDiglHigh", "pbTxDiglOffset", "pbTxDiguLow", "pbTxDiguHigh", "pbTxDiguOffset",
                       "pbDiglSync", "pbDiguSync"};
    QTest::newRow("QPushButton DSP, mic and CW") << "QPushButton"
        << QStringList{"pbRxBin", "pbRxDse", "pbRxNb1", "pbRxNr", "pbRxApf", "pbRxNb2", "pbRxAnf",
                       "pbRxWfmStereo", "pbLabelNb1Threshold", "pbLabelNb2Threshold", "pbMic1Sw", "pbMic2Sw",
                       "pbMicPCSw", "pbMicPultexSw", "pbMicAgc", "pbMic1GainSW", "pbMic2GainSW",
                       "pbMicPcGainSW", "pbMicPultexGainSW", "pbCwBreakIn", "pbCwIambic", "pbCwRevPaddle",
                       "pbCwTypeB", "pbCwBreakInSw", "pbCwPitchSw", "pbCwRampSw", "pbCwDash", "pbCwDot",
                       "pbCwPause"};
    QTest::newRow("QPushButton VOX, tuner and NFM") << "QPushButton"
        << QStringList{"pbVoxThrMic1", "pbVoxThrMic2", "pbVoxThrMicPc", "pbVoxTimeout", "pbCompress",
                       "pbTunerBypass", "pbSaveDrive", "pbTunerRx", "pbRXAfterTune", "pbTunerTx", "pbTunerTune",
                       "pbBurstToneSw", "pbRtprSw", "pbCtcssSw", "pbLabelBurstToneFreq",
                       "pbLabelBurstToneTimeout", "pbLabelRptrShift", "pbLabelCtcssRxTone",
                       "pbLabelCtcssTxTone", "pbLabelCtcssLevel", "pbCtcssRxTx", "pbCtcssRx", "pbCtcssTx"};
    // Ten digits, 19 steps and 11 further names, 40 in this row. The digits and the seven other
    // pbNum names are the 17 keys that translatedTexts counts on page_2.
    QTest::newRow("QPushButton keypad, step, profiles") << "QPushButton"
        << (numbered("pbNum%1", 0, 9) + numbered("pbStep_%1", 0, 18) +
            QStringList{"pbNumPoint", "pbNumClr", "pbNumHz", "pbNumkHz", "pbNumMHz", "pbNumSetA", "pbNumSetB",
                        "pbProfileAdd", "pbProfileUpdate", "pbProfileDelete", "pbProfileApply"});
    QTest::newRow("QSlider") << "QSlider"
        << QStringList{"slMixerVolumeA", "slMixerBalanceA", "slMixerVolumeB", "slMixerBalanceB", "slRx32Hz",
                       "slRx63Hz", "slRx87Hz", "slRx125Hz", "slRx175Hz", "slRx250Hz", "slRx350Hz", "slRx500Hz",
                       "slRx700Hz", "slRx1kHz", "slRx1_4kHz", "slRx2kHz", "slRx2_8kHz", "slRx4kHz",
                       "slRx5_6kHz", "slRx8kHz", "slRx11_2kHz", "slRx16kHz", "slTxSsbLow", "slTxSsbHigh",
                       "slTxAmHigh", "slTxFmDeviation", "slTxDiglLow", "slTxDiglHigh", "slTxDiglOffset",
                       "slTxDiguLow", "slTxDiguHigh", "slTxDiguOffset", "slNb1Threshold", "slNb2Threshold",
                       "slMic1Gain", "slMic2Gain", "slMicPCGain", "slMicPultexGain", "slCwBreakIn", "slCwPitch",
                       "slCwRamp", "slCwDash", "slCwDot", "slCwPause", "slVoxThrMic1", "slVoxThrMic2",
                       "slVoxThrMicPc", "slVoxTimeout", "slCompress", "slTunePower", "slBurstToneFreq",
                       "slBurstToneTimeout", "slRptrShift", "slCtcssRxTone", "slCtcssTxTone", "slCtcssLevel"};
    QTest::newRow("QSpinBox") << "QSpinBox"
        << QStringList{"sbTxSsbLow", "sbTxSsbHigh", "sbTxAmHigh", "sbTxFmDeviation", "sbTxDiglLow",
                       "sbTxDiglHigh", "sbTxDiglOffset", "sbTxDiguLow", "sbTxDiguHigh", "sbTxDiguOffset",
                       "sbVoxThrMic1", "sbVoxThrMic2", "sbVoxThrMicPc", "sbVoxTimeout", "sbTunePower",
                       "sbBurstToneFreq", "sbBurstToneTimeout", "sbRptrShift", "sbCtcssLevel"};
    QTest::newRow("QDoubleSpinBox") << "QDoubleSpinBox"
        << QStringList{"sbNb1Threshold", "sbNb2Threshold", "sbCompress", "sbCtcssRxTone", "sbCtcssTxTone"};
    QTest::newRow("QFrame") << "QFrame"
        << QStringList{"wgtMixerVolumeA", "wgtMixerBalanceA", "wgtMixerVolumeB", "wgtMixerBalanceB",
                       "wgtRxEq31", "wgtRxEq63", "wgtRxEq87", "wgtRxEq125", "wgtRxEq175", "wgtRxEq250",
                       "wgtRxEq350", "wgtRxEq500", "wgtRxEq700", "wgtRxEq1k", "wgtRxEq1_4k", "wgtRxEq2k",
                       "wgtRxEq2_8k", "wgtRxEq4k", "wgtRxEq5_6k", "wgtRxEq8k", "wgtRxEq11k", "wgtRxEq16k",
                       "wgtTxSsbLow", "wgtTxSsbHigh", "wgtTxAmHigh", "wgtTxFmDeviation", "wgtTxDiglLow",
                       "wgtTxDiglHigh", "wgtTxDiglOffset", "wgtTxDiguLow", "wgtTxDiguHigh", "wgtTxDiguOffset",
                       "frNb1Threshold", "frNb2Threshold", "frameMic1Gain", "frameMic2Gain", "frameMicPCGain",
                       "frameMicPultexGain", "frameCwBreakIN", "frameCwSpeed", "frameCwPitch", "frameCwWidth",
                       "frameCwRamp", "frameCwDash", "frameCwSpeed_2", "frameCwDot", "frameCwPause",
                       "frameCwRamp_2", "frameCwRamp_3", "wgtVoxThrMic1", "wgtVoxThrMic2", "wgtVoxThrMicPc",
                       "wgtVoxTimeout", "wgtCompress", "wgtTunePower", "frBurstToneFreq", "frBurstToneTimeout",
                       "frRptrShift", "frCtcssRxTone", "frCtcssTxTone", "frCtcssLevel"};
    QTest::newRow("QGridLayout") << "QGridLayout"
        << QStringList{"gridLayout_57", "gridLayout_2", "gridLayout_56", "gridLayout_46", "gridLayout_4",
                       "gridLayout_37", "gridLayout_41", "gridLayout_42", "gridLayout_49", "gridLayout_47",
                       "gridLayout_48", "gridLayout_50", "gridLayout_52", "gridLayout_51", "gridLayout_65",
                       "gridLayout_53", "gridLayout_54", "gridLayout_55", "gridLayout_59", "gridLayout_58",
                       "gridLayout_60", "gridLayout_61", "gridLayout_63", "gridLayout_62", "gridLayout_64"};
    QTest::newRow("QVBoxLayout") << "QVBoxLayout"
        << QStringList{"verticalLayout", "verticalLayout_21", "verticalLayout_3", "verticalLayout_43",
                       "verticalLayout_44"};
    QTest::newRow("QHBoxLayout") << "QHBoxLayout"
        << (QStringList{"horizontalLayout_9", "horizontalLayout_3", "horizontalLayout_5", "playoutSmeterTZ5",
                        "playoutTxProc", "horizontalLayout_25", "horizontalLayout_26", "horizontalLayout_42",
                        "horizontalLayout_49", "horizontalLayout_50", "horizontalLayout_52"} +
            numbered("horizontalLayout_%1", 32, 41) + QStringList{"horizontalLayout_21", "horizontalLayout_51",
                                                                 "horizontalLayout_53", "horizontalLayout_54",
                                                                 "horizontalLayout_55"});
}

// Looks up each name in the whole tree below the form. Searching as QObject lets the same loop
// cover layouts, which are not widgets.
void tst_tz5_form::names()
{
    QFETCH(QString, cls);
    QFETCH(QStringList, names);
    FormHostTZ5& host = sharedHost();
    for (const QString& name : names) {
        // Demanding exactly one hit catches a duplicated name as well as a missing one; findChild
        // would silently return the first of two.
        const QList<QObject*> found = host.form()->findChildren<QObject*>(name);
        QVERIFY2(found.size() == 1, qPrintable(QStringLiteral("%1: %2 found").arg(name).arg(found.size())));
        // The class name is compared, not the inheritance. A QLabel is also a QFrame, but listed
        // in the QFrame row it would fail here.
        QVERIFY2(cls == QLatin1String(found.first()->metaObject()->className()),
                 qPrintable(name + QStringLiteral(" is a ") + found.first()->metaObject()->className()));
    }
    // Guards the 32 Hz slider's name: the neighbouring marker and frame say 31, so slRx31Hz is an
    // easy slip.
    if (cls == QLatin1String("QSlider"))
        QVERIFY(!host.form()->findChild<QSlider*>(QStringLiteral("slRx31Hz")));
}

// An empty titleLabel stands for a page without any label. closeText is the expected text of the
// close button: "PushButton" on pages 0 to 7, empty on 8 to 14.
void tst_tz5_form::pages_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("titleLabel");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("close");
    QTest::addColumn<QString>("closeText");
    const QString pb = QStringLiteral("PushButton");
    QTest::newRow("0") << 0 << "pageMixer" << "label_44" << "MIXER" << "pcSettingsClose1" << pb;
    QTest::newRow("1") << 1 << "pageRxEqualizer" << "lbRxEqTitle" << "RX EQUALIZER" << "pcSettingsClose2" << pb;
    QTest::newRow("2") << 2 << "pageTxEqualizer" << QString() << QString() << "pcSettingsClose3" << pb;
    QTest::newRow("3") << 3 << "pageAgc" << "label_45" << "AGC SETTINGS" << "pcSettingsClose4" << pb;
    QTest::newRow("4") << 4 << "pageFrontEnd" << "label_46" << "FRONT END SETTINGS" << "pcSettingsClose5" << pb;
    QTest::newRow("5") << 5 << "pageTransmitter" << "label_51" << "TRANSMITTER" << "pcSettingsClose6" << pb;
    QTest::newRow("6") << 6 << "pageDsp" << "label_52" << "DSP SETTINGS" << "pcSettingsClose7" << pb;
    QTest::newRow("7") << 7 << "pageMicCW" << "label_53" << "MIC/CW SETTINGS" << "pcSettingsClose8" << pb;
    QTest::newRow("8") << 8 << "pageVoxCmp" << "label_60" << "VOX/COMPRESSOR SETTINGS" << "pcSettingsClose9"
                       << QString();
    QTest::newRow("9") << 9 << "pageTuner" << "label_61" << "ATU SETTINGS" << "pcSettingsClose10" << QString();
    QTest::newRow("10") << 10 << "page" << "label_62" << "NFM SETTINGS" << "pcSettingsClose11" << QString();
    QTest::newRow("11") << 11 << "page_2" << "label_63" << "SET FREQUENCY MANUALLY" << "pcSettingsClose12"
                        << QString();
    // The close button's number is index + 1 up to page 11. Page 12 has pcSettingsClose12_2
    // instead of a number of its own, so from page 13 on number and index are equal.
    QTest::newRow("12") << 12 << "page_3" << "label_64" << "STEP" << "pcSettingsClose12_2" << QString();
    QTest::newRow("13") << 13 << "page_4" << "label_65" << "MEMORY PANEL" << "pcSettingsClose13" << QString();
    QTest::newRow("14") << 14 << "page_5" << "label_66" << "PROFILES" << "pcSettingsClose14" << QString();
}

// Reads the shared form without turning a page; the current index is checked in each row and must
// still be the form's initial 7.
void tst_tz5_form::pages()
{
    QFETCH(int, index);
    QFETCH(QString, page);
    QFETCH(QString, titleLabel);
    QFETCH(QString, title);
    QFETCH(QString, close);
    QFETCH(QString, closeText);
    FormHostTZ5& host = sharedHost();
    QStackedWidget* stack = host.ui.swFunctions;
    QCOMPARE(stack->count(), 15);
    QCOMPARE(stack->currentIndex(), 7);
    QCOMPARE(stack->currentWidget(), host.ui.pageMicCW);
    QWidget* w = stack->widget(index);
    QCOMPARE(w->objectName(), page);
    // The stack itself has to be the parent, so a page wrapped in a further widget would fail.
    QCOMPARE(w->parentWidget(), stack);
    if (!titleLabel.isEmpty()) {
        auto* label = w->findChild<QLabel*>(titleLabel);
        QVERIFY(label);
        QCOMPARE(label->text(), title);
        QVERIFY(label->styleSheet().contains(QLatin1String("font-size: 23px")));
    } else {
        // For the page without a title the test is strict: no label at any depth, not just no
        // title.
        QVERIFY(w->findChildren<QLabel*>().isEmpty());
    }
    auto* button = w->findChild<QPushButton*>(close);
    QVERIFY(button);
    QCOMPARE(button->text(), closeText);
    QVERIFY(!button->isCheckable());
    // The close picture comes from the button's own sheet, so it is there even on this form, which
    // has no window sheet.
    QVERIFY(button->styleSheet().contains(QLatin1String("dock_close.png")));
}

// Checks the places the form leaves empty for content added later, and which parent or grid row
// some widgets belong to.
void tst_tz5_form::emptyHosts()
{
    FormHostTZ5 host{QString()};
    QCOMPARE(host.ui.verticalLayout->count(), 0);
    QCOMPARE(host.ui.playoutSmeterTZ5->count(), 0);
    QCOMPARE(host.ui.playoutTxProc->count(), 0);
    QCOMPARE(host.ui.gridLayout_63->count(), 0);
    QVERIFY(host.ui.wgtScale->children().isEmpty());
    QVERIFY(host.ui.wgtScale_2->children().isEmpty());
    // The form has not been shown, so the layout may not have given the widget its size yet.
    // Taking the larger of current and minimum size makes the check independent of that: 100 x 30
    // with a minimum of 420 x 75 gives 420 x 75.
    QCOMPARE(host.ui.wgtScale->size().expandedTo(host.ui.wgtScale->minimumSize()), QSize(420, 75));
    QCOMPARE(host.ui.widgetSmeter->minimumSize(), QSize(483, 210));
    // Row 2 of the central grid is the panorama's place.
    int row = -1, column = -1, rs = 0, cs = 0;
    const int at = host.ui.gridLayout_57->indexOf(host.ui.verticalLayout);
    // indexOf returns -1 for something that is not a direct item of this grid, so the position is
    // read only after this check.
    QVERIFY(at >= 0);
    host.ui.gridLayout_57->getItemPosition(at, &row, &column, &rs, &cs);
    QCOMPARE(row, 2);
    host.ui.gridLayout_57->getItemPosition(host.ui.gridLayout_57->indexOf(host.ui.swFunctions), &row, &column,
                                           &rs, &cs);
    QCOMPARE(row, 3);
    // findChildren goes through all depths, so the count of 2 says that the page holds nothing but
    // the title label and the close button found next.
    QCOMPARE(host.ui.pageAgc->findChildren<QWidget*>().size(), 2);
    QVERIFY(host.ui.pageAgc->findChild<QLabel*>("label_45"));
    QVERIFY(host.ui.pageAgc->findChild<QPushButton*>("pcSettingsClose4"));
    // The antenna row's widgets belong to the row, the rest of the tool bar to the bar.
    QCOMPARE(host.ui.cbAntHfRx->parentWidget(), host.ui.widget_4);
    QCOMPARE(host.ui.pbRit->parentWidget(), host.ui.wgtTz5ToolBar);
    QCOMPARE(host.ui.lbStep->parentWidget(), host.ui.centralwidgetTz5);
    QCOMPARE(host.ui.tbProfiles->rowCount(), 0);
    QVERIFY(host.ui.leFrequencyScale->text().isEmpty());
    QVERIFY(host.ui.leProfileNameTZ5->text().isEmpty());
}

// A selection of the sliders, one or more from most groups. The last two columns are flags:
// tracking, and vertical for the mixer and equalizer sliders against the horizontal rest.
void tst_tz5_form::sliders_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("pageStep");
    QTest::addColumn<bool>("tracking");
    QTest::addColumn<bool>("vertical");
    QTest::newRow("slMixerVolumeA") << "slMixerVolumeA" << -60 << 0 << -10 << 1 << true << true;
    QTest::newRow("slMixerBalanceA") << "slMixerBalanceA" << -40 << 40 << 0 << 1 << true << true;
    QTest::newRow("slMixerVolumeB") << "slMixerVolumeB" << -60 << 0 << 0 << 1 << true << true;
    QTest::newRow("slMixerBalanceB") << "slMixerBalanceB" << -40 << 40 << 0 << 1 << true << true;
    QTest::newRow("slRx32Hz") << "slRx32Hz" << -15 << 15 << 0 << 1 << true << true;
    QTest::newRow("slRx11_2kHz") << "slRx11_2kHz" << -15 << 15 << 0 << 1 << true << true;
    QTest::newRow("slRx16kHz") << "slRx16kHz" << -15 << 15 << 0 << 1 << true << true;
    QTest::newRow("slTxSsbLow") << "slTxSsbLow" << 10 << 700 << 80 << 10 << true << false;
    QTest::newRow("slTxSsbHigh") << "slTxSsbHigh" << 1000 << 10000 << 2700 << 10 << true << false;
    QTest::newRow("slTxAmHigh") << "slTxAmHigh" << 1000 << 10000 << 2700 << 10 << true << false;
    QTest::newRow("slTxFmDeviation") << "slTxFmDeviation" << 2000 << 9000 << 6500 << 10 << true << false;
    QTest::newRow("slTxDiglLow") << "slTxDiglLow" << 60 << 10000 << 60 << 10 << true << false;
    QTest::newRow("slTxDiglOffset") << "slTxDiglOffset" << 0 << 10000 << 2200 << 10 << true << false;
    QTest::newRow("slTxDiguOffset") << "slTxDiguOffset" << 0 << 10000 << 1500 << 10 << true << false;
    // The blanker sliders count hundredths, as a slider holds integers: 265 stands beside 2.65 in
    // sbNb1Threshold, and 1 to 2000 beside 0.01 to 20.0.
    QTest::newRow("slNb1Threshold") << "slNb1Threshold" << 1 << 2000 << 265 << 1 << true << false;
    QTest::newRow("slNb2Threshold") << "slNb2Threshold" << 1 << 2000 << 248 << 1 << true << false;
    // From here to the CW rows tracking is off, so dragging such a slider reports its value on
    // release and not at each step on the way.
    QTest::newRow("slMic1Gain") << "slMic1Gain" << 0 << 70 << 0 << 10 << false << false;
    QTest::newRow("slMicPultexGain") << "slMicPultexGain" << 0 << 70 << 0 << 10 << false << false;
    QTest::newRow("slCwBreakIn") << "slCwBreakIn" << 10 << 1000 << 200 << 1 << false << false;
    QTest::newRow("slCwPitch") << "slCwPitch" << 100 << 1500 << 700 << 1 << false << false;
    QTest::newRow("slCwRamp") << "slCwRamp" << 1 << 25 << 7 << 1 << false << false;
    QTest::newRow("slCwDash") << "slCwDash" << 200 << 500 << 300 << 1 << false << false;
    QTest::newRow("slCwDot") << "slCwDot" << 60 << 140 << 100 << 1 << false << false;
    QTest::newRow("slCwPause") << "slCwPause" << 60 << 140 << 100 << 1 << false << false;
    QTest::newRow("slVoxThrMic1") << "slVoxThrMic1" << -70 << -5 << -40 << 1 << true << false;
    QTest::newRow("slVoxThrMicPc") << "slVoxThrMicPc" << -70 << -5 << -40 << 1 << true << false;
    QTest::newRow("slVoxTimeout") << "slVoxTimeout" << 100 << 1000 << 500 << 1 << true << false;
    // Counts tenths: 30 here against 3.0 in sbCompress, and 0 to 100 against 0.0 to 10.0.
    QTest::newRow("slCompress") << "slCompress" << 0 << 100 << 30 << 1 << true << false;
    QTest::newRow("slTunePower") << "slTunePower" << 0 << 100 << 100 << 1 << true << false;
    QTest::newRow("slBurstToneFreq") << "slBurstToneFreq" << 50 << 12500 << 1750 << 1 << true << false;
    QTest::newRow("slBurstToneTimeout") << "slBurstToneTimeout" << 100 << 3000 << 800 << 1 << true << false;
    QTest::newRow("slRptrShift") << "slRptrShift" << -90000 << 90000 << -600 << 1 << true << false;
    // The slider does not hold the tone itself: position 2 of 0 to 41 stands beside 69.3 in the
    // box.
    QTest::newRow("slCtcssRxTone") << "slCtcssRxTone" << 0 << 41 << 2 << 1 << true << false;
    QTest::newRow("slCtcssTxTone") << "slCtcssTxTone" << 0 << 41 << 2 << 1 << true << false;
    QTest::newRow("slCtcssLevel") << "slCtcssLevel" << 5 << 100 << 15 << 1 << true << false;
}

void tst_tz5_form::sliders()
{
    QFETCH(QString, name);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(int, pageStep);
    QFETCH(bool, tracking);
    QFETCH(bool, vertical);
    // A form of its own, because the test moves the slider and coupled boxes would move along.
    FormHostTZ5 host{QString()};
    auto* slider = host.form()->findChild<QSlider*>(name);
    QVERIFY(slider);
    QCOMPARE(slider->minimum(), minimum);
    QCOMPARE(slider->maximum(), maximum);
    QCOMPARE(slider->value(), value);
    // Position and value can differ while tracking is off, so both are checked for the starting
    // state.
    QCOMPARE(slider->sliderPosition(), value);
    QCOMPARE(slider->pageStep(), pageStep);
    QCOMPARE(slider->singleStep(), 1);
    QCOMPARE(slider->hasTracking(), tracking);
    QCOMPARE(slider->orientation(), vertical ? Qt::Vertical : Qt::Horizontal);
    QVERIFY(!slider->invertedAppearance());
    // Held to the range, and one page step from the low end.
    slider->setValue(minimum - 1000);
    QCOMPARE(slider->value(), minimum);
    // The action carries its new position through to the value even for sliders without tracking.
    // For slTxSsbLow it goes from 10 to 20, for slMic1Gain from 0 to 10.
    slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(slider->value(), qMin(maximum, minimum + pageStep));
    slider->setValue(maximum + 1000);
    QCOMPARE(slider->value(), maximum);
}

// The text column covers value, suffix and number format together: -600 with its suffix has to
// read "-600 kHz", and 2700 has no group separator.
void tst_tz5_form::spinBoxes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("sbTxSsbLow") << "sbTxSsbLow" << 10 << 700 << 80 << "80 Hz";
    QTest::newRow("sbTxSsbHigh") << "sbTxSsbHigh" << 1000 << 10000 << 2700 << "2700 Hz";
    QTest::newRow("sbTxFmDeviation") << "sbTxFmDeviation" << 2000 << 9000 << 6500 << "6500 Hz";
    QTest::newRow("sbTxDiglOffset") << "sbTxDiglOffset" << 0 << 10000 << 2200 << "2200 Hz";
    QTest::newRow("sbTxDiguLow") << "sbTxDiguLow" << 60 << 10000 << 60 << "60 Hz";
    QTest::newRow("sbVoxThrMic2") << "sbVoxThrMic2" << -70 << -5 << -40 << "-40 dB";
    QTest::newRow("sbVoxTimeout") << "sbVoxTimeout" << 100 << 1000 << 500 << "500 ms";
    QTest::newRow("sbTunePower") << "sbTunePower" << 0 << 100 << 100 << "100 %";
    QTest::newRow("sbBurstToneFreq") << "sbBurstToneFreq" << 50 << 12500 << 1750 << "1750 Hz";
    QTest::newRow("sbBurstToneTimeout") << "sbBurstToneTimeout" << 100 << 3000 << 800 << "800 ms";
    QTest::newRow("sbRptrShift") << "sbRptrShift" << -90000 << 90000 << -600 << "-600 kHz";
    QTest::newRow("sbCtcssLevel") << "sbCtcssLevel" << 5 << 100 << 15 << "15 %";
}

void tst_tz5_form::spinBoxes()
{
    QFETCH(QString, name);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(QString, text);
    // The shared form is enough here, since the box is only read. Typing and clamping are covered
    // by couplings.
    FormHostTZ5& host = sharedHost();
    auto* box = host.form()->findChild<QSpinBox*>(name);
    QVERIFY(box);
    QCOMPARE(box->minimum(), minimum);
    QCOMPARE(box->maximum(), maximum);
    QCOMPARE(box->value(), value);
    QCOMPARE(box->singleStep(), 1);
    QCOMPARE(box->text(), text);
    QVERIFY(!box->isReadOnly());
}

// A step of 0.0 means that the row makes no statement about the step; doubleSpinBoxes then skips
// that comparison.
void tst_tz5_form::doubleSpinBoxes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("text");
    QTest::newRow("sbCompress") << "sbCompress" << 0.0 << 10.0 << 3.0 << 0.1 << 1 << false << "3.0";
    QTest::newRow("sbNb1Threshold") << "sbNb1Threshold" << 0.01 << 20.0 << 2.65 << 0.01 << 2 << false << "2.65";
    QTest::newRow("sbNb2Threshold") << "sbNb2Threshold" << 0.01 << 20.0 << 2.48 << 0.01 << 2 << false << "2.48";
    // Read-only stops typing and the arrows but not setValue, so the range checks work for the two
    // tone boxes as well.
    QTest::newRow("sbCtcssRxTone") << "sbCtcssRxTone" << 0.0 << 255.0 << 69.3 << 0.0 << 1 << true << "69.3";
    QTest::newRow("sbCtcssTxTone") << "sbCtcssTxTone" << 0.0 << 255.0 << 69.3 << 0.0 << 1 << true << "69.3";
}

void tst_tz5_form::doubleSpinBoxes()
{
    QFETCH(QString, name);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, value);
    QFETCH(double, step);
    QFETCH(int, decimals);
    QFETCH(bool, readOnly);
    QFETCH(QString, text);
    FormHostTZ5 host{QString()};
    auto* box = host.form()->findChild<QDoubleSpinBox*>(name);
    QVERIFY(box);
    // QCOMPARE compares doubles with a small relative tolerance, so values such as 0.01 need not
    // match to the last bit.
    QCOMPARE(box->minimum(), minimum);
    QCOMPARE(box->maximum(), maximum);
    QCOMPARE(box->value(), value);
    if (step > 0)
        QCOMPARE(box->singleStep(), step);
    QCOMPARE(box->decimals(), decimals);
    QCOMPARE(box->isReadOnly(), readOnly);
    QCOMPARE(box->text(), text);
    QVERIFY(box->suffix().isEmpty());
    // Surely above the range: 20.0 gives 41, 255.0 gives 511. The + 1 would keep it so even for a
    // maximum of 0.
    box->setValue(maximum * 2 + 1);
    QCOMPARE(box->value(), maximum);
    box->setValue(-1000);
    QCOMPARE(box->value(), minimum);
}

// Items are compared in order and character by character, spacing included. The last column is the
// index selected at the start, not a text.
void tst_tz5_form::combos_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("current");
    QTest::newRow("cbAgc") << "cbAgc"
        << QStringList{"AGC: OFF", "AGC: LONG", "AGC: SLOW", "AGC: MED", "AGC: FAST", "AGC: USER"} << 1;
    QTest::newRow("cbMode") << "cbMode"
        << QStringList{"AM", "SAM", "DSB", "LSB", "USB", "CW", "NFM", "DIGL", "DIGU", "WFM", "DRM"} << 0;
    QTest::newRow("cbAntHfRx") << "cbAntHfRx" << QStringList{"A1", "A2", "A3", "A4", "ADC"} << 0;
    QTest::newRow("cbAntVhfRx") << "cbAntVhfRx" << QStringList{"A1", "A2", "ADC"} << 0;
    QTest::newRow("cbAntHfTx") << "cbAntHfTx" << QStringList{"A1", "A2", "A3", "A4", "DAC"} << 0;
    QTest::newRow("cbAntVhfTx") << "cbAntVhfTx" << QStringList{"A1", "A2", "DAC"} << 0;
    QTest::newRow("cbPreamp") << "cbPreamp" << QStringList{"-20 dB", "-10dB", "0 dB", "+10 dB"} << 3;
}

void tst_tz5_form::combos()
{
    QFETCH(QString, name);
    QFETCH(QStringList, items);
    QFETCH(int, current);
    FormHostTZ5& host = sharedHost();
    auto* combo = host.form()->findChild<QComboBox*>(name);
    QVERIFY(combo);
    // The items are collected first and compared as one list, so a missing, extra or moved item
    // shows up as well as a changed text.
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i)
        shown << combo->itemText(i);
    QCOMPARE(shown, items);
    QCOMPARE(combo->currentIndex(), current);
    QCOMPARE(combo->currentText(), items.at(current));
    QCOMPARE(combo->maxVisibleItems(), 20);
    QVERIFY(combo->isEnabled());
    QVERIFY(combo->font().bold());
}

// checked and enabled are starting states. exclusive is Qt's autoExclusive property, which makes
// checkable buttons under the same parent release one another without a button group.
void tst_tz5_form::buttons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("exclusive");
    QTest::newRow("pbRXMode") << "pbRXMode" << true << true << true << false;
    // The transmit and tune buttons are the ones that start disabled; topAreaStartsOff checks that
    // the other buttons of the tool bar do not.
    QTest::newRow("pbTXMode") << "pbTXMode" << true << false << false << false;
    QTest::newRow("pbTXTune") << "pbTXTune" << true << false << false << false;
    QTest::newRow("pbMixerRx1SW") << "pbMixerRx1SW" << true << true << true << true;
    QTest::newRow("pbMixerRx2SW") << "pbMixerRx2SW" << true << false << true << true;
    QTest::newRow("pbSdrSound") << "pbSdrSound" << true << false << true << false;
    QTest::newRow("pbMixerVolumeA") << "pbMixerVolumeA" << true << false << true << false;
    QTest::newRow("pbRxEqMarker31") << "pbRxEqMarker31" << true << false << true << false;
    QTest::newRow("pbRxWf") << "pbRxWf" << true << true << true << false;
    QTest::newRow("pbWfAuto") << "pbWfAuto" << true << true << true << false;
    QTest::newRow("pbVhfLna") << "pbVhfLna" << true << true << true << false;
    QTest::newRow("pbExtRef") << "pbExtRef" << true << false << true << false;
    QTest::newRow("pbSr39kHz") << "pbSr39kHz" << true << true << true << true;
    QTest::newRow("pbSr312kHz") << "pbSr312kHz" << true << false << true << true;
    QTest::newRow("pbHfA1RxOnly") << "pbHfA1RxOnly" << true << false << true << false;
    // The antenna buttons are not exclusive in the form, although one of each row starts checked.
    // exclusiveSets shows the effect: several can be checked at once.
    QTest::newRow("pbHfA1Rx") << "pbHfA1Rx" << true << true << true << false;
    QTest::newRow("pbHfA1Tx") << "pbHfA1Tx" << true << true << true << false;
    QTest::newRow("pbVhfA1Rx") << "pbVhfA1Rx" << true << true << true << false;
    QTest::newRow("pbVhfA1Tx") << "pbVhfA1Tx" << true << true << true << false;
    QTest::newRow("pbVhfDacOut") << "pbVhfDacOut" << true << false << true << false;
    QTest::newRow("pbTxSsbLow") << "pbTxSsbLow" << true << false << true << false;
    QTest::newRow("pbDiglSync") << "pbDiglSync" << true << true << true << false;
    QTest::newRow("pbDiguSync") << "pbDiguSync" << true << true << true << false;
    QTest::newRow("pbRxDse") << "pbRxDse" << true << false << true << false;
    QTest::newRow("pbLabelNb1Threshold") << "pbLabelNb1Threshold" << true << false << true << false;
    QTest::newRow("pbMic1Sw") << "pbMic1Sw" << true << true << true << true;
    QTest::newRow("pbMicPultexSw") << "pbMicPultexSw" << true << false << true << true;
    QTest::newRow("pbMicAgc") << "pbMicAgc" << true << true << true << false;
    QTest::newRow("pbMic1GainSW") << "pbMic1GainSW" << true << true << true << false;
    QTest::newRow("pbMicPcGainSW") << "pbMicPcGainSW" << true << false << true << false;
    QTest::newRow("pbCwTypeB") << "pbCwTypeB" << true << false << true << false;
    QTest::newRow("pbCwRampSw") << "pbCwRampSw" << true << false << true << false;
    QTest::newRow("pbVoxThrMic1") << "pbVoxThrMic1" << false << false << true << false;
    QTest::newRow("pbCompress") << "pbCompress" << false << false << true << false;
    QTest::newRow("pbTunerBypass") << "pbTunerBypass" << true << true << true << false;
    QTest::newRow("pbTunerTune") << "pbTunerTune" << true << false << true << false;
    QTest::newRow("pbRXAfterTune") << "pbRXAfterTune" << true << false << true << false;
    QTest::newRow("pbLabelRptrShift") << "pbLabelRptrShift" << false << false << true << false;
    QTest::newRow("pbRtprSw") << "pbRtprSw" << true << false << true << false;
    QTest::newRow("pbCtcssRxTx") << "pbCtcssRxTx" << true << true << true << false;
    QTest::newRow("pbCtcssTx") << "pbCtcssTx" << true << false << true << false;
    QTest::newRow("pbNum1") << "pbNum1" << false << false << true << false;
    QTest::newRow("pbNumSetA") << "pbNumSetA" << false << false << true << false;
    QTest::newRow("pbStep_3") << "pbStep_3" << true << true << true << false;
    QTest::newRow("pbStep_18") << "pbStep_18" << true << false << true << false;
    QTest::newRow("pbProfileApply") << "pbProfileApply" << false << false << true << false;
    QTest::newRow("pcSettingsClose1") << "pcSettingsClose1" << false << false << true << false;
}

void tst_tz5_form::buttons()
{
    QFETCH(QString, name);
    QFETCH(bool, checkable);
    QFETCH(bool, checked);
    QFETCH(bool, enabled);
    QFETCH(bool, exclusive);
    FormHostTZ5& host = sharedHost();
    auto* button = host.form()->findChild<QPushButton*>(name);
    QVERIFY(button);
    QCOMPARE(button->isCheckable(), checkable);
    QCOMPARE(button->isChecked(), checked);
    QCOMPARE(button->isEnabled(), enabled);
    QCOMPARE(button->autoExclusive(), exclusive);
    // isVisible would be no use here: the form is not shown, so nothing on it is visible. isHidden
    // reports whether the widget itself was hidden and would stay away when its parent is shown.
    QVERIFY(!button->isHidden());
}

void tst_tz5_form::topAreaStartsOff()
{
    FormHostTZ5 host{QString()};
    int buttons = 0;
    for (QPushButton* b : host.ui.wgtTz5ToolBar->findChildren<QPushButton*>()) {
        ++buttons;
        QVERIFY2(b->isCheckable(), qPrintable(b->objectName()));
        // The expected state is computed from the pointer: checked must be true for pbRXMode and
        // false for the other buttons, and the next line does the same for the two disabled ones.
        QCOMPARE(b->isChecked(), b == host.ui.pbRXMode);
        QCOMPARE(b->isEnabled(), b != host.ui.pbTXMode && b != host.ui.pbTXTune);
        QVERIFY2(b->font().bold() && b->font().family() == QLatin1String("Roboto"), qPrintable(b->objectName()));
        // No sheet of their own, so the look of these buttons is left to the window's sheet.
        QVERIFY(b->styleSheet().isEmpty());
    }
    // Equals the number of names in the "top area" row of names_data. Without it the loop would
    // also pass on a tool bar with no buttons.
    QCOMPARE(buttons, 25);
    QCOMPARE(host.ui.pbSplit->minimumWidth(), 106);
    // Nothing of the frame starts hidden (the settings pages are the stack's business).
    int frameWidgets = 0;
    for (QWidget* w : host.ui.centralwidgetTz5->findChildren<QWidget*>()) {
        // Left out are unnamed widgets and the qt_ ones, which Qt creates inside its own controls,
        // as well as everything below the stack, which hides the pages that are not current. The
        // stack itself is not its own ancestor and is checked.
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")) ||
            host.ui.swFunctions->isAncestorOf(w))
            continue;
        ++frameWidgets;
        QVERIFY2(!w->isHidden(), qPrintable(w->objectName()));
    }
    // A lower bound in place of an exact number: it shows that the loop really saw the frame, yet
    // allows widgets to be added.
    QVERIFY2(frameWidgets >= 50, qPrintable(QString::number(frameWidgets)));
}

// Leading and trailing spaces belong to the texts and are compared. Where a label holds rich text,
// as lbStep does, the markup is what text() returns and what the row must contain.
void tst_tz5_form::fixedTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("pbBreakIn") << "pbBreakIn" << " BREAK IN ";
    QTest::newRow("pbSubRX") << "pbSubRX" << " Sub RX ";
    QTest::newRow("pbSdrSound") << "pbSdrSound" << " SDR SOUND ";
    QTest::newRow("pbPcSound") << "pbPcSound" << "PC SOUND ";
    QTest::newRow("pbWfAuto") << "pbWfAuto" << " WF AUTO ";
    QTest::newRow("pbExtRef") << "pbExtRef" << " USE EXT REF ";
    QTest::newRow("pbHfA3RxOnly") << "pbHfA3RxOnly" << " RX ONLY A3 ";
    QTest::newRow("pbVhfA1Rx") << "pbVhfA1Rx" << " RX VHF A1 ";
    QTest::newRow("pbVhfA2Tx") << "pbVhfA2Tx" << "TX VHF A2";
    QTest::newRow("pbDiguSync") << "pbDiguSync" << " SYNC WITH RX ";
    QTest::newRow("pbRxWfmStereo") << "pbRxWfmStereo" << " WFM STEREO ";
    QTest::newRow("pbCwRevPaddle") << "pbCwRevPaddle" << " REV PADDLE ";
    QTest::newRow("pbMicPultexSw") << "pbMicPultexSw" << "MIC PX";
    QTest::newRow("pbSaveDrive") << "pbSaveDrive" << "SAVE DRIVE ";
    QTest::newRow("pbRXAfterTune") << "pbRXAfterTune" << " RX AFTER TUNED ";
    QTest::newRow("pbRtprSw") << "pbRtprSw" << " RPTR ";
    QTest::newRow("pbNumSetB") << "pbNumSetB" << "SET TO B";
    QTest::newRow("pbStep_12") << "pbStep_12" << "6.25 kHz";
    QTest::newRow("pbStep_0") << "pbStep_0" << "0.1 Hz";
    QTest::newRow("pbProfileUpdate") << "pbProfileUpdate" << "  UPDATE  ";
    QTest::newRow("pbProfileDelete") << "pbProfileDelete" << "  DELETE  ";
    QTest::newRow("lbStep") << "lbStep" << "<html><head/><body><p>STP: 100 Hz</p></body></html>";
    QTest::newRow("lbMic") << "lbMic" << "MIC PC: 20 dB";
    QTest::newRow("lbAtuMessage") << "lbAtuMessage" << "ATU not support.";
    QTest::newRow("label") << "label" << "TUNE DRIVE:";
    QTest::newRow("label_41") << "label_41" << "11.2K";
    QTest::newRow("lbCwPitch") << "lbCwPitch" << "700 Hz";
    QTest::newRow("lbMicPCGain") << "lbMicPCGain" << "0 dB";
    // A null string compares equal to an empty one, so these rows ask for labels without text.
    QTest::newRow("label_2") << "label_2" << QString();
    QTest::newRow("lbTime") << "lbTime" << QString();
}

void tst_tz5_form::fixedTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    FormHostTZ5& host = sharedHost();
    QObject* o = host.form()->findChild<QObject*>(name);
    QVERIFY(o);
    // A row may name a button or a label. Whatever is not a button is taken for a label in the
    // else branch, so another class would give a null pointer there.
    if (auto* b = qobject_cast<QAbstractButton*>(o))
        QCOMPARE(b->text(), text);
    else
        QCOMPARE(qobject_cast<QLabel*>(o)->text(), text);
}

void tst_tz5_form::profileTable()
{
    FormHostTZ5 host{QString()};
    QTableWidget* t = host.ui.tbProfiles;
    QCOMPARE(t->columnCount(), 1);
    QCOMPARE(t->rowCount(), 0);
    // horizontalHeaderItem is null until an item is set, so this comes before the text is read.
    // The header is hidden, yet its item exists and is translated.
    QVERIFY(t->horizontalHeaderItem(0));
    QCOMPARE(t->horizontalHeaderItem(0)->text(), QString("Name"));
    QVERIFY(t->horizontalHeader()->isHidden());
    QVERIFY(t->horizontalHeader()->stretchLastSection());
    // Together with the selection checks below: clicking picks one whole row and cannot open an
    // editor on a profile's name.
    QCOMPARE(t->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(t->alternatingRowColors());
    QCOMPARE(t->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(t->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(host.ui.leProfileNameTZ5->placeholderText(), QString("Name"));
    QVERIFY(!host.ui.leProfileNameTZ5->isReadOnly());
}

// Each stem names a pair, slX and sbX. The 19 stems match the 19 QSpinBox names of names_data; the
// QDoubleSpinBox ones are missing because the form does not couple them.
void tst_tz5_form::couplings_data()
{
    QTest::addColumn<QString>("stem");
    for (const char* stem : {"TxSsbLow", "TxSsbHigh", "TxDiglLow", "TxDiglHigh", "TxDiglOffset", "TxDiguLow",
                             "TxDiguHigh", "TxDiguOffset", "TxAmHigh", "TxFmDeviation", "VoxThrMic1",
                             "VoxThrMic2", "VoxThrMicPc", "VoxTimeout", "TunePower", "BurstToneFreq",
                             "BurstToneTimeout", "RptrShift", "CtcssLevel"})
        QTest::newRow(stem) << QString(stem);
}

// Follows a value both ways through one pair and counts signals, to show that the connection in
// both directions settles at once instead of echoing.
void tst_tz5_form::couplings()
{
    QFETCH(QString, stem);
    FormHostTZ5 host{QString()};
    auto* slider = host.form()->findChild<QSlider*>("sl" + stem);
    auto* box = host.form()->findChild<QSpinBox*>("sb" + stem);
    QVERIFY(slider && box);
    // Equal ranges are a condition for the coupling: with a narrower partner one side would clamp
    // the value and send a different one back.
    QCOMPARE(slider->minimum(), box->minimum());
    QCOMPARE(slider->maximum(), box->maximum());
    QCOMPARE(slider->value(), box->value());

    // The spies are set up after the starting values have been compared, so their counts begin
    // with the first move below.
    QSignalSpy slid(slider, &QSlider::valueChanged);
    // QOverload picks the signal that carries the int, should the name be overloaded.
    QSignalSpy boxed(box, QOverload<int>::of(&QSpinBox::valueChanged));
    // A slider move: the box follows once, and its echo changes nothing.
    const int moved = slider->minimum() + (slider->maximum() - slider->minimum()) / 3;
    // An equal value would emit nothing and make the counts below meaningless. For TxSsbLow the
    // target is 10 + 690 / 3 = 240, against a start of 80.
    QVERIFY(moved != slider->value());
    slider->setValue(moved);
    QCOMPARE(box->value(), moved);
    // One signal on each side: the slider sets the box, the box sets the slider to the value it
    // already has, and that emits nothing. This is what ends the loop between them.
    QCOMPARE(slid.count(), 1);
    QCOMPARE(boxed.count(), 1);
    QCOMPARE(boxed.first().first().toInt(), moved);

    // A value typed into the box moves the slider.
    const int typed = slider->maximum() - (slider->maximum() - slider->minimum()) / 4;
    // Selecting the old number lets the first key replace it instead of adding to it. For TxSsbLow
    // the text typed is 700 - 690 / 4 = 528, with the integer division giving 172.
    box->selectAll();
    QTest::keyClicks(box, QString::number(typed));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(box->value(), typed);
    QCOMPARE(slider->value(), typed);
    // Each keystroke may change the box, and Return reports the value once
    // more; the slider follows each change once.
    int changes = 0;
    // Starts from the value of the slider move, which is entry 0 of the spy; the loop therefore
    // begins with entry 1.
    int last = moved;
    for (int i = 1; i < boxed.count(); ++i) {
        const int v = boxed.at(i).first().toInt();
        // Adds 1 when the reported value differs from the one before. Reports of 240, 52, 528, 528
        // give two changes, as the repeated 528 does not count.
        changes += v != last;
        last = v;
    }
    QVERIFY(changes >= 1);
    // The 1 is the direct move at the start. With the two changes of that example the slider must
    // have reported three times.
    QCOMPARE(slid.count(), 1 + changes);

    // Beyond the range the box stops at its end, and so does the slider.
    box->setValue(box->maximum() + 12345);
    // The clamping happens in the box, and the slider receives the clamped value, not the one
    // asked for.
    QCOMPARE(box->value(), box->maximum());
    QCOMPARE(slider->value(), box->maximum());
    box->setValue(box->minimum() - 12345);
    QCOMPARE(slider->value(), box->minimum());
    // Counts are remembered at this point, where both sides already rest at the minimum, so that
    // setting the minimum again can be shown to add none.
    const int slides = slid.count();
    const int boxes = boxed.count();
    // An unchanged value emits nothing on either side.
    box->setValue(box->minimum());
    slider->setValue(slider->minimum());
    QCOMPARE(slid.count(), slides);
    QCOMPARE(boxed.count(), boxes);
}

void tst_tz5_form::uncoupledPairs()
{
    FormHostTZ5 host{QString()};
    // The central widget couples these; the form does not.
    host.ui.slCompress->setValue(70);
    // A coupling in tenths would have turned 70 into 7.0; the box has to keep its starting value.
    QCOMPARE(host.ui.sbCompress->value(), 3.0);
    host.ui.slCtcssRxTone->setValue(10);
    QCOMPARE(host.ui.sbCtcssRxTone->value(), 69.3);
    host.ui.slNb1Threshold->setValue(500);
    // Likewise 500 hundredths would be 5.00, and the box stays at 2.65.
    QCOMPARE(host.ui.sbNb1Threshold->value(), 2.65);
    host.ui.slMixerVolumeA->setValue(-30);
    // The button's text is the form's fixed one. It neither follows the slider now nor matched its
    // starting value of -10.
    QCOMPARE(host.ui.pbMixerVolumeA->text(), QString("0 dB"));
}

// Uses click(), which toggles a button as a user's press does. That matters where a checked button
// is clicked again: setChecked(true) would prove nothing there.
void tst_tz5_form::exclusiveSets()
{
    FormHostTZ5 host{QString()};
    Ui_CentralWidgetTZ5& ui = host.ui;
    // Sample rates: one of four, and a click on the checked one keeps it.
    ui.pbSr78kHz->click();
    QVERIFY(ui.pbSr78kHz->isChecked());
    QVERIFY(!ui.pbSr39kHz->isChecked());
    ui.pbSr78kHz->click();
    // In an exclusive set the checked button cannot be released by clicking it, so one rate
    // remains selected.
    QVERIFY(ui.pbSr78kHz->isChecked());
    // Receivers of the mixer.
    ui.pbMixerRx2SW->click();
    QVERIFY(ui.pbMixerRx2SW->isChecked());
    QVERIFY(!ui.pbMixerRx1SW->isChecked());
    // Back again, so the release is seen in both directions.
    ui.pbMixerRx1SW->click();
    QVERIFY(ui.pbMixerRx1SW->isChecked());
    QVERIFY(!ui.pbMixerRx2SW->isChecked());
    // Audio outputs: any combination.
    ui.pbSdrSound->click();
    ui.pbPcSound->click();
    ui.pbSpeaker->click();
    QVERIFY(ui.pbSdrSound->isChecked() && ui.pbPcSound->isChecked() && ui.pbSpeaker->isChecked());
    // Microphone sources; the microphone AGC is apart from them.
    ui.pbMic2Sw->click();
    QVERIFY(ui.pbMic2Sw->isChecked());
    QVERIFY(!ui.pbMic1Sw->isChecked());
    ui.pbMicAgc->click();
    // The AGC button starts checked, so one click clears it. If it belonged to the exclusive set,
    // clicking it would have checked it or released the microphone source instead.
    QVERIFY(!ui.pbMicAgc->isChecked());
    QVERIFY(ui.pbMic2Sw->isChecked());
    // Without the controllers' groups: antennas, CTCSS modes and steps are free.
    ui.pbHfA3Rx->click();
    // pbHfA1Rx is checked from the start; it has to remain so next to pbHfA3Rx.
    QVERIFY(ui.pbHfA3Rx->isChecked() && ui.pbHfA1Rx->isChecked());
    ui.pbCtcssRx->click();
    ui.pbCtcssTx->click();
    QVERIFY(ui.pbCtcssRxTx->isChecked() && ui.pbCtcssRx->isChecked() && ui.pbCtcssTx->isChecked());
    ui.pbStep_5->click();
    // pbStep_3 is the step checked in a fresh form, and it is not released by the click on
    // pbStep_5.
    QVERIFY(ui.pbStep_5->isChecked() && ui.pbStep_3->isChecked());
    // The tool bar's switches are independent too.
    ui.pbRit->click();
    ui.pbXit->click();
    QVERIFY(ui.pbRit->isChecked() && ui.pbXit->isChecked());
}

// Builds the form under a marking translator, counts the marked texts by kind and then goes
// through those that must stay unmarked. A second form is built under a translator for a different
// context.
void tst_tz5_form::translatedTexts()
{
    MarkingTranslator translator;
    // Must be installed before the form is built, because the texts are requested during setupUi.
    QVERIFY(QCoreApplication::installTranslator(&translator));
    auto host = std::make_unique<FormHostTZ5>(QString());
    // Removed right after the build, so nothing created later adds to the count. Texts already set
    // keep their mark.
    QCoreApplication::removeTranslator(&translator);
    const Ui_CentralWidgetTZ5& ui = host->ui;
    const auto marked = [](const QString& text) { return text.startsWith(kMark); };

    // The sum of what is checked below: 59 labels, 120 buttons, 37 combo items and 19 suffixes
    // make 235, plus the window title, the placeholder and the table header. A text added to the
    // form changes this number and one of the parts.
    QCOMPARE(translator.requests, 238);
    QVERIFY(marked(host->form()->windowTitle()));
    int labels = 0, buttons = 0, items = 0, suffixes = 0;
    for (QLabel* l : host->form()->findChildren<QLabel*>())
        labels += marked(l->text());
    for (QAbstractButton* b : host->form()->findChildren<QAbstractButton*>())
        buttons += marked(b->text());
    for (QComboBox* c : host->form()->findChildren<QComboBox*>()) {
        for (int i = 0; i < c->count(); ++i)
            items += marked(c->itemText(i));
    }
    // The QDoubleSpinBox widgets are not searched; the form gives them no suffix, as
    // doubleSpinBoxes checks.
    for (QSpinBox* s : host->form()->findChildren<QSpinBox*>())
        suffixes += marked(s->suffix());
    // names_data lists 62 labels; label_2, label_5 and lbTime are empty, which leaves 59.
    QCOMPARE(labels, 59);
    // names_data lists 200 push buttons. Of these 73 have fixed texts and seven close buttons have
    // none, as checked further down: 200 - 73 - 7 = 120.
    QCOMPARE(buttons, 120);
    // All items of the seven boxes in combos_data: 6 + 11 + 5 + 3 + 5 + 3 + 4.
    QCOMPARE(items, 37);
    QCOMPARE(suffixes, 19);
    QVERIFY(marked(ui.leProfileNameTZ5->placeholderText()));
    QVERIFY(marked(ui.tbProfiles->horizontalHeaderItem(0)->text()));
    QCOMPARE(ui.lbRF->text(), kMark + "RF: 120 dB");
    QCOMPARE(ui.pbTxSsbLow->text(), kMark + "SSB LOW:");
    // The space before the unit is part of the source text, so the mark stands in front of it and
    // a translation has to bring its own space.
    QCOMPARE(ui.sbTxSsbLow->suffix(), kMark + " Hz");
    QCOMPARE(ui.pcSettingsClose8->text(), kMark + "PushButton");

    // Fixed texts stay as they stand.
    QList<QPushButton*> fixed = ui.widget_5->findChildren<QPushButton*>();
    QCOMPARE(fixed.size(), 29);
    for (const char* name : {"pbRxBin", "pbRxDse", "pbRxNb1", "pbRxNr", "pbRxApf", "pbRxNb2", "pbRxAnf",
                             "pbRxWfmStereo"})
        fixed << host->form()->findChild<QPushButton*>(name);
    const QList<QPushButton*> keys = ui.page_2->findChildren<QPushButton*>();
    QCOMPARE(keys.size(), 18); // 17 keys and the close button
    for (QPushButton* b : keys) {
        // The close button is left out because it has no text, and the loop below demands one.
        if (b != ui.pcSettingsClose12)
            fixed << b;
    }
    for (int i = 0; i <= 18; ++i)
        fixed << host->form()->findChild<QPushButton*>(QStringLiteral("pbStep_%1").arg(i));
    // Container buttons, DSP switches, keypad keys and steps, 73 together. findChild may have
    // added null pointers, which this count would not show; the loop tests for them.
    QCOMPARE(fixed.size(), 29 + 8 + 17 + 19);
    for (QPushButton* b : fixed) {
        QVERIFY(b);
        QVERIFY2(!b->text().isEmpty() && !marked(b->text()), qPrintable(b->objectName() + ": " + b->text()));
    }
    QCOMPARE(ui.pbNumSetA->text(), QString("SET TO A"));
    QCOMPARE(ui.pbRxWf->text(), QString("RX WF"));
    // The seven close buttons of pages 8 to 14, whose empty closeText in pages_data says the same.
    for (QPushButton* b : {ui.pcSettingsClose9, ui.pcSettingsClose10, ui.pcSettingsClose11, ui.pcSettingsClose12,
                           ui.pcSettingsClose12_2, ui.pcSettingsClose13, ui.pcSettingsClose14})
        QVERIFY(b->text().isEmpty());
    QVERIFY(ui.label_2->text().isEmpty() && ui.label_5->text().isEmpty() && ui.lbTime->text().isEmpty());

    // A catalogue of another context leaves the English texts.
    host.reset();
    // Answers for the name of the outer window instead of the form's context, so a single request
    // would show that the form looks its texts up under the wrong context.
    class OtherContext : public QTranslator
    {
    public:
        QString translate(const char* context, const char* source, const char*, int) const override
        {
            if (qstrcmp(context, "MainWindowTZ5") != 0)
                return QString();
            ++requests;
            return QStringLiteral("x") + QString::fromUtf8(source);
        }
        bool isEmpty() const override { return false; }
        mutable int requests = 0;
    };
    OtherContext other;
    QVERIFY(QCoreApplication::installTranslator(&other));
    FormHostTZ5 english{QString()};
    QCoreApplication::removeTranslator(&other);
    // Zero requests together with the plain texts below: the translator was installed but not
    // asked in its context.
    QCOMPARE(other.requests, 0);
    QCOMPARE(english.ui.lbRF->text(), QString("RF: 120 dB"));
    QCOMPARE(english.form()->windowTitle(), QString("MainWindow"));
}

// Works on the sheet's text alone, without a form. countRules returns -1 for an unbalanced sheet,
// so this comparison also fails on a broken one.
void tst_tz5_form::sheetRules()
{
    QCOMPARE(countRules(m_sheet), 384);
    QVERIFY(m_sheet.contains(QLatin1String("QMainWindow#MainWindowTZ5 QPushButton#pbRit")));
    QVERIFY(m_sheet.contains(QLatin1String("QMainWindow#CentralWidgetTZ5")));
    QVERIFY(m_sheet.contains(QLatin1String("QPushButton#pbRxBin")));
    // The rule for pbRxBin must stand without the outer window in its selector, unlike the one for
    // pbRit. The check before it would be met by either form, so this one is needed to tell them
    // apart.
    QVERIFY(!m_sheet.contains(QLatin1String("QMainWindow#MainWindowTZ5 QPushButton#pbRxBin")));
}

// Catches Qt's warnings while the sheet is parsed, applied and painted. The warnings come through
// the message handler and not as return values, hence the detour through collect.
void tst_tz5_form::sheetAppliesQuietly()
{
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    {
        FormHostTZ5 host(m_sheet);
        // Kept in a variable and verified later, since QVERIFY leaves the function on failure and
        // would leave the collecting handler installed.
        const bool shown = host.showAndWait();
        // Widgets on a page that has not been shown may not have been styled yet, so each page is
        // opened and painted once to bring out its warnings.
        for (int i = 0; i < host.ui.swFunctions->count(); ++i) {
            host.showPage(i);
            host.window()->grab();
        }
        // Re-applied, as on a style change.
        host.window()->setStyleSheet(m_sheet);
        QApplication::processEvents();
        host.window()->grab();
        // Restored before the first QVERIFY, so that a failing check cannot leave collect in place
        // for later tests.
        qInstallMessageHandler(previous);
        QVERIFY(shown);
    }
    QVERIFY2(g_messages.isEmpty(), qPrintable(g_messages.join('\n')));
}

// Checks the rendered look by sampling pixels of a window grab. Each change of state is followed
// by a new grab, as an image does not follow the window.
void tst_tz5_form::sheetLook()
{
    FormHostTZ5 host(m_sheet);
    QVERIFY(host.showAndWait());
    QWidget* window = host.window();
    QCOMPARE(window->size(), QSize(1962, 728));

    QImage grab = window->grab().toImage();
    // Dividing by the pixel ratio brings the image size back to logical pixels, so the check does
    // not depend on the screen's scaling.
    QCOMPARE(grab.size() / grab.devicePixelRatio(), QSize(1962, 728));
    // On the black ground the brightest pixel is the text colour at full cover; edge pixels are
    // blended with the ground and darker.
    const QColor off = brightest(part(grab, window, host.ui.pbRit));
    QVERIFY2(near(off, QColor(40, 40, 40)), qPrintable(describe(off)));
    host.ui.pbRit->setChecked(true);
    grab = window->grab().toImage();
    const QColor on = brightest(part(grab, window, host.ui.pbRit));
    QVERIFY2(near(on, QColor(3, 169, 244)), qPrintable(describe(on)));
    // No frame: the corner shows the window's black.
    const QColor corner = part(grab, window, host.ui.pbRit).pixelColor(0, 0);
    QVERIFY2(near(corner, Qt::black), qPrintable(describe(corner)));

    // Widgets of another page are hidden and would not be in the grab, so the page has to be
    // opened before its buttons are looked at.
    host.showPage(4);
    // Both buttons are disabled, but pbHfA1Tx starts checked and pbHfA1RxOnly unchecked. That
    // covers the two disabled looks, filled and framed.
    host.ui.pbHfA1Tx->setEnabled(false);
    host.ui.pbHfA1RxOnly->setEnabled(false);
    QApplication::processEvents();
    grab = window->grab().toImage();
    const QImage tx = part(grab, window, host.ui.pbHfA1Tx);
    // Sampled near the left edge at half height, away from the corners and ahead of the centred
    // text.
    const QColor fill = tx.pixelColor(5, tx.height() / 2);
    QVERIFY2(near(fill, QColor(255, 87, 34)), qPrintable(describe(fill)));
    const QImage rxOnly = part(grab, window, host.ui.pbHfA1RxOnly);
    // sheetSizes gives this button a border of 3, so at a pixel ratio of 1 column 1 lies in the
    // border and column 6 below lies inside it.
    const QColor border = rxOnly.pixelColor(1, rxOnly.height() / 2);
    QVERIFY2(near(border, QColor(50, 50, 50)), qPrintable(describe(border)));
    const QColor inside = rxOnly.pixelColor(6, rxOnly.height() / 2);
    QVERIFY2(near(inside, Qt::black), qPrintable(describe(inside)));

    // A disabled, checked DSE keeps its accent.
    host.showPage(6);
    // Checked before it is disabled. The button starts unchecked, so without this line the
    // unchecked look would be sampled.
    host.ui.pbRxDse->setChecked(true);
    host.ui.pbRxDse->setEnabled(false);
    QApplication::processEvents();
    grab = window->grab().toImage();
    const QImage dse = part(grab, window, host.ui.pbRxDse);
    const QColor dseFill = dse.pixelColor(5, dse.height() / 2);
    QVERIFY2(near(dseFill, QColor(34, 185, 255)), qPrintable(describe(dseFill)));
}

// Opens each page before reading its sizes, because a page gets its layout when it is shown.
void tst_tz5_form::sheetSizes()
{
    FormHostTZ5 host(m_sheet);
    QVERIFY(host.showAndWait());
    // The sheet's min- and max- sizes fix the content box, as Qt's box model
    // has it: a border (and a line edit's padding) lies outside.
    const auto box = [](int w, int h, int border, int padX = 0) {
        // For example box(90, 46, 3) is 96 x 52, and box(332, 54, 3, 8) is 354 x 60, since the
        // padding is added at the left and right only.
        return QSize(w + 2 * (border + padX), h + 2 * border);
    };
    QCOMPARE(host.ui.lbRF->width(), 120);
    QCOMPARE(host.ui.lbMic->width(), 153);
    QCOMPARE(host.ui.lbStep->width(), 150);
    QCOMPARE(host.ui.lbRxAnt->width(), 85);
    // Given as the outer size without a border, which fits the frameless corner checked in
    // sheetLook. pbTXTune below has a border of 3 and comes out as 86 x 38.
    QCOMPARE(host.ui.pbRit->size(), QSize(50, 32));
    QCOMPARE(host.ui.pbBreakIn->size(), QSize(120, 32));
    QCOMPARE(host.ui.pbTXTune->size(), box(80, 32, 3));
    host.showPage(11);
    QCOMPARE(host.ui.pbNum0->size(), box(200, 46, 3));
    QCOMPARE(host.ui.pbNum1->size(), box(90, 46, 3));
    QCOMPARE(host.ui.pbNumMHz->size(), box(90, 46, 3));
    QCOMPARE(host.ui.pbNumSetA->size(), box(163, 50, 3));
    QCOMPARE(host.ui.leFrequencyScale->size(), box(332, 54, 3, 8));
    // Point left of 0, MHz right of it.
    QVERIFY(host.ui.pbNumPoint->geometry().right() < host.ui.pbNum0->geometry().left());
    QVERIFY(host.ui.pbNum0->geometry().right() < host.ui.pbNumMHz->geometry().left());
    host.showPage(4);
    QCOMPARE(host.ui.pbRxWf->size(), box(162, 35, 3));
    QCOMPARE(host.ui.pbHfA1RxOnly->size(), box(148, 35, 3));
    host.showPage(14);
    QCOMPARE(host.ui.pbProfileDelete->size(), box(135, 36, 3));
    QCOMPARE(host.ui.leProfileNameTZ5->size(), box(435, 44, 3, 8));
    host.showPage(8);
    // contentsRect leaves the border out, so the number can be compared with the width in the
    // sheet directly.
    QCOMPARE(host.ui.wgtVoxThrMic1->contentsRect().width(), 542);
    QCOMPARE(host.ui.wgtCompress->contentsRect().width(), 502);
    host.showPage(7);
    QCOMPARE(host.ui.frameMic1Gain->contentsRect().width(), 368);
    QCOMPARE(host.ui.frameCwPitch->contentsRect().width(), 436);
    host.showPage(10);
    QCOMPARE(host.ui.frBurstToneFreq->contentsRect().width(), 470);
}

void tst_tz5_form::sheetFonts()
{
    FormHostTZ5 host(m_sheet);
    QVERIFY(host.showAndWait());
    // label_53, lbCwPitch and lbMic1Gain are on this page; the other labels in the loop lie
    // outside the stack.
    host.showPage(7);
    for (QLabel* label : {host.ui.lbRF, host.ui.lbWpm, host.ui.lbRxAnt, host.ui.label_6, host.ui.label_53,
                          host.ui.lbCwPitch, host.ui.lbMic1Gain}) {
        // QFontInfo describes the font that is really used, whereas QFont repeats what was asked
        // for. A missing family replaced by another would go unnoticed with the latter.
        const QFontInfo info(label->font());
        QVERIFY2(info.family() == QLatin1String("Roboto"), qPrintable(label->objectName() + ": " + info.family()));
        // No sheet of the form sets a weight for a page label: the window's rule makes them all bold.
        QVERIFY2(info.bold(), qPrintable(label->objectName()));
    }
    // pixelSize is -1 for a font sized in points, so these checks also say that the sizes are set
    // in pixels.
    QCOMPARE(host.ui.lbRF->font().pixelSize(), 23);
    QCOMPARE(host.ui.label_53->font().pixelSize(), 23);
    QCOMPARE(host.ui.lbCwPitch->font().pixelSize(), 19);
}

// Supplies main with a QApplication, which the widgets need, and runs the slots. The class is
// declared in a source file, so its moc output has to be included after it.
QTEST_MAIN(tst_tz5_form)
#include "tst_tz5_form.moc"
