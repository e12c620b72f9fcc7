/*
 * Tests the modulation, band and filter selectors of a transceiver window by driving them as a
 * caller and as a user would, then comparing buttons, combo box, getters and recorded signals. Qt
 * Test runs the slots independently: each builds its own selector, often one per data row, so no
 * selection carries over. The common pattern is to build the widget, attach signal spies once
 * set-up signals no longer matter, act, and then check that every view agrees and that the number
 * of signals is exact. Those counts matter as much as the values, because a selector that updates
 * its own combo box could otherwise announce one choice twice.
 */
#include "AllClickButton.h"
#include "BandWidget.h"
#include "FiltersWidgets.h"
#include "FunctionsKalyx2.h"
#include "ModulationWidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using Mode = DeviceFunctionsAbstract::Mode;

namespace {

// The position in this table must equal the numeric Mode value, since the tests index it with
// int(mode): 3 is LSB and 10 is DRM. The same texts prefixed with "pb" are the object names of the
// row buttons.
const char* const modeTexts[] = {"AM", "SAM", "DSB", "LSB", "USB", "CW", "NFM", "DIGL", "DIGU", "WFM", "DRM"};

// Builds eleven bands in a fixed order, so "20M" sits at index 5 and a twelfth entry added by the
// widget lands at index 11. The expected indexes in the band tests depend on this order and count.
QList<DeviceFunctionsAbstract::AmatureBand> elevenBands()
{
    const char* const names[] = {"160M", "80M", "60M", "40M", "30M", "20M", "17M", "15M", "12M", "10M", "6M"};
    QList<DeviceFunctionsAbstract::AmatureBand> bands;
    // The start doubles for each band (1800000, 3600000, 7200000 and so on), which keeps the
    // 100000 wide ranges apart. The frequencies do not correspond to the names; the tests look
    // only at names and positions.
    quint64 begin = 1800000;
    for (const char* name : names) {
        DeviceFunctionsAbstract::AmatureBand band;
        band.begin = begin;
        band.end = begin + 100000;
        band.name = name;
        bands.append(band);
        begin *= 2;
    }
    return bands;
}

// Returns the texts in child order, which the band tests treat as band order. The search covers
// direct children only, so buttons nested deeper in the widget are not counted.
QStringList buttonTexts(const QWidget* parent)
{
    QStringList texts;
    for (const QPushButton* b : parent->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
        texts << b->text();
    return texts;
}

QStringList comboTexts(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Hosts a selector row the way a transceiver window does: in its own layout, shown.
struct Host
{
    QWidget window;
    // Adding a widget to the layout makes it a child of window, so window deletes both row and
    // extra. Callers therefore pass heap objects and must not delete them afterwards.
    explicit Host(QWidget* row, QWidget* extra = nullptr)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(row);
        if (extra)
            layout->addWidget(extra);
        // Shown explicitly because a row that had been hidden by a call would stay hidden when its
        // window appears.
        row->show();
        window.show();
    }
};

} // namespace

// Qt Test calls the private slots as tests, in order of declaration. Two kinds are special: init
// runs before every test function and data row, and a slot ending in _data supplies the rows for
// the test of the same name.
class TestWindowSelectors : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void modulation_data();
    void modulation();
    void modulationRemovesCleanly();
    void bandInit();
    void bandWithoutButtons();
    void bandSetBand_data();
    void bandSetBand();
    void bandPresses();
    void bandComboMouse_data();
    void bandComboMouse();
    void filtersInit();
    void filtersTexts_data();
    void filtersTexts();
    void filtersModes();
    void filtersSetFilter_data();
    void filtersSetFilter();
    void filtersUserInput();
    void filtersCompactAndReinit();
};

void TestWindowSelectors::init()
{
    // QSignalSpy stores signal arguments as QVariant, so Mode has to be known to the meta-type
    // system before a spy on modulationChanged is created. Registering it again for each test is
    // harmless.
    qRegisterMetaType<Mode>();
}

