// The panorama's model: the tuning hub's messages, calls and signals per
// pass; the frequency setters; receive and transmit intake; the S-meter
// report; the glides of the tick; notches; stations; settings and options.
#include "PanoramaHost.h"

#include "DbmToRgb.h"
#include "Panorama.h"
#include "PanoramaOptions.h"
#include "SMeter.h"
#include "SpotServer.h"
#include "TciManager.h"
#include "tarvOptions.h"
#include "ui_PanoramaOptions.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// An unreadable or absent file gives the same empty array as an empty one. settingsRead relies on
// that for the rows that store nothing: the file may not exist before or after the read, and the
// two byte arrays still compare equal.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

using Frame = std::tuple<float*, float*, unsigned long>;
using TxFrame = std::tuple<float*, float*, size_t>;

// A frame whose levels differ from point to point (-150 .. -54 dBm).
std::vector<float> ramp(int n, int seed = 0)
{
    // 37 and 97 share no factor, so 97 points in a row take 97 different levels before the pattern
    // repeats. With seed 0 the first points are -150, -113, -76 and -136. The levels are whole
    // numbers, which a float holds exactly, so the tests may compare results for equality instead
    // of with a tolerance. A different seed shifts the pattern, which keeps two frames of one test
    // apart.
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = -150.0f + float((i * 37 + seed * 11) % 97);
    return v;
}

// The reference pairing: neighbours merged by their maximum, an odd last
// point kept, until at most 8192 points are left.
std::vector<float> paired(std::vector<float> v)
{
    // The loop repeats whole pairings until the length fits: 40000 points go through 20000 and
    // 10000 to 5000, while 8192 points are returned untouched.
    while (v.size() > 8192) {
        // Rounding the half up leaves room for an odd last point. 8193 points give 4097, and the
        // last of them has no partner, so the test on 2 * k + 1 keeps it from reading past the
        // end.
        std::vector<float> next((v.size() + 1) / 2);
        for (size_t k = 0; k < next.size(); ++k)
            next[k] = (2 * k + 1 < v.size()) ? std::max(v[2 * k], v[2 * k + 1]) : v[2 * k];
        v.swap(next);
    }
    return v;
}

// The tuple carries bare pointers and a single count, taken from the first array. The second array
// must therefore hold at least as many points as the first. The vectors are taken as non-const
// references because the tuple's pointers are to mutable floats.
void feedRx(Panorama& p, std::vector<float>& a, std::vector<float>& b)
{
    p.setRxSpectrum(Frame(a.data(), b.data(), (unsigned long)a.size()));
}

// The baseline of the hub rows: centre 7.000 MHz, channel A at +1 kHz,
// channel B at 7.005 MHz, all sent.
void baseline(PanoramaHost& h)
{
    // Channel A is set as an offset from the centre and channel B as an absolute frequency, so a
    // later move of the centre carries A along and leaves B where it is. The pass marks all this
    // as sent, and the clear drops its records, so a row starts with nothing pending.
    h.pan().setCenterFreq(7000000);
    h.pan().setFilterAFreq(1000);
    h.pan().setVfoB(7005000);
    h.pan().updateFreq();
    h.clear();
}

// A value names one branch of act() and the row of hub_data() that expects its outcome. The rows
// carry it as an int, since that is a column type QTest knows without any registration.
enum Scenario {
    CentreOnly,
    ChannelAOnly,
    ChannelBOnly,
    TxViewCentre,
    SpectToggle,
    RitSetAndSwitched,
    RitTruncated,
    XitSetAndSwitched,
    FilterEdges,
    FilterSubHertz,
    Notches,
    NotchTwice,
    NotchOutsideTable,
    CentreAndNotch,
    NotchMarkedWhileReporting,
    CentreBelowZero,
    ChannelBAfterCentreBelowZero,
    NothingChanged
};

// Applies one change and normally leaves it pending, because hub() runs the pass that is measured.
// Two branches run a pass of their own and clear the records, so that their preparation does not
// show up in the expected lines.
void act(PanoramaHost& h, int scenario)
{
    Panorama& p = h.pan();
    switch (scenario) {
    // With the centre at 7010000 Hz and channel B fixed at 7005000 Hz, B's offset becomes -5000
    // and has to be sent again. Channel A keeps its +1000 Hz offset, so no offset goes out for it,
    // but its absolute frequency is now 7011000.
    case CentreOnly: p.setCenterFreq(7010000); break;
    case ChannelAOnly: p.setFilterAFreq(2500); break;
    case ChannelBOnly: p.setVfoB(7007000); break;
    case TxViewCentre:
        p.setTxEnable(true);
        p.setCenterFreq(7010000);
        break;
    case SpectToggle: p.setSpect(true); break;
    case RitSetAndSwitched:
        p.setRit(0, 1234);
        p.setRitEnable(0, true);
        break;
    case RitTruncated:
        // Switching RIT on is sent and cleared first. What remains is the offset alone: -0.7 Hz
        // differs from the 0 already sent, so a message goes out, and its whole-hertz value is 0.
        p.setRitEnable(0, true);
        p.updateFreq();
        h.clear();
        p.setRit(0, -0.7);
        break;
    case XitSetAndSwitched:
        p.setXit(0, 250);
        p.setXitEnable(0, true);
        break;
    // The third argument leaves the new edges for the pass to report: the row expects "band 100
    // 2800" there. bandFilter() calls the setter without it, and then the pass stays silent.
    case FilterEdges: p.setBandFilterAFreq(100, 2800, true); break;
    case FilterSubHertz:
        // The TCI state already holds the whole-hertz edges, so nothing
        // echoes back into filter A before the pass.
        TciManager::instance().trxState().setRxFilter(0, -2, 2800);
        p.setBandFilterAFreq(-2.5, 2800, true);
        break;
    case Notches:
        // Marked in the opposite order: the pass reports them by index.
        p.setNotchFilterEnable(5, true);
        p.setNotchFilterFrequency(5, 7074000);
        p.setNotchFilterWidth(5, 100.5);
        p.setNotchFilterEnable(2, true);
        p.setNotchFilterFrequency(2, 7001500);
        p.setNotchFilterWidth(2, 250);
        p.markNotchChanged(5);
        p.markNotchChanged(2);
        break;
    // A mark is a state of the index and not an entry in a queue, so two marks before a pass make
    // one report. The frequency 0 and width 2 expected there are what an untouched notch holds.
    case NotchTwice:
        p.markNotchChanged(3);
        p.markNotchChanged(3);
        break;
    // The table has eight notches, 0 to 7, so 8 is the first index outside it.
    case NotchOutsideTable: p.markNotchChanged(8); break;
    // The notch is changed before the centre, yet the row expects its report after the centre's
    // messages: the order within a pass does not follow the order of the setters.
    case CentreAndNotch:
        p.setNotchFilterFrequency(1, 7003000);
        p.markNotchChanged(1);
        p.setCenterFreq(7010000);
        break;
    case NotchMarkedWhileReporting:
        // The editor's answer to notch 1 changes notch 6 within the pass.
        QObject::connect(&p, &Panorama::notchFilterChanged, &p, [&p](size_t index, bool, double, double) {
            // The test on the index stops the chain. Without it the report of notch 6 would mark
            // notch 6 again, and there would always be another report to make. The handler runs
            // directly inside the emit, since the panorama is both sender and context.
            if (index == 1)
                p.markNotchChanged(6);
        });
        p.markNotchChanged(1);
        break;
    // The limits have to come before the centre, because it is setCenterFreq that applies them
    // here; setLimits by itself does not move the centre. Channel B stays at 7005000 Hz, so its
    // offset from -24000 Hz is 7029000.
    case CentreBelowZero:
        // Limits narrower than the span put the centre at -24 kHz.
        p.setLimits(0, 0);
        p.setCenterFreq(1500000);
        break;
    // The centre's own messages are sent and cleared first, which leaves channel B's change alone:
    // 7007000 - (-24000) gives the offset 7031000 that the row expects.
    case ChannelBAfterCentreBelowZero:
        p.setLimits(0, 0);
        p.setCenterFreq(1500000);
        p.updateFreq();
        h.clear();
        p.setVfoB(7007000);
        break;
    case NothingChanged: break;
    }
}

} // namespace

// QtTest runs the private slots as test functions, feeds one named x from the rows of x_data, and
// calls initTestCase before them. The tests build their own PanoramaHost, but the TCI state and
// the spot store are process-wide and outlive it, so what a test leaves there can be seen by the
// next one.
class TestPanoramaModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void freshPanorama();
    void hub_data();
    void hub();
    void hubSpectStopsAfterToggle();

    void centreClamp_data();
    void centreClamp();
    void filterAClamp_data();
    void filterAClamp();
    void vfoA_data();
    void vfoA();
    void ritXitClamp_data();
    void ritXitClamp();
    void roundFreq_data();
    void roundFreq();
    void bandFilter();
    void stepIndex_data();
    void stepIndex();
    void sampleRateRecentres();
    void tciUpdates();
    void filterRequests_data();
    void filterRequests();

    void noiseLevel();
    void longFrames_data();
    void longFrames();
    void twoFramesMaxHeld();
    void heldWaterfallFeedsNothing();

    void txLine_data();
    void txLine();
    void txStopInTxMode();
    void raportSmoothing();
    void raportVhf_data();
    void raportVhf();
    void raportTextOfReading_data();
    void raportTextOfReading();
    void raportOtherChannel();

    void dbmGlide_data();
    void dbmGlide();
    void zoomGlide();
    void autoLevels();
    void centreHeldWithinLimits_data();
    void centreHeldWithinLimits();
    void flingPinnedAtALimit_data();
    void flingPinnedAtALimit();
    void spotAgeing();

    void notchSelection();
    void notchRequests();
    void notchEditorSetters();
    void notchColours();

    void stations();
    void settingsRead_data();
    void settingsRead();
    void settingsRoundTrip();
    void optionSetters();
    void optionConnections();
    void timersRestWithoutData();
    void spectrumWakesTheFrameTimer();
    void setterWakesTheHub();
    void hoverWakesTheEasing();

private:
    // Holds the INI files of the two settings tests. The directory and its contents are deleted
    // when the test object is destroyed, so nothing carries over to another run.
    QTemporaryDir m_dir;
};

void TestPanoramaModel::initTestCase()
{
    // A failure here makes QtTest skip the other tests, which is wanted, since the settings tests
    // could not write their files.
    QVERIFY(m_dir.isValid());
    // Applies to QSettings objects built without a format, which then use INI files instead of the
    // platform's native store. The settings tests below name the format themselves.
    QSettings::setDefaultFormat(QSettings::IniFormat);
}

// ---------------------------------------------------------------- hub

void TestPanoramaModel::freshPanorama()
{
    PanoramaHost h;
    Panorama& p = h.pan();
    QCOMPARE(p.centerFreq(), 1800000.0);
    QCOMPARE(p.filterAFreqCurrent(), 0.0);
    // Frequencies and filter edges are held internally in tenths of a hertz, so 15000000 is 1.5
    // MHz. The getters that return double, such as centerFreq() and FilterAFreq(), give hertz.
    QCOMPARE(p.filterB().freq.value, std::int64_t(15000000));
    double lo = 0, hi = 0;
    p.FilterAFreq(lo, hi);
    QCOMPARE(lo, 50.0);
    QCOMPARE(hi, 3000.0);
    QCOMPARE(p.dbmOffset().value, 140.0f);
    QCOMPARE(p.dbmScale().value, 80.0f);
    QCOMPARE(p.zoomScale().value, 1.0f);
    QCOMPARE(p.sampleRate(), 48000.0);
    QCOMPARE(int(p.notches().size()), 8);
    QVERIFY(std::none_of(p.notches().begin(), p.notches().end(), [](const auto& n) { return n.enabled; }));
    QCOMPARE(p.gridStep(), 1u);
    QCOMPARE(p.objectName(), QStringLiteral("PanoramaGL"));
    int tciLow = 0, tciHigh = 0;
    QVERIFY(TciManager::instance().trxState().rxFilter(0, tciLow, tciHigh));
    QCOMPARE(tciLow, 50);
    QCOMPARE(tciHigh, 3000);

    // The first pass sends only channel B: 1.5 MHz against a sent copy of 0.
    p.updateFreq();
    // The message carries B's offset from the centre: 1500000 - 1800000 = -300000 Hz. The signal
    // beside it carries the absolute frequency.
    QCOMPARE(h.bus, QStringList{QStringLiteral("27 0 1 -300000")});
    QCOMPARE(h.own, QStringList{QStringLiteral("vfoB 1500000")});
    QVERIFY(h.hub.isEmpty());
    h.clear();
    // The first pass updated the sent copies, so the same values no longer count as changes and a
    // second pass has nothing to say.
    p.updateFreq();
    QVERIFY(h.bus.isEmpty());
    QVERIFY(h.own.isEmpty());
}

