// The device settings as application commands of the command channel: what
// each setter caches, when it sends, and the payload it builds.

#include "Control/Control/ControlKalyx2.h"

#include "Common.h"
#include "Control/DeviceFilterControl.h"
#include "Control/MonControl/MonControl.h"
#include "Control/TrxControl.h"
#include "Control/driver/CommandHeader.h"
#include "Control/driver/Kalyx2Codes.h"
#include "Control/driver/Stream/StreamKalyx2.h"
#include "Control/driver/UdpCmd2.h"
#include "AntennaSwitcherAbstract.h"
#include "DeviceManagerAbstract.h"
#include "Dsp/DspKalyx2.h"
#include "FunctionsKalyx2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QtEndian>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

namespace {

namespace code = kalyx2::code;

constexpr int commandTimeoutMs = 40;
// setPllforStart passes this with wait set, the one place in these senders that waits for the
// radio's answer before going on.
constexpr int referenceStartTimeoutMs = 300;

// Bits of the keyer word.
constexpr quint32 keyerDash = 1u << 0;
constexpr quint32 keyerDot = 1u << 1;
constexpr quint32 keyerKeyDown = 1u << 3;

// Bits of the preamp word.
constexpr quint32 preampStepMask = 0x03;
constexpr quint32 preampLna = 1u << 7;

// Bits of the ADC input / DAC output word.
constexpr quint32 adcInput = 1u << 0;
constexpr quint32 dacOutput = 1u << 1;

// Band ids that share one band filter.
bool sameFilterBand(int a, int b)
{
    // Ids 6 and 7 fall into one group and 8 and 9 into another; any other id matches only itself.
    // Two frequencies outside the bands both have id -1 from getBandId and so count as the same.
    const auto group = [](int id) { return (id == 7) ? 6 : (id == 9) ? 8 : id; };
    return group(a) == group(b);
}

// Hz to the radio's 0.1 Hz units, cut to a whole number and limited to 160 MHz.
quint64 tenthHz(double hz)
{
    const double scaled = hz * 10.0;
    // The negated test also catches NaN, for which a plain "scaled <= 0" would be false; casting
    // NaN or a negative number to an unsigned type is undefined.
    if (!(scaled > 0.0))
        return 0;
    // The literal rounds to 2^64 as a double, the first value that no longer fits, so the cast
    // runs only on values that do. 7100000.05 Hz becomes 71000000.5 and is cut to 71000000.
    const quint64 value = scaled >= 18446744073709551615.0 ? ~quint64(0) : static_cast<quint64>(scaled);
    return qMin(value, ControlKalyx2::maxFrequencyTenthHz);
}

// A VOX threshold in dB as the radio's linear 31-bit amplitude.
qint32 voxAmplitude(double dB)
{
    // 0 dB gives 2147483647 and -20 dB a tenth of that, 214748364. The result fits a qint32 only
    // for dB values of 0 or below.
    return static_cast<qint32>(std::pow(10.0, dB / 20.0) * 2147483647.0);
}

template <typename... Args>
void trace(const char* format, const Args&... args)
{
    // The logger is looked up on each call and spdlog::get returns null when none is registered,
    // in which case the line is dropped. fmt::runtime is needed because the format arrives as a
    // run-time string that cannot be checked at compile time.
    if (auto log = spdlog::get(Common::applicationName))
        log->debug(fmt::runtime(format), args...);
}

} // namespace

// --- the channel --------------------------------------------------------------

bool ControlKalyx2::sendCommand(quint16 command, const QByteArray& payload, bool wait, int timeoutMs, quint32 argument)
{
    // The header carries the payload length in 16 bits, so a payload must stay below 65536 bytes.
    // The datagram is a local, writable buffer because Write puts a reply into the one it is
    // given, as getAdcMode shows; here just the success flag is passed on.
    QByteArray datagram = CommandHeader::application(command, static_cast<quint16>(payload.size()), argument)
                              .toDatagram(CommandHeader::size + payload.size(), payload);
    return m_cmd->Write(datagram, wait, timeoutMs);
}

