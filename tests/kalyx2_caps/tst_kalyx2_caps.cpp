// The device's rate tables and capability answers: the tables per sample-rate
// index, the sample-rate change, the capability queries, the filter table as
// a whole, and the amateur band list with its lookup.

#include "AmateurRegion.h"
#include "Common.h"
#include "FunctionsKalyx2.h"
#include "Kalyx2Rates.h"

#include <QDir>
#include <QtTest>

#include <functional>
#include <map>

namespace {

using M = DeviceFunctionsAbstract;

// Both edges are in Hz and belong to the band: the bandLookup rows expect a match at exactly begin
// and exactly end.
M::AmatureBand band(quint64 begin, quint64 end, const char* name)
{
    M::AmatureBand b;
    b.begin = begin;
    b.end = end;
    b.name = name;
    return b;
}

// 40 m and 20 m with a gap between them.
QList<M::AmatureBand> testBands()
{
    // Positions matter to the lookup tests: 0 is 40M, 1 is 20M, and 2, the size of the list, is
    // the expected answer for a frequency in neither band.
    return {band(7000000, 7200000, "40M"), band(14000000, 14350000, "20M")};
}

// Packs both edges into one string such as "-1800/-70", so that range answers fit the single text
// column the queries test compares.
QString pair(const M::FilterBand& f) { return QString("%1/%2").arg(f.low).arg(f.high); }
QString b(bool v) { return v ? "1" : "0"; }

// A band plan with the same shape as the program's.
struct FakePlan
{
    // amatureBandsFrom is given both this plan and AmateurRegion, so the names bands, getInfo,
    // available, start, stop and name have to stay the ones that function reads.
    struct Info
    {
        // An Info left at its default counts as unavailable and is dropped from the result, as the
        // 60M entry of bandsFromPlan is.
        bool available = false;
        unsigned long long start = 0;
        unsigned long long stop = 0;
        QString name;
    };
    QList<int> list;
    std::map<int, Info> info;

    QList<int> bands() const { return list; }
    // std::map::at throws for a missing key, so every id put in list needs an entry in info first.
    Info getInfo(int band) const { return info.at(band); }
};

// Filter bandwidth in Hz from its name ("2.7K" -> 2700, "250" -> 250).
double widthFromName(const QString& name)
{
    if (name.endsWith('K'))
        return name.chopped(1).toDouble() * 1000.0;
    // Text that is not a number gives 0. That cannot pass for a real filter, because filterTable
    // has already required low < high, which makes both the width and the outer edge greater than
    // zero.
    return name.toDouble();
}

} // namespace

// Qt Test calls a slot ending in _data before the slot of the same name, then runs that slot once
// for each row. The column names and types declared in the _data slot must match the QFETCH lines
// of its partner, or the fetch aborts the test. Each test builds its own device object, so no
// state passes from one row to the next.
class tst_kalyx2_caps : public QObject
{
    Q_OBJECT

private slots:
    void rateTables_data();
    void rateTables();
    void delayTableOutOfRange_data();
    void delayTableOutOfRange();
    void sampleRateChange_data();
    void sampleRateChange();
    void queries_data();
    void queries();
    void filterTable();
    void preampRoundTrip();
    void bandLookup_data();
    void bandLookup();
    void bandsFromPlan();
    void bandsFromRegion();
};

void tst_kalyx2_caps::rateTables_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("divider");   // of the 80 MHz sampling clock
    QTest::addColumn<double>("span");
    QTest::addColumn<QString>("delays");

    // Each step up in index halves the divider and doubles the rate: 80 MHz / 2048 = 39062.5 Hz,
    // 80 MHz / 1024 = 78125 Hz, and so on. The row names are rounded; the exact rate is computed
    // from the divider.
    QTest::newRow("39 kHz") << 0 << 2048 << 36000.0 << "4,4,4,3,3,3,3,3";
    QTest::newRow("78 kHz") << 1 << 1024 << 72000.0 << "4,4,3,3,3,3,3,3";
    QTest::newRow("156 kHz") << 2 << 512 << 144000.0 << "8,6,6,6,3,3,3,3";
    QTest::newRow("312 kHz") << 3 << 256 << 288000.0 << "9,9,9,9,9,9,9,9";
}