// Each row acts on a new selector; "steps" are run in order.
void TestWindowSelectors::modulation_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("emitted");

    QTest::newRow("new shows LSB") << QStringList{} << int(DeviceFunctionsAbstract::LSB) << 0;
    // Zero emissions here only covers the time after the spy is attached, so a signal sent during
    // construction would not be counted.
    QTest::newRow("11 gives DRM") << QStringList{"set 11"} << int(DeviceFunctionsAbstract::DRM) << 1;
    // Values outside 0 to 10 are pulled to the nearest end: 11 becomes DRM (10) and -1 becomes AM
    // (0). Each counts as one change from the initial LSB.
    QTest::newRow("-1 gives AM") << QStringList{"set -1"} << int(DeviceFunctionsAbstract::AM) << 1;
    QTest::newRow("current mode again") << QStringList{"set 3"} << int(DeviceFunctionsAbstract::LSB) << 0;
    // Left steps up and right steps down, wrapping at the ends: from 10 left goes to 0, and from 0
    // right goes to 10. The two emissions are the "set" step and the click.
    QTest::newRow("left on DRM gives AM") << QStringList{"set 10", "left"} << int(DeviceFunctionsAbstract::AM) << 2;
    QTest::newRow("right on AM gives DRM") << QStringList{"set 0", "right"} << int(DeviceFunctionsAbstract::DRM) << 2;
    QTest::newRow("left steps up") << QStringList{"left"} << int(DeviceFunctionsAbstract::USB) << 1;
    QTest::newRow("middle does nothing") << QStringList{"middle"} << int(DeviceFunctionsAbstract::LSB) << 0;
    QTest::newRow("combo item") << QStringList{"combo 6"} << int(DeviceFunctionsAbstract::NFM) << 1;
    QTest::newRow("row button") << QStringList{"row 5"} << int(DeviceFunctionsAbstract::CW) << 1;
    // The lock applies only to clicks on the mode button. Row buttons and setModulation still
    // change the mode, as this row and the last one show.
    QTest::newRow("locked row still selects") << QStringList{"lock", "row 8"} << int(DeviceFunctionsAbstract::DIGU) << 1;
    QTest::newRow("locked mode button ignored") << QStringList{"lock", "left", "right"}
                                                << int(DeviceFunctionsAbstract::LSB) << 0;
    QTest::newRow("locked setModulation works") << QStringList{"lock", "set 9"} << int(DeviceFunctionsAbstract::WFM) << 1;
}

void TestWindowSelectors::modulation()
{
    QFETCH(QStringList, steps);
    QFETCH(int, mode);
    QFETCH(int, emitted);

    auto* selector = new ModulationWidget;
    // widget() holds the mode button and combo box and is separate from the row, so it is passed
    // as the extra widget to be shown and owned by the same window.
    Host host(selector, selector->widget());
    auto* modeButton = selector->widget()->findChild<AllClickButton*>("ButtonModulation");
    auto* combo = qobject_cast<QComboBox*>(selector->comboBox());
    QVERIFY(modeButton);
    QVERIFY(combo);
    QCOMPARE(selector->objectName(), QString("WidgetMode"));
    QCOMPARE(combo->objectName(), QString("ComboBoxTrxModulation"));
    QVERIFY(selector->widget()->findChild<QPushButton*>("ButtonModulationMenu"));
    QSignalSpy changed(selector, &ModulationWidget::modulationChanged);

    for (const QString& step : steps) {
        const QStringList parts = step.split(' ');
        const QString what = parts.first();
        // For a step without a number, such as "left", parts.value(1) yields an empty string and
        // value becomes 0, which those steps do not use.
        const int value = parts.value(1).toInt();
        if (what == "set")
            selector->setModulation(Mode(value));
        else if (what == "left")
            QTest::mouseClick(modeButton, Qt::LeftButton);
        else if (what == "right")
            QTest::mouseClick(modeButton, Qt::RightButton);
        else if (what == "middle")
            QTest::mouseClick(modeButton, Qt::MiddleButton);
        else if (what == "combo")
            combo->setCurrentIndex(value);
        else if (what == "row")
            QTest::mouseClick(selector->findChild<QPushButton*>(QString("pb") + modeTexts[value]), Qt::LeftButton);
        else if (what == "lock")
            selector->setLock(true);
    }

    QCOMPARE(int(selector->modulation()), mode);
    // The exact count catches echoes: choosing "combo 6" also moves the row button and mode text,
    // yet must announce NFM once only.
    QCOMPARE(changed.count(), emitted);
    if (emitted > 0)
        QCOMPARE(changed.last().at(0).value<Mode>(), Mode(mode));
    auto* rowButton = selector->findChild<QPushButton*>(QString("pb") + modeTexts[mode]);
    QVERIFY(rowButton);
    QVERIFY(rowButton->isChecked());
    QCOMPARE(selector->findChildren<QPushButton*>(QRegularExpression("^pb")).size(), 11);
    // Counting the checked buttons shows that the previous one was released; testing the expected
    // button alone would miss two being checked together.
    int checked = 0;
    for (const QPushButton* b : selector->findChildren<QPushButton*>(QRegularExpression("^pb")))
        checked += b->isChecked() ? 1 : 0;
    QCOMPARE(checked, 1);
    QCOMPARE(combo->currentIndex(), mode);
    QCOMPARE(modeButton->text(), QString(modeTexts[mode]));
    QCOMPARE(modeButton->toolTip(), rowButton->toolTip());
    QCOMPARE(selector->name(Mode(mode)), QString(modeTexts[mode]));
    if (mode == DeviceFunctionsAbstract::LSB)
        QCOMPARE(modeButton->toolTip(), QString("Low side band"));
}

