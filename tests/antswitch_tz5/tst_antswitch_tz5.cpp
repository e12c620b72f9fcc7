// The TZ5 antenna switch control: combo boxes and button groups in step,
// the mirror of the outside boxes (off, on, and on twice), the two-entry
// antenna stack behind the antenna keys, stepping on HF and VHF with the
// transmit antenna skipping disabled ones (keeping its place when none of
// A1..A4 is enabled), the switcher's HF/VHF, RX ONLY and transmit-enable
// signals, and the per-band transmit antenna of AntSaver.
#include "AntSaver.h"
#include "AntSwitcher.h"
#include "CentralWidgetTZ5.h"
#include "Manager.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <new>

namespace {

// An outside box whose receivers can be counted.
class ProbeBox : public QComboBox
{
public:
    explicit ProbeBox(const QStringList& items) { addItems(items); }
    // QObject::receivers() is protected, so only a subclass can ask how many slots are attached.
    // The tests compare the number with one taken earlier and expect no fixed value.
    int mirrors() const { return receivers(SIGNAL(currentIndexChanged(int))); }
};

const QStringList kHf{"A1", "A2", "A3", "A4", "CONV"};
const QStringList kVhf{"A1", "A2", "CONV"};

// The antenna widgets of the central form.
struct Form
{
    // Builds the widgets under the object names the control looks up, leaving out the one named in
    // without. With no argument none of the names matches and the form is complete.
    explicit Form(const QString& without = QString())
    {
        auto* layout = new QVBoxLayout(&widget);
        // Takes over w: it is either deleted here or given to the layout, which makes it a child
        // of widget, so it goes with the form.
        auto add = [&](QWidget* w, const char* name) {
            if (without == QLatin1String(name)) {
                delete w;
                return;
            }
            w->setObjectName(QString::fromLatin1(name));
            layout->addWidget(w);
        };
        add(new QLabel(QStringLiteral("HF RX")), "lbRxAnt");
        add(new QLabel(QStringLiteral("HF TX")), "lbTxAnt");
        for (const char* name : {"cbAntHfRx", "cbAntHfTx"}) {
            auto* box = new QComboBox;
            box->addItems(kHf);
            add(box, name);
        }
        for (const char* name : {"cbAntVhfRx", "cbAntVhfTx"}) {
            auto* box = new QComboBox;
            box->addItems(kVhf);
            add(box, name);
        }
        for (const char* name : {"pbHfA1RxOnly", "pbHfA2RxOnly", "pbHfA3RxOnly", "pbHfA4RxOnly", "pbHfA1Rx",
                                 "pbHfA2Rx", "pbHfA3Rx", "pbHfA4Rx", "pbHfAdcIn", "pbHfA1Tx", "pbHfA2Tx", "pbHfA3Tx",
                                 "pbHfA4Tx", "pbHfDacOut", "pbVhfA1Rx", "pbVhfA2Rx", "pbVhfAdcIn", "pbVhfA1Tx",
                                 "pbVhfA2Tx", "pbVhfDacOut"}) {
            auto* button = new QPushButton(QString::fromLatin1(name));
            button->setCheckable(true);
            add(button, name);
        }
    }
    // Returns null when the name is absent or belongs to another class, so a combo box or label
    // needs its type named, as in get<QLabel>. The tests use the result unchecked.
    template <typename T = QPushButton>
    T* get(const char* name) const { return widget.findChild<T*>(QString::fromLatin1(name)); }
    QComboBox* box(const char* name) const { return get<QComboBox>(name); }
    void release(const char* name) const { QTest::mouseClick(get(name), Qt::LeftButton); }

    QWidget widget;
};

// A control on a form, bound to four outside boxes.
struct Rig
{
    // The control is made last, once the manager has its one transceiver and eleven bands. Being
    // the last member it is also destroyed first, while the form, the outside boxes and the
    // manager still exist.
    Rig()
    {
        manager.setTranceivers(1);
        manager.setBands(11);
        control = std::make_unique<AntSwitchControl>(&manager, &form.widget, nullptr);
    }
    // A step of its own: some tests set the outside boxes before it, and construction() and
    // vhfDisplay() do without it altogether.
    void init() { control->initAntSwitch(&hfRx, &hfTx, &vhfRx, &vhfTx); }