// The TCI column holds the state's signals: a VFO that the pass leaves
// where it was (channel B when only the centre moves) is announced by
// emitVfo and stays silent in the state.
void TestPanoramaModel::hub_data()
{
    // The four list columns match PanoramaHost's four records. They are expected line for line and
    // in order, so a row also fixes the sequence of the messages within a pass.
    QTest::addColumn<int>("scenario");
    QTest::addColumn<QStringList>("bus");
    QTest::addColumn<QStringList>("hub");
    QTest::addColumn<QStringList>("tci");
    QTest::addColumn<QStringList>("own");

    QTest::newRow("centre only") << int(CentreOnly)
        << QStringList{"20 0 7010000", "27 0 1 -5000"} << QStringList{"osc 0 7010000"}
        << QStringList{"dds 0 7010000", "if 0 1 -5000", "vfo 0 0 7011000"}
        << QStringList{"skimmer 0 7010000", "vfoA 7011000"};
    QTest::newRow("channel A only") << int(ChannelAOnly) << QStringList{"27 0 0 2500"}
        << QStringList{"if 0 2500"} << QStringList{"if 0 0 2500", "vfo 0 0 7002500"}
        << QStringList{"vfoA 7002500"};
    QTest::newRow("channel B only") << int(ChannelBOnly) << QStringList{"27 0 1 7000"} << QStringList{}
        << QStringList{"if 0 1 7000", "vfo 0 1 7007000"} << QStringList{"vfoB 7007000"};
    QTest::newRow("TX view: no VFO A signal") << int(TxViewCentre)
        << QStringList{"20 0 7010000", "27 0 1 -5000"} << QStringList{"osc 0 7010000"}
        << QStringList{"dds 0 7010000", "if 0 1 -5000", "vfo 0 0 7011000"}
        << QStringList{"skimmer 0 7010000"};
    // The toggle makes the pass send the centre and both channels although none of their
    // frequencies has moved. The TCI column is empty because the state already holds these values
    // and has no change to signal.
    QTest::newRow("spect toggled resends all") << int(SpectToggle)
        << QStringList{"20 0 7000000", "27 0 1 -7000000", "27 0 0 1000", "27 0 1 -7000000"}
        << QStringList{"if 0 1000"} << QStringList{}
        << QStringList{"skimmer 0 7000000", "vfoB 7005000", "vfoA 7001000"};
    QTest::newRow("RIT set and switched on") << int(RitSetAndSwitched)
        << QStringList{"54 0 0 0", "54 0 0 1234"} << QStringList{} << QStringList{}
        << QStringList{"rit 1234"};
    QTest::newRow("RIT -0.7 Hz truncates") << int(RitTruncated) << QStringList{"54 0 0 0"} << QStringList{}
        << QStringList{} << QStringList{"rit 0"};
    QTest::newRow("XIT set and switched on") << int(XitSetAndSwitched)
        << QStringList{"57 0 0 0", "57 0 0 250"} << QStringList{} << QStringList{}
        << QStringList{"xit 250"};
    QTest::newRow("filter edges") << int(FilterEdges) << QStringList{} << QStringList{"filter 0 100 2800"}
        << QStringList{} << QStringList{"band 100 2800"};
    // Two precisions meet here. The hub and the panorama's own signal keep the half hertz, while
    // the TCI state takes whole hertz and cuts toward zero, so -2.5 becomes -2 and not -3.
    QTest::newRow("filter edge -2.5 Hz goes to TCI as -2") << int(FilterSubHertz) << QStringList{}
        << QStringList{"filter 0 -2.5 2800"} << QStringList{} << QStringList{"band -2.5 2800"};
    QTest::newRow("two notches: by index, Hz and width in Hz") << int(Notches) << QStringList{}
        << QStringList{} << QStringList{} << QStringList{"notch 2 1 7001500 250", "notch 5 1 7074000 100.5"};
    QTest::newRow("a notch marked twice: one report") << int(NotchTwice) << QStringList{} << QStringList{}
        << QStringList{} << QStringList{"notch 3 0 0 2"};
    QTest::newRow("notch index outside the table: nothing") << int(NotchOutsideTable) << QStringList{}
        << QStringList{} << QStringList{} << QStringList{};
    QTest::newRow("centre and notch: the notch last") << int(CentreAndNotch)
        << QStringList{"20 0 7010000", "27 0 1 -5000"} << QStringList{"osc 0 7010000"}
        << QStringList{"dds 0 7010000", "if 0 1 -5000", "vfo 0 0 7011000"}
        << QStringList{"skimmer 0 7010000", "vfoA 7011000", "notch 1 0 7003000 2"};
    QTest::newRow("notch marked while reporting: same pass") << int(NotchMarkedWhileReporting)
        << QStringList{} << QStringList{} << QStringList{} << QStringList{"notch 1 0 0 2", "notch 6 0 0 2"};
    // The state refuses a centre below 0 Hz and keeps 7.000 MHz: a VFO of
    // that DDS and this view's IF is none of this view's, so none is
    // announced (the window would tune channel B to it, and round again).
    QTest::newRow("centre below 0 Hz: no VFO from the refused DDS") << int(CentreBelowZero)
        << QStringList{"20 0 -24000", "27 0 1 7029000"} << QStringList{"osc 0 -24000"}
        << QStringList{"if 0 1 7029000"} << QStringList{"skimmer 0 -24000", "vfoA -23000"};
    // The hub column is empty because channel A and the centre stand still; the hub records hold
    // lines for the centre, channel A and the filter.
    QTest::newRow("channel B after a centre below 0 Hz: no VFO B") << int(ChannelBAfterCentreBelowZero)
        << QStringList{"27 0 1 7031000"} << QStringList{} << QStringList{"if 0 1 7031000"}
        << QStringList{"vfoB 7007000"};
    QTest::newRow("nothing changed") << int(NothingChanged) << QStringList{} << QStringList{}
        << QStringList{} << QStringList{};
}

void TestPanoramaModel::hub()
{
    QFETCH(int, scenario);
    QFETCH(QStringList, bus);
    QFETCH(QStringList, hub);
    QFETCH(QStringList, tci);
    QFETCH(QStringList, own);
    PanoramaHost h;
    baseline(h);
    act(h, scenario);
    // Some setters announce a change at once, before any pass. Clearing between act() and the pass
    // keeps those lines out, so the lists below hold just what updateFreq() itself produced.
    h.clear();
    h.pan().updateFreq();
    const QString sep = QStringLiteral(" | ");
    // Joined into one string, a mismatch prints the whole sequence at once, and an additional or a
    // lost line fails the comparison as surely as a wrong one.
    QCOMPARE(h.bus.join(sep), bus.join(sep));
    QCOMPARE(h.hub.join(sep), hub.join(sep));
    QCOMPARE(h.tci.join(sep), tci.join(sep));
    QCOMPARE(h.own.join(sep), own.join(sep));
    int low = 0, high = 0;
    TciManager::instance().trxState().rxFilter(0, low, high);
    // For the two filter rows the TCI list is expected to be empty, so the edges held by the state
    // are read back directly. FilterSubHertz also shows that the pass leaves the whole-hertz value
    // in place.
    if (scenario == FilterEdges) {
        QCOMPARE(low, 100);
        QCOMPARE(high, 2800);
    } else if (scenario == FilterSubHertz) {
        QCOMPARE(low, -2);
        QCOMPARE(high, 2800);
    }
    // A second pass finds nothing new.
    h.clear();
    // The sent copies must match after a single pass. If one of them did not, for instance through
    // rounding, the same message would go out again on each pass.
    h.pan().updateFreq();
    QVERIFY(h.bus.isEmpty());
    QVERIFY(h.own.isEmpty());
}

void TestPanoramaModel::hubSpectStopsAfterToggle()
{
    // The toggle asks for a single resend. The first pass afterwards must fill the bus and the
    // second must leave it empty, otherwise the radio would be sent unchanged frequencies without
    // end.
    PanoramaHost h;
    baseline(h);
    h.pan().setSpect(true);
    h.pan().updateFreq();
    QVERIFY(!h.bus.isEmpty());
    QCOMPARE(h.pan().filterAFreq(), 0.0);
    h.clear();
    h.pan().updateFreq();
    QVERIFY(h.bus.isEmpty());
}

// ---------------------------------------------------------------- setters

void TestPanoramaModel::centreClamp_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("centre");
    // The view must not reach past the upper limit, so the centre stops half a span below it:
    // 160000000 - 24000 = 159976000 Hz. The last row shows that exactly this value is still
    // accepted as it is.
    QTest::newRow("above the limit") << 170000000.0 << 159976000.0;
    // The lower limit (0) stays right of the dB column: 45 of the host's
    // 640 px hide 3375 Hz of the 48 kHz span.
    QTest::newRow("below half a span less the dB column") << 1000.0 << 20625.0;
    QTest::newRow("inside") << 7074000.5 << 7074000.5;
    QTest::newRow("at the upper edge") << 159976000.0 << 159976000.0;
}

void TestPanoramaModel::centreClamp()
{
    QFETCH(double, value);
    QFETCH(double, centre);
    PanoramaHost h;
    h.pan().setCenterFreq(value);
    QCOMPARE(h.pan().centerFreq(), centre);
    QVERIFY(h.pan().isDirty());
}

void TestPanoramaModel::filterAClamp_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("offset");
    // The offset is held to half the 48 kHz span on either side of the centre, which keeps channel
    // A inside the view.
    QTest::newRow("30 kHz") << 30000.0 << 24000.0;
    QTest::newRow("-30 kHz") << -30000.0 << -24000.0;
    QTest::newRow("1.5 kHz") << 1500.0 << 1500.0;
}

void TestPanoramaModel::filterAClamp()
{
    QFETCH(double, value);
    QFETCH(double, offset);
    PanoramaHost h;
    h.pan().setFilterAFreq(value);
    QCOMPARE(h.pan().filterAFreqCurrent(), offset);
    // The getter of the sent offset follows at the hub's pass.
    h.pan().updateFreq();
    QCOMPARE(h.pan().filterAFreq(), offset);
}

void TestPanoramaModel::vfoA_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("state");
    QTest::addColumn<bool>("lockDds");
    QTest::addColumn<double>("centre");
    QTest::addColumn<double>("offset");
    // The first two rows ask for the same frequency and differ in the second argument alone. With
    // true the view stays and the offset takes the 10 kHz; with false the centre jumps to the
    // frequency and the offset goes to 0. Both give the same VFO A.
    QTest::newRow("inside, state: filter moves") << 7010000.0 << true << false << 7000000.0 << 10000.0;
    QTest::newRow("inside, no state: view re-centres") << 7010000.0 << false << false << 7010000.0 << 0.0;
    // 7.1 MHz lies 100 kHz from the centre, far beyond the 24 kHz an offset can cover. The centre
    // would have to move, which the lock forbids, so the request has no effect at all.
    QTest::newRow("outside, DDS locked: nothing") << 7100000.0 << false << true << 7000000.0 << 0.0;
    QTest::newRow("outside: view moves") << 7100000.0 << true << false << 7100000.0 << 0.0;
}

