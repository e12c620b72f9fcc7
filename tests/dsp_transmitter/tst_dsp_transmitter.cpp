// The transmitter: every mode and source on measured spectra, CW and the
// silent modes, the monitor that never shapes what is sent, the analyser
// buffer after AGC-only blocks, long blocks and steady-state allocation,
// the start after clear(), the host-audio boost, the meter signal and the
// setters' limits.

#include "Cessb.h"
#include "Ks_Agc.h"
#include "Ks_Biquad.h"
#include "Ks_Compressor.h"
#include "Ks_Limiter.h"
#include "Ks_NoiseGate.h"
#include "Ks_PhaseRotator.h"
#include "Ks_Proccessor.h"
#include "ModulatorNFM.h"
#include "ModulatorSSB.h"
#include "ToneMeasure.h"
#include "tarvIirFilter.h"
#include "tarvPeakMeter.h"
#include "tarvTransmitter.h"

#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <new>
#include <vector>

// Counts every operator new while armed, to show that process allocates
// nothing in steady state.
namespace {
// Both are set up by constant initialisation, so they are valid even when a static constructor
// elsewhere allocates before main. Counting stays off until a test arms it, which keeps the test
// framework's own allocations out of the count.
std::atomic<bool> countAllocations{false};
std::atomic<long> allocations{0};
} // namespace

// Replaces the global operator new for the whole test program, so allocations made inside
// std::vector are seen as well. It must not allocate through new itself, or it would call itself
// without end.
void* operator new(std::size_t n)
{
    if (countAllocations.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure here; asking for one byte gives a
    // zero-sized request a pointer of its own.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// Goes through the single-object form, so an array allocation is counted once.
void* operator new[](std::size_t n)
{
    return operator new(n);
}
// Memory from the operators above comes from malloc, so each replaced delete must hand it to free;
// a mix with the library's own delete would be undefined.
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
// The sized forms are what a compiler may call when it knows the object's size. They need the same
// replacement, and the size itself is not needed by free.
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

using C = Kestrova::complex<double>;
using Mode = DeviceFunctionsAbstract::Mode;
using Source = kalyx2::TxAudioInput;
using txtest::dB;


// Lets QTest columns and QFETCH carry the source enum. The macro has to stand at global scope and
// before the first column of that type.
Q_DECLARE_METATYPE(kalyx2::TxAudioInput)

namespace {

constexpr double rate = 39062.5;
constexpr std::size_t settle = 19531; // 0.5 s
// With one second of signal a spectral line is about 1 Hz wide per bin, and the main lobe of the
// measuring window reaches some 4 Hz to each side. Tones hundreds of hertz apart therefore do not
// blur into each other.
constexpr std::size_t window = 39062; // 1 s
// 19531 + 39062 + 207 = 58800 samples, which is exactly 294 blocks of 200.
constexpr std::size_t total = settle + window + 207;

// A real cosine copied into both parts, as audio is fed to the transmitter. Being real it holds
// +hz and -hz equally, so a single sideband in the IQ is the modulator's doing and not the
// input's.
std::vector<C> tone(double hz, double amplitude, std::size_t n = total)
{
    std::vector<C> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double v = amplitude * std::cos(sigproc::twoPi * hz * double(i) / rate);
        x[i] = C{v, v};
    }
    return x;
}

// Sends x through the transmitter in blocks of `block` and returns the IQ;
// `after` collects the after-modulator buffer, `audio` what the meter read.
std::vector<C> transmit(tarvTransmitter& tx, const std::vector<C>& x, Source source, std::size_t block = 200,
                        std::vector<C>* after = nullptr, std::vector<C>* audioOut = nullptr)
{
    std::vector<C> out;
    out.reserve(x.size());
    std::vector<C> audio, iq, buffer;
    // The last block is shorter when the length is no multiple of `block`. A block of zero would
    // never advance.
    for (std::size_t at = 0; at < x.size(); at += block) {
        const std::size_t m = std::min(block, x.size() - at);
        // process() writes into the audio it is given, so it gets a fresh copy each time and x
        // stays as the caller made it.
        audio.assign(x.begin() + long(at), x.begin() + long(at + m));
        // The length of iq sets how many samples are written, so it is made as long as this
        // block's audio.
        iq.assign(m, C{0.0, 0.0});
        tx.process(audio, iq, source);
        out.insert(out.end(), iq.begin(), iq.end());
        // The buffer is replaced with each block, so it has to be collected after every call to
        // give a continuous signal.
        if (after) {
            tx.readSignalAfterModulator(buffer);
            after->insert(after->end(), buffer.begin(), buffer.end());
        }
        if (audioOut)
            audioOut->insert(audioOut->end(), audio.begin(), audio.end());
    }
    return out;
}

// Clears after choosing the mode, so the run begins with the output gain at 0 and the speech
// fade-in at 1e-6. Without this, level and spectrum would depend on what the transmitter did
// before.
void start(tarvTransmitter& tx, Mode mode)
{
    tx.setMode(mode);
    tx.clear();
}

// Reads iq up to sample settle + window = 58593 without a bounds check, so the caller has to pass
// a run made from the full default length of tone().
double level(const std::vector<C>& iq, double hz)
{
    return txtest::toneAmplitude(iq, settle, window, hz, rate);
}

} // namespace

// Most tests build their own transmitter, since gains, filter states and oscillators carry over
// from block to block. The slots ending in _data fill the rows for the slot of the same name. The
// class is declared in a source file, which is why the generated moc file is included at the end.
class TestTransmitter : public QObject
{
    Q_OBJECT

private slots:
    void modesAndSources_data();
    void modesAndSources();
    void cwPassesThrough_data();
    void cwPassesThrough();
    void silentModes_data();
    void silentModes();
    void voiceMonitorLeavesTheIq_data();
    void voiceMonitorLeavesTheIq();
    void bandSetterKeepsOtherMonitor_data();
    void bandSetterKeepsOtherMonitor();
    void agcOnlyMonitorIsThisBlock();
    void longBlocksInChunks_data();
    void longBlocksInChunks();
    void steadyStateAllocatesNothing();
    void startAfterClear();
    void hostAudioBoost();
    void meterSignal();
    void emptyBlock();
    void setterLimits_data();
    void setterLimits();
    void filterSetters();
    void digitalOffsets();
};

void TestTransmitter::modesAndSources_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<Source>("source");
    QTest::addColumn<double>("toneHz");
    QTest::addColumn<double>("wantedHz");
    QTest::addColumn<double>("mirrorHz"); // as strong as the wanted one (within 0.5 dB); NaN for none
    QTest::addColumn<QList<double>>("quietHz"); // each at least 60 dB below the wanted one

    // NaN marks a row without a second sideband. Zero could not serve, as 0 Hz is a real place in
    // the spectrum.
    const double none = std::nan("");
    // The quiet list names the places where leakage would show: here the opposite sideband at
    // -1000 Hz and the carrier at 0 Hz.
    QTest::newRow("USB, radio microphone") << Mode::USB << Source::TxRadioMic << 1000.0 << 1000.0 << none
                                           << QList<double>{-1000.0, 0.0};
    QTest::newRow("USB, PC microphone") << Mode::USB << Source::TxPcMic << 1000.0 << 1000.0 << none
                                        << QList<double>{-1000.0, 0.0};
    QTest::newRow("LSB, radio microphone") << Mode::LSB << Source::TxRadioMic << 1000.0 << -1000.0 << none
                                           << QList<double>{1000.0, 0.0};
    QTest::newRow("LSB, voice message") << Mode::LSB << Source::TxVoice << 1000.0 << -1000.0 << none
                                        << QList<double>{1000.0, 0.0};
    QTest::newRow("USB, audio cable") << Mode::USB << Source::TxVac << 1000.0 << 1000.0 << none
                                      << QList<double>{-1000.0, 0.0};
    QTest::newRow("DSB, radio microphone") << Mode::DSB << Source::TxRadioMic << 1000.0 << 1000.0 << -1000.0
                                           << QList<double>{0.0, 2000.0};
    // From the cable, DIGU moves the audio down by its offset of 1500 Hz, so a 1500 Hz tone lands
    // on 0 Hz. The quiet list holds the unshifted tone and 3000 Hz, where a shift in the wrong
    // direction would put it.
    QTest::newRow("DIGU, audio cable") << Mode::DIGU << Source::TxVac << 1500.0 << 0.0 << none
                                       << QList<double>{1500.0, -1500.0, 3000.0};
    // The same mode fed from the microphone is not shifted: the tone stays at 1500 Hz, and 0 Hz
    // must be quiet.
    QTest::newRow("DIGU, PC microphone") << Mode::DIGU << Source::TxPcMic << 1500.0 << 1500.0 << none
                                         << QList<double>{0.0, -1500.0};
    // DIGL mirrors this on the lower side: the tone would sit at -2200 Hz and is moved up to 0 Hz.
    // 4400 Hz is where the upper image would go if it were still there.
    QTest::newRow("DIGL, audio cable") << Mode::DIGL << Source::TxVac << 2200.0 << 0.0 << none
                                       << QList<double>{2200.0, -2200.0, 4400.0};
    QTest::newRow("DIGL, host audio") << Mode::DIGL << Source::TxAudioServer << 2200.0 << -2200.0 << none
                                      << QList<double>{2200.0, 0.0};
}