    Manager manager;
    Form form;
    ProbeBox hfRx{kHf};
    ProbeBox hfTx{kHf};
    ProbeBox vhfRx{kVhf};
    ProbeBox vhfTx{kVhf};
    std::unique_ptr<AntSwitchControl> control;
};

using Stack = QList<AntSwitchControl::AntID>;

} // namespace

// Test functions run in the order declared here. Those with a Rig get a fresh control and form,
// but AntSwitcher and AntSaver are single instances for the whole run, so whatever a test leaves
// in them meets the next one.
class TestAntSwitchTz5 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void construction();
    void initTakesOutsideChoices();
    void buttonSetsBoxes();
    void stackToggles();
    void vhfFlagKeys();
    void switchRx_data();
    void switchRx();
    void switchAntSkipsDisabledTx();
    void noTxAntennaEnabled();
    void nextTxAntenna();
    void vhfDisplay();
    void txItemsEnable();
    void rxOnlyMirror();
    void updateFromAntSaver();
    void mirrorOffAndOn();
    void missingWidget_data();
    void missingWidget();
};

void TestAntSwitchTz5::initTestCase()
{
    // The program's switcher: four RX ONLY buttons for five HF receive names.
    AntSwitcher* switcher = AntSwitcher::instance();
    switcher->setTrxCount(1);
    switcher->setRxHf(kHf);
    switcher->setTxHf(kHf);
    switcher->setRxVhf(kVhf);
    switcher->setTxVhf(kVhf);
    switcher->build();
    QVERIFY(switcher->getRxAntButton(3));
    AntSaver::instance()->setBandCount(11);
}

void TestAntSwitchTz5::construction()
{
    Rig rig;
    // The form is not shown, so isVisible() would be false for all four boxes. isVisibleTo() tells
    // what would be seen if it were.
    QVERIFY(rig.form.box("cbAntHfRx")->isVisibleTo(&rig.form.widget));
    QVERIFY(rig.form.box("cbAntHfTx")->isVisibleTo(&rig.form.widget));
    QVERIFY(!rig.form.box("cbAntVhfRx")->isVisibleTo(&rig.form.widget));
    QVERIFY(!rig.form.box("cbAntVhfTx")->isVisibleTo(&rig.form.widget));
    QCOMPARE(rig.form.get<QLabel>("lbRxAnt")->text(), QStringLiteral("HF RX"));
    QCOMPARE(rig.control->rxBand(), 0);
    // Before initAntSwitch a button already sets its box and enters the stack.
    rig.form.release("pbHfA2Rx");
    QCOMPARE(rig.form.box("cbAntHfRx")->currentIndex(), 1);
    QCOMPARE(rig.control->stack(), Stack{AntSwitchControl::A2});
}

void TestAntSwitchTz5::initTakesOutsideChoices()
{
    Rig rig;
    // These choices are made before init(), so the control has to fetch the values itself. Index
    // -1 means that no entry is selected.
    rig.hfRx.setCurrentIndex(2);
    rig.hfTx.setCurrentIndex(-1);
    rig.vhfRx.setCurrentIndex(1);
    rig.init();
    QVERIFY(rig.form.get("pbHfA3Rx")->isChecked());
    QCOMPARE(rig.form.box("cbAntHfRx")->currentIndex(), 2);
    // Index 2 was taken over from outside, not chosen on the form, and such a choice must not
    // enter the stack.
    QVERIFY(rig.control->stack().isEmpty());
    QCOMPARE(rig.form.box("cbAntHfTx")->currentIndex(), -1);
    // The box keeps -1, for which there is no button; the transmit group shows A1 all the same.
    QVERIFY(rig.form.get("pbHfA1Tx")->isChecked());
    QVERIFY(rig.form.get("pbVhfA2Rx")->isChecked());
    // The mirror in both directions.
    rig.hfRx.setCurrentIndex(3);
    QCOMPARE(rig.form.box("cbAntHfRx")->currentIndex(), 3);
    QVERIFY(rig.form.get("pbHfA4Rx")->isChecked());
    rig.form.box("cbAntVhfTx")->setCurrentIndex(2);
    QCOMPARE(rig.vhfTx.currentIndex(), 2);
    QVERIFY(rig.form.get("pbVhfDacOut")->isChecked());
}