void TestWindowSelectors::modulationRemovesCleanly()
{
    // The row is the default widget of its own menu action; deleting the row,
    // standalone or with its window, must neither leak nor free it twice.
    delete new ModulationWidget;
    {
        auto* selector = new ModulationWidget;
        Host host(selector);
    }
    // Runs pending deleteLater calls now, without waiting for an event loop, so that any deferred
    // deletion from the two cases above happens inside this test. There are no comparisons; the
    // test passes by getting through the deletions.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestWindowSelectors::bandInit()
{
    BandWidget bands;
    QCOMPARE(bands.objectName(), QString("WidgetBand"));
    auto* combo = qobject_cast<QComboBox*>(bands.comboBox());
    QCOMPARE(combo->objectName(), QString("ComboBoxTrxBand"));
    QSignalSpy changed(&bands, &BandWidget::bandChanged);
    QSignalSpy stack(&bands, &BandWidget::switchStack);
    QSignalSpy stop(&bands, &BandWidget::stopScanningMode);

    bands.init(elevenBands());
    QStringList texts = buttonTexts(&bands);
    // Eleven bands plus the "GEN" entry that init appends. The combo box must list the same texts
    // in the same order, because one index addresses both.
    QCOMPARE(texts.size(), 12);
    QCOMPARE(texts.last(), QString("GEN"));
    QCOMPARE(comboTexts(combo), texts);
    QCOMPARE(bands.band(), 0);
    QCOMPARE(bands.indefOf("GEN"), 11);
    QCOMPARE(bands.indefOf("20M"), 5);
    QCOMPARE(bands.indefOf("2M"), -1);

    // A second init must replace the entries, not add to them. No event loop runs before the
    // count, so old buttons may not linger as direct children until a deferred deletion.
    bands.init(elevenBands());
    texts = buttonTexts(&bands);
    QCOMPARE(texts.size(), 12);
    QCOMPARE(texts.count("GEN"), 1);
    QCOMPARE(combo->count(), 12);
    // Filling the widget, including its first selection of band 0, must be silent on all three
    // signals.
    QCOMPARE(changed.count() + stack.count() + stop.count(), 0);
}

void TestWindowSelectors::bandWithoutButtons()
{
    BandWidget bands;
    QSignalSpy changed(&bands, &BandWidget::bandChanged);
    QSignalSpy stack(&bands, &BandWidget::switchStack);
    // Before any band list: nothing to select.
    bands.setBand(3);
    bands.clickBand(3);
    QCOMPARE(bands.band(), -1);

    bands.init(elevenBands());
    // An empty list removes every button and does not even add "GEN". The selection becomes -1,
    // and later setBand or clickBand calls find nothing to select and stay silent.
    bands.init({});
    QVERIFY(buttonTexts(&bands).isEmpty());
    QCOMPARE(qobject_cast<QComboBox*>(bands.comboBox())->count(), 12); // keeps its earlier items
    bands.setBand(2);
    bands.clickBand(0);
    QCOMPARE(bands.band(), -1);
    QCOMPARE(changed.count() + stack.count(), 0);
}

void TestWindowSelectors::bandSetBand_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("changes");

    QTest::newRow("negative") << -1 << 0 << 0;
    QTest::newRow("selected") << 0 << 0 << 0;
    QTest::newRow("inside") << 5 << 5 << 1;
    QTest::newRow("last") << 11 << 11 << 1;
    // An index past the end selects the last entry, here 99 gives 11, and is announced with the
    // corrected index. A negative index leaves band 0 as it was.
    QTest::newRow("beyond the last") << 99 << 11 << 1;
}