// Spectra of 1 s after 0.5 s, in dB against the wanted tone; the input is
// at -20 dBFS in both parts.
void TestTransmitter::modesAndSources()
{
    QFETCH(Mode, mode);
    QFETCH(Source, source);
    QFETCH(double, toneHz);
    QFETCH(double, wantedHz);
    QFETCH(double, mirrorHz);
    QFETCH(QList<double>, quietHz);

    tarvTransmitter tx;
    start(tx, mode);
    const std::vector<C> iq = transmit(tx, tone(toneHz, 0.1), source);
    QCOMPARE(iq.size(), total);

    // Tries 33 frequencies, 4 Hz to either side in steps of 0.25 Hz. Only a peak within 2 Hz is
    // accepted, so a level that merely climbs towards the edge of the search fails.
    const double peak = txtest::peakFrequency(iq, settle, window, rate, wantedHz, 4.0, 0.25);
    QVERIFY2(std::fabs(peak - wantedHz) <= 2.0, qPrintable(QString("peak at %1 Hz").arg(peak)));
    const double wanted = level(iq, wantedHz);
    // A complex tone of amplitude A has the power A squared, so the squares can be added and set
    // against the mean power. DSB needs both sidebands in the sum, each holding about half.
    double tones = wanted * wanted;
    if (!std::isnan(mirrorHz)) {
        const double mirror = level(iq, mirrorHz);
        QVERIFY2(std::fabs(dB(mirror / wanted)) <= 0.5, qPrintable(QString::number(dB(mirror / wanted))));
        tones += mirror * mirror;
    }
    // Nearly all of the power is in the wanted tone(s).
    const double power = txtest::meanPower(iq, settle, window);
    // The first condition leaves at most a tenth of the power for everything else, such as noise,
    // distortion or unlisted tones. The floor of 1e-4, or -40 dB, rejects an output that is clean
    // but far too weak.
    QVERIFY2(tones > 0.9 * power && power > 1e-4, qPrintable(QString("%1 of %2").arg(tones).arg(power)));
    for (double q : quietHz) {
        const double rel = dB(level(iq, q) / wanted);
        QVERIFY2(rel <= -60.0, qPrintable(QString("%1 Hz at %2 dBc").arg(q).arg(rel)));
    }
}

// The flag has to win over the mode: WFM is silent by itself, yet with CW inside it the input must
// come through.
void TestTransmitter::cwPassesThrough_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<bool>("cwInSsb");
    QTest::addColumn<Source>("source");
    QTest::newRow("CW, radio microphone") << Mode::CW << false << Source::TxRadioMic;
    QTest::newRow("CW, voice") << Mode::CW << false << Source::TxVoice;
    QTest::newRow("CW inside USB") << Mode::USB << true << Source::TxRadioMic;
    QTest::newRow("CW inside NFM, cable") << Mode::NFM << true << Source::TxVac;
    QTest::newRow("CW inside WFM") << Mode::WFM << true << Source::TxPcMic;
}

// The input, sample for sample, in the IQ and both analyser buffers; no
// soft start or level control touches it.
void TestTransmitter::cwPassesThrough()
{
    QFETCH(Mode, mode);
    QFETCH(bool, cwInSsb);
    QFETCH(Source, source);
    tarvTransmitter tx;
    start(tx, mode);
    tx.setTxCwInSsb(cwInSsb);
    // The two parts differ in amplitude, frequency and phase, so swapped parts, a copy of one into
    // the other or a slip by one sample would all show.
    std::vector<C> x(5000);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = C{std::sin(0.01 * double(i)), 0.5 * std::cos(0.003 * double(i))};
    std::vector<C> after;
    const std::vector<C> iq = transmit(tx, x, source, 200, &after);
    for (std::size_t i = 0; i < x.size(); ++i)
        QVERIFY2(iq[i].re == x[i].re && iq[i].im == x[i].im && after[i].re == x[i].re, qPrintable(QString::number(i)));
    std::vector<C> before;
    tx.readSignalBeforeModulator(before);
    // The buffer before the modulator keeps the last block only. 5000 samples make 25 full blocks
    // of 200, so its last entry is sample 4999 of the input.
    QCOMPARE(before.size(), std::size_t(200));
    QCOMPARE(before[199].re, x[4999].re);
    // The soft start has not moved from the 0 that clear() leaves, so CW does not pass through
    // that stage.
    QCOMPARE(tx.outputGain(), 0.0);
}

