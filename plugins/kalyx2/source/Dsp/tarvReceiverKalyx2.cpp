/*
 * Turns blocks of IQ samples into stereo audio for two receive channels on a worker thread of its
 * own. The feeding side calls process(), which takes finished audio from the output ring, writes
 * IQ to the input ring and wakes the thread; run() then holds the pass lock while dspProcess()
 * tunes, filters, demodulates, levels and mixes a block. Setters that touch filters take the same
 * lock, so a design changes between passes, while volume, balance and mute go through atomics.
 * Resampler threads carry audio to the callbacks vacIO() and lineOutIO(). Meter values reach the
 * signals through a small locked record.
 */
#include "tarvReceiverKalyx2.h"

#include "Anf.h"
#include "AudioServerAbstract.h"
#include "BiQuadFilter.h"
#include "CircularBuffer.h"
#include "DecimatingFir.h"
#include "DemodSAM.h"
#include "FastFirWFM.h"
#include "FmDecoder.h"
#include "Ks_Binaural.h"
#include "Nr.h"
#include "ParametricEqualizer.h"
#include "SensorsAbstract.h"
#include "SqelchCTCSS.h"
#include "SurrounfCW.h"
#include "Vector.h"
#include "tarvDemodAM.h"
#include "tarvDemodCW.h"
#include "tarvDemodNFM.h"
#include "tarvResamplerThread.h"
#include "tarvRxMeter.h"
#include "tarvSql.h"

#include <QTimerEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

constexpr int packet = 200;                              // IQ samples per receive packet
constexpr unsigned decimationTaps = 1500;
// The cable's receive ring and the audio its callback keeps waiting there
// (64 ms, as for the sound card).
constexpr unsigned vacRingSize = 16384;
// At 48000 Hz the cushion is lround(0.064 * 48000) = 3072 samples, and at 192000 Hz it is 12288,
// which still fits the ring of 16384.
unsigned vacCushion(double rate)
{
    return static_cast<unsigned>(std::lround(0.064 * rate));
}

using M = DeviceFunctionsAbstract;

// Single-precision fuzzy equality, as Qt's qFuzzyCompare(float, float).
bool fuzzyEqual(float a, float b)
{
    // The tolerance is relative: near 1.0 a difference of about 0.00001 still counts as equal. If
    // either value is 0 the right side is 0, so only an exact match passes; volumeProcess() snaps
    // tiny gains to 0 for that reason.
    return std::fabs(a - b) * 100000.0f <= std::min(std::fabs(a), std::fabs(b));
}

bool finite(const COMPLEX& s)
{
    return std::isfinite(s.re) && std::isfinite(s.im);
}

} // namespace

// The pass lock taken by a setting. The thread gives the lock up between two
// passes while a setting waits for it, so a busy receiver never starves the
// GUI thread's settings.
class tarvReceiverKalyx2::SettingLock
{
public:
    // The lock is a plain std::mutex and not recursive. A method that holds a SettingLock must not
    // call another one that takes it; helpers such as clearLocked(), designCwApf() and
    // buildFmDecoder() therefore take no lock and rely on their caller.
    explicit SettingLock(const tarvReceiverKalyx2& rx) : m_rx(rx)
    {
        // The count goes up before the lock is asked for, so run() can see that a setting is
        // blocked, and goes down only once the lock is held. Counting after lock() would leave the
        // thread unaware of the wait.
        m_rx.m_settingsWaiting.fetch_add(1);
        m_rx.m_mutex.lock();
        m_rx.m_settingsWaiting.fetch_sub(1);
    }
    ~SettingLock() { m_rx.m_mutex.unlock(); }
    SettingLock(const SettingLock&) = delete;
    SettingLock& operator=(const SettingLock&) = delete;

private:
    const tarvReceiverKalyx2& m_rx;
};

tarvReceiverKalyx2::tarvReceiverKalyx2(unsigned int id, QObject* parent)
    : QThread(parent)
    , m_id(id)
    , m_wfmFilter(std::make_unique<FastFirWFM>())
    , m_bufferA(bufferSize)
    , m_bufferB(bufferSize)
    , m_input(std::make_unique<CircularBuffer<COMPLEX>>(bufferSize))
    , m_output(std::make_unique<CircularBuffer<COMPLEX>>(bufferSize))
    , m_vacRxResampler(std::make_unique<tarvResamplerThread>())
    , m_vacTxResampler(std::make_unique<tarvResamplerThread>())
    , m_vacReader(m_vacRate, vacCushion(m_vacRate))
    , m_lineoutResampler(std::make_unique<tarvResamplerThread>())
    , m_lineoutMonitorResampler(std::make_shared<tarvResamplerThread>())
{
    // The first loop creates the blocks of both channels and the later one sets them up, so the
    // design helpers further down find every object they loop over.
    for (int ch = 0; ch < 2; ++ch) {
        m_mute[ch] = false;
        m_volume[ch] = 1.0f;
        m_balanceLeft[ch] = 1.0f;
        m_balanceRight[ch] = 1.0f;
        m_decimationFilter[ch] = std::make_unique<DecimatingFir>();
        m_bandFilter[ch] = std::make_unique<FastFirWFM>();
        m_rxMeter[ch] = std::make_unique<tarvRxMeter>();
        m_anf[ch] = std::make_unique<Anf>();
        m_nr[ch] = std::make_unique<Nr>();
        m_demodAm[ch] = std::make_unique<tarvDemodAM>();
        m_demodNfm[ch] = std::make_unique<tarvDemodNFM>();
        m_demodSam[ch] = std::make_unique<DemodSAM>();
        m_demodCw[ch] = std::make_unique<tarvDemodCW>();
        m_equalizer[ch] = std::make_unique<ParametricEqualizer>();
        m_sql[ch] = std::make_unique<tarvSql>();
        m_ctcss[ch] = std::make_unique<SqelchCTCSS>();
        m_cwApf[ch] = std::make_unique<BiQuadFilter>();
        m_surroundCw[ch] = std::make_unique<SurrounfCW>();
        m_ssbApf[ch] = std::make_unique<BiQuadFilter>();
        m_binaural[ch] = std::make_unique<Kestrova::CppDsp::Ks_Binaural<double>>();
        m_nco[ch].twoTones = true;
    }
    // Room for callbacks of up to 4096 frames is taken here, so the resize() calls in vacIO() and
    // lineOutIO() need no memory allocation in the audio callback up to that size.
    m_vacWork.reserve(4096);
    m_lineoutWork.reserve(4096);
    m_lineoutMonitorWork.reserve(4096);

    for (int ch = 0; ch < 2; ++ch) {
        m_drmShift[ch].setShift(5200.0, internalRate);
        m_bandFilter[ch]->init(m_filterLow / internalRate, m_filterHigh / internalRate, m_bandFilterTaps);
        m_binaural[ch]->setSampleRate(internalRate);
        m_binaural[ch]->setDelay(10.0);
        m_binaural[ch]->setEnabled(false);
        auto& agc = m_agc[ch];
        agc.setEnabled(true);
        agc.setSampleRate(internalRate);
        agc.setAttack(2.2);
        agc.setDecay(700.0);
        agc.setHang(700);
        agc.setTarget(-3.0);
        agc.setMaxGain(120.0);
        agc.setMinGain(-20.0);
        agc.setFixedGain(120.0);
        m_equalizer[ch]->setSampleRate(internalRate);
        m_demodAm[ch]->setSampleRate(internalRate);
        m_demodNfm[ch]->setSampleRate(internalRate);
        m_demodSam[ch]->init(internalRate);
        m_surroundCw[ch]->setSampleRate(internalRate);
        m_demodCw[ch]->setToneFreq(m_cwPitch / internalRate);
        m_surroundCw[ch]->setPitch(m_cwPitch);
    }
    // This filter runs before any rate reduction, so its edges are divided by the input rate,
    // unlike those of m_bandFilter, which are divided by internalRate.
    m_wfmFilter->init(m_filterLow / m_inputRate, m_filterHigh / m_inputRate, m_bandFilterTaps);
    designSsbApf();
    recomputeApfQ();
    designCwApf();
    // A decoder has to exist from here on: setWfmStereo() and the pass use m_fmDecoder without a
    // null test.
    buildFmDecoder();
    m_lineoutMonitorResampler->init(internalRate, m_lineoutRate);
    m_lineoutResampler->init(internalRate, m_lineoutRate);
    m_vacRxResampler->init(internalRate, m_vacRate);
    m_vacTxResampler->init(m_vacRate, internalRate);
    // Room for the cable's cushion and for the burst a receiver or
    // resampler thread that the machine held up delivers (at 48000 Hz about
    // 340 ms, as the sound card's).
    m_vacRxResampler->buffer()->resize(vacRingSize);
}

