/*
 * Arbitrates who keys the transmitter: PTT inputs record a hold, startFrom() or setTxFromCW() puts
 * a transceiver on the air, and releases go through setRx() to timeoutTxToRx(), which ends the
 * transmission once no holder is left. Audio source, keyer settings and transmit frequency are
 * derived again from the channel flags by the update methods after each change. Holds must
 * therefore be stored before a start or release routine runs, and tx or tone flags before the
 * update methods. publishTx() mirrors the on-air state into atomics that keyRadioNow() relies on.
 */
#include "TrxControl.h"

#include "Control/CwControlAbstract.h"
#include "Control/TrxEnableControl.h"
#include "Control/TxEngineAbstract.h"
#include "Control/TxMonitorAbstract.h"

#include <QMetaType>
#include <QtGlobal>

#include <algorithm>

namespace {

using M = DeviceFunctionsAbstract;

// The modes in which VOX may key. The digital modes, CW, WFM and DRM fall to the default, so sound
// at the microphone does not start a transmission there.
bool isVoiceMode(M::Mode mode)
{
    switch (mode) {
    case M::AM:
    case M::SAM:
    case M::DSB:
    case M::LSB:
    case M::USB:
    case M::NFM:
        return true;
    default:
        return false;
    }
}

} // namespace

TrxControl::TrxControl(TrxEnableControl* enable, TxEngineAbstract* dsp, TxMonitorAbstract* monitor,
                       QObject* parent)
    : QObject(parent)
    , m_enable(enable)
    , m_dsp(dsp)
    , m_monitor(monitor)
    , m_voxTimer(this)
    , m_freqTimeout(this)
{
    // cwState crosses by name in queued connections.
    if (QMetaType::type("SDR::CwParam") == QMetaType::UnknownType)
        qRegisterMetaType<SDR::CwParam>("SDR::CwParam");

    m_voxTimer.setSingleShot(true);
    m_voxTimer.setInterval(defaultVoxHangMs);
    m_cwParamOut = m_cwParam;

    // A tuning change goes out at once, pacing or not.
    if (m_enable) {
        // The flush matters under break-in pacing: updateTxFreqState() may only leave the new
        // value waiting for a tick, and flush() then sends it within the same call.
        connect(m_enable, &TrxEnableControl::changedTxFreq, this, [this] {
            updateTxFreqState();
            m_freqTimeout.flush();
        }, Qt::DirectConnection);
    }
    connect(&m_voxTimer, &QTimer::timeout, this, &TrxControl::voxTimeoutExpired);
    connect(&m_freqTimeout, &FreqTimeout::frequencyChanged, this, &TrxControl::txFreq);
    // Queued, so the return delay starts counting from the event loop, after the release handler
    // that emitted the signal has finished.
    connect(this, &TrxControl::startTimeout, this, &TrxControl::onStopTimeout, Qt::QueuedConnection);
}

TrxControl::~TrxControl() = default;

// ---------------------------------------------------------------------------
// Queries

int TrxControl::txTranceiver() const
{
    for (unsigned n = 0; n < maxTransceivers; ++n) {
        if (m_channels[n].tx)
            return static_cast<int>(n);
    }
    return -1;
}

int TrxControl::txToneTranceiver() const
{
    for (unsigned n = 0; n < maxTransceivers; ++n) {
        if (m_channels[n].tone)
            return static_cast<int>(n);
    }
    return -1;
}

// VOX keys a transceiver in a voice mode that allows it: with one transceiver
// only that one; with two the main one first, else the highest-numbered.
int TrxControl::voxTranceiver() const
{
    auto qualifies = [this](unsigned n) { return ch(n).voxAllowed && isVoiceMode(ch(n).mode); };
    if (m_trxCount == 1)
        return qualifies(0) ? 0 : -1;
    if (mainInUse() && qualifies(mainTrx))
        return mainTrx;
    // Counts down, so with transceivers 1 and 2 both qualifying the answer is 2. A count of 0
    // starts the loop at -1 and it does not run.
    for (int n = static_cast<int>(std::min(m_trxCount, maxTransceivers)) - 1; n >= 0; --n) {
        if (qualifies(static_cast<unsigned>(n)))
            return n;
    }
    return -1;
}

bool TrxControl::isMox() const { return txTranceiver() >= 0; }
bool TrxControl::isTone() const { return txToneTranceiver() >= 0; }

// True for a short window after a break-in transmission has returned to reception. The timer is
// invalid until the first such return, which reads as false.
bool TrxControl::rxFromCW() const
{
    return m_rxFromCwTimer.isValid() && m_rxFromCwTimer.elapsed() < rxFromCwWindowMs;
}

int TrxControl::currentTranceiver() const
{
    const int t = txTranceiver();
    return t >= 0 ? t : txToneTranceiver();
}

bool TrxControl::isTX(unsigned t) const { return t < m_trxCount && t < maxTransceivers && ch(t).tx; }
bool TrxControl::isTone(unsigned t) const { return t < m_trxCount && t < maxTransceivers && ch(t).tone; }

bool TrxControl::voxAvalible() const
{
    for (unsigned n = 0; n < m_trxCount && n < maxTransceivers; ++n) {
        if (ch(n).voxAllowed)
            return true;
    }
    return false;
}

