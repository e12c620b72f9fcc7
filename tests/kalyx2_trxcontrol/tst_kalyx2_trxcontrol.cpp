// Transmit switching and PTT arbitration: event scripts fed to TrxControl,
// with the ordered log of its signals and of the engine, monitor and keyer
// calls as the expected result.
//
// Every row runs on fresh objects: one transceiver in use, both transceivers
// tuned to 14.1 MHz (inside the 20 m band of the test's band list), mode AM,
// no TX-to-RX delay, break-in off. The script's steps are separated by ";";
// "clear" empties the log, so a row can prepare a state first.
//
// Log entries (the filter letter in brackets):
//   [H] lock(n,s) moxEn(n,s) moxChk(n,s) toneChk(n,s) voxEn(n,s) prog(n,k) prog(n,dash,dot)
//   [R] mox(s) tone(s) cw(keyerEnable,breakIn) freq(hz)
//   [E] e.active(t) e.rxtx(transmit,forced) e.tone(s) e.mute e.vac(s) e.cwssb(s)
//   [M] m.mode(MODE) m.tone(s) m.vac(s)
//   [K] k(key) k(dash,dot)
// "wait(ms)" marks where a wait step began and "name=value" is a query
// result; both are always kept.

#include "Control/CwControlAbstract.h"
#include "Control/FreqTimeout.h"
#include "Control/TrxControl.h"
#include "Control/TrxEnableControl.h"
#include "Control/TxEngineAbstract.h"
#include "Control/TxMonitorAbstract.h"
#include "FunctionsKalyx2.h"

#include <QtTest>

#include <array>
#include <memory>

namespace {

using M = DeviceFunctionsAbstract;

const char* const modeNames[] = {"AM", "SAM", "DSB", "LSB", "USB", "CW", "NFM", "DIGL", "DIGU", "WFM", "DRM"};

QString modeName(M::Mode mode)
{
    // The upper bound belongs to the eleven names above, so a name added there needs a larger
    // bound here. A value outside 0 to 10 is printed as its number instead of reading past the
    // array.
    const int m = static_cast<int>(mode);
    return m >= 0 && m <= 10 ? QString::fromLatin1(modeNames[m]) : QString::number(m);
}

QString b(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }

// One list takes the entries of all categories, so the log shows the order between signals and
// engine, monitor and keyer calls, not just the order within one category.
struct Log
{
    QStringList entries;
    QString filter;

    void add(char category, const QString& text)
    {
        // Waits and query results pass whatever the filter says. For the other categories an empty
        // filter keeps nothing, which suits the tests that only read getters afterwards.
        if (category == 'W' || category == 'Q' || filter.contains(QLatin1Char(category)))
            entries << text;
    }
};

// Records what the control asks of the transmit engine and does none of it. The one answer it
// gives back is mode(), taken from an array that the script's "mode" step fills.
class FakeEngine : public TxEngineAbstract
{
public:
    explicit FakeEngine(Log& log) : m_log(log) {}
    void setActiveTransmitter(unsigned trx, bool active) override
    {
        // A call with active false gets a trailing "!", as in "e.active(0)!". No row expects such
        // an entry, so a deactivating call makes any row that logs the engine fail.
        m_log.add('E', QString("e.active(%1)").arg(trx) + (active ? "" : "!"));
    }
    void setRxTxMode(bool transmit, bool forced) override
    {
        m_log.add('E', QString("e.rxtx(%1,%2)").arg(b(transmit), b(forced)));
    }
    void setTxToneMode(bool on) override { m_log.add('E', QString("e.tone(%1)").arg(b(on))); }
    void setTxMute() override { m_log.add('E', "e.mute"); }
    void setVacPtt(bool on) override { m_log.add('E', QString("e.vac(%1)").arg(b(on))); }
    void setTxCwInSsb(bool on) override { m_log.add('E', QString("e.cwssb(%1)").arg(b(on))); }
    // The array holds two transceivers; a higher number is answered with AM instead of an access
    // past the end.
    M::Mode mode(unsigned trx) override { return trx < 2 ? modes[trx] : M::AM; }

    // Both start in AM, so rows without a "mode" step run in AM. The step() function writes here
    // directly.
    std::array<M::Mode, 2> modes{M::AM, M::AM};

private:
    // The log is only referred to and must outlive the fake. Rig ensures this by declaring its log
    // before the fakes.
    Log& m_log;
};

class FakeMonitor : public TxMonitorAbstract
{
public:
    explicit FakeMonitor(Log& log) : m_log(log) {}
    void setMode(M::Mode mode) override { m_log.add('M', QString("m.mode(%1)").arg(modeName(mode))); }
    void setToneMode(bool state) override { m_log.add('M', QString("m.tone(%1)").arg(b(state))); }
    void setVacTxEnable(bool state) override { m_log.add('M', QString("m.vac(%1)").arg(b(state))); }

private:
    Log& m_log;
};

// The overloads differ in their log text: those with a transmitter number write "k(0:1)", those
// without write "k(1)". The rows expect only the second form, so a change of the overload used
// shows up as a failure.
class FakeKeyer : public CwControlAbstract
{
public:
    explicit FakeKeyer(Log& log) : m_log(log) {}
    void setKeyer(unsigned transmitter, bool dash, bool dot) override
    {
        m_log.add('K', QString("k(%1:%2,%3)").arg(transmitter).arg(b(dash), b(dot)));
    }
    void setKeyer(unsigned transmitter, bool state) override
    {
        m_log.add('K', QString("k(%1:%2)").arg(transmitter).arg(b(state)));
    }
    void setKeyer(bool dash, bool dot) override { m_log.add('K', QString("k(%1,%2)").arg(b(dash), b(dot))); }
    void setKeyer(bool state) override { m_log.add('K', QString("k(%1)").arg(b(state))); }

private:
    Log& m_log;
};

// The rows depend on these limits: 7.3, 10.1 and 14.4 MHz have to lie outside both bands, and
// 13.998 MHz just below the 20 m band, where an XIT of 3000 Hz crosses the edge.
QList<M::AmatureBand> testBands()
{
    M::AmatureBand b40;
    b40.begin = 7000000;
    b40.end = 7200000;
    b40.name = "40M";
    M::AmatureBand b20;
    b20.begin = 14000000;
    b20.end = 14350000;
    b20.name = "20M";
    return {b40, b20};
}

// The objects of one row, wired as the plug-in wires them.
struct Rig
{
    // The order of the members matters, since they are built from top to bottom and destroyed in
    // reverse. The fakes refer to log, enable points to functions, and trx holds pointers to
    // enable, engine, monitor and keyer, so trx has to come after all of them and go before them.
    Log log;
    FunctionsKalyx2 functions{testBands()};
    TrxEnableControl enable{&functions};
    FakeEngine engine{log};
    FakeMonitor monitor{log};
    FakeKeyer keyer{log};
    // Held by pointer so that it can be created in the constructor body, once both transceivers
    // are tuned.
    std::unique_ptr<TrxControl> trx;
    // Kept between steps because setCw() takes the whole structure. A "pitch 800" after "breakin
    // 1" therefore hands over break-in still switched on.
    SDR::CwParam cw;

