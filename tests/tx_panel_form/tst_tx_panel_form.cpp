// The transmit panel's form: every control's class, range, step, decimals,
// initial value and texts as setupUi leaves them; the pages and their focus
// order; and the pages the built panel shows.

#include "Manager.h"
#include "Transmitter.h"
#include "ui_Transmitter.h"

#include <QApplication>
#include <QTabWidget>
#include <QtTest>

#include <cmath>

// The tests work on two subjects. Those up to focusOrder() use Form, which holds just what setupUi
// creates; pagesOfThePanel() and iconsLoaded() build the real Transmitter, whose constructor
// changes the pages afterwards.
class TestTxPanelForm : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name plus _data, and runs it once per row.
    // Renaming one of the two breaks the pair.
    void controlSettings_data();
    void controlSettings();
    void comboItems_data();
    void comboItems();
    void pagesAfterSetup();
    void focusOrder_data();
    void focusOrder();
    void pagesOfThePanel();
    void iconsLoaded();
};

namespace {

// The form built on a plain host, as the panel builds it on itself.
struct Form
{
    // The host owns the widgets that setupUi creates; ui only points to them. Both live and die
    // together in one Form.
    QWidget host;
    Ui::Transmitter ui;
    Form() { ui.setupUi(&host); }
    // Searches at any depth below the host and gives null when no object has the name.
    QObject* object(const QString& name) const { return host.findChild<QObject*>(name); }
};

using Props = QVariantMap;

// Expected values for a QSpinBox. The step is fixed at 1, and the suffix comes before the prefix
// because more rows need one. The keys are Qt property names, which controlSettings() looks up as
// written.
Props spin(int lo, int hi, int value, const QString& suffix = QString(), const QString& prefix = QString())
{
    return {{"minimum", lo}, {"maximum", hi}, {"singleStep", 1}, {"value", value},
            {"suffix", suffix}, {"prefix", prefix}};
}

// Expected values for a QDoubleSpinBox. Mind the argument order: step, then decimals, then value.
// The numbers must stay doubles, because controlSettings() chooses its tolerant comparison by the
// type stored here.
Props dspin(double lo, double hi, double step, int decimals, double value, const QString& suffix = QString(),
            const QString& prefix = QString())
{
    return {{"minimum", lo}, {"maximum", hi}, {"singleStep", step}, {"decimals", decimals}, {"value", value},
            {"suffix", suffix}, {"prefix", prefix}};
}

// Serves QSlider and QDial alike, as both inherit these properties from QAbstractSlider. The page
// step comes before the value.
Props slider(int lo, int hi, int page, int value)
{
    return {{"minimum", lo}, {"maximum", hi}, {"singleStep", 1}, {"pageStep", page}, {"value", value}};
}

// The name is used twice, as the row's label and as the object to look up. It is copied in both
// places, so callers may pass constData() of a temporary byte array.
void row(const char* name, const char* cls, const Props& props)
{
    QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(cls) << props;
}

} // namespace

