/*
 * Builds the DspKalyx2 engine around a real options page, thread pool and bridge, then checks its
 * defaults, its reaction to changed widgets, its signal forwarding and its link to the audio
 * server. Most test functions obtain a fresh engine from engine(), change something at one end (a
 * widget, a signal, a block of samples) and read the result at the other. The VOX and notifier
 * tests drive MicrophoneKalyx2 and AudioServerNotifyer directly, without an engine. The bridge,
 * its audio server, its analyzer and the microphone live longer than any one test, so what a test
 * changes there has to be put back. Timing matters for VOX, whose output is held back for a while
 * after a change of settings.
 */
#include "AudioServerNotifyer.h"
#include "Bridge.h"
#include "CircularBuffer.h"
#include "DspKalyx2.h"
#include "FunctionsKalyx2.h"
#include "IQNotchFilter.h"
#include "Kalyx2Rates.h"
#include "MicrophoneKalyx2.h"
#include "NoiseBlanker.h"
#include "Options/Options.h"
#include "PanSpectrumKalyx2.h"
#include "SignalAnalyzerAbstract.h"
#include "ThreadPoolImpl.h"
#include "ZQAudioServer.h"
#include "tarvResamplerThread.h"
#include "tarvTransmitter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace {

// Gives the process-wide bridge as its abstract type, which is the type the engine's constructor
// is handed. What hangs on it, such as the audio server and the signal analyzer, is shared by the
// test functions.
BridgeAbstract& bridge() { return *Bridge::instance(); }

zq::tarv2::ZQAudioServer& audioServer()
{
    // The cast to a reference throws std::bad_cast if the bridge holds another kind of server, so
    // a wrong set-up shows up here and not as a null pointer later. The tests need the concrete
    // type for attach, detach, contains and setEnable.
    return dynamic_cast<zq::tarv2::ZQAudioServer&>(bridge().audioServer());
}

// A headset microphone: hands out a constant block and counts the reads.
class TestSource : public zq::audio::AudioSrcAbstract
{
public:
    // Atomic, so the count stays correct even if the reads come from a thread other than the one
    // that checks it.
    std::atomic<int> reads{0};
    int blocks = 0; // reads answered true, then false
    float value = 0.25f;

    bool read(gsl::span<Kestrova::complex<float>> block) override
    {
        // Counts the call before answering, so the refusal is counted too: with blocks = 3, calls
        // 1 to 3 return true, call 4 returns false, and reads ends at 4.
        const int n = ++reads;
        for (auto& s : block)
            s = Kestrova::complex<float>{value, value};
        return n <= blocks;
    }
};

// The headset: counts the blocks the server passes on.
class TestDestination : public zq::audio::AudioDstAbstract
{
public:
    int blocks = 0;
    // Holds the size of the latest block alone; a test that expects one block reads it together
    // with the block count.
    size_t lastSize = 0;

    bool write(gsl::span<Kestrova::complex<float>> block) override
    {
        ++blocks;
        lastSize = block.size();
        return true;
    }
};

// Signals of the shapes the shell connects to the engine by signature.
class Emitter : public QObject
{
    Q_OBJECT
signals:
    // String connections are matched at run time by name and parameter list. A slot that is
    // renamed or gets another parameter type still compiles and just fails to connect, so these
    // signatures stand in for the ones used by the shell.
    void u32Bool(quint32, bool);
    void boolean(bool);
    void u32(quint32);
    void i32(qint32);
    void real(double);
    void integer(int);
    void u32Real(quint32, double);
    void u32U32(quint32, quint32);
    void u32U32Real(quint32, quint32, double);
    void bandSwitch(size_t, bool);
    void notch(size_t, size_t, bool, double, double);
};

// The receiving end for the engine's stereo signal. It is a QObject with a real slot because the
// test connects by signature text, which needs meta-object data; a lambda could not be reached
// that way.
class StereoSink : public QObject
{
    Q_OBJECT
public:
    int calls = 0;
public slots:
    void onWfmStereo(quint32, bool) { ++calls; }
};

// Samples of a constant magnitude for the VOX evaluation.
std::vector<COMPLEX> level(double value, size_t n)
{
    // The imaginary part is zero, so for the non-negative values used here the magnitude of a
    // sample is the value itself.
    return std::vector<COMPLEX>(n, COMPLEX{value, 0.0});
}

} // namespace

// Holds the one engine under test and what it depends on. Qt Test runs the private slots as tests,
// feeds them from the matching _data functions and calls init() and cleanup() around each data
// row, which is why the engine's lifetime is managed there.
class tst_kalyx2_engine_assembly : public QObject
{
    Q_OBJECT

private:
    // The order of these members matters. They are destroyed from last to first, so the engine
    // goes first, then the options page it holds a plain pointer to, then the functions object and
    // the thread pool it was built with.
    std::unique_ptr<tp::ThreadPoolImpl> m_pool;
    std::shared_ptr<FunctionsKalyx2> m_functions;
    std::unique_ptr<Options> m_options;
    std::unique_ptr<DspKalyx2> m_dsp;

    // Builds a new engine on a new options page and returns it; m_options afterwards is the page
    // that engine listens to. Each call discards the previous pair, so references obtained from an
    // earlier call are dead. The rate is chosen on the page before the engine is built, so the
    // engine starts with it instead of switching to it.
    DspKalyx2& engine(int rateIndex = 0)
    {
        // The old engine has to go before its options page is replaced in the next line, because
        // it was given a plain pointer to that page.
        m_dsp.reset();
        m_options = std::make_unique<Options>();
        m_options->cbSampleRate->setCurrentIndex(rateIndex);
        m_dsp = std::make_unique<DspKalyx2>(2, *m_pool, bridge().signalAnalyzer(), bridge(), m_options.get(),
                                            m_functions);
        return *m_dsp;
    }

    // True while Qt Test is on any row of stringConnections, including the init() and cleanup()
    // calls around it. The function is recognised by its name as text, so renaming it without
    // changing this string silently goes back to one engine per row.
    static bool sharesEngine() { return qstrcmp(QTest::currentTestFunction(), "stringConnections") == 0; }

    // Puts the microphone singleton back to a known state: VOX off, stopped, the radio's first
    // microphone, 500 ms and -30 dB. The last two are the values the "default" VOX row expects,
    // and voxEvaluation relies on them without setting them itself.
    static void resetMicrophone()
    {
        auto* mic = MicrophoneKalyx2::instance();
        mic->setVox(false);
        mic->setStart(false);
        mic->setMicrophone(0);
        mic->setVoxTimeout(500);
        mic->setVoxThreshold(-30);
        mic->reset();
    }

