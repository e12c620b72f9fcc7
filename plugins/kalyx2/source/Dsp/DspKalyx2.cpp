/*
 * Carries received packets from the radio to the listeners and holds the engine's settings. A
 * packet passes the blankers and notches, feeds the I/Q outputs and spectra, and goes through its
 * receiver; the resulting audio waits in one ring per receiver until all of them can be mixed. The
 * mix goes to the device ring and to two resampler threads, and the sound card's callback draws
 * from one of those at a ratio steered by measured clocks. Option widgets feed settings in through
 * Qt slots. Atomics, per-object locks and m_mutex separate the threads involved.
 */
#include "DspKalyx2.h"

#include "AudioServerAbstract.h"
#include "AudioServerNotifyer.h"
#include "BridgeAbstract.h"
#include "FunctionsKalyx2.h"
#include "Heterodyne.h"
#include "IQNotchFilter.h"
#include "IqServerAbstract.h"
#include "Kalyx2Rates.h"
#include "MicrophoneKalyx2.h"
#include "NoiseBlanker.h"
#include "Options/Options.h"
#include "PanSpectrumKalyx2.h"
#include "QRingBuffer64fc.h"
#include "RadioNotchFilterControlAbstract.h"
#include "SensorsAbstract.h"
#include "SignalAnalyzerAbstract.h"
#include "ThreadPoolImpl.h"
#include "ZqAudioServerAbstract.h"
#include "tarvMixerKalyx2.h"
#include "tarvResamplerThread.h"
#include "tarvTone.h"
#include "tarvTransmitter.h"
#include "voiceRecorder.h"

#include <spdlog/spdlog.h>

#include <chrono>
#include <cmath>

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace {

using Mode = DeviceFunctionsAbstract::Mode;

// Also the length of m_audioBlock, and for that reason the longest packet onRxProcess accepts.
constexpr unsigned ringSize = 16384;
constexpr unsigned audioRingSize = 4096;
// A sound card's clock against the host's, until it is measured.
constexpr double cardClockTolerance = 1e-4;
constexpr double mixLevel = 0.7;                    // mix towards the radio
constexpr double soundCardLevel = 0.8;              // mix towards the PC sound card
constexpr double voiceRecordGain = 1.9;             // receive audio into a voice message
constexpr int defaultBandFilterTaps = 1537;

// TARVOS2_SOUND_TRACE names a file that receives, when the engine goes,
// the time-stamped traffic of the sound card's hand-over: the receive audio
// into the resampler and the resampled audio to the sound card's callback.
constexpr size_t soundTraceEntries = 1 << 18;

// An empty variable counts as unset. The constructor asks here whether to record a trace and the
// destructor where to write it, so the variable should not change in between.
const char* soundTracePath()
{
    const char* path = std::getenv("TARVOS2_SOUND_TRACE");
    return path != nullptr && *path != '\0' ? path : nullptr;
}

void writeSoundTrace(const tarvResamplerThread& resampler, const char* path)
{
    std::FILE* out = std::fopen(path, "w");
    if (out == nullptr) {
        spdlog::warn("sound trace: cannot write {}", path);
        return;
    }
    // One line per event: time in nanoseconds, ring, step, number of items, and the fill level
    // recorded with it.
    const auto put = [out](const char* ring, const CircularBuffer<COMPLEX>& buffer) {
        for (const CircularBuffer<COMPLEX>::TraceEntry& e : buffer.trace())
            std::fprintf(out, "%lld %s %s %u %u\n", e.ns, ring, CircularBuffer<COMPLEX>::stepName(e.step), e.items,
                         e.stored);
    };
    put("in", resampler.input());
    put("out", *resampler.buffer());
    std::fprintf(out, "underruns %lu\n", resampler.buffer()->underruns.load());
    std::fclose(out);
}

// The shift is set against internalRate, so these oscillators fit only blocks at that rate, not at
// the device's sample rate.
std::unique_ptr<kalyx2::Heterodyne> makeHeterodyne(double shiftHz)
{
    auto heterodyne = std::make_unique<kalyx2::Heterodyne>();
    heterodyne->setShift(shiftHz, DspKalyx2::internalRate);
    return heterodyne;
}

} // namespace

// The ratio is rounded before it is multiplied: a rate 4.3 times internalRate gives 800, the same
// as exactly 4 times.
double DspKalyx2::resamplerThreshold(double sampleRate)
{
    return qRound(sampleRate / internalRate) * 200.0;
}

