// The TZ5 keypad: typing through its buttons, the unit keys, handing the
// value to VFO A or B, the SET buttons following the range, backspace, and a
// host that lacks a widget.
#include "NumPadTZ5.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <new>

namespace {

// The order matters: entries 0 to 9 are the digits, so type() can use a digit's value as the
// index. Each entry pairs with the caption at the same index in kTexts, and the constructor of
// Page walks both arrays up to 17.
const char* const kNames[] = {"pbNum0", "pbNum1", "pbNum2", "pbNum3", "pbNum4", "pbNum5",
                              "pbNum6", "pbNum7", "pbNum8", "pbNum9", "pbNumPoint", "pbNumClr",
                              "pbNumHz", "pbNumkHz", "pbNumMHz", "pbNumSetA", "pbNumSetB"};
const char* const kTexts[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ".", "CLR",
                              "Hz", "kHz", "MHz", "SET TO A", "SET TO B"};

// The keypad page as the form holds it, optionally without one widget.
struct Page
{
    // The default null string matches no widget name, so a plain Page holds the line edit and all
    // 17 buttons.
    explicit Page(const QString& without = QString())
    {
        auto* layout = new QVBoxLayout(&host);
        // When the line edit is the widget left out, edit stays null, so such a page must not be
        // used by tests that read page.edit.
        if (without != QLatin1String("leFrequencyScale")) {
            edit = new QLineEdit(&host);
            edit->setObjectName(QStringLiteral("leFrequencyScale"));
            layout->addWidget(edit);
        }
        for (int k = 0; k < 17; ++k) {
            if (without == QLatin1String(kNames[k]))
                continue;
            auto* b = new QPushButton(QString::fromLatin1(kTexts[k]), &host);
            // The object name is what findChild() in button() looks up; the caption plays no part
            // there.
            b->setObjectName(QString::fromLatin1(kNames[k]));
            layout->addWidget(b);
        }
    }
    // Returns null for a button the page was built without, so press(), setEnabled() and
    // setDisabled() need a page that has the buttons they name.
    QPushButton* button(const char* name) const { return host.findChild<QPushButton*>(QString::fromLatin1(name)); }
    void press(const char* name) const { QTest::mouseClick(button(name), Qt::LeftButton); }
    // Takes digits and points only: "7.25" presses pbNum7, pbNumPoint, pbNum2 and pbNum5. Any
    // other character has the digit value -1, which is no index into kNames.
    void type(const QString& keys) const
    {
        for (const QChar c : keys)
            press(c == QLatin1Char('.') ? "pbNumPoint" : kNames[c.digitValue()]);
    }
    // Not the opposite of setDisabled(): if just one SET button is enabled, both return false, so
    // a check of either one also catches the two buttons getting out of step.
    bool setEnabled() const { return button("pbNumSetA")->isEnabled() && button("pbNumSetB")->isEnabled(); }
    bool setDisabled() const { return !button("pbNumSetA")->isEnabled() && !button("pbNumSetB")->isEnabled(); }

    // Parent of every widget on the page, and so their owner.
    QWidget host;
    QLineEdit* edit = nullptr;
};

} // namespace

// Each test builds the Page first and the keypad second, because the constructor of the keypad
// needs the widgets to exist. As locals they go in reverse order, the keypad before its widgets.
class TestNumPadTz5 : public QObject
{
    Q_OBJECT

private slots:
    void startsEmptyAndDisabled();
    void kiloHertzThenSetA();
    void unitKeys_data();
    void unitKeys();
    void setBHandsOverAsTyped();
    void clickKeys();
    void loweredMaximum();
    void outOfRangeNeverHandedOver();
    void emptyHandsOverNothing();
    void clearEmpties();
    void backspace();
    void missingWidget_data();
    void missingWidget();
};

void TestNumPadTz5::startsEmptyAndDisabled()
{
    Page page;
    NumPadTZ5 pad(&page.host, nullptr);
    QVERIFY(page.edit->text().isEmpty());
    QVERIFY(page.setDisabled());
    QCOMPARE(pad.minimum(), 0.0);
    QCOMPARE(pad.maximum(), 160000000.0);
}