    explicit Rig(const QString& filter)
    {
        // Set before the control exists, since the fakes may be called from its construction
        // onwards.
        log.filter = filter;
        for (unsigned t = 0; t < 2; ++t) {
            // Both channels get the same frequency, so a split alone does not move the transmit
            // frequency until a "dds" step sets the channels apart.
            enable.setDdsFreq(t, 0, 14100000.0);
            enable.setDdsFreq(t, 1, 14100000.0);
        }
        trx = std::make_unique<TrxControl>(&enable, &engine, &monitor);
        trx->setCwControl(&keyer);
        // The signals are connected last. Signals sent while the control is being built are not
        // logged, unlike calls to the fakes, which need no connection.
        wire();
    }

    // Turns each signal into a log entry at the moment it is emitted. The lambdas hold the address
    // of this Rig, so it must stay where it was built. They end with the control, which is
    // destroyed before the log.
    void wire()
    {
        TrxControl* c = trx.get();
        QObject::connect(c, &TrxControl::trxLock, [this](unsigned n, bool s) {
            log.add('H', QString("lock(%1,%2)").arg(n).arg(b(s)));
        });
        QObject::connect(c, &TrxControl::moxEnable, [this](unsigned n, bool s) {
            log.add('H', QString("moxEn(%1,%2)").arg(n).arg(b(s)));
        });
        QObject::connect(c, &TrxControl::moxChacked, [this](unsigned n, bool s) {
            log.add('H', QString("moxChk(%1,%2)").arg(n).arg(b(s)));
        });
        QObject::connect(c, &TrxControl::toneChacked, [this](unsigned n, bool s) {
            log.add('H', QString("toneChk(%1,%2)").arg(n).arg(b(s)));
        });
        QObject::connect(c, &TrxControl::voxEnabled, [this](unsigned n, bool s) {
            log.add('H', QString("voxEn(%1,%2)").arg(n).arg(b(s)));
        });
        // keyerProg exists with one and with two key states, so the overload has to be named. The
        // straight key gives "prog(0,1)", the paddles "prog(0,1,0)".
        QObject::connect(c, QOverload<unsigned, bool>::of(&TrxControl::keyerProg), [this](unsigned n, bool k) {
            log.add('H', QString("prog(%1,%2)").arg(n).arg(b(k)));
        });
        QObject::connect(c, QOverload<unsigned, bool, bool>::of(&TrxControl::keyerProg),
                         [this](unsigned n, bool da, bool dt) {
                             log.add('H', QString("prog(%1,%2,%3)").arg(n).arg(b(da), b(dt)));
                         });
        QObject::connect(c, &TrxControl::mox, [this](bool s) { log.add('R', QString("mox(%1)").arg(b(s))); });
        QObject::connect(c, &TrxControl::tone, [this](bool s) { log.add('R', QString("tone(%1)").arg(b(s))); });
        // Only two fields of the structure reach the log. A change of pitch thus appears as a
        // repeated cw(1,1), and its effect is visible only in the freq entry that follows.
        QObject::connect(c, &TrxControl::cwState, [this](SDR::CwParam p) {
            log.add('R', QString("cw(%1,%2)").arg(b(p.keyerEnable != 0), b(p.breakIn)));
        });
        // Fixed notation without decimals prints whole hertz. The default format has six
        // significant digits and would turn 14100700 into 1.41007e+07, hiding small offsets.
        QObject::connect(c, &TrxControl::txFreq, [this](double hz) {
            log.add('R', QString("freq(%1)").arg(hz, 0, 'f', 0));
        });
    }

    // Text that is not a number converts to 0 and so counts as false.
    static bool flag(const QString& s) { return s.toInt() != 0; }

    // Runs the steps in order on the calling thread. Between steps no events are processed unless
    // a "wait" step does it, so effects that depend on a timer appear only after a wait marker. An
    // empty script runs nothing.
    void run(const QString& script)
    {
        const QStringList steps = script.split(';', Qt::SkipEmptyParts);
        for (const QString& raw : steps) {
            const QStringList a = raw.simplified().split(' ', Qt::SkipEmptyParts);
            // A piece made only of blanks survives the first split but leaves no words, and step()
            // reads word 0 without a check.
            if (a.isEmpty())
                continue;
            step(a);
        }
    }

