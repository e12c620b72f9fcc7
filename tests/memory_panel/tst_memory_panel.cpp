// The memory channels: what a mem_base.ini file loads as, what saving writes
// (read back by Python's configparser), the save that a killed process leaves
// harmless, the numeric sort, storing a transceiver's state, recall by double
// click and by key, the new-entry form and the receiver box.
#include "MemoryPanel.h"
#include "TableFreqItem.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <thread>

namespace {

// A failed open records a test failure and returns from this helper, but the function that called
// it runs on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    // Opening a file for writing creates the file but not its folders, and the configuration
    // folder may not exist on the first call.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // The marker keeps a missing file apart from an empty one, so comparing two reads also notices
    // a file that has vanished.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

// The file as Python's configparser reads it: [[group, FREQ as a number (as
// its text when it is none), MODE, COMMENT], ...] in file order; a missing
// key is null.
QString readBackWithPython(const QString& path)
{
    QProcess python;
    // configparser lowers the case of option names, so FREQ is asked for as freq. num() makes
    // 7074000 and 7074000.0 print alike, so the expected texts do not depend on how the panel
    // writes a number. The raw parser leaves percent signs in comments alone.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import configparser, json, sys\n"
                                 "c = configparser.RawConfigParser()\n"
                                 "c.read(sys.argv[1])\n"
                                 "def num(v):\n"
                                 "    try:\n"
                                 "        return float(v)\n"
                                 "    except (TypeError, ValueError):\n"
                                 "        return v\n"
                                 "print(json.dumps([[s, num(c[s].get('freq')), c[s].get('mode'), c[s].get('comment')]"
                                 " for s in c.sections()]))\n"),
                  path});
    // waitForFinished also returns false when python3 cannot be started. The returned text equals
    // no expected value, so the caller's comparison fails and shows it.
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return QStringLiteral("python failed: ") + QString::fromUtf8(python.readAllStandardError());
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

// An entry that a data row adds through the panel. The mode is the panel's number, as listed in
// modeNames_data: 5 is CW, 8 is DIGU.
struct Row
{
    double freq;
    quint32 mode;
    QString comment;
};

// Call this before constructing a MemoryPanel, because the panel loads the file while it is
// constructed. A null array leaves no file at all, while an empty but non-null one would write an
// empty file.
void resetBase(const QByteArray& bytes)
{
    QFile::remove(MemoryPanel::basePath());
    if (!bytes.isNull())
        writeFile(MemoryPanel::basePath(), bytes);
}

} // namespace

// Lets a test data column hold the list. The macro specialises a Qt template, so it has to stand
// at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<Row>)

class TestMemoryPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fileRoundTrip_data();
    void fileRoundTrip();
    void killedSaveLeavesOldFile();
    void modeNames_data();
    void modeNames();
    void storeAndRecall();
    void storeWithoutWindowAddsNothing();
    void newEntryForm_data();
    void newEntryForm();
    void receiverBox();
    void keysAndSelection();
    void headerState();
};