bool TrxControl::voxAvalible(unsigned tranceiver) const
{
    return tranceiver < maxTransceivers && ch(tranceiver).voxAllowed;
}

// Takes a signed number so that the -1 of a failed search is refused here. Without an enable
// control nothing is permitted.
bool TrxControl::permitted(int t) const
{
    return t >= 0 && m_enable && m_enable->isTxEnabled(static_cast<unsigned>(t));
}

// Collects the holds on a transceiver as bits, so callers can test for "only this source" with one
// comparison. The last five flags belong to the radio as a whole and count for whichever
// transceiver is asked about: pttGui on t together with m_pttVox gives Gui | Vox.
unsigned TrxControl::holders(unsigned t) const
{
    const PttChannel& c = ch(t);
    unsigned h = 0;
    if (c.pttGui) h |= Gui;
    if (c.pttCom) h |= Com;
    if (c.pttCom2) h |= Com2;
    if (c.pttPultex) h |= Pultex;
    if (c.pttFootSw) h |= FootSw;
    if (c.pttAny) h |= Any;
    if (m_pttPb) h |= Pb;
    if (m_pttMh31) h |= Mh31;
    if (m_pttCw) h |= Cw;
    if (m_pttVox) h |= Vox;
    if (m_pttSecondaryKey) h |= SecondaryKey;
    return h;
}

bool TrxControl::toneRequested(unsigned t) const
{
    const PttChannel& c = ch(t);
    return c.toneGui || c.toneSpare1 || c.toneSpare2 || c.toneSpare3;
}

// ---------------------------------------------------------------------------
// Settings

void TrxControl::setReceivers(unsigned value)
{
    // A larger count is ignored and the previous one stays.
    if (value <= maxTransceivers)
        m_trxCount = value;
}

// Ends everything at once, without the return delay or the VOX hang time. A delayed
// timeoutTxToRx() still under way then finds nothing on the air and only refreshes the derived
// state.
void TrxControl::releaseAll()
{
    // Both must be read before the flags are cleared, since the signals below need the number of
    // the transceiver that was on the air.
    const int onAir = txTranceiver();
    const int toneOn = txToneTranceiver();
    m_voxTimer.stop();
    m_pttPb = m_pttMh31 = m_pttCw = m_pttVox = m_pttSecondaryKey = false;
    m_fromCw = false;
    for (PttChannel& c : m_channels) {
        c.toneGui = c.toneSpare1 = c.toneSpare2 = c.toneSpare3 = false;
        c.pttGui = c.pttCom = c.pttCom2 = c.pttPultex = c.pttFootSw = c.pttAny = false;
        c.extKey = false;
    }
    // With nothing on the air the holds are dropped silently: no signal goes out and the engine is
    // not touched.
    if (onAir < 0 && toneOn < 0)
        return;
    for (PttChannel& c : m_channels)
        c.tx = c.tone = false;
    // Published before the signals, so a slot that asks radioKeys() already sees the idle state.
    publishTx();
    freeAll();
    const unsigned main = static_cast<unsigned>(mainTrx);
    if (toneOn >= 0) {
        const unsigned t = static_cast<unsigned>(toneOn);
        emit toneChacked(t, false);
        // The host reads moxChacked(false) as "nothing of this transceiver
        // on the air": its Tune button follows.
        emit moxChacked(t, false);
        emit moxEnable(t, true);
        // Nothing of the tone stays in the transmit chain.
        m_dsp->setTxMute();
        m_dsp->setTxToneMode(false);
        m_dsp->setRxTxMode(false, false);
        m_monitor->setToneMode(false);
        emit tone(false);
    }
    if (onAir >= 0) {
        const unsigned t = static_cast<unsigned>(onAir);
        emit moxChacked(t, false);
        emit moxEnable(t, true);
        m_dsp->setTxMute();
        m_dsp->setRxTxMode(false, false);
        m_monitor->setMode(m_dsp->mode(main));
        m_monitor->setToneMode(false);
        emit mox(false);
    }
    updateVacState();
    updateCwState();
    updateTxFreqState();
    keyerRelease();
}

// Starts or stops with a clean slate. On a stop releaseAll() has to come first: it finds the
// active transceiver by the tx and tone flags, and clearing those earlier would leave listeners
// without their release signals.
void TrxControl::setStart(bool state)
{
    if (!state)
        releaseAll();
    m_pttPb = m_pttMh31 = m_pttCw = m_pttVox = m_pttSecondaryKey = false;
    m_dash = m_dot = false;
    // A stop in the middle of a break-in transmission leaves nothing behind.
    m_fromCw = false;
    for (PttChannel& c : m_channels) {
        c.toneGui = c.toneSpare1 = c.toneSpare2 = c.toneSpare3 = false;
        c.pttGui = c.pttCom = c.pttCom2 = c.pttPultex = c.pttFootSw = c.pttAny = false;
        c.extKey = false;
        c.tx = false;
        c.tone = false;
    }
    publishTx();
    updateCwState();
    updateTxFreqState();
    if (!state) {
        // Both forms are sent, because a straight key and a pair of paddles are reported through
        // separate overloads.
        emit keyerProg(static_cast<unsigned>(mainTrx), false);
        emit keyerProg(static_cast<unsigned>(mainTrx), false, false);
    }
}