void TestPanoramaModel::vfoA()
{
    QFETCH(double, value);
    QFETCH(bool, state);
    QFETCH(bool, lockDds);
    QFETCH(double, centre);
    QFETCH(double, offset);
    PanoramaHost h;
    h.pan().setCenterFreq(7000000);
    h.pan().setLockDDS(lockDds);
    h.pan().setVfoA(value, state);
    QCOMPARE(h.pan().centerFreq(), centre);
    QCOMPARE(h.pan().filterAFreqCurrent(), offset);
}

void TestPanoramaModel::ritXitClamp_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("stored");
    // The stored values are tenths of a hertz, and the bound is 50 kHz. In a sideband mode the
    // filter's outer edge is taken off first: 50000 - 3000 = 47000 Hz, stored as 470000. LSB
    // mirrors this with its low edge, and AM gets the full 500000.
    QTest::newRow("USB, high edge 3 kHz") << int(DeviceFunctionsAbstract::USB) << 50.0 << 3000.0 << 60000.0 << 470000;
    QTest::newRow("AM") << int(DeviceFunctionsAbstract::AM) << 50.0 << 3000.0 << 60000.0 << 500000;
    QTest::newRow("LSB, low edge -3 kHz") << int(DeviceFunctionsAbstract::LSB) << -3000.0 << -50.0 << -60000.0
                                          << -470000;
    QTest::newRow("inside") << int(DeviceFunctionsAbstract::USB) << 50.0 << 3000.0 << -1234.5 << -12345;
    QTest::newRow("beyond 32 bits") << int(DeviceFunctionsAbstract::CW) << 50.0 << 3000.0 << 1e12 << -500000;
}

void TestPanoramaModel::ritXitClamp()
{
    QFETCH(int, mode);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(double, value);
    QFETCH(int, stored);
    PanoramaHost h;
    // The mode and the filter edges must be set before the offsets, because the bound applied by
    // setRit and setXit depends on both.
    h.pan().setMode(DeviceFunctionsAbstract::Mode(mode));
    h.pan().setBandFilterAFreq(low, high);
    h.pan().setRit(0, value);
    h.pan().setXit(0, value);
    QCOMPARE(h.pan().filterA().rit.value, stored);
    QCOMPARE(h.pan().filterA().xit.value, stored);
    // Channel B has no offsets of its own.
    h.pan().setRit(1, 10);
    QCOMPARE(h.pan().filterA().rit.value, stored);
}

void TestPanoramaModel::roundFreq_data()
{
    QTest::addColumn<double>("offset");
    QTest::addColumn<int>("step");
    QTest::addColumn<double>("rounded");
    // A remainder above half a step goes up: 1549.9 leaves 549.9, more than 500, and becomes 2000.
    // Exactly half goes down, so 1500 becomes 1000. A negative offset just loses its remainder, so
    // -1549.9 becomes -1000. A step of 0 must not be divided by, and the offset is kept.
    QTest::newRow("1549.9 Hz to 1 kHz") << 1549.9 << 1000 << 2000.0;
    QTest::newRow("-1549.9 Hz toward zero") << -1549.9 << 1000 << -1000.0;
    QTest::newRow("exact half rounds down") << 1500.0 << 1000 << 1000.0;
    QTest::newRow("step 0 keeps") << 1234.5 << 0 << 1234.5;
}

void TestPanoramaModel::roundFreq()
{
    QFETCH(double, offset);
    QFETCH(int, step);
    QFETCH(double, rounded);
    PanoramaHost h;
    h.pan().setFilterAFreq(offset);
    h.pan().setRoundFreq(0, step);
    QCOMPARE(h.pan().filterAFreqCurrent(), rounded);
}

void TestPanoramaModel::bandFilter()
{
    PanoramaHost h;
    // This pass sends what a fresh panorama still has pending, channel B. Without it the vfoB
    // signal would turn up in the later pass and break the check that the panorama's own list is
    // empty.
    h.pan().updateFreq();
    h.clear();
    // Edges given the wrong way round are ordered, not squeezed to 1 Hz.
    h.pan().setBandFilterAFreq(3000, 200);
    double lo = 0, hi = 0;
    h.pan().FilterAFreq(lo, hi);
    QCOMPARE(lo, 200.0);
    QCOMPARE(hi, 3000.0);
    // Both channels share one pair of filter edges: setting channel A's also sets B's, here 200 Hz
    // as 2000 tenths.
    QCOMPARE(h.pan().filterB().low.value, 2000);
    // Applied silently: the hub then sees nothing new.
    QCOMPARE(h.hub, QStringList{"filter 0 200 3000"});
    QCOMPARE(h.tci, QStringList{"filter 0 200 3000"});
    h.clear();
    h.pan().updateFreq();
    QVERIFY(h.own.isEmpty());
    QVERIFY(h.hub.isEmpty());
    // Edges are held to their limits.
    h.pan().setFilterALimits(-5000, 5000);
    h.pan().setBandFilterAFreq(-9000, 9000);
    h.pan().FilterAFreq(lo, hi);
    QCOMPARE(lo, -5000.0);
    QCOMPARE(hi, 5000.0);
    // The limits are themselves held to a range. 90 kHz comes back as 480000 tenths, which is 48
    // kHz, and like the edges the limits reach channel B too.
    h.pan().setFilterALimits(0, 90000);
    QCOMPARE(h.pan().filterA().lowLimit, 0);
    QCOMPARE(h.pan().filterB().highLimit, 480000);
}

void TestPanoramaModel::stepIndex_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("stored");
    QTest::addColumn<double>("centre");
    // Selecting a step also puts the centre on its grid: with 1 kHz, 7000550 becomes 7000000. The
    // other rows show when this must not happen: for an index outside 0 to 20, and for the index
    // already selected, where even an uneven centre stays.
    QTest::newRow("1 kHz rounds the centre down") << 9 << 9 << 7000000.0;
    QTest::newRow("21 is ignored") << 21 << 0 << 7000550.0;
    QTest::newRow("-1 is ignored") << -1 << 0 << 7000550.0;
    QTest::newRow("the selected one changes nothing") << 0 << 0 << 7000550.0;
}

void TestPanoramaModel::stepIndex()
{
    QFETCH(int, index);
    QFETCH(int, stored);
    QFETCH(double, centre);
    PanoramaHost h;
    h.pan().setCenterFreq(7000550);
    h.pan().setStepFreqIndex(index);
    QCOMPARE(h.pan().stepIndex(), stored);
    QCOMPARE(h.pan().centerFreq(), centre);
    // The table holds tenths of a hertz, hence the factor 0.1. Using the stored index also covers
    // the rejected rows, where the step of index 0 must remain in force.
    QCOMPARE(h.pan().getCurrentStep(), double(PanoramaSteps::freqSteps()[size_t(stored)]) * 0.1);
    QCOMPARE(Panorama::getFreqStepList().size(), 21);
    QCOMPARE(Panorama::getFreqStepList().at(12), QStringLiteral("6.25 kHz"));
}

void TestPanoramaModel::sampleRateRecentres()
{
    PanoramaHost h;
    h.pan().setCenterFreq(7000000);
    h.pan().setFilterAFreq(5000);
    h.pan().updateFreq();
    h.pan().setSampleRate(192000);
    // The offset is folded into the centre: 7000000 + 5000 becomes the new centre and the offset
    // goes to 0. VFO A therefore stays on the same frequency while the span around it changes. The
    // span is in tenths, so 1920000 is 192 kHz.
    QCOMPARE(h.pan().centerFreq(), 7005000.0);
    QCOMPARE(h.pan().filterAFreqCurrent(), 0.0);
    QCOMPARE(h.pan().span(), std::int64_t(1920000));
    QCOMPARE(h.pan().zoomPos().target, std::int64_t(0));
}

void TestPanoramaModel::tciUpdates()
{
    PanoramaHost h;
    Kestrova::TciTrxState& s = TciManager::instance().trxState();
    h.pan().setCenterFreq(7000000);
    // Here the changes travel the other way, from the shared TCI state into the panorama. No pass
    // is needed, since the values are there as soon as the state's setter returns.
    s.setDdsFreq(0, 14250000);
    QCOMPARE(h.pan().centerFreq(), 14250000.0);
    s.setIfFreq(0, 0, -1200);
    QCOMPARE(h.pan().filterAFreqCurrent(), -1200.0);
    s.setIfFreq(0, 1, 3000);
    // Channel B is stored as an absolute frequency, so the state's offset is added to the centre:
    // 14250000 + 3000 = 14253000 Hz, or 142530000 tenths. Channel A above is stored as the offset
    // itself.
    QCOMPARE(h.pan().filterB().freq.value, std::int64_t(142530000));
    s.setRxFilter(0, 100, 2400);
    QCOMPARE(h.pan().filterA().low.value, 1000);
    QCOMPARE(h.pan().filterA().high.value, 24000);
    // Another receiver's updates are not this panorama's.
    h.pan().setFilterAFreq(0);
    emit s.ifFreqChanged(1, 0, 777);
    QCOMPARE(h.pan().filterAFreqCurrent(), 0.0);
}

// Filter edges asked for by a TCI client (through the state) or by a sync
// record (setBandFilterAFreq as the window passes it on), one after the
// other: after each, the state reports what the panorama holds, low below
// high; edges on the wrong side of the sideband are mirrored into it, and a
// request that leaves nothing inside the limits is refused.
void TestPanoramaModel::filterRequests_data()
{
    // A request is written "low,high" in hertz, and a space separates it from the next one. The
    // last two columns are the edges held after the final request. Where they read 300 and 2700
    // the request was refused, because those are the edges the test sets up beforehand.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("via");
    QTest::addColumn<QString>("requests");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::newRow("usb, too wide once") << "usb" << "tci" << "100,30000" << 100 << 10000;
    // Repeating the request is the point of this row. From the second one on, the edges cut to the
    // limit equal those already held, so nothing changes in the panorama, and the state must
    // nevertheless report 10000 and not the 40000 asked for.
    QTest::newRow("usb, too wide three times") << "usb" << "tci" << "100,30000 100,40000 100,50000" << 100 << 10000;
    QTest::newRow("lsb, too low twice") << "lsb" << "tci" << "-30000,-100 -40000,-100" << -10000 << -100;
    QTest::newRow("usb, within") << "usb" << "tci" << "200,2400" << 200 << 2400;
    QTest::newRow("lsb, edges of the other sideband") << "lsb" << "tci" << "200,2700" << -2700 << -200;
    QTest::newRow("usb, edges of the other sideband") << "usb" << "tci" << "-2700,-200" << 200 << 2700;
    QTest::newRow("usb, reversed") << "usb" << "tci" << "2700,200" << 200 << 2700;
    // A request that spans the carrier is not mirrored; it loses the part beyond the limit, so 500
    // becomes 0 and -2700 stays.
    QTest::newRow("lsb, across the carrier") << "lsb" << "tci" << "-2700,500" << -2700 << 0;
    QTest::newRow("usb, wholly beyond the top") << "usb" << "tci" << "12000,15000" << 300 << 2700;
    QTest::newRow("usb, none wide") << "usb" << "tci" << "1000,1000" << 300 << 2700;
    QTest::newRow("sync, reversed") << "usb" << "sync" << "2800,100" << 100 << 2800;
    QTest::newRow("sync, edges of the other sideband") << "lsb" << "sync" << "100,2800" << -2800 << -100;
    QTest::newRow("sync, too wide twice") << "usb" << "sync" << "100,30000 100,40000" << 100 << 10000;
}