bool ControlKalyx2::sendWord(quint16 command, quint32 value)
{
    return sendCommand(command, word32(value), false, commandTimeoutMs);
}

bool ControlKalyx2::sendFlag(quint16 command, bool on)
{
    return sendWord(command, on ? 1u : 0u);
}

// --- frequencies ----------------------------------------------------------------

void ControlKalyx2::setRxDdsFreq(unsigned receiver, double hz, bool forced)
{
    // The number indexes the per-receiver arrays below, so it is checked before anything else
    // happens.
    if (receiver >= maxReceivers)
        return;
    // Told before the comparison below, so the filter control also hears repeated values and
    // values set while the link is closed.
    m_filterControl->setRxFreq(receiver, 0, hz);
    double& stored = m_rxDdsFreq[receiver];
    // A value the radio never confirmed is no reason to send nothing.
    if (stored == hz && !forced && !m_rxDdsDoubt[receiver])
        return;
    // Must be worked out before stored, a reference into m_rxDdsFreq, is overwritten. Only
    // receiver 0 counts, because sendPreamp decides the LNA bit from that receiver's frequency.
    const bool crossesLnaBoundary = receiver == 0 && ((stored < lnaBoundaryHz) != (hz < lnaBoundaryHz));
    // Kept even while the link is closed, so rxDdsFreq reports it and a later forced call can send
    // it.
    stored = hz;
    if (!m_opened)
        return;
    m_rxDdsDoubt[receiver] = false;
    if (receiver == 0) {
        // Receiver 0 alone decides the VHF side here. The antennas are refreshed just when the
        // side changes, and after the new frequency is stored, because sendAntenna reads it from
        // m_rxDdsFreq.
        const bool vhf = hz > vhfSideHz;
        if (vhf != m_vhf) {
            m_vhf = vhf;
            antennaRefresh();
        }
    }
    // Eight bytes with the frequency in the low four and zeros above. The cut to 32 bits loses
    // nothing, since tenthHz stops at 160 MHz, which is 1600000000 units. 7100000 Hz is sent as
    // 71000000.
    QByteArray payload(8, '\0');
    qToLittleEndian<quint32>(static_cast<quint32>(tenthHz(hz)), reinterpret_cast<uchar*>(payload.data()));
    // Sent until the radio answers it (or a newer one replaces it): a lost
    // datagram must not leave the radio elsewhere than the program says.
    const QByteArray datagram = CommandHeader::application(code::rxFrequency, static_cast<quint16>(payload.size()), receiver)
                                    .toDatagram(CommandHeader::size + payload.size(), payload);
    m_rxDdsSent[receiver] = datagram;
    m_rxDdsSentHz[receiver] = hz;
    if (m_cmd->WriteUntilConfirmed(datagram, commandTimeoutMs, rxFrequencyBoundMs)) {
        // Crossing the boundary can switch the LNA bit while the step stays the same, so the
        // preamp word is sent again. It has to be forced, or setPreamp would return at its
        // comparison.
        if (crossesLnaBoundary)
            setPreamp(m_preamp, true);
    } else {
        qWarning() << "Kalyx2::setRxFreq(" << receiver << "," << hz << "): Can't set frequency!";
    }
}

// Gives the value last set, whether or not the radio has answered it; an unknown receiver gives 0.
double ControlKalyx2::rxDdsFreq(unsigned receiver) const
{
    return receiver < maxReceivers ? m_rxDdsFreq[receiver] : 0.0;
}

void ControlKalyx2::setTxFreq(double hz)
{
    // Nothing is cached, so a frequency set while the link is closed is dropped. setMox and
    // setTone send the current one again when they switch.
    if (!m_opened)
        return;
    // The offset exists only in what is sent. setTone therefore changes m_tone first and calls
    // this afterwards, which moves the radio onto the offset or back off it.
    if (m_tone)
        hz += toneOffsetHz;
    trace("ControlKalyx2::setTxFreq({})", hz);
    QByteArray payload(8, '\0');
    // Here all eight bytes hold the frequency, unlike the receive command, which fills four and
    // uses the header argument for the receiver.
    qToLittleEndian<quint64>(tenthHz(hz), reinterpret_cast<uchar*>(payload.data()));
    if (!sendCommand(code::txFrequency, payload, false, commandTimeoutMs))
        qWarning() << "Kalyx2::setTxFreq(" << hz << "): Can't set frequency!";
}