void TrxControl::setTimeoutTxToRx(unsigned ms)
{
    m_txToRxDelay = std::min(ms, maxTxToRxDelayMs);
}

void TrxControl::setDigLOffset(int value)
{
    if (static_cast<double>(value) == m_digLOffset)
        return;
    m_digLOffset = value;
    updateCwState();
    updateTxFreqState();
}

void TrxControl::setDigUOffset(int value)
{
    if (static_cast<double>(value) == m_digUOffset)
        return;
    m_digUOffset = value;
    updateCwState();
    updateTxFreqState();
}

void TrxControl::setVoxAvalible(bool state)
{
    if (!state) {
        setPtt_VOX(false);
        timeoutTxToRx();
    }
    for (unsigned n = 0; n < maxTransceivers; ++n) {
        if (ch(n).voxAllowed != state) {
            ch(n).voxAllowed = state;
            emit voxEnabled(n, state);
        }
    }
}

void TrxControl::setVoxAvalible(unsigned tranceiver, bool state)
{
    if (tranceiver >= maxTransceivers || ch(tranceiver).voxAllowed == state)
        return;
    ch(tranceiver).voxAllowed = state;
    emit voxEnabled(tranceiver, state);
}

void TrxControl::setVoxTimeout(int ms)
{
    // Negative values become 0, which ends a hold on the next pass of the event loop. If the hang
    // time is already running, QTimer starts it over with the new length.
    m_voxTimer.setInterval(std::max(0, ms));
}

void TrxControl::setModulation(unsigned tranceiver, Modulation mode)
{
    if (tranceiver >= maxTransceivers || ch(tranceiver).mode == mode)
        return;
    PttChannel& c = ch(tranceiver);
    c.mode = mode;
    // The modes in which the radio's keyer may send: CW itself, and CW inside either sideband. The
    // break-in and pitch rules below depend on this flag.
    c.cwMode = mode == M::LSB || mode == M::USB || mode == M::CW;
    updateVacState();
    updateCwState();
    updateTxFreqState();
}

void TrxControl::setCw(const SDR::CwParam& param)
{
    if (param == m_cwParam)
        return;
    m_cwParam = param;
    // Break-in paces the frequency updates; without it they go out at once,
    // and one still waiting for a tick goes out now rather than never.
    m_freqTimeout.setImmediate(!param.breakIn);
    m_freqTimeout.setActive(param.breakIn);
    if (!param.breakIn)
        m_freqTimeout.flush();
    // Break-in is stored for the main transceiver, the one that the radio's keyer keys through
    // setPtt_CW().
    ch(mainTrx).breakIn = param.breakIn;
    updateCwState();
    updateTxFreqState();
}

// ---------------------------------------------------------------------------
// PTT inputs

void TrxControl::hostPtt(Source source, bool PttChannel::*flag, unsigned t, bool state)
{
    if (t >= m_trxCount || t >= maxTransceivers)
        return;
    if (somebodyTone())
        return;
    const int f = txTranceiver();
    if (f >= 0 && f != static_cast<int>(t))
        return;
    // Only a press needs permission. A release has to pass even when permission was withdrawn
    // during the transmission, or the hold would remain.
    if (state && !permitted(static_cast<int>(t)))
        return;
    PttChannel& c = ch(t);
    if (c.*flag == state)
        return;
    // Stored before the call, because startFrom() and the return path judge by holders(), which
    // reads this flag.
    c.*flag = state;
    if (state)
        startFrom(source, static_cast<int>(t));
    else
        setRx();
}

void TrxControl::setPtt_GUI(unsigned transmitter, bool state)
{
    hostPtt(Gui, &PttChannel::pttGui, transmitter, state);
}

void TrxControl::setPtt_Pultex(unsigned transmitter, bool state)
{
    hostPtt(Pultex, &PttChannel::pttPultex, transmitter, state);
}

void TrxControl::setPtt_COM(unsigned transmitter, bool state)
{
    hostPtt(Com, &PttChannel::pttCom, transmitter, state);
}

void TrxControl::setPtt_COM2(unsigned transmitter, bool state)
{
    hostPtt(Com2, &PttChannel::pttCom2, transmitter, state);
}

void TrxControl::setPtt_FootSw(unsigned transmitter, bool state)
{
    hostPtt(FootSw, &PttChannel::pttFootSw, transmitter, state);
}

// The any-source input never starts a transmission; while set it keeps one
// going. Its release ends the transmission like every other release when no
// other holder is left.
void TrxControl::setPtt_ANY(unsigned transmitter, bool state)
{
    if (transmitter >= m_trxCount || transmitter >= maxTransceivers)
        return;
    if (somebodyTone() || ch(transmitter).pttAny == state)
        return;
    ch(transmitter).pttAny = state;
    if (!state && txTranceiver() == static_cast<int>(transmitter))
        setRx();
}