void TestMemoryPanel::initTestCase()
{
    // The test's own configuration folder, never the user's.
    QVERIFY(MemoryPanel::basePath().startsWith(QStandardPaths::writableLocation(QStandardPaths::ConfigLocation)));
    // On Linux the configuration location follows this variable and falls back to the user's own
    // folder when it is unset. The tests delete and overwrite mem_base.ini there, so they must not
    // start without it.
    QVERIFY(!qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME"));
}

// Each row goes through load, append, sort, removal from the top and save, in that order. The last
// column is compared as text with json.dumps output, so its spaces and the .0 of the numbers
// matter.
void TestMemoryPanel::fileRoundTrip_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QList<Row>>("added");
    QTest::addColumn<int>("removeRows");
    QTest::addColumn<QString>("after");

    // A channel the panel cannot show is saved back as the file held it,
    // after the shown ones.
    QTest::newRow("FREQ=abc kept as written")
        << QByteArray("[0]\nFREQ=7074000\nMODE=USB\nCOMMENT=ft8\n"
                      "[1]\nFREQ=abc\nMODE=CW\nCOMMENT=bad\n"
                      "[2]\nFREQ=14074000\nMODE=DIGU\nCOMMENT=ft8 20m\n")
        << QList<Row>{} << 0
        << R"([["0", 7074000.0, "USB", "ft8"], ["1", 14074000.0, "DIGU", "ft8 20m"], ["2", "abc", "CW", "bad"]])";
    // Loading accepts lower case here, whereas modeFromString alone turns "usb" into 3, which is
    // LSB (see modeNames_data). The upper-case result shows that the channel became a table row
    // and was not merely kept as written.
    QTest::newRow("MODE=usb loads USB")
        << QByteArray("[0]\nFREQ=3700000\nMODE=usb\nCOMMENT=net\n")
        << QList<Row>{} << 0 << R"([["0", 3700000.0, "USB", "net"]])";
    // The last group has a usable frequency but no MODE. Its mode comes back as null and not as
    // LSB, so it too is kept as written instead of being shown with a default.
    QTest::newRow("missing or negative FREQ, missing MODE: kept as written")
        << QByteArray("[0]\nMODE=AM\n[1]\nFREQ=-5\n[2]\nFREQ=1000000\nCOMMENT=mw\n")
        << QList<Row>{} << 0
        << R"([["0", null, "AM", null], ["1", -5.0, null, null], ["2", 1000000.0, null, "mw"]])";
    // Removing two rows takes away 1 and 2 MHz. The other three are renumbered from 0, and the old
    // groups 3 and 4 must not survive in the new file.
    QTest::newRow("3 rows saved over 5 groups")
        << QByteArray("[0]\nFREQ=1000000\nMODE=AM\nCOMMENT=a\n[1]\nFREQ=2000000\nMODE=AM\nCOMMENT=b\n"
                      "[2]\nFREQ=3000000\nMODE=AM\nCOMMENT=c\n[3]\nFREQ=4000000\nMODE=AM\nCOMMENT=d\n"
                      "[4]\nFREQ=5000000\nMODE=AM\nCOMMENT=e\n")
        << QList<Row>{} << 2
        << R"([["0", 3000000.0, "AM", "c"], ["1", 4000000.0, "AM", "d"], ["2", 5000000.0, "AM", "e"]])";
    // Sorted as text, the order would be 14 074 000.0, 474 200.0, 7 074 000.0. The expected file
    // has the numeric order, which also shows that saving follows the table's order.
    QTest::newRow("numeric sort: 7 074 000.0 below 14 074 000.0")
        << QByteArray()
        << QList<Row>{{14074000.0, 8, QStringLiteral("twenty")}, {7074000.0, 8, QStringLiteral("forty")},
                      {474200.0, 5, QStringLiteral("lf")}}
        << 0
        << R"([["0", 474200.0, "CW", "lf"], ["1", 7074000.0, "DIGU", "forty"], ["2", 14074000.0, "DIGU", "twenty"]])";
    // The half hertz needs double precision all the way: near 10 MHz a 32-bit float only resolves
    // whole hertz.
    QTest::newRow("tenths kept") << QByteArray() << QList<Row>{{10100000.5, 5, QStringLiteral("half")}} << 0
                                 << R"([["0", 10100000.5, "CW", "half"]])";
}

void TestMemoryPanel::fileRoundTrip()
{
    QFETCH(QByteArray, before);
    QFETCH(QList<Row>, added);
    QFETCH(int, removeRows);
    QFETCH(QString, after);
    resetBase(before);
    MemoryPanel panel;
    for (const Row& row : added)
        panel.appendEntry(row.freq, row.mode, row.comment);
    // Sorting comes before the removals, so that row 0 is the lowest frequency and the expected
    // remainder is well defined.
    panel.table()->sortItems(0, Qt::AscendingOrder);
    for (int k = 0; k < removeRows; ++k) {
        // The rows move up after a removal, so row 0 is made current again each time and the next
        // lowest entry goes.
        panel.table()->setCurrentCell(0, 0);
        panel.removeCurrentItem();
    }
    QVERIFY(panel.saveBase());
    QCOMPARE(readBackWithPython(MemoryPanel::basePath()), after);
    // No temporary file is left beside it.
    const QStringList left = QDir(QFileInfo(MemoryPanel::basePath()).absolutePath())
                                 .entryList({QStringLiteral("mem_base.ini*")}, QDir::Files);
    // The pattern would also match a temporary file, whose name is the base name followed by a dot
    // and more (see killedSaveLeavesOldFile).
    QCOMPARE(left, QStringList{QStringLiteral("mem_base.ini")});
}