void TestTxPanelForm::controlSettings_data()
{
    // The columns must keep the order in which row() streams its values, and their names must
    // match the QFETCH calls in controlSettings().
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QVariantMap>("props");

    row("sbDcBlockTau", "QSpinBox", spin(1, 100, 5, " ms"));
    row("sbRotatorTaps", "QSpinBox", spin(1, 20, 18));
    row("sbRotatorFreq", "QSpinBox", spin(50, 1000, 200, " Hz"));
    row("sbPreProcAttack", "QSpinBox", spin(1, 100, 10, " ms"));
    row("sbPreProcRelease", "QSpinBox", spin(1, 100, 10, " ms"));
    row("sbPreProcBoost", "QSpinBox", spin(-40, 40, 20, " dB"));
    // The five filter bands start out identical, so a band that drifts from the others shows up as
    // a failed row of its own.
    for (int n = 1; n <= 5; ++n) {
        const QByteArray f = QByteArray::number(n);
        row(("sbFilterFreq_" + f).constData(), "QSpinBox", spin(10, 18000, 100, " Hz"));
        row(("sbFilterQuality_" + f).constData(), "QDoubleSpinBox", dspin(0.1, 20.0, 0.1, 1, 0.7));
        row(("sbFilterGain_" + f).constData(), "QDoubleSpinBox", dspin(-20.0, 20.0, 0.1, 1, 3.0, " dB"));
    }
    // The ratio is written the other way round from the compressor's: this control shows "1 :
    // 2.0", the compressor "2.0 : 1".
    row("sbNoiseGateRatio", "QDoubleSpinBox", dspin(1.0, 15.0, 0.1, 1, 2.0, QString(), "1 : "));
    row("sbNoiseGateThreshold", "QSpinBox", spin(-80, -6, -50, " dB"));
    row("sbNoiseGateAttack", "QSpinBox", spin(1, 100, 10, " ms"));
    row("sbNoiseGateRelease", "QSpinBox", spin(1, 100, 10, " ms"));
    row("sbCompressorRatio", "QDoubleSpinBox", dspin(1.0, 15.0, 0.1, 1, 2.0, " : 1"));
    row("sbCompressorThreshold", "QSpinBox", spin(-80, -6, -50, " dB"));
    row("sbCompressorAttack", "QSpinBox", spin(1, 100, 10, " ms"));
    row("sbCompressorRelease", "QSpinBox", spin(1, 100, 10, " ms"));
    row("sbCompressorKnee", "QSpinBox", spin(1, 100, 10));
    // No maximum of their own: the toolkit's 99.99 at one decimal is 100.0.
    row("sbLimiterAttack", "QDoubleSpinBox", dspin(0.1, 100.0, 0.1, 1, 1.0, " ms"));
    row("sbLimiterRelease", "QSpinBox", spin(1, 1000, 100, " ms"));
    row("sbLimiterHangTime", "QSpinBox", spin(1, 1000, 100, " ms"));
    row("sbLimiterInputBoost", "QSpinBox", spin(-40, 40, 0, " dB"));
    row("sbLimiterMaxAmplitude", "QSpinBox", spin(-40, 0, 0, " dB"));
    for (const char* name : {"dsbReverbMix", "dsbReverbDelay", "dsbReverbEarlyMix", "dsbReverbRoomSize",
                             "dsbReverbDensity", "dsbReverbFreqBand", "dsbReverbFreqDump", "dsbReverbDecay",
                             "dsbReverbGain"})
        row(name, "QDoubleSpinBox", dspin(0.01, 1.0, 0.01, 2, 0.5));
    row("sbAgcAttack", "QDoubleSpinBox", dspin(0.1, 100.0, 0.1, 1, 1.0, " ms"));
    row("sbAgcRelease", "QSpinBox", spin(1, 1000, 500, " ms"));
    row("sbAgcHangTime", "QSpinBox", spin(1, 1000, 500, " ms"));
    row("sbAgcMaxAmplitude", "QSpinBox", spin(-20, 6, 0, " dB"));
    row("sbClipperThreshold", "QSpinBox", spin(-30, 0, -10, " dB"));
    row("sbClipperKnee", "QDoubleSpinBox", dspin(0.1, 15.0, 0.1, 1, 2.0));
    row("sbClipperOutGain", "QSpinBox", spin(-20, 6, 0, " dB"));

    row("slParametricEqGain", "QSlider", slider(-15, 15, 1, 0));
    for (int n = 1; n <= 10; ++n)
        row(("slParametricEqBand_" + QByteArray::number(n)).constData(), "QSlider", slider(-15, 15, 1, 0));
    // Dial positions are 1000 times the base-10 logarithm of the frequency: 1778 stands for 60 Hz,
    // 3000 for 1000 Hz and 4000 for 10000 Hz. The range 1300 to 4300 therefore spans about 20 Hz
    // to 20 kHz, and equal turns of the dial give equal frequency ratios.
    const int positions[10] = {1778, 2230, 2491, 2778, 3000, 3301, 3602, 3778, 3903, 4000};
    for (int n = 1; n <= 10; ++n)
        row(("slParametricEqFreq_" + QByteArray::number(n)).constData(), "QDial",
            slider(1300, 4300, 50, positions[n - 1]));
    // Quality dials are expected for bands 2 to 9 only; the loop leaves out the first and the last
    // band.
    for (int n = 2; n <= 9; ++n)
        row(("slParametricEqQuality_" + QByteArray::number(n)).constData(), "QDial",
            slider(1, 3000, 1, 200));

    // From here on the rows name just the properties of interest. A property that is not listed is
    // not compared.
    row("dsbReverbEnable", "QCheckBox", {{"checked", false}, {"text", "Enable"}});
    row("chbSavePfofileForEachMic", "QCheckBox", {{"checked", false}, {"text", "Save for each microphone"}});
    row("chbBeforeModulator", "QCheckBox", {{"checked", true}, {"text", "Before modulator"}});
    row("chbAfterModulator", "QCheckBox", {{"checked", true}, {"text", "After modulator"}});
    row("pbShowSpectrum", "QPushButton", {{"checkable", true}, {"checked", false}, {"text", "Show spectrum"}});
    row("pbRotatordefault", "QPushButton", {{"text", " Default "}, {"checkable", false}});
    row("pbTxEqualizerDefault", "QPushButton", {{"text", "Reset"}, {"toolTip", "Reset  equalizer"}});
    row("pbEqRemove", "QPushButton", {{"text", ""}, {"toolTip", " Delete current profile"}});
    row("pbProcProfileReplace", "QPushButton", {{"text", ""}, {"toolTip", "Update current profile"}});
    row("pbImport", "QPushButton", {{"text", "Import"}, {"toolTip", "Import profile from file"}});
    // Label numbers do not follow the dial numbers: label 7 carries 60 Hz, the start frequency of
    // dial 1. Check the form before deriving one name from the other.
    row("lbEqualizerBandFreq_7", "QLabel", {{"text", "60 Hz"}});
    row("lbEqualizerBandGain_10", "QLabel", {{"text", "0 dB"}});
    row("lbEqualizerBandQuality_9", "QLabel", {{"text", "Q: 2"}});
    row("label_63", "QLabel", {{"text", ""}});
    // The profile lists are empty after setupUi; a count of 0 guards against entries placed in the
    // form itself.
    row("cbEqProfile", "QComboBox", {{"editable", true}, {"maxVisibleItems", 20}, {"count", 0}});
    row("cbProcProfile", "QComboBox", {{"editable", true}, {"count", 0}});
}