    // The microphone keyed on the PC microphone with VOX, the grace over.
    static void settledMicrophone()
    {
        auto* mic = MicrophoneKalyx2::instance();
        mic->setMicrophone(MicrophoneKalyx2::MicPC);
        mic->setStart(true);
        mic->setVox(true);
        // The clock starts after the last setting, because the grace runs from a change. 700 ms is
        // taken as longer than the grace, and qWait keeps handling events in the meantime where a
        // plain sleep would not.
        QElapsedTimer since;
        since.start();
        while (since.elapsed() < 700)
            QTest::qWait(20);
    }

private slots:
    void initTestCase()
    {
        // Runs once before the tests. The pool and the functions object are shared by the engines
        // built later, so they are not part of what init() and cleanup() throw away.
        m_pool = std::make_unique<tp::ThreadPoolImpl>(tp::ThreadPoolOptions(2, 256));
        m_functions = std::make_shared<FunctionsKalyx2>();
    }

    // stringConnections' rows share one engine (see there); every other
    // function starts without one.
    void init()
    {
        // When stringConnections has finished, its engine is still there; the init() of the next
        // function is what removes it. The engine is dropped before its options page, as in
        // engine().
        if (!sharesEngine()) {
            m_dsp.reset();
            m_options.reset();
        }
    }
    void cleanup()
    {
        if (!sharesEngine()) {
            m_dsp.reset();
            m_options.reset();
        }
        // Done for the shared-engine rows as well, because the microphone and the audio server
        // keep their state whether or not an engine exists. A test that returns early on a failed
        // check is tidied up here too.
        resetMicrophone();
        audioServer().setEnable(false);
    }

    // --- construction ---------------------------------------------------------

    void receiverDefaults_data()
    {
        QTest::addColumn<uint>("receiver");
        QTest::newRow("receiver 0") << 0u;
        QTest::newRow("receiver 1") << 1u;
    }
    void receiverDefaults()
    {
        // Compares a new engine with literal values where the default is the engine's own, and
        // with the widget where the value is pulled from the options page. Changing a page default
        // therefore needs no change in those latter lines.
        QFETCH(uint, receiver);
        DspKalyx2& dsp = engine();
        const auto rx = dsp.receiver(receiver);
        QVERIFY(rx);
        QCOMPARE(rx->bandFilterTaps(), 1537u);
        QCOMPARE(rx->Mode(), DeviceFunctionsAbstract::LSB);
        // Lower sideband lies below the carrier, so both edges are negative and the low edge is
        // the one farther from it: -3000 to -60 Hz.
        QCOMPARE(rx->filterLow(), -3000.0);
        QCOMPARE(rx->filterHigh(), -60.0);
        const tarvReceiverKalyx2::Settings s = rx->settings();
        QCOMPARE(s.sqlEnable, false);
        QCOMPARE(s.sqlValue, -100);
        QCOMPARE(s.nrTaps, 45);
        QCOMPARE(s.nrDelay, 64);
        QCOMPARE(s.nrRate, 0.00001);
        QCOMPARE(s.nrLeak, 0.0001);
        QCOMPARE(s.anfTaps, 60);
        QCOMPARE(s.anfDelay, 64);
        QCOMPARE(s.anfRate, 0.0007);
        QCOMPARE(s.anfLeak, 0.00001);
        QCOMPARE(s.nrEnable, false);
        QCOMPARE(s.anfEnable, false);
        // Long AGC with the page's Long values.
        QCOMPARE(s.agc.attack, m_options->sbDspRxAgcAttackLong->value());
        QCOMPARE(s.agc.decay, m_options->sbDspRxAgcDecayLong->value());
        QCOMPARE(s.agc.hang, m_options->sbDspRxAgcHangTimeLong->value());
        QCOMPARE(s.agc.enable, true);
        QCOMPARE(dsp.agcMode(receiver).mode, 1u);
        // The pulled option values.
        QCOMPARE(rx->apfGain(), double(m_options->sbDspApfSupression->value()));
        QCOMPARE(rx->ssbApfFreq(), double(m_options->sbDspSsbApfFreq->value()));
        QCOMPARE(s.dseTaps, m_options->sbDspDseQuality->value());
        // The blanker keeps the squares of its threshold factors.
        QCOMPARE(dsp.noiseBlanker(receiver)->thresholdNb1(), 2.65 * 2.65);
        QCOMPARE(dsp.noiseBlanker(receiver)->thresholdNb2(), 2.48 * 2.48);
        QCOMPARE(dsp.notchFilter(receiver)->size(), size_t(8));
        // The engine's own getter has to agree with the receiver's filterLow() checked above; they
        // are two ways to the same filter edge.
        QCOMPARE(dsp.getBandFilter(receiver, 0).low, -3000.0);
    }

    // The spectra: panoramas at fftSize with window 9; the band scope at
    // 4096 with window 6 and 25 averages; the analyser at the analyzer's size.
    void spectrumDefaults_data()
    {
        QTest::addColumn<QString>("spectrum");
        QTest::addColumn<int>("size"); // -1: the analyzer's size
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("averages");
        QTest::newRow("receive panorama") << "rx" << 4096 << int(Window::BLACKMAN_NUTTALL) << 12;
        QTest::newRow("transmit spectrum") << "tx" << 4096 << int(Window::BLACKMAN_NUTTALL) << 12;
        QTest::newRow("band scope") << "bs" << 4096 << int(Window::BLACKMAN) << 25;
        // -1 marks a size that is looked up when the row runs. The analyzer belongs to the bridge,
        // so its size is not a constant this table could hold.
        QTest::newRow("analyser") << "an" << -1 << int(Window::BLACKMAN_NUTTALL) << 5;
    }
    void spectrumDefaults()
    {
        QFETCH(QString, spectrum);
        QFETCH(int, size);
        QFETCH(int, window);
        QFETCH(int, averages);
        DspKalyx2& dsp = engine();
        // The receive and transmit spectra are taken by index, and index 1 is used here; the band
        // scope and the analyser have no index, the engine has one of each.
        zq::memory::safe_ptr<PanSpectrumKalyx2> s = spectrum == "rx"   ? dsp.rxSpectrumObject(1)
                                                    : spectrum == "tx" ? dsp.txSpectrumObject(1)
                                                    : spectrum == "bs" ? dsp.bandScopeSpectrumObject()
                                                                       : dsp.txAnalyzeSpectrumObject();
        QVERIFY(s);
        QCOMPARE(s->getFftSize(), size < 0 ? bridge().signalAnalyzer().txFftSize() : size);
        QCOMPARE(int(s->window()), window);
        QCOMPARE(s->averSpectrNum(), averages);
    }