// Shows that a save replaces the old file only by the final rename. A second process is killed
// after its new file is complete but before that rename, and the old bytes must still be there.
void TestMemoryPanel::killedSaveLeavesOldFile()
{
    const QByteArray old("[0]\nFREQ=7074000\nMODE=USB\nCOMMENT=kept\n[1]\nFREQ=3573000\nMODE=DIGU\nCOMMENT=also kept\n");
    resetBase(old);
    const QByteArray before = readFile(MemoryPanel::basePath());
    QCOMPARE(before, old);

    // The same program, as a child that stalls between writing the new file
    // and renaming it; it is killed there.
    QProcess child;
    // Keeps warnings on the error channel out of the standard output, whose first line carries the
    // temporary file's name.
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--stall-save")});
    QVERIFY(child.waitForStarted(60000));
    QByteArray out;
    // The macro evaluates its expression repeatedly, so each try appends what has arrived since.
    // The name may come in pieces; the newline marks it as complete.
    QTRY_VERIFY_WITH_TIMEOUT((out += child.readAllStandardOutput()).contains('\n'), 120000);
    const QString temporary = QString::fromUtf8(out).section(QLatin1Char('\n'), 0, 0).trimmed();
    // The prefix shows that the child uses the same base path as this process, and that the new
    // file lies in the same folder, where a rename can replace the old one without copying.
    QVERIFY2(temporary.startsWith(MemoryPanel::basePath() + QLatin1Char('.')), qPrintable(temporary));
    // The new file was complete at that moment: it holds the added entry.
    QVERIFY(readFile(temporary).contains("added by the child"));
    child.kill();
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(readFile(MemoryPanel::basePath()), before);
    // The killed child cannot clean up after itself, and a leftover would match the directory
    // listing in fileRoundTrip.
    QFile::remove(temporary);

    // A fresh panel loads both old entries, so the file is still usable as well as unchanged.
    MemoryPanel panel;
    QCOMPARE(panel.table()->rowCount(), 2);
}

void TestMemoryPanel::modeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint32>("mode");
    QTest::addColumn<QString>("back");
    const QStringList names{"AM", "SAM", "DSB", "LSB", "USB", "CW", "NFM", "DIGL", "DIGU", "WFM", "DRM"};
    // A mode's number is its position in this list, 0 for AM up to 10 for DRM.
    for (int m = 0; m < names.size(); ++m)
        QTest::newRow(qPrintable(names.at(m))) << names.at(m) << quint32(m) << names.at(m);
    // The match is case sensitive, and a name that is not in the list gives 3. The way back
    // therefore yields LSB, not the name that was passed in.
    QTest::newRow("usb") << "usb" << 3u << "LSB";
    QTest::newRow("empty") << "" << 3u << "LSB";
    QTest::newRow("NO") << "NO" << 3u << "LSB";
}

void TestMemoryPanel::modeNames()
{
    QFETCH(QString, name);
    QFETCH(quint32, mode);
    QFETCH(QString, back);
    QCOMPARE(MemoryPanel::modeFromString(name), mode);
    QCOMPARE(MemoryPanel::modeToString(mode), back);
    // 11 is the first number past DRM and has no name.
    QCOMPARE(MemoryPanel::modeToString(11), QString());
    QCOMPARE(MemoryPanel::modulationsList().size(), 11);
    // The list offered for choosing has an order of its own: WFM is at position 7 there but is
    // mode 9. An index into it must not be used as a mode number.
    QCOMPARE(MemoryPanel::modulationsList().at(7), QStringLiteral("WFM"));
}