    // Carries out one step, with the operation in word 0 and its arguments after it. The number of
    // arguments is not checked, and an argument that is not a number reads as 0, so a mistyped
    // transceiver number addresses transceiver 0.
    void step(const QStringList& a)
    {
        const QString& op = a.at(0);
        auto u = [&a](int i) { return static_cast<unsigned>(a.at(i).toUInt()); };
        auto f = [&a](int i) { return flag(a.at(i)); };
        TrxControl& c = *trx;

        if (op == "clear") {
            // Only the log is emptied. Held PTT sources, running delays and a frequency waiting
            // for its tick carry on and can still add entries afterwards.
            log.entries.clear();
        } else if (op == "wait") {
            // The marker is written before the wait begins, so whatever follows it in the log
            // happened during the wait or later. qWait() keeps the event loop running, which lets
            // the timers of the control fire.
            log.add('W', QString("wait(%1)").arg(a.at(1)));
            QTest::qWait(a.at(1).toInt());
        } else if (op == "trx") {
            c.setReceivers(u(1));
        } else if (op == "delay") {
            c.setTimeoutTxToRx(u(1));
        } else if (op == "voxhang") {
            c.setVoxTimeout(a.at(1).toInt());
        } else if (op == "mode") {
            const M::Mode m = M::modeFromString(a.at(2));
            // The fake engine has to know the mode before the control is told, so that a query for
            // the mode during setModulation() gets the new one. The array is not range-checked
            // here: only transceivers 0 and 1 are valid.
            engine.modes[u(1)] = m;
            c.setModulation(u(1), m);
        } else if (op == "breakin") {
            cw.breakIn = f(1);
            c.setCw(cw);
        } else if (op == "pitch") {
            cw.pitch = static_cast<quint16>(a.at(1).toUInt());
            c.setCw(cw);
        } else if (op == "freq") {          // both channels of a transceiver
            // Moving both channels keeps the result independent of a split. "dds" moves a single
            // channel, as the split row needs.
            enable.setDdsFreq(u(1), 0, a.at(2).toDouble());
            enable.setDdsFreq(u(1), 1, a.at(2).toDouble());
        } else if (op == "dds") {
            enable.setDdsFreq(u(1), u(2), a.at(3).toDouble());
        } else if (op == "xit") {
            enable.setXit(u(1), a.at(2).toDouble());
        } else if (op == "split") {
            enable.setTxSplit(u(1), f(2));
        } else if (op == "gentx") {
            enable.setGenTX(f(1));
        } else if (op == "digl") {
            c.setDigLOffset(a.at(1).toInt());
        } else if (op == "digu") {
            c.setDigUOffset(a.at(1).toInt());
        } else if (op == "voxok") {
            // The size counts the operation itself: "voxok 1" has two words and sets the
            // permission as a whole, "voxok 1 0" has three and sets it for transceiver 1.
            if (a.size() == 2)
                c.setVoxAvalible(f(1));
            else
                c.setVoxAvalible(u(1), f(2));
        } else if (op == "start") {
            c.setStart(f(1));
        } else if (op == "release") {
            c.releaseAll();
        } else if (op == "gui") {
            c.setPtt_GUI(u(1), f(2));
        } else if (op == "pultex") {
            c.setPtt_Pultex(u(1), f(2));
        } else if (op == "com") {
            c.setPtt_COM(u(1), f(2));
        } else if (op == "com2") {
            c.setPtt_COM2(u(1), f(2));
        } else if (op == "foot") {
            c.setPtt_FootSw(u(1), f(2));
        } else if (op == "any") {
            c.setPtt_ANY(u(1), f(2));
        } else if (op == "sk") {
            c.setPtt_SecondaryKey(u(1), f(2));
        } else if (op == "sk2") {
            c.setPtt_SecondaryKey2(u(1), f(2));
        } else if (op == "pb") {
            c.setPtt_PB(f(1));
        } else if (op == "mh") {
            c.setPtt_MH31(f(1));
        } else if (op == "cw") {
            c.setPtt_CW(f(1));
        } else if (op == "vox") {
            c.setPtt_VOX(f(1));
        } else if (op == "button") {
            // The radio's button word as the controller hands it over.
            const quint32 w = a.at(1).toUInt(nullptr, 0);
            // Each word passes on all six inputs, so a cleared bit acts as a release. 0x1 presses
            // the radio's PTT on bit 0 and at the same time releases CW, microphone, VOX, dash and
            // dot; 0x0 releases everything.
            c.setPtt_CW(w & (1u << 7));
            c.setPtt_MH31(w & (1u << 3));
            c.setPtt_VOX(w & (1u << 8));
            c.setPtt_PB(w & (1u << 0));
            c.setDash(w & (1u << 1));
            c.setDot(w & (1u << 2));
        } else if (op == "tone") {
            c.setTone_GUI(u(1), f(2));
        } else if (op == "dash") {
            c.setDash(f(1));
        } else if (op == "dot") {
            c.setDot(f(1));
        } else if (op == "keysk") {
            c.setKeyer_SecondaryKey(u(1), f(2));
        } else if (op == "padsk") {
            c.setKeyer_SecondaryKey(u(1), f(2), f(3));
        } else if (op == "keysk2") {
            c.setKeyer_SecondaryKey2(u(1), f(2));
        } else if (op == "padsk2") {
            c.setKeyer_SecondaryKey2(u(1), f(2), f(3));
        } else if (op == "keycat") {
            c.setKeyer_CAT(u(1), f(2));
        } else if (op == "padcat") {
            c.setKeyer_CAT(u(1), f(2), f(3));
        } else if (op == "keypx") {
            c.setKeyer_Pultex(u(1), f(2));
        } else if (op == "padpx") {
            c.setKeyer_Pultex(u(1), f(2), f(3));
        } else if (op == "nowkey") {
            // The radio's half of a keyer input off the GUI thread.
            c.keyRadioNow(u(1), f(2));
        } else if (op == "nowpad") {
            c.keyRadioNow(u(1), f(2), f(3));
        } else if (op == "repcat") {
            // The report steps are the second half of the "now" steps: they carry the same input
            // to the GUI-thread side, which records and reports it.
            c.reportKeyer_CAT(u(1), f(2));
        } else if (op == "reppadcat") {
            c.reportKeyer_CAT(u(1), f(2), f(3));
        } else if (op == "reppx") {
            c.reportKeyer_Pultex(u(1), f(2));
        } else if (op == "reppadpx") {
            c.reportKeyer_Pultex(u(1), f(2), f(3));
        } else if (op == "?mox") {
            log.add('Q', "mox=" + b(c.isMox()));
        } else if (op == "?tone") {
            log.add('Q', "tone=" + b(c.isTone()));
        } else if (op == "?cur") {
            log.add('Q', QString("cur=%1").arg(c.currentTranceiver()));
        } else if (op == "?rxcw") {
            log.add('Q', "rxcw=" + b(c.rxFromCW()));
        } else if (op == "?txcw") {
            log.add('Q', "txcw=" + b(c.txFromCW()));
        } else if (op == "?ext") {
            // The transceiver number is part of the entry, as in "ext0=1", so a row can query
            // both.
            log.add('Q', QString("ext%1=%2").arg(a.at(1), b(c.channel(u(1)).extKey)));
        } else if (op == "?freq") {
            log.add('Q', QString("freq=%1").arg(c.currentTxFreq(), 0, 'f', 0));
        } else if (op == "?vox") {
            log.add('Q', QString("vox=%1").arg(c.voxTranceiver()));
        } else {
            // QFAIL leaves only this function. The row is marked as failed, while run() still goes
            // on with the remaining steps.
            QFAIL(qPrintable("unknown step " + op));
        }
    }
};

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to get its rows. As the class is declared in a .cpp file, the moc output has to be
// included at the end.
class tst_kalyx2_trxcontrol : public QObject
{
    Q_OBJECT

private slots:
    void script_data();
    void script();
    void settingsLimits_data();
    void settingsLimits();
    void voxTransceiver_data();
    void voxTransceiver();
    void frequencyPacing();
};

void tst_kalyx2_trxcontrol::script_data()
{
    // The column names and types have to match the QFETCH lines in script(), which look the values
    // up by name.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");

    // With all letters set, a row that expects only a query result such as "mox=0" also proves
    // that the refused input caused no signal and no call.
    const QString all = "HREMK";

    // --- GUI PTT and the radio's PTT button --------------------------------
    QTest::newRow("GUI press and release in USB")
        << "mode 0 USB; clear; gui 0 1; gui 0 0" << all
        << "m.mode(USB) e.vac(0) m.vac(0) cw(0,0) e.cwssb(0) freq(14100000) e.active(0) e.rxtx(1,0) "
           "m.mode(USB) m.tone(0) mox(1) "
           "e.mute moxChk(0,0) moxEn(0,1) lock(0,0) e.rxtx(0,0) m.mode(USB) m.tone(0) mox(0) "
           "e.vac(0) m.vac(0) cw(1,0) e.cwssb(0) k(0) k(0,0)";
    // Unlike a GUI press, a press at the radio also logs moxChk(0,1) moxEn(0,0): the MOX button is
    // shown as pressed and cannot be operated until the release gives it back.
    QTest::newRow("radio PTT button word")
        << "mode 0 USB; clear; button 0x1; button 0x0" << "HR"
        << "moxChk(0,1) moxEn(0,0) cw(0,0) freq(14100000) mox(1) "
           "moxChk(0,0) moxEn(0,1) lock(0,0) mox(0) cw(1,0)";
    QTest::newRow("hand microphone PTT")
        << "mode 0 LSB; clear; mh 1; mh 0" << "HR"
        << "moxChk(0,1) moxEn(0,0) cw(0,0) freq(14100000) mox(1) "
           "moxChk(0,0) moxEn(0,1) lock(0,0) mox(0) cw(1,0)";
    // mox(1) and mox(0) each appear once over four steps, because a change of holder does not
    // restart the transmitter. Releasing the radio PTT only enables the MOX button again, and the
    // last holder's release ends the transmission.
    QTest::newRow("radio PTT takes over GUI, GUI keeps it, GUI ends it")
        << "mode 0 USB; clear; gui 0 1; pb 1; pb 0; gui 0 0" << "HRE"
        << "e.vac(0) cw(0,0) e.cwssb(0) freq(14100000) e.active(0) e.rxtx(1,0) mox(1) "
           "moxChk(0,1) moxEn(0,0) "
           "moxEn(0,1) e.vac(0) cw(0,0) e.cwssb(0) "
           "e.mute moxChk(0,0) moxEn(0,1) lock(0,0) e.rxtx(0,0) mox(0) e.vac(0) cw(1,0) e.cwssb(0)";
    QTest::newRow("GUI joins radio PTT, GUI release keeps it, radio PTT ends it")
        << "mode 0 USB; clear; pb 1; gui 0 1; gui 0 0; pb 0" << "HRE"
        << "moxChk(0,1) moxEn(0,0) e.vac(0) cw(0,0) e.cwssb(0) freq(14100000) e.active(0) e.rxtx(1,0) mox(1) "
           "e.vac(0) cw(0,0) e.cwssb(0) "
           "e.mute moxChk(0,0) moxEn(0,1) lock(0,0) e.rxtx(0,0) mox(0) e.vac(0) cw(1,0) e.cwssb(0)";
    // The queries between the steps show which step caused what: the cw(0,0) between two "mox=1"
    // belongs to the GUI release, which leaves the panel holding the transmission.
    QTest::newRow("panel PTT takes over GUI")
        << "mode 0 USB; clear; gui 0 1; pultex 0 1; ?mox; gui 0 0; ?mox; pultex 0 0; ?mox" << "HR"
        << "cw(0,0) freq(14100000) mox(1) moxChk(0,1) moxEn(0,0) mox=1 cw(0,0) mox=1 "
           "moxChk(0,0) moxEn(0,1) lock(0,0) mox(0) cw(1,0) mox=0";
    // In AM the return ends with cw(0,0), while the USB rows end with cw(1,0): the keyer is
    // enabled on receive only in modes that allow keying. The first query proves that COM2 still
    // holds after the foot switch is released.
    QTest::newRow("foot switch and COM2 hold together")
        << "mode 0 AM; clear; foot 0 1; com2 0 1; foot 0 0; ?mox; com2 0 0; ?mox" << "HRE"
        << "moxChk(0,1) moxEn(0,0) e.vac(0) cw(0,0) e.cwssb(0) freq(14100000) e.active(0) e.rxtx(1,0) mox(1) "
           "e.vac(1) cw(0,0) e.cwssb(0) mox=1 "
           "e.mute moxChk(0,0) moxEn(0,1) lock(0,0) e.rxtx(0,0) mox(0) e.vac(0) cw(0,0) e.cwssb(0) mox=0";

    // --- any-source PTT --------------------------------------------------
    QTest::newRow("any-source hold ends with its release")
        << "mode 0 USB; clear; gui 0 1; any 0 1; gui 0 0; ?mox; any 0 0; ?mox" << "HRE"
        << "e.vac(0) cw(0,0) e.cwssb(0) freq(14100000) e.active(0) e.rxtx(1,0) mox(1) "
           "e.vac(0) cw(0,0) e.cwssb(0) mox=1 "
           "e.mute moxChk(0,0) moxEn(0,1) lock(0,0) e.rxtx(0,0) mox(0) e.vac(0) cw(1,0) e.cwssb(0) mox=0";
    // This source can extend a transmission but not begin one.
    QTest::newRow("any-source alone never starts")
        << "mode 0 USB; clear; any 0 1; ?mox; any 0 0; ?mox" << all << "mox=0 mox=0";
    QTest::newRow("any-source hold does not block a GUI start")
        << "mode 0 USB; clear; any 0 1; gui 0 1; ?mox" << "HR" << "cw(0,0) freq(14100000) mox(1) mox=1";

    // --- serial-line PTT ---------------------------------------------------
    QTest::newRow("first key set PTT")
        << "mode 0 USB; clear; sk 0 1; sk 0 0" << "HREM"
        << "m.mode(USB) moxChk(0,1) moxEn(0,0) e.vac(1) m.vac(1) cw(0,0) e.cwssb(0) freq(14100000) "
           "e.active(0) e.rxtx(1,0) m.mode(USB) m.tone(0) mox(1) "
           "e.mute moxChk(0,0) moxEn(0,1) lock(0,0) e.rxtx(0,0) m.mode(USB) m.tone(0) mox(0) "
           "e.vac(0) m.vac(0) cw(1,0) e.cwssb(0)";
    // There is no freq entry although R is logged: with break-in on, this frequency waits for the
    // pacing tick, and the row ends before one can come. The external key mark follows the PTT, 1
    // while pressed and 0 after it.
    QTest::newRow("second key set PTT keys as COM and marks the external key")
        << "mode 0 DIGU; breakin 1; wait 100; clear; sk2 0 1; ?ext 0; sk2 0 0; ?ext 0; ?mox" << "HRE"
        << "moxChk(0,1) moxEn(0,0) e.vac(1) cw(0,0) e.cwssb(0) e.active(0) e.rxtx(1,0) mox(1) ext0=1 "
           "e.mute moxChk(0,0) moxEn(0,1) lock(0,0) e.rxtx(0,0) mox(0) e.vac(0) cw(0,0) e.cwssb(0) ext0=0 mox=0";

    // --- CW break-in -------------------------------------------------------
    QTest::newRow("break-in in USB")
        << "mode 0 USB; breakin 1; wait 100; clear; cw 1; ?txcw; cw 0; ?rxcw; wait 150; ?rxcw" << all
        << "m.mode(USB) moxChk(0,1) moxEn(0,0) e.vac(0) m.vac(0) cw(1,1) e.cwssb(1) freq(14100700) "
           "e.active(0) e.rxtx(1,0) txcw=1 "
           "e.mute moxChk(0,0) moxEn(0,1) lock(0,0) e.rxtx(0,0) m.mode(USB) m.tone(0) mox(0) "
           "e.vac(0) m.vac(0) cw(1,1) e.cwssb(0) freq(14100700) k(0) k(0,0) rxcw=1 wait(150) rxcw=0";
    // In LSB the transmit frequency lies below the tuned one by the pitch, 14100000 - 700 =
    // 14099300, and in USB above it, 14100700. The "wait 100" before "clear" lets the frequency
    // queued by the break-in step go out, so it does not fall into the checked part.
    QTest::newRow("break-in in LSB")
        << "mode 0 LSB; breakin 1; wait 100; clear; cw 1; cw 0" << all
        << "m.mode(LSB) moxChk(0,1) moxEn(0,0) e.vac(0) m.vac(0) cw(1,1) e.cwssb(1) freq(14099300) "
           "e.active(0) e.rxtx(1,0) "
           "e.mute moxChk(0,0) moxEn(0,1) lock(0,0) e.rxtx(0,0) m.mode(LSB) m.tone(0) mox(0) "
           "e.vac(0) m.vac(0) cw(1,1) e.cwssb(0) freq(14099300) k(0) k(0,0)";
    // CW mode needs no offset and no CW-in-SSB switch, hence e.cwssb(0) and no freq entry. The
    // return is also not preceded by e.mute, unlike in USB and LSB.
    QTest::newRow("break-in in CW")
        << "mode 0 CW; breakin 1; wait 100; clear; cw 1; cw 0" << all
        << "m.mode(CW) moxChk(0,1) moxEn(0,0) cw(1,1) e.cwssb(0) e.active(0) e.rxtx(1,0) "
           "moxChk(0,0) moxEn(0,1) lock(0,0) e.rxtx(0,0) m.mode(CW) m.tone(0) mox(0) "
           "e.vac(0) m.vac(0) cw(1,1) e.cwssb(0) k(0) k(0,0)";
    // The query before the wait shows that the frequency is already computed, while its signal
    // appears only after the wait marker.
    QTest::newRow("idle break-in frequency in CW goes out at the pacing tick")
        << "mode 0 CW; clear; breakin 1; ?freq; wait 200" << "R"
        << "cw(1,1) freq=14100000 wait(200) freq(14100000)";
    QTest::newRow("idle break-in frequency in LSB")
        << "mode 0 LSB; clear; breakin 1; wait 200" << "R" << "cw(1,1) freq(14099300) wait(200) freq(14099300)";
    // The offset follows the new pitch: 14100000 + 800 = 14100800.
    QTest::newRow("pitch change in USB: at once and again at the tick")
        << "mode 0 USB; breakin 1; wait 100; clear; pitch 800; wait 200" << "R"
        << "cw(1,1) freq(14100800) wait(200) freq(14100800)";
    // Both entries, 14200000 + 700, have to come before the wait marker. A retune left to the tick
    // would appear after it.
    QTest::newRow("tuning with break-in goes out at once")
        << "mode 0 USB; breakin 1; wait 100; clear; dds 0 0 14200000; wait 200" << "R"
        << "freq(14200700) freq(14200700) wait(200)";
    // While the radio PTT holds, the offset is dropped and 14100000 goes out at the tick. After
    // its release the transmit frequency returns to 14100700, once at once and once at the tick.
    QTest::newRow("radio PTT takes over break-in on its own frequency")
        << "mode 0 USB; breakin 1; wait 100; clear; cw 1; pb 1; cw 0; wait 200; pb 0; wait 200" << "HRE"
        << "moxChk(0,1) moxEn(0,0) e.vac(0) cw(1,1) e.cwssb(1) freq(14100700) e.active(0) e.rxtx(1,0) "
           "cw(0,0) e.cwssb(0) wait(200) freq(14100000) "
           "e.mute moxChk(0,0) moxEn(0,1) lock(0,0) e.rxtx(0,0) mox(0) e.vac(0) cw(1,1) e.cwssb(0) "
           "freq(14100700) wait(200) freq(14100700)";
    // This and the next rows each break one condition of the accepted break-in rows: break-in on,
    // a CW, USB or LSB mode, no external key, a frequency inside the bands.
    QTest::newRow("break-in refused with break-in off") << "mode 0 USB; clear; cw 1; ?mox" << all << "mox=0";
    QTest::newRow("break-in refused in AM") << "mode 0 AM; breakin 1; wait 100; clear; cw 1; ?mox" << all << "mox=0";
    QTest::newRow("break-in refused under a CAT straight key")
        << "mode 0 USB; breakin 1; wait 100; keycat 0 1; clear; cw 1; ?mox" << all << "mox=0";
    QTest::newRow("break-in refused outside the bands")
        << "mode 0 USB; freq 0 10100000; breakin 1; wait 100; clear; cw 1; ?mox" << all << "mox=0";
    // Outside break-in keying a start does not push the frequency out: mox(1) comes first and the
    // frequency follows during the wait.
    QTest::newRow("GUI start with break-in in DIGU waits for the tick")
        << "mode 0 DIGU; breakin 1; wait 100; clear; gui 0 1; wait 200" << "R"
        << "cw(0,0) mox(1) wait(200) freq(14100000)";

    // --- VOX ---------------------------------------------------------------
    QTest::newRow("VOX with hang time")
        << "mode 0 USB; voxok 1; voxhang 500; clear; vox 1; vox 0; wait 150; vox 1; vox 0; wait 150; ?mox; "
           "wait 1000; ?mox"
        << "HR"
        << "moxChk(0,1) moxEn(0,0) cw(0,0) freq(14100000) mox(1) wait(150) wait(150) mox=1 wait(1000) "
           "moxChk(0,0) moxEn(0,1) lock(0,0) mox(0) cw(1,0) mox=0";
    // No "vox 0" follows, so withdrawing the permission has to end the hold by itself. The
    // transmission is still on directly afterwards and ends after the 200 ms hang time, inside the
    // 600 ms wait.
    QTest::newRow("VOX forbidden while it holds: ends at the hang time")
        << "mode 0 USB; voxok 1; voxhang 200; clear; vox 1; voxok 0; ?mox; wait 600; ?mox" << "HR"
        << "moxChk(0,1) moxEn(0,0) cw(0,0) freq(14100000) mox(1) cw(0,0) voxEn(0,0) voxEn(1,0) mox=1 wait(600) "
           "moxChk(0,0) moxEn(0,1) lock(0,0) mox(0) cw(1,0) mox=0";
    // The release arrives when VOX is no longer allowed. It must still count, or the transmitter
    // would stay on; the 100 ms hang time ends within the wait.
    QTest::newRow("VOX per transceiver switched off while it holds: still ends")
        << "mode 0 USB; voxok 1; voxhang 100; clear; vox 1; voxok 0 0; voxok 1 0; vox 0; wait 400; ?mox" << "HR"
        << "moxChk(0,1) moxEn(0,0) cw(0,0) freq(14100000) mox(1) voxEn(0,0) voxEn(1,0) wait(400) "
           "moxChk(0,0) moxEn(0,1) lock(0,0) mox(0) cw(1,0) mox=0";
    QTest::newRow("VOX refused in CW") << "mode 0 CW; voxok 1; clear; vox 1; ?mox" << all << "mox=0";
    QTest::newRow("VOX refused when not allowed") << "mode 0 USB; clear; vox 1; ?mox" << all << "mox=0";
    // The wait is longer than the 50 ms hang time. e.mute after the wait marker proves that the
    // return comes from the GUI release and not from the VOX timer.
    QTest::newRow("stray VOX release does not mute a GUI transmission")
        << "mode 0 USB; voxok 1; voxhang 50; clear; gui 0 1; vox 0; wait 200; gui 0 0" << "E"
        << "e.vac(0) e.cwssb(0) e.active(0) e.rxtx(1,0) wait(200) e.mute e.rxtx(0,0) e.vac(0) e.cwssb(0)";

    // --- tone ------------------------------------------------------------
    QTest::newRow("tone on transceiver 1 of two")
        << "trx 2; freq 1 7100000; clear; tone 1 1; gui 0 1; tone 1 0" << "HREM"
        << "lock(0,1) cw(0,0) e.cwssb(0) freq(7100000) e.active(1) e.rxtx(1,0) e.tone(1) m.tone(1) tone(1) "
           "e.mute toneChk(1,0) moxEn(1,1) lock(0,0) lock(1,0) e.tone(0) e.rxtx(0,0) m.tone(0) tone(0) "
           "e.vac(0) m.vac(0) cw(0,0) e.cwssb(0)";
    // The GUI transmission keeps the air, and the refused tone leaves no entry in any category.
    QTest::newRow("tone refused while transmitting")
        << "gui 0 1; clear; tone 0 1; ?tone" << all << "tone=0";
    // The tone uses the tuned frequency without the pitch, 14150000. Once it ends, break-in
    // applies again and the offset returns: 14150700, at once and at the tick.
    QTest::newRow("tone frequency follows an XIT-free retune while it sounds")
        << "mode 0 USB; breakin 1; wait 100; clear; tone 0 1; dds 0 0 14150000; tone 0 0; wait 100" << "R"
        << "cw(0,0) tone(1) freq(14150000) tone(0) cw(1,1) freq(14150700) wait(100) freq(14150700)";

    // --- TX-to-RX delay ----------------------------------------------------
    QTest::newRow("delay 0 in USB")
        << "mode 0 USB; delay 0; clear; gui 0 1; gui 0 0; ?mox" << "RE"
        << "e.vac(0) cw(0,0) e.cwssb(0) freq(14100000) e.active(0) e.rxtx(1,0) mox(1) "
           "e.mute e.rxtx(0,0) mox(0) e.vac(0) cw(1,0) e.cwssb(0) mox=0";
    // The release mutes at once, but the switch to receive waits 300 ms. The query after 100 ms
    // therefore still reads mox=1, and e.rxtx(0,0) appears only in the second wait.
    QTest::newRow("delay 300 in USB")
        << "mode 0 USB; delay 300; clear; gui 0 1; gui 0 0; wait 100; ?mox; wait 1000; ?mox" << "RE"
        << "e.vac(0) cw(0,0) e.cwssb(0) freq(14100000) e.active(0) e.rxtx(1,0) mox(1) "
           "e.mute wait(100) mox=1 wait(1000) e.rxtx(0,0) mox(0) e.vac(0) cw(1,0) e.cwssb(0) mox=0";
    // In CW the delay is not used: the return follows the release without a wait and without
    // e.mute.
    QTest::newRow("delay 300 in CW returns at once")
        << "mode 0 CW; delay 300; clear; gui 0 1; gui 0 0; ?mox" << "RE"
        << "cw(1,0) e.cwssb(0) freq(14100000) e.active(0) e.rxtx(1,0) mox(1) "
           "e.rxtx(0,0) mox(0) e.vac(0) cw(1,0) e.cwssb(0) mox=0";
    // The second press falls into the running 300 ms. The delay still expires during the 700 ms
    // wait, but it must not end the new transmission, so the last query reads 1.
    QTest::newRow("press again while the delay runs")
        << "mode 0 USB; delay 300; clear; gui 0 1; gui 0 0; wait 100; gui 0 1; wait 700; ?mox" << "HR"
        << "cw(0,0) freq(14100000) mox(1) wait(100) cw(0,0) mox(1) wait(700) moxEn(0,1) cw(0,0) mox=1";

    // --- two transceivers ------------------------------------------------
    QTest::newRow("two transceivers: GUI on 1 locks 0, 0 and the radio PTT wait")
        << "trx 2; mode 0 USB; mode 1 LSB; freq 1 7100000; clear; gui 1 1; gui 0 1; pb 1; gui 1 0; ?mox"
        << "HREM"
        << "lock(0,1) m.mode(LSB) e.vac(0) m.vac(0) cw(0,0) e.cwssb(0) freq(7100000) e.active(1) e.rxtx(1,0) "
           "m.mode(LSB) m.tone(0) mox(1) "
           "e.mute moxChk(1,0) moxEn(1,1) lock(0,0) lock(1,0) e.rxtx(0,0) m.mode(USB) m.tone(0) mox(0) "
           "e.vac(0) m.vac(0) cw(1,0) e.cwssb(0) mox=0";
    // Pressing the GUI button of transceiver 1 leaves no entry because the lock is already in
    // place. The release unlocks both transceivers, including the transmitting one.
    QTest::newRow("two transceivers: radio PTT on main locks 1")
        << "trx 2; mode 0 USB; clear; pb 1; gui 1 1; pb 0" << "H"
        << "lock(1,1) moxChk(0,1) moxEn(0,0) moxChk(0,0) moxEn(0,1) lock(0,0) lock(1,0)";
    QTest::newRow("one transceiver: a press on 1 is ignored") << "clear; gui 1 1; ?mox" << all << "mox=0";
    // vox=1 shows that transceiver 1 would qualify. Since transceiver 0 is already transmitting,
    // the VOX input is still ignored and the current transceiver stays 0.
    QTest::newRow("VOX never starts a second transmitter")
        << "trx 2; mode 0 CW; mode 1 USB; voxok 1; gui 0 1; clear; ?vox; vox 1; ?cur" << all << "vox=1 cur=0";

    // --- transmit permission -----------------------------------------------
    QTest::newRow("GUI refused outside the bands") << "freq 0 7300000; clear; gui 0 1; ?mox" << all << "mox=0";
    // 14345000 + 6000 = 14351000 is 1 kHz above the band end. The permission is judged on the
    // frequency really transmitted, not on the tuned one.
    QTest::newRow("GUI refused when the XIT leaves the band")
        << "freq 0 14345000; xit 0 6000; clear; gui 0 1; ?mox" << all << "mox=0";
    // The reverse case: tuned 2 kHz below the band, but 13998000 + 3000 = 14001000 lies inside.
    QTest::newRow("GUI permitted when the XIT enters the band")
        << "freq 0 13998000; xit 0 3000; clear; gui 0 1; ?mox" << "R" << "cw(0,0) freq(14001000) mox(1) mox=1";
    // With split on, channel 1 decides, and 14.4 MHz is outside, although channel 0 is still at
    // 14.1 MHz.
    QTest::newRow("GUI refused when the split channel is outside")
        << "dds 0 1 14400000; split 0 1; clear; gui 0 1; ?mox" << all << "mox=0";
    QTest::newRow("general transmit permits outside the bands")
        << "freq 0 10100000; gentx 1; clear; gui 0 1; ?mox" << "R" << "cw(0,0) freq(10100000) mox(1) mox=1";
    // The tone is judged without the XIT, so the same settings that permit a GUI press refuse the
    // tone.
    QTest::newRow("tone refused outside although the XIT is inside")
        << "freq 0 13998000; xit 0 3000; clear; tone 0 1; ?tone" << all << "tone=0";
    QTest::newRow("VOX refused on an out-of-band VOX transceiver")
        << "trx 2; mode 0 CW; mode 1 USB; freq 1 7300000; voxok 1; clear; vox 1; ?mox" << all << "mox=0";
    // Only the transceiver VOX would use has to be inside a band; main on 7.3 MHz does not prevent
    // transceiver 1 from starting on 14.1 MHz.
    QTest::newRow("VOX on transceiver 1 while main is out of band")
        << "trx 2; mode 0 CW; mode 1 USB; freq 0 7300000; voxok 1; clear; vox 1; ?cur" << "HR"
        << "lock(0,1) moxChk(1,1) moxEn(1,0) cw(0,0) freq(14100000) mox(1) cur=1";
    // The permission applies to a start only. A release refused outside the bands would leave the
    // transmitter on.
    QTest::newRow("a release passes after the band changed")
        << "gui 0 1; freq 0 7300000; clear; gui 0 0; ?mox" << "R" << "mox(0) cw(0,0) mox=0";

    // --- digital offsets ---------------------------------------------------
    QTest::newRow("DIGU transmits below") << "mode 0 DIGU; digu 1000; clear; gui 0 1" << "R"
                                          << "cw(0,0) freq(14099000) mox(1)";
    // The two digital modes shift in opposite directions: with an offset of 1000, DIGL gives
    // 14101000 and DIGU 14099000.
    QTest::newRow("DIGL transmits above") << "mode 0 DIGL; digl 1000; clear; gui 0 1" << "R"
                                          << "cw(0,0) freq(14101000) mox(1)";

    // --- keyers and paddles ----------------------------------------------
    QTest::newRow("panel straight key on main, idle") << "clear; keypx 0 1" << "HK" << "k(1) prog(0,1)";
    // While idle the radio is keyed for main only, so there is no k entry; the panel input is
    // still reported with its transceiver number.
    QTest::newRow("panel straight key on 1, idle") << "trx 2; clear; keypx 1 1" << "HK" << "prog(1,1)";
    // A CAT key on the idle second transceiver is not even reported, but its external key mark is
    // set. That mark is what refuses break-in in the row with the CAT straight key.
    QTest::newRow("CAT straight key on 1, idle: recorded only")
        << "trx 2; clear; keycat 1 1; ?ext 1" << "HK" << "ext1=1";
    QTest::newRow("CAT straight key on main, idle") << "clear; keycat 0 1" << "HK" << "k(1) prog(0,1)";
    // While 1 transmits, the radio is keyed for 1 and no longer for main. The input for 0 is only
    // reported.
    QTest::newRow("CAT paddles on the transmitting transceiver")
        << "trx 2; gui 1 1; clear; padcat 1 1 0; padcat 0 0 1" << "HK" << "k(1,0) prog(1,1,0) prog(0,0,1)";
    QTest::newRow("second key set paddles on 1 while idle: silent")
        << "trx 2; clear; padsk2 1 1 1" << "HK" << "";
    QTest::newRow("first key set silent while 1 transmits")
        << "trx 2; gui 1 1; clear; keysk 0 1; padsk 0 1 0" << "HK" << "";
    QTest::newRow("first key set paddles on main") << "clear; padsk 0 1 0" << "HK" << "k(1,0) prog(0,1,0)";
    // The radio's own paddles give reports without a k entry. Both states go out together, and the
    // repeated "dash 1" gives none because nothing changed.
    QTest::newRow("radio paddles report on main")
        << "clear; dash 1; dot 1; dash 1; dash 0" << "HK" << "prog(0,1,0) prog(0,1,1) prog(0,0,1)";
    QTest::newRow("radio paddles report on the transmitting transceiver")
        << "trx 2; gui 1 1; clear; dash 1" << "HK" << "prog(1,1,0)";
    // Even the reports are dropped here, not just the keying.
    QTest::newRow("keyers and paddles ignored during the tone")
        << "tone 0 1; clear; keypx 0 1; keycat 0 1; dash 1" << all << "";

    // --- keyers off the GUI thread: the radio now, the report later -------
    // The radio is keyed where the GUI-thread input would key it, judged by
    // the transmit state published on its changes; nothing is recorded or
    // reported until the report half, which keys nothing.
    QTest::newRow("radio keyed at once on main, idle") << "clear; nowkey 0 1; ?ext 0" << "HKQ" << "k(1) ext0=0";
    QTest::newRow("radio not keyed for 1 while idle") << "trx 2; clear; nowkey 1 1; nowpad 1 1 0" << "HK" << "";
    QTest::newRow("radio keyed for the transmitting transceiver only")
        << "trx 2; gui 1 1; clear; nowpad 1 1 0; nowkey 0 1" << "HK" << "k(1,0)";
    // The earlier transmission on 1 must leave nothing behind: key input for 0 reaches the radio
    // again, and input for 1 no longer does.
    QTest::newRow("radio keyed on main again once 1 has stopped")
        << "trx 2; gui 1 1; gui 1 0; wait 10; clear; nowkey 0 1; nowkey 1 1" << "HK" << "k(1)";
    QTest::newRow("radio not keyed during the tone") << "tone 0 1; clear; nowkey 0 1; nowpad 0 1 0" << "HK" << "";
    // A stop also ends the tone's block on keying; otherwise the radio could not be keyed after
    // it.
    QTest::newRow("radio keyed again after a stop") << "tone 0 1; start 0; clear; nowkey 0 1" << "HK" << "k(1)";
    // The k category is logged and stays empty throughout. The CAT report sets the external key
    // mark, which the "now" step leaves unset.
    QTest::newRow("the reports key nothing")
        << "clear; reppx 0 1; repcat 0 1; ?ext 0; reppadpx 0 1 0; reppadcat 0 0 1" << "HKQ"
        << "prog(0,1) prog(0,1) ext0=1 prog(0,1,0) prog(0,0,1)";
    // A release that follows a reported press must still reach the radio as k(0), or the key would
    // stay down.
    QTest::newRow("a report keeps the later GUI-thread input keying")
        << "clear; reppx 0 1; keypx 0 0" << "HK" << "prog(0,1) k(0) prog(0,0)";

    // --- start and stop; the link to the radio gone --------------------------
    // What is on the air ends as a return ends, at once: the host and the
    // controller are told.
    QTest::newRow("stop ends a GUI transmission and reports it")
        << "gui 0 1; clear; start 0; ?mox" << "HR" << "lock(0,0) moxChk(0,0) moxEn(0,1) mox(0) cw(0,0) cw(0,0) prog(0,0) prog(0,0,0) mox=0";
    // The keyer settings and both key states are reset even when idle, but no lock, button or mox
    // entry may suggest that a transmission ended.
    QTest::newRow("stop with nothing on the air reports no return")
        << "clear; start 0; ?mox" << "HR" << "cw(0,0) prog(0,0) prog(0,0,0) mox=0";
    // The transmit chain is muted: nothing of the tone stays in it.
    QTest::newRow("stop ends the tone and reports it") << "tone 0 1; clear; start 0; ?tone" << "HRE" << "lock(0,0) toneChk(0,0) moxChk(0,0) moxEn(0,1) e.mute e.tone(0) e.rxtx(0,0) tone(0) e.vac(0) cw(0,0) e.cwssb(0) "
           "cw(0,0) e.cwssb(0) prog(0,0) prog(0,0,0) tone=0";
    // Two sources hold at once and both have to be dropped. The second query, after the time a
    // hang could take, proves that neither brings the transmission back.
    QTest::newRow("release ends the radio's PTT and a VOX hold")
        << "mode 0 USB; voxok 1; mh 1; vox 1; clear; release; ?mox; wait 600; ?mox" << "HR" << "lock(0,0) moxChk(0,0) moxEn(0,1) mox(0) cw(1,0) mox=0 wait(600) mox=0";
    // The 500 ms delay is already running when the release ends the transmission. Its expiry falls
    // into the 600 ms wait and must not report a second return; only a cw entry remains.
    QTest::newRow("release ends a COM transmission inside its return delay")
        << "delay 500; com 0 1; com 0 0; clear; release; ?mox; wait 600; ?mox" << "HR" << "lock(0,0) moxChk(0,0) moxEn(0,1) mox(0) cw(0,0) mox=0 wait(600) cw(0,0) mox=0";
    // The panel is not released by the script before it is pressed again, so the release has to
    // clear the state held for each source. There is no freq entry because the frequency has not
    // changed.
    QTest::newRow("after a release each source keys again")
        << "pultex 0 1; release; clear; pultex 0 1; ?mox" << "HR" << "moxChk(0,1) moxEn(0,0) cw(0,0) mox(1) mox=1";
}

void tst_kalyx2_trxcontrol::script()
{
    QFETCH(QString, script);
    QFETCH(QString, filter);
    QFETCH(QString, expected);

    // A new Rig for each row keeps held sources and running timers of one row out of the next.
    Rig rig(filter);
    rig.run(script);
    // The comparison covers the whole text, so an additional, missing or reordered entry fails the
    // row. An empty log joins to an empty string, which is what the silent rows expect.
    QCOMPARE(rig.log.entries.join(' '), expected);
}

void tst_kalyx2_trxcontrol::settingsLimits_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<unsigned>("receivers");
    QTest::addColumn<unsigned>("delay");