void tst_kalyx2_caps::rateTables()
{
    QFETCH(int, index);
    QFETCH(int, divider);
    QFETCH(double, span);
    QFETCH(QString, delays);

    const double rate = kalyx2::sampleRateList.at(index);
    QCOMPARE(rate, 80e6 / divider);
    QCOMPARE(kalyx2::sampleRateSpList.at(index), span);
    // The usable span is a fixed share of the rate at every index: 36000 / 39062.5 = 0.9216 and
    // 288000 / 312500 = 0.9216. A new rate needs a span that keeps this ratio.
    QCOMPARE(kalyx2::sampleRateSpList.at(index) / rate, 0.9216);

    // The text tables are what the start command parses.
    bool ok = false;
    QCOMPARE(kalyx2::listSampleRate.at(index).toDouble(&ok), rate);
    QVERIFY(ok);
    // The ok flag is checked as well as the value because toInt returns 0 for unreadable text. At
    // index 0, and for the CIC gain at every index, 0 is also the expected number, so a broken
    // entry would otherwise pass.
    QCOMPARE(kalyx2::listDecimate.at(index).toInt(&ok, 10), index);
    QVERIFY(ok);
    // The cast is there because QCOMPARE wants both sides to have the same type. The numeric table
    // must agree with the text table checked above.
    QCOMPARE(kalyx2::decimateList.at(index), quint64(index));
    QCOMPARE(kalyx2::listCicGain.at(index).toInt(&ok, 10), 0);
    QVERIFY(ok);
    QCOMPARE(kalyx2::cicGainList.at(index), quint64(0));

    // Joining the delays into one string checks their values, order and count in a single
    // comparison, and a failure prints the whole table.
    QStringList got;
    for (quint32 d : kalyx2::timeDelayTable(index))
        got << QString::number(d);
    QCOMPARE(got.join(','), delays);

    FunctionsKalyx2 functions;
    QCOMPARE(functions.sampleRates().at(index), rate);
    QCOMPARE(functions.sampleRates().size(), kalyx2::sampleRateCount);
    QCOMPARE(functions.preamps(), kalyx2::listPreamp);
}

void tst_kalyx2_caps::delayTableOutOfRange_data()
{
    QTest::addColumn<int>("index");
    // -1 and 4 are the nearest values on either side of the valid range 0 to 3.
    QTest::newRow("-1") << -1;
    QTest::newRow("4") << 4;
    QTest::newRow("1000") << 1000;
}

void tst_kalyx2_caps::delayTableOutOfRange()
{
    QFETCH(int, index);
    // Compares addresses, not contents: an index out of range must yield a reference to the 39 kHz
    // table itself, and an equal copy would fail.
    QCOMPARE(&kalyx2::timeDelayTable(index), &kalyx2::timeDelay39kHz);
}

void tst_kalyx2_caps::sampleRateChange_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("hide");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("panRx");
    QTest::addColumn<double>("panTx");

    // Hiding the slopes swaps the full rate for the usable span in the pan rates only. At index 2
    // the RX pan rate goes from 156250 to 144000, while the sample rate stays 156250. The TX pan
    // rate follows the flag but not the index: it keeps the index 0 values, 36000 hidden or
    // 39062.5 shown.
    QTest::newRow("2, slopes hidden") << 2 << true << true << 156250.0 << 144000.0 << 36000.0;
    QTest::newRow("2, slopes shown") << 2 << false << true << 156250.0 << 156250.0 << 39062.5;
    QTest::newRow("3, slopes hidden") << 3 << true << true << 312500.0 << 288000.0 << 36000.0;
    QTest::newRow("0, slopes shown") << 0 << false << true << 39062.5 << 39062.5 << 39062.5;
    // Refused: the values of a fresh object stay.
    QTest::newRow("-1 refused") << -1 << false << false << 39062.5 << 36000.0 << 36000.0;
    QTest::newRow("4 refused") << 4 << true << false << 39062.5 << 36000.0 << 36000.0;
}