void TestAntSwitchTz5::buttonSetsBoxes()
{
    Rig rig;
    rig.init();
    rig.form.release("pbHfA2Tx");
    QCOMPARE(rig.form.box("cbAntHfTx")->currentIndex(), 1);
    QCOMPARE(rig.hfTx.currentIndex(), 1);
    rig.form.release("pbVhfA2Rx");
    QCOMPARE(rig.vhfRx.currentIndex(), 1);
    // On HF, VHF receive choices stay out of the stack.
    QVERIFY(!rig.control->stack().contains(AntSwitchControl::A2));
}

void TestAntSwitchTz5::stackToggles()
{
    Rig rig;
    rig.init();
    rig.form.release("pbHfA3Rx");
    // A change in the box counts like a click: A1 goes to the front and A3 moves to second place.
    rig.form.box("cbAntHfRx")->setCurrentIndex(0);
    QCOMPARE(rig.control->stack(), (Stack{AntSwitchControl::A1, AntSwitchControl::A3}));
    // The key of the antenna already in use toggles to the second entry: from A1, A3 the stack
    // becomes A3, A1 and the box goes to index 2.
    rig.control->setRxA1();
    QCOMPARE(rig.form.box("cbAntHfRx")->currentIndex(), 2);
    QCOMPARE(rig.hfRx.currentIndex(), 2);
    QVERIFY(rig.form.get("pbHfA3Rx")->isChecked());
    QCOMPARE(rig.control->stack(), (Stack{AntSwitchControl::A3, AntSwitchControl::A1}));
    // Now A3 is in use, so the same key is a plain choice of A1. Pressing one key repeatedly
    // therefore swaps the two antennas.
    rig.control->setRxA1();
    QCOMPARE(rig.form.box("cbAntHfRx")->currentIndex(), 0);
    QCOMPARE(rig.control->stack(), (Stack{AntSwitchControl::A1, AntSwitchControl::A3}));
    // Another key simply selects its antenna.
    rig.control->setRxA4();
    QCOMPARE(rig.form.box("cbAntHfRx")->currentIndex(), 3);
    // Only two entries are kept: A4 goes in front of A1 and A3 drops out.
    QCOMPARE(rig.control->stack(), (Stack{AntSwitchControl::A4, AntSwitchControl::A1}));
    // stackAnt without toggling keeps the present antenna.
    QCOMPARE(rig.control->stackAnt(AntSwitchControl::A4, false), AntSwitchControl::A4);
    QCOMPARE(rig.control->stack(), (Stack{AntSwitchControl::A4, AntSwitchControl::A1}));
}

void TestAntSwitchTz5::vhfFlagKeys()
{
    Rig rig;
    rig.init();
    rig.control->setVhf(true);
    // setVhf() changes the band the control works on. Compare vhfDisplay(), where the switcher's
    // signal changes what is shown and rxBand() stays 0.
    QCOMPARE(rig.control->rxBand(), 1);
    QCOMPARE(rig.control->txBand(), 1);
    // VHF has no A3 or A4, so these keys must do nothing; the HF box stays at its starting index
    // 0.
    rig.control->setRxA3();
    rig.control->setRxA4();
    QCOMPARE(rig.form.box("cbAntHfRx")->currentIndex(), 0);
    rig.control->setRxA2();
    QCOMPARE(rig.form.box("cbAntHfRx")->currentIndex(), 1);
    // VHF receive choices enter the stack now.
    rig.form.release("pbVhfAdcIn");
    // The stack holds the VHF box index cast to AntID: the converter is the third entry of kVhf,
    // hence 2.
    QCOMPARE(rig.control->stack().first(), AntSwitchControl::AntID(2));
}