void TestTxPanelForm::controlSettings()
{
    QFETCH(QString, name);
    QFETCH(QString, cls);
    QFETCH(QVariantMap, props);
    // Each row gets a form of its own, so no row can see a value changed by another.
    Form form;
    QObject* o = form.object(name);
    QVERIFY2(o, qPrintable(name));
    // Compares the exact class name, so a control replaced by a subclass with its own meta-object
    // fails here even if its properties agree.
    QCOMPARE(QString::fromLatin1(o->metaObject()->className()), cls);
    for (auto it = props.cbegin(); it != props.cend(); ++it) {
        // property() gives an invalid variant for an unknown name, so the next check reports a
        // mistyped key under its own name instead of as a wrong value.
        const QVariant actual = o->property(it.key().toLatin1().constData());
        QVERIFY2(actual.isValid(), qPrintable(it.key()));
        // The expected value's type decides. Doubles are allowed a difference of 1e-9, which
        // absorbs rounding such as 99.99 becoming 100.0 at one decimal, yet is far below the
        // finest step used, 0.01. Integers, flags and texts must be equal.
        if (it.value().type() == QVariant::Double)
            QVERIFY2(std::abs(actual.toDouble() - it.value().toDouble()) < 1e-9,
                     qPrintable(QStringLiteral("%1: %2 instead of %3").arg(it.key()).arg(actual.toDouble()).arg(it.value().toDouble())));
        else
            QVERIFY2(actual == it.value(), qPrintable(QStringLiteral("%1: %2 instead of %3")
                                                          .arg(it.key(), actual.toString(), it.value().toString())));
    }
}