void ControlKalyx2::setTxXit(unsigned transceiver, double hz, bool)
{
    // Just remembered: nothing is sent and the unnamed flag has no effect.
    if (transceiver < maxReceivers)
        m_txXit[transceiver] = hz;
}

void ControlKalyx2::setDownConverter(unsigned transceiver, unsigned channel, double hz)
{
    m_filterControl->setDownConverter(transceiver, channel, hz);
}

// --- preamp, audio, microphone, monitor -------------------------------------------

void ControlKalyx2::sendPreamp()
{
    // Bits 0 and 1 carry the step and bit 7 the LNA. Step 2 with the LNA wanted is sent as 0x82
    // while receiver 0 is above the boundary, and as 0x02 at or below it.
    quint32 value = m_preamp & preampStepMask;
    if (m_vhfLna && m_rxDdsFreq[0] > lnaBoundaryHz)
        value |= preampLna;
    if (!sendWord(code::preamp, value))
        qWarning() << "Kalyx2::setPreamp(" << m_preamp << "): Can't set preamp!";
}

void ControlKalyx2::setPreamp(unsigned index, bool forced)
{
    // The step has two bits in the word, so a larger index is refused instead of being masked to
    // another step.
    if (index > 3)
        return;
    if (index == m_preamp && !forced)
        return;
    m_preamp = index;
    // Called before the link is looked at, so the coefficient follows the new step even when
    // nothing can be sent.
    changedPreampCoeff();
    if (m_opened)
        sendPreamp();
    else
        qWarning() << "Kalyx2::setPreamp(): device isn't opened!";
}

void ControlKalyx2::changedVhfLna(bool on)
{
    if (on == m_vhfLna)
        return;
    // Has to be stored before the forced setPreamp, because sendPreamp reads it to build the word.
    m_vhfLna = on;
    setPreamp(m_preamp, true);
    if (m_manager)
        m_manager->setVhfLna(on);
}

void ControlKalyx2::changedLna(bool)
{
    changedPreampCoeff();
}

void ControlKalyx2::setDisableAudio(bool on)
{
    // The stream is told whether or not the command succeeds. This method sends on each call; the
    // comparison with the cached flag is made in changedDisableAudio.
    m_stream->setAudioDisabled(on);
    if (!sendFlag(code::audioOff, on))
        qWarning() << "Kalyx2::setDisableAudio(" << on << "): Can't set audio output!";
}

void ControlKalyx2::changedDisableAudio(bool on)
{
    if (on == m_disableAudio)
        return;
    m_disableAudio = on;
    setDisableAudio(on);
}

void ControlKalyx2::setMicId(unsigned id, bool forced)
{
    if (id > 1)
        return;
    if (id == m_micId && !forced)
        return;
    // Cached before the link check, so a choice made while closed is kept and can be sent later
    // with forced.
    m_micId = id;
    if (m_opened && !sendWord(code::microphone, id))
        qWarning() << "Kalyx2::setMic(" << id << "): Can't set mic id!";
}

void ControlKalyx2::setMonValue(int level, bool forced)
{
    if (level == m_monValue && !forced)
        return;
    m_monValue = level;
    if (!m_opened)
        return;
    // The level is taken as a percentage and the product is cut, not rounded: 50 gives 127. The
    // limits keep negative levels at 0 and levels above 100 at 255.
    const quint32 value = static_cast<quint32>(qBound(0, static_cast<int>(level * 2.55), 255));
    if (!sendWord(code::monitorLevel, value))
        qWarning() << "Kalyx2::setMon(" << level << "): Can't set mon!";
}