void TestAntSwitchTz5::switchRx_data()
{
    QTest::addColumn<bool>("vhf");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::newRow("HF A1") << false << QByteArray("pbHfA1Rx") << QByteArray("pbHfA2Rx");
    QTest::newRow("HF A4") << false << QByteArray("pbHfA4Rx") << QByteArray("pbHfA1Rx");
    // The converter is index 4 and not part of the round A1 to A4, so a step from it starts again
    // at A1, as a step from A4 does.
    QTest::newRow("HF converter") << false << QByteArray("pbHfAdcIn") << QByteArray("pbHfA1Rx");
    QTest::newRow("VHF A1") << true << QByteArray("pbVhfA1Rx") << QByteArray("pbVhfA2Rx");
    QTest::newRow("VHF A2") << true << QByteArray("pbVhfA2Rx") << QByteArray("pbVhfA1Rx");
    QTest::newRow("VHF converter") << true << QByteArray("pbVhfAdcIn") << QByteArray("pbVhfA1Rx");
}

void TestAntSwitchTz5::switchRx()
{
    QFETCH(bool, vhf);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    Rig rig;
    rig.init();
    rig.control->setVhf(vhf);
    rig.form.release(from.constData());
    rig.control->switchRxAnt();
    QVERIFY(rig.form.get(to.constData())->isChecked());
    QComboBox* outside = vhf ? static_cast<QComboBox*>(&rig.vhfRx) : &rig.hfRx;
    QCOMPARE(outside->currentIndex(), rig.form.box(vhf ? "cbAntVhfRx" : "cbAntHfRx")->currentIndex());
}

void TestAntSwitchTz5::switchAntSkipsDisabledTx()
{
    Rig rig;
    rig.init();
    rig.form.release("pbHfA2Rx");
    rig.form.get("pbHfA3Tx")->setEnabled(false);
    // Receive goes from A2 to A3. Transmit is still at A1, so a step of its own would give A2;
    // instead it follows the receive side to A3, finds it disabled and takes A4.
    rig.control->switchAnt();
    QVERIFY(rig.form.get("pbHfA3Rx")->isChecked());
    QVERIFY(rig.form.get("pbHfA4Tx")->isChecked());
    QCOMPARE(rig.hfTx.currentIndex(), 3);
    // On VHF each side steps on its own.
    rig.control->setVhf(true);
    rig.control->switchAnt();
    QVERIFY(rig.form.get("pbVhfA2Rx")->isChecked());
    QVERIFY(rig.form.get("pbVhfA2Tx")->isChecked());
}

void TestAntSwitchTz5::noTxAntennaEnabled()
{
    Rig rig;
    rig.init();
    // A2 is chosen while its button can still be clicked. Index 1 instead of the starting 0 makes
    // a fall back to A1 visible.
    rig.form.release("pbHfA2Tx");
    for (const char* name : {"pbHfA1Tx", "pbHfA2Tx", "pbHfA3Tx", "pbHfA4Tx"})
        rig.form.get(name)->setEnabled(false);
    rig.form.release("pbHfA1Rx");
    // With no enabled button the search round A1 to A4 has to end by itself; an unbounded one
    // would hang here.
    rig.control->switchTxAnt();
    QCOMPARE(rig.form.box("cbAntHfTx")->currentIndex(), 1);
    QCOMPARE(rig.hfTx.currentIndex(), 1);
    rig.control->switchNextTxAnt();
    rig.control->switchAnt();
    QCOMPARE(rig.form.box("cbAntHfTx")->currentIndex(), 1);
    QVERIFY(rig.form.get("pbHfA2Rx")->isChecked());
}

void TestAntSwitchTz5::nextTxAntenna()
{
    Rig rig;
    rig.init();
    rig.form.release("pbHfA3Rx");
    rig.form.release("pbHfA4Tx");
    rig.control->switchNextTxAnt();
    QVERIFY(rig.form.get("pbHfA1Tx")->isChecked());
    QVERIFY(rig.form.get("pbHfA3Rx")->isChecked());
    // From the DAC output back to A1, skipping a disabled A1.
    rig.form.release("pbHfDacOut");
    rig.form.get("pbHfA1Tx")->setEnabled(false);
    rig.control->switchNextTxAnt();
    QVERIFY(rig.form.get("pbHfA2Tx")->isChecked());
}