void tst_kalyx2_caps::sampleRateChange()
{
    QFETCH(int, index);
    QFETCH(bool, hide);
    QFETCH(bool, accepted);
    QFETCH(double, rate);
    QFETCH(double, panRx);
    QFETCH(double, panTx);

    FunctionsKalyx2 f;
    QCOMPARE(f.setSampleRateIndex(index, hide), accepted);
    QCOMPARE(f.getCurrentSampleRateRX(), rate);
    // The full TX rate is expected to follow the chosen index just like RX; only the TX pan rate
    // stays at the lowest setting.
    QCOMPARE(f.getCurrentSampleRateTX(), rate);
    QCOMPARE(f.getCurrentPanSampleRateRX(), panRx);
    QCOMPARE(f.getCurrentPanSampleRateTX(), panTx);
}

void tst_kalyx2_caps::queries_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<QString>("expected");

    // DRM has a single filter, and its name is returned for any filter number, so 5 and 20 both
    // give "10K". Other modes answer an out-of-range number with an empty name, as USB does for 9,
    // the first number past its last filter.
    QTest::newRow("filterName DRM 5") << "filterName" << int(M::DRM) << 5 << "10K";
    QTest::newRow("filterName DRM 20") << "filterName" << int(M::DRM) << 20 << "10K";
    QTest::newRow("filterName USB 9") << "filterName" << int(M::USB) << 9 << "";
    QTest::newRow("filterName mode 11") << "filterName" << 11 << 0 << "";
    QTest::newRow("filterName DIGL 4") << "filterName" << int(M::DIGL) << 4 << "2.7K";
    QTest::newRow("filterName WFM 0") << "filterName" << int(M::WFM) << 0 << "50K";
    QTest::newRow("listFilterNum LSB 0") << "listFilterNum" << int(M::LSB) << 0 << "-1800/-70";
    QTest::newRow("listFilterNum CW 8") << "listFilterNum" << int(M::CW) << 8 << "-600/600";
    QTest::newRow("listFilterNum DIGU 8") << "listFilterNum" << int(M::DIGU) << 8 << "70/3500";
    QTest::newRow("listFilterNum NFM 3") << "listFilterNum" << int(M::NFM) << 3 << "-2500/2500";
    // Past the end of the table, or for a mode number without an entry, the range is 0/0. Since
    // real filters have low < high, this cannot be confused with one.
    QTest::newRow("listFilterNum beyond the table") << "listFilterNum" << int(M::USB) << 9 << "0/0";
    QTest::newRow("listFilterNum mode 11") << "listFilterNum" << 11 << 0 << "0/0";
    // An unknown mode gets the same wide limits as WFM, unlike listFilterNum, which answers 0/0
    // for one.
    QTest::newRow("filterLimits mode 12") << "filterLimits" << 12 << 0 << "-156000/156000";
    QTest::newRow("filterLimits USB") << "filterLimits" << int(M::USB) << 0 << "0/10000";
    QTest::newRow("filterLimits DIGL") << "filterLimits" << int(M::DIGL) << 0 << "-15000/0";
    QTest::newRow("filterLimits WFM") << "filterLimits" << int(M::WFM) << 0 << "-156000/156000";
    // The rows sit on both ends of each range, so a shifted boundary shows up: 0 to 4 give LSB
    // (3), 5 to 8 give USB (4), 9 to 12 give NFM (6), and 13 gives AM (0).
    QTest::newRow("defaultMode 0") << "defaultMode" << 0 << 0 << "3";
    QTest::newRow("defaultMode 4") << "defaultMode" << 4 << 0 << "3";
    QTest::newRow("defaultMode 5") << "defaultMode" << 5 << 0 << "4";
    QTest::newRow("defaultMode 8") << "defaultMode" << 8 << 0 << "4";
    QTest::newRow("defaultMode 9") << "defaultMode" << 9 << 0 << "6";
    QTest::newRow("defaultMode 12") << "defaultMode" << 12 << 0 << "6";
    QTest::newRow("defaultMode 13") << "defaultMode" << 13 << 0 << "0";
    QTest::newRow("defaultAgcMode AM") << "defaultAgcMode" << 0 << 0 << "1";
    QTest::newRow("defaultAgcMode CW") << "defaultAgcMode" << int(M::CW) << 0 << "4";
    QTest::newRow("defaultAgcMode DIGU") << "defaultAgcMode" << int(M::DIGU) << 0 << "2";
    QTest::newRow("defaultAgcMode NFM") << "defaultAgcMode" << int(M::NFM) << 0 << "1";
    QTest::newRow("defaultAgcMode 40") << "defaultAgcMode" << 40 << 0 << "1";
    QTest::newRow("defaultFilterId SAM") << "defaultFilterId" << int(M::SAM) << 0 << "3";
    QTest::newRow("defaultFilterId LSB") << "defaultFilterId" << int(M::LSB) << 0 << "6";
    QTest::newRow("defaultFilterId CW") << "defaultFilterId" << int(M::CW) << 0 << "1";
    QTest::newRow("defaultFilterId WFM") << "defaultFilterId" << int(M::WFM) << 0 << "0";
    QTest::newRow("defaultFilterId 9+") << "defaultFilterId" << 11 << 0 << "0";
    QTest::newRow("filterNum DRM") << "filterNum" << int(M::DRM) << 0 << "1";
    QTest::newRow("filterNum WFM") << "filterNum" << int(M::WFM) << 0 << "9";
    QTest::newRow("symmetric LSB") << "isSimmetricFilter" << int(M::LSB) << 0 << "0";
    QTest::newRow("symmetric DRM") << "isSimmetricFilter" << int(M::DRM) << 0 << "1";
    QTest::newRow("symmetric mode 11") << "isSimmetricFilter" << 11 << 0 << "0";
    QTest::newRow("lock DRM") << "isLockFilter" << int(M::DRM) << 0 << "1";
    QTest::newRow("lock WFM") << "isLockFilter" << int(M::WFM) << 0 << "0";
    QTest::newRow("variable DRM") << "isEnableVaribleFilter" << int(M::DRM) << 0 << "0";
    QTest::newRow("variable CW") << "isEnableVaribleFilter" << int(M::CW) << 0 << "1";
    QTest::newRow("mic in CW") << "isMicVisible" << int(M::CW) << 0 << "0";
    QTest::newRow("mic in DIGU") << "isMicVisible" << int(M::DIGU) << 0 << "1";
    // Here a is the attenuator and b the amplifier. The four combinations cover indices 0 to 3,
    // and the index with both off is 2, not 0.
    QTest::newRow("preamp att") << "getPreampIndex" << 1 << 0 << "0";
    QTest::newRow("preamp att+amp") << "getPreampIndex" << 1 << 1 << "1";
    QTest::newRow("preamp none") << "getPreampIndex" << 0 << 0 << "2";
    QTest::newRow("preamp amp") << "getPreampIndex" << 0 << 1 << "3";
    QTest::newRow("att/amp of 7") << "getAttAmpFromIndex" << 7 << 0 << "0/0";
    QTest::newRow("att/amp of -1") << "getAttAmpFromIndex" << -1 << 0 << "0/0";
    // The list order is not the numeric order: WFM (9) comes before DIGL (7) and DIGU (8). Code
    // that uses a list position as a mode number would pick the wrong mode from there on.
    QTest::newRow("modes in order") << "listModes" << 0 << 0
                                    << "AM:0 SAM:1 DSB:2 LSB:3 USB:4 CW:5 NFM:6 WFM:9 DIGL:7 DIGU:8 DRM:10";
    QTest::newRow("microphones") << "listMicrophones" << 0 << 0 << "0:Mic 1 1:Mic 2 2:Mic PC";
    QTest::newRow("AGC") << "listAgc" << 0 << 0 << "Off Long Slow Med Fast User";
    // The device is built with the 40 m and 20 m test bands, and they must not show up here:
    // listBands reports the general range only.
    QTest::newRow("general band") << "listBands" << 0 << 0 << "RF:0-160000000";
    // Groups are split by "|" in the order RX HF, TX HF, RX VHF, TX VHF, RX UHF, TX UHF. The two
    // UHF lists are empty, hence the trailing "||". The switch counts in the next row, 3 3 2 2,
    // equal the lengths of the first four groups.
    QTest::newRow("antennas") << "antennas" << 0 << 0 << "A2,A3,ADC|A2,A3,DAC|A1,ADC|A1,DAC||";
    QTest::newRow("antenna switch counts") << "antennaCounts" << 0 << 0 << "3 3 2 2";
    QTest::newRow("channels") << "channels" << 0 << 0 << "rx 2 tx 1";
}