void TestTransmitter::silentModes_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<Source>("source");
    // Two modes with five sources make ten rows. The source appears as its number in the row name.
    for (Mode m : {Mode::WFM, Mode::DRM})
        for (Source s : {Source::TxRadioMic, Source::TxPcMic, Source::TxVoice, Source::TxVac, Source::TxAudioServer})
            QTest::addRow("%s, source %d", m == Mode::WFM ? "WFM" : "DRM", int(s)) << m << s;
}

void TestTransmitter::silentModes()
{
    QFETCH(Mode, mode);
    QFETCH(Source, source);
    tarvTransmitter tx;
    start(tx, mode);
    // A loud tone of 0.5 over 20 blocks, so anything that leaks would have time to build up. The
    // comparison with zero is exact; a faint remainder is a failure too.
    const std::vector<C> iq = transmit(tx, tone(1000.0, 0.5, 4000), source);
    for (const C& s : iq)
        QVERIFY(s.re == 0.0 && s.im == 0.0);
}

void TestTransmitter::voiceMonitorLeavesTheIq_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<double>("toneHz");
    QTest::newRow("LSB, 1 kHz") << Mode::LSB << 1000.0;
    QTest::newRow("LSB, 2.9 kHz (on the monitor's edge)") << Mode::LSB << 2900.0;
    QTest::newRow("USB, 2.9 kHz") << Mode::USB << 2900.0;
}

// A voice message with the low-latency monitor on is sent exactly as with
// it off: the monitor low-pass shapes only what is heard.
void TestTransmitter::voiceMonitorLeavesTheIq()
{
    QFETCH(Mode, mode);
    QFETCH(double, toneHz);
    tarvTransmitter on, off;
    start(on, mode);
    start(off, mode);
    // The only difference between the two transmitters. `on` keeps the default, so this test also
    // relies on the low-latency monitor being on from the start.
    off.setLowLatencyMon(false);
    const std::vector<C> x = tone(toneHz, 0.1, 20000);
    std::vector<C> afterOn;
    const std::vector<C> a = transmit(on, x, Source::TxVoice, 200, &afterOn);
    const std::vector<C> b = transmit(off, x, Source::TxVoice);
    for (std::size_t i = 0; i < a.size(); ++i)
        QVERIFY2(std::fabs(a[i].re - b[i].re) < 1e-12 && std::fabs(a[i].im - b[i].im) < 1e-12, qPrintable(QString::number(i)));
    // ... while the monitor heard the low-passed audio.
    double heard = 0.0;
    // Skips the first 10000 samples, about a quarter of a second, in which fade-in and level
    // control are still moving.
    for (std::size_t i = 10000; i < afterOn.size(); ++i)
        heard = std::max(heard, std::fabs(afterOn[i].re));
    // Shows that the monitor was really running. If it had been silent, equal IQ would prove
    // nothing about keeping the two apart.
    QVERIFY2(heard > 0.05, qPrintable(QString::number(heard)));
}

// The setter column is a small command: a name followed by one or two band edges in Hz. The tone
// lies above the monitor's band for the rows that expect silence, and inside the widened band for
// those that expect sound.
void TestTransmitter::bandSetterKeepsOtherMonitor_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("setter");
    QTest::addColumn<double>("toneHz");
    QTest::addColumn<bool>("heard"); // the tone reaches the monitor buffer
    // The setter of another mode leaves the monitor of this one working.
    QTest::newRow("NFM, SSB band set") << Mode::NFM << "ssb 100 2700" << 12000.0 << false;
    QTest::newRow("NFM, AM band set") << Mode::NFM << "am 5000" << 12000.0 << false;
    // The foreign band reaches to 8000 Hz while the tone is at 6000 Hz. If the AM setter touched
    // the USB monitor, the tone would get through and the row would fail.
    QTest::newRow("USB, AM band set") << Mode::USB << "am 8000" << 6000.0 << false;
    QTest::newRow("USB, NFM band set") << Mode::USB << "nfm 9000" << 6000.0 << false;
    QTest::newRow("AM, NFM band set") << Mode::AM << "nfm 9000" << 6000.0 << false;
    QTest::newRow("AM, SSB band set") << Mode::AM << "ssb 100 8000" << 6000.0 << false;
    // The setter of this mode moves its monitor.
    QTest::newRow("USB, SSB band widened") << Mode::USB << "ssb 100 8000" << 6000.0 << true;
    QTest::newRow("AM, AM band widened") << Mode::AM << "am 8000" << 6000.0 << true;
    QTest::newRow("NFM, NFM band widened") << Mode::NFM << "nfm 14000" << 12000.0 << true;
    // No setter at all: this fixes the starting point, in which the NFM monitor passes 6000 Hz.
    QTest::newRow("NFM, as built") << Mode::NFM << "" << 6000.0 << true;
}

void TestTransmitter::bandSetterKeepsOtherMonitor()
{
    QFETCH(Mode, mode);
    QFETCH(QString, setter);
    QFETCH(double, toneHz);
    QFETCH(bool, heard);
    tarvTransmitter tx;
    tx.setClipperEnable(false); // its band pass would stop the tone before the monitor
    start(tx, mode);
    // Skipping empty parts turns the empty string into an empty list, so the row without a setter
    // calls none. The setter runs after start(), with the mode already chosen, because it has to
    // know whose monitor is active.
    const QStringList parts = setter.split(' ', Qt::SkipEmptyParts);
    if (!parts.isEmpty()) {
        if (parts[0] == "ssb")
            tx.setBandwidthSSB(parts[1].toDouble(), parts[2].toDouble());
        else if (parts[0] == "am")
            tx.setBandwidthAM(parts[1].toDouble());
        else
            tx.setBandwidthNFM(parts[1].toDouble());
    }
    // A band setter must not leave the filter switched off. Checked here, as a tone inside the
    // band would sound the same without a filter.
    QVERIFY(tx.monitorFilter().enable());
    std::vector<C> after;
    transmit(tx, tone(toneHz, 0.1, 30000), Source::TxPcMic, 200, &after);
    std::vector<C> before;
    // Holds the last 200 samples, about 5 ms. That is roughly 30 periods of 6000 Hz, enough for
    // the largest sample to come close to the true peak.
    tx.readSignalBeforeModulator(before);
    double in = 0.0, out = 0.0;
    for (std::size_t i = 0; i < before.size(); ++i)
        in = std::max(in, std::fabs(before[i].re));
    // Only the last 4000 samples, 20 blocks, count, after the filter and the level control have
    // settled.
    for (std::size_t i = after.size() - 4000; i < after.size(); ++i)
        out = std::max(out, std::fabs(after[i].re));
    // More than the 0.1 fed in: the speech chain has raised the tone. It also keeps the division
    // below away from zero.
    QVERIFY(in > 0.1);
    // The ratio of monitor output to modulator input takes the level control out of the result,
    // leaving the monitor's own gain. The limits of -3 and -30 dB are far apart, so a half-working
    // filter fails either way.
    const double gain = dB(out / in);
    if (heard)
        QVERIFY2(gain > -3.0, qPrintable(QString::number(gain)));
    else
        QVERIFY2(gain < -30.0, qPrintable(QString::number(gain)));
}