void TestAntSwitchTz5::vhfDisplay()
{
    Rig rig;
    AntSwitcher* switcher = AntSwitcher::instance();
    // The control reacts to signals numbered 0 and must pass over number 1. init() is not called
    // in this test: the display follows the switcher from construction on.
    emit switcher->rxVhfMode(1, true);
    QVERIFY(rig.form.box("cbAntHfRx")->isVisibleTo(&rig.form.widget));
    emit switcher->rxVhfMode(0, true);
    QVERIFY(!rig.form.box("cbAntHfRx")->isVisibleTo(&rig.form.widget));
    QVERIFY(rig.form.box("cbAntVhfRx")->isVisibleTo(&rig.form.widget));
    QCOMPARE(rig.form.get<QLabel>("lbRxAnt")->text(), QStringLiteral("VHF RX"));
    QCOMPARE(rig.control->rxBand(), 0);
    emit switcher->txVhfMode(0, true);
    QVERIFY(rig.form.box("cbAntVhfTx")->isVisibleTo(&rig.form.widget));
    QCOMPARE(rig.form.get<QLabel>("lbTxAnt")->text(), QStringLiteral("VHF TX"));
    emit switcher->rxVhfMode(0, false);
    emit switcher->txVhfMode(0, false);
    QVERIFY(rig.form.box("cbAntHfTx")->isVisibleTo(&rig.form.widget));
    QCOMPARE(rig.form.get<QLabel>("lbRxAnt")->text(), QStringLiteral("HF RX"));
    QCOMPARE(rig.form.get<QLabel>("lbTxAnt")->text(), QStringLiteral("HF TX"));
}

