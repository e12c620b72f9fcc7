/*
 * Keeps the ordered table that ties the name of each stored value to a widget of the options page,
 * with its kind, its default and the flags that say whether it is written to and read from the
 * settings and the profiles. The table is built once, on first use, and a second list of pointers
 * into it gives the order for reading. Entries hold no widget pointers: the widget is resolved
 * against whichever page is passed in, so one table serves any page. A strict check for dotted
 * IPv4 text stands beside this and shares no state with it.
 */
#include "OptionsKeys.h"

#include "Options.h"
#include "OptionsForm.h"

#include <QHostAddress>
#include <QStringList>

#include <algorithm>

namespace optionskeys {

namespace {

// Keeps a key out of the profiles altogether. The device address, port and sample rate are among
// these keys.
constexpr unsigned settingsOnly = WriteSettings | ReadSettings;
// The flags are bits, and some keys add further ones to this set, so test single bits instead of
// comparing with `both`.
constexpr unsigned both = WriteSettings | ReadSettings | WriteProfile | ReadProfile;
// Written, never read back: the VOX switch follows the device's VOX
// operation, the hidden predistorter switch stays as the form starts it.
constexpr unsigned writtenOnly = WriteSettings | WriteProfile;

// Turns a member name into a function that reads that member from a given page. A lambda without
// captures converts to the plain function pointer a Key stores, and the explicit return type
// converts the various widget classes to QWidget*.
#define W(member) [](const Options& o) -> QWidget* { return o.member; }

// Full form, for a key whose invalidValue differs from its default. It leaves the external-control
// fields at their initial values; extGrid must be negative there, or widgetOf() would take the key
// for a grid box and ignore `widget`.
Key plain(const char* name, QWidget* (*widget)(const Options&), Kind kind, double defaultValue, unsigned flags,
          double invalidValue)
{
    Key k;
    k.name = QLatin1String(name);
    k.widget = widget;
    k.kind = kind;
    k.defaultValue = defaultValue;
    k.invalidValue = invalidValue;
    k.flags = flags;
    return k;
}

// Usual form: the default doubles as the invalid value.
Key plain(const char* name, QWidget* (*widget)(const Options&), Kind kind, double defaultValue, unsigned flags)
{
    return plain(name, widget, kind, defaultValue, flags, defaultValue);
}

// The slot, 0 to 3, links this key to the portEnable() key with the same number: slot 1, for
// example, joins "PortName_Secondary" and "EnableSecondaryKey".
Key port(const char* name, QWidget* (*widget)(const Options&), int slot)
{
    Key k = plain(name, widget, Kind::Port, 0, both);
    k.portSlot = slot;
    return k;
}

// Off by default. The slot must be that of the port() key this box belongs to.
Key portEnable(const char* name, QWidget* (*widget)(const Options&), int slot)
{
    Key k = plain(name, widget, Kind::PortEnable, 0, both);
    k.portSlot = slot;
    return k;
}

Key extCtrl(int grid, int row, int line)
{
    Key k;
    k.name = QStringLiteral("ExtCtrl%1Enable%2_%3")
                 .arg(QLatin1String(grid ? "Tx" : "Rx"), QLatin1String(optionsform::extCtrlRows[row]),
                      QString::number(line));
    k.kind = Kind::Check;
    k.flags = both;
    k.extGrid = grid;
    k.extRow = row;
    k.extLine = line;
    return k;
}

// The per-band block: the receive rows (general coverage included), then the
// transmit rows without general coverage, which has no keys. The first three
// receive rows are written with the lines 1..7, every other row with 7, 1..6.
void appendExtCtrl(std::vector<Key>& keys)
{
    // Adds 13 x 7 = 91 receive and 12 x 7 = 84 transmit keys, 175 together. The keys of one row
    // must stay next to each other, because buildReadingOrder() sorts one unbroken run at a time.
    for (int grid = 0; grid < 2; ++grid) {
        // General coverage is the last row, so taking one off the count is enough to leave it out.
        const int rows = grid ? optionsform::extCtrlRowCount - 1 : optionsform::extCtrlRowCount;
        for (int row = 0; row < rows; ++row) {
            if (grid == 0 && row < 3) {
                for (int line = 1; line <= 7; ++line)
                    keys.push_back(extCtrl(grid, row, line));
            } else {
                keys.push_back(extCtrl(grid, row, 7));
                for (int line = 1; line <= 6; ++line)
                    keys.push_back(extCtrl(grid, row, line));
            }
        }
    }
}

// The order of the add() calls is the order of the table, so a new key's position matters as well
// as its content. The names identify values already stored: respelling one, such as
// "tx_nfm_diviation", would cut it off from them.
std::vector<Key> buildTable()
{
    using K = Kind;
    std::vector<Key> t;
    // 175 external-control keys and 92 others. This is only a capacity hint; the vector still
    // grows if keys are added.
    t.reserve(267);
    auto add = [&t](Key k) { t.push_back(std::move(k)); };

    // Device part of the page.
    add(plain("ip_addr", W(leDevAddr), K::Address, 0, settingsOnly));
    add(plain("port", W(sbPort), K::Int, 50001, settingsOnly));
    add(plain("sample_rate", W(cbSampleRate), K::Index, 0, settingsOnly));
    // The bool defaults of Check keys are stored as numbers, false as 0.0 and true as 1.0.
    add(plain("disableAudio", W(chbSoundOut), K::Check, false, both));
    add(plain("rxLpf", W(chbLpf), K::Check, true, both));
    add(plain("rxLpfAuto", W(chbAuto), K::Check, false, both));
    add(plain("vhfLna", W(cbVhfLna), K::Check, false, both));
    add(plain("pllEnable", W(chbPll), K::Check, false, both));
    add(plain("lowLatencyMon", W(chbLowLatencyMon), K::Check, true, settingsOnly));

    // AGC speeds.
    add(plain("agc_long_Attack", W(sbDspRxAgcAttackLong), K::Real, 2.2, both, 2.4));
    add(plain("agc_long_Decay", W(sbDspRxAgcDecayLong), K::Real, 750, both));
    add(plain("agc_long_hangTime", W(sbDspRxAgcHangTimeLong), K::HangTime, 750, both));
    add(plain("agc_slow_Attack", W(sbDspRxAgcAttackSlow), K::Real, 2.0, both));
    add(plain("agc_slow_Decay", W(sbDspRxAgcDecaySlow), K::Real, 500, both));
    add(plain("agc_slow_hangTime", W(sbDspRxAgcHangTimeSlow), K::HangTime, 500, both));
    add(plain("agc_med_Attack", W(sbDspRxAgcAttackMed), K::Real, 1.5, both));
    add(plain("agc_med_Decay", W(sbDspRxAgcDecayMed), K::Real, 250, both));
    add(plain("agc_med_hangTime", W(sbDspRxAgcHangTimeMed), K::HangTime, 250, both));
    add(plain("agc_fast_Attack", W(sbDspRxAgcAttackFast), K::Real, 1.2, both));
    add(plain("agc_fast_Decay", W(sbDspRxAgcDecayFast), K::Real, 100, both));
    add(plain("agc_fast_hangTime", W(sbDspRxAgcHangTimeFast), K::HangTime, 100, both));
    // Like the long attack, this key has an invalid value of its own: 2.0 against a default of
    // 2.2.
    add(plain("agc_user_Attack", W(sbDspRxAgcAttack_User), K::Real, 2.2, both, 2.0));
    add(plain("agc_user_Decay", W(sbDspRxAgcDecay_User), K::Real, 1000, both));
    add(plain("agc_user_hangTime", W(sbDspRxAgcHangTime_User), K::HangTime, 1000, both));

    // Receive processing.
    add(plain("dsp_nr_taps", W(sbDspRxNrTaps), K::Int, 98, both));
    add(plain("dsp_nr_delay", W(sbDspRxNrDelay), K::Int, 20, both));
    add(plain("dsp_nr_rate", W(sbDspRxNrGain), K::Real, 0.0001, both));
    add(plain("dsp_nr_leak", W(sbDspRxNrLeak), K::Real, 0.00002, both));
    add(plain("dsp_anf_taps", W(sbDspRxAnfTaps), K::Int, 65, both));
    add(plain("dsp_anf_delay", W(sbDspRxAnfDelay), K::Int, 64, both));
    add(plain("dsp_anf_rate", W(sbDspRxAnfGain), K::Real, 0.0007, both));
    add(plain("dsp_anf_leak", W(sbDspRxAnfLeak), K::Real, 0.00001, both));
    add(plain("dsp_nb1_thr", W(sbDspRxNb1Threshold), K::Real, 2.65, both));
    add(plain("dsp_nb2_thr", W(sbDspRxNb2Threshold), K::Real, 2.48, both));
    add(plain("dsp_apf_gain", W(sbDspApfSupression), K::Int, 30, settingsOnly));
    add(plain("dsp_apf_quolity", W(sbDspApfQuality), K::Int, 5, settingsOnly));
    add(plain("dsp_ssb_apf_gain", W(sbDspSsbApfSupression), K::Int, 12, settingsOnly));
    add(plain("dsp_ssb_apf_quolity", W(sbDspSsbApfQuality), K::Real, 1.0, settingsOnly));
    add(plain("dsp_ssb_apf_freq", W(sbDspSsbApfFreq), K::Int, 500, settingsOnly));
    add(plain("dsp_dse_taps", W(sbDspDseQuality), K::Int, 140, settingsOnly));
    add(plain("dsp_dse_swap", W(chbDspDseSwap), K::Check, false, settingsOnly));
    add(plain("dsp_wfm_usa", W(chbDspWfmUsa), K::Check, false, settingsOnly));
    add(plain("dsp_39kHz_filterTaps_Ssb", W(sbDsp39kHzFilterTapsSSB), K::Int, 1537, both));
    add(plain("dsp_39kHz_filterTaps_Am", W(sbDsp39kHzFilterTapsAM), K::Int, 1537, both));
    add(plain("dsp_39kHz_filterTaps_Dig", W(sbDsp39kHzFilterTapsDIG), K::Int, 1537, both));
    add(plain("dsp_39kHz_filterTaps_Cw", W(sbDsp39kHzFilterTapsCW), K::Int, 1537, both));

    // Transmit.
    add(plain("dsp_tx_filterTaps_Ssb", W(sbDspTxFilterTapsSSB), K::Int, 1537, both));
    add(plain("dsp_tx_filterTaps_Am", W(sbDspTxFilterTapsAM), K::Int, 1537, both));
    add(plain("dsp_tx_filterTaps_Dig", W(sbDspTxFilterTapsDIG), K::Int, 1537, both));
    add(plain("tx_Ssb_Band_low", W(sbDspTxSsbFreqLow), K::Int, 60, both));
    add(plain("tx_Ssb_Band_high", W(sbDspTxSsbFreqHigh), K::Int, 3000, both));
    add(plain("tx_digl_Band_low", W(sbDspTxDiglFreqLow), K::Int, 60, both));
    add(plain("tx_digl_Band_high", W(sbDspTxDiglFreqHigh), K::Int, 3000, both));
    add(plain("digl_offset", W(sbDspDiglOffset), K::Int, 2200, both));
    add(plain("tx_digu_Band_low", W(sbDspTxDiguFreqLow), K::Int, 60, both));
    add(plain("tx_digu_Band_high", W(sbDspTxDiguFreqHigh), K::Int, 3000, both));
    add(plain("digu_offset", W(sbDspDiguOffset), K::Int, 1500, both));
    add(plain("tx_nfm_diviation", W(sbDspTxNfmFreqDiviation), K::Int, 6250, both));
    // This key and ExtCtrlEnable are the two that carry FixedInProfile.
    add(plain("tx_nfm_high", W(sbDspTxNfmFreqBand), K::Int, 8500, both | FixedInProfile));
    add(plain("tx_am_Band_high", W(sbDspTxAmDsbFreqBand), K::Int, 3000, both));
    add(plain("tx_time_RxToTx", W(sbTxTimeDelayRxToTx), K::Int, 0, both));
    add(plain("tx_time_TxToRx", W(sbTxTimeDelayTxToRx), K::Int, 0, both));
    add(plain("tx_synch_digl", W(chbSynchDigl), K::Check, true, both));
    add(plain("tx_synch_digu", W(chbSynchDigu), K::Check, true, both));
    add(plain("enable_pa_in_tone", W(chbEnablePaInTone), K::Check, true, both));
    add(plain("tx_voice_vol", W(sbVoiceVolumeInTx), K::Int, 0, both));

    // External control: the master switch, then the per-band lines.
    add(plain("ExtCtrlEnable", W(chbExtCtrlEnable), K::Check, false, both | FixedInProfile));
    // Inserted as one block, straight after the master switch.
    appendExtCtrl(t);

    // The two sets of outside key ports; a set's enable boxes come last, so
    // that checking one opens its port with the choices in place.
    add(port("PortName_Additional", W(cbPortNameAdd), 0));
    add(plain("DashDotModeAdditional", W(cbDashDotMode), K::Index, 0, both));
    add(port("PortName_Secondary", W(cbPortNameSecond), 1));
    add(plain("PttLineSecondary", W(cbPttLine), K::Index, 0, both));
    add(plain("KeyLineSecondary", W(cbKeyLine), K::Index, 0, both));
    add(portEnable("EnableAdditionalKey", W(chbEnableAddKey), 0));
    add(portEnable("EnableSecondaryKey", W(chbEnableSecondKey), 1));
    // The second set repeats the sequence of the first, with slots 2 and 3.
    add(port("PortName_Additional2", W(cbPortNameAdd_2), 2));
    add(plain("DashDotModeAdditional2", W(cbDashDotMode_2), K::Index, 0, both));
    add(port("PortName_Secondary2", W(cbPortNameSecond_2), 3));
    add(plain("PttLineSecondary2", W(cbPttLine_2), K::Index, 0, both));
    add(plain("KeyLineSecondary2", W(cbKeyLine_2), K::Index, 0, both));
    add(portEnable("EnableAdditionalKey2", W(chbEnableAddKey_2), 2));
    add(portEnable("EnableSecondaryKey2", W(chbEnableSecondKey_2), 3));

    // VOX.
    add(plain("VoxEnable", W(chbVoxEnable), K::Check, false, writtenOnly));
    add(plain("VoxThreshold", W(sbVoxThresholdMicPC), K::Real, -50, both));
    add(plain("VoxThreshold1", W(sbVoxThresholdMic1), K::Real, -30, both));
    add(plain("VoxThreshold2", W(sbVoxThresholdMic2), K::Real, -40, both));
    add(plain("VoxTimeoutToRx", W(sbVoxTimeouToRX), K::VoxTimeout, 500, both));

    // Thermostat, deg C.
    add(plain("Termostat", W(chbTermostat), K::Check, false, both));
    add(plain("TermostatStart", W(sbTermostatStart), K::Int, 35, both));
    add(plain("TermostatStop", W(sbTermostatStop), K::Int, 30, both));

    // Predistorter (hidden).
    add(plain("Predistorter", W(chbPredistorter), K::Check, false, WriteSettings));
    // The default of 5100 agrees with the text the form gives the label, "Alpha: 0.5100", one step
    // being 0.0001.
    add(plain("PredistorterA", W(hsPredistorterAlpha), K::Int, 5100, settingsOnly | AlphaLabel));
    add(plain("PredistorterB", W(sbPredistorterPow), K::Int, 11, settingsOnly));
    return t;
}

#undef W

// Lines 7, 1..6 within each per-band row; every other key keeps its place.
std::vector<const Key*> buildReadingOrder(const std::vector<Key>& keys)
{
    // Holds pointers into `keys`, which must therefore outlive the result and never be resized.
    std::vector<const Key*> order;
    order.reserve(keys.size());
    for (const Key& k : keys)
        order.push_back(&k);
    const auto lineRank = [](const Key* k) { return k->extLine == 7 ? 0 : k->extLine; };
    // The loop header has no increment: the body moves on by one key, or past a whole row.
    for (auto it = order.begin(); it != order.end();) {
        // A negative grid marks a key outside the per-band block.
        if ((*it)->extGrid < 0) {
            ++it;
            continue;
        }
        const int grid = (*it)->extGrid;
        const int row = (*it)->extRow;
        // The key at `it` always matches its own grid and row, so `end` lies at least one further
        // on and the loop makes progress.
        auto end = std::find_if(it, order.end(), [grid, row](const Key* k) {
            return k->extGrid != grid || k->extRow != row;
        });
        // Changes only the first three receive rows, which the table holds as 1 to 7; the other
        // rows are in this order already.
        std::stable_sort(it, end, [&](const Key* a, const Key* b) { return lineRank(a) < lineRank(b); });
        it = end;
    }
    return order;
}

} // namespace

// Resolves the key on the given page: grid keys by their coordinates, the others through their
// function. Returns null for a key that has neither.
QWidget* Key::widgetOf(const Options& page) const
{
    if (extGrid >= 0)
        return page.extCtrlBox(extGrid == 1, extRow, extLine);
    return widget ? widget(page) : nullptr;
}

// Built on the first call and constant afterwards, so references and pointers to its keys stay
// valid while the program runs.
const std::vector<Key>& table()
{
    static const std::vector<Key> keys = buildTable();
    return keys;
}

// Calling table() in the initializer makes sure the keys exist before pointers to them are taken,
// whichever of the two functions is called first.
const std::vector<const Key*>& readingOrder()
{
    static const std::vector<const Key*> order = buildReadingOrder(table());
    return order;
}

// Accepts exactly four decimal parts of 0 to 255, so shortened or otherwise unusual notations are
// turned down before QHostAddress sees them.
bool isDottedIPv4(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        // split() keeps empty parts, so leading, trailing and doubled dots fail here. With at most
        // three digits the toInt() below cannot overflow.
        if (part.isEmpty() || part.size() > 3)
            return false;
        // Compares with ASCII digits because toInt() alone would let a sign or surrounding spaces
        // pass.
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        if (part.toInt() > 255)
            return false;
    }
    // Text that QHostAddress cannot parse has no IPv4 protocol, so the result is then false.
    return QHostAddress(text).protocol() == QAbstractSocket::IPv4Protocol;
}

} // namespace optionskeys