// An AGC-only block in LSB or USB with the low-latency monitor leaves this
// block's monitored audio in the after-modulator buffer.
void TestTransmitter::agcOnlyMonitorIsThisBlock()
{
    // Cable and host audio both take the path with level control only. Each of the four
    // combinations gets a new transmitter, so nothing is left over from the one before.
    for (Source source : {Source::TxVac, Source::TxAudioServer}) {
        for (Mode mode : {Mode::USB, Mode::LSB}) {
            tarvTransmitter tx;
            start(tx, mode);
            std::vector<C> after;
            transmit(tx, tone(1000.0, 0.3, 20000), source, 200, &after);
            // The buffer holds this block's audio through the monitor
            // low-pass (1 dB of ripple), as loud as the block itself.
            std::vector<C> before;
            tx.readSignalBeforeModulator(before);
            // These are sums of squares over the same 200 samples. The missing division by 200
            // cancels in the ratio, so the square root below is still the ratio of the RMS values.
            double rmsBefore = 0.0, rmsAfter = 0.0;
            for (std::size_t i = 0; i < 200; ++i) {
                rmsBefore += before[i].re * before[i].re;
                rmsAfter += after[after.size() - 200 + i].re * after[after.size() - 200 + i].re;
            }
            QVERIFY(rmsBefore > 1e-3);
            QVERIFY2(std::fabs(dB(std::sqrt(rmsAfter / rmsBefore))) < 1.5, qPrintable(QString::number(rmsAfter / rmsBefore)));
            // Then silence: the buffer follows (no stale tone).
            std::vector<C> quiet;
            // Silence into the same running transmitter. If the buffer were not refreshed on this
            // path, it would go on showing the old tone.
            transmit(tx, std::vector<C>(4000, C{0.0, 0.0}), source, 200, &quiet);
            double rest = 0.0;
            // The first 3000 samples, about 77 ms, are left for filters to ring out.
            for (std::size_t i = 3000; i < 4000; ++i)
                rest = std::max(rest, std::fabs(quiet[i].re));
            QVERIFY2(rest < 1e-3, qPrintable(QString::number(rest)));
        }
    }
}

// The rows pick different routes through process(): speech, level control only, the shifted
// digital mode and plain CW. NFM appears twice because microphone and cable reach its modulator
// differently.
void TestTransmitter::longBlocksInChunks_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<Source>("source");
    QTest::newRow("USB speech") << Mode::USB << Source::TxRadioMic;
    QTest::newRow("NFM speech") << Mode::NFM << Source::TxPcMic;
    QTest::newRow("NFM cable") << Mode::NFM << Source::TxVac;
    QTest::newRow("AM voice") << Mode::AM << Source::TxVoice;
    QTest::newRow("DIGU cable") << Mode::DIGU << Source::TxVac;
    QTest::newRow("LSB host audio") << Mode::LSB << Source::TxAudioServer;
    QTest::newRow("CW") << Mode::CW << Source::TxRadioMic;
}

// A block of 10000 samples is the same as the chunks of 4096, 4096 and 1808
// it is cut into; nothing is written past the blocks (the sanitizers watch
// the 4096-sample work arrays), and the IQ keeps its length.
void TestTransmitter::longBlocksInChunks()
{
    QFETCH(Mode, mode);
    QFETCH(Source, source);
    tarvTransmitter whole, chunks;
    // Both get identical settings. The stages switched on here carry state from sample to sample,
    // such as envelopes and the CTCSS tone's phase, so a restart at a chunk border would show as a
    // difference.
    for (tarvTransmitter* tx : {&whole, &chunks}) {
        start(*tx, mode);
        tx->setCompEnable(true);
        tx->setNoiseGateEnable(true);
        tx->onRotatorEnable(true);
        tx->setEnableCTCSS(true);
    }
    const std::vector<C> x = tone(700.0, 0.2, 10000);
    std::vector<C> audio = x;
    std::vector<C> iq(10000, C{0.0, 0.0});
    // The spare capacity lets iq grow without moving, so only the size check after the call can
    // tell whether process() lengthened it.
    iq.reserve(20000);
    whole.process(audio, iq, source);
    QCOMPARE(iq.size(), std::size_t(10000));
    std::vector<C> wholeAfter;
    whole.readSignalAfterModulator(wholeAfter);
    // The buffer spans the whole block of 10000, not just the last chunk of 1808.
    QCOMPARE(wholeAfter.size(), std::size_t(10000));

    std::vector<C> joined;
    std::size_t at = 0;
    // The same cuts as inside the long call. The second transmitter sees three calls, each within
    // the length of one chunk, and its state runs on between them.
    for (std::size_t m : {4096u, 4096u, 1808u}) {
        std::vector<C> a(x.begin() + long(at), x.begin() + long(at + m));
        std::vector<C> q(m, C{0.0, 0.0});
        chunks.process(a, q, source);
        joined.insert(joined.end(), q.begin(), q.end());
        at += m;
    }
    // Two silent outputs would also agree, so the largest sample is kept and must exceed 0.01.
    double largest = 0.0;
    for (std::size_t i = 0; i < iq.size(); ++i) {
        QVERIFY2(std::fabs(iq[i].re - joined[i].re) < 1e-9 && std::fabs(iq[i].im - joined[i].im) < 1e-9, qPrintable(QString::number(i)));
        largest = std::max(largest, std::fabs(iq[i].re));
    }
    QVERIFY(largest > 0.01);

    // A shorter iq than audio: only its length is written.
    std::vector<C> a2 = x;
    // 100 samples of IQ against 10000 of audio: iq must neither be extended nor written beyond its
    // end.
    std::vector<C> shortIq(100, C{0.0, 0.0});
    whole.process(a2, shortIq, source);
    QCOMPARE(shortIq.size(), std::size_t(100));
}