void ControlKalyx2::changeMonEnable(bool on)
{
    if (m_opened && !sendFlag(code::monitor, on))
        qWarning() << "void ControlKalyx2::changeMonEnable(bool)" << " Can't set mon!";
}

// --- drive, PA, MOX and tone ---------------------------------------------------------

void ControlKalyx2::sendDrive(int percent)
{
    // Percent to the 0..255 drive word, cut to a whole number: 50 gives 127, 100 gives 255, and
    // 120 would be 306 but is limited to 255.
    const int value = qBound(0, static_cast<int>(percent / 100.0 * 255.0), 255);
    if (!sendWord(code::drive, static_cast<quint32>(value)))
        qWarning() << "Kalyx2::setDrive(" << percent << "): Can't set drive!";
}

void ControlKalyx2::setDrive(int percent, bool forced)
{
    if (percent == m_drive && !forced)
        return;
    m_drive = percent;
    // During a tone the new level is stored but not sent, because the radio then runs on the
    // tone's own level. setTone sends the stored one, forced, when the tone ends.
    if (!m_opened || m_tone)
        return;
    trace("ControlKalyx2::setDrive({})", percent);
    sendDrive(percent);
}

void ControlKalyx2::setToneDrive(int percent, bool forced)
{
    if (percent == m_toneDrive && !forced)
        return;
    m_toneDrive = percent;
    // The counterpart of setDrive: both levels end up in the same drive command, and m_tone
    // decides which of the two setters may send.
    if (!m_opened || !m_tone)
        return;
    trace("ControlKalyx2::setToneDrive({})", percent);
    sendDrive(percent);
}

void ControlKalyx2::sendPA()
{
    bool value = m_pa;
    // During a tone the PA also needs the check box. m_pa itself is left alone, so the operator's
    // choice is back as soon as the tone ends.
    if (m_tone)
        value = m_pa && m_chbEnablePaInTone->isChecked();
    if (!sendFlag(code::pa, value))
        qWarning() << "ControlKalyx2::setPA(" << m_pa << "): Can't set PA!";
}

void ControlKalyx2::setPA(bool on, bool forced)
{
    if (on == m_pa && !forced)
        return;
    m_pa = on;
    if (m_opened)
        sendPA();
}

void ControlKalyx2::changedEnablePaInTone(bool)
{
    // The check box matters just while a tone runs. m_pa has not changed, hence the forced call to
    // send the PA flag again.
    if (m_opened && m_tone)
        setPA(m_pa, true);
}

void ControlKalyx2::setMox(bool on)
{
    // Antenna, drive, PA, signal processing, stream and monitor are all prepared before the
    // transmit flag goes out further down, so the radio does not start on the settings of receive.
    if (on)
        setTxAnt(m_trxControl->txTranceiver());
    // Forced because the cached values have not changed; without it both calls would return
    // without sending.
    setDrive(m_drive, true);
    setPA(m_pa, true);
    m_dsp->setRxTxMode(on, true);
    m_stream->setTrxMode(on);
    if (on)
        m_stream->resetTxCnt();
    else
        m_stream->resetRxCnt();
    m_monControl->setTrxMode(on);
    trace("ControlKalyx2::setMox({})", on);
    // A return to receive after the link closed: the close told the radio.
    if (!on && !m_opened)
        return;
    if (!on) {
        // Transmit off is asked for before the antennas go back to their receive setting; the
        // other order would move them while the radio may still be transmitting.
        requireTransmitOff("MOX off");
        setRxAnt(0);
        return;
    }
    // With the link closed the flag is not tried at all. On either failure m_transmitOn stays as
    // it was and no watch is started.
    if (!m_opened || !sendTransmitFlag(true)) {
        qWarning() << "Kalyx2::setRxTxMode(" << on << "): Can't set trx mode!";
        return;
    }
    endTransmitOffWatch();
    m_transmitOn = true;
    // A negative number means no transceiver, as antennaRefresh tests it. It is raised to 0 first,
    // since -1 as unsigned would be 4294967295.
    watchTransmitOn(unsigned(std::max(m_trxControl->txTranceiver(), 0)));
    setTxFreq(m_trxControl->currentTxFreq());
}

