// The broadcast schedule: the file format and its header units, the day
// decoder, the on-air filter on a given UTC clock (spans across midnight,
// invalid times, day ranges past Saturday), the merge of stations on one
// frequency, the sort of a large file, the default file, and the schedule
// thread's announcements and its stop.
#include "EiBiControl.h"
#include "tarvEiBi.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <atomic>
#include <utility>

namespace {

// Monday 14 December 2026 at the given UTC time; dayOffset moves the day.
QDateTime utc(int dayOffset, int h, int m, int s = 0, int ms = 0)
{
    // Offset 0 is the Monday, 1 the Tuesday, 5 the Saturday and 6 the Sunday that follows. The
    // on-air rows rely on these weekdays.
    return QDateTime(QDate(2026, 12, 14).addDays(dayOffset), QTime(h, m, s, ms), Qt::UTC);
}

// The seven flags as a text, Sunday first: "0111110" is Monday to Friday.
QString flagText(const bool* flags)
{
    QString text;
    // Index 0 is Sunday and 6 is Saturday, which differs from QDate::dayOfWeek(), where Monday is
    // 1 and Sunday 7.
    for (int d = 0; d < 7; ++d)
        text += flags[d] ? QLatin1Char('1') : QLatin1Char('0');
    return text;
}

tarvEiBi parsed(const QString& text)
{
    tarvEiBi eibi;
    // The stream works on a string it gets by pointer and does not own, so it needs a non-const
    // copy that lives as long as the stream does.
    QString copy = text;
    QTextStream stream(&copy, QIODevice::ReadOnly);
    eibi.read(stream);
    return eibi;
}

// The reader takes its first non-blank line as the header. The unit at its start makes the
// records' frequencies kHz, so 7300 is stored as 7300000 Hz.
const QString kHeader = QStringLiteral("kHz:75;Time(UTC):93;Days:59;ITU:49;Station:201;Lng:49;Target:62;Remarks:135;P:35;Start:60;Stop:60;\n");

} // namespace

// The tests go from the inside out: the day decoder alone, then parsing from strings, then the
// on-air list under a fixed clock, then files on disk, and last the thread that ties these
// together. Setting the clock through setClock() or the EiBiControl constructor makes the results
// independent of the real time.
class TestEiBi : public QObject
{
    Q_OBJECT

private slots:
    void daysDecoder_data();
    void daysDecoder();
    void headerUnits_data();
    void headerUnits();
    void fields();
    void onAir_data();
    void onAir();
    void merge();
    void largeFileIsSorted();
    void loadFailures();
    void defaultFile();
    void stopRightAfterStart();
    void threadAnnounces();
};

void TestEiBi::daysDecoder_data()
{
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("flags");
    QTest::newRow("Mo-Fr") << "Mo-Fr" << "0111110";
    QTest::newRow("Su-Th") << "Su-Th" << "1111100";
    // Days may follow each other with no separator and mean the same as with a comma.
    QTest::newRow("SaSu") << "SaSu" << "1000001";
    QTest::newRow("Sa,Su") << "Sa,Su" << "1000001";
    // The number before the day is passed over, so the first Saturday of a month counts as every
    // Saturday.
    QTest::newRow("1.Sa") << "1.Sa" << "0000001";
    QTest::newRow("irr") << "irr" << "0000000";
    // Digits are not read as day numbers, and text without a known day leaves all flags off.
    QTest::newRow("135") << "135" << "0000000";
    // An empty field means daily, while a field of spaces, in the next row, means no day at all.
    QTest::newRow("empty") << "" << "1111111";
    QTest::newRow("spaces") << "   " << "0000000";
    // The range wraps from Saturday to Sunday: We, Th, Fr, Sa, Su, Mo are set, and Tuesday is the
    // one left out.
    QTest::newRow("We-Mo past Saturday") << "We-Mo" << "1101111";
    QTest::newRow("Sa-Su past Saturday") << "Sa-Su" << "1000001";
    QTest::newRow("Mo-We,Fr") << "Mo-We,Fr" << "0111010";
    // A range without its end gives nothing, not even its first day. A dash without a first day,
    // further down, still gives the day after it.
    QTest::newRow("open range Mo-") << "Mo-" << "0000000";
    QTest::newRow("upper case TU THU") << "TU,TH" << "0010100";
    QTest::newRow("alt after day") << "Fr alt" << "0000010";
    QTest::newRow("dash without day") << "-Fr" << "0000010";
}