// Every path with every speech stage on: after the first blocks, process
// does not allocate.
void TestTransmitter::steadyStateAllocatesNothing()
{
    struct Case
    {
        Mode mode;
        Source source;
    };
    // Ten combinations, among them the shifted digital modes, CW, which passes straight through,
    // and WFM, which sends silence. The short paths are included because they fill the monitor and
    // meter buffers as well.
    const Case cases[] = {{Mode::USB, Source::TxRadioMic}, {Mode::LSB, Source::TxPcMic},  {Mode::NFM, Source::TxPcMic},
                          {Mode::NFM, Source::TxVac},      {Mode::AM, Source::TxVoice},   {Mode::DSB, Source::TxAudioServer},
                          {Mode::DIGU, Source::TxVac},     {Mode::DIGL, Source::TxVac},   {Mode::CW, Source::TxRadioMic},
                          {Mode::WFM, Source::TxPcMic}};
    // One transmitter goes through all the cases, as in use, so a mode change with buffers grown
    // in another mode is covered too.
    tarvTransmitter tx;
    tx.setDcBlockEnable(true);
    tx.onRotatorEnable(true);
    tx.onRotatorTaps(8);
    tx.setPreProcEnable(true);
    for (unsigned i = 0; i < 5; ++i) {
        // Enabling a filter and giving it a type are separate steps; all five are switched on so
        // that none is skipped.
        tx.setFilterEnable(i, true);
        tx.setFilterType(i, 4);
    }
    tx.setNoiseGateEnable(true);
    tx.setCompEnable(true);
    tx.setLimiterEnable(true);
    tx.onEqualizerEnable(true);
    tx.onEqualizerBandGain(3, 6.0);
    tx.setClipperEnable(true);
    tx.setEnableCTCSS(true);
    tx.setBurstToneEnable(true);
    std::vector<C> audio, iq(200);
    for (const Case& c : cases) {
        start(tx, c.mode);
        // The monitor is off for LSB alone, so both settings of the switch are run.
        tx.setLowLatencyMon(c.mode != Mode::LSB);
        const std::vector<C> x = tone(1000.0, 0.3, 200);
        // Three blocks are allowed to allocate, so that work buffers and `audio` can reach their
        // size before counting starts.
        for (int warm = 0; warm < 3; ++warm) {
            audio = x;
            tx.process(audio, iq, c.source);
        }
        // The counter is set to zero before it is armed, so warm-up allocations and those of
        // earlier cases do not count.
        allocations = 0;
        countAllocations = true;
        for (int k = 0; k < 50; ++k) {
            audio = x; // same length: no allocation
            tx.process(audio, iq, c.source);
        }
        // Must be switched off before the check: building the message creates strings, which would
        // be counted themselves.
        countAllocations = false;
        QVERIFY2(allocations.load() == 0, qPrintable(QString("mode %1 source %2: %3 allocations").arg(int(c.mode)).arg(int(c.source)).arg(allocations.load())));
    }
}

// After clear(): the first IQ sample is scaled by 0.01 (the soft start),
// the first speech sample by 1e-6 c + (1 - c), about 5.13e-4, and the
// fade-in reaches 0.95 after about 150 ms.
void TestTransmitter::startAfterClear()
{
    tarvTransmitter tx;
    // A new transmitter starts from 1e-7, while clear() sets 1e-6, the value used in the formula
    // below. This line has to come before start().
    QCOMPARE(tx.fadeInGain(), 1e-7);
    start(tx, Mode::AM);
    // With DC blocker, automatic gain and clipper off, the only thing left to scale the first
    // sample is the fade-in, so the buffer can be compared with the formula directly.
    tx.setDcBlockEnable(false);
    tx.setAgcEnable2(false); // the fixed gain of 0 dB
    tx.setClipperEnable(false);
    QCOMPARE(tx.outputGain(), 0.0);
    std::vector<C> audio(1, C{0.5, 0.5}), iq(1, C{0.0, 0.0});
    tx.process(audio, iq, Source::TxRadioMic);
    // One step of the soft start from 0 moves 1 % of the way to 1, which gives 0.01.
    QCOMPARE(tx.outputGain(), 0.01);
    // The factor for a time constant of 50 ms; the 1000 turns milliseconds into seconds. The
    // exponent is -0.000512, so 1 - c is about 5.12e-4, and the starting value adds 1e-6.
    const double c = std::exp(-1000.0 / (rate * 50.0));
    const double first = 1e-6 * c + (1.0 - c);
    QVERIFY(std::fabs(first - 5.13e-4) < 1e-6);
    QVERIFY(std::fabs(tx.fadeInGain() - first) < 1e-15);
    std::vector<C> before;
    tx.readSignalBeforeModulator(before);
    QVERIFY2(std::fabs(before[0].re / 0.5 - first) < 1e-12, qPrintable(QString::number(before[0].re)));

    // The soft start: 1 - 0.99^k after k samples.
    std::vector<C> block(199, C{0.0, 0.0}), q(199);
    tx.process(block, q, Source::TxRadioMic);
    // The single sample above plus these 199 make 200 steps: 1 - 0.99^200 is about 0.866. A gain
    // advanced once per block rather than per sample would stay near 0.02.
    QVERIFY(std::fabs(tx.outputGain() - (1.0 - std::pow(0.99, 200))) < 1e-12);

    // 150 ms of speech after a clear: the fade-in stands near 0.95.
    tx.clear();
    // 5859 samples are 150 ms, three time constants, where 1 - e^-3 is 0.950.
    std::vector<C> fade(5859, C{0.0, 0.0}), fq(5859);
    tx.process(fade, fq, Source::TxRadioMic);
    QVERIFY2(std::fabs(tx.fadeInGain() - 0.95) < 0.003, qPrintable(QString::number(tx.fadeInGain())));
    // The paths without the speech chain leave it.
    tx.clear();
    tx.process(fade, fq, Source::TxVac);
    // The cable path does not advance the fade-in, which still stands at the value clear() gave
    // it.
    QCOMPARE(tx.fadeInGain(), 1e-6);
}

// Host audio (source 4) in USB: the same AGC-only path as the cable, plus
// 10^0.145 before the output level control.
void TestTransmitter::hostAudioBoost()
{
    tarvTransmitter cable, host;
    start(cable, Mode::USB);
    start(host, Mode::USB);
    // Full length, because level() measures one second after half a second of settling.
    const std::vector<C> x = tone(1000.0, 0.2);
    const std::vector<C> a = transmit(cable, x, Source::TxVac);
    const std::vector<C> b = transmit(host, x, Source::TxAudioServer);
    const double ratio = level(b, 1000.0) / level(a, 1000.0);
    // 10^0.145 is about 1.396, or 2.9 dB. Taking the ratio of two runs cancels all that the paths
    // share, so the tolerance can be tight. The boost still shows in the output, hence it must
    // come after the level control that would otherwise even it out.
    QVERIFY2(std::fabs(ratio - std::pow(10.0, 0.145)) < 1e-3, qPrintable(QString::number(ratio)));
}

void TestTransmitter::meterSignal()
{
    tarvTransmitter tx;
    start(tx, Mode::USB);
    // Attached after start(), so only signals from the calls below are counted.
    QSignalSpy spy(&tx, &tarvTransmitter::micMeter);
    std::vector<C> audio(200, C{0.1, 0.1}), iq(200);
    tx.process(audio, iq, Source::TxRadioMic);
    // One signal for each call of process(), whatever the block's length.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toDouble(), tx.meter().dBm());
    // What the meter read is left in audio, real part in both parts.
    for (const C& s : audio)
        QCOMPARE(s.im, s.re);
    // The parts differ on purpose. The reading must be that of the real part, 0.5 or -6.02 dB; the
    // magnitude of the sample would read about -5.05 dB.
    std::vector<C> carrier(200, C{0.5, 0.25});
    tx.processMicMeter(carrier);
    QCOMPARE(spy.count(), 2);
    QVERIFY(std::fabs(spy.at(1).at(0).toDouble() - dB(0.5)) < 1e-9);
}