    // The u suffix is needed: Qt Test checks the type of each value against its column, and these
    // are unsigned.
    QTest::newRow("defaults") << "" << 1u << 0u;
    // A delay above the limit is reduced to 1000 ms, not refused.
    QTest::newRow("delay capped") << "delay 5000" << 1u << 1000u;
    QTest::newRow("delay kept") << "delay 300" << 1u << 300u;
    QTest::newRow("two receivers") << "trx 2" << 2u << 0u;
    // An unsupported count is ignored and the earlier value of 2 stays.
    QTest::newRow("three receivers refused") << "trx 2; trx 3" << 2u << 0u;
}

void tst_kalyx2_trxcontrol::settingsLimits()
{
    QFETCH(QString, script);
    QFETCH(unsigned, receivers);
    QFETCH(unsigned, delay);

    // These rows judge only the getters, so no signals or calls are collected.
    Rig rig("");
    rig.run(script);
    QCOMPARE(rig.trx->receivers(), receivers);
    QCOMPARE(rig.trx->txToRxDelay(), delay);
}

void tst_kalyx2_trxcontrol::voxTransceiver_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("expected");

    // The expected value is the number of the transceiver VOX would key, or -1 if none qualifies.
    QTest::newRow("one, voice mode, allowed") << "mode 0 LSB; voxok 0 1" << 0;
    QTest::newRow("one, CW") << "mode 0 CW; voxok 0 1" << -1;
    // Transceiver 1 has the permission and a voice mode, but with one transceiver in use it does
    // not count.
    QTest::newRow("one, only 1 allowed") << "mode 1 USB; voxok 1 1" << -1;
    // Both qualify, and main is preferred.
    QTest::newRow("two, main qualifies") << "trx 2; mode 0 NFM; mode 1 USB; voxok 1" << 0;
    // DIGU does not count as a voice mode, so the choice passes on to transceiver 1 in AM.
    QTest::newRow("two, main in DIGU") << "trx 2; mode 0 DIGU; mode 1 AM; voxok 1" << 1;
    QTest::newRow("two, main not allowed") << "trx 2; mode 0 USB; mode 1 USB; voxok 1 1" << 1;
    QTest::newRow("two, none in a voice mode") << "trx 2; mode 0 WFM; mode 1 DRM; voxok 1" << -1;
}