void TestEiBi::daysDecoder()
{
    QFETCH(QString, days);
    QFETCH(QString, flags);
    // The mixed start values show that the decoder writes all seven flags: "irr" must clear the
    // three that are true, and an empty field must set the four that are false.
    bool out[7] = {false, true, false, true, false, true, false};
    tarvEiBi::eibiDaysDecode(days, out);
    QCOMPARE(flagText(out), flags);
}

void TestEiBi::headerUnits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<double>>("frequencies");
    // These rows write one frequency in different units, 7300 kHz, 7.3 MHz and 0.0073 GHz, and
    // expect the same 7300000 Hz.
    QTest::newRow("kHz") << "kHz:75;Time;Days\n7300;1200-1300;Mo-Fr;;A\n" << QList<double>{7300000.0};
    QTest::newRow("MHz") << "MHz:9;x\n7.3;;;;A\n" << QList<double>{7300000.0};
    // The unit is found in lower case too, and with no colon after it.
    QTest::newRow("mhz without colon") << "mhz;x\n14.1;;;;A\n" << QList<double>{14100000.0};
    QTest::newRow("Hz") << "Hz:1\n7300000;;;;A\n" << QList<double>{7300000.0};
    QTest::newRow("GHz") << "GHz:1\n0.0073;;;;A\n" << QList<double>{7300000.0};
    // Without a known unit the number is taken as Hz, unscaled.
    QTest::newRow("unknown unit") << "Freq:1\n7300;;;;A\n" << QList<double>{7300.0};
    // A first line that is a record is taken as the header and lost.
    QTest::newRow("record as header") << "7300;1200-1300;;;A\n5000;;;;B\n" << QList<double>{5000.0};
    // Were one of these lines taken as the header, the real header line would be read as a record
    // and its unit lost.
    QTest::newRow("empty and NUL lines do not count")
        << QStringLiteral("\n   \n") + QChar(0) + QStringLiteral("\nkHz:1\n7300;;;;A\n") << QList<double>{7300000.0};
    // Zero, a negative number, letters and an empty field are each dropped with their record, and
    // reading goes on to the valid one after them.
    QTest::newRow("bad frequencies dropped")
        << "kHz:1\n0;;;;A\n-5;;;;B\nabc;;;;C\n;;;;D\n6070;;;;E\n" << QList<double>{6070000.0};
}

void TestEiBi::headerUnits()
{
    QFETCH(QString, text);
    QFETCH(QList<double>, frequencies);
    const tarvEiBi eibi = parsed(text);
    QList<double> got;
    for (const tarvEiBi::EiBi_Item& item : eibi.records())
        got.append(item.frequency);
    QCOMPARE(got, frequencies);
}