void TestPanoramaModel::filterRequests()
{
    QFETCH(QString, mode);
    QFETCH(QString, via);
    QFETCH(QString, requests);
    QFETCH(int, low);
    QFETCH(int, high);
    PanoramaHost h;
    Panorama& p = h.pan();
    Kestrova::TciTrxState& s = TciManager::instance().trxState();
    const bool lsb = mode == QLatin1String("lsb");
    // As the window sets a sideband up: the mode, its limits, its filter.
    p.setMode(lsb ? DeviceFunctionsAbstract::LSB : DeviceFunctionsAbstract::USB);
    p.setSimmetricVaribleFilterA(false);
    p.setFilterALimits(lsb ? -10000 : 0, lsb ? 0 : 10000);
    p.setBandFilterAFreq(lsb ? -2700 : 300, lsb ? -300 : 2700, false);
    p.updateFreq();
    // Converts tenths to whole hertz. Integer division cuts toward zero, which is how the TCI
    // state receives fractional edges, so the two can be compared directly.
    const auto held = [&](int& l, int& r) {
        l = int(p.filterA().low.value / 10);
        r = int(p.filterA().high.value / 10);
    };
    for (const QString& request : requests.split(QLatin1Char(' '))) {
        const int askLow = request.section(QLatin1Char(','), 0, 0).toInt();
        const int askHigh = request.section(QLatin1Char(','), 1, 1).toInt();
        if (via == QLatin1String("tci"))
            s.setRxFilter(0, askLow, askHigh);
        else
            p.setBandFilterAFreq(askLow, askHigh, true);
        // The comparison is made after a pass because the panorama and the state are only required
        // to agree once updateFreq() has run. It is repeated for each request, so a disagreement
        // that a later request would hide still fails.
        p.updateFreq();
        int panLow = 0, panHigh = 0, tciLow = 0, tciHigh = 0;
        held(panLow, panHigh);
        QVERIFY(s.rxFilter(0, tciLow, tciHigh));
        const QString seen = QStringLiteral("after %1: the panorama %2..%3, the state %4..%5")
                                 .arg(request).arg(panLow).arg(panHigh).arg(tciLow).arg(tciHigh);
        QVERIFY2(panLow < panHigh, qPrintable(seen));
        QVERIFY2(tciLow == panLow && tciHigh == panHigh, qPrintable(seen));
    }
    int panLow = 0, panHigh = 0;
    held(panLow, panHigh);
    QCOMPARE(panLow, low);
    QCOMPARE(panHigh, high);
}

// ---------------------------------------------------------------- intake

void TestPanoramaModel::noiseLevel()
{
    // The two arrays are filled with a constant so that the result can be computed by hand: for a
    // flat -100 dBm frame the noise level reads -83, which is 17 dB above it.
    PanoramaHost h;
    std::vector<float> a(4096, -100.0f), b(4096, -100.0f);
    feedRx(h.pan(), a, b);
    QCOMPARE(h.pan().instantLevel(), -100.0f);
    QVERIFY(std::fabs(h.pan().noiseLevel() - -83.0f) < 1e-4f);
    QCOMPARE(h.pan().lineLength(), 4096);
    QCOMPARE(h.pan().wfLinesPending(), 3);
    // A NaN level leaves the noise level alone.
    a[7] = std::nanf("");
    feedRx(h.pan(), a, b);
    QVERIFY(std::fabs(h.pan().noiseLevel() - -83.0f) < 1e-4f);
    // Frames during transmission are dropped.
    h.pan().setTxEnable(true);
    // The frame has another length, 1024 instead of 4096, so the unchanged line length is enough
    // to show that it was not taken.
    std::vector<float> c(1024, -50.0f);
    feedRx(h.pan(), c, c);
    QCOMPARE(h.pan().lineLength(), 4096);
}

void TestPanoramaModel::longFrames_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("length");
    QTest::newRow("4096 as is") << 4096 << 4096;
    QTest::newRow("8192 as is") << 8192 << 8192;
    // Lengths on both sides of 8192 check that the limit is inclusive, and the odd ones that the
    // last point survives: 8193 gives 4097, and 16383 gives 8192 and not 8191.
    QTest::newRow("8193 pairs to 4097") << 8193 << 4097;
    QTest::newRow("10000 pairs to 5000") << 10000 << 5000;
    QTest::newRow("16383 pairs to 8192") << 16383 << 8192;
    QTest::newRow("16384 pairs to 8192") << 16384 << 8192;
    QTest::newRow("40000 pairs twice to 5000") << 40000 << 5000;
}

void TestPanoramaModel::longFrames()
{
    QFETCH(int, n);
    QFETCH(int, length);
    PanoramaHost h;
    // Different seeds for the two arrays make it visible if the spectrum and the waterfall line
    // were exchanged.
    std::vector<float> a = ramp(n, 1), b = ramp(n, 2);
    feedRx(h.pan(), a, b);
    const std::vector<float> ea = paired(a), eb = paired(b);
    // Checks the reference helper against the row first, so that a wrong expectation is not taken
    // for a wrong panorama.
    QCOMPARE(int(ea.size()), length);
    QCOMPARE(h.pan().lineLength(), length);
    QCOMPARE(h.pan().wfConverter()->bufferSize(), length);
    QVERIFY(std::equal(ea.begin(), ea.end(), h.pan().spectrumLine().begin()));
    QVERIFY(std::equal(eb.begin(), eb.end(), h.pan().waterfallLine().begin()));

    // The same lengths on the transmit side.
    h.pan().setTxEnable(true);
    // The transmit rate is left as it is and channel A has offset 0, so the line is neither
    // squeezed nor shifted. What differs from reception is the -130 dBm floor, applied to the
    // expected values after the pairing.
    std::vector<float> t = ramp(n, 3);
    h.pan().setTxSpectrum(TxFrame(t.data(), t.data(), t.size()));
    std::vector<float> et = paired(t);
    for (float& v : et)
        v = std::max(v, -130.0f);
    QCOMPARE(h.pan().lineLength(), length);
    QVERIFY(std::equal(et.begin(), et.end(), h.pan().spectrumLine().begin()));
}

void TestPanoramaModel::twoFramesMaxHeld()
{
    PanoramaHost h;
    std::vector<float> a1 = ramp(2048, 1), b1 = ramp(2048, 4), a2 = ramp(2048, 5), b2 = ramp(2048, 9);
    // Both frames arrive with no tick between them. The waterfall line must then keep the higher
    // level of the two for each point, so that a short signal is not lost, while the spectrum line
    // simply shows the newer frame.
    feedRx(h.pan(), a1, b1);
    feedRx(h.pan(), a2, b2);
    for (int i = 0; i < 2048; ++i) {
        QCOMPARE(h.pan().waterfallLine()[size_t(i)], std::max(b1[size_t(i)], b2[size_t(i)]));
        QCOMPARE(h.pan().spectrumLine()[size_t(i)], a2[size_t(i)]);
    }
}

void TestPanoramaModel::heldWaterfallFeedsNothing()
{
    PanoramaHost h;
    DbmToRgb* c = h.pan().wfConverter();
    // The colour limits and the colours are touched under the converter's lock, because a
    // conversion job may be working on the same data. Every lock here is paired with an unlock
    // before the test waits, otherwise the job could not finish.
    c->lock();
    c->setLimits(-150, -50);
    c->unlock();
    std::vector<float> a(512, -100.0f), b(512, -100.0f);
    feedRx(h.pan(), a, b);
    // A use count of 1 means that no conversion job shares the gate any longer, so the row of the
    // first frame is ready to read.
    QTRY_COMPARE(c->jobGate().use_count(), 1L);
    c->lock();
    const QRgb first = c->readRgb(5);
    c->unlock();
    h.pan().setWaterfaldHold(true);
    // At -60 dBm the level lies inside the colour limits and well away from the first frame's
    // -100, so a row that did get through would have another colour. The spectrum line must still
    // take the frame: the hold concerns the waterfall alone.
    std::vector<float> a2(512, -60.0f), b2(512, -60.0f);
    feedRx(h.pan(), a2, b2);
    QCOMPARE(h.pan().spectrumLine()[5], -60.0f);
    QTRY_COMPARE(c->jobGate().use_count(), 1L);
    // Running the converter by hand gives a row that was wrongly queued the chance to be converted
    // before the colour is read again.
    c->run();
    c->lock();
    // Read already: a converted new row would have replaced the colour.
    QCOMPARE(c->readRgb(5), first);
    c->unlock();
}

// ---------------------------------------------------------------- transmit

namespace {
// Selects the set-up and the expected line in txLine(), and is passed through the data column as
// an int.
enum TxCase { Squeeze4, Squeeze3, ShiftA, ShiftAXit, VfoBHalf, VfoBQuarter, FarOffset, SpanZero, Floor };
}

void TestPanoramaModel::txLine_data()
{
    QTest::addColumn<int>("txCase");
    QTest::newRow("4x squeeze into the middle") << int(Squeeze4);
    QTest::newRow("3x squeeze, 2731 points shifted 2731") << int(Squeeze3);
    QTest::newRow("channel A at +span/4 rotates 2048") << int(ShiftA);
    QTest::newRow("XIT adds to the offset") << int(ShiftAXit);
    QTest::newRow("VFO B at span/2 stays unshifted") << int(VfoBHalf);
    QTest::newRow("VFO B at span/4 rotates 2048") << int(VfoBQuarter);
    QTest::newRow("offset beyond the line blanks it") << int(FarOffset);
    QTest::newRow("transmit span 0 skips the fit") << int(SpanZero);
    QTest::newRow("-130 floor") << int(Floor);
}