    // Both resampler threads wake at 200 samples per multiple of the
    // internal rate; the resampler clamps the largest to 1000.
    void resamplerThresholds_data()
    {
        QTest::addColumn<int>("rateIndex");
        QTest::addColumn<uint>("threshold");
        QTest::newRow("39062.5") << 0 << 200u;
        QTest::newRow("78125") << 1 << 400u;
        QTest::newRow("156250") << 2 << 800u;
        // 312500 is eight times 39062.5, so the rule gives 8 * 200 = 1600, which the resampler
        // cuts to 1000. The row before it is the largest that passes unchanged: 4 * 200 = 800.
        QTest::newRow("312500 (clamped)") << 3 << 1000u;
    }
    void resamplerThresholds()
    {
        QFETCH(int, rateIndex);
        QFETCH(uint, threshold);
        DspKalyx2& dsp = engine(rateIndex);
        // The combo box index and the position in sampleRateList have to mean the same rate; a
        // reordered list or combo box would show here first.
        QCOMPARE(dsp.sampleRate(), kalyx2::sampleRateList.at(rateIndex));
        QCOMPARE(dsp.soundCardResampler()->threshold(), threshold);
        QCOMPARE(dsp.audioServerResampler()->threshold(), threshold);
        // Building the engine sets the thresholds but opens neither resampler. The one for the
        // audio server opens when the server is enabled, as listenerLifetime checks.
        QVERIFY(!dsp.soundCardResampler()->isOpen());
        QVERIFY(!dsp.audioServerResampler()->isOpen());
    }

    // The transmitter starts with the page's filters, not the table's
    // 2700 Hz: DIGL and DIGU 60 .. 3000 Hz, NFM band 8500 Hz.
    void transmitterStartsWithPage_data()
    {
        QTest::addColumn<int>("diguHigh");
        QTest::addColumn<int>("nfmBand");
        QTest::newRow("page defaults") << 3000 << 8500;
        QTest::newRow("edited page") << 2400 << 6000;
    }
    void transmitterStartsWithPage()
    {
        QFETCH(int, diguHigh);
        QFETCH(int, nfmBand);
        // Does not use engine(), which would create a new page and lose the edits. The widgets
        // have to be changed before the engine exists, since the point is what it reads at
        // construction and not what it does on a change signal. init() has already removed any
        // older engine, so the page can be replaced here.
        m_options = std::make_unique<Options>();
        m_options->sbDspTxDiguFreqHigh->setValue(diguHigh);
        m_options->sbDspTxNfmFreqBand->setValue(nfmBand);
        m_dsp = std::make_unique<DspKalyx2>(2, *m_pool, bridge().signalAnalyzer(), bridge(), m_options.get(),
                                            m_functions);
        const auto tx = m_dsp->transmitter();
        QCOMPARE(tx->bandDigu(), std::make_pair(60.0, double(diguHigh)));
        // Stays the same in the edited row too, where DIGU ends at 2400 Hz. A DIGL filter mirrored
        // from the DIGU widget would give -2400 here.
        QCOMPARE(tx->bandDigl(), std::make_pair(-3000.0, -60.0)); // kept below the carrier
        QCOMPARE(tx->bandwidthNfm(), double(nfmBand));
        // Deviation and AM bandwidth are equal in both rows, so an edit of the NFM band must not
        // spill over into them.
        QCOMPARE(tx->deviationNfm(), 6250.0);
        QCOMPARE(tx->bandwidthAm(), 2700.0);
    }

    // Every slot the shell connects by signature resolves (a string connect
    // from a signal of the shell's types succeeds), and the engine's stereo
    // signal reaches a slot of the state hub's signature.
    void stringConnections_data()
    {
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<QByteArray>("slot");
        const QByteArray u32b = "u32Bool(quint32,bool)";
        for (const char* slot : {"setApf(quint32,bool)", "setDse(quint32,bool)", "setBin(quint32,bool)",
                                 "setNb1(quint32,bool)", "setNb2(quint32,bool)", "setNr(quint32,bool)",
                                 "setAnf(quint32,bool)"})
            QTest::newRow(slot) << u32b << QByteArray(slot);
        for (const char* slot : {"setWaterfallFilter(bool)", "setTxDcBlockEnable(bool)", "setTxNoiseGateEnable(bool)",
                                 "setTxCompEnable(bool)", "setTxAgcEnable2(bool)", "setTxLimiterEnable(bool)",
                                 "setTxClipperEnable(bool)", "onTxEqualizerEnable(bool)", "onTxRotatorEnable(bool)",
                                 "setTxPreProcEnable(bool)", "onTxReverbEnable(bool)", "setTxToneMode(bool)",
                                 "setToneEnable(bool)", "setTone2Enable(bool)", "setMonitorEnable(bool)",
                                 "setMonitorVoiceEnable(bool)"})
            QTest::newRow(slot) << QByteArray("boolean(bool)") << QByteArray(slot);
        for (const char* slot : {"setTxDcBlockTau(quint32)", "setTxNoiseGateAttack(quint32)",
                                 "setTxNoiseGateRelease(quint32)", "setTxCompAttack(quint32)",
                                 "setTxCompRelease(quint32)", "setTxCompType(quint32)", "setTxCompKnee(quint32)",
                                 "setTxAgcRelease(quint32)", "setTxAgcHangTime(quint32)",
                                 "setTxLimiterRelease(quint32)", "setTxLimiterHangTime(quint32)",
                                 "setTxClipperType(quint32)", "setMicID(quint32)"})
            QTest::newRow(slot) << QByteArray("u32(quint32)") << QByteArray(slot);
        for (const char* slot : {"setTxNoiseGateThreshold(qint32)", "setTxCompThreshold(qint32)",
                                 "setTxAgcMaxAmplitude(qint32)", "setTxLimiterInputBoost(qint32)",
                                 "setTxLimiterMaxAmplitude(qint32)", "setTxClipperThreshold(qint32)"})
            QTest::newRow(slot) << QByteArray("i32(qint32)") << QByteArray(slot);
        for (const char* slot : {"setTxNoiseGateRatio(double)", "setTxCompRatio(double)", "setTxAgcAttack(double)",
                                 "setTxLimiterAttack(double)", "setTxClipperKnee(double)",
                                 "setTxClipperOutGain(double)", "onTxEqualizerGain(double)", "onTxReverbMix(double)",
                                 "onTxReverbPreDelay(double)", "onTxReverbEarlyMix(double)",
                                 "onTxReverbRoomSize(double)", "onTxReverbDensity(double)",
                                 "onTxReverbFreqBand(double)", "onTxReverbFreqDump(double)",
                                 "onTxReverbDecay(double)", "onTxReverbGain(double)", "setMonitorValue(double)"})
            QTest::newRow(slot) << QByteArray("real(double)") << QByteArray(slot);
        for (const char* slot : {"onTxRotatorTaps(int)", "onTxRotatorFreq(int)", "setTxPreProcAttack(int)",
                                 "setTxPreProcRelease(int)", "setTxPreProcBoost(int)", "setTxPreProcMode(int)",
                                 "setRxToTxDelay(int)", "setTone1Freq(int)", "setTone2Freq(int)", "setZone(int)"})
            QTest::newRow(slot) << QByteArray("integer(int)") << QByteArray(slot);
        // The remaining slots have parameter lists of their own. They get short row names, so the
        // full signature stands in the slot column alone.
        QTest::newRow("onTxFilterEnable") << QByteArray("u32Bool(quint32,bool)") << QByteArray("onTxFilterEnable(quint32,bool)");
        QTest::newRow("onTxFilterType") << QByteArray("u32U32(quint32,quint32)") << QByteArray("onTxFilterType(quint32,quint32)");
        for (const char* slot : {"onTxFilterFreq(quint32,double)", "onTxFilterQuality(quint32,double)",
                                 "onTxFilterGain(quint32,double)", "onTxEqualizerBandGain(quint32,double)",
                                 "onTxEqualizerBandFreq(quint32,double)", "onTxEqualizerBandQuality(quint32,double)"})
            QTest::newRow(slot) << QByteArray("u32Real(quint32,double)") << QByteArray(slot);
        QTest::newRow("setRit") << QByteArray("u32U32Real(quint32,quint32,double)") << QByteArray("setRit(quint32,quint32,double)");
        QTest::newRow("onRnfEnabled") << QByteArray("bandSwitch(size_t,bool)") << QByteArray("onRnfEnabled(size_t,bool)");
        QTest::newRow("onRnfParam") << QByteArray("notch(size_t,size_t,bool,double,double)")
                                    << QByteArray("onRnfParam(size_t,size_t,bool,double,double)");
        // A slot may take fewer parameters than the signal it is connected to, so a signal with a
        // bool can drive these two slots without parameters.
        QTest::newRow("soundCardOpen") << QByteArray("boolean(bool)") << QByteArray("soundCardOpen()");
        QTest::newRow("onConnect") << QByteArray("boolean(bool)") << QByteArray("onConnect()");
    }
    void stringConnections()
    {
        QFETCH(QByteArray, signal);
        QFETCH(QByteArray, slot);
        // Whether a connection by name is made depends on the engine's slots
        // alone, and a row's connection goes with its emitter: one engine
        // serves all 82 rows (building one for each took most of this
        // executable's time under the sanitizers).
        DspKalyx2& dsp = m_dsp ? *m_dsp : engine();
        // Local to the row: when it is destroyed Qt removes its connection, so the shared engine
        // does not gather connections from row to row.
        Emitter emitter;
        // SIGNAL() and SLOT() put a one-digit code before the signature, and connect() tells
        // signals and slots apart by it. The macros turn source text into a string and cannot take
        // a variable, so the digit is added by hand.
        const QByteArray signalText = QByteArray::number(QSIGNAL_CODE) + signal;
        const QByteArray slotText = QByteArray::number(QSLOT_CODE) + slot;
        // The returned connection converts to false if either signature was not found. No signal
        // is emitted, so the slots are looked up but not run. The message names the slot that
        // failed.
        QVERIFY2(QObject::connect(&emitter, signalText.constData(), &dsp, slotText.constData()), slot.constData());
    }
    void stereoSignalByString()
    {
        DspKalyx2& dsp = engine();
        StereoSink sink;
        QVERIFY(QObject::connect(&dsp, SIGNAL(wfmStereo(quint32,bool)), &sink, SLOT(onWfmStereo(quint32,bool))));
        // The receiver's signal has one argument and the engine's has two, the receiver index
        // being added on the way. The count is read straight after the emit, so the whole chain
        // has to be a direct call and not a queued one.
        emit dsp.receiver(1)->wfmStereo(true);
        QCOMPARE(sink.calls, 1);
    }