void TestNumPadTz5::kiloHertzThenSetA()
{
    Page page;
    NumPadTZ5 pad(&page.host, nullptr);
    QSignalSpy a(&pad, &NumPadTZ5::changeVFOA);
    QSignalSpy b(&pad, &NumPadTZ5::changeVFOB);
    // 0.5 kHz becomes 500.0, so the text after a unit key is in hertz, and that number is what the
    // signal carries.
    page.type(QStringLiteral("0.5"));
    QCOMPARE(page.edit->text(), QStringLiteral("0.5"));
    page.press("pbNumkHz");
    QCOMPARE(page.edit->text(), QStringLiteral("500.0"));
    QVERIFY(page.setEnabled());
    page.press("pbNumSetA");
    QCOMPARE(a.count(), 1);
    QCOMPARE(a.at(0).at(0).toDouble(), 500.0);
    QCOMPARE(b.count(), 0);
    // Handing over empties the field, and an empty field disables SET again.
    QVERIFY(page.edit->text().isEmpty());
    QVERIFY(page.setDisabled());
}

void TestNumPadTz5::unitKeys_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("result");
    // 200 MHz would be 200000000, over 160000000, so the key leaves the text alone. The next MHz
    // row lands exactly on the maximum and is accepted: the limit is inclusive.
    QTest::newRow("200 MHz is above the maximum") << "200" << QByteArray("pbNumMHz") << "200";
    QTest::newRow("200 kHz") << "200" << QByteArray("pbNumkHz") << "200000.0";
    QTest::newRow("160 MHz is the maximum") << "160" << QByteArray("pbNumMHz") << "160000000.0";
    QTest::newRow("7.25 MHz") << "7.25" << QByteArray("pbNumMHz") << "7250000.0";
    QTest::newRow("Hz rounds to one decimal") << "14.07" << QByteArray("pbNumHz") << "14.1";
    // A unit key on an empty field counts as zero and writes 0.0, which is in range and enables
    // SET, unlike the empty field itself.
    QTest::newRow("empty Hz") << "" << QByteArray("pbNumHz") << "0.0";
    QTest::newRow("empty kHz") << "" << QByteArray("pbNumkHz") << "0.0";
    QTest::newRow("empty MHz") << "" << QByteArray("pbNumMHz") << "0.0";
}

void TestNumPadTz5::unitKeys()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, key);
    QFETCH(QString, result);
    Page page;
    NumPadTZ5 pad(&page.host, nullptr);
    page.type(typed);
    page.press(key.constData());
    QCOMPARE(page.edit->text(), result);
    // Every number within the range enables the SET buttons.
    bool ok = false;
    const double value = result.toDouble(&ok);
    // Each row ends with a number in range, the refused "200" included, since it still reads as
    // 200 Hz; SET is therefore expected to be enabled throughout.
    QCOMPARE(page.setEnabled(), ok && value <= 160000000.0);
}

void TestNumPadTz5::setBHandsOverAsTyped()
{
    Page page;
    NumPadTZ5 pad(&page.host, nullptr);
    QSignalSpy b(&pad, &NumPadTZ5::changeVFOB);
    // Without a unit key the number goes out unscaled, as 7 Hz.
    page.type(QStringLiteral("7"));
    QVERIFY(page.setEnabled());
    page.press("pbNumSetB");
    QCOMPARE(b.count(), 1);
    QCOMPARE(b.at(0).at(0).toDouble(), 7.0);
}

void TestNumPadTz5::clickKeys()
{
    Page page;
    NumPadTZ5 pad(&page.host, nullptr);
    pad.click(NumPadTZ5::Num1);
    pad.click(NumPadTZ5::Num4);
    pad.click(NumPadTZ5::NumPoint);
    pad.click(NumPadTZ5::Num2);
    QCOMPARE(page.edit->text(), QStringLiteral("14.2"));
    // Index 11 is "CLR", which click() does not press.
    pad.click(NumPadTZ5::NumPudButtons(11));
    QCOMPARE(page.edit->text(), QStringLiteral("14.2"));
    // One below and one above the indices 0 to 16: both must be ignored.
    pad.click(NumPadTZ5::NumPudButtons(-1));
    pad.click(NumPadTZ5::NumPudButtons(17));
    QCOMPARE(page.edit->text(), QStringLiteral("14.2"));
}