void TestPanoramaModel::txLine()
{
    QFETCH(int, txCase);
    PanoramaHost h;
    Panorama& p = h.pan();
    p.setCenterFreq(7000000);
    int n = 8192;
    std::vector<float> frame = ramp(n, 7);
    // -160 stands for points that the transmit signal does not cover. It lies below the floor, so
    // such points are compared as -130 further down.
    std::vector<float> expected(8192, -160.0f);
    switch (txCase) {
    case Squeeze4: {
        // The transmit signal covers 12 kHz of the 48 kHz view, so four points become one, by
        // their maximum. 4096 points shrink to 1024, and centred they start at (4096 - 1024) / 2 =
        // 1536. The expected vector is longer than the line, but only the first n points are
        // compared.
        n = 4096;
        frame = ramp(n, 7);
        p.setSampleRateTx(12000);
        for (int k = 0; k < 1024; ++k)
            expected[size_t(1536 + k)] = *std::max_element(frame.begin() + 4 * k, frame.begin() + 4 * k + 4);
        break;
    }
    case Squeeze3: {
        // 48 / 16 gives a factor of 3, and 8192 / 3 is rounded up to 2731 points. The last group
        // starts at 8190 and would end at 8193, so std::min cuts it to the two points that exist.
        p.setSampleRateTx(16000);
        for (int k = 0; k < 2731; ++k)
            expected[size_t(2731 + k)] =
                *std::max_element(frame.begin() + 3 * k, frame.begin() + std::min(3 * k + 3, n));
        break;
    }
    case ShiftA:
    case ShiftAXit: {
        // An offset of 12 kHz in a 48 kHz span moves the line by 12000 / 48000 * 8192 = 2048
        // points. Adding 6 kHz of XIT makes it 18 kHz and 3072 points. Points pushed out at the
        // end come back at the start, hence the modulo.
        p.setFilterAFreq(12000);
        int by = 2048;
        if (txCase == ShiftAXit) {
            p.setXitEnable(0, true);
            p.setXit(0, 6000);
            by = 3072;
        }
        for (int i = 0; i < n; ++i)
            expected[size_t((i + by) % n)] = frame[size_t(i)];
        break;
    }
    case VfoBHalf:
    case VfoBQuarter: {
        // With transmit channel 1 the shift follows VFO B's distance from the centre. 7012000 lies
        // 12 kHz up and gives the same 2048 points as channel A did; 7024000 is exactly half a
        // span away, and there the line is left unshifted.
        p.setTxFilter(1);
        const bool half = txCase == VfoBHalf;
        p.setVfoB(half ? 7024000 : 7012000);
        for (int i = 0; i < n; ++i)
            expected[size_t(half ? i : (i + 2048) % n)] = frame[size_t(i)];
        break;
    }
    case FarOffset:
        // Together the offset and XIT lie far beyond the 24 kHz from the centre to the edge.
        // Nothing is copied into the expected line, which stays blank from end to end instead of
        // wrapping round.
        p.setFilterAFreq(24000);
        p.setXitEnable(0, true);
        p.setXit(0, 50000);
        break;
    case SpanZero:
        // A transmit span of 0 cannot serve as a divisor for the squeeze factor, so the frame is
        // expected to pass unchanged.
        p.setSampleRateTx(0);
        std::copy(frame.begin(), frame.end(), expected.begin());
        break;
    case Floor:
        std::fill(frame.begin(), frame.end(), -150.0f);
        std::fill(expected.begin(), expected.end(), -150.0f);
        break;
    }
    // Transmission goes on after the set-up and before the frame, since setTxSpectrum() takes
    // nothing while it is off, as the end of the test shows.
    p.setTxEnable(true);
    p.setTxSpectrum(TxFrame(frame.data(), frame.data(), frame.size()));
    QCOMPARE(p.lineLength(), n);
    for (int i = 0; i < n; ++i) {
        const float want = std::max(expected[size_t(i)], -130.0f);
        // Exact comparison works because the line holds copies and maxima of whole-number levels.
        // Failing by hand adds the index of the point, which tells a shifted line from a wrong
        // level.
        if (p.spectrumLine()[size_t(i)] != want)
            QFAIL(qPrintable(QStringLiteral("point %1: %2, expected %3").arg(i).arg(p.spectrumLine()[size_t(i)]).arg(want)));
        QCOMPARE(p.waterfallLine()[size_t(i)], want);
    }
    QCOMPARE(p.wfLinesPending(), 3);
    // Without transmission nothing is taken.
    p.setTxEnable(false);
    std::vector<float> other(1000, -20.0f);
    const int before = p.lineLength();
    p.setTxSpectrum(TxFrame(other.data(), other.data(), other.size()));
    QCOMPARE(p.lineLength(), before);
}

void TestPanoramaModel::txStopInTxMode()
{
    PanoramaHost h;
    Panorama& p = h.pan();
    std::vector<float> a(4096, -90.0f);
    feedRx(p, a, a);
    // The converter's buffer size serves as the witness of this test. The receive frame sets it to
    // 4096 and the transmit frames have 2048 points, so it changes as soon as one of them reaches
    // the waterfall.
    QCOMPARE(p.wfConverter()->bufferSize(), 4096);
    p.setTxEnable(true);
    std::vector<float> t(2048, -70.0f);
    h.options().panoramaOptions()->ui->chbStopInTxMode->setChecked(true);
    p.setTxSpectrum(TxFrame(t.data(), t.data(), t.size()));
    // The option stops the waterfall, not the spectrum: the new level is already in the line while
    // the converter keeps its old size.
    QCOMPARE(p.spectrumLine()[10], -70.0f);
    QCOMPARE(p.wfConverter()->bufferSize(), 4096);
    h.options().panoramaOptions()->ui->chbStopInTxMode->setChecked(false);
    // A null second array keeps the converter out as well.
    p.setTxSpectrum(TxFrame(t.data(), nullptr, t.size()));
    QCOMPARE(p.wfConverter()->bufferSize(), 4096);
    p.setTxSpectrum(TxFrame(t.data(), t.data(), t.size()));
    QCOMPARE(p.wfConverter()->bufferSize(), 2048);
}

void TestPanoramaModel::raportSmoothing()
{
    PanoramaHost h;
    Panorama& p = h.pan();
    QCOMPARE(p.smeterText(0), QStringLiteral("S 0"));
    // The averages start at -80 dBm. A reading counts with weight 0.02 on channel A and 0.05 on
    // channel B, so B follows faster. The loop repeats the same sums as a reference.
    double a = -80.0, b = -80.0;
    for (int i = 0; i < 10; ++i) {
        p.setRaport(0, -73.0);
        p.setRaport(1, -73.0);
        a = 0.02 * -73.0 + 0.98 * a;
        b = 0.05 * -73.0 + 0.95 * b;
    }
    QVERIFY(std::fabs(p.smeterAverage(0) - a) < 1e-9);
    QVERIFY(std::fabs(p.smeterAverage(1) - b) < 1e-9);
    // Checks the reference by its closed form: the starting distance of 7 dB shrinks by the factor
    // 0.98 per reading, so after ten readings it is about 5.72 dB and the average stands near
    // -78.72.
    QVERIFY(std::fabs(a - (-73.0 - 7.0 * std::pow(0.98, 10))) < 1e-9);
    // The level and the TCI state carry the last reading as it came, -73. Smoothing applies to the
    // average and to the text made from it.
    QCOMPARE(p.smeterLevel(0), -73.0);
    QCOMPARE(p.smeterText(0), SMeter::dBmToString(a, false));
    QCOMPARE(p.smeterText(1), SMeter::dBmToString(b, false));
    QCOMPARE(TciManager::instance().trxState().smeter(0, 0), -73.0f);
    QCOMPARE(TciManager::instance().trxState().smeter(0, 1), -73.0f);
}

void TestPanoramaModel::raportVhf_data()
{
    QTest::addColumn<double>("centre");
    QTest::addColumn<bool>("vhf");
    // The boundary is tested at the panorama's own resolution of 0.1 Hz: the two centres are
    // neighbours, and exactly 60 MHz already counts as VHF.
    QTest::newRow("59 999 999.9 Hz: HF") << 59999999.9 << false;
    QTest::newRow("60 000 000.0 Hz: VHF") << 60000000.0 << true;
}

void TestPanoramaModel::raportVhf()
{
    QFETCH(double, centre);
    QFETCH(bool, vhf);
    PanoramaHost h;
    h.pan().setCenterFreq(centre);
    // With weight 0.02 the 20 dB from -80 to -100 need many readings. After 300 of them channel A
    // is about 0.05 dB away, close enough for the two scales to give clearly different texts.
    for (int i = 0; i < 300; ++i) {
        h.pan().setRaport(0, -100.0);
        h.pan().setRaport(1, -100.0);
    }
    QCOMPARE(h.pan().smeterText(0), SMeter::dBmToString(h.pan().smeterAverage(0), vhf));
    QCOMPARE(h.pan().smeterText(1), SMeter::dBmToString(h.pan().smeterAverage(1), vhf));
    // Makes sure the test can tell the scales apart. If both gave the same text at this level, the
    // comparisons above would pass with the wrong scale as well.
    QVERIFY(SMeter::dBmToString(-100.0, true) != SMeter::dBmToString(-100.0, false));
}

// The S-unit text is the one of the last reading's average and scale,
// however often or late it is read: a tuning across the VHF boundary after
// the reading leaves it, a text read between readings does not hold back
// the next one, and each channel keeps its own.
void TestPanoramaModel::raportTextOfReading_data()
{
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("second");
    QTest::addColumn<bool>("readBetween");
    QTest::newRow("HF, then VHF, read between") << 7100000.0 << 144300000.0 << true;
    QTest::newRow("HF, then VHF, read at the end") << 7100000.0 << 144300000.0 << false;
    QTest::newRow("VHF, then HF, read between") << 144300000.0 << 7100000.0 << true;
    QTest::newRow("HF, then HF, read between") << 7100000.0 << 3600000.0 << true;
}

void TestPanoramaModel::raportTextOfReading()
{
    QFETCH(double, first);
    QFETCH(double, second);
    QFETCH(bool, readBetween);
    const bool vhfFirst = first >= 60000000.0;
    const bool vhfSecond = second >= 60000000.0;
    PanoramaHost h;
    Panorama& p = h.pan();
    p.setCenterFreq(first);
    // 200 readings bring channel A close to -60.35 dBm, while the single one leaves channel B at
    // 0.05 * -110 + 0.95 * -80 = -81.5. The two channels then have averages far apart, so texts
    // exchanged between them would show.
    for (int i = 0; i < 200; ++i)
        p.setRaport(0, -60.0);
    p.setRaport(1, -110.0);
    // Reading the text here would fill a stored copy, if there is one. The rows with and without
    // this read must end the same, so a copy may neither go stale nor depend on when it was made.
    if (readBetween) {
        QCOMPARE(p.smeterText(0), SMeter::dBmToString(p.smeterAverage(0), vhfFirst));
        QCOMPARE(p.smeterText(1), SMeter::dBmToString(p.smeterAverage(1), vhfFirst));
    }
    // Tuned after the readings: the texts stay those of the readings.
    p.setCenterFreq(second);
    QCOMPARE(p.smeterText(0), SMeter::dBmToString(p.smeterAverage(0), vhfFirst));
    QCOMPARE(p.smeterText(1), SMeter::dBmToString(p.smeterAverage(1), vhfFirst));
    // The next reading of channel 0 brings its text to the new average and
    // scale; channel 1, without one, keeps its own.
    const double beforeA = p.smeterAverage(0);
    // 150 readings at -120 leave less than 5 % of the earlier distance, so the average falls by
    // more than 50 dB. The check for 20 has plenty of room and guarantees that the new text has to
    // differ from the old one.
    for (int i = 0; i < 150; ++i)
        p.setRaport(0, -120.0);
    QVERIFY(p.smeterAverage(0) < beforeA - 20.0);
    QCOMPARE(p.smeterText(0), SMeter::dBmToString(p.smeterAverage(0), vhfSecond));
    QVERIFY(p.smeterText(0) != SMeter::dBmToString(beforeA, vhfFirst));
    QCOMPARE(p.smeterText(1), SMeter::dBmToString(p.smeterAverage(1), vhfFirst));
    p.setRaport(1, -110.0);
    QCOMPARE(p.smeterText(1), SMeter::dBmToString(p.smeterAverage(1), vhfSecond));
}

void TestPanoramaModel::raportOtherChannel()
{
    PanoramaHost h;
    Kestrova::TciTrxState& s = TciManager::instance().trxState();
    // Four different values show where a stray write would land. In a flat table with two channels
    // per receiver, channel 2 of receiver 0 would be the cell of receiver 1, channel 0, and
    // channel -1 would lie before the start.
    s.setSmeter(0, 0, -40.0f);
    s.setSmeter(0, 1, -41.0f);
    s.setSmeter(1, 0, -42.0f);
    s.setSmeter(1, 1, -43.0f);
    h.pan().setRaport(2, -10.0);
    h.pan().setRaport(-1, -10.0);
    QCOMPARE(h.pan().smeterAverage(0), -80.0);
    QCOMPARE(h.pan().smeterAverage(1), -80.0);
    QCOMPARE(h.pan().smeterText(0), QStringLiteral("S 0"));
    QCOMPARE(s.smeter(0, 0), -40.0f);
    QCOMPARE(s.smeter(0, 1), -41.0f);
    QCOMPARE(s.smeter(1, 0), -42.0f);
    QCOMPARE(s.smeter(1, 1), -43.0f);
    // The state's own table ignores a channel outside A and B.
    s.setSmeter(0, 2, -5.0f);
    QCOMPARE(s.smeter(1, 0), -42.0f);
}

// ---------------------------------------------------------------- tick