void TestMemoryPanel::storeAndRecall()
{
    resetBase(QByteArray());
    MemoryPanel panel;
    // The panel asks for a receiver's state through a signal whose reference arguments the slot
    // fills in. That works only with a direct call, which a same-thread connection gives. Receiver
    // 0 answers 14074000 Hz in DIGU, the others 7074000 Hz in LSB.
    connect(&panel, &MemoryPanel::getParams, this, [](quint32 receiver, double& freq, quint32& mode) {
        freq = receiver == 0 ? 14074000.0 : 7074000.0;
        mode = receiver == 0 ? 8 : 3;
    });
    QSignalSpy stations(&panel, &MemoryPanel::changedListStations);
    QSignalSpy recalls(&panel, &MemoryPanel::sendParams);
    panel.save(0);
    QTableWidget* table = panel.table();
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("14 074 000.0 Hz"));
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("DIGU"));
    // save() takes no comment, so the entry gets this placeholder, which the user can then edit in
    // the cell.
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("Comment"));
    QVERIFY(stations.count() >= 1);
    QVERIFY(!(table->item(0, 0)->flags() & Qt::ItemIsEditable));
    QVERIFY(table->item(0, 2)->flags() & Qt::ItemIsEditable);

    // The unsigned first argument selects the overload that asks a receiver for its state, not the
    // one that takes a frequency and a mode.
    panel.appendEntry(1u, QStringLiteral("forty"));
    QCOMPARE(table->rowCount(), 2);
    // Sorted numerically: 7 074 000.0 Hz first.
    table->sortItems(0, Qt::AscendingOrder);
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("forty"));
    const QList<Station> list = panel.stations();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).frequency, 7074000.0);
    QCOMPARE(list.at(0).name, QStringLiteral("forty"));

    // Double click: frequency and mode cells recall, the comment cell does not.
    emit table->cellDoubleClicked(1, 1);
    // After the sort, row 1 is the 14 MHz entry stored first, so the recall carries 14074000 Hz
    // and mode 8.
    QCOMPARE(recalls.count(), 1);
    QCOMPARE(recalls.at(0).at(0).toUInt(), 0u);
    QCOMPARE(recalls.at(0).at(1).toDouble(), 14074000.0);
    QCOMPARE(recalls.at(0).at(2).toUInt(), 8u);
    emit table->cellDoubleClicked(0, 2);
    QCOMPARE(recalls.count(), 1);
    emit table->cellDoubleClicked(0, 0);
    QCOMPARE(recalls.count(), 2);
    QCOMPARE(recalls.at(1).at(2).toUInt(), 3u);

    // A comment edit updates the station list.
    stations.clear();
    table->item(0, 2)->setText(QStringLiteral("forty metres"));
    QCOMPARE(stations.count(), 1);
    QCOMPARE(panel.stations().at(0).name, QStringLiteral("forty metres"));
}

// Nothing is connected to getParams here, so the request for a receiver's state goes unanswered.
// All three ways of storing, save(), appendEntry() and the button, must then add no row and
// announce no station.
void TestMemoryPanel::storeWithoutWindowAddsNothing()
{
    resetBase(QByteArray());
    MemoryPanel panel;
    QSignalSpy stations(&panel, &MemoryPanel::changedListStations);
    panel.save(3);
    panel.appendEntry(3u, QStringLiteral("nobody"));
    panel.findChild<QLineEdit*>(QStringLiteral("MemComment"))->setText(QStringLiteral("typed"));
    panel.findChild<QPushButton*>(QStringLiteral("MemCurrentAdd"))->click();
    QCOMPARE(panel.table()->rowCount(), 0);
    QCOMPARE(stations.count(), 0);
    QVERIFY(panel.saveBase());
    QCOMPARE(readBackWithPython(MemoryPanel::basePath()), QStringLiteral("[]"));
}

// WFM and DIGL are chosen by name, so a form that stored the box's index as the mode would fail:
// WFM is at index 7 of modulationsList but is mode 9.
void TestMemoryPanel::newEntryForm_data()
{
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("shown");
    QTest::newRow("WFM") << "98500000" << "WFM" << "fm" << 1 << "WFM";
    QTest::newRow("DIGL") << "7040000" << "DIGL" << "rtty" << 1 << "DIGL";
    QTest::newRow("empty comment adds nothing") << "7040000" << "CW" << "" << 0 << "";
    QTest::newRow("empty frequency adds nothing") << "" << "CW" << "x" << 0 << "";
}