void tst_kalyx2_caps::queries()
{
    QFETCH(QString, query);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(QString, expected);

    using Q = std::function<QString(FunctionsKalyx2&, int, int)>;
    // A plain cast lets rows pass numbers that are no mode, such as 11, to reach the fallback
    // answers.
    const auto mode = [](int v) { return static_cast<M::Mode>(v); };
    // Maps the query name of a row to the call it makes, with every answer turned into text. A new
    // query needs an entry here as well as its rows. The local int b hides the helper function b,
    // which is why the lambdas write ::b.
    const std::map<QString, Q> dispatch = {
        {"filterName", [&](FunctionsKalyx2& f, int x, int y) { return f.filterName(mode(x), uint(y)); }},
        {"listFilterNum", [&](FunctionsKalyx2& f, int x, int y) { return pair(f.listFilterNum(mode(x), uint(y))); }},
        {"filterLimits", [&](FunctionsKalyx2& f, int x, int) { return pair(f.filterLimits(mode(x))); }},
        {"defaultMode", [](FunctionsKalyx2& f, int x, int) { return QString::number(f.defaultMode(uint(x))); }},
        {"defaultAgcMode", [](FunctionsKalyx2& f, int x, int) { return QString::number(f.defaultAgcMode(uint(x))); }},
        {"defaultFilterId", [&](FunctionsKalyx2& f, int x, int) { return QString::number(f.defaultFilterId(mode(x))); }},
        {"filterNum", [&](FunctionsKalyx2& f, int x, int) { return QString::number(f.filterNum(mode(x))); }},
        {"isSimmetricFilter", [&](FunctionsKalyx2& f, int x, int) { return ::b(f.isSimmetricFilter(mode(x))); }},
        {"isLockFilter", [&](FunctionsKalyx2& f, int x, int) { return ::b(f.isLockFilter(mode(x))); }},
        {"isEnableVaribleFilter", [&](FunctionsKalyx2& f, int x, int) { return ::b(f.isEnableVaribleFilter(mode(x))); }},
        {"isMicVisible", [&](FunctionsKalyx2& f, int x, int) { return ::b(f.isMicVisible(mode(x))); }},
        {"getPreampIndex", [](FunctionsKalyx2& f, int x, int y) { return QString::number(f.getPreampIndex(x, y)); }},
        {"getAttAmpFromIndex", [](FunctionsKalyx2& f, int x, int) {
             // Both start as true so that the expected "0/0" for indices 7 and -1 proves the call
             // wrote false, rather than leaving the outputs alone.
             bool att = true, amp = true;
             f.getAttAmpFromIndex(x, &att, &amp);
             return ::b(att) + "/" + ::b(amp);
         }},
        {"listModes", [](FunctionsKalyx2& f, int, int) {
             QStringList out;
             for (const auto& m : f.listModes())
                 out << QString("%1:%2").arg(m.name).arg(int(m.mode));
             return out.join(' ');
         }},
        {"listMicrophones", [](FunctionsKalyx2& f, int, int) {
             QStringList out;
             for (const auto& m : f.listMicrophones())
                 out << QString("%1:%2").arg(m.id).arg(m.name);
             return out.join(' ');
         }},
        {"listAgc", [](FunctionsKalyx2& f, int, int) { return f.listAgc().join(' '); }},
        {"listBands", [](FunctionsKalyx2& f, int, int) {
             QStringList out;
             for (const auto& g : f.listBands())
                 out << QString("%1:%2-%3").arg(g.name).arg(g.begin).arg(g.end);
             return out.join(' ');
         }},
        {"antennas", [](FunctionsKalyx2& f, int, int) {
             return QStringList{f.antRxHf().join(','), f.antTxHf().join(','), f.antRxVHf().join(','),
                                f.antTxVHf().join(','), f.antRxUHf().join(','), f.antTxUHf().join(',')}
                 .join('|');
         }},
        {"antennaCounts", [](FunctionsKalyx2& f, int, int) {
             return QString("%1 %2 %3 %4").arg(f.rxAntSwCount()).arg(f.txAntSwCount())
                 .arg(f.rxVhfAntSwCount()).arg(f.txVhfAntSwCount());
         }},
        {"channels", [](FunctionsKalyx2& f, int, int) {
             return QString("rx %1 tx %2").arg(f.rxMaxChannel()).arg(f.txMaxChannel());
         }},
    };

    FunctionsKalyx2 functions(testBands());
    const auto it = dispatch.find(query);
    // A mistyped query name in a row stops here and prints that name; without this check the next
    // line would dereference the end iterator.
    QVERIFY2(it != dispatch.end(), qPrintable(query));
    QCOMPARE(it->second(functions, a, b), expected);
}