void TestEiBi::fields()
{
    // The first record has stray spaces, a tab and capitals in its fields to show how each field
    // is cleaned. The second ends after the station, so its later fields are absent.
    const tarvEiBi eibi = parsed(kHeader + QStringLiteral("  9420 ; 1275-13x0 ;Mo-Fr;GRC ;  Voice   of  the\tCoast ;E; WEUR ; remark   one ;1;;\n")
                                 + QStringLiteral("9500;0300;;;S\n"));
    QCOMPARE(eibi.records().size(), 2);
    const tarvEiBi::EiBi_Item& a = eibi.records().at(0);
    QCOMPARE(a.frequency, 9420000.0);
    // Times are kept as the number hhmm, so 1275 means 12 hours and 75 minutes.
    QCOMPARE(a.startTime, 1275); // read, in range; its minutes make it invalid later
    QCOMPARE(a.endTime, 2400);   // "13x0" is no number: the default stays
    QCOMPARE(flagText(a.days), QStringLiteral("0111110"));
    // ITU code, language and target are turned to lower case but keep their outer spaces. Station
    // and remarks have theirs trimmed and inner runs of white space reduced to one space, and the
    // station keeps its capitals.
    QCOMPARE(a.itu, QStringLiteral("grc "));
    QCOMPARE(a.station, QStringLiteral("Voice of the Coast"));
    QCOMPARE(a.language, QStringLiteral("e"));
    QCOMPARE(a.target, QStringLiteral(" weur "));
    QCOMPARE(a.remarks, QStringLiteral("remark one"));
    const tarvEiBi::EiBi_Item& b = eibi.records().at(1);
    // "0300" becomes the number 300. With no dash there is no end time, so the default of 2400
    // stays.
    QCOMPARE(b.startTime, 300);
    QCOMPARE(b.endTime, 2400);
    QCOMPARE(flagText(b.days), QStringLiteral("1111111"));
}

void TestEiBi::onAir_data()
{
    QTest::addColumn<QString>("span");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("on");
    QTest::newRow("Mo-Fr 1200-1300, Monday 12:30") << "1200-1300" << "Mo-Fr" << utc(0, 12, 30) << true;
    QTest::newRow("Mo-Fr 1200-1300, Monday 12:00") << "1200-1300" << "Mo-Fr" << utc(0, 12, 0) << true;
    // The end minute belongs to the broadcast up to its first second: 13:00:00 is on the air, and
    // 13:00:01 in the next row is not.
    QTest::newRow("Mo-Fr 1200-1300, Monday 13:00") << "1200-1300" << "Mo-Fr" << utc(0, 13, 0) << true;
    QTest::newRow("Mo-Fr 1200-1300, Monday 13:00:01") << "1200-1300" << "Mo-Fr" << utc(0, 13, 0, 1) << false;
    QTest::newRow("Mo-Fr 1200-1300, Monday 11:59") << "1200-1300" << "Mo-Fr" << utc(0, 11, 59) << false;
    QTest::newRow("Mo-Fr 1200-1300, Saturday 12:30") << "1200-1300" << "Mo-Fr" << utc(5, 12, 30) << false;
    // An end before the start means the span crosses midnight, so it holds from 22:00 to the end
    // of the day and from 00:00 to 02:00.
    QTest::newRow("2200-0200 at 01:00") << "2200-0200" << "" << utc(1, 1, 0) << true;
    QTest::newRow("2200-0200 at 23:00") << "2200-0200" << "" << utc(1, 23, 0) << true;
    QTest::newRow("2200-0200 at 02:00") << "2200-0200" << "" << utc(1, 2, 0) << true;
    QTest::newRow("2200-0200 at 03:00") << "2200-0200" << "" << utc(1, 3, 0) << false;
    QTest::newRow("2200-0200 at 21:59") << "2200-0200" << "" << utc(1, 21, 59) << false;
    // After midnight the broadcast belongs to the day it began.
    QTest::newRow("Mo 2200-0200, Tuesday 01:00") << "2200-0200" << "Mo" << utc(1, 1, 0) << true;
    // At 01:00 on Monday the running broadcast began on Sunday, which "Mo" does not include, so
    // nothing is on.
    QTest::newRow("Mo 2200-0200, Monday 01:00") << "2200-0200" << "Mo" << utc(0, 1, 0) << false;
    QTest::newRow("Mo 2200-0200, Monday 22:30") << "2200-0200" << "Mo" << utc(0, 22, 30) << true;
    // The day before Sunday is Saturday, so the step back has to wrap from index 0 to index 6.
    QTest::newRow("Sa 2300-0100, Sunday 00:30") << "2300-0100" << "Sa" << utc(6, 0, 30) << true;
    // 75 minutes make the start invalid, and the span then runs from 00:00 to 13:00: on at 00:00
    // and 12:59, off at 13:30.
    QTest::newRow("1275-1300 at 00:00") << "1275-1300" << "" << utc(0, 0, 0) << true;
    QTest::newRow("1275-1300 at 12:59") << "1275-1300" << "" << utc(0, 12, 59) << true;
    QTest::newRow("1275-1300 at 13:30") << "1275-1300" << "" << utc(0, 13, 30) << false;
    // Here the end is invalid and the start stays in force, so 12:30 is on and 00:30 is off.
    QTest::newRow("1200-1290 at 12:30") << "1200-1290" << "" << utc(0, 12, 30) << true;
    QTest::newRow("1200-1290 at 00:30") << "1200-1290" << "" << utc(0, 0, 30) << false;
    // Without a span the broadcast runs to 23:59:59.059 inclusive. The next row is one millisecond
    // later and already off.
    QTest::newRow("empty span at 23:59:59.059") << "" << "" << utc(0, 23, 59, 59, 59) << true;
    QTest::newRow("empty span at 23:59:59.060") << "" << "" << utc(0, 23, 59, 59, 60) << false;
    QTest::newRow("end 2400 at 23:59:30") << "0000-2400" << "" << utc(0, 23, 59, 30) << true;
    QTest::newRow("irr never") << "" << "irr" << utc(0, 12, 0) << false;
    QTest::newRow("spaces never") << "" << "  " << utc(0, 12, 0) << false;
    QTest::newRow("We-Mo on Sunday") << "" << "We-Mo" << utc(6, 12, 0) << true;
    QTest::newRow("We-Mo on Monday") << "" << "We-Mo" << utc(0, 12, 0) << true;
    QTest::newRow("We-Mo on Tuesday") << "" << "We-Mo" << utc(1, 12, 0) << false;
    // 13:30 at an offset of 3600 seconds is 12:30 UTC, inside the span. Taken as it stands, 13:30
    // would be outside.
    QTest::newRow("local time converted to UTC")
        << "1200-1300" << "Mo" << QDateTime(QDate(2026, 12, 14), QTime(13, 30), Qt::OffsetFromUTC, 3600) << true;
}