tarvReceiverKalyx2::~tarvReceiverKalyx2()
{
    // The thread has to end first. A pass still running would write to resamplers that are being
    // closed, and a QThread must not be destroyed while it runs.
    Stop();
    m_vacRxResampler->close();
    m_vacTxResampler->close();
    m_lineoutResampler->close();
    m_lineoutMonitorResampler->close();
}

// --- thread and hand-over ------------------------------------------------------

void tarvReceiverKalyx2::Start()
{
    if (m_running.load())
        return;
    // clear() takes the pass lock itself and empties the rings, so the first pass does not play
    // audio or IQ left over from an earlier run.
    clear();
    // Set before the first process(): a packet handed in while the thread
    // is still starting counts as a wake-up.
    m_served = m_wakeUps.load();
    m_answered = m_served;
    // The flag is set before start(), because run() tests it as its loop condition and would
    // otherwise return at once.
    m_running = true;
    start(QThread::InheritPriority);
}

void tarvReceiverKalyx2::Stop()
{
    if (!m_running.load())
        return;
    {
        // The flag falls under the pass lock, so the thread is either asleep or between two passes
        // at that moment. The wake-up then gets it out of a sleep that has no time limit.
        const SettingLock lock(*this);
        m_running = false;
        m_wake.wakeAlways();
    }
    // The wait comes after the SettingLock has ended: run() must get the mutex back to leave its
    // sleep, so waiting with the lock held would deadlock.
    wait();
}

void tarvReceiverKalyx2::run()
{
    // The thread owns the pass lock for the whole loop apart from the sleep and the short gaps
    // given to settings. That is why dspProcess() reads setting fields without locking.
    std::unique_lock<std::mutex> lock(m_mutex);
    while (m_running.load()) {
        // A wake-up sent while a pass ran is kept, so no packet's worth of
        // audio waits for the next packet. Otherwise the thread sleeps on
        // the wake word without the pass lock; process() takes no lock (the
        // receive worker never waits for the thread). No wake-up is lost, so
        // it sleeps without a time limit (no timer armed at every sleep).
        const auto woken = [&] { return !m_running.load() || m_wakeUps.load() != m_served; };
        // A false result runs no pass and goes back to the test of m_running, which is also the
        // way out after Stop().
        if (!m_wake.sleepUnless(woken, lock, tp::futex::noTimeLimit))
            continue;
        // The counter is read before the pass, not after it. If it reads 7 here and process()
        // raises it to 8 during the pass, the next round finds 8 != 7 and runs again without
        // sleeping. Several wake-ups in one pass merge into one further pass.
        m_served = m_wakeUps.load();
        dspProcess();
        m_passes.fetch_add(1);
        // Unlike m_served, this moves on only when the pass is done, so it marks the last wake-up
        // whose pass has finished.
        m_answered = m_served;
        // Let waiting settings in before the next pass.
        for (int tries = 0; tries < 100 && m_settingsWaiting.load() > 0; ++tries) {
            // A setting blocked in lock() gets its chance during these 20 microseconds. The limit
            // of 100 tries bounds the gap to nominally 2 ms, so a stream of settings cannot hold
            // up the audio for good.
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::microseconds(20));
            lock.lock();
        }
    }
}

// The result is true only when `out` received n samples from the output ring; the ring is never
// read for part of a block. With n below 1, a null `out` or too little audio stored it is false,
// and the new IQ is still handed in.
bool tarvReceiverKalyx2::process(COMPLEX* in, COMPLEX* out, int n)
{
    if (!m_running.load())
        return false;
    // The audio handed back is taken before this packet wakes the thread:
    // otherwise a pass that finished between the wake-up and the read would
    // hand its audio back with this very packet now and then, and with the
    // next one at other times.
    const bool answered = n >= 1 && out != nullptr && m_output->stored() >= static_cast<unsigned>(n)
                          && m_output->read(out, n);
    // A packet goes in whole or not at all: if the ring lacks room for n samples, the packet is
    // dropped and the caller is not held up.
    if (n >= 1 && static_cast<unsigned>(n) <= m_input->space())
        m_input->write(in, n); // a null `in` only takes audio
    // One pass is worth waking for when it yields a packet of audio. With a decimation of 4 that
    // takes 4 * 200 = 800 input samples, which come out as 200. Until then packets just gather in
    // the ring.
    if (m_input->stored() >= static_cast<unsigned>(m_decimation.load() * packet)) {
        m_wakeUps.fetch_add(1);
        m_wake.wake();
    }
    return answered;
}

unsigned int tarvReceiverKalyx2::available() const
{
    return m_output->stored();
}

unsigned int tarvReceiverKalyx2::waiting() const
{
    return m_input->stored();
}

void tarvReceiverKalyx2::clear()
{
    const SettingLock lock(*this);
    clearLocked();
}

// The caller holds the pass lock, as the filters cleared here are the ones a pass works in.
void tarvReceiverKalyx2::clearLocked()
{
    for (int ch = 0; ch < 2; ++ch) {
        m_decimationFilter[ch]->clear();
        m_bandFilter[ch]->clear();
        m_agc[ch].init();
        m_anf[ch]->clear();
        m_nr[ch]->clear();
        m_demodAm[ch]->clear();
        m_demodNfm[ch]->clear();
        m_demodSam[ch]->clear();
        m_equalizer[ch]->clear();
    }
    m_wfmFilter->clear();
    m_input->clear();
    m_output->clear();
    m_vacRxResampler->clear();
    m_vacTxResampler->clear();
    // The reader's state belongs to the audio callback, so it is not touched here; the flag makes
    // vacIO() clear it on a later call.
    m_vacNewSource = true;
    m_lineoutResampler->clear();
    m_lineoutMonitorResampler->clear();
    for (int ch = 0; ch < 2; ++ch) {
        m_cwApf[ch]->clear();
        m_ssbApf[ch]->clear();
        m_surroundCw[ch]->clear();
    }
    m_switcher.clear();
}