void TestPanoramaModel::dbmGlide_data()
{
    QTest::addColumn<bool>("animation");
    QTest::addColumn<bool>("remember");
    QTest::addColumn<float>("first");
    QTest::addColumn<float>("second");
    // A tick covers a tenth of the remaining distance: from 140 toward 120 it goes 140 - 2.0 =
    // 138, then 138 - 1.8 = 136.2. The steps shrink, so the value approaches the target without
    // overshooting it.
    QTest::newRow("animation: 10 % per tick") << true << true << 138.0f << 136.2f;
    QTest::newRow("no animation: at once") << false << true << 120.0f << 120.0f;
    QTest::newRow("state not remembered: stays") << true << false << 140.0f << 140.0f;
}

void TestPanoramaModel::dbmGlide()
{
    QFETCH(bool, animation);
    QFETCH(bool, remember);
    QFETCH(float, first);
    QFETCH(float, second);
    PanoramaHost h;
    h.options().panoramaOptions()->ui->chbAnimation->setChecked(animation);
    h.pan().setRemeberState(remember);
    h.pan().setOffsetDbmTarget(120.0f);
    h.pan().tick();
    QVERIFY(std::fabs(h.pan().dbmOffset().value - first) < 1e-3f);
    h.pan().tick();
    QVERIFY(std::fabs(h.pan().dbmOffset().value - second) < 1e-3f);
    // The target is taken in all three rows, even in the one where the shown value stays at 140.
    // The options decide how the value follows, not whether the request is stored.
    QCOMPARE(h.pan().dbmOffset().target, 120.0f);
    if (animation && remember) {
        for (int i = 0; i < 400; ++i)
            h.pan().tick();
        QVERIFY(std::fabs(h.pan().dbmOffset().value - 120.0f) < 0.01f);
    }
}

void TestPanoramaModel::zoomGlide()
{
    PanoramaHost h;
    h.options().panoramaOptions()->ui->chbAnimation->setChecked(true);
    h.pan().setOffsetZoomTarget(100000);
    QCOMPARE(h.pan().zoomPos().target, std::int64_t(100000));
    QCOMPARE(h.pan().zoomPos().value, std::int64_t(0));
    h.pan().tick();
    QCOMPARE(h.pan().zoomPos().value, std::int64_t(10000));
    // -1 differs from the current value, so the loop starts, and it ends when a tick no longer
    // changes anything. The cap of 1000 ticks turns a glide that never settles into a failure
    // instead of a hang.
    std::int64_t last = -1;
    int ticks = 0;
    while (h.pan().zoomPos().value != last && ticks < 1000) {
        last = h.pan().zoomPos().value;
        h.pan().tick();
        ++ticks;
    }
    QVERIFY(ticks < 1000);
    // The position is an integer. Once fewer than 10 units are left, a tenth of them is less than
    // one unit and a truncated step is 0, so the glide may stop just short of the target.
    QVERIFY(std::llabs(h.pan().zoomPos().value - 100000) <= 10);
    // Beyond half a span the target is clamped.
    h.pan().setOffsetZoomTarget(-900000);
    QCOMPARE(h.pan().zoomPos().target, std::int64_t(100000));
    h.pan().setScaleZoomTarget(4.0f);
    h.pan().tick();
    // The scale glides like the position: one tick from 1 toward 4 adds a tenth of the 3, which
    // gives 1.3.
    QVERIFY(std::fabs(h.pan().zoomScale().value - 1.3f) < 1e-4f);
}

void TestPanoramaModel::autoLevels()
{
    PanoramaHost h;
    std::vector<float> a(1024, -170.0f);
    a[500] = -160.0f;
    feedRx(h.pan(), a, a);
    h.pan().tick();
    // The automatic levels start at 80 and 140 and move a tenth of the way per tick. The goal for
    // the top is -150 although the frame's peak is -160, so the peak is held to a lowest value: 72
    // - 15 = 57. The bottom goes toward the frame's lowest level: 126 - 17 = 109.
    QVERIFY(std::fabs(h.pan().wfAutoTop() - (0.9f * 80.0f + 0.1f * -150.0f)) < 1e-3f);
    QVERIFY(std::fabs(h.pan().wfAutoBottom() - (0.9f * 140.0f + 0.1f * -170.0f)) < 1e-3f);
    std::vector<float> b(1024, 55.0f);
    b[600] = 60.0f;
    feedRx(h.pan(), b, b);
    const float top = h.pan().wfAutoTop(), bottom = h.pan().wfAutoBottom();
    h.pan().tick();
    // The same from the other side: a peak of 60 counts as 50, and a lowest level of 55 counts as
    // 0. From 57 and 109 one tick leads to 56.3 and 98.1.
    QVERIFY(std::fabs(h.pan().wfAutoTop() - (0.9f * top + 0.1f * 50.0f)) < 1e-3f);
    QVERIFY(std::fabs(h.pan().wfAutoBottom() - (0.9f * bottom + 0.1f * 0.0f)) < 1e-3f);
}

// The tick keeps the centre's base within the limits less half a span (the
// pin of a fling), except while the DDS is locked, where it only repaints.
void TestPanoramaModel::centreHeldWithinLimits_data()
{
    QTest::addColumn<double>("high");
    QTest::addColumn<bool>("lock");
    QTest::addColumn<double>("centre");
    // 5000000 less half a span of 24000 gives 4976000 Hz. The second row has room to spare and
    // must not be moved.
    QTest::newRow("above the new upper limit: pinned") << 5000000.0 << false << 4976000.0;
    QTest::newRow("inside: stays") << 9000000.0 << false << 7000000.0;
    QTest::newRow("DDS locked: stays") << 5000000.0 << true << 7000000.0;
}

void TestPanoramaModel::centreHeldWithinLimits()
{
    QFETCH(double, high);
    QFETCH(bool, lock);
    QFETCH(double, centre);
    PanoramaHost h;
    h.pan().setCenterFreq(7000000);
    h.pan().setLimits(0, high);
    // The new limits do not act on the centre by themselves; that is left to the tick. Checking it
    // here makes sure that the change seen below comes from tick().
    QCOMPARE(h.pan().centerFreq(), 7000000.0);
    h.pan().setLockDDS(lock);
    QVERIFY(h.pan().isDirty());
    h.pan().tick();
    h.pan().tick();
    QCOMPARE(h.pan().centerFreq(), centre);
    QCOMPARE(h.pan().ddsVelocity(), std::int64_t(0));
    // The ticks must also settle: with the centre in place, no request for a repaint may be left
    // over, or the view would be redrawn for nothing.
    QVERIFY(!h.pan().isDirty());
}

// A fling moves the centre by its speed every tick, without decay, until a
// limit less half a span pins it; the speed stays set until something stops
// it, and the hub sends the pinned centre once.
void TestPanoramaModel::flingPinnedAtALimit_data()
{
    // The speed is in tenths of a hertz per tick, and its sign runs against the centre: -10000
    // raises the centre by 1 kHz a tick, so 30 ticks end at 7030000 Hz.
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<qint64>("velocity");
    QTest::addColumn<bool>("lock");
    QTest::addColumn<double>("centre");
    QTest::addColumn<qint64>("kept");
    QTest::addColumn<bool>("moving");
    // Span 48 kHz: the centre stays 24 kHz inside the upper limit, 24 kHz
    // less the dB column inside the lower one.
    QTest::newRow("up to the upper limit: pinned") << 0.0 << 7100000.0 << qint64(-50000) << false
                                                  << 7076000.0 << qint64(-50000) << false;
    // Down: the lower limit stays right of the dB column (3375 Hz at 640 px).
    QTest::newRow("down to the lower limit: pinned") << 6900000.0 << 160000000.0 << qint64(50000) << false
                                                    << 6920625.0 << qint64(50000) << false;
    QTest::newRow("inside: 1 kHz a tick, no decay") << 0.0 << 160000000.0 << qint64(-10000) << false
                                                   << 7030000.0 << qint64(-10000) << true;
    QTest::newRow("DDS locked: stands, speed kept") << 0.0 << 7100000.0 << qint64(-50000) << true
                                                   << 7000000.0 << qint64(-50000) << false;
    QTest::newRow("below 10: no fling") << 0.0 << 7100000.0 << qint64(-9) << false << 7000000.0 << qint64(0)
                                        << false;
}

void TestPanoramaModel::flingPinnedAtALimit()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(qint64, velocity);
    QFETCH(bool, lock);
    QFETCH(double, centre);
    QFETCH(qint64, kept);
    QFETCH(bool, moving);
    PanoramaHost h;
    Panorama& p = h.pan();
    p.setLimits(low, high);
    p.setCenterFreq(7000000);
    p.updateFreq();
    p.setLockDDS(lock);
    // The fling comes last, because the start position must be set and already sent when the
    // counting begins. Otherwise the pass after the ticks would also report the set-up.
    p.setFlingVelocity(velocity);
    for (int i = 0; i < 30; ++i)
        p.tick();
    QCOMPARE(p.centerFreq(), centre);
    QCOMPARE(qint64(p.ddsVelocity()), kept);
    h.clear();
    p.updateFreq();
    // value(0) gives an empty string if nothing was sent, so that case fails as a comparison and
    // not as an access outside the list. The 'f' format with no decimals is needed because the
    // default format would write 7076000 in exponent form.
    if (centre != 7000000.0)
        QCOMPARE(h.bus.value(0), QStringLiteral("20 0 %1").arg(centre, 0, 'f', 0));
    else
        QVERIFY(h.bus.isEmpty());

    // Five more ticks: a pinned or locked fling sends nothing new.
    h.clear();
    for (int i = 0; i < 5; ++i)
        p.tick();
    p.updateFreq();
    // Five more ticks tell a pinned fling from a running one: the free row goes on to 7035000 Hz
    // and sends it, while in the other rows neither the centre nor the bus changes.
    QCOMPARE(p.centerFreq() != centre, moving);
    QCOMPARE(h.bus.contains(QStringLiteral("20 0 %1").arg(p.centerFreq(), 0, 'f', 0)), moving);

    // Stopped, the centre stays where the fling left it.
    p.stopMoveFreq();
    QCOMPARE(p.ddsVelocity(), std::int64_t(0));
    const double stopped = p.centerFreq();
    for (int i = 0; i < 3; ++i)
        p.tick();
    QCOMPARE(p.centerFreq(), stopped);
}

// The panorama's two spot lists age by one second a tick of the spot timer;
// the in-span list is re-copied from the aged full list, and the store's own
// spots are left as they were.
void TestPanoramaModel::spotAgeing()
{
    SpotServer* store = SpotServer::instance();
    // The store is one object for the whole process, so spots of another test could still be in
    // it. It is cleared again at the end for the same reason.
    store->clear();
    PanoramaHost h;
    Panorama& p = h.pan();
    p.setCenterFreq(7000000);
    p.updateFreq();
    // With the centre at 7.000 MHz and 24 kHz to either side, the first spot is inside the view
    // and the second, at 7.1 MHz, is not. That is why one current spot is waited for and not two.
    store->append(Spot(QStringLiteral("K1ABC"), QStringLiteral("cw"), 7001000, QColor(Qt::red), QStringLiteral("")));
    store->append(Spot(QStringLiteral("DL1XYZ"), QStringLiteral("cw"), 7100000, QColor(Qt::blue), QStringLiteral("")));
    // The store tells the panorama once a frame, not at each spot.
    QTRY_COMPARE_WITH_TIMEOUT(int(p.currentSpots().size()), 1, 10000);
    // While that was waited for, the store's and the panorama's ageing
    // timers may have ticked: the copy is made again here, and from here on
    // no event loop runs until the panorama's own timer is waited for.
    p.onSpotServer();
    const unsigned long long born = store->spots().at(0).age();
    QCOMPARE(p.currentSpots().front().age(), born);

    // The tick uses up the repaint request, so the dirty flag checked below can come only from
    // ageSpots().
    p.tick();
    QVERIFY(!p.isDirty());
    for (int i = 0; i < 3; ++i)
        p.ageSpots();
    QVERIFY(p.isDirty());
    QCOMPARE(p.currentSpots().front().callsign(), QStringLiteral("  K1ABC  "));
    QCOMPARE(p.currentSpots().front().age(), born + 3);
    // The progress is the age as a share of 600 seconds, so a spot three seconds older has moved
    // on by 0.005.
    QVERIFY(std::fabs(p.currentSpots().front().lifeProgress() - float(born + 3) / 600.0f) < 1e-6f);

    // The other spot comes into the span with the age of the full list.
    p.setCenterFreq(7100000);
    // The pass picks the spots for the new span. The second spot was not shown while the ageing
    // ran, so its three additional seconds prove that the full list was aged and not just the
    // visible copies.
    p.updateFreq();
    QCOMPARE(int(p.currentSpots().size()), 1);
    QCOMPARE(p.currentSpots().front().callsign(), QStringLiteral("  DL1XYZ  "));
    QCOMPARE(p.currentSpots().front().age(), born + 3);
    for (const Spot& s : store->spots())
        QCOMPARE(s.age(), born);

    // The panorama's own 1000 ms timer does the same.
    QTRY_VERIFY_WITH_TIMEOUT(p.currentSpots().front().age() >= born + 4, 20000);
    store->clear();
    QTRY_VERIFY_WITH_TIMEOUT(p.currentSpots().empty(), 10000);
}