void TestWindowSelectors::bandSetBand()
{
    QFETCH(int, index);
    QFETCH(int, band);
    QFETCH(int, changes);

    BandWidget bands;
    bands.init(elevenBands());
    QSignalSpy changed(&bands, &BandWidget::bandChanged);
    QSignalSpy stop(&bands, &BandWidget::stopScanningMode);
    bands.setBand(index);
    QCOMPARE(bands.band(), band);
    QCOMPARE(qobject_cast<QComboBox*>(bands.comboBox())->currentIndex(), band);
    QCOMPARE(changed.count(), changes);
    if (changes)
        QCOMPARE(changed.at(0).at(0).toInt(), band);
    // Scanning is stopped by user actions, not by setBand. As the combo box also follows setBand,
    // its index change there must not be taken for a user choice.
    QCOMPARE(stop.count(), 0);
}

void TestWindowSelectors::bandPresses()
{
    auto* bands = new BandWidget;
    Host host(bands);
    bands->init(elevenBands());
    QSignalSpy changed(bands, &BandWidget::bandChanged);
    QSignalSpy stack(bands, &BandWidget::switchStack);
    QSignalSpy stop(bands, &BandWidget::stopScanningMode);
    // The list is in band order, so the position is the band index. The pointers are fetched after
    // init because init replaces the buttons.
    const QList<QPushButton*> buttons = bands->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);

    // The selected band: the next band-stack entry, no band change.
    QTest::mousePress(buttons.at(0), Qt::LeftButton);
    QTest::mouseRelease(buttons.at(0), Qt::LeftButton);
    // The spies are never cleared, so all counts below are running totals. This first press and
    // release together count as one action.
    QCOMPARE(stop.count(), 1);
    QCOMPARE(stack.count(), 1);
    QCOMPARE(changed.count(), 0);

    // Another band.
    QTest::mouseClick(buttons.at(4), Qt::LeftButton);
    QCOMPARE(stop.count(), 2);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 4);
    QCOMPARE(stack.count(), 1);
    QCOMPARE(bands->band(), 4);
    QCOMPARE(qobject_cast<QComboBox*>(bands->comboBox())->currentIndex(), 4);

    // The combo box chosen by the user.
    qobject_cast<QComboBox*>(bands->comboBox())->setCurrentIndex(7);
    QCOMPARE(stop.count(), 3);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(bands->band(), 7);
}

void TestWindowSelectors::bandComboMouse_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("stacks");
    QTest::addColumn<int>("windows");

    QTest::newRow("right") << int(Qt::RightButton) << 1 << 0;
    // With both buttons held, right takes precedence: the stack switches and the bands window is
    // not requested.
    QTest::newRow("right and middle") << int(Qt::RightButton | Qt::MiddleButton) << 1 << 0;
    QTest::newRow("middle") << int(Qt::MiddleButton) << 0 << 1;
    QTest::newRow("left") << int(Qt::LeftButton) << 0 << 0;
}

void TestWindowSelectors::bandComboMouse()
{
    QFETCH(int, buttons);
    QFETCH(int, stacks);
    QFETCH(int, windows);

    BandWidget bands;
    bands.init(elevenBands());
    auto* combo = qobject_cast<QComboBox*>(bands.comboBox());
    QSignalSpy stack(&bands, &BandWidget::switchStack);
    QSignalSpy window(&bands, &BandWidget::showBandsWindow);
    const Qt::MouseButtons held(buttons);
    const Qt::MouseButton button = (held & Qt::RightButton) ? Qt::RightButton
                                   : (held & Qt::MiddleButton) ? Qt::MiddleButton : Qt::LeftButton;
    // The event is built by hand because QTest::mousePress takes a single button, while the rows
    // need a whole set of held buttons. sendEvent delivers it synchronously, so the spies can be
    // read straight after.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), button, held, Qt::NoModifier);
    QApplication::sendEvent(combo, &press);
    // A press may open the drop-down list; closing it keeps the popup from outlasting the check.
    combo->hidePopup();
    QCOMPARE(stack.count(), stacks);
    QCOMPARE(window.count(), windows);
}