// An empty block: nothing copied, iq untouched, the meter's last value again.
void TestTransmitter::emptyBlock()
{
    tarvTransmitter tx;
    // Gives the meter a known last value, -12.04 dB, before the spy is attached. The empty block
    // then has something to repeat.
    std::vector<C> carrier(10, C{0.25, 0.0});
    tx.processMicMeter(carrier);
    QSignalSpy spy(&tx, &tarvTransmitter::micMeter);
    std::vector<C> audio, iq(3, C{7.0, 7.0});
    tx.process(audio, iq, Source::TxRadioMic);
    QCOMPARE(spy.count(), 1);
    QVERIFY(std::fabs(spy.at(0).at(0).toDouble() - dB(0.25)) < 1e-9);
    QCOMPARE(iq[0].re, 7.0);
    // Starts with one sample in it, so that an empty result shows the vector was really replaced.
    std::vector<C> before{C{1, 1}};
    tx.readSignalBeforeModulator(before);
    QVERIFY(before.empty());
}

void TestTransmitter::setterLimits_data()
{
    // Each row names an entry of the table in setterLimits(), the value passed in and what the
    // matching getter must return afterwards.
    QTest::addColumn<QString>("setter");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    // The blocker stores a coefficient instead of its time: exp(-1000 / (ms * rate)). 2.5 ms gives
    // about 0.98981 and the 5 ms it starts with about 0.99489. Refused values must leave the
    // latter.
    const double tau = std::exp(-1000.0 / (2.5 * rate));
    const double tau5 = std::exp(-1000.0 / (5.0 * rate));
    QTest::newRow("AGC hang 0 is 1") << "agcHang" << 0.0 << 1.0;
    QTest::newRow("AGC hang 250.7 is 250") << "agcHang" << 250.7 << 250.0;
    QTest::newRow("AGC hang 5000 is 3000") << "agcHang" << 5000.0 << 3000.0;
    // A negative hang time ends at the upper limit, not at the lower one. Clamping it to 1 instead
    // would change this behaviour.
    QTest::newRow("AGC hang -1 is 3000") << "agcHang" << -1.0 << 3000.0;
    QTest::newRow("AGC hang huge is 3000") << "agcHang" << 1e30 << 3000.0;
    QTest::newRow("limiter hang 0 is 1") << "limiterHang" << 0.0 << 1.0;
    QTest::newRow("limiter hang 5000 is 3000") << "limiterHang" << 5000.0 << 3000.0;
    QTest::newRow("limiter hang -1 is 3000") << "limiterHang" << -1.0 << 3000.0;
    // The boost is limited in dB but read back as a factor: 40 dB is 10^(40/20) = 100, and -40 dB
    // is 0.01.
    QTest::newRow("pre-processor boost 41 is 40 dB") << "preBoost" << 41.0 << 100.0;
    QTest::newRow("pre-processor boost -50 is -40 dB") << "preBoost" << -50.0 << 0.01;
    QTest::newRow("pre-processor attack 0 is 0.1") << "preAttack" << 0.0 << 0.1;
    QTest::newRow("pre-processor attack 150 is 100") << "preAttack" << 150.0 << 100.0;
    QTest::newRow("pre-processor release 0 is 1") << "preRelease" << 0.0 << 1.0;
    QTest::newRow("pre-processor curve 9 is 5") << "preMode" << 9.0 << 5.0;
    QTest::newRow("pre-processor curve -1 is 0") << "preMode" << -1.0 << 0.0;
    QTest::newRow("limiter maximum 3 dB is 0 dB") << "limiterMax" << 3.0 << 0.707;
    // The stored amplitude is 0.707 times the dB value as a factor, here 0.707 * 0.501, about
    // 0.354. The value is held between -100 and 0 dB.
    QTest::newRow("limiter maximum -6 dB") << "limiterMax" << -6.0 << 0.707 * std::pow(10.0, -0.3);
    QTest::newRow("limiter maximum -200 dB") << "limiterMax" << -200.0 << 0.707e-5;
    QTest::newRow("limiter attack 0.001 is 0.01") << "limiterAttack" << 0.001 << 0.01;
    QTest::newRow("limiter attack 200 is 100") << "limiterAttack" << 200.0 << 100.0;
    QTest::newRow("limiter release 0.5 is 1") << "limiterRelease" << 0.5 << 1.0;
    QTest::newRow("limiter boost 150 is 100") << "limiterBoost" << 150.0 << 100.0;
    QTest::newRow("compressor type 7 is 1") << "compType" << 7.0 << 1.0;
    // 2147483653 is 2^31 + 5, which would be negative as a signed 32-bit number. It ends at 0,
    // whereas an ordinary value that is too large, such as 7, ends at 1.
    QTest::newRow("compressor type above 2^31 is 0") << "compType" << 2147483653.0 << 0.0;
    QTest::newRow("compressor ratio 20 is 15") << "compRatio" << 20.0 << 15.0;
    QTest::newRow("compressor threshold 5 is 0") << "compThreshold" << 5.0 << 0.0;
    QTest::newRow("compressor knee 0.5 is 1") << "compKnee" << 0.5 << 1.0;
    QTest::newRow("compressor attack 10 is 5") << "compAttack" << 10.0 << 5.0;
    QTest::newRow("compressor attack 0 is 0.1") << "compAttack" << 0.0 << 0.1;
    QTest::newRow("compressor release 5 is 10") << "compRelease" << 5.0 << 10.0;
    QTest::newRow("compressor release 5000 is 3000") << "compRelease" << 5000.0 << 3000.0;
    QTest::newRow("gate ratio 20 is 15") << "gateRatio" << 20.0 << 15.0;
    QTest::newRow("gate ratio 0.5 is 1") << "gateRatio" << 0.5 << 1.0;
    QTest::newRow("gate threshold 0 is -10") << "gateThreshold" << 0.0 << -10.0;
    QTest::newRow("gate threshold -120 is -100") << "gateThreshold" << -120.0 << -100.0;
    QTest::newRow("gate attack 0 is 1") << "gateAttack" << 0.0 << 1.0;
    QTest::newRow("gate release 500 is 100") << "gateRelease" << 500.0 << 100.0;
    QTest::newRow("AGC gain 150: maximum 120") << "agcGainMax" << 150.0 << 120.0;
    QTest::newRow("AGC gain 150: fixed 120") << "agcGainFixed" << 150.0 << 120.0;
    // One setter feeds two gains with limits of their own. -80 leaves the fixed gain at -60, but
    // the maximum gain stops at -19, so that it stays above the minimum gain.
    QTest::newRow("AGC gain -80: maximum just above the minimum") << "agcGainMax" << -80.0 << -19.0;
    QTest::newRow("AGC gain -80: fixed -60") << "agcGainFixed" << -80.0 << -60.0;
    QTest::newRow("AGC attack 10 is 5") << "agcAttack" << 10.0 << 5.0;
    QTest::newRow("AGC release 0 is 1") << "agcRelease" << 0.0 << 1.0;
    QTest::newRow("AGC release 5000 is 3000") << "agcRelease" << 5000.0 << 3000.0;
    QTest::newRow("AGC amplitude 10 is 6") << "agcAmplitude" << 10.0 << 6.0;
    QTest::newRow("AGC amplitude -200 is -100") << "agcAmplitude" << -200.0 << -100.0;
    QTest::newRow("rotator 25 sections is 20") << "rotatorTaps" << 25.0 << 20.0;
    QTest::newRow("rotator 0 sections is 1") << "rotatorTaps" << 0.0 << 1.0;
    QTest::newRow("DC blocker 2.5 ms") << "dcTau" << 2.5 << tau;
    QTest::newRow("DC blocker 0 ms refused") << "dcTau" << 0.0 << tau5;
    QTest::newRow("DC blocker -3 ms refused") << "dcTau" << -3.0 << tau5;
    QTest::newRow("CTCSS tone 50 is 41") << "ctcssTone" << 50.0 << 41.0;
    QTest::newRow("CTCSS tone -3 is 0") << "ctcssTone" << -3.0 << 0.0;
    QTest::newRow("CTCSS level 15 %") << "ctcssLevel" << 15.0 << 0.15;
    // The threshold is not the plain dB conversion of the value: -12 is stored as 10^-0.9, about
    // 0.126, where the usual 10^(-12/20) would be 0.251.
    QTest::newRow("clipper -12 is 10^-0.9") << "clipper" << -12.0 << std::pow(10.0, -0.9);
    QTest::newRow("clipper 0 is 1") << "clipper" << 0.0 << 1.0;
    QTest::newRow("NFM deviation 5000") << "deviation" << 5000.0 << 5000.0;
    QTest::newRow("NFM deviation above half the rate") << "deviation" << 1e6 << rate / 2;
    QTest::newRow("SSB taps 0 is 1") << "ssbTaps" << 0.0 << 1.0;
    QTest::newRow("SSB taps 900") << "ssbTaps" << 900.0 << 900.0;
    QTest::newRow("SSB taps 100000 is 16185") << "ssbTaps" << 100000.0 << 16185.0;
    // The tap setter for AM also sets the NFM modulator, so the result is read from there.
    QTest::newRow("AM taps reach NFM") << "nfmTaps" << 700.0 << 700.0;
}