void ControlKalyx2::setTone(bool on)
{
    if (on)
        setTxAnt(m_trxControl->txToneTranceiver());
    // Set before the calls that follow because setToneDrive, setDrive, sendPA and setTxFreq all
    // read it. With the tone off, the forced setToneDrive below just stores its value.
    m_tone = on;
    setToneDrive(m_toneDrive, true);
    if (on)
        setPA(m_pa, true);
    m_dsp->setRxTxMode(on, true);
    m_dsp->setTxToneMode(on);
    if (on)
        m_stream->resetTxCnt();
    else
        m_stream->resetRxCnt();
    trace("ControlKalyx2::setTone({})", on);
    if (!m_opened)
        return;
    if (!on) {
        // Transmit is ended first. Then PA, drive, antenna and frequency return to their normal
        // values, forced where a setter would otherwise see no change; setDrive sends again
        // because m_tone is already false.
        requireTransmitOff("tone off");
        setPA(m_pa, true);
        setDrive(m_drive, true);
        setRxAnt(0);
        setTxFreq(m_trxControl->currentTxFreq());
        return;
    }
    if (!sendTransmitFlag(true))
        return;
    endTransmitOffWatch();
    m_transmitOn = true;
    watchTransmitOn(unsigned(std::max(m_trxControl->txToneTranceiver(), 0)));
    // Unlike in setMox, the stream changes to transmit only after the flag has been sent, so a
    // failed flag leaves it untouched.
    m_stream->setTrxMode(true);
    setTxFreq(m_trxControl->currentTxFreq());
}

void ControlKalyx2::setTone(unsigned trx, bool on)
{
    // This overload handles just the tone flag, the transmit flag and the watch. Antenna, drive,
    // PA, stream and frequency are not touched here.
    m_tone = on;
    if (!on) {
        requireTransmitOff("tone off");
        return;
    }
    if (m_opened && sendTransmitFlag(true)) {
        endTransmitOffWatch();
        m_transmitOn = true;
        watchTransmitOn(trx);
    }
}

// --- antennas ----------------------------------------------------------------------

void ControlKalyx2::antennaRefresh()
{
    const int tx = m_trxControl->txTranceiver();
    const int tone = m_trxControl->txToneTranceiver();
    // A transmitting transceiver comes first, then one sending a tone; with neither, both numbers
    // are negative and the receive setting is used.
    if (tx >= 0)
        setTxAnt(tx);
    else if (tone >= 0)
        setTxAnt(tone);
    else
        setRxAnt(0);
}

void ControlKalyx2::changedAntSw(int)
{
    antennaRefresh();
}

void ControlKalyx2::changedRxAnt(bool on)
{
    if (m_manager)
        m_manager->setRxAnt(on);
    antennaRefresh();
}