namespace {

// Supplies a device and a filter selector for each filter test. Members are destroyed in reverse
// order, so device, whose address is given to init, outlives filters.
struct FiltersFixture
{
    FunctionsKalyx2 device;
    FiltersWidgets filters;
    // The fixture owns the top widget and deletes it here, before the destructor of filters runs.
    ~FiltersFixture() { delete filters.widget(); }
    QComboBox* combo() const { return filters.widget()->findChild<QComboBox*>("ComboBoxFilters"); }
    QPushButton* button(int i) const
    {
        // Looks the button up by name on every call, so it finds the current one after a rebuild
        // and returns null for an index without a button.
        return filters.widget()->findChild<QPushButton*>(QString("ReceiverWindowButtonFilter%1").arg(i));
    }
};

} // namespace

void TestWindowSelectors::filtersInit()
{
    FiltersFixture f;
    QSignalSpy changed(&f.filters, &FiltersWidgets::filterChanged);
    f.filters.init(&f.device);
    QCOMPARE(f.filters.filters(), 10u);
    for (int i = 0; i < 10; ++i)
        QVERIFY2(f.button(i), qPrintable(QString("button %1").arg(i)));
    QVERIFY(!f.button(10));
    QCOMPARE(f.button(9)->text(), QString("User"));
    QVERIFY(f.button(0)->isChecked());
    QCOMPARE(f.filters.filter(), 0u);
    QCOMPARE(f.combo()->count(), 10);
    QCOMPARE(f.combo()->itemText(9), QString("User"));
    // Refilling the combo box hands its receivers valid presets only.
    QVERIFY(!changed.isEmpty());
    for (const QList<QVariant>& args : changed)
        QCOMPARE(args.at(0).toUInt(), 0u);

    // A second device of the same kind rebuilds; still no invalid index.
    FunctionsKalyx2 other;
    // Moves away from preset 0 first, so that the reset to 0 by init with another device can be
    // seen. Clearing the spy then leaves only signals sent by that init.
    f.filters.setFilter(4);
    changed.clear();
    f.filters.init(&other);
    QCOMPARE(f.filters.filters(), 10u);
    QCOMPARE(f.filters.filter(), 0u);
    // The comparison is unsigned, so a combo box index of -1 passed on during the refill would
    // read 4294967295 and fail.
    for (const QList<QVariant>& args : changed)
        QVERIFY(args.at(0).toUInt() < f.filters.filters());
    // Exactly ten buttons may remain right after the rebuild, so the former ones cannot be left
    // waiting as children.
    QCOMPARE(f.filters.widget()->findChildren<QPushButton*>().size(), 10);
}

void TestWindowSelectors::filtersTexts_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("entry");

    QTest::newRow("LSB first") << int(DeviceFunctionsAbstract::LSB) << 0 << "1.8 kHz" << "1.8 kHz";
    // Index 4 is "2.7 kHz" in USB but "500 Hz" in CW, so the labels must be rewritten when the
    // mode changes. Widths below 1 kHz are shown in Hz, and whole values have no decimals.
    QTest::newRow("USB 2.7") << int(DeviceFunctionsAbstract::USB) << 4 << "2.7 kHz" << "2.7 kHz";
    QTest::newRow("CW 500") << int(DeviceFunctionsAbstract::CW) << 4 << "500 Hz" << "500 Hz";
    QTest::newRow("CW 50") << int(DeviceFunctionsAbstract::CW) << 0 << "50 Hz" << "50 Hz";
    QTest::newRow("WFM 310") << int(DeviceFunctionsAbstract::WFM) << 8 << "310 kHz" << "310 kHz";
    QTest::newRow("AM 16") << int(DeviceFunctionsAbstract::AM) << 8 << "16 kHz" << "16 kHz";
    QTest::newRow("LSB user") << int(DeviceFunctionsAbstract::LSB) << 9 << "User" << "User";
}

void TestWindowSelectors::filtersTexts()
{
    QFETCH(int, mode);
    QFETCH(int, index);
    QFETCH(QString, button);
    QFETCH(QString, entry);

    FiltersFixture f;
    f.filters.init(&f.device);
    f.filters.setModulation(Mode(mode));
    QCOMPARE(f.button(index)->text(), button);
    QCOMPARE(f.combo()->itemText(index), entry);
}

void TestWindowSelectors::filtersModes()
{
    FiltersFixture f;
    f.filters.init(&f.device);
    QSignalSpy mode(&f.filters, &FiltersWidgets::modulationChanged);
    f.filters.setModulation(DeviceFunctionsAbstract::DRM);
    QVERIFY(f.filters.widget()->isHidden());
    f.filters.setModulation(DeviceFunctionsAbstract::USB);
    QVERIFY(!f.filters.widget()->isHidden());
    QCOMPARE(f.button(0)->text(), QString("1.8 kHz"));
    f.filters.setModulation(DeviceFunctionsAbstract::USB);
    // Two signals, for DRM and for the first USB; setting USB a second time adds none.
    QCOMPARE(mode.count(), 2);
    QCOMPARE(f.filters.modulation(), DeviceFunctionsAbstract::USB);
}