// Every filter of every mode: low edge below the high edge, inside the
// mode's limits, symmetric where the mode says so, and its name telling its
// bandwidth (symmetric modes) or its outer edge (sideband modes).
void tst_kalyx2_caps::filterTable()
{
    FunctionsKalyx2 f;
    QCOMPARE(f.maxFilterNum(), 9);
    // Modes 0 to 10 run from AM to DRM without a gap, the same eleven that listModes reports.
    for (int m = 0; m <= 10; ++m) {
        const auto mode = static_cast<M::Mode>(m);
        const auto limits = f.filterLimits(mode);
        for (int i = 0; i < f.filterNum(mode); ++i) {
            // The table is walked in loops instead of data rows, so this text tells which mode and
            // filter a failed QVERIFY2 belongs to.
            const QString where = QString("mode %1 filter %2").arg(m).arg(i);
            const auto band = f.listFilterNum(mode, uint(i));
            const QString name = f.filterName(mode, uint(i));
            QVERIFY2(band.low < band.high, qPrintable(where));
            QVERIFY2(band.low >= limits.low && band.high <= limits.high, qPrintable(where));
            if (f.isSimmetricFilter(mode)) {
                QCOMPARE(band.low, -band.high);
                // Symmetric filters are named after their full width: the DRM filter "10K" has to
                // reach from -5000 to 5000.
                QCOMPARE(widthFromName(name), band.high - band.low);
            } else {
                // Sideband filters are named after the edge farther from the carrier, not after
                // their width. LSB filter 0 spans -1800 to -70, so its name must read as 1800
                // although it is 1730 Hz wide. Taking absolute values makes the rule work for both
                // sidebands.
                const double outer = std::max(std::abs(band.low), std::abs(band.high));
                QCOMPARE(widthFromName(name), outer);
            }
            // Within a mode the filters must be ordered from narrow to wide; the first has no
            // predecessor to compare with.
            if (i > 0 && mode != M::DRM)
                QVERIFY2(band.high - band.low > f.listFilterNum(mode, uint(i - 1)).high
                             - f.listFilterNum(mode, uint(i - 1)).low,
                         qPrintable(where + " is not wider than the one before"));
        }
        // The default has to be usable as an index into the filters of the same mode, so
        // shortening a mode's table can require a new default.
        const int id = f.defaultFilterId(mode);
        QVERIFY(id >= 0 && id < f.filterNum(mode));
    }
}