void TestTransmitter::setterLimits()
{
    QFETCH(QString, setter);
    QFETCH(double, value);
    QFETCH(double, expected);
    using Setter = std::function<void(tarvTransmitter&, double)>;
    using Reader = std::function<double(const tarvTransmitter&)>;
    // Pairs each setter with the getter that reads its effect. Values travel as double, so the
    // entries for integer setters convert them, which cuts off any fraction. A new row in the data
    // needs an entry here under the same name.
    const std::map<QString, std::pair<Setter, Reader>> table = {
        {"agcHang", {[](auto& t, double v) { t.setAgcHangTime(v); }, [](auto& t) { return double(t.speechAgc().hang()); }}},
        {"limiterHang", {[](auto& t, double v) { t.setLimiterHangTime(v); }, [](auto& t) { return double(t.limiter().hangTime); }}},
        {"preBoost", {[](auto& t, double v) { t.setPreProcBoost(int(v)); }, [](auto& t) { return t.preProcessor().boostFactor(); }}},
        {"preAttack", {[](auto& t, double v) { t.setPreProcAttack(int(v)); }, [](auto& t) { return t.preProcessor().attackTime(); }}},
        {"preRelease", {[](auto& t, double v) { t.setPreProcRelease(int(v)); }, [](auto& t) { return t.preProcessor().releaseTime(); }}},
        {"preMode", {[](auto& t, double v) { t.setPreProcMode(int(v)); }, [](auto& t) { return double(t.preProcessor().curveIndex()); }}},
        {"limiterMax", {[](auto& t, double v) { t.setLimiterMaxAmplitude(v); }, [](auto& t) { return t.limiter().maxAmplitude; }}},
        {"limiterAttack", {[](auto& t, double v) { t.setLimiterAttack(v); }, [](auto& t) { return t.limiter().attack; }}},
        {"limiterRelease", {[](auto& t, double v) { t.setLimiterRelease(v); }, [](auto& t) { return t.limiter().release; }}},
        {"limiterBoost", {[](auto& t, double v) { t.setLimiterInputBoost(v); }, [](auto& t) { return t.limiter().inputBoostDb; }}},
        {"compType", {[](auto& t, double v) { t.setCompType(unsigned(std::uint64_t(v))); }, [](auto& t) { return double(t.compressor().typeValue()); }}},
        {"compRatio", {[](auto& t, double v) { t.setCompRatio(v); }, [](auto& t) { return t.compressor().ratioValue(); }}},
        {"compThreshold", {[](auto& t, double v) { t.setCompThreshold(v); }, [](auto& t) { return t.compressor().thresholdDb(); }}},
        {"compKnee", {[](auto& t, double v) { t.setCompKnee(v); }, [](auto& t) { return t.compressor().kneeDb(); }}},
        {"compAttack", {[](auto& t, double v) { t.setCompAttack(v); }, [](auto& t) { return t.compressor().attackTime(); }}},
        {"compRelease", {[](auto& t, double v) { t.setCompRelease(v); }, [](auto& t) { return t.compressor().releaseTime(); }}},
        {"gateRatio", {[](auto& t, double v) { t.setNoiseGateRatio(v); }, [](auto& t) { return t.noiseGate().ratioValue(); }}},
        {"gateThreshold", {[](auto& t, double v) { t.setNoiseGateThreshold(v); }, [](auto& t) { return t.noiseGate().thresholdDb(); }}},
        {"gateAttack", {[](auto& t, double v) { t.setNoiseGateAttack(v); }, [](auto& t) { return t.noiseGate().attackTime(); }}},
        {"gateRelease", {[](auto& t, double v) { t.setNoiseGateRelease(v); }, [](auto& t) { return t.noiseGate().releaseTime(); }}},
        {"agcGainMax", {[](auto& t, double v) { t.setAgcGain(v); }, [](auto& t) { return t.speechAgc().maxGainDb(); }}},
        {"agcGainFixed", {[](auto& t, double v) { t.setAgcGain(v); }, [](auto& t) { return t.speechAgc().fixedGainDb(); }}},
        {"agcAttack", {[](auto& t, double v) { t.setAgcAttack(v); }, [](auto& t) { return t.speechAgc().attack(); }}},
        {"agcRelease", {[](auto& t, double v) { t.setAgcRelease(v); }, [](auto& t) { return t.speechAgc().decay(); }}},
        {"agcAmplitude", {[](auto& t, double v) { t.setAgcMaxAmplitude(v); }, [](auto& t) { return t.speechAgc().targetDb(); }}},
        {"rotatorTaps", {[](auto& t, double v) { t.onRotatorTaps(int(v)); }, [](auto& t) { return double(t.rotator().tapCount()); }}},
        {"dcTau", {[](auto& t, double v) { t.setDcBlockTau(v); }, [](auto& t) { return t.dcBlockCoefficient(); }}},
        {"ctcssTone", {[](auto& t, double v) { t.setToneCTCSS(int(v)); }, [](auto& t) { return double(t.modulatorNfm().ctcssTone()); }}},
        {"ctcssLevel", {[](auto& t, double v) { t.setLevelCTCSS(int(v)); }, [](auto& t) { return t.modulatorNfm().ctcssLevel(); }}},
        {"clipper", {[](auto& t, double v) { t.setClipperThreshold(v); }, [](auto& t) { return t.clipper().threshold(); }}},
        {"deviation", {[](auto& t, double v) { t.setDiviationNFM(v); }, [](auto& t) { return t.modulatorNfm().deviation(); }}},
        {"ssbTaps", {[](auto& t, double v) { t.setFilterTapsSSB(int(v)); }, [](auto& t) { return double(t.modulatorSsb(Mode::LSB).taps()); }}},
        {"nfmTaps", {[](auto& t, double v) { t.setFilterTapsAM(int(v)); }, [](auto& t) { return double(t.modulatorNfm().taps()); }}},
    };
    const auto entry = table.find(setter);
    // A misspelt name fails its row here instead of dereferencing the end of the map.
    QVERIFY(entry != table.end());
    // A new transmitter for each row, so the refused values are compared with the defaults and
    // rows cannot affect each other.
    tarvTransmitter tx;
    entry->second.first(tx, value);
    const double got = entry->second.second(tx);
    // Relative for large values and absolute below 1: 16185 may be off by about 1.6e-8, 0.01 by
    // 1e-12. The message prints 17 digits, enough to tell any two doubles apart.
    QVERIFY2(std::fabs(got - expected) <= 1e-12 * std::max(1.0, std::fabs(expected)),
             qPrintable(QString("%1, expected %2").arg(got, 0, 'g', 17).arg(expected, 0, 'g', 17)));
}