void ControlKalyx2::sendAntenna(int transceiver, bool transmit)
{
    if (!m_manager || !m_opened)
        return;
    AntennaSwitcherAbstract* switcher = m_manager->antennaSwitcher();
    const uint trx = static_cast<uint>(transceiver);
    // Without a switcher the index is 0, which counts as A2 further down.
    const int txHf = switcher ? switcher->txHfIndex(trx) : 0;
    // Receiver 0 decides between HF and VHF, except when transceiver 1 transmits: then its own
    // frequency counts.
    const double deciding = (transmit && transceiver == 1) ? m_rxDdsFreq[1] : m_rxDdsFreq[0];
    quint32 bits = 0;
    if (deciding > vhfSideHz) {
        if (m_cbRxVhfAntSw->currentIndex() > 0)
            bits |= adcInput;
        if (m_cbTxVhfAntSw->currentIndex() > 0)
            bits |= dacOutput;
    } else {
        // On HF the first two entries are told apart by the antenna switch word below, so this bit
        // starts at index 2. The VHF boxes above have no such word and start at index 1.
        if (m_cbRxHfAntSw->currentIndex() > 1)
            bits |= adcInput;
        // Transmitting takes the switcher's index for this transceiver, receiving takes what the
        // box shows.
        if ((transmit ? txHf : m_cbTxHfAntSw->currentIndex()) > 1)
            bits |= dacOutput;
    }
    const char* where = transmit ? "void ControlKalyx2::setTxAnt(int)" : "void ControlKalyx2::setRxAnt(int)";
    // The two words belong together: if the first cannot be sent, the second is not tried.
    if (!sendWord(code::adcDac, bits)) {
        qWarning() << where << __LINE__ << "Can't set ADCIN DACOUT!";
        return;
    }
    const bool rxA2 = m_cbRxHfAntSw->currentIndex() <= 0;
    const bool txA2 = txHf <= 0;
    // Both on A2 gives 1, only receive 2, only transmit 3, neither 0. A receive index of 0 with a
    // transmit index of 1 is therefore sent as 2. An empty box has index -1 and counts as A2.
    const quint32 sw = rxA2 ? (txA2 ? 1u : 2u) : (txA2 ? 3u : 0u);
    if (!sendWord(code::antennaSwitch, sw))
        qWarning() << where << __LINE__ << "Can't set ant switch!";
}

void ControlKalyx2::setRxAnt(int transceiver)
{
    sendAntenna(transceiver, false);
}

void ControlKalyx2::setTxAnt(int transceiver)
{
    sendAntenna(transceiver, true);
}

void ControlKalyx2::setVhfMode(bool vhf)
{
    // m_vhf is shared with setRxDdsFreq and serves to notice a change of side. sendAntenna itself
    // takes the side from the stored frequencies.
    if (vhf == m_vhf)
        return;
    m_vhf = vhf;
    antennaRefresh();
}

// --- receive filters and reference clock ---------------------------------------------

void ControlKalyx2::setLpf(bool on)
{
    // Nothing is sent to the radio from here; the command for the filter goes out in setDevLpf.
    m_filterControl->setLpf(on);
    if (m_manager)
        m_manager->setWideFilter(on);
}

void ControlKalyx2::setAutoLpf(bool on)
{
    m_filterControl->setAutoMode(on);
    if (m_manager)
        m_manager->setWideFilterAuto(on);
}

void ControlKalyx2::setDevLpf(bool on)
{
    if (m_opened && !sendFlag(code::wideFilter, on))
        qWarning() << "ControlKalyx2::setUseLpf(" << on << "): Can't set LPF!";
}

int ControlKalyx2::getBandId(double hz) const
{
    const QList<DeviceFunctionsAbstract::AmatureBand> bands = m_functions->listAmatureBands();
    for (int i = 0; i < bands.size(); ++i) {
        // Both band edges belong to the band and the first match wins; a frequency in no band
        // gives -1.
        if (double(bands[i].begin) <= hz && hz <= double(bands[i].end))
            return i;
    }
    return -1;
}

bool ControlKalyx2::isUseLpf() const
{
    // Byte 0 of the last block built for the radio is its enable flag, so this follows what was
    // sent and not a value merely cached while the link was closed.
    if (m_bandScopeSent.size() > 0 && m_bandScopeSent[0] != 0)
        return true;
    if (m_receivers == 2)
        return !sameFilterBand(getBandId(m_rxDdsFreq[0]), getBandId(m_rxDdsFreq[1]));
    return false;
}

void ControlKalyx2::setPll(bool on)
{
    if (!m_opened)
        return;
    if (m_manager)
        m_manager->setExternalReference(on);
    // A running device is stopped around the change of reference and started again afterwards;
    // otherwise the command is sent alone.
    if (m_started) {
        Start(false);
        sendFlag(code::reference, on);
        Start(true);
    } else {
        sendFlag(code::reference, on);
    }
}

void ControlKalyx2::setPllforStart(bool on)
{
    if (!sendCommand(code::reference, word32(on ? 1u : 0u), true, referenceStartTimeoutMs))
        qWarning() << "ControlKalyx2::setPll(" << on << "): Can't set ref!";
}