void TestTxPanelForm::comboItems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("current");
    // The item order counts as much as the texts, because the current entry is checked by index.
    const QStringList types{"Lowpass", "Highpass", "Bandpass", "Notch", "Peak", "Low Shelf", "High Shelf"};
    for (int n = 1; n <= 5; ++n)
        QTest::addRow("cbFilterType_%d", n) << QStringLiteral("cbFilterType_%1").arg(n) << types << 0;
    // This box starts on its second entry, index 1, so "Mode 2" is the initial choice; the other
    // boxes start at 0.
    QTest::newRow("cbPreProcType") << "cbPreProcType" << QStringList{"Mode 1", "Mode 2", "Mode 3"} << 1;
    QTest::newRow("cbCompressorType") << "cbCompressorType" << QStringList{"Hard", "Soft"} << 0;
    QTest::newRow("cbClipperType") << "cbClipperType" << QStringList{"Hard", "Soft"} << 0;
}

void TestTxPanelForm::comboItems()
{
    QFETCH(QString, name);
    QFETCH(QStringList, items);
    QFETCH(int, current);
    Form form;
    auto* box = form.host.findChild<QComboBox*>(name);
    QVERIFY(box);
    QStringList actual;
    for (int i = 0; i < box->count(); ++i)
        actual << box->itemText(i);
    // The texts are compared first, so that the index below refers to a list already known to be
    // right.
    QCOMPARE(actual, items);
    QCOMPARE(box->currentIndex(), current);
}

void TestTxPanelForm::pagesAfterSetup()
{
    Form form;
    QTabWidget* tabs = form.ui.tabWidget;
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    // The form itself holds thirteen pages, Reverb and Signal among them. The built panel shows
    // eleven; pagesOfThePanel() checks that.
    QCOMPARE(titles, QStringList({"DC block", "Rotator", "Pre proc", "Filters", "Noise gate", "Compressor",
                                  "Limiter", "Equalizer", "Reverb", "AGC", "Clipper", "Profile", "Signal"}));
    // setupUi leaves AGC in front, whereas the built panel opens on DC block. The title is
    // compared rather than the index, which shifts when pages are added or removed.
    QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("AGC"));
    QCOMPARE(tabs->elideMode(), Qt::ElideLeft);
    // The host is never shown, so this is the size setupUi gave it, untouched by a window manager.
    QCOMPARE(form.host.size(), QSize(1442, 522));
    QCOMPARE(form.host.windowTitle(), QStringLiteral("Transmitter"));
}