void tarvReceiverKalyx2::designDecimation()
{
    // The response is that of the fast band filter designed for the wide
    // band at the input rate, for passes of `d` packets: its impulse
    // response. Only the samples kept are computed from it.
    const int d = m_decimation.load();
    // At a decimation of 1 the list stays empty and the pass skips the decimation filter
    // altogether.
    std::vector<double> taps;
    if (d >= 2) {
        FastFirWFM design;
        design.setSignalLength(static_cast<unsigned>(d * packet));
        design.init(m_wideLow, m_wideHigh, decimationTaps);
        std::vector<COMPLEX> impulse(design.taps(), COMPLEX{0.0, 0.0});
        if (!impulse.empty()) {
            // A linear filter fed with a single 1 followed by zeros gives back its impulse
            // response, and those values are the taps.
            impulse[0] = {1.0, 0.0};
            design.process(impulse.data(), static_cast<unsigned>(impulse.size()));
        }
        // A band symmetric about zero has real taps.
        taps.resize(impulse.size());
        for (size_t k = 0; k < impulse.size(); ++k)
            taps[k] = impulse[k].re;
    }
    // The transforms of the usual pass and of the longest one are made
    // here, not in the first pass that needs them.
    for (int ch = 0; ch < 2; ++ch) {
        m_decimationFilter[ch]->setTaps(taps);
        m_decimationFilter[ch]->setFactor(static_cast<unsigned>(d));
        m_decimationFilter[ch]->prepare(static_cast<unsigned>(d * packet));
        // Both lengths a pass is likely to meet are prepared: the regular d * packet samples, and
        // maxPass, the most a pass takes after the thread was held up.
        m_decimationFilter[ch]->prepare(static_cast<unsigned>(maxPass));
    }
}

// --- settings --------------------------------------------------------------------

void tarvReceiverKalyx2::setAudioServer(AudioServerAbstract* server)
{
    // The pointer is stored without the pass lock and is not owned here. A pass loads it once, so
    // its null test and its use see the same pointer; null switches the step off. The server has
    // to outlive any pass that may have loaded it.
    m_audioServer = server;
}

void tarvReceiverKalyx2::setSensors(SensorsAbstract* sensors)
{
    m_sensors = sensors;
}

bool tarvReceiverKalyx2::setSampleRate(double hz)
{
    // This test comes before std::lround(), whose result is unspecified for infinities and values
    // that are not a number.
    if (!std::isfinite(hz))
        return false;
    // The input rate is reduced by a whole factor from 1 to 8, taken by rounding: a ratio of 3.9
    // counts as 4, while 0.4 or 9 is refused and nothing changes.
    const long decimation = std::lround(hz / internalRate);
    if (decimation < 1 || decimation > 8)
        return false;
    const SettingLock lock(*this);
    m_inputRate = hz;
    m_decimation = static_cast<int>(decimation);
    const unsigned length = static_cast<unsigned>(decimation * packet);
    // The edges are in cycles per input sample. At four times internalRate they are -0.12 and
    // +0.12, which is 0.48 of internalRate on either side; staying below 0.5 leaves the filter
    // room to fall off before the reduced rate folds. They must be set before designDecimation()
    // reads them.
    m_wideLow = -0.48 * internalRate / hz;
    m_wideHigh = -m_wideLow;
    designDecimation();
    for (int ch = 0; ch < 2; ++ch) {
        // An oscillator's step per sample depends on the rate, so the stored offsets in Hz are
        // turned into new steps here.
        m_nco[ch].setShift(-m_downConvert[ch], m_inputRate);
        m_diglShift[ch].setShift(m_diglOffset, m_inputRate);
        m_diguShift[ch].setShift(m_diguOffset, m_inputRate);
    }
    // The WFM channel filter works at the input rate: its edges in cycles
    // per sample follow the rate.
    m_wfmFilter->setSignalLength(length);
    m_wfmFilter->init(m_filterLow / m_inputRate, m_filterHigh / m_inputRate, m_bandFilterTaps);
    buildFmDecoder();
    return true;
}

void tarvReceiverKalyx2::setDownConvert(unsigned ch, double hz)
{
    if (ch > 1)
        return;
    const SettingLock lock(*this);
    m_downConvert[ch] = hz;
    // The sign is turned because a signal lying hz above the centre has to move down by hz to land
    // at zero.
    m_nco[ch].setShift(-hz, m_inputRate);
}

double tarvReceiverKalyx2::downConverter(unsigned ch) const
{
    return m_downConvert[ch == 0 ? 0 : 1];
}

void tarvReceiverKalyx2::setRit(unsigned ch, double hz)
{
    if (ch > 1)
        return;
    const SettingLock lock(*this);
    m_nco[ch].setShift2(-hz, m_inputRate);
}

void tarvReceiverKalyx2::setDiglOffset(int hz)
{
    const SettingLock lock(*this);
    if (hz == m_diglOffset)
        return;
    m_diglOffset = hz;
    for (auto& shift : m_diglShift)
        shift.setShift(hz, m_inputRate);
}

void tarvReceiverKalyx2::setDiguOffset(int hz)
{
    const SettingLock lock(*this);
    if (hz == m_diguOffset)
        return;
    m_diguOffset = hz;
    for (auto& shift : m_diguShift)
        shift.setShift(hz, m_inputRate);
}

void tarvReceiverKalyx2::setMultiRX(bool state)
{
    const SettingLock lock(*this);
    m_multiRx = state;
}

void tarvReceiverKalyx2::setEnableChannelB(bool state)
{
    const SettingLock lock(*this);
    m_enableChannelB = state;
}

void tarvReceiverKalyx2::setWfmStereo(bool state)
{
    const SettingLock lock(*this);
    m_wfmStereo = state;
    // Stereo can be switched in the running decoder, so its state survives; the region is a
    // constructor argument, which is why setWfmUsaRegion() has to build a new one.
    m_fmDecoder->setStereoEnabled(state);
}

void tarvReceiverKalyx2::setWfmUsaRegion(bool state)
{
    const SettingLock lock(*this);
    m_usaRegion = state;
    buildFmDecoder();
}

void tarvReceiverKalyx2::buildFmDecoder()
{
    // The old decoder and its state go away with the assignment, so the pass lock must be held
    // once the thread runs. The choice of 75 or 50 is the broadcast de-emphasis time constant in
    // microseconds for the region.
    m_fmDecoder = std::make_unique<FmDecoder>(m_inputRate, 0.0, internalRate, m_wfmStereo, m_usaRegion ? 75.0 : 50.0,
                                              100000.0, 75000.0, 15000.0, 1);
}

void tarvReceiverKalyx2::setVolume(unsigned ch, int dB)
{
    if (ch > 1)
        return;
    // Decibels become an amplitude factor: -20 gives 0.1 and -59 about 0.0011, while -60 and below
    // give full silence. No lock is needed, since the value is atomic and volumeProcess() glides
    // towards it.
    m_volume[ch] = dB >= -59 ? static_cast<float>(std::pow(10.0, dB / 20.0)) : 0.0f;
}

void tarvReceiverKalyx2::setBalance(unsigned ch, int balance)
{
    if (ch > 1)
        return;
    // Balance only lowers one side and never raises the other. A value of -6 gives left 10^(-0.3),
    // about 0.5, and right 1.0; +6 does the reverse and 0 leaves both at 1.0.
    m_balanceLeft[ch] = balance < 0 ? static_cast<float>(std::pow(10.0, balance / 20.0)) : 1.0f;
    m_balanceRight[ch] = balance > 0 ? static_cast<float>(std::pow(10.0, -balance / 20.0)) : 1.0f;
}

void tarvReceiverKalyx2::setMute(unsigned ch, bool state)
{
    m_mute[ch == 0 ? 0 : 1] = state;
}