void TestTransmitter::filterSetters()
{
    tarvTransmitter tx;
    QVERIFY(!tx.filter(0).enable());
    QCOMPARE(tx.filter(0).b0, tx.filter(4).b0); // all designed alike
    // There are five filters, 0 to 4. Setters given an index beyond them must do nothing, neither
    // fail nor reach one of the five.
    tx.setFilterEnable(5, true);
    tx.setFilterType(5, 4);
    tx.setFilterFreq(7, 1000.0);
    for (unsigned i = 0; i < 5; ++i)
        QVERIFY(!tx.filter(i).enable());

    tx.setFilterType(2, Kestrova::Peak);
    QCOMPARE(tx.filterType(2), unsigned(Kestrova::Peak));
    tx.setFilterEnable(2, true);
    QVERIFY(tx.filter(2).enable());
    // A peak of +3 dB at 5 kHz, Q 0.7, against the formula's own design.
    Kestrova::CppDsp::Ks_Biquad<double> ref;
    // The design takes the frequency as a fraction of the rate, 5000 / 39062.5 = 0.128. Only the
    // type was set above, so this also fixes the default frequency, Q and gain.
    ref.setParam(Kestrova::Peak, 5000.0 / rate, 0.7, 3.0);
    QCOMPARE(tx.filter(2).b0, ref.b0);

    // Run some audio so the filter has a state; a frequency equal to the
    // stored one does not redesign.
    start(tx, Mode::USB);
    transmit(tx, tone(5000.0, 0.2, 2000), Source::TxRadioMic);
    const double z1 = tx.filter(2).z1.re;
    const double b1 = tx.filter(2).b1;
    QVERIFY(z1 != 0.0);
    tx.setFilterFreq(2, 5000.0);
    // Off by one part in 10^14, or 5e-11 Hz, which still counts as the same frequency.
    tx.setFilterFreq(2, 5000.0 * (1.0 + 1e-14));
    QCOMPARE(tx.filter(2).b1, b1);
    tx.setFilterFreq(2, 1200.0);
    QVERIFY(tx.filter(2).b1 != b1);
    QCOMPARE(tx.filterFreq(2), 1200.0);
    // Keeping the state avoids a jump in the sound when the frequency is turned during a
    // transmission; clear() is what empties it.
    QCOMPARE(tx.filter(2).z1.re, z1); // the state stays through a redesign
    tx.clear();
    QCOMPARE(tx.filter(2).z1.re, 0.0);
}

// The offsets of the digital modes move the cable audio onto the carrier;
// setting the stored value again changes nothing.
void TestTransmitter::digitalOffsets()
{
    tarvTransmitter tx;
    // The offsets carry the sign of their sideband. The modulator has to move the audio by the
    // opposite amount to bring it to 0 Hz.
    QCOMPARE(tx.diguOffset(), 1500.0);
    QCOMPARE(tx.diglOffset(), -2200.0);
    tx.changedDiguOffset(1000);
    QCOMPARE(tx.diguOffset(), 1000.0);
    start(tx, Mode::DIGU);
    const std::vector<C> iq = transmit(tx, tone(1000.0, 0.1), Source::TxVac);
    // With the offset now 1000 Hz, a 1000 Hz tone lands on the carrier. Had the default stayed in
    // force, the peak would be at -500 Hz, outside the search.
    const double peak = txtest::peakFrequency(iq, settle, window, rate, 0.0, 4.0, 0.25);
    QVERIFY2(std::fabs(peak) <= 2.0, qPrintable(QString::number(peak)));

    // Repeating the offset keeps the oscillator running: a split run
    // matches an unbroken one.
    tarvTransmitter a, b;
    start(a, Mode::DIGU);
    start(b, Mode::DIGU);
    const std::vector<C> x = tone(1500.0, 0.1, 4000);
    const std::vector<C> ya = transmit(a, x, Source::TxVac);
    // Cut at 2000, a multiple of 200, so both transmitters see the same block borders and any
    // difference comes from the setter alone.
    std::vector<C> first(x.begin(), x.begin() + 2000), second(x.begin() + 2000, x.end());
    std::vector<C> yb = transmit(b, first, Source::TxVac);
    // 1500 is the value b already has. An oscillator restarted here would jump in phase, and the
    // second half would no longer match.
    b.changedDiguOffset(1500);
    const std::vector<C> yb2 = transmit(b, second, Source::TxVac);
    yb.insert(yb.end(), yb2.begin(), yb2.end());
    for (std::size_t i = 0; i < ya.size(); ++i)
        QVERIFY(std::fabs(ya[i].re - yb[i].re) < 1e-12 && std::fabs(ya[i].im - yb[i].im) < 1e-12);
}

// Runs without an application object. The spies still work, since they receive signals by direct
// call and need no event loop.
QTEST_APPLESS_MAIN(TestTransmitter)
#include "tst_dsp_transmitter.moc"