void TestTxPanelForm::focusOrder_data()
{
    // The page is given by object name, because the title is no widget's name. The numbers in
    // these names do not follow the tab order: DC block, the first tab, is tab_3.
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("DC block") << "tab_3" << QStringList{"chbDcBlockEnable", "sbDcBlockTau", "pbDcDefault"};
    QTest::newRow("Rotator") << "tab_11"
                             << QStringList{"chbRotatorEnable", "sbRotatorTaps", "sbRotatorFreq", "pbRotatordefault"};
    QTest::newRow("Pre proc") << "tab_12"
                              << QStringList{"sbPreProcAttack", "chbPreProcEnable", "sbPreProcBoost",
                                             "sbPreProcRelease", "cbPreProcType", "pbPreProcDefault"};
    // The expected order is that of the focus chain, not of the layout: here the chain begins with
    // the gain of band 5 and ends with the type of band 3. Do not sort these lists.
    QTest::newRow("Filters") << "tab_7"
                             << QStringList{"sbFilterGain_5",    "sbFilterGain_3",    "sbFilterGain_4",
                                            "sbFilterQuality_2", "chbEnableFilter_2", "chbEnableFilter_1",
                                            "cbFilterType_1",    "sbFilterFreq_1",    "sbFilterQuality_1",
                                            "sbFilterGain_1",    "cbFilterType_2",    "sbFilterFreq_2",
                                            "sbFilterQuality_3", "sbFilterQuality_5", "sbFilterGain_2",
                                            "chbEnableFilter_3", "chbEnableFilter_4", "chbEnableFilter_5",
                                            "cbFilterType_4",    "sbFilterFreq_3",    "cbFilterType_5",
                                            "sbFilterFreq_5",    "sbFilterFreq_4",    "sbFilterQuality_4",
                                            "cbFilterType_3"};
    QTest::newRow("Noise gate") << "tab"
                                << QStringList{"sbNoiseGateRatio", "sbNoiseGateAttack", "sbNoiseGateThreshold",
                                               "chbNoiseGateEnable", "sbNoiseGateRelease", "pbNiseGateDefault"};
    QTest::newRow("Compressor") << "tab_2"
                                << QStringList{"sbCompressorRatio",   "sbCompressorThreshold", "sbCompressorRelease",
                                               "sbCompressorAttack",  "chbCompressorEnable",   "cbCompressorType",
                                               "sbCompressorKnee",    "pbCompressorDefault"};
    QTest::newRow("Limiter") << "tab_5"
                             << QStringList{"sbLimiterRelease",    "sbLimiterHangTime",     "chbLimiterEnable",
                                            "pbLimiterDefault",    "sbLimiterInputBoost",   "sbLimiterMaxAmplitude",
                                            "sbLimiterAttack"};
    // All 34 focusable controls of the page are listed. cbEqProfile counts once, although an
    // editable combo box holds a line edit inside it.
    QTest::newRow("Equalizer")
        << "tabTransmitterEqualizer"
        << QStringList{"slParametricEqQuality_4", "slParametricEqQuality_5", "slParametricEqQuality_3",
                       "slParametricEqQuality_6", "slParametricEqQuality_2", "slParametricEqQuality_9",
                       "slParametricEqQuality_7", "slParametricEqQuality_8", "slParametricEqBand_3",
                       "slParametricEqBand_2",    "slParametricEqBand_4",    "slParametricEqBand_5",
                       "slParametricEqBand_6",    "slParametricEqBand_1",    "slParametricEqBand_7",
                       "slParametricEqBand_9",    "slParametricEqBand_8",    "slParametricEqBand_10",
                       "slParametricEqFreq_2",    "cbEqProfile",             "pbEqRemove",
                       "chbEqEnable",             "pbEqReplace",             "pbTxEqualizerDefault",
                       "slParametricEqFreq_6",    "slParametricEqFreq_3",    "slParametricEqFreq_4",
                       "slParametricEqFreq_5",    "slParametricEqFreq_7",    "slParametricEqFreq_8",
                       "slParametricEqFreq_10",   "slParametricEqFreq_9",    "slParametricEqGain",
                       "slParametricEqFreq_1"};
    QTest::newRow("Reverb") << "tab_10"
                            << QStringList{"dsbReverbGain",    "dsbReverbRoomSize", "dsbReverbMix",
                                           "dsbReverbEarlyMix", "dsbReverbDecay",   "dsbReverbDensity",
                                           "dsbReverbDelay",   "dsbReverbFreqDump", "dsbReverbFreqBand",
                                           "dsbReverbEnable"};
    QTest::newRow("AGC") << "tab_4"
                         << QStringList{"chbAgcEnable", "sbAgcHangTime", "sbAgcRelease", "pbAgcDefault",
                                        "sbAgcMaxAmplitude", "sbAgcAttack"};
    QTest::newRow("Clipper") << "tab_6"
                             << QStringList{"cbClipperType", "sbClipperThreshold", "sbClipperKnee",
                                            "pbClipperDefault", "chbClipperEnable", "sbClipperOutGain"};
    // These names are compared letter by letter with the object names, so they have to be copied
    // as they stand in the form.
    QTest::newRow("Profile") << "tab_8"
                             << QStringList{"cbProcProfile", "pbProcProfileRemove", "pbProcProfileReplace",
                                            "pbImport", "pbExport", "chbSavePfofileForEachMic"};
    QTest::newRow("Signal") << "tab_9"
                            << QStringList{"chbAfterModulator", "pbShowSpectrum", "chbBeforeModulator"};
}