void tarvReceiverKalyx2::setBandFilter(unsigned, double low, double high)
{
    if (!std::isfinite(low) || !std::isfinite(high))
        return;
    const SettingLock lock(*this);
    // The edges are stored first because recomputeApfQ() takes the filter width from these fields,
    // and designCwApf() in turn needs the new Q. The channel argument is ignored: both channels
    // share one pair of edges.
    m_filterLow = low;
    m_filterHigh = high;
    recomputeApfQ();
    designCwApf();
    for (int ch = 0; ch < 2; ++ch)
        m_bandFilter[ch]->init(low / internalRate, high / internalRate, m_bandFilterTaps);
    m_wfmFilter->init(low / m_inputRate, high / m_inputRate, m_bandFilterTaps);
    // The demodulators get the edge farther from zero: -3000 and 3000 give 3000, and 200 and 2800
    // give 2800.
    const double fc = std::max(std::fabs(low), std::fabs(high));
    for (int ch = 0; ch < 2; ++ch) {
        m_demodAm[ch]->setFc(fc);
        m_demodSam[ch]->setFc(fc);
    }
}

void tarvReceiverKalyx2::setBandFilterTaps(unsigned taps)
{
    const SettingLock lock(*this);
    m_bandFilterTaps = std::clamp(taps, 16u, 16000u);
    for (int ch = 0; ch < 2; ++ch)
        m_bandFilter[ch]->init(m_filterLow / internalRate, m_filterHigh / internalRate, m_bandFilterTaps);
}

void tarvReceiverKalyx2::setMode(DeviceFunctionsAbstract::Mode mode)
{
    const SettingLock lock(*this);
    // The test is against the pending mode, not the active one. If USB is active and CW is
    // pending, asking for USB again must still count as a change, or the switch to CW would go
    // through. The cast needs both enums to use the same values.
    if (static_cast<ModulationSwitcher::Mode>(mode) == m_switcher.pendingMode)
        return;
    m_mode = mode;
    // Only the wish is stored here. Passes keep using activeMode until the switcher has faded out
    // and moved on, so the old mode is not cut off in mid-signal.
    m_switcher.pendingMode = static_cast<ModulationSwitcher::Mode>(mode);
    startFadeOut();
}

void tarvReceiverKalyx2::startFadeOut()
{
    // Pass-through applies no gain, whatever the last fade left in it: the
    // fade-out starts from the unity the listener hears, not with a jump.
    if (m_switcher.step == ModulationSwitcher::Processing)
        m_switcher.gain = 1.0;
    m_switcher.fadeOut();
}

// Reports what the passes use now, which lags behind setMode() while a fade-out is running.
DeviceFunctionsAbstract::Mode tarvReceiverKalyx2::activeMode() const
{
    const SettingLock lock(*this);
    return static_cast<DeviceFunctionsAbstract::Mode>(m_switcher.activeMode);
}

void tarvReceiverKalyx2::setCwPitch(double hz)
{
    if (!std::isfinite(hz))
        return;
    const SettingLock lock(*this);
    // The tone, the surround block and the peak filter all have to follow the clamped pitch, or
    // the peak would sit beside the tone. The Q depends on the pitch too and is recomputed before
    // the filter is designed.
    m_cwPitch = std::clamp(hz, 100.0, 3000.0);
    for (int ch = 0; ch < 2; ++ch) {
        m_demodCw[ch]->setToneFreq(m_cwPitch / internalRate);
        m_surroundCw[ch]->setPitch(m_cwPitch);
    }
    recomputeApfQ();
    designCwApf();
}

void tarvReceiverKalyx2::recomputeApfQ()
{
    // The peak narrows as pitch over filter width grows. With pitch 600 and width 500 the factor
    // is 1.2; with width 100 the floor of 450 applies and gives 1.33. The floor also keeps a width
    // of zero from dividing by zero.
    m_apfQ = std::fabs(m_cwPitch / std::max(450.0, std::fabs(m_filterHigh - m_filterLow))) * m_apfQuality;
}

void tarvReceiverKalyx2::designCwApf()
{
    for (auto& apf : m_cwApf)
        apf->init(BiQuadFilter::Peak, m_cwPitch / internalRate, m_apfQ, m_apfGain);
}

void tarvReceiverKalyx2::designSsbApf()
{
    for (auto& apf : m_ssbApf)
        apf->init(BiQuadFilter::Peak, m_ssbApfFreq / internalRate, m_ssbApfQuality, m_ssbApfGain);
}

void tarvReceiverKalyx2::setAgcGain(unsigned, int dB)
{
    const SettingLock lock(*this);
    for (auto& agc : m_agc) {
        // Values above 120 are capped for both gains.
        if (dB > 120) {
            agc.setMaxGain(120.0);
            agc.setFixedGain(120.0);
        } else {
            // The maximum gain stays at least 1 dB above the minimum so the control range cannot
            // close or turn over. With the minimum of -20 set in the constructor, a request of -80
            // gives a maximum of -19 and a fixed gain of -60.
            agc.setMaxGain(std::max(agc.minGainDb() + 1.0, static_cast<double>(dB)));
            agc.setFixedGain(std::max(-60.0, static_cast<double>(dB)));
        }
    }
}

void tarvReceiverKalyx2::setAgcParam(double attack, double decay, int hang, bool enable)
{
    if (!std::isfinite(attack) || !std::isfinite(decay))
        return;
    const SettingLock lock(*this);
    const AgcParam param{attack, decay, hang, enable};
    m_settings.agc = param;
    // With no pass running nobody would take up a queued record, so it is applied directly. While
    // running it waits for the reset step of dspProcess(), so the gain law does not change in the
    // middle of audible sound.
    if (!m_running.load()) {
        applyAgcParam(param);
        return;
    }
    // Only the newest record counts at the switch: one waiting is enough.
    m_agcParams.clear();
    m_agcParams.push_back(param);
    // A fade-out already under way leads to the same switch and will pick the record up; in any
    // other step a new fade has to be started.
    if (m_switcher.step != ModulationSwitcher::Decrease)
        startFadeOut();
}

tarvReceiverKalyx2::AgcParam tarvReceiverKalyx2::agcSetting(unsigned ch) const
{
    const SettingLock lock(*this);
    const auto& agc = m_agc[ch == 0 ? 0 : 1];
    // These are the values in force in the gain control, which can differ from m_settings.agc
    // while a queued record waits for its switch.
    return AgcParam{agc.attack(), agc.decay(), static_cast<int32_t>(agc.hang()), agc.enabled()};
}

void tarvReceiverKalyx2::applyAgcParam(const AgcParam& param)
{
    for (auto& agc : m_agc) {
        agc.setEnabled(param.enable);
        agc.setAttack(param.attack);
        agc.setDecay(param.decay);
        agc.setHang(param.hang);
    }
}

void tarvReceiverKalyx2::setEnableBIN(bool state)
{
    const SettingLock lock(*this);
    if (state == m_enableBin)
        return;
    m_enableBin = state;
    for (auto& binaural : m_binaural)
        binaural->setEnabled(state);
}

// Each generated setter stores the value as it was asked for and hands it to the blocks of both
// channels under one lock, so a pass never sees the two channels set differently and settings()
// returns the request itself.
#define TARV_FORWARD(setter, member, call, type, field)                                                              \
    void tarvReceiverKalyx2::setter(type value)                                                                      \
    {                                                                                                                \
        const SettingLock lock(*this);                                                                               \
        m_settings.field = value;                                                                                    \
        for (auto& block : member)                                                                                   \
            block->call(value);                                                                                      \
    }