// --- band scope --------------------------------------------------------------------

void ControlKalyx2::setBandScope(bool enable, quint64 centreHz, unsigned decimation, bool forced)
{
    if (!forced && enable == m_bandScopeEnable && centreHz == m_bandScopeCentre && decimation == m_bandScopeDecimation)
        return;
    // Compared with the decimation in the last block sent, so this has to come before the block is
    // replaced. Data gathered at another decimation is cleared from the band scope.
    if (decimation != quint8(m_bandScopeSent[1]))
        m_dsp->clearBandScope();
    m_bandScopeEnable = enable;
    m_bandScopeCentre = centreHz;
    m_bandScopeDecimation = decimation;
    m_filterControl->setBandScopeEnable(enable);
    if (!m_opened)
        return;
    // Byte 0 is the enable flag, byte 1 the decimation, bytes 2 and 3 stay zero, and bytes 4 to 11
    // hold the centre in 0.1 Hz: 14100000 Hz is stored as 141000000.
    QByteArray block(12, '\0');
    uchar* p = reinterpret_cast<uchar*>(block.data());
    p[0] = enable ? 1 : 0;
    p[1] = static_cast<uchar>(decimation & 0xFF);
    qToLittleEndian<quint64>(centreHz * 10u, p + 4);
    m_bandScopeSent = block;
    if (!sendCommand(code::bandScope, block, false, commandTimeoutMs))
        qWarning() << "Kalyx2::setBandScope(): Can't set bandScope param!";
}

void ControlKalyx2::updateBandScopeParam()
{
    // Sends the cached values again; without the forced flag the setter would find them unchanged
    // and return.
    setBandScope(m_bandScopeEnable, m_bandScopeCentre, m_bandScopeDecimation, true);
}

// --- VOX ---------------------------------------------------------------------------

void ControlKalyx2::setVoxEnable(bool on)
{
    // sender() is null in a direct call, so the choice is passed to the transceiver control only
    // when the check box itself raised the signal.
    if (sender() && sender() == m_chbVoxEnable)
        m_trxControl->setVoxAvalible(on);
    if (m_opened)
        sendFlag(code::voxEnable, on);
}

void ControlKalyx2::setVoxEnable(unsigned transceiver, bool on)
{
    m_trxControl->setVoxAvalible(transceiver, on);
    // Read after the update. The radio and the check box both follow this overall answer, not the
    // argument for the single transceiver.
    const bool allowed = m_trxControl->voxAvalible();
    if (m_opened)
        sendFlag(code::voxEnable, allowed);
    if (m_chbVoxEnable->isChecked() != allowed)
        m_chbVoxEnable->setChecked(allowed);
}

void ControlKalyx2::changedVoxThreshold(double)
{
    if (!m_opened)
        return;
    // The argument is ignored and both boxes are read, since one command carries the thresholds of
    // both microphones.
    const double mic1 = m_sbVoxThresholdMic1->value();
    const double mic2 = m_sbVoxThresholdMic2->value();
    QByteArray payload(16, '\0');
    uchar* p = reinterpret_cast<uchar*>(payload.data());
    qToLittleEndian<qint32>(voxAmplitude(mic1), p);
    // Each microphone has a second threshold 12 dB lower, about a quarter of the amplitude: -20 dB
    // is sent as 214748364 and its partner at -32 dB as roughly 53.9 million.
    qToLittleEndian<qint32>(voxAmplitude(mic1 - 12.0), p + 4);
    qToLittleEndian<qint32>(voxAmplitude(mic2), p + 8);
    qToLittleEndian<qint32>(voxAmplitude(mic2 - 12.0), p + 12);
    if (!sendCommand(code::voxThreshold, payload, false, commandTimeoutMs))
        qWarning() << "ControlKalyx2::changedVoxThreshold(): Can't set threshold!";
}

// --- CW -------------------------------------------------------------------------------