void tst_kalyx2_caps::preampRoundTrip()
{
    FunctionsKalyx2 f;
    // Checks that index to switches and back is lossless for every listed preamp entry, so no two
    // indices may share an attenuator and amplifier setting.
    for (int i = 0; i < f.preamps().size(); ++i) {
        bool att = false;
        bool amp = false;
        f.getAttAmpFromIndex(i, &att, &amp);
        QCOMPARE(f.getPreampIndex(att, amp), i);
    }
    QCOMPARE(f.preamps().at(f.defaultPreamp()), QString("0dB"));

    // Null outputs are skipped; the other one is still written.
    bool amp = false;
    // Index 3 is used because it turns the amplifier on, which differs from the starting false.
    // Index 0 does the same for the attenuator below.
    f.getAttAmpFromIndex(3, nullptr, &amp);
    QCOMPARE(amp, true);
    bool att = false;
    f.getAttAmpFromIndex(0, &att, nullptr);
    QCOMPARE(att, true);
    // With both outputs null there is nothing to compare; the call only has to return.
    f.getAttAmpFromIndex(1, nullptr, nullptr);
}

void tst_kalyx2_caps::bandLookup_data()
{
    QTest::addColumn<bool>("empty");
    QTest::addColumn<double>("freq");
    QTest::addColumn<int>("expected");

    QTest::newRow("40 m begin") << false << 7000000.0 << 0;
    QTest::newRow("40 m end") << false << 7200000.0 << 0;
    // The half hertz matters: cut to an integer, 7200000.5 would become 7200000 and fall inside
    // the band. In the same way 6999999.9 would match if it were rounded up.
    QTest::newRow("just above 40 m") << false << 7200000.5 << 2;
    QTest::newRow("just below 40 m") << false << 6999999.9 << 2;
    QTest::newRow("20 m begin") << false << 14000000.0 << 1;
    QTest::newRow("20 m end") << false << 14350000.0 << 1;
    QTest::newRow("0 Hz") << false << 0.0 << 2;
    QTest::newRow("negative") << false << -5.0 << 2;
    // With no bands the answer is 0, which is again the list size and not a match with a first
    // band. Callers have to compare the result with the size before using it as an index.
    QTest::newRow("empty list") << true << 7100000.0 << 0;
}