TARV_FORWARD(setEnableNr, m_nr, setEnable, bool, nrEnable)
TARV_FORWARD(setNrTaps, m_nr, setTaps, int, nrTaps)
TARV_FORWARD(setNrDelay, m_nr, setDelay, int, nrDelay)
TARV_FORWARD(setNrRate, m_nr, setRate, double, nrRate)
TARV_FORWARD(setNrLeak, m_nr, setLeak, double, nrLeak)
TARV_FORWARD(setEnableAnf, m_anf, setEnable, bool, anfEnable)
TARV_FORWARD(setAnfTaps, m_anf, setTaps, int, anfTaps)
TARV_FORWARD(setAnfDelay, m_anf, setDelay, int, anfDelay)
TARV_FORWARD(setAnfRate, m_anf, setRate, double, anfRate)
TARV_FORWARD(setAnfLeak, m_anf, setLeak, double, anfLeak)
TARV_FORWARD(setEnableDse, m_surroundCw, setEnable, bool, dseEnable)
TARV_FORWARD(setDseTaps, m_surroundCw, setTaps, int, dseTaps)
TARV_FORWARD(setDseSwap, m_surroundCw, setSwap, bool, dseSwap)
TARV_FORWARD(setEnableCTCSS, m_ctcss, setEnable, bool, ctcssEnable)
TARV_FORWARD(setEqualizerEnable, m_equalizer, setEnable, bool, equalizerEnable)

#undef TARV_FORWARD

void tarvReceiverKalyx2::setEnableApf(bool state)
{
    const SettingLock lock(*this);
    m_settings.apfEnable = state;
    // Both peak filters are switched together; the pass picks one by mode, m_cwApf for CW and
    // m_ssbApf for LSB and USB, so the setting holds across a mode change.
    for (int ch = 0; ch < 2; ++ch) {
        m_cwApf[ch]->setEnable(state);
        m_ssbApf[ch]->setEnable(state);
    }
}

void tarvReceiverKalyx2::setApfGain(double dB)
{
    if (!std::isfinite(dB))
        return;
    const SettingLock lock(*this);
    m_apfGain = dB;
    designCwApf();
}

void tarvReceiverKalyx2::setApfQuality(double quality)
{
    if (!std::isfinite(quality))
        return;
    const SettingLock lock(*this);
    m_apfQuality = quality;
    recomputeApfQ();
    designCwApf();
}

void tarvReceiverKalyx2::setSsbApfGain(double dB)
{
    if (!std::isfinite(dB))
        return;
    const SettingLock lock(*this);
    m_ssbApfGain = dB;
    designSsbApf();
}

void tarvReceiverKalyx2::setSsbApfQuality(double quality)
{
    if (!std::isfinite(quality))
        return;
    const SettingLock lock(*this);
    m_ssbApfQuality = quality;
    designSsbApf();
}

void tarvReceiverKalyx2::setSsbApfFreq(double hz)
{
    if (!std::isfinite(hz))
        return;
    const SettingLock lock(*this);
    m_ssbApfFreq = hz;
    designSsbApf();
}

void tarvReceiverKalyx2::setSqlEnable(unsigned, bool state)
{
    const SettingLock lock(*this);
    m_settings.sqlEnable = state;
    // NFM is muted by m_ctcss and the other modes by m_sql, so both get the state and the
    // threshold and a mode change needs no new call.
    for (int ch = 0; ch < 2; ++ch) {
        m_sql[ch]->setEnable(state);
        m_ctcss[ch]->setEnableSql(state);
    }
}

void tarvReceiverKalyx2::setSqlValue(unsigned, int dBm)
{
    const SettingLock lock(*this);
    m_settings.sqlValue = dBm;
    for (int ch = 0; ch < 2; ++ch) {
        m_sql[ch]->setTreshold(dBm);
        m_ctcss[ch]->setTreshold(dBm);
    }
}

void tarvReceiverKalyx2::setToneCTCSS(int index)
{
    const SettingLock lock(*this);
    // The index is kept as given, but the blocks get at least 0: a stored -1 reaches setTone() as
    // 0.
    m_settings.toneCtcss = index;
    for (auto& ctcss : m_ctcss)
        ctcss->setTone(std::max(0, index));
}

void tarvReceiverKalyx2::setEqualizerGains(const std::vector<int>& gains)
{
    const SettingLock lock(*this);
    m_settings.equalizerGains = gains;
    for (auto& equalizer : m_equalizer)
        equalizer->init(gains);
}

tarvReceiverKalyx2::Settings tarvReceiverKalyx2::settings() const
{
    const SettingLock lock(*this);
    // The copy is made before the lock is released, so the caller gets one consistent set.
    return m_settings;
}

// A getter made here returns a copy read under the pass lock, so it may wait for a running pass to
// end.
#define TARV_READ(type, getter, field)                                                                               \
    type tarvReceiverKalyx2::getter() const                                                                          \
    {                                                                                                                \
        const SettingLock lock(*this);                                                                               \
        return field;                                                                                                \
    }

TARV_READ(unsigned, bandFilterTaps, m_bandFilterTaps)
TARV_READ(bool, channelBEnabled, m_enableChannelB)
TARV_READ(bool, multiRx, m_multiRx)
TARV_READ(bool, binEnabled, m_enableBin)
TARV_READ(bool, wfmUsaRegion, m_usaRegion)
TARV_READ(double, apfGain, m_apfGain)
TARV_READ(double, apfQuality, m_apfQuality)
TARV_READ(double, ssbApfGain, m_ssbApfGain)
TARV_READ(double, ssbApfQuality, m_ssbApfQuality)
TARV_READ(double, ssbApfFreq, m_ssbApfFreq)

#undef TARV_READ

// --- the processing pass ------------------------------------------------------------