void TestEiBi::onAir()
{
    QFETCH(QString, span);
    QFETCH(QString, days);
    QFETCH(QDateTime, now);
    QFETCH(bool, on);
    tarvEiBi eibi = parsed(kHeader + QStringLiteral("7300;%1;%2;;Station A\n").arg(span, days));
    // Makes sure the record was read, so that an empty list further down comes from the on-air
    // filter and not from the parser.
    QCOMPARE(eibi.records().size(), 1);
    eibi.setClock([now] { return now; });
    const QList<Station> list = eibi.eibiList();
    QCOMPARE(list.size(), on ? 1 : 0);
    if (on) {
        QCOMPARE(list.at(0).frequency, 7300000.0);
        QCOMPARE(list.at(0).name, QStringLiteral("Station A"));
    }
}

void TestEiBi::merge()
{
    // The records are out of order on purpose. At 12:00 on Monday the 1400-1500 entry is off the
    // air, which leaves three names on 9500 kHz. The last entry differs from 9500 kHz by 1e-7 Hz,
    // a different double that must still merge with it.
    tarvEiBi eibi = parsed(kHeader + QStringLiteral("9500;;;;Second\n"
                                                    "6000;;;;Low\n"
                                                    "9500;1400-1500;;;Off air\n"
                                                    "9500;;;;Third\n"
                                                    "11000;;Mo;;High\n"
                                                    "9500.0000000001;;;;Same\n"));
    eibi.setClock([] { return utc(0, 12, 0); });
    const QList<Station> list = eibi.eibiList();
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(0).name, QStringLiteral("Low"));
    QCOMPARE(list.at(1).frequency, 9500000.0);
    // The names on one frequency are joined with semicolons. They are compared as a set, so their
    // order within the station is left open.
    const QStringList names = list.at(1).name.split(QLatin1Char(';'));
    QCOMPARE(names.size(), 3);
    QCOMPARE(QSet<QString>(names.begin(), names.end()),
             (QSet<QString>{QStringLiteral("Second"), QStringLiteral("Third"), QStringLiteral("Same")}));
    QCOMPARE(list.at(2).name, QStringLiteral("High"));
    // Another day: the Monday station is gone.
    eibi.setClock([] { return utc(1, 12, 0); });
    QCOMPARE(eibi.eibiList().size(), 2);
}