void TestNumPadTz5::loweredMaximum()
{
    Page page;
    NumPadTZ5 pad(&page.host, nullptr);
    QSignalSpy a(&pad, &NumPadTZ5::changeVFOA);
    page.type(QStringLiteral("50"));
    page.press("pbNumMHz");
    QCOMPARE(page.edit->text(), QStringLiteral("50000000.0"));
    QVERIFY(page.setEnabled());
    pad.setMaximum(30000000.0);
    // The text is tested again only when it changes.
    QVERIFY(page.setEnabled());
    // The front panel's ENTER reaches setVFOA() directly: out of range now.
    pad.setVFOA();
    // setVFOA() tests the range itself and does not rely on the button state: 50000000 is over the
    // new 30000000, so nothing is sent and the text stays.
    QCOMPARE(a.count(), 0);
    QCOMPARE(page.edit->text(), QStringLiteral("50000000.0"));
    // Puts the cursor at the end without selecting, so the next key adds to the text instead of
    // replacing it. That change triggers the new test, which disables SET.
    page.edit->end(false);
    page.type(QStringLiteral("0"));
    QVERIFY(page.setDisabled());
    // The unit keys follow the lowered maximum at once.
    page.press("pbNumClr");
    // 31 MHz is over the lowered 30 MHz but under the initial 160 MHz, so a refusal shows that the
    // new limit is in use.
    page.type(QStringLiteral("31"));
    page.press("pbNumMHz");
    QCOMPARE(page.edit->text(), QStringLiteral("31"));
}

void TestNumPadTz5::outOfRangeNeverHandedOver()
{
    Page page;
    NumPadTZ5 pad(&page.host, nullptr);
    QSignalSpy a(&pad, &NumPadTZ5::changeVFOA);
    QSignalSpy b(&pad, &NumPadTZ5::changeVFOB);
    page.edit->setText(QStringLiteral("999999999"));
    QVERIFY(page.setDisabled());
    // Called directly, since a click on a disabled button would not get this far.
    pad.setVFOA();
    pad.setVFOB();
    QCOMPARE(a.count() + b.count(), 0);
    QCOMPARE(page.edit->text(), QStringLiteral("999999999"));
    // Below a raised minimum likewise.
    pad.setMinimum(100000.0);
    // One below the minimum is refused; 100000 itself is accepted, so this limit is inclusive too.
    page.edit->setText(QStringLiteral("99999"));
    pad.setVFOA();
    QCOMPARE(a.count(), 0);
    page.edit->setText(QStringLiteral("100000"));
    pad.setVFOA();
    QCOMPARE(a.count(), 1);
    QCOMPARE(a.at(0).at(0).toDouble(), 100000.0);
}

void TestNumPadTz5::emptyHandsOverNothing()
{
    Page page;
    page.host.show();
    // hasFocus() is true only in the active window, so the page has to be really shown and
    // activated. Activation may arrive late, hence the retrying check at the end.
    QVERIFY(QTest::qWaitForWindowExposed(&page.host));
    page.host.activateWindow();
    NumPadTZ5 pad(&page.host, nullptr);
    page.button("pbNumSetA")->setFocus();
    QSignalSpy a(&pad, &NumPadTZ5::changeVFOA);
    pad.setVFOA();
    QCOMPARE(a.count(), 0);
    QTRY_VERIFY(page.edit->hasFocus());
}

void TestNumPadTz5::clearEmpties()
{
    Page page;
    NumPadTZ5 pad(&page.host, nullptr);
    page.type(QStringLiteral("3.5"));
    QVERIFY(page.setEnabled());
    page.press("pbNumClr");
    QVERIFY(page.edit->text().isEmpty());
    QVERIFY(page.setDisabled());
}

void TestNumPadTz5::backspace()
{
    Page page;
    page.host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page.host));
    NumPadTZ5 pad(&page.host, nullptr);
    page.type(QStringLiteral("145"));
    pad.backspace();
    // Posted: nothing happens until the events are delivered.
    QCOMPARE(page.edit->text(), QStringLiteral("145"));
    // The retrying compare runs the event loop, which delivers the posted events.
    QTRY_COMPARE(page.edit->text(), QStringLiteral("14"));
}

void TestNumPadTz5::missingWidget_data()
{
    QTest::addColumn<QString>("without");
    QTest::newRow("line edit") << "leFrequencyScale";
    // The two button rows are the first and last entries of kNames, so a lookup that skips either
    // end would be noticed.
    QTest::newRow("first digit") << "pbNum0";
    QTest::newRow("last button") << "pbNumSetB";
}

void TestNumPadTz5::missingWidget()
{
    QFETCH(QString, without);
    Page page(without);
    // The constructor must throw instead of leaving a keypad with a null widget pointer.
    QVERIFY_EXCEPTION_THROWN(NumPadTZ5(&page.host, nullptr), std::bad_alloc);
}

QTEST_MAIN(TestNumPadTz5)
#include "tst_numpad_tz5.moc"