bool tarvReceiverKalyx2::dspProcess()
{
    // Both blocks are worked on in place from here to the end. The caller, run(), holds the pass
    // lock.
    COMPLEX* a = m_bufferA.data();
    COMPLEX* b = m_bufferB.data();

    // 1. Input.
    const unsigned level = m_input->stored();
    // An empty ring is normal: one pass may already have taken the packets of a later wake-up.
    if (level < 1)
        return false;
    // A pass is bounded by maxPass to keep within the work buffers; what is left stays in the ring
    // for a later pass.
    const int count = static_cast<int>(std::min<unsigned>(level, maxPass));
    if (!m_input->read(a, count))
        return false;
    // From here `count` stays the number of input samples, while `n` becomes the number of audio
    // samples once the rate has dropped.
    int n = count;

    // 2. Mode of this pass; channel B starts from the same IQ (its tuning
    // below reads it from channel A's block before that is tuned).
    const auto mode = static_cast<DeviceFunctionsAbstract::Mode>(m_switcher.activeMode);

    // 3. Reset at a switch.
    if (m_switcher.resetPending) {
        // The flag is lowered at once so this runs once per switch. It comes before the block is
        // tuned, so the filters do not carry the tail of the old mode into the new one.
        m_switcher.resetPending = false;
        for (int ch = 0; ch < 2; ++ch) {
            m_decimationFilter[ch]->clear();
            m_demodNfm[ch]->clear();
            m_ctcss[ch]->clear();
            m_ssbApf[ch]->clear();
            m_cwApf[ch]->clear();
            m_equalizer[ch]->clear();
        }
        m_wfmFilter->clear();
        if (!m_agcParams.empty()) {
            const AgcParam newest = m_agcParams.back();
            m_agcParams.clear();
            applyAgcParam(newest);
        }
    }

    // 4. Tuning (channel B from the untuned IQ in channel A's block).
    m_nco[1].apply(a, b, count);
    // This overwrites channel A's block in place, so it has to follow the line above, which still
    // needs the untuned samples.
    m_nco[0].apply(a, count);
    if (mode == M::DIGU) {
        m_diguShift[0].apply(a, count);
        m_diguShift[1].apply(b, count);
    } else if (mode == M::DIGL) {
        m_diglShift[0].apply(a, count);
        m_diglShift[1].apply(b, count);
    }

    // 5. ADC meter at the input rate.
    m_rxMeter[0]->processADC(a, count);

    // 6. Channel path.
    bool stereo = false;
    if (mode == M::WFM) {
        // Wide FM works on channel A alone and skips decimation: the decoder takes the full input
        // rate and delivers audio at internalRate.
        m_wfmFilter->process(a, static_cast<unsigned>(count));
        m_rxMeter[0]->process(a, count);
        m_fmInput.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            m_fmInput[static_cast<size_t>(i)] = {static_cast<float>(a[i].re), static_cast<float>(a[i].im)};
        m_fmDecoder->process(m_fmInput, m_fmOutput);
        const size_t produced = m_fmOutput.size();
        if (m_fmDecoder->stereoEnabled()) {
            // In stereo the decoder's output holds left and right in turn, so 400 values make 200
            // samples. The limit keeps the copy inside the block.
            n = static_cast<int>(std::min<size_t>(produced / 2, bufferSize));
            for (int i = 0; i < n; ++i)
                a[i] = {m_fmOutput[2 * static_cast<size_t>(i)], m_fmOutput[2 * static_cast<size_t>(i) + 1]};
        } else {
            n = static_cast<int>(std::min<size_t>(produced, bufferSize));
            for (int i = 0; i < n; ++i)
                a[i] = {m_fmOutput[static_cast<size_t>(i)], m_fmOutput[static_cast<size_t>(i)]};
        }
        // A sample that is not a number must not stay in the decoder.
        if (n > 0 && !(finite(a[0]) && finite(a[n - 1]))) {
            sigproc::zero(a, n);
            // The filter's overlap and the decoder's state could feed the bad value into later
            // passes, so both start afresh along with the silenced block.
            m_wfmFilter->clear();
            buildFmDecoder();
        }
        if (n > 0)
            sigproc::zero(b, n);
        // Reported as stereo only if a station sends it and the setting allows it; in the other
        // modes the flag stays false.
        stereo = m_fmDecoder->stereoDetected() && m_fmDecoder->stereoEnabled();
    } else {
        const int d = m_decimation.load();
        if (d >= 2) {
            // With a factor of 4, 800 samples leave 200. Channel B's count is not read: both
            // filters share taps and factor, get equal blocks and are cleared together, so `n`
            // holds for both.
            n = static_cast<int>(m_decimationFilter[0]->process(a, static_cast<unsigned>(count)));
            m_decimationFilter[1]->process(b, static_cast<unsigned>(count));
        }
        m_bandFilter[0]->process(a, static_cast<unsigned>(n));
        m_bandFilter[1]->process(b, static_cast<unsigned>(n));
        // One sample that is not a number spreads through the whole filtered
        // block and the filters' overlap: silence the block and start the
        // filters over, so the next pass is clean again.
        if (n > 0 && !(finite(a[0]) && finite(a[n - 1]) && finite(b[0]) && finite(b[n - 1]))) {
            sigproc::zero(a, n);
            sigproc::zero(b, n);
            for (int ch = 0; ch < 2; ++ch) {
                m_decimationFilter[ch]->clear();
                m_bandFilter[ch]->clear();
            }
        }
        // The level is measured after the band filter and before the gain control, so it shows
        // what lies inside the channel. The squelch below uses this reading.
        m_rxMeter[0]->process(a, n);
        m_rxMeter[1]->process(b, n);
        if (n > 0) {
            COMPLEX* buffers[2] = {a, b};
            for (int ch = 0; ch < 2; ++ch) {
                COMPLEX* x = buffers[ch];
                switch (mode) {
                case M::AM:
                    m_demodAm[ch]->process(x, static_cast<unsigned>(n));
                    break;
                case M::SAM:
                    m_demodSam[ch]->process(x, n);
                    break;
                case M::LSB:
                case M::USB:
                    // No demodulator is needed for single sideband: the band-filtered complex
                    // signal already is the audio together with its quadrature partner, and the
                    // stereo stage decides what each ear gets.
                    m_ssbApf[ch]->process(x, n, 0.0);
                    break;
                case M::CW:
                    // The demodulator works at the tone m_cwPitch, on which the peak filter is
                    // centred, so the peak has to come second.
                    m_demodCw[ch]->process(x, static_cast<unsigned>(n));
                    m_cwApf[ch]->process(x, n, 0.0);
                    break;
                case M::NFM:
                    m_demodNfm[ch]->process(x, static_cast<unsigned>(n));
                    break;
                case M::DRM:
                    m_drmShift[ch].apply(x, n);
                    break;
                default: // DSB, DIGL, DIGU: the band-filtered signal goes on
                    break;
                }
            }
        }
    }

    COMPLEX* buffers[2] = {a, b};
    if (n > 0) {
        // 7. Audio clean-up (the two channels' equalisers in one pass).
        if (mode != M::CW)
            ParametricEqualizer::processPair(*m_equalizer[0], a, *m_equalizer[1], b, n);
        for (int ch = 0; ch < 2; ++ch) {
            COMPLEX* x = buffers[ch];
            if (mode != M::CW)
                m_anf[ch]->process(x, n);
            m_nr[ch]->process(x, n);
            if (mode == M::CW)
                m_surroundCw[ch]->process(x, n);
        }

        // 8. Level control and squelch.
        for (int ch = 0; ch < 2; ++ch) {
            COMPLEX* x = buffers[ch];
            double dBm = 0.0;
            if (mode == M::NFM) {
                // The loudness of FM audio does not follow the signal strength, so NFM skips the
                // gain control. The `continue` also passes over m_sql, since m_ctcss does the
                // muting here.
                m_rxMeter[ch]->getDbmForSql(&dBm);
                m_ctcss[ch]->process(x, n, dBm);
                continue;
            }
            if (mode != M::WFM)
                m_agc[ch].process(x, static_cast<unsigned>(n));
            m_rxMeter[ch]->getDbm(&dBm);
            m_sql[ch]->process(x, n, dBm);
        }

        // 9. Host audio server: channel A before the stereo stage.
        if (AudioServerAbstract* server = m_audioServer.load(); server != nullptr && server->enable(m_id))
            server->write(m_id, a, static_cast<uint>(n));

        // 10. Stereo stage.
        for (int ch = 0; ch < 2; ++ch) {
            COMPLEX* x = buffers[ch];
            switch (mode) {
            case M::AM:
            case M::SAM:
            case M::DSB:
            case M::NFM:
                // These modes carry their audio in the real part; copying it gives both ears the
                // same sound before m_binaural gets it.
                for (int i = 0; i < n; ++i)
                    x[i].im = x[i].re;
                m_binaural[ch]->process(x, static_cast<unsigned long>(n));
                break;
            // LSB swaps the two parts and then runs on as USB. A sample (0.3, 0.1) becomes (0.1,
            // 0.3): with m_enableBin on, the ears get 0.1 and 0.3, with it off both get 0.1.
            case M::LSB:
                for (int i = 0; i < n; ++i)
                    std::swap(x[i].re, x[i].im);
                [[fallthrough]];
            case M::USB:
                if (!m_enableBin)
                    for (int i = 0; i < n; ++i)
                        x[i].im = x[i].re;
                break;
            case M::CW:
                // Channel A's surround block answers for both channels, as setEnableDse() sets
                // them alike.
                if (!m_enableBin && !m_surroundCw[0]->enable())
                    for (int i = 0; i < n; ++i)
                        x[i].im = x[i].re;
                break;
            default: // DIGL, DIGU, DRM, WFM keep both components
                break;
            }
        }

        // 11. Virtual audio cable: channel A at half level.
        if (m_vacRxResampler->isOpen()) {
            // Halving and then doubling are exact in binary floating point, so the block goes on
            // unchanged. The cable is fed ahead of the volume stage and the fade, so neither mute
            // nor volume affects it.
            sigproc::scale(a, 0.5, n);
            m_vacRxResampler->write(a, n);
            sigproc::scale(a, 2.0, n);
        }
    }

    // 12. Volume, balance, mute and mixing; 13. the switcher's fade.
    volumeProcess(a, b, n);
    // The fade comes after mixing, so one gain covers both channels. It is called with 0 samples
    // as well.
    m_switcher.process(a, static_cast<unsigned>(std::max(n, 0)));

    // 14. Output ring (a full ring drops the block).
    if (n >= 1 && static_cast<unsigned>(n) <= m_output->space())
        m_output->write(a, n);

    // 15. Line out at half level.
    if (n > 0) {
        // The output ring already has its copy at full level, and nothing after this step needs
        // the block, so it is not scaled back.
        sigproc::scale(a, 0.5, n);
        if (m_lineoutResampler->isOpen())
            m_lineoutResampler->write(a, n);
    }

    // 16. Meters.
    double adc1 = 0.0, adc2 = 0.0, dBmA = 0.0, dBmB = 0.0;
    m_rxMeter[0]->getAdc(&adc1, &adc2);
    m_rxMeter[0]->getDbm(&dBmA);
    m_rxMeter[1]->getDbm(&dBmB);
    if (SensorsAbstract* sensors = m_sensors.load()) {
        sensors->setRxAdc(m_id, static_cast<float>(adc1), static_cast<float>(adc2));
        sensors->setRxDbm(m_id, 0, static_cast<float>(dBmA));
        sensors->setRxDbm(m_id, 1, static_cast<float>(dBmB));
        sensors->setWfmStereo(m_id, stereo);
    }
    storeMeters(adc1, adc2, dBmA, dBmB);
    // The signal goes out only on a change. It is emitted on the receiver thread with the pass
    // lock held, so a directly connected slot must not call a method that takes a SettingLock.
    if (stereo != m_stereoShown) {
        m_stereoShown = stereo;
        emit wfmStereo(stereo);
    }
    return true;
}