// The first serial key set's PTT keys the main transceiver, so the main
// transceiver's permission decides.
void TrxControl::setPtt_SecondaryKey(unsigned transmitter, bool state)
{
    Q_UNUSED(transmitter)
    if (state && !permitted(mainTrx))
        return;
    if (state == m_pttSecondaryKey || somebodyTone())
        return;
    const int f = txTranceiver();
    if (f >= 0 && f != mainTrx)
        return;
    m_pttSecondaryKey = state;
    if (state)
        startFrom(SecondaryKey, mainTrx);
    else
        setRx();
}

void TrxControl::setPtt_SecondaryKey2(unsigned transmitter, bool state)
{
    if (transmitter >= maxTransceivers)
        return;
    if (state && !permitted(static_cast<int>(transmitter)))
        return;
    // extKey makes setPtt_CW() refuse break-in on the main transceiver while this line is held.
    // The hold itself is pttCom, shared with setPtt_COM(), so a release through either input
    // clears it.
    ch(transmitter).extKey = state;
    setPtt_COM(transmitter, state);
}

void TrxControl::setPtt_PB(bool state)
{
    setRadioPtt(m_pttPb, Pb, state);
}

void TrxControl::setPtt_MH31(bool state)
{
    setRadioPtt(m_pttMh31, Mh31, state);
}

// A PTT line of the radio itself (panel button or microphone): keys the main
// transceiver unless a tone or another transceiver is on the air.
void TrxControl::setRadioPtt(bool& held, Source source, bool state)
{
    if (state == held)
        return;
    if (state && (!mainInUse() || !permitted(mainTrx)))
        return;
    if (somebodyTone())
        return;
    const int f = txTranceiver();
    if (f >= 0 && f != mainTrx)
        return;
    held = state;
    if (state)
        startFrom(source, mainTrx);
    else
        setRx();
}

// The radio's keyer asks for break-in.
void TrxControl::setPtt_CW(bool state)
{
    if (state == m_pttCw)
        return;
    if (state && (!mainInUse() || !permitted(mainTrx)))
        return;
    if (somebodyTone())
        return;
    const int f = txTranceiver();
    if (f >= 0 && f != mainTrx)
        return;
    const PttChannel& c = ch(mainTrx);
    // Break-in needs a mode that can carry CW, the user's break-in setting, and no external key at
    // work on the main transceiver.
    if (state && (!c.cwMode || !c.breakIn || c.extKey))
        return;
    // Recorded even when another source already transmits, so that the transmission can go on
    // under break-in after that source lets go.
    m_pttCw = state;
    // Another holder keeps the transmission: break-in only joins or leaves it.
    if (c.pttGui || c.pttFootSw || c.pttPultex || c.pttAny || c.pttCom || c.pttCom2 || m_pttPb
        || m_pttMh31 || m_pttSecondaryKey)
        return;
    if (state)
        setTxFromCW();
    else
        setRx();
}

void TrxControl::setPtt_VOX(bool state)
{
    if (m_trxCount == 0)
        return;
    if (!state) {
        // Every release report restarts the hang time of a VOX hold; without a
        // hold there is nothing to end.
        if (!m_pttVox || somebodyTone())
            return;
        // With a hang time of 300 ms, release reports at 0 and 200 ms end the hold at 500 ms.
        // Until then m_pttVox stays set and holders() still counts VOX.
        m_voxTimer.stop();
        m_voxTimer.start();
        return;
    }
    if (!voxAvalible() || !mainInUse() || somebodyTone())
        return;
    // VOX keys voxTranceiver(), so that transceiver's permission decides.
    const int v = voxTranceiver();
    if (v < 0 || !permitted(v))
        return;
    if (!m_pttVox) {
        // VOX may join a transmission of its own transceiver as one more holder, but never pulls
        // the transmitter over from another.
        const int f = txTranceiver();
        if (f >= 0 && f != v)
            return;
        m_pttVox = true;
        startFrom(Vox, v);
    }
    // A new press inside the hang time cancels the pending end.
    m_voxTimer.stop();
}

void TrxControl::voxTimeoutExpired()
{
    if (!m_pttVox)
        return;
    // The hold is dropped first; otherwise setRx() would still count VOX as a holder and keep the
    // transmission going.
    m_pttVox = false;
    setRx();
}

void TrxControl::setTone_GUI(unsigned transmitter, bool state)
{
    if (transmitter >= m_trxCount || transmitter >= maxTransceivers)
        return;
    // Tone and transmission exclude each other: here a running transmission blocks the tone, and
    // the PTT inputs test somebodyTone() for the reverse.
    if (isMox())
        return;
    // The tone has a permission of its own, separate from the one for transmitting, and only
    // switching on needs it.
    if (state && !(m_enable && m_enable->isToneEnabled(transmitter)))
        return;
    if (ch(transmitter).toneGui == state)
        return;
    ch(transmitter).toneGui = state;
    if (!state) {
        setRx();
        return;
    }
    const int a = txToneTranceiver();
    if (a < 0 || a == static_cast<int>(transmitter))
        setToneFromGUI(transmitter);
}

// ---------------------------------------------------------------------------
// Start routines