void TestMemoryPanel::newEntryForm()
{
    QFETCH(QString, frequency);
    QFETCH(QString, mode);
    QFETCH(QString, comment);
    QFETCH(int, rows);
    QFETCH(QString, shown);
    resetBase(QByteArray());
    MemoryPanel panel;
    auto* freq = panel.findChild<QLineEdit*>(QStringLiteral("FreqNewEntry"));
    auto* modes = panel.findChild<QComboBox*>(QStringLiteral("ComboBoxModeNewEntry"));
    auto* text = panel.findChild<QLineEdit*>(QStringLiteral("CommentNewEntry"));
    QVERIFY(freq && modes && text);
    panel.showNewEntryPanel();
    // The height may take a while to reach 140, so it is polled. The same holds for the way back
    // to 0 after Cancel.
    QTRY_COMPARE_WITH_TIMEOUT(panel.newEntryH(), 140, 30000);
    freq->setText(frequency);
    modes->setCurrentText(mode);
    text->setText(comment);
    panel.findChild<QPushButton*>(QStringLiteral("ButtonMemNewAntryAdd"))->click();
    QCOMPARE(panel.table()->rowCount(), rows);
    if (rows) {
        QCOMPARE(panel.table()->item(0, 1)->text(), shown);
        QCOMPARE(panel.entries().at(0).mode, MemoryPanel::modeFromString(shown));
        // A successful add empties both fields, ready for the next entry.
        QVERIFY(freq->text().isEmpty() && text->text().isEmpty());
    }
    // The keypad's value lands in the field.
    panel.setVfo(3573000.0);
    // The field gets plain digits with one decimal, without the group spaces and the unit that the
    // table shows.
    QCOMPARE(freq->text(), QStringLiteral("3573000.0"));
    panel.findChild<QPushButton*>(QStringLiteral("ButtonMemNewAntryCancel"))->click();
    QVERIFY(freq->text().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(panel.newEntryH(), 0, 30000);
}

void TestMemoryPanel::receiverBox()
{
    resetBase(QByteArray("[0]\nFREQ=7074000\nMODE=USB\nCOMMENT=a\n"));
    MemoryPanel panel;
    auto* box = panel.findChild<QComboBox*>(QStringLiteral("CbMemRxSwitch"));
    QVERIFY(box);
    // isHidden() reports the box's own flag. isVisible() would be false throughout, because the
    // panel itself is not shown in this test.
    QVERIFY(box->isHidden());
    QCOMPARE(box->count(), 1);
    QSignalSpy recalls(&panel, &MemoryPanel::sendParams);
    QList<quint32> asked;
    // Notes which receiver the panel asks for and supplies a frequency; the mode keeps the value
    // the panel passed in.
    connect(&panel, &MemoryPanel::getParams, this, [&asked](quint32 receiver, double& freq, quint32&) {
        asked.append(receiver);
        freq = 1e6;
    });
    panel.setReceivers(2);
    QVERIFY(!box->isHidden());
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->itemText(1), QStringLiteral("2"));
    // Receivers are numbered from 0 in the signals but from 1 in the box, so index 1, shown as
    // "2", must recall to receiver 1.
    box->setCurrentIndex(1);
    emit panel.table()->cellDoubleClicked(0, 0);
    QCOMPARE(recalls.last().at(0).toUInt(), 1u);
    panel.findChild<QPushButton*>(QStringLiteral("MemCurrentAdd"))->click();
    QCOMPARE(asked, QList<quint32>{1u});
    // The choice of the second receiver must not outlive it: with one receiver left, a recall goes
    // to receiver 0 again.
    panel.setReceivers(1);
    QVERIFY(box->isHidden());
    emit panel.table()->cellDoubleClicked(0, 0);
    QCOMPARE(recalls.last().at(0).toUInt(), 0u);
}