// --- meter reports ---------------------------------------------------------------------

void tarvReceiverKalyx2::storeMeters(double adc1, double adc2, double dBmA, double dBmB)
{
    bool ask = false;
    {
        std::lock_guard<std::mutex> guard(m_meterLock);
        m_meters.adc[0] = adc1;
        m_meters.adc[1] = adc2;
        m_meters.dBm[0] = dBmA;
        m_meters.dBm[1] = dBmB;
        m_meters.fresh = true;
        // The old state is read before it is overwritten, so only the first pass after a quiet
        // spell posts a call. Later passes just replace the values, and the event queue cannot
        // fill up at the pass rate.
        ask = !m_meters.pending;
        m_meters.pending = true;
    }
    // One queued call after a quiet spell; while values keep coming the
    // GUI thread's timer takes them up.
    if (ask)
        QMetaObject::invokeMethod(this, &tarvReceiverKalyx2::metersArrived, Qt::QueuedConnection);
}

void tarvReceiverKalyx2::metersArrived()
{
    // A running timer will report the stored values on its next tick. This slot runs by queued
    // call in the thread the object lives in, as does the timer, so the timer fields need no lock.
    if (m_meterTimer.isActive())
        return;
    // Before the first report the clock is not valid and counts as a full period, so the first
    // values are shown at once.
    const qint64 since = m_meterClock.isValid() ? m_meterClock.elapsed() : qint64(meterPeriodMs);
    if (since >= meterPeriodMs) {
        reportMeters();
        m_meterTimer.start(meterPeriodMs, Qt::PreciseTimer, this);
        m_meterTimerShort = false;
    } else {
        // The last report was a moment ago: the next one keeps the period.
        m_meterTimer.start(int(meterPeriodMs - since), Qt::PreciseTimer, this);
        // The flag tells timerEvent() that this first interval was shortened and that the full
        // period must be set afterwards.
        m_meterTimerShort = true;
    }
}

void tarvReceiverKalyx2::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_meterTimer.timerId()) {
        QThread::timerEvent(event);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_meterLock);
        // `fresh` and `pending` change under one lock. A pass therefore stores either before this
        // test, and is reported, or after it, and finds `pending` false and asks again; no value
        // is stranded.
        if (!m_meters.fresh) {
            // Nothing new for a whole period: rest until a pass asks again.
            m_meters.pending = false;
            m_meterTimer.stop();
            return;
        }
    }
    reportMeters();
    if (m_meterTimerShort) {
        m_meterTimer.start(meterPeriodMs, Qt::PreciseTimer, this);
        m_meterTimerShort = false;
    }
}

void tarvReceiverKalyx2::reportMeters()
{
    Meters m;
    {
        // The record is copied under the lock and emitted after it, so a slow slot does not hold
        // up a pass in storeMeters().
        std::lock_guard<std::mutex> guard(m_meterLock);
        m_meters.fresh = false;
        m = m_meters;
    }
    m_meterClock.start();
    ++m_meterReports;
    emit adcMeter(0, m.adc[0], m.adc[1]);
    emit dBmMeter(0, m.dBm[0]);
    emit dBmMeter(1, m.dBm[1]);
}

// --- audio outputs ---------------------------------------------------------------------

void tarvReceiverKalyx2::volumeProcess(COMPLEX* a, COMPLEX* b, int n)
{
    // The atomics are read once, so a setting changed during the block takes effect with the next
    // one.
    const bool mute[2] = {m_mute[0].load(), m_mute[1].load()};
    const float volume[2] = {m_volume[0].load(), m_volume[1].load()};
    const float left[2] = {m_balanceLeft[0].load(), m_balanceLeft[1].load()};
    const float right[2] = {m_balanceRight[0].load(), m_balanceRight[1].load()};
    for (int ch = 0; ch < 2; ++ch) {
        float& v = m_currentVolume[ch];
        // A glide towards 0 shrinks by 2% a sample without reaching it. Snapping at 1e-6 ends it,
        // and a value that is not finite would otherwise stay in the glide for good.
        if (v < 1e-6f || !std::isfinite(v))
            v = 0.0f;
        if (!std::isfinite(m_currentLeft[ch]))
            m_currentLeft[ch] = 0.0f;
        if (!std::isfinite(m_currentRight[ch]))
            m_currentRight[ch] = 0.0f;
    }
    COMPLEX* buffers[2] = {a, b};
    for (int ch = 0; ch < 2; ++ch) {
        COMPLEX* x = buffers[ch];
        if (n <= 0)
            break;
        // Mute acts at once without a glide and leaves the current gain as it was, so unmuting
        // resumes from there.
        if (mute[ch]) {
            sigproc::zero(x, n);
            continue;
        }
        // With both switches off the block keeps its level: neither volume nor balance is applied.
        if (!(m_enableChannelB || m_multiRx))
            continue;
        float v = m_currentVolume[ch];
        const float t = volume[ch];
        if (fuzzyEqual(v, t)) {
            sigproc::scale(x, static_cast<double>(v), n);
        } else {
            for (int i = 0; i < n; ++i) {
                // Each sample closes 2% of the gap, which avoids clicks. From 0 to 1 the gain goes
                // 0.02, 0.0396 and so on, and after 200 samples stands near 0.98.
                v = 0.98f * v + 0.02f * t;
                x[i].re *= v;
                x[i].im *= v;
            }
            m_currentVolume[ch] = v;
        }
        float l = m_currentLeft[ch];
        float r = m_currentRight[ch];
        for (int i = 0; i < n; ++i) {
            l = 0.98f * l + 0.02f * left[ch];
            r = 0.98f * r + 0.02f * right[ch];
            x[i].re *= l;
            x[i].im *= r;
        }
        m_currentLeft[ch] = l;
        m_currentRight[ch] = r;
    }
    // Channel A's block carries the sum onwards. Without channel B its block is simply left
    // behind.
    if (m_enableChannelB && n > 0)
        sigproc::add(b, a, n);
}