void TestAntSwitchTz5::txItemsEnable()
{
    Rig rig;
    rig.init();
    QComboBox* box = rig.form.box("cbAntHfTx");
    AntSwitcher* switcher = AntSwitcher::instance();
    // Index -1 addresses the whole list at once and sets the enabled state and white colour that
    // the rest of the test starts from.
    emit switcher->txHfEnableChanged(-1, true);
    for (int k = 0; k < box->count(); ++k) {
        // A QComboBox keeps its items in a QStandardItemModel, which holds the item flags under
        // Qt::UserRole - 1. 33 is ItemIsSelectable (1) plus ItemIsEnabled (32); 0 clears both.
        QCOMPARE(box->itemData(k, Qt::UserRole - 1).toInt(), 33);
        QCOMPARE(box->itemData(k, Qt::ForegroundRole).value<QColor>(), QColor(Qt::white));
    }
    emit switcher->txHfEnableChanged(2, false);
    QCOMPARE(box->itemData(2, Qt::UserRole - 1).toInt(), 0);
    QCOMPARE(box->itemData(2, Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
    QCOMPARE(box->itemData(1, Qt::UserRole - 1).toInt(), 33);
    emit switcher->txHfEnableChanged(7, false);
    QCOMPARE(box->itemData(3, Qt::UserRole - 1).toInt(), 33);
    // A greyed-out item cannot be chosen in the list.
    QVERIFY(!(box->model()->flags(box->model()->index(2, 0)) & Qt::ItemIsEnabled));
}

void TestAntSwitchTz5::rxOnlyMirror()
{
    Rig rig;
    AntSwitcher* switcher = AntSwitcher::instance();
    switcher->getRxAntButton(1)->setChecked(true);
    rig.init();
    QVERIFY(rig.form.get("pbHfA2RxOnly")->isChecked());
    rig.form.get("pbHfA3RxOnly")->setChecked(true);
    QVERIFY(switcher->getRxAntButton(2)->isChecked());
    switcher->getRxAntButton(1)->setChecked(false);
    QVERIFY(!rig.form.get("pbHfA2RxOnly")->isChecked());
    emit switcher->rxAntEnable(0, false);
    QVERIFY(!rig.form.get("pbHfA1RxOnly")->isEnabled());
    // There are five HF receive names but four RX ONLY buttons, so index 4 (CONV) has no button,
    // and neither has -1. Both must be passed over.
    emit switcher->rxAntEnable(4, false);
    emit switcher->rxAntEnable(-1, false);
    QVERIFY(rig.form.get("pbHfA2RxOnly")->isEnabled());
    emit switcher->rxAntEnable(0, true);
    QVERIFY(rig.form.get("pbHfA1RxOnly")->isEnabled());
    // Clears the switcher's button as well, through the mirror. The switcher outlives this rig;
    // its button 1 was already cleared above.
    rig.form.get("pbHfA3RxOnly")->setChecked(false);
}

void TestAntSwitchTz5::updateFromAntSaver()
{
    Rig rig;
    rig.init();
    rig.manager.setBand(0, 3);
    QCOMPARE(rig.manager.band(0), 3);
    // For band 3, which the manager now reports for transceiver 0, the saved transmit index is 1,
    // that is A2.
    AntSaver::instance()->setTxIndex(3, 1);
    rig.control->update();
    QVERIFY(rig.form.get("pbHfA2Tx")->isChecked());
    QCOMPARE(rig.form.box("cbAntHfTx")->currentIndex(), 1);
    QCOMPARE(rig.hfTx.currentIndex(), 1);
    // A disabled button ignores it.
    rig.form.release("pbHfA1Tx");
    rig.form.get("pbHfA2Tx")->setEnabled(false);
    rig.control->update();
    QVERIFY(rig.form.get("pbHfA1Tx")->isChecked());
    QCOMPARE(rig.form.box("cbAntHfTx")->currentIndex(), 0);
}

void TestAntSwitchTz5::mirrorOffAndOn()
{
    Rig rig;
    rig.init();
    // The baseline is taken while connected, because other receivers may be attached to the signal
    // as well.
    const int mirrors = rig.hfRx.mirrors();
    rig.control->setDisconnectSignals();
    QCOMPARE(rig.hfRx.mirrors(), mirrors - 1);
    rig.hfRx.setCurrentIndex(3);
    QCOMPARE(rig.form.box("cbAntHfRx")->currentIndex(), 0);
    rig.form.box("cbAntHfTx")->setCurrentIndex(2);
    QCOMPARE(rig.hfTx.currentIndex(), 0);
    rig.control->setConnectSignals();
    rig.hfRx.setCurrentIndex(1);
    QCOMPARE(rig.form.box("cbAntHfRx")->currentIndex(), 1);
    QCOMPARE(rig.hfRx.mirrors(), mirrors);
    // Connecting while connected adds no second mirror.
    rig.control->setConnectSignals();
    QCOMPARE(rig.hfRx.mirrors(), mirrors);
    QCOMPARE(rig.vhfTx.mirrors(), mirrors);
    rig.control->setDisconnectSignals();
    rig.vhfTx.setCurrentIndex(2);
    // One disconnect after two connects must leave no mirror behind, so the 2 does not arrive.
    QCOMPARE(rig.form.box("cbAntVhfTx")->currentIndex(), 0);
}

void TestAntSwitchTz5::missingWidget_data()
{
    QTest::addColumn<QString>("without");
    QTest::newRow("caption") << "lbTxAnt";
    QTest::newRow("combo box") << "cbAntVhfTx";
    QTest::newRow("RX ONLY button") << "pbHfA4RxOnly";
    QTest::newRow("group button") << "pbVhfDacOut";
}

void TestAntSwitchTz5::missingWidget()
{
    QFETCH(QString, without);
    Manager manager;
    Form form(without);
    QVERIFY_EXCEPTION_THROWN(AntSwitchControl(&manager, &form.widget, nullptr), std::bad_alloc);
    Form whole;
    // Here the form is complete, so the null manager alone causes the throw.
    QVERIFY_EXCEPTION_THROWN(AntSwitchControl(nullptr, &whole.widget, nullptr), std::bad_alloc);
}

// QTEST_MAIN creates the QApplication that widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestAntSwitchTz5)
#include "tst_antswitch_tz5.moc"