void TestMemoryPanel::keysAndSelection()
{
    resetBase(QByteArray("[0]\nFREQ=1000000\nMODE=AM\nCOMMENT=a\n[1]\nFREQ=2000000\nMODE=AM\nCOMMENT=b\n"
                         "[2]\nFREQ=3000000\nMODE=CW\nCOMMENT=c\n"));
    MemoryPanel panel;
    QTableWidget* table = panel.table();
    table->sortItems(0, Qt::AscendingOrder);
    QCOMPARE(table->rowCount(), 3);
    // With nothing selected, the first selectNext() starts at row 0.
    table->clearSelection();
    panel.selectNext();
    QCOMPARE(table->selectedItems().first()->row(), 0);
    panel.selectNext();
    panel.selectNext();
    // The fourth step finds no row below row 2 and stays there instead of wrapping round to the
    // top.
    panel.selectNext();
    QCOMPARE(table->selectedItems().first()->row(), 2);
    panel.selectPrev();
    QCOMPARE(table->selectedItems().first()->row(), 1);

    QSignalSpy recalls(&panel, &MemoryPanel::sendParams);
    // The argument is the receiver, not the row. The row is the selected one, 1, hence 2000000 Hz.
    panel.restoreEntry(1);
    QCOMPARE(recalls.count(), 1);
    QCOMPARE(recalls.at(0).at(0).toUInt(), 1u);
    QCOMPARE(recalls.at(0).at(1).toDouble(), 2000000.0);

    // Return recalls the current row: row 2 is the 3 MHz entry in CW, mode 5. Delete then removes
    // that same row and announces the change once.
    table->setCurrentCell(2, 0);
    QTest::keyClick(table, Qt::Key_Return);
    QCOMPARE(recalls.count(), 2);
    QCOMPARE(recalls.at(1).at(2).toUInt(), 5u);
    QSignalSpy stations(&panel, &MemoryPanel::changedListStations);
    QTest::keyClick(table, Qt::Key_Delete);
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(stations.count(), 1);

    // Enter in the comment line stores with that comment; an empty line
    // stores nothing.
    connect(&panel, &MemoryPanel::getParams, this, [](quint32, double& freq, quint32& mode) {
        freq = 5000000.0;
        mode = 0;
    });
    auto* comment = panel.findChild<QLineEdit*>(QStringLiteral("MemComment"));
    QTest::keyClick(comment, Qt::Key_Return);
    QCOMPARE(table->rowCount(), 2);
    comment->setText(QStringLiteral("wwv"));
    QTest::keyClick(comment, Qt::Key_Enter);
    QCOMPARE(table->rowCount(), 3);
    QVERIFY(comment->text().isEmpty());
    // With 1 and 2 MHz left in the table, the new 5 MHz entry comes last whether it is appended or
    // sorted in.
    QCOMPARE(panel.stations().last().name, QStringLiteral("wwv"));
}

void TestMemoryPanel::headerState()
{
    resetBase(QByteArray());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QSettings settings(dir.filePath(QStringLiteral("header.ini")), QSettings::IniFormat);
    {
        MemoryPanel panel;
        // Column and direction both differ from the ascending sort on column 0 used in the other
        // tests, so a restored state can be told apart from that one.
        panel.table()->sortItems(1, Qt::DescendingOrder);
        panel.writeSettings(&settings);
    }
    // The key must keep exactly this spelling, or header states that are already stored would no
    // longer be found.
    QVERIFY(settings.contains(QStringLiteral("MemoryPanel/TableSate")));
    MemoryPanel panel;
    panel.readSettings(&settings);
    QCOMPARE(panel.table()->horizontalHeader()->sortIndicatorSection(), 1);
    QCOMPARE(panel.table()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
}

namespace {

// The child of killedSaveLeavesOldFile: it loads the file, adds an entry and
// saves; between writing the new file and renaming it, it reports the new
// file's name and waits to be killed.
void stallBeforeRename(const QString& temporary)
{
    // The newline tells the parent that the name is complete. Standard output to a pipe is
    // buffered and the loop below does not end, so without the flush the parent would wait until
    // its timeout.
    std::printf("%s\n", QFile::encodeName(temporary).constData());
    std::fflush(stdout);
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

// The hook is set through a static call and must be in place before saveBase(). The entry added
// here is what the parent looks for in the temporary file.
int stallingSave(int argc, char** argv)
{
    QApplication app(argc, argv);
    MemoryPanel panel;
    panel.appendEntry(10000000.0, 0, QStringLiteral("added by the child"));
    MemoryPanel::setBeforeRenameHook(stallBeforeRename);
    panel.saveBase();
    return 1; // never reached: the hook does not return
}

} // namespace

// Written out instead of using a QTEST macro, because the same program also serves as the child of
// killedSaveLeavesOldFile.
int main(int argc, char** argv)
{
    // This check comes first: stallingSave creates its own QApplication, of which a process may
    // have only one, and the test runner does not know the option.
    if (argc > 1 && qstrcmp(argv[1], "--stall-save") == 0)
        return stallingSave(argc, argv);
    QApplication app(argc, argv);
    TestMemoryPanel test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_memory_panel.moc"
