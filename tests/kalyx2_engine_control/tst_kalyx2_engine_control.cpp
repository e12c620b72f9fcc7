/*
 * Runs the DspKalyx2 engine under Qt Test and checks that a setting, made by a call or by editing
 * an Options widget, arrives in the receivers, transmitter, mixer, spectrum objects and notch
 * banks behind it. Most tests build a fresh engine through engine(), act on it and read the result
 * back from those objects; cleanup() then drops the engine. The thread pool, the band functions
 * and the notch lists of the bridge outlive a single test, so cleanup() resets the lists. The
 * helpers at the top make test tones and measure them in dB, for the notch and sideband tests. The
 * last test changes settings while two other threads stream receive and transmit packets.
 */
#include "Bridge.h"
#include "CircularBuffer.h"
#include "DspKalyx2.h"
#include "FastFirWFM.h"
#include "FunctionsKalyx2.h"
#include "IQNotchFilter.h"
#include "Kalyx2Rates.h"
#include "MathConstants.h"
#include "MicrophoneKalyx2.h"
#include "NoiseBlanker.h"
#include "Options/Options.h"
#include "PanSpectrumKalyx2.h"
#include "RadioNotchFilterControlAbstract.h"
#include "ThreadPoolImpl.h"
#include "tarvMixerKalyx2.h"
#include "tarvReceiverKalyx2.h"
#include "tarvResamplerThread.h"
#include "tarvTone.h"
#include "tarvTransmitter.h"

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

using Mode = DeviceFunctionsAbstract::Mode;

namespace {

// Hands out the process-wide bridge. Whatever a test stores in it is still there for the next test
// unless cleanup() takes it back.
BridgeAbstract& bridge() { return *Bridge::instance(); }

// Mean power of a tone at `hz` after the bank, relative to before, dB.
double notchAttenuation(IQNotchFilter& bank, double hz, double rate)
{
    // The phase runs on from block to block, so the bank sees one unbroken tone of 20 * 4096
    // samples. A jump at a block edge would spread energy outside the notch and make the cut look
    // shallower.
    std::vector<COMPLEX> block(4096);
    double phase = 0.0, in = 0.0, out = 0.0;
    for (int pass = 0; pass < 20; ++pass) {
        for (auto& s : block) {
            s = COMPLEX{std::cos(phase), std::sin(phase)};
            // Keeping the phase within one turn holds its rounding error steady over the long run.
            phase = std::fmod(phase + sigproc::twoPi * hz / rate, sigproc::twoPi);
        }
        bank.process(block.data(), static_cast<int>(block.size()));
        // The first ten passes, 40960 samples, only let the bank settle and are not measured.
        if (pass >= 10) {
            for (const auto& s : block)
                out += s.re * s.re + s.im * s.im;
            in += block.size();
        }
    }
    // A notch that leaves a thousandth of the power gives -30 dB. The tiny addend keeps the
    // logarithm finite when nothing comes out, with a floor of -300 dB.
    return 10.0 * std::log10(out / in + 1e-30);
}

// Power of the tone at `hz` in a block (complex, or its real part alone
// with `realOnly`) relative to a unit complex tone, through a four-term
// Blackman-Harris window, dB.
double toneDb(const std::vector<COMPLEX>& x, double hz, double rate, bool realOnly)
{
    // Needs at least two samples, because the window divides by n - 1.
    const size_t n = x.size();
    double re = 0.0, im = 0.0, sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double a = sigproc::twoPi * double(i) / double(n - 1);
        const double w = 0.35875 - 0.48829 * std::cos(a) + 0.14128 * std::cos(2 * a) - 0.01168 * std::cos(3 * a);
        // Turning the input backwards at `hz` brings the wanted tone to a standstill, so its
        // products add up while other frequencies largely cancel. The sign of `hz` matters: a tone
        // at -1000 Hz is not seen when +1000 Hz is asked for.
        const double p = -sigproc::twoPi * hz * double(i) / rate;
        const double c = std::cos(p), s = std::sin(p);
        // A real tone splits evenly between +hz and -hz, so with `realOnly` it reads 6 dB below a
        // complex tone of the same amplitude.
        const double xr = x[i].re, xi = realOnly ? 0.0 : x[i].im;
        re += w * (xr * c - xi * s);
        im += w * (xr * s + xi * c);
        sum += w;
    }
    // Dividing by the squared sum of the weights takes out the window's own gain, so a unit
    // complex tone reads 0 dB whatever the block length.
    return 10.0 * std::log10((re * re + im * im) / (sum * sum) + 1e-30);
}

// `count` samples of a complex tone of amplitude `level` at `hz`.
std::vector<COMPLEX> complexTone(double hz, double rate, double level, size_t count)
{
    std::vector<COMPLEX> x(count);
    for (size_t i = 0; i < count; ++i) {
        // The phase is computed from the index instead of being added up, so no error builds up
        // over long tones. A negative `hz` turns the other way, which is how the sideband tests
        // make the tone on the opposite side.
        const double p = std::fmod(sigproc::twoPi * hz * double(i) / rate, sigproc::twoPi);
        x[i] = COMPLEX{level * std::cos(p), level * std::sin(p)};
    }
    return x;
}

// The receiver's audio for `in`, fed in packets of 200 samples times the
// decimation, each pass waited for; the audio of the last `keep` samples.
std::vector<COMPLEX> receiverAudio(tarvReceiverKalyx2& rx, std::vector<COMPLEX> in, int decimation, size_t keep)
{
    std::vector<COMPLEX> audio;
    // One packet yields 200 audio samples: with a decimation of 8 it holds 1600 input samples. A
    // remainder shorter than a packet at the end of `in` is not fed.
    const int packet = 200 * decimation;
    std::vector<COMPLEX> out(200);
    for (size_t at = 0; at + size_t(packet) <= in.size(); at += size_t(packet)) {
        rx.process(in.data() + at, nullptr, packet);
        // Waiting for idle makes the result independent of thread timing. After 20 seconds the
        // loop goes on regardless, and the lost audio shows up as a result shorter than the caller
        // expects.
        QDeadlineTimer deadline(20000);
        while (!rx.idle() && !deadline.hasExpired())
            QThread::usleep(50);
        // The same process() call feeds with an input and a null output, and fetches with a null
        // input and an output. Fetching ends when fewer than 200 samples are left or the call
        // returns false.
        while (rx.available() >= 200 && rx.process(nullptr, out.data(), 200))
            audio.insert(audio.end(), out.begin(), out.end());
    }
    // Dropping the front removes the start-up of the filters. If there are `keep` samples or
    // fewer, what there is comes back whole.
    if (audio.size() > keep)
        audio.erase(audio.begin(), audio.end() - std::ptrdiff_t(keep));
    return audio;
}

} // namespace

// Qt Test calls the private slots in turn, and a slot with a matching _data function runs once per
// row of that table. A failed QCOMPARE or QVERIFY returns from the function at once, so clean-up
// that must happen belongs in cleanup() or before the first check.
class tst_kalyx2_engine_control : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed from the last to the first, so the engine goes before the options,
    // functions and pool it was built with. Keep m_dsp last.
    std::unique_ptr<tp::ThreadPoolImpl> m_pool;
    std::shared_ptr<FunctionsKalyx2> m_functions;
    std::unique_ptr<Options> m_options;
    std::unique_ptr<DspKalyx2> m_dsp;

    DspKalyx2& engine(int rateIndex = 0)
    {
        // The old engine has to go first, since it was given a raw pointer to the Options object
        // that the next line replaces.
        m_dsp.reset();
        m_options = std::make_unique<Options>();
        // The rate is chosen before the engine exists, so the engine starts at that rate and does
        // not get there through a change signal.
        m_options->cbSampleRate->setCurrentIndex(rateIndex);
        m_dsp = std::make_unique<DspKalyx2>(2, *m_pool, bridge().signalAnalyzer(), bridge(), m_options.get(),
                                            m_functions);
        // The reference stays good until the next engine() call or cleanup(), which both destroy
        // the engine.
        return *m_dsp;
    }

    size_t bandOf(double hz) const { return static_cast<size_t>(m_functions->getBandFromFreq(hz)); }

    // These lists belong to the same bridge that engine() passes to the engine, so what a test
    // stores here is what the engine can find there.
    static RadioNotchFilterControlAbstract& notches() { return bridge().radioNotchFilter(); }