// The order of the numbered steps matters. initControl comes early because later steps read the
// widgets and the sample rate it picks up, and the receivers must exist before the option slots
// are called to push the page's values into them.
DspKalyx2::DspKalyx2(unsigned int count, tp::ThreadPoolImpl& pool, SignalAnalyzerAbstract& analyzer,
                     BridgeAbstract& bridge, Options* options, std::shared_ptr<FunctionsKalyx2> functions)
    : QObject(nullptr)
    , m_pool(pool)
    , m_analyzer(analyzer)
    , m_bridge(bridge)
    , m_functions(std::move(functions))
{
    // The signatures name REAL: string connections and queued or spied
    // arguments resolve it as double.
    qRegisterMetaType<REAL>("REAL");

    bool delaySet = false;
    const int delayUs = qEnvironmentVariableIntValue("TARVOS2_TEST_RX_DELAY_US", &delaySet);
    if (delaySet && delayUs > 0) {
        // Capped at one second. processRx sleeps this long in each call, on the thread that
        // delivers the packets.
        m_testRxDelayUs = static_cast<unsigned int>(std::min(delayUs, 1000000));
        std::fprintf(stderr, "test seam: receive chain delayed %u us a packet\n", m_testRxDelayUs);
    }

    // 2. The scalar members hold their table values; two rows of equaliser gains.
    m_eqGains.assign(2, std::vector<int>(18, 0));

    // 3. The option widgets.
    if (options == nullptr) {
        // Without a caller's page the engine owns one, so the widget pointers taken in initControl
        // are valid in both cases.
        m_ownOptions = std::make_unique<Options>();
        options = m_ownOptions.get();
    }
    initControl(options);

    // 4. Transmit output gain: a 1 ms time constant at the internal rate.
    m_txGainCoef = std::exp(-1000.0 / (1.0 * internalRate));
    m_txGain = 1.0;
    m_txGainTarget = 1.0;

    // 5, 6, 7.
    m_tuneHeterodyne = makeHeterodyne(-tuneToneHz);
    m_audioBlock.assign(ringSize, COMPLEX{0.0, 0.0});
    m_deviceAudioRing = std::make_unique<CircularBuffer<COMPLEX>>(ringSize);
    m_ddsFrequencies.assign(count, 1900000.0);

    // 8. One receiver chain per transceiver.
    for (unsigned int i = 0; i < count; ++i) {
        auto receiver = zq::memory::make_safe_ptr<tarvReceiverKalyx2>(i);
        receiver->setSampleRate(m_sampleRate);
        receiver->setBandFilterTaps(defaultBandFilterTaps);
        m_receivers.push_back(receiver);

        m_iqNotchFilters.push_back(zq::memory::make_safe_ptr<IQNotchFilter>(notchCount));
        m_iqNotchFilters.back()->setSampleRate(m_sampleRate);

        tarvReceiverKalyx2* rx = receiver.get();
        // The receivers' signals do not carry a receiver index; the slots find it by comparing
        // sender() with the entries of m_receivers.
        connect(rx, &tarvReceiverKalyx2::dBmMeter, this, &DspKalyx2::setDBmMeter);
        connect(rx, &tarvReceiverKalyx2::adcMeter, this, &DspKalyx2::setAdcMeter);
        connect(rx, &tarvReceiverKalyx2::wfmStereo, this, &DspKalyx2::onWfmStereo);

        auto rxSpectrum = zq::memory::make_safe_ptr<PanSpectrumKalyx2>(i, m_pool);
        m_rxSpectra.push_back(rxSpectrum);
        rxSpectrum->init(m_fftSize, Window::BLACKMAN_NUTTALL);
        rxSpectrum->setAverSpectrNum(m_averSpectrNum);
        rxSpectrum->setAverSpectrType(m_averSpectrType);
        connect(rxSpectrum.get(), &PanSpectrumKalyx2::spectrum, this, &DspKalyx2::rxSpectrum);

        auto txSpectrum = zq::memory::make_safe_ptr<PanSpectrumKalyx2>(i, m_pool);
        m_txSpectra.push_back(txSpectrum);
        txSpectrum->init(m_fftSize, Window::BLACKMAN_NUTTALL);
        txSpectrum->setAverSpectrNum(m_averSpectrNum);
        txSpectrum->setAverSpectrType(m_averSpectrType);
        txSpectrum->setTrxMode(true);
        connect(txSpectrum.get(), &PanSpectrumKalyx2::spectrum, this, &DspKalyx2::txSpectrum);

        m_agcModes.push_back(AGC_MODE{});
        m_bandFilters.push_back(FilterBand{-3000.0, -60.0});
        m_modes.push_back(DeviceFunctionsAbstract::LSB);

        receiver->setBandFilter(0, -3000.0, -60.0);
        receiver->setMode(DeviceFunctionsAbstract::LSB);

        auto audioRing = std::make_shared<Kestrova::QRingBuffer64fc>();
        audioRing->resize(audioRingSize);
        m_audioRings.push_back(audioRing);
        m_iqRings.push_back(std::make_shared<CircularBuffer<COMPLEX>>(ringSize));

        receiver->clear();

        m_binEnable.push_back(false);
        m_nrEnable.push_back(false);
        m_anfEnable.push_back(false);
        receiver->setEnableAnf(false);
        receiver->setEnableBIN(false);
        receiver->setEnableNr(false);

        m_noiseBlankers.push_back(zq::memory::make_safe_ptr<NoiseBlanker>());
        m_noiseBlankers[i]->init(false, false, 2.65, 2.48);

        // The kept copy and the four setters below must carry the same numbers, since changedNr
        // compares the page with the copy and not with the receiver.
        m_nrParams.push_back(Lms{45, 64, 0.00001, 0.0001});
        receiver->setNrTaps(45);
        receiver->setNrDelay(64);
        receiver->setNrRate(0.00001);
        receiver->setNrLeak(0.0001);

        m_anfParams.push_back(Lms{60, 64, 0.0007, 0.00001});
        receiver->setAnfTaps(60);
        receiver->setAnfDelay(64);
        receiver->setAnfRate(0.0007);
        receiver->setAnfLeak(0.00001);

        m_sqlEnable.push_back(false);
        m_sqlLevels.push_back(-100.0);
        receiver->setSqlEnable(0, false);
        receiver->setSqlValue(0, -100);

        m_eqEnable.push_back(false);
        m_vfoBEnable.push_back(false);
        m_vfoBInRange.push_back(false);
        m_bands.push_back(static_cast<size_t>(-1));
    }

    // 9, 10, 11.
    m_transmitter = zq::memory::make_safe_ptr<tarvTransmitter>();
    // Called on the stream thread: only the atomics are touched there.
    connect(
        m_transmitter.get(), &tarvTransmitter::micMeter, this,
        [this](double level) {
            // The level is stored before the flag is raised, so a timer tick that finds the flag
            // set does not emit a reading older than the one announced.
            m_micLevel.store(level, std::memory_order_relaxed);
            m_micLevelFresh.store(true);
            // The plain load spares the exchange while the timer is running, and the exchange lets
            // one caller only win the restart. The start is queued because a QTimer must be
            // started in its own thread.
            if (m_micMeterResting.load() && m_micMeterResting.exchange(false))
                QMetaObject::invokeMethod(m_micMeterTimer, "start", Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    m_soundCardReport = new QTimer(this);
    m_soundCardReport->setInterval(1000);
    connect(m_soundCardReport, &QTimer::timeout, this, [this] {
        const unsigned long catches = m_soundCardCatches.load(std::memory_order_relaxed);
        // The callback only counts and stores; the logging happens here, so the audio thread does
        // not wait for the log. Several catches within one second give a single line, with the
        // latest drift.
        if (catches != m_soundCardCatchesReported) {
            m_soundCardCatchesReported = catches;
            spdlog::info("sound card: the radio's audio came {:.2f} % {} than the card plays it as it started; "
                         "the ratio follows at once",
                         100.0 * std::abs(m_soundCardCaughtDrift.load()),
                         m_soundCardCaughtDrift.load() > 0.0 ? "faster" : "slower");
        }
        // The reader is created further down in the constructor. That is early enough, because the
        // first tick arrives through the event loop a second after the start.
        const std::string note = m_soundCardReader->resetNote(m_soundCardResetsReported);
        if (!note.empty())
            spdlog::info("sound card: {}", note);
        // The cables of the receivers, the same way.
        m_vacResetsReported.resize(m_receivers.size(), 0);
        for (unsigned n = 0; n < m_receivers.size(); ++n) {
            const std::string vac = m_receivers[n]->vacReader().resetNote(m_vacResetsReported[n]);
            if (!vac.empty())
                spdlog::info("VAC {}: {}", n + 1, vac);
        }
    });
    m_soundCardReport->start();
    m_micMeterTimer = new QTimer(this);
    m_micMeterTimer->setInterval(micMeterIntervalMs);
    connect(m_micMeterTimer, &QTimer::timeout, this, [this] {
        // Taking the flag down consumes the reading, so one level is emitted once, and a burst
        // between two ticks comes out as its last value.
        if (m_micLevelFresh.exchange(false)) {
            emit micMeter(m_micLevel.load(std::memory_order_relaxed));
            return;
        }
        // Nothing new for a whole interval: rest until a reading comes. A
        // reading stored meanwhile either sees the rest and starts the
        // timer, or is seen here.
        m_micMeterTimer->stop();
        // The flag goes up before the second look at m_micLevelFresh. In the opposite order a
        // reading could arrive between the two, find the timer not resting, and stay unseen until
        // the next one.
        m_micMeterResting.store(true);
        if (m_micLevelFresh.load() && m_micMeterResting.exchange(false))
            m_micMeterTimer->start();
    });
    m_tone = zq::memory::make_safe_ptr<zq::Kalyx2::tarvTone>();
    // The two-tone generator starts as the options page shows it; later
    // changes follow the page's signals.
    setToneEnable(chbToneEnable->isChecked());
    setTone2Enable(chbTone2Enable->isChecked());
    setTone1Freq(sbTone1Freq->value());
    setTone2Freq(sbTone2Freq->value());
    m_mixer = zq::memory::make_safe_ptr<tarvMixerKalyx2>();
    m_mixer->setVolume(1.0); // full level until the host's main volume arrives

    // 12. The band scope.
    m_bandScopeSpectrum = zq::memory::make_safe_ptr<PanSpectrumKalyx2>(0u, m_pool);
    m_bandScopeSpectrum->init(4096, Window::BLACKMAN);
    m_bandScopeSpectrum->setAverSpectrNum(25);
    m_bandScopeSpectrum->hideSlopes = false;
    connect(m_bandScopeSpectrum.get(), &PanSpectrumKalyx2::spectrum, this, [this](unsigned int) { emit bandscope(); });

    // 13. The transmit signal analyser's spectrum.
    m_txAnalyzeSpectrum = zq::memory::make_safe_ptr<PanSpectrumKalyx2>(0u, m_pool);
    m_txAnalyzeSpectrum->init(m_analyzer.txFftSize(), Window::BLACKMAN_NUTTALL);
    m_txAnalyzeSpectrum->setAverSpectrNum(5);
    m_txAnalyzeSpectrum->setAverSpectrType(0);
    m_txAnalyzeSpectrum->setEnableKeyClickFilter(false);
    m_txAnalyzeSpectrum->hideSlopes = false;
    m_txAnalyzeSpectrum->setSendSpectrum(true);
    m_txAnalyzeSpectrum->setUpdateInterval(30);
    // A job still running when the engine goes must not call into it.
    m_txAnalyzerLink = std::make_shared<TxAnalyzerLink>();
    m_txAnalyzerLink->engine = this;
    // The connection is direct, so the lambda runs on the thread that finished the spectrum. It
    // captures the shared link rather than the engine, which lets the link outlive the engine.
    connect(m_txAnalyzeSpectrum.get(), &PanSpectrumKalyx2::spectrum, m_txAnalyzeSpectrum.get(),
            [link = m_txAnalyzerLink](unsigned int) {
                // Held for the whole callback: the destructor takes the same mutex to clear the
                // pointer and so waits for a callback in progress.
                std::lock_guard<std::mutex> lock(link->mutex);
                if (link->engine)
                    link->engine->onReadTxAnalyzeSpectrum();
            },
            Qt::DirectConnection);
    connect(&m_analyzer, &SignalAnalyzerAbstract::txFftSizeChanged, this, &DspKalyx2::onFftSizeTxAnalyzeSpectrum);

    // 14. Long AGC with the page's Long values on every receiver.
    const AGC_MODE::Param longAgc = agcWidgetValues(1);
    // Index 1 is the Long entry of m_agcWidgets. The mode, both parameter copies and the receiver
    // are set together so that they start out in agreement.
    for (size_t i = 0; i < m_agcModes.size(); ++i) {
        m_agcModes[i].mode = 1;
        m_agcModes[i].param = longAgc;
        m_agcModes[i].spareParam = longAgc;
        m_receivers[i]->setAgcParam(longAgc.attack, longAgc.decay, longAgc.hang, true);
    }

    // 15. The transmitter starts with the page's transmit filters, so what
    // the page shows is what is sent.
    m_nfmDeviation = sbDspTxNfmFreqDiviation->value();
    m_txAmBandwidth = sbDspTxAmDsbFreqBand->value();
    m_txNfmBandwidth = sbDspTxNfmFreqBand->value();
    m_txSsbLow = sbDspTxSsbFreqLow->value();
    m_txSsbHigh = sbDspTxSsbFreqHigh->value();
    m_txDiglLow = sbDspTxDiglFreqLow->value();
    m_txDiglHigh = sbDspTxDiglFreqHigh->value();
    m_txDiguLow = sbDspTxDiguFreqLow->value();
    m_txDiguHigh = sbDspTxDiguFreqHigh->value();
    {
        // Held over the whole group, so a thread that takes the same lock finds either none or all
        // of the page's transmit settings.
        std::lock_guard<zq::memory::safe_ptr<tarvTransmitter>> lock(m_transmitter);
        tarvTransmitter* tx = m_transmitter.get();
        tx->setDiviationNFM(m_nfmDeviation);
        tx->setBandwidthAM(m_txAmBandwidth);
        tx->setBandwidthNFM(m_txNfmBandwidth);
        tx->setBandwidthDIGU(m_txDiguLow, m_txDiguHigh);
        tx->setBandwidthDIGL(m_txDiglLow, m_txDiglHigh);
        tx->setBandwidthSSB(m_txSsbLow, m_txSsbHigh);
        tx->setFilterTapsSSB(sbDspTxFilterTapsSSB->value());
        tx->setFilterTapsAM(sbDspTxFilterTapsAM->value());
        tx->setFilterTapsDIG(sbDspTxFilterTapsDIG->value());
    }

    // 16. The two resampler threads towards 48000 Hz.
    m_soundCardResampler = std::make_shared<tarvResamplerThread>();
    m_audioServerResampler = std::make_shared<tarvResamplerThread>();
    for (auto* resampler : {m_soundCardResampler.get(), m_audioServerResampler.get()}) {
        resampler->init(m_internalRate, m_outputRate);
        // The threshold grows with the device rate chosen on the options page, which initControl
        // has already read into m_sampleRate.
        resampler->setThreshold(static_cast<unsigned long>(resamplerThreshold(m_sampleRate)));
    }
    // soundCardIO takes this capacity as its upper limit for a block. Thanks to the reserve its
    // resize calls do not allocate on the audio thread.
    m_soundCardBlock.reserve(ringSize);
    // The sound card's callback starts (and starts again after running dry)
    // only with about 64 ms at 48000 Hz and half its block in hand (its
    // reader's target, which it then keeps), so a receiver or resampler
    // thread that the machine holds up for a while does not cut the audio;
    // the ring has room for that cushion and for the burst such a thread
    // delivers once it runs again (about 340 ms in all).
    m_soundCardReader = std::make_unique<AdaptiveRingReader>(m_outputRate, 3072);
    m_soundCardResampler->buffer()->resize(16384);
    m_soundCardResampler->buffer()->setPrime(3072);
    if (soundTracePath() != nullptr)
        m_soundCardResampler->enableTrace(soundTraceEntries);

    // 17. The listener on the bridge audio server.
    m_audioServerNotifyer = std::make_shared<AudioServerNotifyer>(m_bridge, m_audioServerResampler);
    // The server gets the listener as a shared pointer; the member keeps the same object so that
    // the destructor can detach exactly this one.
    m_bridge.audioServer().attach(std::static_pointer_cast<zq::audio::AudioEventListenerAbstract>(m_audioServerNotifyer));

    // 18.
    changedAnf(0.0);
    // These slots ignore their argument and read the widgets, so calling them by hand brings the
    // page's values in without a change signal.
    changedNr(0.0);

    // 19.
    m_diglHeterodyne = makeHeterodyne(-m_diglOffset);
    m_diguHeterodyne = makeHeterodyne(-m_diguOffset);
    // The two CW oscillators differ only in the sign of the shift, one for each sideband.
    m_cwLsbHeterodyne = makeHeterodyne(-tuneToneHz);
    m_cwUsbHeterodyne = makeHeterodyne(tuneToneHz);

    // 20. The remaining option values.
    onApfGain(sbDspApfSupression->value());
    onApfQuality(sbDspApfQuality->value());
    onSsbApfGain(sbDspSsbApfSupression->value());
    onSsbApfQuality(sbDspSsbApfQuality->value());
    onSsbApfFreq(sbDspSsbApfFreq->value());
    onDseTaps(sbDspDseQuality->value());
    onDseSwap(chbDspDseSwap->isChecked());
    onWfmUsa(chbDspWfmUsa->isChecked());
    onLowlatencyMon(options->chbLowLatencyMon->isChecked());

    m_txSpectrumBlock.reserve(ringSize);
}

// Shuts down from the outside in: first the analyser callback is cut off, then the receivers are
// stopped and the audio server lets go of the listener, and only then do the resamplers close. The
// trace is read last, when the rings are no longer being fed through them.
DspKalyx2::~DspKalyx2()
{
    {
        std::lock_guard<std::mutex> lock(m_txAnalyzerLink->mutex);
        m_txAnalyzerLink->engine = nullptr;
    }
    if (m_started)
        Start(false);
    // The server outlives the plug-in: it must not keep calling into us.
    m_bridge.audioServer().detach(std::static_pointer_cast<zq::audio::AudioEventListenerAbstract>(m_audioServerNotifyer));
    m_soundCardResampler->close();
    m_audioServerResampler->close();
    if (const char* path = soundTracePath())
        writeSoundTrace(*m_soundCardResampler, path);
}

// Collects the widget pointers first and connects them afterwards, because several slots read
// other widgets than the one that fired. Connecting does not send the present values; the
// constructor applies those itself.
void DspKalyx2::initControl(Options* options)
{
    // 1.
    cbSampleRate = options->cbSampleRate;
    // The index is the AGC mode, 1 to 5. The slot table further down uses the same numbering and
    // leaves entry 0 empty, so the two must be changed together.
    m_agcWidgets[1] = {options->sbDspRxAgcAttackLong, options->sbDspRxAgcDecayLong, options->sbDspRxAgcHangTimeLong};
    m_agcWidgets[2] = {options->sbDspRxAgcAttackSlow, options->sbDspRxAgcDecaySlow, options->sbDspRxAgcHangTimeSlow};
    m_agcWidgets[3] = {options->sbDspRxAgcAttackMed, options->sbDspRxAgcDecayMed, options->sbDspRxAgcHangTimeMed};
    m_agcWidgets[4] = {options->sbDspRxAgcAttackFast, options->sbDspRxAgcDecayFast, options->sbDspRxAgcHangTimeFast};
    m_agcWidgets[5] = {options->sbDspRxAgcAttack_User, options->sbDspRxAgcDecay_User,
                       options->sbDspRxAgcHangTime_User};
    sbDsp39kHzFilterTapsSSB = options->sbDsp39kHzFilterTapsSSB;
    sbDsp39kHzFilterTapsAM = options->sbDsp39kHzFilterTapsAM;
    sbDsp39kHzFilterTapsDIG = options->sbDsp39kHzFilterTapsDIG;
    sbDsp39kHzFilterTapsCW = options->sbDsp39kHzFilterTapsCW;
    sbDspTxFilterTapsSSB = options->sbDspTxFilterTapsSSB;
    sbDspTxFilterTapsAM = options->sbDspTxFilterTapsAM;
    sbDspTxFilterTapsDIG = options->sbDspTxFilterTapsDIG;

    // 2.
    sbVoiceVolumeInTx = options->sbVoiceVolumeInTx;
    connect(sbVoiceVolumeInTx, QOverload<int>::of(&QSpinBox::valueChanged), this, &DspKalyx2::changedTxVoiceVolume);

    // 3.
    sbDspRxNrTaps = options->sbDspRxNrTaps;
    sbDspRxNrDelay = options->sbDspRxNrDelay;
    sbDspRxNrGain = options->sbDspRxNrGain;
    sbDspRxNrLeak = options->sbDspRxNrLeak;
    sbDspRxAnfTaps = options->sbDspRxAnfTaps;
    sbDspRxAnfDelay = options->sbDspRxAnfDelay;
    sbDspRxAnfGain = options->sbDspRxAnfGain;
    sbDspRxAnfLeak = options->sbDspRxAnfLeak;
    sbDspRxNb1Threshold = options->sbDspRxNb1Threshold;
    sbDspRxNb2Threshold = options->sbDspRxNb2Threshold;
    sbDspApfSupression = options->sbDspApfSupression;
    sbDspApfQuality = options->sbDspApfQuality;
    sbDspSsbApfSupression = options->sbDspSsbApfSupression;
    sbDspSsbApfQuality = options->sbDspSsbApfQuality;
    sbDspSsbApfFreq = options->sbDspSsbApfFreq;
    sbDspDseQuality = options->sbDspDseQuality;
    chbDspDseSwap = options->chbDspDseSwap;
    chbDspWfmUsa = options->chbDspWfmUsa;
    chbToneEnable = options->chbToneEnable;
    chbTone2Enable = options->chbTone2Enable;
    sbTone1Freq = options->sbTone1Freq;
    sbTone2Freq = options->sbTone2Freq;

    // 4.
    const auto spinInt = QOverload<int>::of(&QSpinBox::valueChanged);
    const auto spinDouble = QOverload<double>::of(&QDoubleSpinBox::valueChanged);
    connect(options->chbLowLatencyMon, &QAbstractButton::toggled, this, &DspKalyx2::onLowlatencyMon);
    connect(chbToneEnable, &QAbstractButton::toggled, this, &DspKalyx2::setToneEnable);
    connect(chbTone2Enable, &QAbstractButton::toggled, this, &DspKalyx2::setTone2Enable);
    connect(sbTone1Freq, spinInt, this, &DspKalyx2::setTone1Freq);
    connect(sbTone2Freq, spinInt, this, &DspKalyx2::setTone2Freq);

    // 5.
    sbDspTxSsbFreqLow = options->sbDspTxSsbFreqLow;
    sbDspTxSsbFreqHigh = options->sbDspTxSsbFreqHigh;
    sbDspTxDiglFreqLow = options->sbDspTxDiglFreqLow;
    sbDspTxDiglFreqHigh = options->sbDspTxDiglFreqHigh;
    sbDspTxDiguFreqLow = options->sbDspTxDiguFreqLow;
    sbDspTxDiguFreqHigh = options->sbDspTxDiguFreqHigh;
    sbDspTxAmDsbFreqBand = options->sbDspTxAmDsbFreqBand;
    sbDspTxNfmFreqBand = options->sbDspTxNfmFreqBand;
    sbDspTxNfmFreqDiviation = options->sbDspTxNfmFreqDiviation;

    // 6, 7.
    const int index = cbSampleRate->currentIndex();
    // An empty combo box reports -1. That, or an entry beyond the list, leaves the member's
    // default rate in force.
    if (index >= 0 && index < kalyx2::sampleRateList.size())
        m_sampleRate = kalyx2::sampleRateList.at(index);
    // A second, atomic copy of the rate, which receiveArrival reads without taking a lock.
    m_deviceRate.store(m_sampleRate, std::memory_order_relaxed);
    m_sampleRateConnection = connect(cbSampleRate, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                                     &DspKalyx2::changedSampleRate);

    // 8.
    void (DspKalyx2::*agcSlots[6])(REAL) = {nullptr,
                                             &DspKalyx2::changedAgcLong,
                                             &DspKalyx2::changedAgcSlow,
                                             &DspKalyx2::changedAgcMed,
                                             &DspKalyx2::changedAgcFast,
                                             &DspKalyx2::changedAgcUser};
    for (int speed = 1; speed <= 5; ++speed) {
        const AgcWidgets& w = m_agcWidgets[speed];
        const auto slot = agcSlots[speed];
        connect(w.attack, spinDouble, this, slot);
        connect(w.decay, spinDouble, this, slot);
        // The slot is captured by value, since the loop variable is gone by the time the signal
        // fires.
        connect(w.hang, spinInt, this, [this, slot](int value) { (this->*slot)(value); });
    }
    // One slot serves all four boxes; it cannot tell from its argument which of them changed.
    for (QSpinBox* taps : {sbDsp39kHzFilterTapsSSB, sbDsp39kHzFilterTapsAM, sbDsp39kHzFilterTapsDIG,
                           sbDsp39kHzFilterTapsCW})
        connect(taps, spinInt, this, &DspKalyx2::changedFilterTaps39kHz);
    connect(sbDspRxNrTaps, spinInt, this, [this](int value) { changedNr(value); });
    connect(sbDspRxNrDelay, spinInt, this, [this](int value) { changedNr(value); });
    connect(sbDspRxNrGain, spinDouble, this, &DspKalyx2::changedNr);
    connect(sbDspRxNrLeak, spinDouble, this, &DspKalyx2::changedNr);
    connect(sbDspRxAnfTaps, spinInt, this, [this](int value) { changedAnf(value); });
    connect(sbDspRxAnfDelay, spinInt, this, [this](int value) { changedAnf(value); });
    connect(sbDspRxAnfGain, spinDouble, this, &DspKalyx2::changedAnf);
    connect(sbDspRxAnfLeak, spinDouble, this, &DspKalyx2::changedAnf);
    connect(sbDspRxNb1Threshold, spinDouble, this, &DspKalyx2::changedNb);
    connect(sbDspRxNb2Threshold, spinDouble, this, &DspKalyx2::changedNb);
    connect(sbDspApfSupression, spinInt, this, &DspKalyx2::onApfGain);
    connect(sbDspApfQuality, spinInt, this, &DspKalyx2::onApfQuality);
    connect(sbDspSsbApfSupression, spinInt, this, &DspKalyx2::onSsbApfGain);
    connect(sbDspSsbApfFreq, spinInt, this, &DspKalyx2::onSsbApfFreq);
    connect(sbDspSsbApfQuality, spinDouble, this, &DspKalyx2::onSsbApfQuality);
    connect(sbDspDseQuality, spinInt, this, &DspKalyx2::onDseTaps);
    connect(chbDspDseSwap, &QAbstractButton::toggled, this, &DspKalyx2::onDseSwap);
    connect(chbDspWfmUsa, &QAbstractButton::toggled, this, &DspKalyx2::onWfmUsa);
    connect(sbDspTxSsbFreqLow, spinInt, this, &DspKalyx2::changedFilterTxSsb);
    connect(sbDspTxSsbFreqHigh, spinInt, this, &DspKalyx2::changedFilterTxSsb);
    connect(sbDspTxDiglFreqLow, spinInt, this, &DspKalyx2::changedFilterTxDigl);
    connect(sbDspTxDiglFreqHigh, spinInt, this, &DspKalyx2::changedFilterTxDigl);
    connect(sbDspTxDiguFreqLow, spinInt, this, &DspKalyx2::changedFilterTxDigu);
    connect(sbDspTxDiguFreqHigh, spinInt, this, &DspKalyx2::changedFilterTxDigu);
    connect(sbDspTxAmDsbFreqBand, spinInt, this, &DspKalyx2::changedFilterTxAm);
    connect(sbDspTxNfmFreqBand, spinInt, this, &DspKalyx2::changedFilterTxNfm);
    connect(sbDspTxNfmFreqDiviation, spinInt, this, &DspKalyx2::changedNfmTxDiviation);
    for (QSpinBox* taps : {sbDspTxFilterTapsSSB, sbDspTxFilterTapsAM, sbDspTxFilterTapsDIG})
        connect(taps, spinInt, this, &DspKalyx2::changedTxFilterTaps);
}

// --- option slots ---------------------------------------------------------------

void DspKalyx2::changedNr(REAL)
{
    // This page reaches at most the first two receivers; further ones keep the values the
    // constructor gave them.
    for (size_t k = 0; k < m_receivers.size() && k < 2; ++k) {
        const Lms now{sbDspRxNrTaps->value(), sbDspRxNrDelay->value(), sbDspRxNrGain->value(), sbDspRxNrLeak->value()};
        const Lms& kept = m_nrParams[k];
        if (kept.taps == now.taps && kept.delay == now.delay && kept.rate == now.rate && kept.leak == now.leak)
            return;
        m_nrParams[k] = now;
        m_receivers[k]->setNrTaps(now.taps);
        m_receivers[k]->setNrDelay(now.delay);
        m_receivers[k]->setNrRate(now.rate);
        m_receivers[k]->setNrLeak(now.leak);
    }
}

void DspKalyx2::changedAnf(REAL)
{
    for (size_t k = 0; k < m_receivers.size() && k < 2; ++k) {
        const Lms now{sbDspRxAnfTaps->value(), sbDspRxAnfDelay->value(), sbDspRxAnfGain->value(),
                      sbDspRxAnfLeak->value()};
        const Lms& kept = m_anfParams[k];
        if (kept.taps == now.taps && kept.delay == now.delay && kept.rate == now.rate && kept.leak == now.leak)
            return;
        // Kept not only for the comparison: Start sends these numbers to the receiver again.
        m_anfParams[k] = now;
        m_receivers[k]->setAnfTaps(now.taps);
        m_receivers[k]->setAnfDelay(now.delay);
        m_receivers[k]->setAnfRate(now.rate);
        m_receivers[k]->setAnfLeak(now.leak);
    }
}

void DspKalyx2::changedNb(REAL)
{
    const double nb1 = sbDspRxNb1Threshold->value();
    const double nb2 = sbDspRxNb2Threshold->value();
    for (auto& blanker : m_noiseBlankers) {
        // The receive path holds the same lock while it runs the blanker, so both thresholds
        // change between two packets and not in the middle of one.
        std::lock_guard<zq::memory::safe_ptr<NoiseBlanker>> lock(blanker);
        blanker.get()->setThresholdNb1(nb1);
        blanker.get()->setThresholdNb2(nb2);
    }
}

void DspKalyx2::onApfGain(int value)
{
    for (auto& receiver : m_receivers)
        receiver->setApfGain(value);
}

void DspKalyx2::onApfQuality(int value)
{
    for (auto& receiver : m_receivers)
        receiver->setApfQuality(value);
}

void DspKalyx2::onSsbApfGain(int value)
{
    for (auto& receiver : m_receivers)
        receiver->setSsbApfGain(value);
}

void DspKalyx2::onSsbApfQuality(REAL value)
{
    for (auto& receiver : m_receivers)
        receiver->setSsbApfQuality(value);
}

void DspKalyx2::onSsbApfFreq(int value)
{
    for (auto& receiver : m_receivers)
        receiver->setSsbApfFreq(value);
}

void DspKalyx2::onDseTaps(int value)
{
    for (auto& receiver : m_receivers)
        receiver->setDseTaps(value);
}

void DspKalyx2::onDseSwap(bool state)
{
    for (auto& receiver : m_receivers)
        receiver->setDseSwap(state);
}

void DspKalyx2::onWfmUsa(bool state)
{
    for (auto& receiver : m_receivers)
        receiver->setWfmUsaRegion(state);
}

void DspKalyx2::onLowlatencyMon(bool state)
{
    m_transmitter->setLowLatencyMon(state);
}

void DspKalyx2::onFftSizeTxAnalyzeSpectrum(int value)
{
    // Uses the window the constructor chose, so a new length from the analyser changes the
    // resolution and nothing else about the weighting.
    m_txAnalyzeSpectrum->init(value, Window::BLACKMAN_NUTTALL);
}

// A receiver's report goes on with the receiver's index; a call without a
// receiver as its sender hands on nothing.
void DspKalyx2::setDBmMeter(uint channel, REAL value)
{
    const QObject* from = sender();
    if (from == nullptr)
        return;
    for (size_t i = 0; i < m_receivers.size(); ++i) {
        if (from == m_receivers[i].get())
            emit dBmMeter(static_cast<uint>(i), channel, value);
    }
}

void DspKalyx2::setAdcMeter(uint channel, REAL i, REAL q)
{
    const QObject* from = sender();
    if (from == nullptr)
        return;
    for (size_t k = 0; k < m_receivers.size(); ++k) {
        if (from == m_receivers[k].get())
            emit adcMeter(static_cast<uint>(k), channel, i, q);
    }
}

// A direct call has no sender; the cast then yields null and nothing is emitted.
void DspKalyx2::onWfmStereo(bool state)
{
    auto* receiver = qobject_cast<tarvReceiverKalyx2*>(sender());
    if (receiver == nullptr)
        return;
    for (size_t i = 0; i < m_receivers.size(); ++i) {
        if (m_receivers[i].get() == receiver) {
            emit wfmStereo(static_cast<uint>(i), state);
            return;
        }
    }
}

void DspKalyx2::onReadTxAnalyzeSpectrum()
{
    // A task-pool worker, right after the analyser spectrum finished.
    m_txAnalyzeSpectrum->getSpectrum(m_txAnalyzeSpectrumLine, m_txAnalyzeWaterfallLine);
    // The two line vectors are members and are reused from one call to the next. Calls coming
    // through the link are serialised by its mutex, so they do not overwrite each other's lines.
    m_analyzer.writeTxSpectrum(m_txAnalyzeSpectrumLine);
}

// --- run-time paths ---------------------------------------------------------

void DspKalyx2::Start(bool start)
{
    // A repeated call with the same state has no effect, so a second start does not clear audio
    // that is already flowing.
    if (m_started == start)
        return;
    m_started = start;
    runMicMeterTimer(start);
    // Stopping only silences the outputs and halts the receivers. Rings and filters keep their
    // contents until the next start clears them.
    if (!start) {
        m_bandScopeSpectrum->setSendSpectrum(false);
        for (auto& spectrum : m_rxSpectra)
            spectrum->setSendSpectrum(false);
        for (auto& spectrum : m_txSpectra)
            spectrum->setSendSpectrum(false);
        for (auto& receiver : m_receivers)
            receiver->Stop();
        return;
    }

    m_analyzer.setTxSampleRate(internalRate);
    // mixOut replaces this many mixed blocks with silence, which hides what the chain produces
    // while it settles.
    m_muteBlocks = startMuteBlocks;
    clearRx();
    clearTx();
    clearSoundCard();
    clearSpectrum(false);
    m_txOnlyMic = 0;
    m_bandScopeSpectrum->setSendSpectrum(m_bandscopeEnable);
    for (auto& spectrum : m_rxSpectra) {
        // Initialised again on each start, so the current FFT length and averaging settings take
        // effect even if they changed while the engine was stopped.
        spectrum->init(m_fftSize, Window::BLACKMAN_NUTTALL);
        spectrum->setAverSpectrNum(m_averSpectrNum);
        spectrum->setAverSpectrType(m_averSpectrType);
        spectrum->setSendSpectrum(true);
    }
    for (size_t i = 0; i < m_txSpectra.size(); ++i) {
        m_txSpectra[i]->init(m_fftSize, Window::BLACKMAN_NUTTALL);
        m_txSpectra[i]->setAverSpectrNum(m_averSpectrNum);
        m_txSpectra[i]->setAverSpectrType(m_averSpectrType);
        updateTxSpectrumSend(static_cast<unsigned int>(i));
    }
    for (size_t i = 0; i < m_receivers.size(); ++i) {
        // Held from the rate to the last ANF setting, so another thread using this lock cannot get
        // in between the steps of the restart.
        std::lock_guard<zq::memory::safe_ptr<tarvReceiverKalyx2>> lock(m_receivers[i]);
        tarvReceiverKalyx2* receiver = m_receivers[i].get();
        receiver->setSampleRate(m_sampleRate);
        receiver->Start();
        receiver->setAnfTaps(m_anfParams[i].taps);
        receiver->setAnfDelay(m_anfParams[i].delay);
        receiver->setAnfRate(m_anfParams[i].rate);
        receiver->setAnfLeak(m_anfParams[i].leak);
        receiver->setEnableAnf(m_anfEnable[i]);
    }
    // Audio left over from the last run would be mixed into the new one. Emptying all rings
    // together also lets the receivers start level with each other.
    for (auto& ring : m_audioRings)
        ring->clear();
    MicrophoneKalyx2::instance()->reset();
}

bool DspKalyx2::micMeterTicking() const
{
    return m_micMeterTimer->isActive();
}

void DspKalyx2::runMicMeterTimer(bool on)
{
    // Cleared for stopping as well: with the flag down, a late microphone reading does not find a
    // resting timer and so does not start it again.
    m_micMeterResting.store(false);
    if (QThread::currentThread() == m_micMeterTimer->thread()) {
        if (on)
            m_micMeterTimer->start();
        else
            m_micMeterTimer->stop();
        return;
    }
    // A QTimer may be started and stopped only from its own thread, so other callers post the call
    // to that thread's event loop.
    QMetaObject::invokeMethod(m_micMeterTimer, on ? "start" : "stop", Qt::QueuedConnection);
}

void DspKalyx2::postSpectrum(const zq::memory::safe_ptr<PanSpectrumKalyx2>& spectrum)
{
    // The job keeps the object alive through its copy of the holder but does
    // not take the holder's lock: the spectrum serialises its own jobs, and
    // addBuffer (under the holder's lock) must never wait for a transform.
    // A full queue drops the job and counts it; the next interval posts again.
    auto held = spectrum;
    if (!m_pool.tryPost([held] { held.get()->process(); }))
        ++m_droppedSpectra;
}

// Feeds one set of packets through the engine and then fetches one block of mixed audio, whose
// length the caller sets through the size of audio. Audio mixed in this very call can already be
// part of it. A null rx skips the processing and only fetches.
bool DspKalyx2::processRx(QVector<COMPLEX>* rx, QVector<COMPLEX>& audio, unsigned int, unsigned int count)
{
    if (m_testRxDelayUs != 0)
        std::this_thread::sleep_for(std::chrono::microseconds(m_testRxDelayUs));
    if (rx != nullptr)
        onRxProcess(rx, static_cast<int>(std::min<unsigned int>(count, receiverCount())));
    const int wanted = audio.size();
    // Takes a whole block or nothing: with too little stored the ring is left as it is, audio is
    // not written, and the samples wait for the next call.
    if (wanted < 1 || m_deviceAudioRing->stored() < static_cast<unsigned>(wanted))
        return false;
    return m_deviceAudioRing->read(audio.data(), wanted);
}

// Cleans, distributes and demodulates one packet per receiver, then mixes whatever audio all of
// them have ready. The vectors in rx are changed on the way: the cleaning works in place, and
// mixOut later uses them as scratch space.
void DspKalyx2::onRxProcess(QVector<COMPLEX>* rx, int rxs)
{
    if (rx == nullptr || rxs <= 0)
        return;
    // A set naming more receivers than the engine has runs the engine's own.
    const unsigned int count = std::min(static_cast<unsigned int>(rxs), receiverCount());
    const int n = rx[0].size();
    // The first receiver's size sets the packet length for all. The upper limit protects
    // m_audioBlock, which holds ringSize samples.
    if (n < static_cast<int>(packetLength) || n > static_cast<int>(ringSize))
        return;
    for (unsigned int i = 0; i < count; ++i) {
        if (rx[i].size() < n)
            return; // a malformed set: every receiver needs a whole packet
    }

    // The blankers and notches first, two receivers' side by side: each
    // blanker's and notch's recursion then overlaps the other receiver's.
    unsigned int cleaned = 0;
    // Three receivers run as the pair 0 and 1, and the loop below takes number 2 alone. In either
    // case the blanker comes before the notch.
    for (; cleaned + 2 <= count; cleaned += 2) {
        const unsigned int a = cleaned, b = cleaned + 1;
        {
            using Held = std::lock_guard<zq::memory::safe_ptr<NoiseBlanker>>;
            // The lower index is locked first here and for the notches. The inner block releases
            // the blankers before the notch work begins.
            const Held lockA(m_noiseBlankers[a]), lockB(m_noiseBlankers[b]);
            NoiseBlanker::processPair(*m_noiseBlankers[a].get(), rx[a].data(), *m_noiseBlankers[b].get(),
                                      rx[b].data(), n);
        }
        using Held = std::lock_guard<zq::memory::safe_ptr<IQNotchFilter>>;
        const Held lockA(m_iqNotchFilters[a]), lockB(m_iqNotchFilters[b]);
        IQNotchFilter::processPair(*m_iqNotchFilters[a].get(), rx[a].data(), *m_iqNotchFilters[b].get(),
                                   rx[b].data(), n);
    }
    for (; cleaned < count; ++cleaned) {
        m_noiseBlankers[cleaned]->process(rx[cleaned].data(), n);
        m_iqNotchFilters[cleaned]->process(rx[cleaned].data(), n);
    }

    // Asked once per packet, so the receivers of one packet are treated alike even if the display
    // changes meanwhile.
    const bool spectraShown = receiveSpectraShown();
    for (unsigned int i = 0; i < count; ++i) {
        COMPLEX* block = rx[i].data();
        // The server and the I/Q ring receive the signal after blanker and notch but before the
        // receiver's own processing.
        if (m_iqServer)
            m_iqServer->writeIQ(i, block, static_cast<uint>(n));
        // Without room for all of it the packet is dropped whole, so a slow reader finds gaps of
        // complete packets and no cut ones.
        if (m_iqRings[i]->space() >= static_cast<unsigned>(n))
            m_iqRings[i]->write(block, n);
        if (spectraShown && m_rxSpectra[i]->addBuffer(block, n))
            postSpectrum(m_rxSpectra[i]);
        // The receiver's thread hands back the audio of the packet before;
        // one that finished late (after the next packet came) has two
        // packets' audio waiting by then. Both are taken, so a late pass
        // does not leave the receive audio a packet later for good (each
        // one did, and the sound card's follower saw it as a slow radio).
        const auto taken = [&](bool first) {
            // The first pass hands in the new packet and may collect audio; later passes hand in
            // null and only collect.
            if (first)
                return m_receivers[i]->process(block, m_audioBlock.data(), n);
            // A further pass needs a full packet ready in the receiver and room for it in the
            // ring; otherwise the rest waits for the next packet.
            return m_receivers[i]->available() >= static_cast<unsigned>(n)
                && m_audioRings[i]->stored() + static_cast<unsigned>(n) <= m_audioRings[i]->capacity
                && m_receivers[i]->process(nullptr, m_audioBlock.data(), n);
        };
        // With one packet waiting the body runs once, with two it runs twice. When the first pass
        // yields nothing, it does not run at all.
        for (bool first = true; taken(first); first = false) {
            // The list of recorders can be shorter than the number of receivers, and an entry can
            // be empty.
            voiceRecorder* voice = i < m_voices.size() ? m_voices[i].get() : nullptr;
            if (voice && voice->isPlay() && !(m_txMode && m_activeTransmitter == i)) {
                // A local play: the message takes the place of this
                // transceiver's receive audio, paced by it, at the level it
                // was recorded from (the inverse of the recording gain).
                // While this transceiver transmits, the transmit path plays
                // it instead.
                COMPLEX* audio = m_audioBlock.data();
                voice->process(audio, static_cast<unsigned int>(n), false);
                // A sample heard at 0.5 is recorded as 0.95, and 0.95 / 1.9 brings it back to 0.5.
                for (int k = 0; k < n; ++k)
                    audio[k] = COMPLEX{audio[k].re / voiceRecordGain, audio[k].im / voiceRecordGain};
            } else if (voice && voice->isRec()) {
                // The message is recorded at 1.9 times the heard level; the
                // recorder keeps a mono copy, the heard audio stays stereo.
                COMPLEX* audio = m_audioBlock.data();
                for (int k = 0; k < n; ++k)
                    audio[k] = COMPLEX{audio[k].re * voiceRecordGain, audio[k].im * voiceRecordGain};
                voice->process(audio, static_cast<unsigned int>(n), false);
                // The gain was meant for the recorder only; without this step the listener would
                // hear a jump in level while recording.
                for (int k = 0; k < n; ++k)
                    audio[k] = COMPLEX{audio[k].re / voiceRecordGain, audio[k].im / voiceRecordGain};
            }
            m_audioRings[i]->write(m_audioBlock.data(), static_cast<unsigned>(n));
        }
    }

    // The receivers' audio, a packet's length at a time (the length of the
    // scratch vectors), until one of them has no more.
    for (;;) {
        // The same number is taken from each ring, which keeps the receivers aligned in time. With
        // n = 512 and rings holding 1024 and 512, one round of 512 is mixed; the second ring is
        // then empty, and the other 512 stay for the next packet.
        unsigned m = static_cast<unsigned>(n);
        for (unsigned int i = 0; i < count; ++i)
            m = std::min(m, m_audioRings[i]->stored());
        if (m == 0)
            return;
        mixOut(rx, m, count);
    }
}

// Mixes m samples of each receiver and hands them to the outputs. The caller guarantees that the
// rings hold m samples and that m does not exceed the vectors in rx, which are overwritten here.
void DspKalyx2::mixOut(QVector<COMPLEX>* rx, unsigned m, unsigned int count)
{
    for (unsigned int i = 0; i < count; ++i)
        m_audioRings[i]->read(rx[i].data(), m);

    m_mixer->process(rx, m_audioBlock.data(), m, count);
    m_receiveAudioSamples.fetch_add(m, std::memory_order_relaxed);
    // Silence replaces the samples but not the block, so the outputs keep their timing. The count
    // goes down per mixed block, and one packet can bring more than one.
    if (m_muteBlocks > 0) {
        std::fill(m_audioBlock.begin(), m_audioBlock.begin() + m, COMPLEX{0.0, 0.0});
        --m_muteBlocks;
    }
    for (unsigned k = 0; k < m; ++k)
        m_audioBlock[k] = COMPLEX{m_audioBlock[k].re * mixLevel, m_audioBlock[k].im * mixLevel};
    // A full ring loses the whole block. The two resamplers below get it regardless, so a stalled
    // reader of this ring does not disturb them.
    if (m_deviceAudioRing->space() >= m)
        m_deviceAudioRing->write(m_audioBlock.data(), static_cast<int>(m));

    // Towards the PC sound card and the bridge audio server, each while open.
    if (m_soundCardResampler->isOpen())
        m_soundCardResampler->write(m_audioBlock.data(), static_cast<int>(m));
    if (m_audioServerResampler->isOpen())
        m_audioServerResampler->write(m_audioBlock.data(), static_cast<int>(m));
}

void DspKalyx2::processBs(QVector<COMPLEX>& frame)
{
    if (frame.isEmpty())
        return;
    if (m_zone & 1) {
        for (auto& s : frame)
            s = COMPLEX{s.im, s.re};
    }
    if (m_bandScopeSpectrum->addBuffer(frame.constData(), frame.size()))
        postSpectrum(m_bandScopeSpectrum);
}

void DspKalyx2::receiveArrival(double seconds, quint64 packets, unsigned int channels)
{
    // Expected packets per second, at 200 samples per packet and channel: 39062.5 Hz with two
    // channels gives 390.625. A channel count of 0 is taken as 1.
    const double nominal = m_deviceRate.load(std::memory_order_relaxed) / 200.0 * std::max(1u, channels);
    // The nominal rate is passed on only when it changes, so the measurement is not disturbed by
    // repeated calls with the same settings.
    if (nominal != m_arrivalNominal) {
        m_arrivalNominal = nominal;
        m_arrivalClock.setNominal(nominal);
    }
    m_arrivalClock.add(seconds, double(packets));
    m_radioClockUncertainty.store(m_arrivalClock.uncertainty(), std::memory_order_relaxed);
    // NaN stands for "not measured yet"; soundCardIO tests for it and then lets its follower work
    // without a measured clock.
    m_radioClock.store(m_arrivalClock.ready() ? m_arrivalClock.rate() : std::numeric_limits<double>::quiet_NaN(),
                       std::memory_order_relaxed);
}

void DspKalyx2::clearBandScope()
{
    m_bandScopeSpectrum->clear();
}

// An unknown index gives false and leaves both vectors as they were, so the caller must look at
// the result before drawing.
bool DspKalyx2::readSpectrum(unsigned int receiver, std::vector<float>& first, std::vector<float>& second)
{
    if (receiver >= m_rxSpectra.size())
        return false;
    m_rxSpectra[receiver]->getSpectrum(first, second);
    return true;
}

bool DspKalyx2::readTxSpectrum(unsigned int transceiver, std::vector<float>& first, std::vector<float>& second)
{
    if (transceiver >= m_txSpectra.size())
        return false;
    m_txSpectra[transceiver]->getSpectrum(first, second);
    return true;
}

void DspKalyx2::readBandScopeSpectrum(std::vector<float>& first, std::vector<float>& second)
{
    m_bandScopeSpectrum->getSpectrum(first, second);
}

// An index beyond the end gives an empty holder, which the caller has to check. The accessors
// below do the same.
zq::memory::safe_ptr<tarvReceiverKalyx2> DspKalyx2::receiver(unsigned int index) const
{
    return index < m_receivers.size() ? m_receivers[index] : zq::memory::safe_ptr<tarvReceiverKalyx2>();
}

zq::memory::safe_ptr<IQNotchFilter> DspKalyx2::notchFilter(unsigned int index) const
{
    return index < m_iqNotchFilters.size() ? m_iqNotchFilters[index] : zq::memory::safe_ptr<IQNotchFilter>();
}

zq::memory::safe_ptr<NoiseBlanker> DspKalyx2::noiseBlanker(unsigned int index) const
{
    return index < m_noiseBlankers.size() ? m_noiseBlankers[index] : zq::memory::safe_ptr<NoiseBlanker>();
}

zq::memory::safe_ptr<PanSpectrumKalyx2> DspKalyx2::rxSpectrumObject(unsigned int index) const
{
    return index < m_rxSpectra.size() ? m_rxSpectra[index] : zq::memory::safe_ptr<PanSpectrumKalyx2>();
}

zq::memory::safe_ptr<PanSpectrumKalyx2> DspKalyx2::txSpectrumObject(unsigned int index) const
{
    return index < m_txSpectra.size() ? m_txSpectra[index] : zq::memory::safe_ptr<PanSpectrumKalyx2>();
}

// Offers the rings of the first two receivers only, even if there are more. The engine keeps
// ownership, so the pointer must not be used after the engine is gone.
CircularBuffer<COMPLEX>* DspKalyx2::getIqRingBuffer(unsigned int receiver)
{
    return receiver < m_iqRings.size() && receiver < 2 ? m_iqRings[receiver].get() : nullptr;
}

unsigned DspKalyx2::deviceAudioStored() const
{
    return m_deviceAudioRing->stored();
}

unsigned DspKalyx2::audioRingStored(unsigned int receiver) const
{
    return receiver < m_audioRings.size() ? m_audioRings[receiver]->stored() : 0u;
}

// Body of the sound card's callback: it takes the microphone samples first and then fills the
// output. Both halves share m_soundCardBlock as scratch space. The return is true on each path;
// what cannot be played becomes silence.
bool DspKalyx2::soundCardIO(std::vector<float>& in, std::vector<float>& out, unsigned long inChannels,
                            unsigned long outChannels)
{
    if (!m_started) {
        std::fill(out.begin(), out.end(), 0.0f);
        return true;
    }
    if (inChannels > 0) {
        const size_t frames = in.size() / inChannels;
        // Staying within the reserved capacity means that the resize does not allocate. A longer
        // input block is left out.
        if (frames > 0 && frames <= m_soundCardBlock.capacity()) {
            m_soundCardBlock.resize(frames);
            for (size_t j = 0; j < frames; ++j) {
                // A mono input fills the real part and leaves the imaginary part 0; with two or
                // more channels the first two are used.
                m_soundCardBlock[j] = inChannels == 1 ? COMPLEX{in[j], 0.0}
                                                      : COMPLEX{in[j * inChannels], in[j * inChannels + 1]};
            }
            auto* microphone = MicrophoneKalyx2::instance();
            // Only the selected source may write, so the card's input does not mix with another
            // microphone.
            if (microphone->microphone() == MicrophoneKalyx2::MicPC)
                microphone->write(m_soundCardBlock);
        }
    }
    if (outChannels == 0)
        return true;
    const size_t frames = out.size() / outChannels;
    const auto ring = m_soundCardResampler->buffer();
    // Cleared before the early exits below, so they leave silence. Channels beyond the second stay
    // at zero as well.
    std::fill(out.begin(), out.end(), 0.0f);
    if (frames == 0 || frames > m_soundCardBlock.capacity())
        return true;
    m_soundCardBlock.resize(frames);
    // Other threads only raise the flag; the reader itself is cleared here, on the callback's
    // thread, between two reads. The exchange makes one request count once.
    if (m_soundCardNewSource.exchange(false))
        m_soundCardReader->clear();
    // The radio's clock against the card's, both measured against this
    // host's: the bounds of the follower's ratio.
    if (m_outputRate != m_cardClockNominal) {
        m_cardClockNominal = m_outputRate;
        m_cardClock.setNominal(m_outputRate);
    }
    m_cardClock.add(std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(),
                    m_cardFrames);
    // Added after the measurement, so the time just taken is paired with the frames handled before
    // this block.
    m_cardFrames += double(frames);
    // Until the card's clock is measured (its first seconds), it is taken
    // to be the host's within a crystal's tolerance.
    const double radio = m_radioClock.load(std::memory_order_relaxed);
    if (std::isfinite(radio)) {
        const bool card = m_cardClock.ready();
        // Both rates are relative to their nominal values: 1.0001 for the radio and 0.9999 for the
        // card give a ratio of about 1.0002. The uncertainties add as squares, so 3e-5 and 1e-4
        // make about 1.04e-4.
        m_soundCardReader->setMeasuredClock(radio / (card ? m_cardClock.rate() : 1.0),
                                            std::hypot(m_radioClockUncertainty.load(std::memory_order_relaxed),
                                                       card ? m_cardClock.uncertainty() : cardClockTolerance));
    } else {
        m_soundCardReader->setMeasuredClock(std::numeric_limits<double>::quiet_NaN(), 0.0);
    }
    // The radio's clock against the card's: the reader resamples at the
    // ratio that keeps the audio waiting at its target.
    const double upstream = m_soundCardResampler->input().stored() * m_outputRate / m_internalRate;
    const bool played = m_soundCardReader->read(*ring, upstream, m_soundCardBlock.data(), frames);
    // The reader belongs to this callback. These atomics are copies for other threads; the report
    // timer reads the last two.
    m_soundCardRatio.store(m_soundCardReader->ratio(), std::memory_order_relaxed);
    m_soundCardSmoothed.store(m_soundCardReader->controller().smoothedFill(), std::memory_order_relaxed);
    m_soundCardTarget.store(m_soundCardReader->target(), std::memory_order_relaxed);
    m_soundCardResets.store(m_soundCardReader->resets(), std::memory_order_relaxed);
    m_soundCardCaughtDrift.store(m_soundCardReader->controller().caughtDrift(), std::memory_order_relaxed);
    m_soundCardCatches.store(m_soundCardReader->controller().catches(), std::memory_order_relaxed);
    if (!played)
        return true;
    for (size_t j = 0; j < frames; ++j) {
        // A mono output gets the real part alone; the two parts are not summed.
        out[j * outChannels] = static_cast<float>(m_soundCardBlock[j].re * soundCardLevel);
        if (outChannels > 1)
            out[j * outChannels + 1] = static_cast<float>(m_soundCardBlock[j].im * soundCardLevel);
    }
    return true;
}

void DspKalyx2::soundCardOpen()
{
    if (m_soundCardResampler->isOpen())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_soundCardResampler->open();
    // Raised after opening, so the next callback starts the reader afresh instead of continuing
    // from the fill level of the earlier session.
    m_soundCardNewSource = true;
}

void DspKalyx2::soundCardClose()
{
    if (!m_soundCardResampler->isOpen())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_soundCardResampler->close();
}

// Does the work of soundCardOpen and soundCardClose from one switch. A request for the present
// state returns before the lock and so does not restart the reader.
void DspKalyx2::setScEnable(bool state)
{
    if (state == m_soundCardResampler->isOpen())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (state) {
        m_soundCardResampler->open();
        m_soundCardNewSource = true;
    } else
        m_soundCardResampler->close();
}

void DspKalyx2::clearSoundCard()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The reader's measurements belong to the audio thrown away here, hence the flag on the next
    // line, which makes the callback reset it too.
    m_soundCardResampler->clear();
    m_soundCardNewSource = true;
}