void TestTxPanelForm::focusOrder()
{
    QFETCH(QString, page);
    QFETCH(QStringList, order);
    Form form;
    // Without this check a wrong page name would lead to a null pointer in the loop below.
    auto* pageWidget = form.host.findChild<QWidget*>(page);
    QVERIFY(pageWidget);
    // Tab moves the focus along the window's focus chain; collect the named
    // controls of this page that take the focus by Tab.
    QStringList actual;
    // The focus chain is a ring through every widget of the window, so the walk starts after the
    // host and stops on reaching it again. The pages' controls are all in it, whether their page
    // is in front or not.
    for (QWidget* w = form.host.nextInFocusChain(); w != &form.host; w = w->nextInFocusChain()) {
        // TabFocus is a single bit that StrongFocus and WheelFocus contain too, so it is tested
        // with a mask. Widgets that take the focus by click only, or not at all, are passed over.
        if (!pageWidget->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        const QString name = w->objectName();
        // Drops helper widgets inside Qt's own controls, such as the line edit of a spin box,
        // named qt_spinbox_lineedit. They are not controls of the form.
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
            actual << name;
    }
    // The whole list is compared, so a control added to a page fails its row until it is entered
    // at its place in the chain.
    QCOMPARE(actual, order);
}

void TestTxPanelForm::pagesOfThePanel()
{
    // Declared before the panel so that it is destroyed after it; the panel is given a pointer to
    // it.
    Manager hub;
    Transmitter panel(&hub, 0);
    auto* tabs = panel.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    QVERIFY(tabs);
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    // The thirteen pages of the form without Reverb and Signal, in otherwise unchanged order.
    QCOMPARE(titles, QStringList({"DC block", "Rotator", "Pre proc", "Filters", "Noise gate", "Compressor",
                                  "Limiter", "Equalizer", "AGC", "Clipper", "Profile"}));
    QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("DC block"));
    // The two pages left out are kept with their controls.
    auto* reverb = panel.findChild<QWidget*>(QStringLiteral("tab_10"));
    // The search starts at the panel, so a page is found only if it is still one of its
    // descendants; taking it out of the tab widget must not delete or detach it.
    auto* signal = panel.findChild<QWidget*>(QStringLiteral("tab_9"));
    QVERIFY(reverb && signal);
    // An index of -1 means that the tab widget does not hold the page as a tab.
    QCOMPARE(tabs->indexOf(reverb), -1);
    QCOMPARE(tabs->indexOf(signal), -1);
    // The engine test's Reverb row changes this very control, so it has to exist although its page
    // is hidden.
    QVERIFY(reverb->findChild<QDoubleSpinBox*>(QStringLiteral("dsbReverbMix")));
}

void TestTxPanelForm::iconsLoaded()
{
    Manager hub;
    Transmitter panel(&hub, 0);
    // Two of these, pbEqRemove and pbProcProfileReplace, are listed above with an empty text, so
    // without an icon they would be blank.
    for (const char* name : {"pbEqRemove", "pbEqReplace", "pbProcProfileRemove", "pbProcProfileReplace"}) {
        auto* button = panel.findChild<QPushButton*>(QLatin1String(name));
        QVERIFY(button);
        // An icon whose image cannot be loaded still counts as an icon object, so a pixmap is
        // requested: it comes back null when there is nothing to draw.
        QVERIFY2(!button->icon().pixmap(16, 16).isNull(), name);
    }
}

// The widgets need a QApplication, which the main function made by this macro creates before the
// tests run.
QTEST_MAIN(TestTxPanelForm)
#include "tst_tx_panel_form.moc"