void TestEiBi::largeFileIsSorted()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("large.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
    QTextStream out(&file);
    out << kHeader;
    // A fixed seed writes the same file on each run, so a failure can be repeated.
    QRandomGenerator random(20261216);
    // The loop picks from 2000 frequencies between 2300 and 28287 kHz, so 12800 records must share
    // many of them.
    constexpr int kRecords = 12800;
    QSet<QString> written;
    for (int n = 0; n < kRecords; ++n) {
        // Many equal frequencies, as in a real schedule.
        const int khz = 2300 + int(random.bounded(2000)) * 13;
        const QString name = QStringLiteral("S%1").arg(n);
        // Each name is unique, so a record lost or doubled by the sort shows up when the names are
        // compared.
        written.insert(name);
        out << khz << ";0000-2400;;;" << name << ";e;eu;;\n";
    }
    // Text still held by the stream has to reach the file before the file is closed, or the end of
    // the schedule would be missing.
    out.flush();
    file.close();

    tarvEiBi eibi;
    QVERIFY(eibi.load(path));
    const QList<tarvEiBi::EiBi_Item>& records = eibi.records();
    QCOMPARE(records.size(), kRecords);
    QSet<QString> read;
    for (int k = 0; k < records.size(); ++k) {
        if (k > 0)
            QVERIFY2(records.at(k - 1).frequency <= records.at(k).frequency, qPrintable(QString::number(k)));
        read.insert(records.at(k).station);
    }
    // With the record count already equal, matching sets mean that each name was read exactly
    // once.
    QCOMPARE(read, written);
    // Every record is on air, merged into one station per frequency with
    // every name once.
    eibi.setClock([] { return utc(0, 12, 0); });
    const QList<Station> stations = eibi.eibiList();
    int names = 0;
    // Strictly rising here, unlike the records above, because equal frequencies have been merged
    // into one station.
    for (int k = 0; k < stations.size(); ++k) {
        if (k > 0)
            QVERIFY(stations.at(k - 1).frequency < stations.at(k).frequency);
        // A station with k separators holds k + 1 names. Summed over the stations, this must give
        // back all 12800.
        names += stations.at(k).name.count(QLatin1Char(';')) + 1;
    }
    QCOMPARE(names, kRecords);
}

void TestEiBi::loadFailures()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    tarvEiBi eibi(true);
    // The expected warning has to be announced before the call that prints it. The test also fails
    // if the message does not come, so its exact wording is part of the check.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("tarvEiBi::load(%1): This path isn't file!").arg(dir.path())));
    QVERIFY(!eibi.load(dir.path()));
    const QString missing = dir.filePath(QStringLiteral("missing.csv"));
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("tarvEiBi::load(%1): This path isn't file!").arg(missing)));
    QVERIFY(!eibi.load(missing));
    // Two failed loads must leave no records behind.
    QVERIFY(eibi.records().isEmpty());
}

void TestEiBi::defaultFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A folder with no schedule in it falls back to the one built into the program's resources.
    QCOMPARE(EiBiControl::defaultFile(dir.path()), QStringLiteral("://resource/eibi.csv"));
    // Neither a directory whose name ends in .csv nor a file of another type may be picked, so the
    // fallback still applies.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.csv")));
    QFile(dir.filePath(QStringLiteral("notes.txt"))).open(QIODevice::WriteOnly);
    QCOMPARE(EiBiControl::defaultFile(dir.path()), QStringLiteral("://resource/eibi.csv"));
    // The suffix counts in capitals too, and the path comes back with the file's own spelling. The
    // temporary QFile closes at the end of the statement and leaves an empty file.
    QFile(dir.filePath(QStringLiteral("sked.CSV"))).open(QIODevice::WriteOnly);
    QCOMPARE(EiBiControl::defaultFile(dir.path()), dir.path() + QStringLiteral("/sked.CSV"));

    // The built-in schedule reads as a schedule of its own format.
    tarvEiBi builtIn;
    QVERIFY(builtIn.load(QStringLiteral("://resource/eibi.csv")));
    // A frequency above 1e6 Hz shows that the header's unit was applied: 6000 left unscaled would
    // fail.
    QVERIFY(builtIn.records().size() >= 10);
    for (const tarvEiBi::EiBi_Item& item : builtIn.records())
        QVERIFY(item.frequency > 1e6 && !item.station.isEmpty());
}