// ---------------------------------------------------------------- notches

void TestPanoramaModel::notchSelection()
{
    PanoramaHost h;
    Panorama& p = h.pan();
    // -1 stands for no selection. With no notch enabled there is nothing to step to, and the call
    // must leave it at that.
    p.selectNextNF();
    QCOMPARE(p.selectedNotch(), -1);
    p.setNotchFilterEnable(2, true);
    p.setNotchFilterEnable(5, true);
    QList<int> seen;
    for (int i = 0; i < 4; ++i) {
        p.selectNextNF();
        seen << p.selectedNotch();
        QCOMPARE(int(std::count_if(p.notches().begin(), p.notches().end(), [](const auto& n) { return n.selected; })),
                 p.selectedNotch() < 0 ? 0 : 1);
    }
    // The steps go through the enabled notches by index, then to none, and then start over. The
    // stop at -1 lets the user leave the selection with the same command.
    QCOMPARE(seen, (QList<int>{2, 5, -1, 2}));
    QVERIFY(p.avalibleTuneNF());
    // Notch 3 is not enabled and so cannot be selected. Asking for it does not keep the old
    // selection either, but clears it.
    p.setSelectNF(3);
    QCOMPARE(p.selectedNotch(), -1);
    QVERIFY(!p.avalibleTuneNF());
    p.setSelectNF(5);
    QCOMPARE(p.selectedNotch(), 5);
    // The editor's setters leave the selection alone.
    p.setNotchFilterEnable(5, false);
    QCOMPARE(p.selectedNotch(), 5);
}

void TestPanoramaModel::notchRequests()
{
    PanoramaHost h;
    Panorama& p = h.pan();
    // Without a selection the three requests have no notch to refer to, so no signal may go out.
    p.onTuneNf(10);
    p.onChangeNfWidth(2);
    p.removeSelectedNF();
    QVERIFY(h.own.isEmpty());
    QVERIFY(p.isDirty());
    p.setNotchFilterEnable(1, true);
    p.setNotchFilterFrequency(1, 7074000);
    p.setNotchFilterWidth(1, 100);
    p.setSelectNF(1);
    p.onChangeNfFrequency(-25);
    p.onTuneNf(30);
    p.onChangeNfWidth(-20);
    p.onChangeNfWidth(2);
    // The requests are signalled at once but leave the panorama's own table alone, so each starts
    // again from 7074000 and 100: the +30 gives 7074030 and not 7074005. Width steps count 5 Hz
    // each, so +2 gives 110, while -20 would give 0 and is held at 50.
    QCOMPARE(h.own, (QStringList{"notch 1 1 7073975 100", "notch 1 1 7074030 100", "notch 1 1 7074000 50",
                                 "notch 1 1 7074000 110"}));
    QCOMPARE(p.notches()[1].freq, std::int64_t(70740000));
    h.clear();
    // Removal differs from the requests above: besides signalling the notch as off, it disables it
    // in the panorama's own table and drops the selection.
    p.removeSelectedNF();
    QCOMPARE(h.own, QStringList{"notch 1 0 7074000 100"});
    QCOMPARE(p.selectedNotch(), -1);
    QVERIFY(!p.notches()[1].enabled);
}

void TestPanoramaModel::notchEditorSetters()
{
    PanoramaHost h;
    h.pan().setNotchFilterFrequency(0, 1000.05);
    // Frequencies are cut to tenths of a hertz and not rounded: 1000.05 Hz would be 10000.5 tenths
    // and is stored as 10000.
    QCOMPARE(h.pan().notches()[0].freq, std::int64_t(10000));
    h.pan().setNotchFilterWidth(0, 250.7);
    QCOMPARE(h.pan().notches()[0].width, std::int64_t(2507));
    // Outside the table: nothing.
    h.pan().setNotchFilterEnable(8, true);
    h.pan().setNotchFilterFrequency(99, 1);
    QCOMPARE(int(h.pan().notches().size()), 8);
}

void TestPanoramaModel::notchColours()
{
    PanoramaHost h;
    h.pan().setEnableNotchFilters(true);
    for (const auto& n : h.pan().notches()) {
        // rgb() leaves the alpha out, so the colour is compared alone and the transparency
        // separately. The tolerance there is needed because QColor stores alpha as an integer and
        // cannot hold 0.75 exactly.
        QCOMPARE(n.color.rgb(), QColor(Qt::yellow).rgb());
        QVERIFY(std::fabs(n.color.alphaF() - 0.75) < 0.01);
        QCOMPARE(n.shadeColor.alpha(), 0);
    }
    h.pan().setEnableNotchFilters(false);
    QCOMPARE(h.pan().notches()[3].color.rgb(), QColor(Qt::gray).rgb());
    // Clears the repaint request left by the colour changes, so that the flag checked next can
    // come only from the option's toggle.
    h.pan().tick();
    QVERIFY(!h.pan().isDirty());
    h.options().panoramaOptions()->ui->chbHideDisabledNF->toggle();
    QVERIFY(h.pan().isDirty());
    QVERIFY(!h.pan().notchFiltersEnabled());
}

// ---------------------------------------------------------------- stations, settings, options

void TestPanoramaModel::stations()
{
    PanoramaHost h;
    // A call replaces the whole list and does not add to it: after the second one just "C" is
    // left, and an empty list clears the stations.
    h.pan().setEiBiStations({Station{6000000, "A"}, Station{7200000, "B"}});
    h.pan().setEiBiStations({Station{9400000, "C"}});
    QCOMPARE(h.pan().eibiStations().size(), 1);
    QCOMPARE(h.pan().eibiStations()[0].name, QStringLiteral("C"));
    h.pan().setMemStations({Station{14074000, "FT8"}});
    h.pan().setMemStations({});
    QVERIFY(h.pan().memStations().isEmpty());
    h.pan().tick();
    h.pan().setVisibleRxTxSwitcher(false);
    QVERIFY(!h.pan().rxTxSwitcherVisible());
    QVERIFY(h.pan().isDirty());
    QCOMPARE(h.pan().broadcastBands().size(), 14);
    QCOMPARE(h.pan().broadcastBands().at(5).name, QStringLiteral("41M"));
    QCOMPARE(h.pan().broadcastBands().at(5).begin, quint64(7200000));
}

void TestPanoramaModel::settingsRead_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("expected");
    // An empty key means that nothing is stored, so these rows expect the defaults. The field
    // column names an entry of the map that settingsRead() fills, with numbers and switches alike
    // turned into double.
    QTest::newRow("empty group: offset") << QString() << QVariant() << "DbmOffset" << 140.0;
    QTest::newRow("empty group: range") << QString() << QVariant() << "ScaleOffset" << 80.0;
    QTest::newRow("empty group: rule") << QString() << QVariant() << "m_rulePos" << 400.0;
    QTest::newRow("empty group: zoom") << QString() << QVariant() << "currentZoomScale" << 1.0;
    QTest::newRow("empty group: cursor") << QString() << QVariant() << "currentCursor" << 1.0;
    QTest::newRow("empty group: saved span") << QString() << QVariant() << "currentSampleRate" << 0.0;
    // An offset outside its range is replaced by the default 140 and not moved to the nearest
    // bound: 230 gives 140, while 220 is still accepted. The range, rule and cursor rows follow
    // the same rule, and text that is no number gives the default too.
    QTest::newRow("DbmOffset 230") << "DbmOffset" << QVariant(230) << "DbmOffset" << 140.0;
    QTest::newRow("DbmOffset 220") << "DbmOffset" << QVariant(220) << "DbmOffset" << 220.0;
    QTest::newRow("DbmOffset -5") << "DbmOffset" << QVariant(-5) << "DbmOffset" << 140.0;
    QTest::newRow("DbmOffsetTX 12") << "DbmOffsetTX" << QVariant(12) << "DbmOffsetTX" << 12.0;
    QTest::newRow("ScaleOffset 29") << "ScaleOffset" << QVariant(29) << "ScaleOffset" << 80.0;
    QTest::newRow("ScaleOffset 30") << "ScaleOffset" << QVariant(30) << "ScaleOffset" << 30.0;
    QTest::newRow("ScaleOffset 200") << "ScaleOffset" << QVariant(200) << "ScaleOffset" << 200.0;
    QTest::newRow("ScaleOffsetTX text") << "ScaleOffsetTX" << QVariant("wide") << "ScaleOffsetTX" << 80.0;
    QTest::newRow("m_rulePos 2049") << "m_rulePos" << QVariant(2049) << "m_rulePos" << 400.0;
    QTest::newRow("m_rulePos 2048") << "m_rulePos" << QVariant(2048) << "m_rulePos" << 2048.0;
    QTest::newRow("m_rulePos 10") << "m_rulePos" << QVariant(10) << "m_rulePos" << 400.0;
    QTest::newRow("m_rulePos text") << "m_rulePos" << QVariant("x") << "m_rulePos" << 400.0;
    // The zoom is treated differently and is moved to the nearest bound: 64 becomes 32 and 0.5
    // becomes 1.
    QTest::newRow("currentZoomScale 64") << "currentZoomScale" << QVariant(64.0) << "currentZoomScale" << 32.0;
    QTest::newRow("currentZoomScale 0.5") << "currentZoomScale" << QVariant(0.5) << "currentZoomScale" << 1.0;
    QTest::newRow("currentCursor 4") << "currentCursor" << QVariant(4) << "currentCursor" << 1.0;
    QTest::newRow("currentCursor -1") << "currentCursor" << QVariant(-1) << "currentCursor" << 1.0;
    QTest::newRow("currentCursor 3") << "currentCursor" << QVariant(3) << "currentCursor" << 3.0;
    QTest::newRow("currentSampleRate") << "currentSampleRate" << QVariant(1920000) << "currentSampleRate"
                                       << 1920000.0;
    QTest::newRow("SaveStateInBand false") << "SaveStateInBand" << QVariant(false) << "SaveStateInBand" << 0.0;
    QTest::newRow("RenderBands false") << "RenderBands" << QVariant(false) << "RenderBands" << 0.0;
}