void TrxControl::lockOthers(unsigned t)
{
    for (unsigned n = 0; n < m_trxCount && n < maxTransceivers; ++n) {
        if (n != t)
            emit trxLock(n, true);
    }
}

void TrxControl::freeAll()
{
    // Covers the transceiver that was transmitting as well, so the caller need not know which ones
    // had been locked.
    for (unsigned n = 0; n < m_trxCount && n < maxTransceivers; ++n)
        emit trxLock(n, false);
}

// Expects the hold of `source` to be stored already, and chooses by the set of holders: a full
// start, a hand-over from break-in, or a takeover from the MOX button. With a holder set that fits
// none of these the new source simply counts as one more hold.
void TrxControl::startFrom(Source source, int t)
{
    if (!inUse(t) || static_cast<unsigned>(t) >= maxTransceivers)
        return;
    const unsigned ut = static_cast<unsigned>(t);
    PttChannel& c = ch(ut);
    const unsigned h = holders(ut);

    // A fresh start: the source is the only holder. An any-source hold that
    // has not started anything does not stand in the way.
    if (h == source || (!c.tx && h == (source | Any))) {
        lockOthers(ut);
        m_monitor->setMode(m_dsp->mode(ut));
        if (source == Pultex)
            m_monitor->setToneMode(false);
        // The MOX button is shown pressed and disabled for other sources. When the button itself
        // started the transmission it must stay usable, as it is needed to end it.
        if (source != Gui) {
            emit moxChacked(ut, true);
            emit moxEnable(ut, false);
        }
        // Set before the three updates: they find the transmitting transceiver through this flag
        // and would otherwise compute the idle state.
        c.tx = true;
        publishTx();
        updateVacState();
        updateCwState();
        updateTxFreqState();
        // Transmitter, frequency and audio source are all chosen before setRxTxMode() switches the
        // engine to transmit.
        m_dsp->setActiveTransmitter(ut, true);
        m_dsp->setRxTxMode(true, false);
        m_monitor->setMode(m_dsp->mode(ut));
        m_monitor->setToneMode(false);
        emit mox(true);
        return;
    }
    // A MOX press during a transmission of another source changes nothing visible. Its stored hold
    // alone keeps the transmission going later.
    if (source == Gui)
        return;

    // Break-in hand-over: the radio's break-in transmission goes on under the
    // new source, which no longer reports break-in to the radio and takes
    // the transmit frequency of its own mode.
    if (c.cwMode && c.breakIn && m_pttCw && (h & ~unsigned(source | Cw)) == 0) {
        // The mask test passes when nothing but the new source and break-in holds, for example h
        // == (FootSw | Cw). The engine is already transmitting, so only the derived state is
        // refreshed.
        updateCwState();
        if (source == Pultex || source == Com || source == Com2 || source == FootSw)
            updateVacState();
        updateTxFreqState();
        return;
    }

    // Takeover of a GUI transmission: the host's MOX button shows transmit and
    // is disabled while the new source holds.
    if (c.pttGui && (h & ~unsigned(source | Gui)) == 0) {
        emit moxChacked(ut, true);
        emit moxEnable(ut, false);
    }
}

// Start for the radio's own break-in. Unlike startFrom() it locks no other transceiver and sends
// no mox(true).
void TrxControl::setTxFromCW()
{
    const unsigned main = static_cast<unsigned>(mainTrx);
    // Remembered so that timeoutTxToRx() can open the window reported by rxFromCW().
    m_fromCw = true;
    m_monitor->setMode(m_dsp->mode(main));
    emit moxChacked(main, true);
    emit moxEnable(main, false);
    ch(main).tx = true;
    publishTx();
    updateVacState();
    updateCwState();
    updateTxFreqState();
    m_dsp->setActiveTransmitter(main, true);
    m_dsp->setRxTxMode(true, false);
}

void TrxControl::setToneFromGUI(unsigned t)
{
    if (t >= m_trxCount || t >= maxTransceivers)
        return;
    const PttChannel& c = ch(t);
    // The button's request must be the only tone request on this transceiver.
    if (!c.toneGui || c.toneSpare1 || c.toneSpare2 || c.toneSpare3)
        return;
    lockOthers(t);
    // The tone flag comes first, since updateToneFreqState() looks up the transceiver by it and
    // does nothing when none is set.
    ch(t).tone = true;
    publishTx();
    updateCwState();
    updateToneFreqState();
    m_dsp->setActiveTransmitter(t, true);
    m_dsp->setRxTxMode(true, false);
    m_dsp->setTxToneMode(true);
    m_monitor->setToneMode(true);
    emit tone(true);
}

// ---------------------------------------------------------------------------
// Release and return

void TrxControl::setRx()
{
    int a = txTranceiver();
    if (a < 0)
        a = txToneTranceiver();
    if (a < 0)
        a = 0;
    const unsigned ua = static_cast<unsigned>(a);

    // CW returns at once; the radio ends its own break-in.
    if (m_dsp->mode(ua) == M::CW) {
        timeoutTxToRx();
        return;
    }
    // The microphone is silenced only for a transmission that is ending, never
    // under a holder that keeps it going.
    const bool kept = ch(ua).tx && holders(ua) != 0;
    if (!kept)
        m_dsp->setTxMute();
    if (m_txToRxDelay == 0)
        timeoutTxToRx();
    else
        emit startTimeout();
}