void TestEiBi::stopRightAfterStart()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("all.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write((kHeader + QStringLiteral("7300;;;;A\n")).toUtf8());
    file.close();
    for (int round = 0; round < 3; ++round) {
        EiBiControl control(path);
        std::atomic<int> announced{0};
        // A direct connection runs the lambda on the thread that emits, so an announcement is
        // counted although this thread runs no event loop here. That is also why the counter is
        // atomic.
        connect(&control, &EiBiControl::stations, this, [&announced] { ++announced; }, Qt::DirectConnection);
        QElapsedTimer clock;
        clock.start();
        control.Stop();
        qInfo("Stop() returned after %lld ms", static_cast<long long>(clock.elapsed()));
        // Checked with no wait in between, so Stop() itself must not return before the thread has
        // ended.
        QVERIFY(control.isFinished());
        // The thread ended inside its 5 s start delay: had the delay run
        // out, it would have announced the list first.
        QCOMPARE(announced.load(), 0);
        QVERIFY(control.stationsList().isEmpty());
    }
}

void TestEiBi::threadAnnounces()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString onPath = dir.filePath(QStringLiteral("on.csv"));
    const QString offPath = dir.filePath(QStringLiteral("off.csv"));
    // At 12:30 on Monday the first file has A and B on 7300 kHz, while C on 9400 kHz has yet to
    // start. The second file has nothing on the air.
    for (const auto& [path, body] : {std::pair<QString, QString>{onPath, QStringLiteral("7300;1200-1300;Mo;;A\n7300;;;;B\n9400;1300-1400;;;C\n")},
                                     std::pair<QString, QString>{offPath, QStringLiteral("7300;1400-1500;;;A\n")}}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write((kHeader + body).toUtf8());
    }
    // The time stands still for both controls, so no broadcast starts or ends while the test
    // waits.
    auto clock = [] { return utc(0, 12, 30); };
    EiBiControl on(onPath, clock);
    EiBiControl off(offPath, clock);
    // Counted on this thread: the announcements arrive queued.
    int onCount = 0;
    int offCount = 0;
    // With this object as the receiver, the lambda runs on the test's thread while the waits below
    // process events, so a plain int is enough.
    connect(&on, &EiBiControl::stations, this, [&onCount] { ++onCount; });
    connect(&off, &EiBiControl::stations, this, [&offCount] { ++offCount; });
    // First the empty list, then the stations on air.
    QTRY_VERIFY_WITH_TIMEOUT(onCount >= 2, 60000);
    const QList<Station> list = on.stationsList();
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.at(0).frequency, 7300000.0);
    QCOMPARE(list.at(0).name, QStringLiteral("A;B"));
    // Nothing on air: one announcement after loading, none after it.
    QTRY_COMPARE_WITH_TIMEOUT(offCount, 1, 60000);
    // Gives the threads time for a surplus announcement. Both counts must still be the same
    // afterwards, since the list has not changed.
    QTest::qWait(2500);
    QCOMPARE(offCount, 1);
    QCOMPARE(onCount, 2);
    QVERIFY(off.stationsList().isEmpty());
    // Both threads have to end before the counters used by the connections go out of scope.
    on.Stop();
    off.Stop();
    QVERIFY(on.isFinished() && off.isFinished());
}

// The application object made here provides the event handling that the queued announcements need.
QTEST_MAIN(TestEiBi)
#include "tst_eibi.moc"