void TestWindowSelectors::filtersSetFilter_data()
{
    QTest::addColumn<uint>("index");
    QTest::addColumn<int>("emitted");

    QTest::newRow("past the last") << 10u << 0;
    // Unlike bands, filter indexes past the end are ignored, not corrected. This value exceeds the
    // int range and would turn into -294967296 if converted to a 32-bit int before the range
    // check.
    QTest::newRow("far past") << 4000000000u << 0;
    QTest::newRow("selected") << 0u << 0;
    QTest::newRow("preset 3") << 3u << 1;
    QTest::newRow("user") << 9u << 1;
}

void TestWindowSelectors::filtersSetFilter()
{
    QFETCH(uint, index);
    QFETCH(int, emitted);

    FiltersFixture f;
    f.filters.setFilter(index); // no device yet: nothing
    QCOMPARE(f.filters.filter(), 0u);
    f.filters.init(&f.device);
    // Attached after init, because init itself emits filterChanged while filling the combo box.
    QSignalSpy changed(&f.filters, &FiltersWidgets::filterChanged);
    f.filters.setFilter(index);
    // One signal per real change, although setFilter also moves the button and the combo box.
    QCOMPARE(changed.count(), emitted);
    const uint selected = emitted ? index : 0u;
    QCOMPARE(f.filters.filter(), selected);
    QVERIFY(f.button(int(selected))->isChecked());
    QCOMPARE(f.combo()->currentIndex(), int(selected));
    if (emitted)
        QCOMPARE(changed.at(0).at(0).toUInt(), index);
    f.filters.setFilter(index); // again: nothing more
    QCOMPARE(changed.count(), emitted);
}

void TestWindowSelectors::filtersUserInput()
{
    FiltersFixture f;
    f.filters.init(&f.device);
    // The window answers each announcement with setFilter of the same index.
    connect(&f.filters, &FiltersWidgets::filterChanged, &f.filters, &FiltersWidgets::setFilter);
    QSignalSpy changed(&f.filters, &FiltersWidgets::filterChanged);
    f.filters.widget()->show();

    QTest::mouseClick(f.button(5), Qt::LeftButton);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toUInt(), 5u);
    QCOMPARE(f.filters.filter(), 5u);
    QCOMPARE(f.combo()->currentIndex(), 5);

    // Clicking the selected preset stays silent, whereas pressing the selected band in BandWidget
    // switches the stack.
    QTest::mouseClick(f.button(5), Qt::LeftButton); // the selected preset
    QCOMPARE(changed.count(), 1);

    f.combo()->setCurrentIndex(2);
    QCOMPARE(changed.count(), 2);
    QVERIFY(f.button(2)->isChecked());
    QCOMPARE(f.filters.filter(), 2u);
}

void TestWindowSelectors::filtersCompactAndReinit()
{
    FiltersFixture f;
    f.filters.init(&f.device);
    f.filters.setFilter(6);
    f.filters.setCompactMode(true);
    // The repeated call checks that setting compact mode twice has the same result as once and
    // does not toggle it back.
    f.filters.setCompactMode(true);
    QVERIFY(f.filters.compactMode());
    // isHidden reports the state of the button itself, while isVisible would also depend on
    // whether its parents are shown.
    QVERIFY(f.button(0)->isHidden());
    QVERIFY(!f.combo()->isHidden());
    f.filters.setCompactMode(false);
    QVERIFY(!f.button(0)->isHidden());
    QVERIFY(f.combo()->isHidden());

    // The same device again keeps buttons and selection.
    QPushButton* first = f.button(0);
    f.filters.init(&f.device);
    QCOMPARE(f.button(0), first);
    // Preset 6 survives because the device is the same object; init with a different device goes
    // back to preset 0, as filtersInit checks.
    QCOMPARE(f.filters.filter(), 6u);
}

// Provides main with an application object, which widgets need before they can be created. The moc
// include after it is required because a class with Q_OBJECT is defined in a source file, not in a
// header.
QTEST_MAIN(TestWindowSelectors)
#include "tst_window_selectors.moc"