void TrxControl::onStopTimeout()
{
    // Each release arms its own one-shot timer. Several may overlap, because each expiry decides
    // afresh from the holders at that moment.
    QTimer::singleShot(static_cast<int>(m_txToRxDelay), Qt::PreciseTimer, this, &TrxControl::timeoutTxToRx);
}

// The single place where a normal release takes effect. Holders are read now, not when the release
// arrived, so a press made during the delay keeps the transmission going.
void TrxControl::timeoutTxToRx()
{
    if (m_fromCw)
        m_rxFromCwTimer.restart();
    m_fromCw = false;

    const int i = txTranceiver();
    const int a = txToneTranceiver();
    const unsigned main = static_cast<unsigned>(mainTrx);
    if (i >= 0) {
        const unsigned ui = static_cast<unsigned>(i);
        const unsigned h = holders(ui);
        // No holder left: the flags are cleared and published before the engine leaves transmit,
        // and the monitor goes back to the main transceiver's mode.
        if (h == 0) {
            emit moxChacked(ui, false);
            emit moxEnable(ui, true);
            freeAll();
            for (PttChannel& c : m_channels)
                c.tx = false;
            publishTx();
            m_dsp->setRxTxMode(false, false);
            m_monitor->setMode(m_dsp->mode(main));
            m_monitor->setToneMode(false);
            emit mox(false);
        } else if (h == Gui) {
            // Only the MOX button holds: it becomes usable again to end it.
            m_monitor->setToneMode(false);
            emit moxEnable(ui, true);
        }
    } else if (a >= 0 && !toneRequested(static_cast<unsigned>(a))) {
        const unsigned ua = static_cast<unsigned>(a);
        emit toneChacked(ua, false);
        emit moxEnable(ua, true);
        freeAll();
        for (PttChannel& c : m_channels)
            c.tone = false;
        publishTx();
        m_dsp->setTxToneMode(false);
        m_dsp->setRxTxMode(false, false);
        m_monitor->setToneMode(false);
        emit tone(false);
    }

    // Run even when the transmission continues, because the remaining holder may need other
    // settings: if Com lets go and the foot switch stays, updateVacState() turns the virtual cable
    // off. keyerRelease() follows in every case too.
    updateVacState();
    updateCwState();
    updateTxFreqState();
    keyerRelease();
}

void TrxControl::keyerRelease()
{
    if (!m_keyerControl)
        return;
    // Lifts both the straight key and the paddles, so no key stays down into reception.
    m_keyerControl->setKeyer(false);
    m_keyerControl->setKeyer(false, false);
}

// ---------------------------------------------------------------------------
// Derived state

void TrxControl::updateCwState()
{
    const PttChannel& main = ch(mainTrx);
    const int f = txTranceiver();
    bool keyerEnable = false;
    bool breakIn = false;
    if (somebodyTone()) {
        keyerEnable = false;
        breakIn = false;
    } else if (f >= 0) {
        const bool free = isFree(static_cast<unsigned>(f));
        breakIn = m_pttCw && free;
        // In CW the keyer is on whoever holds the transmission. In other modes it is on only for
        // break-in that no other source has taken over.
        keyerEnable = ch(static_cast<unsigned>(f)).mode == M::CW ? true : (main.cwMode && m_pttCw && free);
    } else if (main.cwMode && main.breakIn && mainInUse() && permitted(mainTrx)) {
        keyerEnable = true;
        breakIn = true;
    } else {
        keyerEnable = main.cwMode;
        breakIn = false;
    }

    m_cwParamOut = m_cwParam;
    m_cwParamOut.keyerEnable = keyerEnable ? 1 : 0;
    m_cwParamOut.breakIn = breakIn;
    emit cwState(m_cwParamOut);

    bool cwInSsb = false;
    if (f >= 0 && keyerEnable) {
        const PttChannel& j = ch(static_cast<unsigned>(f));
        // CW inside a sideband applies only when the main transceiver is on the air and none of
        // the listed sources holds, so that voice transmissions in LSB or USB keep their normal
        // chain.
        cwInSsb = j.cwMode && j.breakIn && (j.mode == M::LSB || j.mode == M::USB) && main.tx
            && !j.pttGui && !j.pttCom && !j.pttCom2 && !j.pttAny && !j.pttPultex && !j.pttFootSw
            && !m_pttPb && !m_pttVox && !m_pttMh31;
    }
    m_dsp->setTxCwInSsb(cwInSsb);
}