void tst_kalyx2_caps::bandLookup()
{
    QFETCH(bool, empty);
    QFETCH(double, freq);
    QFETCH(int, expected);

    FunctionsKalyx2 f(empty ? QList<M::AmatureBand>() : testBands());
    QCOMPARE(f.getBandFromFreq(freq), expected);
}

void tst_kalyx2_caps::bandsFromPlan()
{
    FakePlan plan;
    // 13 stands before 12 so that the 0.7M band must be skipped and the walk continued; stopping
    // at it would lose 2M. It is marked available, so it is left out for a reason other than that
    // flag, while 60M drops out because of it.
    plan.list = {0, 1, 2, 13, 12};
    plan.info[0] = {true, 1810000, 2000000, "160M"};
    plan.info[1] = {true, 3500000, 3800000, "80M"};
    plan.info[2] = {false, 5351500, 5366500, "60M"};
    plan.info[13] = {true, 430000000, 440000000, "0.7M"};
    plan.info[12] = {true, 144000000, 146000000, "2M"};

    const auto list = FunctionsKalyx2::amatureBandsFrom(plan);
    QStringList got;
    for (const auto& e : list)
        got << QString("%1:%2-%3").arg(e.name).arg(e.begin).arg(e.end);
    QCOMPARE(got.join(' '), QString("160M:1810000-2000000 80M:3500000-3800000 2M:144000000-146000000"));

    FunctionsKalyx2 f(list);
    QCOMPARE(f.listAmatureBands().size(), 3);
    // The result is a position in the filtered list, not a plan id: 2M has id 12 but is found at
    // 2. 435 MHz lies in the dropped band and gives 3, the size of the list.
    QCOMPARE(f.getBandFromFreq(145000000.0), 2);
    QCOMPARE(f.getBandFromFreq(435000000.0), 3);
}

// The program's own band plan: 160 m up to 2 m, never 70 cm.
void tst_kalyx2_caps::bandsFromRegion()
{
    // Creates the settings directory, with any missing parents, before the plan is constructed. An
    // existing directory is no error.
    QDir().mkpath(Common::settingsPath());
    AmateurRegion plan;
    const auto list = FunctionsKalyx2::amatureBandsFrom(plan);
    QVERIFY(list.size() >= 10);
    QCOMPARE(list.first().name, QString("160M"));
    QCOMPARE(list.last().name, QString("2M"));
    // Starting from 0 also requires the first band to begin above 0 Hz. The strict comparison in
    // the loop demands ascending bands that do not even touch; as both edges count as inside, a
    // shared edge would belong to two bands.
    quint64 previousEnd = 0;
    for (const auto& e : list) {
        QVERIFY(e.name != "0.7M");
        QVERIFY2(e.begin < e.end, qPrintable(e.name));
        QVERIFY2(e.begin > previousEnd, qPrintable(e.name));
        previousEnd = e.end;
    }
    FunctionsKalyx2 f(list);
    const int b20 = f.getBandFromFreq(14100000.0);
    // Rules out the no-match answer first, because QList::at must not be called with an index
    // equal to the size.
    QVERIFY(b20 < list.size());
    QCOMPARE(list.at(b20).name, QString("20M"));
    QCOMPARE(f.getBandFromFreq(435000000.0), list.size());
}

// Supplies a main that runs the slots under QCoreApplication, so no display is needed. The moc
// include that follows is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_kalyx2_caps)
#include "tst_kalyx2_caps.moc"
