/*
 * Builds an ordered table of settings keys, each with its widget, its kind of value, two fallback
 * values and a profile mark. all() holds the table and names() filters it without changing the
 * order. settingsOnly() lists by hand the keys that the table marks as outside profiles, so the
 * two must be kept in step. extKey() and extBox() turn the same band row and line into a key and a
 * box name, both for the table and for extReadingOrder(), which walks the boxes in a slightly
 * different order.
 */
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The device page's keys as the tests expect them, written down here on
// their own (not taken from the page's table), in writing order.
namespace expectedkeys {

// Tells a test how to treat a key's value. In the table WrittenOnly marks just VoxEnable and
// Predistorter, HangTime the five AGC hang times, VoxTimeout a single key and Port the four port
// names.
enum class Kind { Check, WrittenOnly, Int, Real, HangTime, VoxTimeout, Index, Port, Address };

// Filled by position in the braces below, so a new or moved field means changing each of those
// push_back calls.
struct Key
{
    QString name;
    QString widget; // object name
    Kind kind;
    // A double for every kind: check boxes use 0 and 1, and the whole numbers used here are held
    // exactly.
    double defaultValue; // missing from the settings
    // Equal to defaultValue except for agc_long_Attack and agc_user_Attack.
    double invalidValue; // refused by the settings reader
    bool profile;        // also a profile key
};

// Thirteen rows, indexed 0 to 12. "Gen" must stay last, because the transmit loops leave it out by
// stopping at row 12.
inline const QStringList& bandTokens()
{
    static const QStringList t{"160", "80", "60", "40", "30", "20", "17", "15", "12", "10", "6", "2", "Gen"};
    return t;
}

inline QString extKey(bool tx, int row, int line)
{
    return QStringLiteral("ExtCtrl%1Enable%2_%3").arg(tx ? "Tx" : "Rx", bandTokens()[row]).arg(line);
}

inline QString extBox(bool tx, int row, int line)
{
    return QStringLiteral("chbExtCtrl%1%2_%3").arg(tx ? "Tx" : "Rx", bandTokens()[row]).arg(line);
}

// The per-band boxes in reading order: band rows in order, receive first
// (general coverage included), each with the lines 7, 1..6.
inline QStringList extReadingOrder()
{
    // Ends up with 175 names: 13 receive rows and 12 transmit rows of seven lines each.
    QStringList order;
    for (bool tx : {false, true})
        for (int row = 0; row < (tx ? 12 : 13); ++row)
            for (int line : {7, 1, 2, 3, 4, 5, 6})
                order << extBox(tx, row, line);
    return order;
}

// Built on the first call and shared afterwards, so the returned reference stays valid while tests
// run. The order of the entries is part of what is expected, so a new key belongs at its place in
// the writing order, not simply at the end.
inline const std::vector<Key>& all()
{
    // The lambda is called on the spot, which lets the finished table be const.
    static const std::vector<Key> keys = [] {
        using K = Kind;
        std::vector<Key> k;
        // For keys where a missing and a refused value lead to the same number, so def is stored
        // twice.
        auto add = [&k](const char* name, const char* widget, K kind, double def, bool profile) {
            k.push_back({QLatin1String(name), QLatin1String(widget), kind, def, def, profile});
        };
        // For keys where the two differ.
        auto add2 = [&k](const char* name, const char* widget, K kind, double def, double inv, bool profile) {
            k.push_back({QLatin1String(name), QLatin1String(widget), kind, def, inv, profile});
        };
        add("ip_addr", "leDevAddr", K::Address, 0, false);
        add("port", "sbPort", K::Int, 50001, false);
        add("sample_rate", "cbSampleRate", K::Index, 0, false);
        add("disableAudio", "chbSoundOut", K::Check, 0, true);
        add("rxLpf", "chbLpf", K::Check, 1, true);
        add("rxLpfAuto", "chbAuto", K::Check, 0, true);
        add("vhfLna", "cbVhfLna", K::Check, 0, true);
        add("pllEnable", "chbPll", K::Check, 0, true);
        add("lowLatencyMon", "chbLowLatencyMon", K::Check, 1, false);
        // A missing key gives 2.2 but a refused value gives 2.4.
        add2("agc_long_Attack", "sbDspRxAgcAttackLong", K::Real, 2.2, 2.4, true);
        add("agc_long_Decay", "sbDspRxAgcDecayLong", K::Real, 750, true);
        add("agc_long_hangTime", "sbDspRxAgcHangTimeLong", K::HangTime, 750, true);
        add("agc_slow_Attack", "sbDspRxAgcAttackSlow", K::Real, 2.0, true);
        add("agc_slow_Decay", "sbDspRxAgcDecaySlow", K::Real, 500, true);
        add("agc_slow_hangTime", "sbDspRxAgcHangTimeSlow", K::HangTime, 500, true);
        add("agc_med_Attack", "sbDspRxAgcAttackMed", K::Real, 1.5, true);
        add("agc_med_Decay", "sbDspRxAgcDecayMed", K::Real, 250, true);
        add("agc_med_hangTime", "sbDspRxAgcHangTimeMed", K::HangTime, 250, true);
        add("agc_fast_Attack", "sbDspRxAgcAttackFast", K::Real, 1.2, true);
        add("agc_fast_Decay", "sbDspRxAgcDecayFast", K::Real, 100, true);
        add("agc_fast_hangTime", "sbDspRxAgcHangTimeFast", K::HangTime, 100, true);
        // The same split with other numbers: 2.2 when missing, 2.0 when refused.
        add2("agc_user_Attack", "sbDspRxAgcAttack_User", K::Real, 2.2, 2.0, true);
        add("agc_user_Decay", "sbDspRxAgcDecay_User", K::Real, 1000, true);
        add("agc_user_hangTime", "sbDspRxAgcHangTime_User", K::HangTime, 1000, true);
        add("dsp_nr_taps", "sbDspRxNrTaps", K::Int, 98, true);
        add("dsp_nr_delay", "sbDspRxNrDelay", K::Int, 20, true);
        add("dsp_nr_rate", "sbDspRxNrGain", K::Real, 0.0001, true);
        // The leaks and rates are tiny, down to 0.00001 for dsp_anf_leak. A comparison needs a
        // tolerance well below that, or a 0 would pass.
        add("dsp_nr_leak", "sbDspRxNrLeak", K::Real, 0.00002, true);
        add("dsp_anf_taps", "sbDspRxAnfTaps", K::Int, 65, true);
        add("dsp_anf_delay", "sbDspRxAnfDelay", K::Int, 64, true);
        add("dsp_anf_rate", "sbDspRxAnfGain", K::Real, 0.0007, true);
        add("dsp_anf_leak", "sbDspRxAnfLeak", K::Real, 0.00001, true);
        add("dsp_nb1_thr", "sbDspRxNb1Threshold", K::Real, 2.65, true);
        add("dsp_nb2_thr", "sbDspRxNb2Threshold", K::Real, 2.48, true);
        add("dsp_apf_gain", "sbDspApfSupression", K::Int, 30, false);
        // Key and widget names are plain strings that the compiler cannot check, so odd spellings
        // such as this one and "sbVoxTimeouToRX" are kept letter for letter.
        add("dsp_apf_quolity", "sbDspApfQuality", K::Int, 5, false);
        add("dsp_ssb_apf_gain", "sbDspSsbApfSupression", K::Int, 12, false);
        add("dsp_ssb_apf_quolity", "sbDspSsbApfQuality", K::Real, 1.0, false);
        add("dsp_ssb_apf_freq", "sbDspSsbApfFreq", K::Int, 500, false);
        add("dsp_dse_taps", "sbDspDseQuality", K::Int, 140, false);
        add("dsp_dse_swap", "chbDspDseSwap", K::Check, 0, false);
        add("dsp_wfm_usa", "chbDspWfmUsa", K::Check, 0, false);
        add("dsp_39kHz_filterTaps_Ssb", "sbDsp39kHzFilterTapsSSB", K::Int, 1537, true);
        add("dsp_39kHz_filterTaps_Am", "sbDsp39kHzFilterTapsAM", K::Int, 1537, true);
        add("dsp_39kHz_filterTaps_Dig", "sbDsp39kHzFilterTapsDIG", K::Int, 1537, true);
        add("dsp_39kHz_filterTaps_Cw", "sbDsp39kHzFilterTapsCW", K::Int, 1537, true);
        add("dsp_tx_filterTaps_Ssb", "sbDspTxFilterTapsSSB", K::Int, 1537, true);
        add("dsp_tx_filterTaps_Am", "sbDspTxFilterTapsAM", K::Int, 1537, true);
        add("dsp_tx_filterTaps_Dig", "sbDspTxFilterTapsDIG", K::Int, 1537, true);
        add("tx_Ssb_Band_low", "sbDspTxSsbFreqLow", K::Int, 60, true);
        add("tx_Ssb_Band_high", "sbDspTxSsbFreqHigh", K::Int, 3000, true);
        add("tx_digl_Band_low", "sbDspTxDiglFreqLow", K::Int, 60, true);
        add("tx_digl_Band_high", "sbDspTxDiglFreqHigh", K::Int, 3000, true);
        add("digl_offset", "sbDspDiglOffset", K::Int, 2200, true);
        add("tx_digu_Band_low", "sbDspTxDiguFreqLow", K::Int, 60, true);
        add("tx_digu_Band_high", "sbDspTxDiguFreqHigh", K::Int, 3000, true);
        add("digu_offset", "sbDspDiguOffset", K::Int, 1500, true);
        add("tx_nfm_diviation", "sbDspTxNfmFreqDiviation", K::Int, 6250, true);
        add("tx_nfm_high", "sbDspTxNfmFreqBand", K::Int, 8500, true);
        add("tx_am_Band_high", "sbDspTxAmDsbFreqBand", K::Int, 3000, true);
        add("tx_time_RxToTx", "sbTxTimeDelayRxToTx", K::Int, 0, true);
        add("tx_time_TxToRx", "sbTxTimeDelayTxToRx", K::Int, 0, true);
        add("tx_synch_digl", "chbSynchDigl", K::Check, 1, true);
        add("tx_synch_digu", "chbSynchDigu", K::Check, 1, true);
        add("enable_pa_in_tone", "chbEnablePaInTone", K::Check, 1, true);
        add("tx_voice_vol", "sbVoiceVolumeInTx", K::Int, 0, true);
        add("ExtCtrlEnable", "chbExtCtrlEnable", K::Check, 0, true);
        // Receive rows come first and include "Gen"; transmit has 12 rows.
        for (bool tx : {false, true}) {
            for (int row = 0; row < (tx ? 12 : 13); ++row) {
                const QList<int> lines = !tx && row < 3 ? QList<int>{1, 2, 3, 4, 5, 6, 7}
                                                        : QList<int>{7, 1, 2, 3, 4, 5, 6};
                for (int line : lines)
                    k.push_back({extKey(tx, row, line), extBox(tx, row, line), K::Check, 0, 0, true});
            }
        }
        // Two sets of the same seven keys, the whole first set written before the second.
        for (const char* set : {"", "2"}) {
            const QString s = QLatin1String(set);
            // The second set is marked "2" in the key but "_2" in the widget:
            // "PortName_Additional2" belongs to "cbPortNameAdd_2". The first set has no mark in
            // either.
            const QString w = s.isEmpty() ? QString() : QStringLiteral("_2");
            k.push_back({"PortName_Additional" + s, "cbPortNameAdd" + w, K::Port, 0, 0, true});
            k.push_back({"DashDotModeAdditional" + s, "cbDashDotMode" + w, K::Index, 0, 0, true});
            k.push_back({"PortName_Secondary" + s, "cbPortNameSecond" + w, K::Port, 0, 0, true});
            k.push_back({"PttLineSecondary" + s, "cbPttLine" + w, K::Index, 0, 0, true});
            k.push_back({"KeyLineSecondary" + s, "cbKeyLine" + w, K::Index, 0, 0, true});
            k.push_back({"EnableAdditionalKey" + s, "chbEnableAddKey" + w, K::Check, 0, 0, true});
            k.push_back({"EnableSecondaryKey" + s, "chbEnableSecondKey" + w, K::Check, 0, 0, true});
        }
        add("VoxEnable", "chbVoxEnable", K::WrittenOnly, 0, true);
        // The key without a number belongs to the PC microphone box; 1 and 2 match the numbers in
        // their widgets.
        add("VoxThreshold", "sbVoxThresholdMicPC", K::Real, -50, true);
        add("VoxThreshold1", "sbVoxThresholdMic1", K::Real, -30, true);
        add("VoxThreshold2", "sbVoxThresholdMic2", K::Real, -40, true);
        add("VoxTimeoutToRx", "sbVoxTimeouToRX", K::VoxTimeout, 500, true);
        add("Termostat", "chbTermostat", K::Check, 0, true);
        add("TermostatStart", "sbTermostatStart", K::Int, 35, true);
        add("TermostatStop", "sbTermostatStop", K::Int, 30, true);
        add("Predistorter", "chbPredistorter", K::WrittenOnly, 0, false);
        add("PredistorterA", "hsPredistorterAlpha", K::Int, 5100, false);
        add("PredistorterB", "sbPredistorterPow", K::Int, 11, false);
        return k;
    }();
    return keys;
}

// With false it returns every key, not the ones outside profiles. With true the list begins at
// "disableAudio", since the three keys before it are not profile keys.
inline QStringList names(bool profile)
{
    QStringList n;
    for (const Key& k : all())
        if (!profile || k.profile)
            n << k.name;
    return n;
}

// Written out separately from the profile marks in all(), in the same order. A key added there
// with profile false has to be added here too.
inline const QStringList& settingsOnly()
{
    static const QStringList s{"ip_addr",          "port",           "sample_rate",         "lowLatencyMon",
                               "dsp_apf_gain",     "dsp_apf_quolity", "dsp_ssb_apf_gain",   "dsp_ssb_apf_quolity",
                               "dsp_ssb_apf_freq", "dsp_dse_taps",   "dsp_dse_swap",        "dsp_wfm_usa",
                               "Predistorter",     "PredistorterA",  "PredistorterB"};
    return s;
}

} // namespace expectedkeys