void TrxControl::updateTxFreqState()
{
    // While the tone is sent the transmit frequency is the tone's.
    if (somebodyTone()) {
        updateToneFreqState();
        return;
    }
    if (!m_enable)
        return;
    const double pitch = m_cwParam.pitch;
    auto F = [this](int n) { return m_enable->getTxFreq(static_cast<unsigned>(n)); };
    const PttChannel& main = ch(mainTrx);
    const int c = txTranceiver();

    // Without break-in the idle frequency is left alone, because startFrom() computes it when a
    // transmission begins.
    if (c < 0) {
        // Idle with break-in ready: the radio may start sending CW at any time.
        if (!main.cwMode || !main.breakIn)
            return;
        switch (main.mode) {
        case M::CW: setTxFrequency(F(mainTrx)); break;
        // The carrier is shifted by the pitch so that it lies on the tone heard in the sideband:
        // with F = 7030000 Hz and a pitch of 700 Hz, LSB gives 7029300 and USB 7030700.
        case M::LSB: setTxFrequency2(F(0) - pitch); break;
        case M::USB: setTxFrequency2(F(0) + pitch); break;
        default: break;
        }
        return;
    }

    const PttChannel& t = ch(static_cast<unsigned>(c));
    if (t.cwMode && t.breakIn && isFree(static_cast<unsigned>(c))) {
        switch (t.mode) {
        case M::CW: setTxFrequency(F(c)); break;
        // The shift applies only while the keyer itself transmits. When m_pttCw is clear, the
        // unshifted frequency is used.
        case M::LSB: setTxFrequency2(F(c) - (m_pttCw ? pitch : 0.0)); break;
        case M::USB: setTxFrequency2(F(c) + (m_pttCw ? pitch : 0.0)); break;
        default: break;
        }
        return;
    }
    switch (t.mode) {
    // The two digital modes shift in opposite directions: with F = 14070000 Hz and an offset of
    // 1000 Hz, DIGL gives 14071000 and DIGU 14069000.
    case M::DIGL: setTxFrequency(F(c) + m_digLOffset); break;
    case M::DIGU: setTxFrequency(F(c) - m_digUOffset); break;
    default: setTxFrequency(F(c)); break;
    }
}

void TrxControl::updateToneFreqState()
{
    const int a = txToneTranceiver();
    if (a < 0 || !m_enable)
        return;
    setTxFrequency(m_enable->getToneFreq(static_cast<unsigned>(a)));
}

// Chooses whether transmit audio comes from the virtual cable. Only the serial inputs select it,
// including the second key set, which holds through pttCom. When nothing transmits the result is
// false.
void TrxControl::updateVacState()
{
    const int i = txTranceiver();
    bool v = false;
    if (i >= 0) {
        const PttChannel& c = ch(static_cast<unsigned>(i));
        switch (c.mode) {
        case M::DIGL:
        case M::DIGU:
        case M::LSB:
        case M::USB:
        case M::AM:
        case M::SAM:
        case M::DSB:
        case M::NFM:
            v = c.pttCom || c.pttCom2 || m_pttSecondaryKey;
            break;
        default:
            return;  // CW, WFM, DRM: the last state stays
        }
    }
    m_dsp->setVacPtt(v);
    m_monitor->setVacTxEnable(v);
}

void TrxControl::setTxFrequency(double hz)
{
    m_freqTimeout.setFrequency(hz);
}

void TrxControl::setTxFrequency2(double hz)
{
    // The forced form emits txFreq even if the value equals the last one, and does not wait for
    // the pacing timer.
    m_freqTimeout.setFrequencyForced(hz);
}

// ---------------------------------------------------------------------------
// Paddles and keyers

void TrxControl::setDash(bool state)
{
    // A change during a tone is dropped without being stored, so the stored paddle state can lag
    // behind until the next change outside the tone.
    if (state == m_dash || somebodyTone())
        return;
    m_dash = state;
    const int f = txTranceiver();
    // Both paddles are sent with every change: pressing the dot while the dash is held reports
    // (true, true). The report names the transceiver on the air, or the main one when idle.
    emit keyerProg(static_cast<unsigned>(f >= 0 ? f : mainTrx), m_dash, m_dot);
}

void TrxControl::setDot(bool state)
{
    if (state == m_dot || somebodyTone())
        return;
    m_dot = state;
    const int f = txTranceiver();
    emit keyerProg(static_cast<unsigned>(f >= 0 ? f : mainTrx), m_dash, m_dot);
}

// The first serial key set keys the main transceiver, and is silent while
// another transceiver transmits.
void TrxControl::setKeyer_SecondaryKey(unsigned transmitter, bool key)
{
    if (transmitter >= maxTransceivers || somebodyTone())
        return;
    const int f = txTranceiver();
    if (f >= 0 && f != mainTrx)
        return;
    // A pressed external key makes setPtt_CW() refuse break-in on that transceiver, so the radio's
    // keyer does not start one beside it.
    ch(transmitter).extKey = key;
    if (m_keyerControl)
        m_keyerControl->setKeyer(key);
    emit keyerProg(static_cast<unsigned>(mainTrx), key);
}

void TrxControl::setKeyer_SecondaryKey(unsigned transmitter, bool dash, bool dot)
{
    if (transmitter >= maxTransceivers || somebodyTone())
        return;
    const int f = txTranceiver();
    if (f >= 0 && f != mainTrx)
        return;
    if (m_keyerControl)
        m_keyerControl->setKeyer(dash, dot);
    emit keyerProg(static_cast<unsigned>(mainTrx), dash, dot);
}