    // --- option wiring --------------------------------------------------------------

    // A changed widget reaches both receivers (or the transmitter) as the
    // value read back there.
    void optionRows_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("NR taps") << "sbDspRxNrTaps" << 80.0 << 80.0;
        QTest::newRow("NR delay") << "sbDspRxNrDelay" << 33.0 << 33.0;
        QTest::newRow("NR gain") << "sbDspRxNrGain" << 0.000123 << 0.000123;
        QTest::newRow("NR leak") << "sbDspRxNrLeak" << 0.002 << 0.002;
        QTest::newRow("ANF taps") << "sbDspRxAnfTaps" << 99.0 << 99.0;
        QTest::newRow("ANF leak") << "sbDspRxAnfLeak" << 0.00005 << 0.00005;
        QTest::newRow("APF suppression in dB") << "sbDspApfSupression" << 42.0 << 42.0;
        QTest::newRow("APF quality") << "sbDspApfQuality" << 9.0 << 9.0;
        QTest::newRow("SSB APF suppression") << "sbDspSsbApfSupression" << 11.0 << 11.0;
        QTest::newRow("SSB APF quality") << "sbDspSsbApfQuality" << 2.5 << 2.5;
        QTest::newRow("SSB APF 700 Hz") << "sbDspSsbApfFreq" << 700.0 << 700.0;
        QTest::newRow("SSB APF 1200 Hz") << "sbDspSsbApfFreq" << 1200.0 << 1200.0;
        QTest::newRow("DSE taps") << "sbDspDseQuality" << 60.0 << 60.0;
        QTest::newRow("DSE swap") << "chbDspDseSwap" << 1.0 << 1.0;
        QTest::newRow("WFM USA") << "chbDspWfmUsa" << 1.0 << 1.0;
        // The one row whose expected value differs from the value entered: the blanker stores the
        // square, 5.5 * 5.5 = 30.25.
        QTest::newRow("NB1 threshold (kept squared)") << "sbDspRxNb1Threshold" << 5.5 << 30.25;
        QTest::newRow("low latency monitor off") << "chbLowLatencyMon" << 0.0 << 0.0;
    }
    void optionRows()
    {
        QFETCH(QString, widget);
        QFETCH(double, value);
        QFETCH(double, expected);
        DspKalyx2& dsp = engine();
        QWidget* w = m_options->findChild<QWidget*>(widget);
        // If the lookup by name and the loop both find nothing, w stays null and the check below
        // reports the name of the widget.
        if (w == nullptr) {
            // The page keeps its widgets as members; find the one by name among them.
            for (QWidget* child : m_options->findChildren<QWidget*>())
                if (child->objectName() == widget)
                    w = child;
        }
        QVERIFY2(w != nullptr, qPrintable(widget));
        if (auto* spin = qobject_cast<QSpinBox*>(w)) {
            // A spin box emits valueChanged only when its value changes. If the page already shows
            // the wanted value, for example 700, it is first moved to 710 and then back, so the
            // engine still gets a signal that ends at 700.
            if (spin->value() == int(value))
                spin->setValue(int(value) + 10); // a real change back to the value below
            spin->setValue(int(value));
        } else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(w)) {
            // A double spin box rounds to its number of decimals, so the small values in the table
            // also depend on the page allowing enough of them: with fewer, 0.000123 would come
            // back as another number and the row would fail.
            dspin->setValue(value);
        } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
            box->setChecked(value != 0.0);
        } else {
            QFAIL("widget kind");
        }
        // Both receivers have to follow the one widget. For the transmitter row the loop merely
        // reads the same value twice.
        for (uint r = 0; r < 2; ++r) {
            const auto rx = dsp.receiver(r);
            const tarvReceiverKalyx2::Settings s = rx->settings();
            // Starts as NaN so that a row added to the table without a branch below fails: a
            // comparison with NaN is false, whatever value is expected.
            double got = std::nan("");
            if (widget == "sbDspRxNrTaps") got = s.nrTaps;
            else if (widget == "sbDspRxNrDelay") got = s.nrDelay;
            else if (widget == "sbDspRxNrGain") got = s.nrRate;
            else if (widget == "sbDspRxNrLeak") got = s.nrLeak;
            else if (widget == "sbDspRxAnfTaps") got = s.anfTaps;
            else if (widget == "sbDspRxAnfLeak") got = s.anfLeak;
            else if (widget == "sbDspApfSupression") got = rx->apfGain();
            else if (widget == "sbDspApfQuality") got = rx->apfQuality();
            else if (widget == "sbDspSsbApfSupression") got = rx->ssbApfGain();
            else if (widget == "sbDspSsbApfQuality") got = rx->ssbApfQuality();
            else if (widget == "sbDspSsbApfFreq") got = rx->ssbApfFreq();
            else if (widget == "sbDspDseQuality") got = s.dseTaps;
            else if (widget == "chbDspDseSwap") got = s.dseSwap ? 1.0 : 0.0;
            else if (widget == "chbDspWfmUsa") got = rx->wfmUsaRegion() ? 1.0 : 0.0;
            else if (widget == "sbDspRxNb1Threshold") got = dsp.noiseBlanker(r)->thresholdNb1();
            else if (widget == "chbLowLatencyMon") got = dsp.transmitter()->lowLatencyMon() ? 1.0 : 0.0;
            // The tolerance is relative above 1 and absolute below it: 30.25 may be off by about
            // 3e-11, 0.000123 by 1e-12. This only leaves room for rounding, not for a conversion
            // through float.
            QVERIFY2(std::fabs(got - expected) <= 1e-12 * std::max(1.0, std::fabs(expected)),
                     qPrintable(QStringLiteral("receiver %1: %2").arg(r).arg(got)));
        }
    }

    // One NR edit sends all four values to both receivers; a change signal
    // whose values already match sends nothing.
    void noiseReductionSendsAllOrNothing()
    {
        DspKalyx2& dsp = engine();
        // Only the leak is edited, yet the other three values are compared with their widgets as
        // well, because one edit is meant to send the whole set.
        m_options->sbDspRxNrLeak->setValue(0.0005);
        for (uint r = 0; r < 2; ++r) {
            const auto s = dsp.receiver(r)->settings();
            QCOMPARE(s.nrTaps, m_options->sbDspRxNrTaps->value());
            QCOMPARE(s.nrDelay, m_options->sbDspRxNrDelay->value());
            QCOMPARE(s.nrRate, m_options->sbDspRxNrGain->value());
            QCOMPARE(s.nrLeak, 0.0005);
            QCOMPARE(dsp.nrParams(r).leak, 0.0005);
        }
        // Behind the engine's back; an unchanged widget value must not undo it.
        dsp.receiver(0)->setNrTaps(3);
        dsp.receiver(1)->setNrTaps(3);
        // Emits the change signal by hand with the value the widget already has, which the widget
        // would not do by itself. If the engine sent its set again, the taps would jump from 3
        // back to the number on the page; that they stay at 3 shows that it compares first.
        emit m_options->sbDspRxNrGain->valueChanged(m_options->sbDspRxNrGain->value());
        QCOMPARE(dsp.receiver(0)->settings().nrTaps, 3);
        QCOMPARE(dsp.receiver(1)->settings().nrTaps, 3);
    }

    // A receiver's meter becomes the engine's meter with the receiver's
    // index; a call from anything else is not forwarded.
    void meterReEmitters_data()
    {
        QTest::addColumn<uint>("receiver");
        QTest::addColumn<uint>("channel");
        QTest::addColumn<double>("value");
        QTest::newRow("receiver 1, channel B") << 1u << 1u << -73.5;
        QTest::newRow("receiver 0, channel A") << 0u << 0u << -120.25;
    }
    void meterReEmitters()
    {
        QFETCH(uint, receiver);
        QFETCH(uint, channel);
        QFETCH(double, value);
        DspKalyx2& dsp = engine();
        QSignalSpy dbm(&dsp, &DspKalyx2::dBmMeter);
        QSignalSpy adc(&dsp, &DspKalyx2::adcMeter);
        QSignalSpy stereo(&dsp, &DspKalyx2::wfmStereo);
        // Emitting the receiver's signals from here replaces real signal processing. The engine
        // has to work out which receiver is reporting, since the receiver's signals carry a
        // channel but no receiver index.
        tarvReceiverKalyx2* rx = dsp.receiver(receiver).get();
        emit rx->dBmMeter(channel, value);
        emit rx->adcMeter(channel, value, value - 1.0);
        emit rx->wfmStereo(true);
        QCOMPARE(dbm.count(), 1);
        QCOMPARE(dbm.at(0).at(0).toUInt(), receiver);
        QCOMPARE(dbm.at(0).at(1).toUInt(), channel);
        QCOMPARE(dbm.at(0).at(2).toDouble(), value);
        QCOMPARE(adc.count(), 1);
        QCOMPARE(adc.at(0).at(0).toUInt(), receiver);
        // The engine's signal has the receiver index in front, so the arguments move up by one:
        // the receiver's third value is found at position 3. The two readings differ by 1.0, so
        // swapping them would be noticed.
        QCOMPARE(adc.at(0).at(3).toDouble(), value - 1.0);
        QCOMPARE(stereo.count(), 1);
        QCOMPARE(stereo.at(0).at(0).toUInt(), receiver);
        // Calls the forwarding slot by name, with no receiver as the sender. The call must
        // succeed, which shows that the slot exists with these types, while the count must stay at
        // 1, since there is no index to report.
        QVERIFY(QMetaObject::invokeMethod(&dsp, "setDBmMeter", Q_ARG(uint, channel), Q_ARG(double, value)));
        QCOMPARE(dbm.count(), 1);
        QVERIFY(QMetaObject::invokeMethod(&dsp, "setAdcMeter", Q_ARG(uint, channel), Q_ARG(double, value),
                                          Q_ARG(double, value)));
        QCOMPARE(adc.count(), 1);
        // The other receiver's report carries its own index.
        tarvReceiverKalyx2* other = dsp.receiver(1 - receiver).get();
        // 1 - receiver picks the other of the two receivers, 0 for 1 and 1 for 0. Its value is
        // shifted by 1.0, so a report repeated from the first receiver could not pass for it.
        emit other->dBmMeter(channel, value + 1.0);
        emit other->adcMeter(channel, value + 1.0, value);
        QCOMPARE(dbm.count(), 2);
        QCOMPARE(dbm.at(1).at(0).toUInt(), 1 - receiver);
        QCOMPARE(dbm.at(1).at(2).toDouble(), value + 1.0);
        QCOMPARE(adc.count(), 2);
        QCOMPARE(adc.at(1).at(0).toUInt(), 1 - receiver);
        QCOMPARE(adc.at(1).at(2).toDouble(), value + 1.0);
    }

    // A new analyzer FFT size starts only the analyser spectrum over.
    void analyzerFftSize()
    {
        SignalAnalyzerAbstract& analyzer = bridge().signalAnalyzer();
        const int before = analyzer.txFftSize();
        DspKalyx2& dsp = engine();
        // Picks a size that differs from the current one, so that a change really takes place:
        // 8192 if the analyzer is at 2048, otherwise 2048. Neither equals the 4096 of the other
        // spectra, so one that wrongly followed would be seen.
        const int size = before == 2048 ? 8192 : 2048;
        analyzer.setTxFftSize(size);
        QCOMPARE(dsp.txAnalyzeSpectrumObject()->getFftSize(), size);
        for (uint i = 0; i < 2; ++i) {
            QCOMPARE(dsp.rxSpectrumObject(i)->getFftSize(), 4096);
            QCOMPARE(dsp.txSpectrumObject(i)->getFftSize(), 4096);
        }
        QCOMPARE(dsp.bandScopeSpectrumObject()->getFftSize(), 4096);
        // The analyzer belongs to the bridge and outlives this engine, so the size found at the
        // start is put back for the functions that follow.
        analyzer.setTxFftSize(before);
    }

    // --- PC microphone and VOX ----------------------------------------------------------

    void voxSettings_data()
    {
        QTest::addColumn<int>("threshold");
        QTest::addColumn<int>("stored");
        QTest::addColumn<double>("acting"); // dB
        QTest::addColumn<uint>("timeout");
        QTest::addColumn<uint>("storedTimeout");
        QTest::addColumn<quint64>("hangEnd");
        // Both inputs are out of range: -3 is stored as -5, which then acts as -10, and 10 ms
        // becomes 50 ms. The hang is counted in samples at 39062.5 per second: 0.05 * 39062.5 =
        // 1953.125, cut to 1953.
        QTest::newRow("-3 dB, 10 ms") << -3 << -5 << -10.0 << 10u << 50u << quint64(1953);
        // The other ends of the ranges: -80 becomes -70, and 5000 ms becomes 1000 ms, which is
        // 39062.5 samples, cut to 39062.
        QTest::newRow("-80 dB, 5000 ms") << -80 << -70 << -70.0 << 5000u << 1000u << quint64(39062);
        // Here -9 is within the stored range and is kept as it is, so the stored and the acting
        // threshold have to be read through different getters. 0.5 s gives 19531.25 samples, cut
        // to 19531.
        QTest::newRow("-9 dB acts as -10") << -9 << -9 << -10.0 << 500u << 500u << quint64(19531);
        QTest::newRow("default") << -30 << -30 << -30.0 << 500u << 500u << quint64(19531);
    }
    void voxSettings()
    {
        QFETCH(int, threshold);
        QFETCH(int, stored);
        QFETCH(double, acting);
        QFETCH(uint, timeout);
        QFETCH(uint, storedTimeout);
        QFETCH(quint64, hangEnd);
        auto* mic = MicrophoneKalyx2::instance();
        mic->setVoxThreshold(threshold);
        mic->setVoxTimeout(timeout);
        QCOMPARE(mic->voxThreshold(), stored);
        QCOMPARE(mic->thresholdDb(), acting);
        // The levels are amplitudes, so the factor is 10^(dB / 20): -10 dB gives about 0.316. The
        // release level lies 6 dB lower, about 0.158, and the gap keeps a voice near the threshold
        // from switching back and forth.
        QCOMPARE(mic->thresholdLevel(), std::pow(10.0, acting * 0.05));
        QCOMPARE(mic->releaseLevel(), std::pow(10.0, (acting - 6.0) * 0.05));
        QCOMPARE(mic->voxTimeout(), storedTimeout);
        QCOMPARE(quint64(mic->hangEnd()), hangEnd);
    }

    // The level test with the hang count, default settings (threshold
    // 10^-1.5, release 10^-1.8, 19531 samples of hang).
    void voxEvaluation_data()
    {
        QTest::addColumn<QVector<double>>("levels");   // magnitude of each run
        QTest::addColumn<QVector<int>>("lengths");     // samples of each run
        QTest::addColumn<bool>("on");
        QTest::newRow("silence after a start stays released") << QVector<double>{0.0} << QVector<int>{100} << false;
        // The threshold 10^-1.5 is about 0.0316, so 0.032 is just above it and 0.031 in the next
        // row just below. One sample is enough to key.
        QTest::newRow("0.032 keys") << QVector<double>{0.0, 0.032} << QVector<int>{100, 1} << true;
        QTest::newRow("0.031 does not key") << QVector<double>{0.031} << QVector<int>{30000} << false;
        // After the keying sample, 19529 samples below the release level still hold; one more, in
        // the next row, releases. The pair pins the end of the hang to a single sample.
        QTest::newRow("19530 quiet samples hold") << QVector<double>{0.032, 0.01} << QVector<int>{1, 19529} << true;
        QTest::newRow("19531 quiet samples release") << QVector<double>{0.032, 0.01} << QVector<int>{1, 19530} << false;
        // 0.02 lies between the release level of about 0.0158 and the threshold of about 0.0316.
        // Its 5000 samples neither count as quiet nor restart the hang, so the quiet total is
        // 19000 + 529 = 19529 and VOX holds. The next row reaches 19530 and releases, which shows
        // that the first 19000 were kept.
        QTest::newRow("between the levels pauses the count")
            << QVector<double>{0.032, 0.01, 0.02, 0.01} << QVector<int>{1, 19000, 5000, 529} << true;
        QTest::newRow("and counting goes on after it")
            << QVector<double>{0.032, 0.01, 0.02, 0.01} << QVector<int>{1, 19000, 5000, 530} << false;
        // The single sample at 0.5 clears the 19000 already counted. Without the restart the total
        // would be 38529 and VOX would have been released long before.
        QTest::newRow("a loud sample restarts the hang")
            << QVector<double>{0.032, 0.01, 0.5, 0.01} << QVector<int>{1, 19000, 1, 19529} << true;
    }
    void voxEvaluation()
    {
        QFETCH(QVector<double>, levels);
        QFETCH(QVector<int>, lengths);
        QFETCH(bool, on);
        auto* mic = MicrophoneKalyx2::instance();
        mic->setMicrophone(MicrophoneKalyx2::MicPC);
        mic->setStart(true);
        mic->setVox(true);
        // The microphone is a singleton, so the key state and the hang count are cleared here;
        // otherwise a row could begin in the middle of an earlier hang.
        mic->reset();
        // Each run goes in with a call of its own, so the key state and the hang count have to
        // carry over from one block to the next.
        for (int i = 0; i < levels.size(); ++i) {
            const auto block = level(levels[i], static_cast<size_t>(lengths[i]));
            mic->evaluate(block.data(), static_cast<unsigned>(block.size()));
        }
        // Reads voxOn(), the bare result of the level test. voxActive() would be held back by the
        // grace, because the settings were changed just before and this test does not wait.
        QCOMPARE(mic->voxOn(), on);
    }

    // The VOX output: never within the grace after a change, nor while
    // stopped, nor for the radio's microphones; the packet carries 0x01 in
    // byte 19 only while active.
    void voxOutput_data()
    {
        QTest::addColumn<int>("microphone");
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("keys");
        QTest::newRow("PC microphone") << 2 << true << true;
        QTest::newRow("further source") << 3 << true << true;
        QTest::newRow("radio microphone 1") << 0 << true << false;
        QTest::newRow("radio microphone 2") << 1 << true << false;
        QTest::newRow("stopped") << 2 << false << false;
    }
    void voxOutput()
    {
        QFETCH(int, microphone);
        QFETCH(bool, started);
        QFETCH(bool, keys);
        auto* mic = MicrophoneKalyx2::instance();
        QSignalSpy packets(mic, &MicrophoneKalyx2::buttons);
        mic->setMicrophone(microphone);
        mic->setVox(true);
        mic->setStart(true);
        // Started after the settings, so the time it shows is never longer than the time since the
        // last of them.
        QElapsedTimer since;
        since.start();
        const auto loud = level(0.5, 64);
        mic->evaluate(loud.data(), 64);
        // The check is made only while the grace is certain to be running. On a busy machine the
        // lines above can take longer than that, and then VOX may rightly be active already.
        if (since.elapsed() < 400)
            QVERIFY(!mic->voxActive()); // within the grace
        if (!started)
            mic->setStart(false);
        while (since.elapsed() < 700)
            QTest::qWait(20);
        // The loud block is evaluated again because the first one fell within the grace. In the
        // rows that must not key, this is the call that would key if the microphone number or the
        // stopped state were ignored.
        mic->evaluate(loud.data(), 64);
        QCOMPARE(mic->voxActive(), keys);
        if (keys) {
            QCOMPARE(packets.count(), 1);
            const QByteArray on = packets.at(0).at(0).toByteArray();
            QCOMPARE(on.size(), 22);
            // 22 bytes with 21 zeros and 0x01 at position 19 leave no room for another byte that
            // is set, so these checks fix the whole packet.
            QCOMPARE(on.at(19), '\x01');
            QCOMPARE(on.count('\0'), 21);
            // Silence for the hang time releases it.
            const auto quiet = level(0.0, 19531);
            // 19531 samples at 0.0 cover the default hang of 500 ms, so this one call releases VOX
            // and sends the second packet, which is all zeros.
            mic->evaluate(quiet.data(), static_cast<unsigned>(quiet.size()));
            QCOMPARE(mic->voxActive(), false);
            QCOMPARE(packets.count(), 2);
            QCOMPARE(packets.at(1).at(0).toByteArray(), QByteArray(22, '\0'));
        } else {
            QCOMPARE(packets.count(), 0);
        }
    }

    // Through the threads: resampled silence never keys after a start and
    // all of it passes into the ring; resampled voice keys; VOX off releases.
    //
    // Nobody reads the ring here, and the VOX thread drops a pass that does
    // not fit whole, so the silence is no more than every ring holds: eight
    // blocks of 480 (3840 samples in, 3125 out). However the passes fall
    // (one per block when the VOX thread keeps up, a few large ones when a
    // busy machine holds it up behind the real-time resampler) they all fit,
    // and every resampled sample must arrive. Twenty blocks (7812 out) left
    // what arrived to the scheduler: a late pass larger than the ring's
    // free space was dropped whole and the count stayed below any bound.
    void voxThread()
    {
        auto* mic = MicrophoneKalyx2::instance();
        QSignalSpy packets(mic, &MicrophoneKalyx2::buttons);
        // Waits out the grace first. During it nothing can key, and finding no packet after the
        // silence would prove nothing.
        settledMicrophone();
        std::vector<COMPLEX> silence(480, COMPLEX{0.0, 0.0});
        constexpr int blocks = 8;
        for (int i = 0; i < blocks; ++i)
            QVERIFY(mic->write(silence));
        // The expected number is exact: 8 * 480 = 3840 samples in, times 39062.5 / 48000, gives
        // 3125 without a remainder.
        const auto resampled = static_cast<unsigned>(blocks * silence.size() * MicrophoneKalyx2::outputRate
                                                     / MicrophoneKalyx2::inputRate);
        // Guards the assumption of the test. If the block count is raised or a ring is made
        // smaller, this fails at once, instead of the count below failing from time to time.
        QVERIFY(blocks * silence.size() <= tarvResamplerThread::ringSize
                && resampled <= std::min(tarvResamplerThread::ringSize, MicrophoneKalyx2::ringSize));
        // The samples arrive through other threads, so the count is polled. The long timeout is an
        // upper limit for slow machines; the wait ends as soon as the number is reached.
        QTRY_COMPARE_WITH_TIMEOUT(mic->readAvalible(), resampled, 120000);
        QCOMPARE(packets.count(), 0);
        std::vector<COMPLEX> voice(480);
        // 480 samples at 48000 per second are 10 ms, five whole cycles of 500 Hz, so the same
        // block can be written again and again without a jump where the blocks meet. The peak of
        // 0.3 is well above the threshold of about 0.032.
        for (size_t i = 0; i < voice.size(); ++i)
            voice[i] = COMPLEX{0.3 * std::sin(2.0 * M_PI * 500.0 * double(i) / 48000.0), 0.0};
        // The comma expression writes another block at each poll and then looks at the output, so
        // voice keeps coming until VOX keys. The result of write() is ignored here; a block that
        // is refused is followed by the next one.
        QTRY_VERIFY_WITH_TIMEOUT((mic->write(voice), mic->voxActive()), 20000);
        mic->setVox(false);
        // Switching VOX off releases at once, without waiting for the hang. The two packets
        // counted next are one for keying and one for this release.
        QCOMPARE(mic->voxActive(), false);
        QCOMPARE(packets.count(), 2);
    }

    // --- bridge audio-server link -------------------------------------------------------

    void notifyerThreshold_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<float>("stored");
        QTest::addColumn<int>("emitted");
        QTest::newRow("-3 stores -5") << -3.0f << -5.0f << 1;
        QTest::newRow("-80 stores -70") << -80.0f << -70.0f << 1;
        // Floats near 30 are about 0.0000019 apart, so this literal becomes the neighbour of -30
        // and not -30 itself. It must still count as unchanged, which takes a comparison with a
        // tolerance; an exact one would emit the signal. The row also relies on a new notifier
        // starting at -30.
        QTest::newRow("-30.000001 is the same") << -30.000001f << -30.0f << 0;
        QTest::newRow("-40") << -40.0f << -40.0f << 1;
    }
    void notifyerThreshold()
    {
        QFETCH(float, value);
        QFETCH(float, stored);
        QFETCH(int, emitted);
        auto resampler = std::make_shared<tarvResamplerThread>();
        AudioServerNotifyer notifyer(bridge(), resampler);
        QSignalSpy spy(&notifyer, &AudioServerNotifyer::voxThresholdChanged);
        notifyer.setVoxThreshold(value);
        QCOMPARE(notifyer.voxThreshold(), stored);
        QCOMPARE(spy.count(), emitted);
    }

    void notifyerEnable()
    {
        auto resampler = std::make_shared<tarvResamplerThread>();
        // The rates are set before the notifier is switched on, because enabling opens the
        // resampler.
        resampler->init(39062.5, 48000.0);
        AudioServerNotifyer notifyer(bridge(), resampler);
        QSignalSpy spy(&notifyer, &AudioServerNotifyer::enableChanged);
        notifyer.setEnable(true);
        // The repeated call must not emit again: the count is 1 after two calls, and 2 after the
        // switch back.
        notifyer.setEnable(true);
        QCOMPARE(spy.count(), 1);
        QVERIFY(resampler->isOpen());
        notifyer.setEnable(false);
        QCOMPARE(spy.count(), 2);
        QVERIFY(!resampler->isOpen());
    }

    // 300 resampled samples waiting: one block of 256 goes out, 44 stay.
    void notifyerSendsWholeBlocks()
    {
        auto resampler = std::make_shared<tarvResamplerThread>();
        AudioServerNotifyer notifyer(bridge(), resampler);
        auto destination = std::make_shared<TestDestination>();
        audioServer().attach(std::static_pointer_cast<zq::audio::AudioDstAbstract>(destination));
        std::vector<COMPLEX> waiting(300, COMPLEX{0.1, 0.2});
        // Written straight into the resampler's output buffer. The resampler is not opened here,
        // so nothing else adds to the buffer and the remainder can be checked exactly.
        QVERIFY(resampler->buffer()->write(waiting));
        notifyer.notify();
        // Detached before the comparisons, because a failing QCOMPARE returns from the function
        // and would leave the destination attached to a server that other tests use.
        audioServer().detach(std::static_pointer_cast<zq::audio::AudioDstAbstract>(destination));
        QCOMPARE(destination->blocks, 1);
        QCOMPARE(destination->lastSize, size_t(256));
        QCOMPARE(resampler->buffer()->stored(), 44u);
    }

    // With no source the server answers every read with true: notify still
    // returns, after a bounded number of reads.
    void notifyerWithoutSource()
    {
        auto resampler = std::make_shared<tarvResamplerThread>();
        AudioServerNotifyer notifyer(bridge(), resampler);
        // The headset is read into the microphone only for ids above 2; with a lower one the
        // blocks would be dropped and the count of written samples would not show how many reads
        // were made.
        MicrophoneKalyx2::instance()->setMicrophone(3);
        const auto before = MicrophoneKalyx2::instance()->writtenSamples();
        notifyer.notify();
        const auto written = MicrophoneKalyx2::instance()->writtenSamples() - before;
        // The number of written samples has to be the notifier's own limit of reads times its
        // block size. Since the server keeps answering true, that limit is what ends the loop.
        QCOMPARE(written, quint64(AudioServerNotifyer::maxReads * AudioServerNotifyer::blockSize));
    }

    // Headset blocks reach the microphone only for ids above 2.
    void notifyerHeadsetMicrophone_data()
    {
        QTest::addColumn<int>("microphone");
        QTest::addColumn<int>("written"); // blocks
        QTest::newRow("PC microphone: read and dropped") << 2 << 0;
        QTest::newRow("headset") << 3 << 3;
    }
    void notifyerHeadsetMicrophone()
    {
        QFETCH(int, microphone);
        QFETCH(int, written);
        auto resampler = std::make_shared<tarvResamplerThread>();
        AudioServerNotifyer notifyer(bridge(), resampler);
        auto source = std::make_shared<TestSource>();
        source->blocks = 3;
        audioServer().attach(std::static_pointer_cast<zq::audio::AudioSrcAbstract>(source));
        MicrophoneKalyx2::instance()->setMicrophone(microphone);
        const auto before = MicrophoneKalyx2::instance()->writtenSamples();
        notifyer.notify();
        audioServer().detach(std::static_pointer_cast<zq::audio::AudioSrcAbstract>(source));
        // Four reads are expected in the PC microphone row too: the source is emptied even when
        // its blocks are not used, so that old headset audio does not pile up for a later switch.
        QCOMPARE(source->reads.load(), 4); // three blocks, then the refusal
        // writtenSamples() keeps counting over the life of the singleton, so the difference is
        // compared: 3 * 256 = 768 for the headset, 0 for the PC microphone.
        QCOMPARE(MicrophoneKalyx2::instance()->writtenSamples() - before, quint64(written * 256));
    }

    // The engine attaches its listener and takes it away again when it
    // goes; the server outlives the plug-in.
    void listenerLifetime()
    {
        // A weak pointer, so that the test itself does not keep the listener alive. The shared
        // pointer from lock() below lasts only to the end of its statement.
        std::weak_ptr<AudioServerNotifyer> listener;
        {
            DspKalyx2& dsp = engine();
            listener = dsp.audioServerNotifyer();
            QVERIFY(audioServer().contains(
                std::static_pointer_cast<zq::audio::AudioEventListenerAbstract>(listener.lock())));
            // The server's switch reaches the engine's resampler.
            audioServer().setEnable(true);
            QVERIFY(dsp.audioServerResampler()->isOpen());
            audioServer().setEnable(false);
            QVERIFY(!dsp.audioServerResampler()->isOpen());
            // Destroys the engine and leaves the reference dsp dangling; the block ends here so
            // that it cannot be used afterwards.
            m_dsp.reset();
        }
        // Expired means that the engine held the last shared pointer, so neither the server nor
        // the bridge still owns the listener.
        QVERIFY(listener.expired());
        // With the engine gone, both calls have to get by without its listener; an entry left
        // behind in the server would be called here. cleanup() switches the server off again.
        audioServer().setEnable(true); // nobody left to call
        audioServer().notify();
    }
};

// With Qt Widgets in use the macro creates a QApplication, which the widgets of the options page
// need and which runs the event handling during the waits. The moc output is included after it
// because the Q_OBJECT classes are defined in this source file and not in a header.
QTEST_MAIN(tst_kalyx2_engine_assembly)
#include "tst_kalyx2_engine_assembly.moc"