private slots:
    // Runs once before the first test; the pool and the band functions made here serve every
    // engine built later.
    void initTestCase()
    {
        m_pool = std::make_unique<tp::ThreadPoolImpl>(tp::ThreadPoolOptions(2, 256));
        using Band = DeviceFunctionsAbstract::AmatureBand;
        m_functions = std::make_shared<FunctionsKalyx2>(QList<Band>{
            Band{1810000, 2000000, "160"}, Band{3500000, 3800000, "80"}, Band{7000000, 7200000, "40"},
            Band{14000000, 14350000, "20"}});
        // The host keeps one list per amateur band.
        const auto bands = static_cast<size_t>(m_functions->getBandFromFreq(0.0));
        if (notches().bands() != bands)
            notches().setBands(bands);
    }

    // Runs after each test and each data row, failed ones included. The engine is dropped before
    // the options it points to. A notch left switched on, such as the 20 m one from
    // bandMoveAppliesList(), would otherwise be picked up by a later engine that tunes into that
    // band.
    void cleanup()
    {
        m_dsp.reset();
        m_options.reset();
        MicrophoneKalyx2::instance()->setMicrophone(0);
        for (size_t band = 0; band < notches().bands(); ++band) {
            notches().setEnableFilters(band, false);
            for (size_t id = 0; id < notches().filters(); ++id)
                notches().setParam(band, id, false, 0.0, 100.0);
        }
    }

    // --- sample rate ------------------------------------------------------------------

    // -1 and the present rate change and clear nothing; a new rate re-times
    // everything, re-applies every mode with force and empties the rings.
    void sampleRate_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("rate");
        QTest::addColumn<uint>("threshold");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("-1") << -1 << 39062.5 << 200u << false;
        QTest::newRow("present rate") << 0 << 39062.5 << 200u << false;
        // The threshold grows with the rate: 156250 is four times 39062.5, so 200 becomes 800, and
        // 78125 gives 400.
        QTest::newRow("156250") << 2 << 156250.0 << 800u << true;
        QTest::newRow("78125") << 1 << 78125.0 << 400u << true;
    }
    void sampleRate()
    {
        QFETCH(int, index);
        QFETCH(double, rate);
        QFETCH(uint, threshold);
        QFETCH(bool, cleared);
        DspKalyx2& dsp = engine(0);
        // With receiver 1 in CW and receiver 0 in LSB the two take their taps from different
        // widgets, which shows that the forced mode is the receiver's own and not one value for
        // both.
        dsp.setMode(1, 0, DeviceFunctionsAbstract::CW, false);
        std::vector<COMPLEX> samples(300, COMPLEX{0.1, 0.1});
        // The 300 samples are a marker: they survive where nothing is cleared and are gone after a
        // real change of rate.
        QVERIFY(dsp.getIqRingBuffer(0)->write(samples));
        // Behind the engine's back: a forced mode puts the page's taps back.
        dsp.receiver(0)->setBandFilterTaps(999);
        dsp.receiver(1)->setBandFilterTaps(999);
        m_options->cbSampleRate->blockSignals(index == 0); // the same index emits nothing anyway
        // The combo box stays silent when set to its present index, so this row calls the slot by
        // name to reach the engine's own test for an unchanged rate. The other rows go through the
        // widget, where -1 means no selection.
        if (index == 0)
            QMetaObject::invokeMethod(&dsp, "changedSampleRate", Q_ARG(int, 0));
        else
            m_options->cbSampleRate->setCurrentIndex(index);
        m_options->cbSampleRate->blockSignals(false);
        QCOMPARE(dsp.sampleRate(), rate);
        QCOMPARE(dsp.soundCardResampler()->threshold(), threshold);
        QCOMPARE(dsp.audioServerResampler()->threshold(), threshold);
        // The -1 and present-rate rows must keep the 300 samples and the planted 999 taps; the
        // other two must lose both.
        QCOMPARE(dsp.getIqRingBuffer(0)->stored(), cleared ? 0u : 300u);
        QCOMPARE(dsp.notchFilter(0)->sampleRate(), rate);
        // The expected taps come from the 39 kHz widgets in the rows for 78125 and 156250 as well.
        QCOMPARE(dsp.receiver(0)->bandFilterTaps(), cleared ? unsigned(m_options->sbDsp39kHzFilterTapsSSB->value()) : 999u);
        QCOMPARE(dsp.receiver(1)->bandFilterTaps(), cleared ? unsigned(m_options->sbDsp39kHzFilterTapsCW->value()) : 999u);
        QCOMPARE(dsp.mode(1), DeviceFunctionsAbstract::CW);
        QCOMPARE(dsp.deviceAudioStored(), 0u);
        QCOMPARE(dsp.audioRingStored(0), 0u);
    }

    // --- mode and taps ------------------------------------------------------------------

    // The stored mode unforced changes nothing, not even the send flag.
    void modeUnchanged_data()
    {
        QTest::addColumn<bool>("force");
        QTest::newRow("unforced") << false;
        QTest::newRow("forced") << true;
    }
    void modeUnchanged()
    {
        QFETCH(bool, force);
        DspKalyx2& dsp = engine();
        // Two markers are planted, the cleared send flag and the 999 taps. An unforced setMode()
        // to the stored LSB must leave both; a forced one raises the flag again and brings back
        // 1537 taps.
        dsp.txSpectrumObject(0)->setSendSpectrum(false);
        dsp.receiver(0)->setBandFilterTaps(999);
        dsp.setMode(0, 0, DeviceFunctionsAbstract::LSB, force);
        QCOMPARE(dsp.txSpectrumObject(0)->sendSpectrum(), force);
        QCOMPARE(dsp.receiver(0)->bandFilterTaps(), force ? 1537u : 999u);
    }

    // The taps widget chosen by mode, and which later widget edits reach a
    // receiver in that mode.
    void modeTaps_data()
    {
        // `applied` is the widget read when the mode is set, `follows` the one whose later edits
        // still get through, and `ignores` one whose edits must not.
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("applied");
        QTest::addColumn<QString>("follows");
        QTest::addColumn<QString>("ignores");
        QTest::newRow("SAM") << DeviceFunctionsAbstract::SAM << "sbDsp39kHzFilterTapsAM" << "sbDsp39kHzFilterTapsAM" << "sbDsp39kHzFilterTapsDIG";
        // DRM is the row where the two differ: setMode() takes 1003 from the DIG widget, a later
        // edit of that widget to 2001 changes nothing, and an edit of the AM widget to 2002 gets
        // through.
        QTest::newRow("DRM") << DeviceFunctionsAbstract::DRM << "sbDsp39kHzFilterTapsDIG" << "sbDsp39kHzFilterTapsAM" << "sbDsp39kHzFilterTapsDIG";
        QTest::newRow("USB") << DeviceFunctionsAbstract::USB << "sbDsp39kHzFilterTapsSSB" << "sbDsp39kHzFilterTapsSSB" << "sbDsp39kHzFilterTapsCW";
        QTest::newRow("CW") << DeviceFunctionsAbstract::CW << "sbDsp39kHzFilterTapsCW" << "sbDsp39kHzFilterTapsCW" << "sbDsp39kHzFilterTapsSSB";
        QTest::newRow("DIGU") << DeviceFunctionsAbstract::DIGU << "sbDsp39kHzFilterTapsDIG" << "sbDsp39kHzFilterTapsDIG" << "sbDsp39kHzFilterTapsAM";
    }
    void modeTaps()
    {
        QFETCH(Mode, mode);
        QFETCH(QString, applied);
        QFETCH(QString, follows);
        QFETCH(QString, ignores);
        DspKalyx2& dsp = engine();
        // The widgets are found by object name, and findChild() gives null for a name that does
        // not exist, hence the check before they are used.
        auto spin = [this](const QString& name) { return m_options->findChild<QSpinBox*>(name); };
        QVERIFY(spin(applied) && spin(follows) && spin(ignores));
        // Four different values, so the taps found in the receiver tell which widget they came
        // from.
        spin("sbDsp39kHzFilterTapsSSB")->setValue(1001);
        spin("sbDsp39kHzFilterTapsAM")->setValue(1002);
        spin("sbDsp39kHzFilterTapsDIG")->setValue(1003);
        spin("sbDsp39kHzFilterTapsCW")->setValue(1004);
        dsp.setMode(1, 0, mode, false);
        const int taps = spin(applied)->value();
        QCOMPARE(int(dsp.receiver(1)->bandFilterTaps()), taps);
        QCOMPARE(dsp.receiver(1)->Mode(), mode);
        // The edit that must be ignored comes first. In the CW row the SSB widget goes to 2001 and
        // the taps stay at 1004, then the CW widget goes to 2002 and they follow.
        spin(ignores)->setValue(2001);
        QCOMPARE(int(dsp.receiver(1)->bandFilterTaps()), taps);
        spin(follows)->setValue(2002);
        QCOMPARE(dsp.receiver(1)->bandFilterTaps(), 2002u);
        // Receiver 0 stayed in LSB with the SSB widget's value of construction.
        QCOMPARE(dsp.receiver(0)->Mode(), DeviceFunctionsAbstract::LSB);
    }

    // In CW the transmit spectrum is sent only with the monitor on.
    void cwSendFlag_data()
    {
        QTest::addColumn<bool>("monitor");
        QTest::newRow("monitor off") << false;
        QTest::newRow("monitor on") << true;
    }
    void cwSendFlag()
    {
        QFETCH(bool, monitor);
        DspKalyx2& dsp = engine();
        // The monitor is set before the mode, so this checks what setMode() does with a monitor
        // state it finds. The switch further down checks the other order, with CW already active.
        dsp.setMonitorEnable(monitor);
        dsp.setMode(0, 0, DeviceFunctionsAbstract::CW, false);
        QCOMPARE(dsp.txSpectrumObject(0)->sendSpectrum(), monitor);
        // Receiver 1 is still in LSB, so its spectrum is sent whatever the monitor does.
        QCOMPARE(dsp.txSpectrumObject(1)->sendSpectrum(), true);
        dsp.setMonitorEnable(!monitor);
        QCOMPARE(dsp.txSpectrumObject(0)->sendSpectrum(), !monitor);
    }

    // --- AGC -------------------------------------------------------------------------------

    void agc_data()
    {
        QTest::addColumn<uint>("mode0");
        QTest::addColumn<uint>("mode1");
        QTest::addColumn<QString>("widget"); // edited afterwards
        QTest::addColumn<bool>("reaches0");
        QTest::addColumn<bool>("reaches1");
        // The mode numbers follow from the row names: 0 Off, 1 Long, 2 Slow, 3 Med, 4 Fast and 5
        // User. An edited widget may reach only the receivers whose mode it belongs to.
        QTest::newRow("both Slow, Slow decay") << 2u << 2u << "sbDspRxAgcDecaySlow" << true << true;
        QTest::newRow("Slow and Fast, Slow hang") << 2u << 4u << "sbDspRxAgcHangTimeSlow" << true << false;
        QTest::newRow("Off and User, User attack") << 0u << 5u << "sbDspRxAgcAttack_User" << false << true;
        QTest::newRow("Long and Med, Med attack") << 1u << 3u << "sbDspRxAgcAttackMed" << false << true;
    }
    void agc()
    {
        QFETCH(uint, mode0);
        QFETCH(uint, mode1);
        QFETCH(QString, widget);
        QFETCH(bool, reaches0);
        QFETCH(bool, reaches1);
        DspKalyx2& dsp = engine();
        // Taken from the fresh engine before a mode is set, as the values that Off is expected to
        // leave in place.
        const DspKalyx2::AGC_MODE longAgc = dsp.agcMode(0);
        dsp.setAgcMode(0, 0, mode0);
        dsp.setAgcMode(1, 0, mode1);
        // Off is checked as a switch and not as a set of values: attack, decay and hang stay as
        // they were and only the enable flag drops.
        if (mode0 == 0) {
            // Off keeps the last values, with the AGC disabled.
            const auto s = dsp.receiver(0)->settings().agc;
            QCOMPARE(s.attack, longAgc.param.attack);
            QCOMPARE(s.decay, longAgc.param.decay);
            QCOMPARE(s.hang, longAgc.param.hang);
            QCOMPARE(s.enable, false);
            QCOMPARE(dsp.agcMode(0).mode, 0u);
        }
        // The snapshots come after both setAgcMode() calls, so a difference found later can only
        // be due to the widget edit.
        const auto before0 = dsp.receiver(0)->settings().agc;
        const auto before1 = dsp.receiver(1)->settings().agc;
        // The named widget may be a whole-number or a decimal spin box, so both types are tried.
        // The decimal one moves to 0.5, or to 0.7 if it is at 0.5 already, because an edit to the
        // present value would emit no signal.
        if (auto* spin = m_options->findChild<QSpinBox*>(widget))
            spin->setValue(spin->value() + 17);
        else if (auto* dspin = m_options->findChild<QDoubleSpinBox*>(widget))
            dspin->setValue(dspin->value() == 0.5 ? 0.7 : 0.5);
        else
            QFAIL("no such widget");
        const auto after0 = dsp.receiver(0)->settings().agc;
        const auto after1 = dsp.receiver(1)->settings().agc;
        // The row names one widget but all three values are compared, so the test need not know
        // which of them the widget feeds.
        const bool changed0 = after0.attack != before0.attack || after0.decay != before0.decay || after0.hang != before0.hang;
        const bool changed1 = after1.attack != before1.attack || after1.decay != before1.decay || after1.hang != before1.hang;
        QCOMPARE(changed0, reaches0);
        QCOMPARE(changed1, reaches1);
        // Channel B requests are ignored.
        dsp.setAgcMode(1, 1, 0);
        QCOMPARE(dsp.agcMode(1).mode, mode1);
    }

    // --- volume, mute, VFO B, filters ------------------------------------------------------

    void mainVolume_data()
    {
        QTest::addColumn<int>("dB");
        QTest::addColumn<double>("gain");
        QTest::newRow("-59") << -59 << std::pow(10.0, -2.95);
        // The gain is 10^(dB/20), so -59 dB gives about 0.0011, but -60 dB is full silence with a
        // gain of exactly 0 and not 0.001.
        QTest::newRow("-60") << -60 << 0.0;
        QTest::newRow("0") << 0 << 1.0;
        QTest::newRow("+6") << 6 << std::pow(10.0, 0.3);
    }
    void mainVolume()
    {
        QFETCH(int, dB);
        QFETCH(double, gain);
        DspKalyx2& dsp = engine();
        dsp.setMainVolume(dB);
        // The tolerance is a millionth of the gain. For the silent row it would be zero, so it is
        // taken from 0.001 instead, which allows an error of 1e-9.
        QVERIFY(std::fabs(dsp.mixer()->volume() - gain) <= 1e-6 * std::max(gain, 1e-3));
    }

    void mute_data()
    {
        QTest::addColumn<uint>("receiver");
        QTest::addColumn<int>("channel");
        QTest::addColumn<bool>("mix");
        QTest::addColumn<bool>("rx0b");
        // Receiver 0 with channel -1 stands for the whole mix: the mixer is muted while the
        // receivers' own flags stay clear. Channel 1 of receiver 0 mutes its channel B and leaves
        // the mixer alone.
        QTest::newRow("whole mix") << 0u << -1 << true << false;
        QTest::newRow("receiver 0 channel B") << 0u << 1 << false << true;
        QTest::newRow("receiver 2 ignored") << 2u << -1 << false << false;
    }
    void mute()
    {
        QFETCH(uint, receiver);
        QFETCH(int, channel);
        QFETCH(bool, mix);
        QFETCH(bool, rx0b);
        DspKalyx2& dsp = engine();
        dsp.setMute(receiver, channel, true);
        QCOMPARE(dsp.mixer()->mute(), mix);
        QCOMPARE(dsp.receiver(0)->mute(1), rx0b);
        QCOMPARE(dsp.receiver(0)->mute(0), false);
        QCOMPARE(dsp.receiver(1)->mute(1), false);
    }

    // Channel B runs only while switched on with its offset strictly inside
    // half the device rate.
    void vfoB_data()
    {
        QTest::addColumn<int>("rateIndex");
        QTest::addColumn<double>("offset");
        QTest::addColumn<bool>("on");
        // Half of 39062.5 is 19531.25, and that edge itself is already outside, on both sides. At
        // 78125 the limit is 39062.5, so 30000 fits.
        QTest::newRow("19531.25 at 39062.5") << 0 << 19531.25 << false;
        QTest::newRow("19531.0 at 39062.5") << 0 << 19531.0 << true;
        QTest::newRow("-19531.25 at 39062.5") << 0 << -19531.25 << false;
        QTest::newRow("30000 at 78125") << 1 << 30000.0 << true;
    }
    void vfoB()
    {
        QFETCH(int, rateIndex);
        QFETCH(double, offset);
        QFETCH(bool, on);
        DspKalyx2& dsp = engine(rateIndex);
        // Switching on with the offset out of range must leave channel B stopped but remember the
        // wish. The in-range offset set next then starts it without a second setVfoBEnable() call.
        dsp.setDownConvert(0, 1, 40000000.0); // far outside
        dsp.setVfoBEnable(0, true);
        QCOMPARE(dsp.receiver(0)->channelBEnabled(), false);
        dsp.setDownConvert(0, 1, offset);
        QCOMPARE(dsp.vfoBInRange(0), on);
        QCOMPARE(dsp.receiver(0)->channelBEnabled(), on);
        // The offset reaches the receiver in every row, also where it is out of range and channel
        // B stays off.
        QCOMPARE(dsp.receiver(0)->downConverter(1), offset);
        dsp.setVfoBEnable(0, false);
        QCOMPARE(dsp.receiver(0)->channelBEnabled(), false);
    }

    // Indexes beyond the receivers: answered as nothing, changing nothing.
    void indexesBeyondReceivers()
    {
        // The engine has two receivers, so 0 and 1 are the valid indexes and 2 is the first one
        // outside.
        DspKalyx2& dsp = engine();
        QCOMPARE(dsp.getBandFilter(2, 0).low, 0.0);
        QCOMPARE(dsp.getBandFilter(2, 0).high, 0.0);
        QVERIFY(dsp.getIqRingBuffer(2) == nullptr);
        // Transmitter 1 is chosen first, so that a request for 5 that fell back to 0 would be
        // noticed.
        dsp.setActiveTransmitter(1, true);
        dsp.setActiveTransmitter(5, true);
        QCOMPARE(dsp.activeTransmitter(), 1u);
        // None of these calls may throw or touch receivers 0 and 1. The index -1 covers a wrong
        // value on the negative side.
        dsp.setMode(2, 0, DeviceFunctionsAbstract::AM, true);
        dsp.setDds(7, 7000000.0);
        dsp.setDownConvert(3, 1, 100.0);
        dsp.setVfoBEnable(2, true);
        dsp.setAgcMode(2, 0, 3);
        dsp.setTxOnliMic(2, true);
        dsp.setEnableTxCTCSS(-1, true);
        dsp.setNb1(4, true);
        dsp.setRit(9, 0, 10.0);
        dsp.setEqualizerGains(2, std::vector<int>(18, 3));
        QCOMPARE(dsp.txAudioSource(), DspKalyx2::TxRadioMic);
        QCOMPARE(dsp.txChainSettings().ctcssEnable, false);
        QCOMPARE(dsp.mode(0), DeviceFunctionsAbstract::LSB);
        QCOMPARE(dsp.mode(1), DeviceFunctionsAbstract::LSB);
    }

    // Stored switches: an equal state is not handed on.
    void storedSwitches()
    {
        // The receiver is altered directly between two equal calls to the engine. If the engine
        // compares with its stored value and stops, the direct change survives, and that is what
        // is checked.
        DspKalyx2& dsp = engine();
        dsp.setNr(0, true);
        QCOMPARE(dsp.receiver(0)->settings().nrEnable, true);
        dsp.receiver(0)->setEnableNr(false); // behind the engine's back
        dsp.setNr(0, true);
        QCOMPARE(dsp.receiver(0)->settings().nrEnable, false);
        dsp.setSqlValue(1, 0, -100);
        dsp.receiver(1)->setSqlValue(0, -50);
        dsp.setSqlValue(1, 0, -100); // equals the stored -100
        QCOMPARE(dsp.receiver(1)->settings().sqlValue, -50);
        // A value different from the stored -100 goes through again and replaces the -50 planted
        // in the receiver.
        dsp.setSqlValue(1, 0, -90);
        QCOMPARE(dsp.receiver(1)->settings().sqlValue, -90);
        // An empty list of gains is accepted and leaves the receiver with an empty list; the 18
        // gains set after it arrive unchanged.
        dsp.setEqualizerGains(0, {});
        QVERIFY(dsp.receiver(0)->settings().equalizerGains.empty());
        dsp.setEqualizerGains(0, std::vector<int>(18, 2));
        QCOMPARE(dsp.receiver(0)->settings().equalizerGains, std::vector<int>(18, 2));
        dsp.setBandFilter(0, 1, -3000.0, -60.0); // stored edges, other channel: not forwarded
        dsp.setBandFilter(0, 0, -2800.0, -100.0);
        QCOMPARE(dsp.receiver(0)->filterLow(), -2800.0);
        // The edges were set through channel 0 and are read here through channel 1: a receiver
        // keeps one pair for both channels.
        QCOMPARE(dsp.getBandFilter(0, 1).high, -100.0);
    }

    // --- transmit settings ------------------------------------------------------------------

    void smallSettings_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("value");
        QTest::addColumn<double>("expected");
        // The CTCSS level is held between 10 and 100, so 5 becomes 10, 250 becomes 100 and 55
        // passes as it is. In the same way microphone 7 ends up as 2.
        QTest::newRow("CTCSS level 5") << "ctcss" << 5 << 10.0;
        QTest::newRow("CTCSS level 250") << "ctcss" << 250 << 100.0;
        QTest::newRow("CTCSS level 55") << "ctcss" << 55 << 55.0;
        QTest::newRow("microphone 7") << "mic" << 7 << 2.0;
        QTest::newRow("microphone 1") << "mic" << 1 << 1.0;
        // 10 ms at 39062.5 Hz are 390.625 samples, which become 391 whole ones.
        QTest::newRow("delay 10 ms") << "delay" << 10 << 391.0;
        QTest::newRow("delay 0 ms") << "delay" << 0 << 0.0;
        QTest::newRow("delay -5 ms is off") << "delay" << -5 << 0.0;
        // The interval is held between 10 and 40 ms, so 5 becomes 10 and 100 becomes 40.
        QTest::newRow("spectrum update 5 ms") << "update" << 5 << 10.0;
        QTest::newRow("spectrum update 100 ms") << "update" << 100 << 40.0;
        QTest::newRow("spectrum update 25 ms") << "update" << 25 << 25.0;
        // The voice volume is an amplitude gain in dB: 10^(-20/20) is 0.1.
        QTest::newRow("voice volume -20 dB") << "voice" << -20 << 0.1;
        // The tone step is the phase advance in radians per sample: 1500 Hz at 39062.5 Hz gives
        // about 0.241.
        QTest::newRow("tone 1 at 1500 Hz") << "tone1" << 1500 << sigproc::twoPi * 1500.0 / 39062.5;
        QTest::newRow("tone 2 at 700 Hz") << "tone2" << 700 << sigproc::twoPi * 700.0 / 39062.5;
    }
    void smallSettings()
    {
        QFETCH(QString, setting);
        QFETCH(int, value);
        QFETCH(double, expected);
        DspKalyx2& dsp = engine();
        // Starting from NaN makes a setting name that matches no branch fail, since the comparison
        // at the end is false for NaN.
        double got = std::nan("");
        if (setting == "ctcss") {
            dsp.setLevelCTCSS(value);
            got = dsp.levelCTCSS();
        } else if (setting == "mic") {
            dsp.setMicID(static_cast<uint>(value));
            got = dsp.micID();
        } else if (setting == "delay") {
            // Going to 20 first makes the value under test a real change, also for 0.
            dsp.setRxToTxDelay(20);
            dsp.setRxToTxDelay(value);
            got = double(dsp.rxToTxDelaySamples());
            // A negative delay is stored as 0 and not merely treated as such, so -5 reads back as
            // 0.
            QCOMPARE(dsp.rxToTxDelay(), std::max(value, 0));
        } else if (setting == "update") {
            dsp.setSpectrumUpdateTime(static_cast<uint>(value));
            got = dsp.rxSpectrumObject(1)->updateInterval();
            QCOMPARE(dsp.txSpectrumObject(0)->updateInterval(), int(expected));
            QCOMPARE(dsp.bandScopeSpectrumObject()->updateInterval(), int(expected));
            // The limited interval goes to the spectrum objects, while the engine reports the time
            // as it was asked for: after 100 it answers 100 and the objects run at 40.
            QCOMPARE(dsp.spectrumUpdateTime(), value);
        } else if (setting == "voice") {
            m_options->sbVoiceVolumeInTx->setValue(value);
            got = dsp.txVoiceGain();
        } else if (setting == "tone1") {
            m_options->sbTone1Freq->setValue(value);
            got = dsp.tone()->step1();
        } else if (setting == "tone2") {
            m_options->sbTone2Freq->setValue(value);
            got = dsp.tone()->step2();
        }
        // The tolerance is relative for values above 1 and absolute below, so small tone steps and
        // a delay of 391 samples share one check.
        QVERIFY2(std::fabs(got - expected) <= 1e-9 * std::max(1.0, std::fabs(expected)), qPrintable(QString::number(got)));
    }

    // A delay of -5 ms transmits at once, as 0 does.
    void negativeDelayTransmits()
    {
        DspKalyx2& dsp = engine();
        // AM sends a carrier even for silent input, so output above the threshold proves that the
        // transmitter runs.
        dsp.setMode(0, 0, DeviceFunctionsAbstract::AM, false);
        dsp.setRxToTxDelay(-5);
        dsp.setRxTxMode(true, false);
        std::vector<COMPLEX> in(200, COMPLEX{0.0, 0.0}), out;
        double peak = 0.0;
        // Forty blocks of 200 samples are about 205 ms, which leaves time for the filters and the
        // fade-in before the peak is judged.
        for (int i = 0; i < 40; ++i) {
            dsp.processTx(in, out);
            for (const auto& s : out)
                peak = std::max(peak, std::hypot(s.re, s.im));
        }
        QVERIFY2(peak > 0.05, qPrintable(QString::number(peak)));
        // With no delay in force the counter stays at 0, even after 8000 samples.
        QCOMPARE(dsp.rxToTxDelayCount(), 0ul);
    }

    // The DIGL and DIGU offsets reach the receivers, the transmitter and the
    // heterodyne of the mode.
    void digitalOffsets_data()
    {
        QTest::addColumn<bool>("upper");
        QTest::addColumn<int>("hz");
        QTest::addColumn<double>("step");
        // The step is in turns per sample and opposite in sign to the offset, wrapped into 0 to 1:
        // DIGU 1500 gives -0.0384, kept as 0.9616. The negative DIGL offset of -2200 gives 0.05632
        // with no wrap.
        QTest::newRow("DIGU 1500") << true << 1500 << 1.0 - 1500.0 / 39062.5;
        QTest::newRow("DIGU 2000") << true << 2000 << 1.0 - 2000.0 / 39062.5;
        QTest::newRow("DIGL -2200") << false << -2200 << 2200.0 / 39062.5;
    }
    void digitalOffsets()
    {
        QFETCH(bool, upper);
        QFETCH(int, hz);
        QFETCH(double, step);
        DspKalyx2& dsp = engine();
        if (upper)
            dsp.changedDiguOffset(hz);
        else
            dsp.changedDiglOffset(hz);
        QCOMPARE(upper ? dsp.diguOffset() : dsp.diglOffset(), hz);
        QCOMPARE(upper ? dsp.transmitter()->diguOffset() : dsp.transmitter()->diglOffset(), double(hz));
        // The heterodynes are numbered 1 for DIGL and 2 for DIGU.
        QVERIFY(std::fabs(dsp.heterodyneStep(upper ? 2 : 1) - step) < 1e-12);
    }

    void zone()
    {
        DspKalyx2& dsp = engine();
        // setZone() returns whether the zone changed, so the second call with the same zone
        // answers false.
        QCOMPARE(dsp.setZone(1), true);
        QCOMPARE(dsp.setZone(1), false);
        QCOMPARE(dsp.zone(), 1);
    }

    // The transmit band shown to the host follows the mode of each receiver;
    // the transmitter's band changes in any mode.
    void txFilterBand_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("low");
        QTest::addColumn<QString>("high");
        QTest::addColumn<int>("lowValue");
        QTest::addColumn<int>("highValue");
        QTest::addColumn<QList<int>>("signal"); // receiver, low, high; empty: none
        // The widgets hold positive edges. For the lower sidebands the signal carries them negated
        // and swapped, so 60 and 2700 become -2700 and -60.
        QTest::newRow("LSB") << DeviceFunctionsAbstract::LSB << "sbDspTxSsbFreqLow" << "sbDspTxSsbFreqHigh" << 60 << 2700 << QList<int>{0, -2700, -60};
        QTest::newRow("USB") << DeviceFunctionsAbstract::USB << "sbDspTxSsbFreqLow" << "sbDspTxSsbFreqHigh" << 60 << 2700 << QList<int>{0, 60, 2700};
        // CW has no signal to expect, yet the SSB edges must still reach the transmitter, which
        // the last checks of the test show.
        QTest::newRow("CW") << DeviceFunctionsAbstract::CW << "sbDspTxSsbFreqLow" << "sbDspTxSsbFreqHigh" << 60 << 2700 << QList<int>{};
        QTest::newRow("DIGL") << DeviceFunctionsAbstract::DIGL << "sbDspTxDiglFreqLow" << "sbDspTxDiglFreqHigh" << 100 << 2000 << QList<int>{0, -2000, -100};
        QTest::newRow("DIGU") << DeviceFunctionsAbstract::DIGU << "sbDspTxDiguFreqLow" << "sbDspTxDiguFreqHigh" << 300 << 2500 << QList<int>{0, 300, 2500};
        // AM has a single width widget and a band symmetric about the carrier, so 3000 is
        // announced as -3000 to 3000.
        QTest::newRow("AM") << DeviceFunctionsAbstract::AM << "sbDspTxAmDsbFreqBand" << "" << 3000 << 0 << QList<int>{0, -3000, 3000};
    }
    void txFilterBand()
    {
        QFETCH(Mode, mode);
        QFETCH(QString, low);
        QFETCH(QString, high);
        QFETCH(int, lowValue);
        QFETCH(int, highValue);
        QFETCH(QList<int>, signal);
        DspKalyx2& dsp = engine();
        dsp.setMode(0, 0, mode, false);
        // Receiver 1 would start in LSB and answer the SSB widgets with signals of its own. In WFM
        // it stays quiet, so the signals counted here belong to receiver 0.
        dsp.setMode(1, 0, DeviceFunctionsAbstract::WFM, false);
        auto* lowWidget = m_options->findChild<QSpinBox*>(low);
        auto* highWidget = high.isEmpty() ? nullptr : m_options->findChild<QSpinBox*>(high);
        QVERIFY(lowWidget);
        // Away from the values first, so the final edit is a change.
        lowWidget->setValue(lowValue + 20);
        if (highWidget)
            highWidget->setValue(highValue - 20);
        // The spy starts after the preparing edits, so signals from those are not counted.
        QSignalSpy spy(&dsp, &DspKalyx2::sTxFilterBand);
        lowWidget->setValue(lowValue);
        if (highWidget)
            highWidget->setValue(highValue);
        if (signal.isEmpty()) {
            QCOMPARE(spy.count(), 0);
        } else {
            // Low and high are edited one after the other and may each emit a signal. The first
            // can still carry an old edge, so the last one is judged.
            QVERIFY(spy.count() >= 1);
            const auto last = spy.takeLast();
            QCOMPARE(last.at(0).toUInt(), uint(signal[0]));
            QCOMPARE(last.at(1).toInt(), signal[1]);
            QCOMPARE(last.at(2).toInt(), signal[2]);
        }
        const auto tx = dsp.transmitter();
        // The transmitter keeps the SSB band as its positive USB edges, also when the receiver is
        // in LSB or CW, while the DIGL band is kept negated and swapped.
        if (low == "sbDspTxSsbFreqLow")
            QCOMPARE(tx->bandUsb(), std::make_pair(double(lowValue), double(highValue)));
        else if (low == "sbDspTxDiglFreqLow")
            QCOMPARE(tx->bandDigl(), std::make_pair(-double(highValue), -double(lowValue)));
        else if (low == "sbDspTxDiguFreqLow")
            QCOMPARE(tx->bandDigu().second, double(highValue));
        else
            QCOMPARE(tx->bandwidthAm(), double(lowValue));
    }

    // The switch to transmit and back.
    void rxTxSwitch_data()
    {
        QTest::addColumn<uint>("micId");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<int>("clearMic");
        QTest::newRow("PC microphone, USB") << 2u << DeviceFunctionsAbstract::USB << 1;
        QTest::newRow("radio microphone, AM") << 0u << DeviceFunctionsAbstract::AM << 0;
    }
    void rxTxSwitch()
    {
        QFETCH(uint, micId);
        QFETCH(Mode, mode);
        QFETCH(int, clearMic);
        DspKalyx2& dsp = engine();
        // The sink catches what the default logger writes, up to eight messages. It is added after
        // the engine is built, so messages from its construction are not among them, and the
        // settings made before the switch must log nothing either.
        auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(8);
        spdlog::default_logger()->sinks().push_back(sink);
        dsp.setMicID(micId);
        dsp.setMode(1, 0, mode, false);
        dsp.setActiveTransmitter(1, true);
        // 10 ms are 391 samples, more than the one packet of 200 sent below, so the engine is
        // still inside the delay when its counter is read.
        dsp.setRxToTxDelay(10);
        // setTxMute() comes before the switch, so the gain and target of 1.0 checked later also
        // show that starting to transmit does not leave the earlier mute in force.
        dsp.setTxMute();
        QSignalSpy mic(&dsp, &DspKalyx2::clearMic);
        QSignalSpy voice(&dsp, &DspKalyx2::sTxVoicePlaying);
        dsp.setRxTxMode(true, false);
        dsp.setRxTxMode(true, false); // already transmitting: nothing, not even a line
        // Taken off again before the first check, because a failing check returns and would leave
        // the sink on the logger for the tests that follow.
        spdlog::default_logger()->sinks().pop_back();
        const std::vector<std::string> lines = sink->last_formatted();
        QCOMPARE(lines.size(), size_t(1));
        // The sink's formatting may put its own prefix before the message, so the test looks for
        // the text inside the line. The number in it is compared too, so whoever changes that
        // message in the engine has to change it here.
        QVERIFY2(QString::fromStdString(lines[0]).contains("void DspKalyx2::setRxTxMode(bool, bool) 1868 (true, false)"),
                 lines[0].c_str());
        // clearMic is emitted for the PC microphone and not for the radio microphone, and the
        // second call to setRxTxMode(true, false) must not add another.
        QCOMPARE(mic.count(), clearMic);
        QCOMPARE(voice.count(), 0);
        QCOMPARE(dsp.txGain(), 1.0);
        QCOMPARE(dsp.txGainTarget(), 1.0);
        QCOMPARE(dsp.rxToTxDelayCount(), 0ul);
        // Transmission begins faded out with the delay counter at 0; the packet sent below then
        // moves the counter to 200.
        QCOMPARE(dsp.txFadeGain(), 0.0);
        // The mode is that of receiver 1, the active transmitter; receiver 0 is still in LSB.
        QCOMPARE(dsp.transmitterMode(), mode);
        std::vector<COMPLEX> in(200, COMPLEX{0.1, 0.1}), out;
        dsp.processTx(in, out);
        QCOMPARE(dsp.rxToTxDelayCount(), 200ul);
        dsp.setRxTxMode(false, false);
        // The voice signal comes with the return to receive and carries false, having been absent
        // on the way to transmit.
        QCOMPARE(voice.count(), 1);
        QCOMPARE(voice.at(0).at(0).toBool(), false);
        QCOMPARE(mic.count(), clearMic);
    }

    // Speech-chain values reach the transmitter.
    void speechChain_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<double>("value");
        QTest::newRow("DC block tau") << "dcTau" << 37.0;
        QTest::newRow("rotator taps") << "rotatorTaps" << 5.0;
        QTest::newRow("filter 2 frequency") << "filterFreq" << 1234.0;
        QTest::newRow("filter 4 gain") << "filterGain" << -4.5;
    }
    void speechChain()
    {
        QFETCH(QString, setting);
        QFETCH(double, value);
        DspKalyx2& dsp = engine();
        // NaN differs from the values in the table, so an unknown setting name fails at the final
        // comparison.
        double got = std::nan("");
        if (setting == "dcTau") {
            dsp.setTxDcBlockTau(uint(value));
            got = dsp.transmitter()->dcBlockTau();
            QCOMPARE(dsp.txChainSettings().dcBlockTau, uint(value));
        } else if (setting == "rotatorTaps") {
            dsp.onTxRotatorTaps(int(value));
            got = double(dsp.transmitter()->rotatorTaps());
        } else if (setting == "filterFreq") {
            dsp.onTxFilterFreq(2, value);
            got = dsp.transmitter()->filterFreq(2);
        } else if (setting == "filterGain") {
            dsp.onTxFilterGain(4, value);
            got = dsp.transmitter()->filterGain(4);
        }
        // The values must come through unscaled, in the units of the setter: a gain of -4.5 reads
        // back as -4.5.
        QCOMPARE(got, value);
    }

    // --- sideband rejection -----------------------------------------------------------------

    // The band filter of the SSB modes on its own: a +/-1 kHz tone on the
    // side of the band passes at 0 dB (inverted, as documented), the one on
    // the other side 60 dB down at least.
    void bandFilterRejectsTheOtherSide_data()
    {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::newRow("LSB") << -2700.0 << -60.0;
        QTest::newRow("USB") << 60.0 << 2700.0;
    }
    void bandFilterRejectsTheOtherSide()
    {
        QFETCH(double, low);
        QFETCH(double, high);
        const double rate = 39062.5;
        FastFirWFM filter;
        filter.setSignalLength(200);
        // The edges are given as fractions of the sample rate: -2700 Hz at 39062.5 Hz is -0.06912.
        filter.init(low / rate, high / rate, 1500);
        // The sign of the low edge tells which side the band lies on. Round 0 sends the tone
        // inside the band and round 1 its mirror image.
        const double side = low < 0.0 ? -1.0 : 1.0;
        double level[2] = {0.0, 0.0};
        for (int k = 0; k < 2; ++k) {
            // Without this the tail of the first tone would leak into the measurement of the
            // second.
            filter.clear();
            std::vector<COMPLEX> x = complexTone((k == 0 ? side : -side) * 1000.0, rate, 1.0, 32768);
            filter.process(x.data(), static_cast<unsigned>(x.size()));
            // Only the last 16384 samples are kept, so the start-up of the filter does not count.
            x.erase(x.begin(), x.end() - 16384);
            // toneDb() measures power, so the inverted sign of the output makes no difference
            // here.
            level[k] = toneDb(x, (k == 0 ? side : -side) * 1000.0, rate, false);
        }
        QVERIFY2(std::fabs(level[0]) < 0.5, qPrintable(QString::number(level[0])));
        QVERIFY2(level[0] - level[1] >= 60.0, qPrintable(QString::number(level[0] - level[1])));
    }

    // The whole receive pass, AGC off at 0 dB: a tone 1 kHz into the band's
    // side is heard at 1 kHz, the one 1 kHz on the other side 60 dB lower at
    // least, at the audio rate and through the decimation from 312500 Hz.
    void receiverRejectsTheOtherSide_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("mode");
        QTest::newRow("LSB at 39062.5 Hz") << 39062.5 << int(Mode::LSB);
        QTest::newRow("USB at 39062.5 Hz") << 39062.5 << int(Mode::USB);
        QTest::newRow("LSB at 312500 Hz") << 312500.0 << int(Mode::LSB);
        QTest::newRow("USB at 312500 Hz") << 312500.0 << int(Mode::USB);
    }
    void receiverRejectsTheOtherSide()
    {
        QFETCH(double, rate);
        QFETCH(int, mode);
        const double side = mode == Mode::LSB ? -1.0 : 1.0;
        // 312500 / 39062.5 gives a decimation of 8, and 39062.5 gives 1, where nothing is
        // decimated.
        const int decimation = static_cast<int>(std::lround(rate / tarvReceiverKalyx2::internalRate));
        double level[2] = {0.0, 0.0};
        for (int k = 0; k < 2; ++k) {
            // A new receiver for each tone, so neither filter history nor left-over audio of the
            // first tone can disturb the second.
            tarvReceiverKalyx2 rx(0);
            QVERIFY(rx.setSampleRate(rate));
            rx.setMode(Mode(mode));
            if (side < 0.0)
                rx.setBandFilter(0, -2700.0, -60.0);
            else
                rx.setBandFilter(0, 60.0, 2700.0);
            // With the AGC running, the weak tone from the wrong side would be raised and the
            // measured distance would shrink. Off and at 0 dB gain, both levels compare directly.
            rx.setAgcParam(2.2, 700.0, 700, false);
            rx.setAgcGain(0, 0);
            rx.Start();
            // The input is scaled with the decimation, so both rates run 200 packets and give
            // 40000 audio samples, of which the settled last 16384 are judged.
            const std::vector<COMPLEX> audio = receiverAudio(
                rx, complexTone((k == 0 ? side : -side) * 1000.0, rate, 0.01, size_t(decimation) * 40000), decimation,
                16384);
            rx.Stop();
            // A shorter result means that audio got lost or a wait ran out, and the levels would
            // then mean little.
            QCOMPARE(audio.size(), size_t(16384));
            QCOMPARE(rx.activeMode(), Mode(mode));
            // Both tones are looked for at +1000 Hz: the audio is treated as real, so a leak from
            // the wrong side would be heard at 1 kHz as well. An amplitude of 0.01 is -40 dB, and
            // the real half takes off another 6.
            level[k] = toneDb(audio, 1000.0, tarvReceiverKalyx2::internalRate, true);
        }
        qInfo("heard %.1f dB, other side %.1f dB", level[0], level[1]);
        // 0.01 as a real 1 kHz tone: -46 dB of a unit complex tone.
        QVERIFY2(std::fabs(level[0] + 46.0) < 3.0, qPrintable(QString::number(level[0])));
        QVERIFY2(level[0] - level[1] >= 60.0, qPrintable(QString::number(level[0] - level[1])));
    }

    // --- radio notches ----------------------------------------------------------------------------

    // Receiver 0 at DDS 7 100 000 Hz on 40 m, a notch of the host's list at
    // 7 101 000 Hz.
    void radioNotch_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("cuts +1000 Hz") << "cut";
        QTest::newRow("follows the DDS") << "dds";
        QTest::newRow("another band changes nothing") << "other";
        QTest::newRow("both receivers on the band") << "both";
        QTest::newRow("band switch off stops the bank") << "off";
        QTest::newRow("78125 Hz widens the range") << "rate";
        QTest::newRow("id 8 is ignored") << "id8";
    }
    void radioNotch()
    {
        QFETCH(QString, step);
        DspKalyx2& dsp = engine();
        const double rate = 39062.5;
        dsp.setDds(0, 7100000.0);
        // In the "both" row receiver 1 sits on 40 m too; in the others it is on 20 m and serves as
        // the one that must stay untouched.
        dsp.setDds(1, step == "both" ? 7150000.0 : 14100000.0);
        const size_t b = bandOf(7100000.0);
        QVERIFY(b < notches().bands());
        const size_t other = bandOf(14100000.0);
        QVERIFY(other != b);
        // The "other" row uses an index 100 above that of 20 m, which is the band of neither
        // receiver.
        const size_t band = step == "other" ? other + 100 : b;
        dsp.onRnfParam(band, 0, true, 7101000.0, 100.0);
        dsp.onRnfEnabled(band, true);
        if (step == "id8")
            dsp.onRnfParam(b, 8, true, 7102000.0, 100.0); // ignored, no throw
        // The bank is fetched once and watched through later changes of DDS and rate, so the
        // engine has to update it in place and not swap it for a new one.
        auto bank = dsp.notchFilter(0);
        if (step == "other") {
            QCOMPARE(bank->active(), false);
            QCOMPARE(bank->enable(0), false);
            return;
        }
        QCOMPARE(bank->active(), true);
        // The bank works relative to the DDS: 7101000 - 7100000 is +1000 Hz. Retuning to 7102000
        // moves the same notch to -1000.
        QCOMPARE(bank->relativeFrequency(0), 1000.0);
        if (step == "cut" || step == "id8") {
            const double cut = notchAttenuation(*bank.get(), 1000.0, rate);
            QVERIFY2(cut <= -30.0, qPrintable(QString::number(cut)));
            // A tone 2 kHz away from the notch must lose less than 1 dB, so a bank that simply
            // mutes everything would not pass.
            const double pass = notchAttenuation(*bank.get(), 3000.0, rate);
            QVERIFY2(pass > -1.0, qPrintable(QString::number(pass)));
        } else if (step == "dds") {
            dsp.setDds(0, 7102000.0);
            QCOMPARE(bank->relativeFrequency(0), -1000.0);
            const double cut = notchAttenuation(*bank.get(), -1000.0, rate);
            QVERIFY2(cut <= -30.0, qPrintable(QString::number(cut)));
        } else if (step == "both") {
            QCOMPARE(dsp.notchFilter(1)->active(), true);
            QCOMPARE(dsp.notchFilter(1)->enable(0), true);
            // Receiver 1 gets the notch at -49000 Hz, far outside half its rate of 39062.5, and it
            // still counts as enabled there.
            QCOMPARE(dsp.notchFilter(1)->relativeFrequency(0), 7101000.0 - 7150000.0);
        } else if (step == "off") {
            dsp.onRnfEnabled(b, false);
            QCOMPARE(bank->active(), false);
            // The switch of the bank and that of the single notch are separate: turning the band
            // off stops the bank but keeps the notch, ready for when the band comes on again.
            QCOMPARE(bank->enable(0), true);
            const double pass = notchAttenuation(*bank.get(), 1000.0, rate);
            QVERIFY2(std::fabs(pass) < 1e-9, qPrintable(QString::number(pass)));
        } else if (step == "rate") {
            m_options->cbSampleRate->setCurrentIndex(1);
            QCOMPARE(bank->sampleRate(), 78125.0);
            // 30000 Hz is beyond the 19531.25 Hz limit of the starting rate but inside the 39062.5
            // Hz that 78125 allows, so the cut depends on the bank having taken the new rate.
            dsp.onRnfParam(b, 1, true, 7100000.0 + 30000.0, 200.0);
            QCOMPARE(bank->relativeFrequency(1), 30000.0);
            const double cut = notchAttenuation(*bank.get(), 30000.0, 78125.0);
            QVERIFY2(cut <= -30.0, qPrintable(QString::number(cut)));
        }
        // Receiver 1 on 20 m must not have picked up a notch meant for 40 m.
        if (step != "both") {
            QCOMPARE(dsp.notchFilter(1)->enable(0), false);
            QCOMPARE(dsp.notchFilter(1)->active(), false);
        }
    }

    // A receiver that moves into another band takes that band's list at once.
    void bandMoveAppliesList()
    {
        const size_t b20 = bandOf(14100000.0);
        // The list is filled before the engine exists and without telling it through onRnfParam(),
        // so the notch can only come from the engine reading the list itself.
        notches().setParam(b20, 0, true, 14101000.0, 100.0);
        notches().setEnableFilters(b20, true);
        DspKalyx2& dsp = engine();
        dsp.setDds(0, 7100000.0);
        // On 40 m the 20 m entry must not count yet.
        QCOMPARE(dsp.notchFilter(0)->active(), false);
        dsp.setDds(0, 14100000.0);
        auto bank = dsp.notchFilter(0);
        QCOMPARE(bank->active(), true);
        QCOMPARE(bank->enable(0), true);
        QCOMPARE(bank->relativeFrequency(0), 1000.0);
        // Tuning inside the band keeps the bank as the host left it.
        dsp.onRnfEnabled(b20, false);
        dsp.setDds(0, 14120000.0);
        QCOMPARE(bank->active(), false);
    }

    // Settings while two receivers stream at 312500 Hz and the transmitter
    // runs: nothing breaks (run under the sanitizers in the sanitized tree);
    // the longest transmit call is printed, not judged.
    void settingsWhileStreaming()
    {
        // Index 3 is the 312500 Hz rate, the highest this test uses; the loop later alternates
        // between it and 156250.
        DspKalyx2& dsp = engine(3);
        dsp.Start(true);
        // These are shared between threads, so they are atomic. The round counter further down
        // stays in the test's own thread and is a plain int.
        std::atomic<bool> stop{false};
        std::atomic<long> rxPackets{0}, txCalls{0};
        std::atomic<long long> longestTx{0};
        std::atomic<bool> finite{true};
        // From the start of this thread to the joins below there must be no QVERIFY or QCOMPARE:
        // an early return would destroy a running std::thread, which ends the whole program.
        std::thread rx([&] {
            QVector<COMPLEX> blocks[2] = {QVector<COMPLEX>(200, COMPLEX{0.01, 0.0}), QVector<COMPLEX>(200, COMPLEX{0.0, 0.01})};
            QVector<COMPLEX> audio(200);
            double phase = 0.0;
            while (!stop) {
                for (auto& block : blocks)
                    for (auto& s : block) {
                        s = COMPLEX{0.1 * std::cos(phase), 0.1 * std::sin(phase)};
                        // One phase serves both blocks, so the tone continues from the first
                        // receiver's block into the second's and on into the next packet.
                        phase = std::fmod(phase + 0.05, sigproc::twoPi);
                    }
                dsp.processRx(blocks, audio, 0, 2);
                ++rxPackets;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        std::thread tx([&] {
            std::vector<COMPLEX> in(200, COMPLEX{0.1, 0.1}), out;
            while (!stop) {
                const auto t0 = std::chrono::steady_clock::now();
                dsp.processTx(in, out);
                const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
                // Only this thread writes the maximum, so reading and then storing it loses no
                // update.
                if (us > longestTx)
                    longestTx = us;
                // A NaN or infinity anywhere in the output is remembered and judged after the
                // join.
                for (const auto& s : out)
                    if (!std::isfinite(s.re) || !std::isfinite(s.im))
                        finite = false;
                ++txCalls;
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });
        QElapsedTimer timer;
        timer.start();
        int round = 0;
        const Mode modes[] = {DeviceFunctionsAbstract::USB, DeviceFunctionsAbstract::LSB, DeviceFunctionsAbstract::AM,
                              DeviceFunctionsAbstract::NFM, DeviceFunctionsAbstract::CW, DeviceFunctionsAbstract::DIGU};
        while (timer.elapsed() < 10000) {
            ++round;
            // The receiver alternates with the round, and six modes is an even number, so receiver
            // 0 goes through USB, AM and CW while receiver 1 goes through LSB, NFM and DIGU.
            const uint r = round % 2;
            dsp.setMode(r, 0, modes[round % 6], false);
            dsp.setBandFilter(r, 0, -2500.0 - round % 7, 2500.0);
            dsp.setAgcMode(r, 0, round % 6);
            dsp.setNr(r, round % 3 == 0);
            // Even rounds belong to receiver 0, so its channel B is asked to be on and that of
            // receiver 1 off.
            dsp.setVfoBEnable(r, round % 2 == 0);
            dsp.setDownConvert(r, 1, (round % 50) * 1000.0);
            dsp.setDds(r, 7000000.0 + round * 100.0);
            // The first call, in round 40, asks for receive; transmitting starts in round 80 and
            // then changes every 40 rounds.
            if (round % 40 == 0)
                dsp.setRxTxMode(round % 80 == 0, false);
            dsp.setActiveTransmitter(r, true);
            // The volume runs from 0 to -69 dB and so crosses the step to silence at -60 dB.
            dsp.setMainVolume(-(round % 70));
            dsp.setTxCompRatio(1.0 + round % 10);
            m_options->sbDspRxNrTaps->setValue(20 + round % 100);
            m_options->sbDspTxSsbFreqHigh->setValue(2500 + round % 300);
            dsp.setSpectrumAveraging(1 + round % 20);
            // Round 50 selects index 3, which is already set, so the first real change of rate
            // comes in round 100, down to index 2; after that it changes every 50 rounds.
            if (round % 50 == 0)
                m_options->cbSampleRate->setCurrentIndex(2 + (round / 50) % 2);
            // The loop holds the test's thread, so queued signals and slots would wait until the
            // end if they were not delivered here.
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        // Both threads are joined before the engine is stopped, so no packet arrives during or
        // after Start(false), and the locals they hold by reference outlive them.
        stop = true;
        rx.join();
        tx.join();
        dsp.Start(false);
        QVERIFY(finite);
        // Without these two counts the test could pass with threads that never got a packet
        // through.
        QVERIFY(rxPackets > 0);
        QVERIFY(txCalls > 0);
        qInfo("%d setting rounds, %ld receive packets, %ld transmit calls, longest transmit call %lld us", round,
              rxPackets.load(), txCalls.load(), longestTx.load());
    }
};

// The tests create real widgets through Options, so the main function has to set up a
// QApplication, which QTEST_MAIN does when Qt Widgets is in use. The moc file is included below
// because the Q_OBJECT class is declared in a .cpp and not in a header.
QTEST_MAIN(tst_kalyx2_engine_control)
#include "tst_kalyx2_engine_control.moc"