void tst_kalyx2_trxcontrol::voxTransceiver()
{
    QFETCH(QString, script);
    QFETCH(int, expected);

    Rig rig("");
    rig.run(script);
    QCOMPARE(rig.trx->voxTranceiver(), expected);
}

// The break-in pacing of the transmit frequency: a change waits for the
// timer's tick and only the latest of quick changes goes out; the timer
// runs only while a change waits, so paced with nothing waiting it does not
// wake the thread.
void tst_kalyx2_trxcontrol::frequencyPacing()
{
    FreqTimeout pacing;
    // Created before the first change so that the counts below start from zero; they add up over
    // the whole test.
    QSignalSpy sent(&pacing, &FreqTimeout::frequencyChanged);
    // Not paced: a change goes out at once, an unchanged one not again.
    pacing.setFrequency(7000000.0);
    pacing.setFrequency(7000000.0);
    QCOMPARE(sent.count(), 1);
    QVERIFY(!pacing.ticking());

    // Paced with nothing waiting: nothing ticks.
    pacing.setImmediate(false);
    pacing.setActive(true);
    QVERIFY(pacing.isActive());
    QVERIFY(!pacing.ticking());

    pacing.setFrequency(7000100.0);
    // The second change replaces the waiting first one, so 7000100 is not sent at all.
    pacing.setFrequency(7000200.0);
    QCOMPARE(sent.count(), 1);
    QVERIFY(pacing.pending());
    QVERIFY(pacing.ticking());
    // Keeps the event loop running until the tick has come, or fails after a time limit. A plain
    // comparison would run before the timer could fire.
    QTRY_COMPARE(sent.count(), 2);
    QCOMPARE(sent.at(1).at(0).toDouble(), 7000200.0);
    QVERIFY(!pacing.pending());
    // The tick that sent it was the last until the next change.
    QVERIFY(!pacing.ticking());
    // A change after an idle time has to start the timer again, since it stopped after the last
    // one was sent.
    pacing.setFrequency(7000300.0);
    QVERIFY(pacing.ticking());
    QTRY_COMPARE(sent.count(), 3);
    QCOMPARE(sent.at(2).at(0).toDouble(), 7000300.0);
    QVERIFY(!pacing.ticking());

    // Off while a change waits: the timer stops and the change stays (the
    // caller sends it at once); on again, it goes out at the tick.
    pacing.setFrequency(7000400.0);
    pacing.setActive(false);
    QVERIFY(!pacing.isActive());
    QVERIFY(!pacing.ticking());
    QVERIFY(pacing.pending());
    // Switching on again has to notice the waiting change and start the timer; otherwise 7000400
    // would stay unsent until the next change.
    pacing.setActive(true);
    QVERIFY(pacing.ticking());
    QTRY_COMPARE(sent.count(), 4);
    QCOMPARE(sent.at(3).at(0).toDouble(), 7000400.0);
    QVERIFY(!pacing.ticking());

    // Waiting changes go out at once when flushed; the tick then finds none.
    pacing.setFrequency(7000500.0);
    pacing.flush();
    // Checked without running the event loop, so the signal can only have come from flush()
    // itself.
    QCOMPARE(sent.count(), 5);
    QCOMPARE(sent.at(4).at(0).toDouble(), 7000500.0);
    QTRY_VERIFY(!pacing.ticking());
    // The count is checked again after the timer has stopped: the leftover tick must not send the
    // flushed change a second time.
    QCOMPARE(sent.count(), 5);
}

// Runs without a display but with an event loop, which the waits and the pacing timer need.
QTEST_GUILESS_MAIN(tst_kalyx2_trxcontrol)
#include "tst_kalyx2_trxcontrol.moc"