void ControlKalyx2::sendCw(const SDR::CwParam& param)
{
    // The order here is the order in the payload: 13 words of four bytes make the 52 bytes below,
    // so a field added or moved changes what the radio reads.
    const quint32 fields[13] = {param.keyerEnable,  param.iambic ? 1u : 0u, param.reversePaddle ? 1u : 0u,
                                param.breakIn ? 1u : 0u, param.breakInDelay, param.pttDelay,
                                param.typeB ? 1u : 0u, param.speed,      param.pitch,
                                param.ramp,         param.dot,          param.dash,
                                param.pause};
    QByteArray payload(52, '\0');
    for (int i = 0; i < 13; ++i)
        qToLittleEndian<quint32>(fields[i], reinterpret_cast<uchar*>(payload.data()) + 4 * i);
    sendCommand(code::cwParameters, payload, false, commandTimeoutMs);
}

void ControlKalyx2::setCw(SDR::CwParam param)
{
    if (m_opened)
        sendCw(param);
}

void ControlKalyx2::setCwBreakInDisable(bool disable)
{
    setDrive(m_drive, true);
    if (!m_opened)
        return;
    // A fixed set that does not take over values given to setCw earlier. Fields not assigned below
    // keep what CwParam starts with.
    SDR::CwParam param;
    param.iambic = true;
    param.breakIn = !disable;
    param.breakInDelay = 500;
    param.pttDelay = 10;
    param.speed = 30;
    param.pitch = 700;
    param.ramp = 7;
    param.dot = 100;
    param.dash = 300;
    param.pause = 100;
    sendCw(param);
}

void ControlKalyx2::sendKeyer(quint32 bits)
{
    if (!sendWord(code::keyer, bits))
        qWarning() << "ControlKalyx2::setKeyer(" << bits << "): Can't set keyer!";
}

void ControlKalyx2::setKeyer(unsigned transmitter, bool state)
{
    // With one receiver there is no second transmitter, so keying for any number but 0 is ignored.
    if (!m_opened || (transmitter != 0 && m_receivers == 1))
        return;
    setDrive(m_drive, true);
    // Each call sends the whole keyer word. Releasing the key sends 0, which clears the dash and
    // dot bits as well.
    sendKeyer(state ? keyerKeyDown : 0u);
}

void ControlKalyx2::setKeyer(unsigned transmitter, bool dash, bool dot)
{
    if (!m_opened || (transmitter != 0 && m_receivers == 1))
        return;
    // Dash alone is 1, dot alone 2, both together 3. The drive is not sent again here, unlike with
    // the straight key above.
    sendKeyer((dash ? keyerDash : 0u) | (dot ? keyerDot : 0u));
}

void ControlKalyx2::setKeyer(bool state)
{
    if (m_opened)
        sendKeyer(state ? keyerKeyDown : 0u);
}

void ControlKalyx2::setKeyer(bool dash, bool dot)
{
    if (m_opened)
        sendKeyer((dash ? keyerDash : 0u) | (dot ? keyerDot : 0u));
}

// --- external control lines --------------------------------------------------------------

void ControlKalyx2::setExtCtrl(QVector<quint8> table)
{
    // Stored before the link check; offExtCtrl takes the length of its payload from this table.
    m_extCtrl = table;
    if (!m_opened)
        return;
    const QByteArray payload(reinterpret_cast<const char*>(table.constData()), table.size());
    if (!sendCommand(code::extCtrl, payload, false, commandTimeoutMs))
        qWarning() << "ControlKalyx2::setExtCtrl(): Can't set ExtCtrl!";
}

void ControlKalyx2::offExtCtrl()
{
    if (!m_opened)
        return;
    // Zeros in the length of the stored table. m_extCtrl keeps its contents, so the same table can
    // be set again later.
    if (!sendCommand(code::extCtrl, QByteArray(m_extCtrl.size(), '\0'), false, commandTimeoutMs))
        qWarning() << "ControlKalyx2::setExtCtrl(): Can't set ExtCtrl!";
}