// The CAT and second-key-set keyers key their own transceiver only while it
// transmits, or the main one while idle; elsewhere they report at most.
void TrxControl::setKeyer_CAT(unsigned transmitter, bool key)
{
    if (transmitter >= maxTransceivers || somebodyTone())
        return;
    ch(transmitter).extKey = key;
    const int f = txTranceiver();
    const int t = static_cast<int>(transmitter);
    // With transceiver 0 on the air, a key for 1 is only reported and does not key the radio. When
    // idle, a key for any but the main transceiver is neither sent nor reported.
    if (f >= 0) {
        if (f == t && radioKeyer())
            radioKeyer()->setKeyer(key);
        emit keyerProg(transmitter, key);
    } else if (t == mainTrx) {
        if (radioKeyer())
            radioKeyer()->setKeyer(key);
        emit keyerProg(transmitter, key);
    }
}

void TrxControl::setKeyer_CAT(unsigned transmitter, bool dash, bool dot)
{
    if (transmitter >= maxTransceivers || somebodyTone())
        return;
    const int f = txTranceiver();
    const int t = static_cast<int>(transmitter);
    if (f >= 0) {
        if (f == t && radioKeyer())
            radioKeyer()->setKeyer(dash, dot);
        emit keyerProg(transmitter, dash, dot);
    } else if (t == mainTrx) {
        if (radioKeyer())
            radioKeyer()->setKeyer(dash, dot);
        emit keyerProg(transmitter, dash, dot);
    }
}

void TrxControl::setKeyer_SecondaryKey2(unsigned transmitter, bool key)
{
    setKeyer_CAT(transmitter, key);
}

void TrxControl::setKeyer_SecondaryKey2(unsigned transmitter, bool dash, bool dot)
{
    setKeyer_CAT(transmitter, dash, dot);
}

// The panel keyer always reports, and keys like the CAT keyer.
void TrxControl::setKeyer_Pultex(unsigned transmitter, bool key)
{
    if (transmitter >= maxTransceivers || somebodyTone())
        return;
    const int f = txTranceiver();
    const int t = static_cast<int>(transmitter);
    // The same keying rule as in setKeyer_CAT(), but here the report below does not depend on it.
    const bool keys = f >= 0 ? f == t : t == mainTrx;
    if (keys && radioKeyer())
        radioKeyer()->setKeyer(key);
    emit keyerProg(transmitter, key);
}

void TrxControl::setKeyer_Pultex(unsigned transmitter, bool dash, bool dot)
{
    if (transmitter >= maxTransceivers || somebodyTone())
        return;
    const int f = txTranceiver();
    const int t = static_cast<int>(transmitter);
    const bool keys = f >= 0 ? f == t : t == mainTrx;
    if (keys && radioKeyer())
        radioKeyer()->setKeyer(dash, dot);
    emit keyerProg(transmitter, dash, dot);
}

// Has to follow every change of a tx or tone flag. radioKeys() sees only these copies and would
// otherwise go on judging by the previous state.
void TrxControl::publishTx()
{
    m_txPublished.store(txTranceiver());
    m_tonePublished.store(somebodyTone());
}

// Applies the keying rule of setKeyer_CAT() to the published copies alone, without reading the
// channels. With 1 on the air only 1 keys the radio; when idle only the main transceiver does, and
// during a tone none.
bool TrxControl::radioKeys(unsigned t) const
{
    if (t >= maxTransceivers || m_tonePublished.load())
        return false;
    const int f = m_txPublished.load();
    return f >= 0 ? f == static_cast<int>(t) : static_cast<int>(t) == mainTrx;
}

// Keys the radio directly and does nothing else: no keyerProg signal and no change to extKey. The
// result tells the caller whether the key was passed on; the report methods below supply the rest.
bool TrxControl::keyRadioNow(unsigned transmitter, bool key)
{
    if (!radioKeys(transmitter) || !m_keyerControl)
        return false;
    m_keyerControl->setKeyer(key);
    return true;
}

bool TrxControl::keyRadioNow(unsigned transmitter, bool dash, bool dot)
{
    if (!radioKeys(transmitter) || !m_keyerControl)
        return false;
    m_keyerControl->setKeyer(dash, dot);
    return true;
}

void TrxControl::reportKeyer_CAT(unsigned transmitter, bool key)
{
    // The flag covers exactly this call. Slots connected directly to keyerProg run while it is
    // still set, so a keyer input made from one of them sees it too.
    m_reportOnly = true;
    setKeyer_CAT(transmitter, key);
    m_reportOnly = false;
}

void TrxControl::reportKeyer_CAT(unsigned transmitter, bool dash, bool dot)
{
    m_reportOnly = true;
    setKeyer_CAT(transmitter, dash, dot);
    m_reportOnly = false;
}

// Follows the panel keyer's rule, so keyerProg goes out even for a transceiver that would not key
// the radio, except during a tone.
void TrxControl::reportKeyer_Pultex(unsigned transmitter, bool key)
{
    m_reportOnly = true;
    setKeyer_Pultex(transmitter, key);
    m_reportOnly = false;
}

void TrxControl::reportKeyer_Pultex(unsigned transmitter, bool dash, bool dot)
{
    m_reportOnly = true;
    setKeyer_Pultex(transmitter, dash, dot);
    m_reportOnly = false;
}