void TestPanoramaModel::settingsRead()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QString, field);
    QFETCH(double, expected);
    const QString path = m_dir.filePath(QStringLiteral("read.ini"));
    // The rows share one file name, so a key left by the row before would still be there without
    // this.
    QFile::remove(path);
    {
        // The inner scope matters: QSettings writes its changes out when it is destroyed, so the
        // file has to be complete on disk before its bytes are taken for the comparison.
        QSettings s(path, QSettings::IniFormat);
        if (!key.isEmpty())
            s.setValue(QStringLiteral("Receiver0/Panorama/") + key, stored);
    }
    const QByteArray before = fileBytes(path);
    PanoramaHost h;
    Panorama& p = h.pan();
    p.setCenterFreq(7074000);
    p.setFilterAFreq(1500);
    QSettings s(path, QSettings::IniFormat);
    // The caller opens the receiver's group, and readSettings() looks for "Panorama" below it.
    // This is what lets the same method serve different receivers.
    s.beginGroup(QStringLiteral("Receiver0"));
    p.readSettings(&s);
    s.endGroup();
    const QMap<QString, double> got{
        {"DbmOffset", p.dbmOffset().value},          {"ScaleOffset", p.dbmScale().value},
        {"DbmOffsetTX", p.dbmOffsetTx().value},      {"ScaleOffsetTX", p.dbmScaleTx().value},
        {"m_rulePos", double(p.rulePos().value)},    {"currentZoomScale", p.zoomScale().value},
        {"currentCursor", p.currentCursor()},        {"currentSampleRate", double(p.savedSampleRate())},
        {"SaveStateInBand", p.rememberState() ? 1 : 0}, {"RenderBands", p.renderBands() ? 1 : 0}};
    // Guards against a misspelled field in a row: value() would return 0 for an unknown name, and
    // a row that expects 0 would pass without testing anything.
    QVERIFY(got.contains(field));
    QCOMPARE(got.value(field), expected);
    // After a read the target must equal the value, otherwise the next ticks would let the zoom
    // glide away from what was just loaded.
    QCOMPARE(p.zoomScale().target, p.zoomScale().value);
    // The read sets nothing on the settings it reads: the file stays as it was.
    QVERIFY(!s.contains(QStringLiteral("Receiver0/Panorama/currentDdsPos")));
    QVERIFY(!s.contains(QStringLiteral("Receiver0/Panorama/currentFilterPos")));
    // sync() writes out pending changes, so a value that the read had set would reach the file and
    // show up in its bytes.
    s.sync();
    QCOMPARE(fileBytes(path), before);
}

void TestPanoramaModel::settingsRoundTrip()
{
    const QString path = m_dir.filePath(QStringLiteral("trip.ini"));
    {
        PanoramaHost h;
        Panorama& p = h.pan();
        // No tick runs between the setters and the write, so the file has to receive the targets
        // and not values still on their way. The numbers are exact in binary, which allows a
        // comparison without tolerance after the trip through text.
        p.setOffsetDbmTarget(123.25f);
        p.setScaleDbmTarget(65.5f);
        p.setScaleZoomTarget(3.75f);
        p.setRemeberState(false);
        p.setRenderBands(false);
        QSettings s(path, QSettings::IniFormat);
        s.beginGroup(QStringLiteral("Receiver1"));
        p.writeSettings(&s);
        s.endGroup();
        // The position is stored with the opposite sign and in tenths of a hertz: a centre of
        // 1800000 Hz becomes -18000000.
        QCOMPARE(s.value(QStringLiteral("Receiver1/Panorama/currentDdsPos")).toLongLong(), -18000000LL);
        QStringList keys;
        s.beginGroup(QStringLiteral("Receiver1/Panorama"));
        keys = s.childKeys();
        s.endGroup();
        QCOMPARE(keys.size(), 14);
    }
    // A second host starts from the defaults, so the values below can have come only from the
    // file. The transmit offset was never changed and returns as its default 140.
    PanoramaHost h;
    QSettings s(path, QSettings::IniFormat);
    s.beginGroup(QStringLiteral("Receiver1"));
    h.pan().readSettings(&s);
    s.endGroup();
    QCOMPARE(h.pan().dbmOffset().value, 123.25f);
    QCOMPARE(h.pan().dbmScale().value, 65.5f);
    QCOMPARE(h.pan().zoomScale().value, 3.75f);
    QCOMPARE(h.pan().dbmOffsetTx().value, 140.0f);
    QVERIFY(!h.pan().rememberState());
    QVERIFY(!h.pan().renderBands());
    QCOMPARE(h.pan().savedSampleRate(), std::int64_t(480000));
    // The automatic waterfall levels start from the offset and range just read, so that the
    // colours begin near the saved view and glide from there.
    QCOMPARE(h.pan().wfAutoBottom(), 123.25f);
    QCOMPARE(h.pan().wfAutoTop(), 65.5f);
}

void TestPanoramaModel::optionSetters()
{
    PanoramaHost h;
    Panorama& p = h.pan();
    // Values from outside are held to the range of their field and not refused: 300 becomes 255
    // and -5 becomes 0. The RIT field stops at 150.
    p.changedTransparencyFilterA(300);
    QCOMPARE(p.filterA().transparency, 255.0f);
    p.changedTransparencyFilterA(-5);
    QCOMPARE(p.filterA().transparency, 0.0f);
    p.changedTransparencyFilterARit(200);
    QCOMPARE(p.filterA().ritTransparency, 150.0f);
    p.changedTransparencyFilterAXit(200);
    // 200 is first held to 150 and then stored as a share of 255, which gives 0.588.
    QVERIFY(std::fabs(p.filterA().txTransparency - 0.588f) < 1e-5f);
    // The three rates fit 1 - rate / 50, held between 0.05 and 0.9: rate 0 would give 1 and is cut
    // to 0.9, rate 10 gives 0.8, and rate 50 would give 0 and is raised to 0.05.
    p.setWfRate(0);
    QVERIFY(std::fabs(p.wfSpeed() - 0.9f) < 1e-6f);
    p.setWfRate(50);
    QVERIFY(std::fabs(p.wfSpeed() - 0.05f) < 1e-6f);
    p.setWfRate(10);
    QVERIFY(std::fabs(p.wfSpeed() - 0.8f) < 1e-6f);
    p.setWfOffsetBottom(0);
    QCOMPARE(p.wfOffsetBottom(), -6);
    p.setBackgroundBrightnes(150);
    QCOMPARE(p.backgroundBrightness(), 1.0f);
    p.setBackgroundBrightnes(-1);
    QCOMPARE(p.backgroundBrightness(), 0.0f);
    p.setSpectrMode(5);
    QCOMPARE(p.spectrMode(), 1);
    p.setWfRenderMode(-3);
    QCOMPARE(p.wfDrawMode(), 0);
    // Channel 1 is not taken, so the upper edge keeps its 3 kHz. Channel 0 is, and its edges are
    // then copied to channel B as well.
    p.setTxBandFilter(1, 100, 2700);
    QCOMPARE(p.filterA().txHigh.value, 30000);
    p.setTxBandFilter(0, 100, 2700);
    QCOMPARE(p.filterA().txHigh.value, 27000);
    QCOMPARE(p.filterB().txLow.value, 1000);
}

void TestPanoramaModel::optionConnections()
{
    PanoramaHost h;
    QCOMPARE(h.pan().optionConnections(), 4);
    h.pan().onDisconnectSignals();
    QCOMPARE(h.pan().optionConnections(), 0);
    Ui_PanoramaOptions* ui = h.options().panoramaOptions()->ui;
    const int before = h.pan().wfDrawMode();
    // The index must differ from the present one, since the combo box signals just real changes.
    // Choosing it from the current mode makes sure that a connection left behind would be noticed.
    ui->cbWfRDrawMode->setCurrentIndex(before == 1 ? 2 : 1);
    QCOMPARE(h.pan().wfDrawMode(), before);
    h.pan().onConnectSignals();
    QCOMPARE(h.pan().optionConnections(), 4);
    // Going through 1 first makes the step to 2 a real change, whatever index the box held after
    // the disconnected part above.
    ui->cbWfRDrawMode->setCurrentIndex(1);
    ui->cbWfRDrawMode->setCurrentIndex(2);
    QCOMPARE(h.pan().wfDrawMode(), 2);
    // The page's "Stop in TX mode" reaches the panorama's own copy too.
    ui->slSpectrWfRate->setValue(10);
    QVERIFY(std::fabs(h.pan().wfSpeed() - 0.8f) < 1e-6f);
}

// Waits until the frame timer, the tuning hub and the hover easing rest.
bool allRest(Panorama& p)
{
    // qWaitFor() runs the event loop while it waits, which the timers need in order to fire and
    // come to rest. It returns as soon as the condition holds, so the 20 seconds are spent only on
    // a failure.
    return QTest::qWaitFor([&] { return !p.frameTimerActive() && !p.hubTimerActive() && !p.alphaTimerActive(); },
                           20000);
}

void TestPanoramaModel::timersRestWithoutData()
{
    // With no new data and nothing moving, none of the panorama's timers
    // wakes it, and it asks for no repaint.
    PanoramaHost h;
    Panorama& p = h.pan();
    QVERIFY(allRest(p));
    QVERIFY(!p.isDirty());
    // Lets events run for a while after the first rest, so that a timer which starts itself again
    // would be caught.
    QTest::qWait(300);
    QVERIFY(!p.frameTimerActive());
    QVERIFY(!p.hubTimerActive());
    QVERIFY(!p.alphaTimerActive());
    QVERIFY(!p.isDirty());
}

void TestPanoramaModel::spectrumWakesTheFrameTimer()
{
    // A frame wakes the frame timer (and only it), which repaints, runs the
    // waterfall's row clock through the frame's rows and rests again.
    PanoramaHost h;
    Panorama& p = h.pan();
    QVERIFY(allRest(p));
    std::vector<float> a(1024, -100.0f), b(1024, -100.0f);
    for (int round = 0; round < 3; ++round) {
        // Another point is raised in each round, so that no frame equals the one before and the
        // wake-up is checked for new data three times in a row.
        a[100 + round] = -40.0f;
        feedRx(p, a, b);
        // Checked before the event loop runs again: setRxSpectrum() itself must have started the
        // timer.
        QVERIFY(p.frameTimerActive());
        QVERIFY(p.isDirty());
        // A frame has nothing for the tuning hub or the hover easing.
        QVERIFY(!p.hubTimerActive());
        QVERIFY(!p.alphaTimerActive());
        QTRY_VERIFY_WITH_TIMEOUT(!p.isDirty(), 20000);
        QVERIFY(allRest(p));
    }
}

void TestPanoramaModel::setterWakesTheHub()
{
    // A setter's change reaches the radio through the hub's timer, woken by
    // the repaint request; then the hub rests again.
    PanoramaHost h;
    Panorama& p = h.pan();
    QVERIFY(allRest(p));
    // Drops what a fresh panorama sent on its own first pass, so the centre's message awaited
    // below can come only from the setter.
    h.clear();
    p.setCenterFreq(7100000);
    QVERIFY(p.hubTimerActive());
    QTRY_VERIFY_WITH_TIMEOUT(!h.bus.filter(QRegularExpression("^20 0 ")).isEmpty(), 20000);
    QVERIFY(allRest(p));
    // Both are in the panorama's internal unit and sign, so equality means that the position last
    // sent is the one now held, with no change left pending.
    QCOMPARE(p.ddsSent(), p.ddsPos().value);
}

void TestPanoramaModel::hoverWakesTheEasing()
{
    // The mouse coming in wakes the hover easing; once its values stand
    // still it rests.
    PanoramaHost h;
    Panorama& p = h.pan();
    QVERIFY(allRest(p));
    QEvent enter(QEvent::Enter);
    // sendEvent() delivers the event before it returns, so the easing timer can be checked on the
    // next line without waiting.
    QCoreApplication::sendEvent(&p, &enter);
    QVERIFY(p.alphaTimerActive());
    QVERIFY(allRest(p));
}

// Supplies main() with the application object. The timers, widgets and waits of these tests depend
// on it and its event loop.
QTEST_MAIN(TestPanoramaModel)
#include "tst_panorama_model.moc"
