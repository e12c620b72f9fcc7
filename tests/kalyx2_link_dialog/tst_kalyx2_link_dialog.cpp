// The search dialog: its rows (last found on top), their text, and the
// record that "Use" hands on.
#include "dialogs/SearchDialog.h"
#include "dialogs/SearchDialogItem.h"
#include "dialogs/StringColor.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Builds a record as a search would return it, marked available. The tests vary only what tells
// two radios apart.
TransceiverKalyx2 record(const QString& serial, const QString& address, quint16 port)
{
    TransceiverKalyx2 t;
    t.available = true;
    t.name = QStringLiteral("Kalyx2");
    t.serial = serial;
    t.address = QHostAddress(address);
    t.port = port;
    return t;
}

// The serials in the order that rows() gives, which the tests take as top to bottom.
QStringList serials(const SearchDialog& dialog)
{
    QStringList out;
    for (SearchDialogItem* row : dialog.rows())
        out << row->record().serial;
    return out;
}

// Runs `inside` while the dialog's modal loop runs, then makes sure it ends.
void whileShown(SearchDialog& dialog, const std::function<void()>& inside)
{
    // A timer of 0 ms fires once an event loop runs, which is inside setList, so this must be
    // called before setList. The function is captured by value because the caller's temporary is
    // gone by then; the dialog is captured by reference and has to outlive the call.
    QTimer::singleShot(0, &dialog, [&dialog, inside] {
        inside();
        // The callback may have closed the dialog itself; otherwise reject() ends the modal loop,
        // without which setList would not return.
        if (dialog.isVisible())
            dialog.reject();
    });
}

} // namespace

class tst_Kalyx2LinkDialog : public QObject
{
    Q_OBJECT
private slots:
    void stringColor_data();
    void stringColor();
    void rowText();
    void rowsNewestOnTop();
    void emptyList();
    void useHandsOnThatRecord();
};

// The markup is compared character by character, so the blanks inside the style attribute count as
// well.
void tst_Kalyx2LinkDialog::stringColor_data()
{
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("lineBreak");
    QTest::addColumn<QString>("html");
    QTest::newRow("plain") << false << false
                           << "<html><span style=\" font-size:9pt; color:rgb( 1,2,3);\">ab</span></html>";
    QTest::newRow("bold") << true << false
                          << "<html><span style=\" font-size:9pt; font-weight:600; color:rgb( 1,2,3);\">ab</span></html>";
    QTest::newRow("bold, line break")
        << true << true << "<html><span style=\" font-size:9pt; font-weight:600; color:rgb( 1,2,3);\">ab<br/></span></html>";
}

void tst_Kalyx2LinkDialog::stringColor()
{
    QFETCH(bool, bold);
    QFETCH(bool, lineBreak);
    QFETCH(QString, html);
    QCOMPARE(StringColor::string("ab", QColor(1, 2, 3), 9, bold, lineBreak), html);
}

void tst_Kalyx2LinkDialog::rowText()
{
    SearchDialogItem row(record("ZQD05001200345", "10.1.2.3", 50001));
    // Three pieces of markup joined without a separator: name and serial with a line break, then
    // the address, then the port.
    const QString expected =
        "<html><span style=\" font-size:10pt; font-weight:600; color:rgb( 255,255,255);\">"
        "Kalyx2&nbsp;&nbsp;SN:&nbsp;ZQD05001200345<br/></span></html>"
        "<html><span style=\" font-size:8pt; color:rgb( 200,200,200);\">Address:10.1.2.3   </span></html>"
        "<html><span style=\" font-size:8pt; color:rgb( 200,200,200);\">&nbsp;&nbsp;Port:50001</span></html>";
    // The label and the button are found by object name, so renaming them breaks this test and
    // useHandsOnThatRecord.
    QCOMPARE(row.findChild<QLabel*>("label")->text(), expected);
    QCOMPARE(row.findChild<QPushButton*>("pushButton")->text(), QStringLiteral("Use"));
}

void tst_Kalyx2LinkDialog::rowsNewestOnTop()
{
    SearchDialog dialog;
    QStringList shown;
    whileShown(dialog, [&] { shown = serials(dialog); });
    dialog.setList({record("A", "10.0.0.1", 1), record("B", "10.0.0.2", 2), record("C", "10.0.0.3", 3)});
    QCOMPARE(shown, (QStringList{"C", "B", "A"}));

    // The timer fires once, so each setList needs a callback of its own.
    whileShown(dialog, [&] { shown = serials(dialog); });
    dialog.setList({record("D", "10.0.0.4", 4)});
    QCOMPARE(shown, QStringList{"D"}); // the old rows are gone
    // and the rows go with the dialog: a closed dialog holds none of them
    QCOMPARE(dialog.findChildren<SearchDialogItem*>().size(), 0);
}

void tst_Kalyx2LinkDialog::emptyList()
{
    SearchDialog dialog;
    // Starts as false, so the test also fails if the callback did not run at all.
    bool visible = false;
    QString title;
    whileShown(dialog, [&] {
        visible = dialog.isVisible();
        // The rows have a child called "label" too. With an empty list there are none, so this
        // finds the dialog's own title.
        title = dialog.findChild<QLabel*>("label")->text();
    });
    dialog.setList({});
    QVERIFY(visible);
    QCOMPARE(title, QStringLiteral("Found Kalyx2 transceivers"));
    QVERIFY(dialog.rows().isEmpty());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Tarvos2"));
}

void tst_Kalyx2LinkDialog::useHandsOnThatRecord()
{
    SearchDialog dialog;
    QSignalSpy chosen(&dialog, &SearchDialog::transceiver);
    const TransceiverKalyx2 b = record("B", "10.0.0.2", 50011);
    // Both timers are set before setList, because that call blocks until the dialog closes. The
    // list A, B, C is shown as C, B, A, which leaves B at index 1.
    QTimer::singleShot(0, &dialog, [&dialog] {
        SearchDialogItem* row = dialog.rows().at(1); // the middle row is B
        row->findChild<QPushButton*>("pushButton")->click();
    });
    // Keeps a failing test from hanging: the loop then ends after 2000 ms, and the limit of 1500
    // ms below reports it.
    QTimer::singleShot(2000, &dialog, &QDialog::reject); // only if "Use" failed to close it
    QElapsedTimer clock;
    clock.start();
    dialog.setList({record("A", "10.0.0.1", 50001), b, record("C", "10.0.0.3", 50021)});
    QVERIFY(clock.elapsed() < 1500); // "Use" ended the modal loop
    QVERIFY(!dialog.isVisible());
    QCOMPARE(chosen.size(), 1);
    const TransceiverKalyx2 got = chosen.first().first().value<TransceiverKalyx2>();
    // The fields are compared one by one first, so that a failure names the field; the last check
    // takes the record as a whole.
    QCOMPARE(got.serial, b.serial);
    QCOMPARE(got.address, b.address);
    QCOMPARE(got.port, b.port);
    QVERIFY(got == b);
}

QTEST_MAIN(tst_Kalyx2LinkDialog)
#include "tst_kalyx2_link_dialog.moc"