bool tarvReceiverKalyx2::vacIO(std::vector<float>& in, std::vector<float>& out, unsigned long inputChannels,
                               unsigned long outputChannels)
{
    // Silence is written first, so every early return below and a failed read leave a valid
    // buffer.
    std::fill(out.begin(), out.end(), 0.0f);
    if (!m_running.load())
        return true;

    // Transmit audio from the cable: every whole input frame, its first two
    // channels (a mono cable feeds both).
    if (inputChannels > 0) {
        // Whole frames only: 7 values in stereo make 3 frames and the last value is ignored.
        const size_t inFrames = in.size() / inputChannels;
        m_vacWork.resize(inFrames);
        for (size_t k = 0; k < inFrames; ++k) {
            const float* f = in.data() + k * inputChannels;
            m_vacWork[k] = {f[0], inputChannels > 1 ? f[1] : f[0]};
        }
        if (inFrames > 0)
            m_vacTxResampler->write(m_vacWork.data(), static_cast<int>(inFrames));
    }

    // Receiver audio to the cable, twice the level the pass stored, at the
    // ratio that follows the radio's clock.
    if (outputChannels == 0)
        return true;
    const size_t frames = out.size() / outputChannels;
    if (frames == 0)
        return true;
    const double rate = m_vacRateWanted.load();
    // The reader is changed only in this callback once built. setVacSampleRate() just leaves its
    // wish in an atomic, so the two threads never touch the reader at the same time.
    if (rate != m_vacReaderRate) {
        m_vacReaderRate = rate;
        m_vacReader.setRate(rate, vacCushion(rate));
    } else if (m_vacNewSource.exchange(false)) {
        m_vacReader.clear();
    }
    // Samples still queued ahead of the resampler are counted in cable samples: 480 of them at a
    // cable rate twice internalRate count as 960. The reader thus learns of audio that is on its
    // way but not yet in the ring.
    const double upstream = m_vacRxResampler->input().stored() * rate / internalRate;
    // The same work buffer served the transmit side above; its content was handed on there, so it
    // can be reused.
    m_vacWork.resize(frames);
    if (m_vacReader.read(*m_vacRxResampler->buffer(), upstream, m_vacWork.data(), frames))
        AdaptiveRingReader::interleave(m_vacWork.data(), frames, 2.0f, out.data(), outputChannels);
    return true;
}

bool tarvReceiverKalyx2::lineOutIO(std::vector<float>&, std::vector<float>& out, unsigned long,
                                   unsigned long outputChannels)
{
    std::fill(out.begin(), out.end(), 0.0f);
    // The route always asks for stereo; anything else gets silence.
    if (outputChannels != 2 || !m_running.load())
        return false;
    const size_t frames = out.size() / 2;
    if (frames == 0)
        return false;
    m_lineoutWork.clear();
    m_lineoutMonitorWork.clear();
    const auto rx = m_lineoutResampler->buffer();
    // A source plays only if it has the full block ready; otherwise it is left out of this call
    // and its samples stay for the next.
    if (rx->stored() >= frames) {
        m_lineoutWork.resize(frames);
        if (!rx->read(m_lineoutWork.data(), static_cast<int>(frames)))
            m_lineoutWork.clear();
    }
    const auto monitor = m_lineoutMonitorResampler->buffer();
    if (monitor->stored() >= frames) {
        m_lineoutMonitorWork.resize(frames);
        if (!monitor->read(m_lineoutMonitorWork.data(), static_cast<int>(frames)))
            m_lineoutMonitorWork.clear();
    }
    // False tells the caller that there was nothing to play; the buffer then holds silence.
    if (m_lineoutWork.empty() && m_lineoutMonitorWork.empty())
        return false;
    if (!m_lineoutWork.empty()) {
        for (size_t k = 0; k < frames; ++k) {
            out[2 * k] += static_cast<float>(m_lineoutWork[k].re);
            out[2 * k + 1] += static_cast<float>(m_lineoutWork[k].im);
        }
        for (float& v : out)
            v *= 1.38f;
    }
    if (!m_lineoutMonitorWork.empty()) {
        for (size_t k = 0; k < frames; ++k) {
            out[2 * k] += static_cast<float>(m_lineoutMonitorWork[k].re);
            out[2 * k + 1] += static_cast<float>(m_lineoutMonitorWork[k].im);
        }
        // This halves the whole sum, receiver included. Samples of 0.5 from both give 0.5 * 1.38 =
        // 0.69, then (0.69 + 0.5) * 0.5 = 0.595, while the receiver alone stays at 0.69.
        for (float& v : out)
            v *= 0.5f;
    }
    return true;
}

std::shared_ptr<CircularBuffer<COMPLEX>> tarvReceiverKalyx2::vacTxBuffer() const
{
    // The shared pointer keeps the ring alive for its holder even after the receiver has been
    // destroyed.
    return m_vacTxResampler->buffer();
}

std::shared_ptr<CircularBuffer<COMPLEX>> tarvReceiverKalyx2::vacRxBuffer() const
{
    return m_vacRxResampler->buffer();
}

std::shared_ptr<CircularBuffer<COMPLEX>> tarvReceiverKalyx2::lineoutRxBuffer() const
{
    return m_lineoutResampler->buffer();
}

void tarvReceiverKalyx2::vacOpen()
{
    if (m_vacIsOpen.load())
        return;
    m_vacIsOpen = true;
    m_vacRxResampler->open();
    m_vacTxResampler->open();
    // A reopened cable must not start with what the reader knew of the old stream, so vacIO() is
    // told to clear it.
    m_vacNewSource = true;
}

void tarvReceiverKalyx2::vacClose()
{
    if (!m_vacIsOpen.load())
        return;
    m_vacIsOpen = false;
    m_vacRxResampler->close();
    m_vacTxResampler->close();
}

void tarvReceiverKalyx2::setVacSampleRate(double hz)
{
    // Written as a negated comparison, the test also refuses a value that is not a number, along
    // with zero and negative rates.
    if (!(hz > 0.0) || !std::isfinite(hz))
        return;
    const SettingLock lock(*this);
    // The resamplers keep their design while they run (they warn).
    if (m_vacRxResampler->init(internalRate, hz) && m_vacTxResampler->init(hz, internalRate)) {
        // The fields move only after both resamplers have taken the rate, so vacIO() does not read
        // at a rate the resamplers refused.
        m_vacRate = hz;
        m_vacRateWanted = hz;
    }
}

void tarvReceiverKalyx2::lineoutOpen()
{
    if (m_lineoutIsOpen.load())
        return;
    m_lineoutResampler->open();
    m_lineoutMonitorResampler->open();
    m_lineoutIsOpen = true;
}

void tarvReceiverKalyx2::lineoutClose()
{
    if (!m_lineoutIsOpen.load())
        return;
    m_lineoutResampler->close();
    m_lineoutMonitorResampler->close();
    m_lineoutIsOpen = false;
}
