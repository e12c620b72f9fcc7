#pragma once

// The functions a button or a dial of the second-generation panel can be
// given, and their captions: the long caption is the menu entry and the
// tooltip, the short one (at most 5 characters) the text of the control on
// the options page. Shared by the plug-in root, the function dispatcher and
// the controller; the numbers are the ones written into the settings.

#include <array>
#include <string_view>

namespace zq {

// The options page's function buttons (pbFunc1..pbFunc17) and dials
// (pbDial1..pbDial3, knobs 1..3).
constexpr int pageButtonCount = 17;
constexpr int dialCount = 3;

// A button function, 0..62 (the order of the lists below).
enum class FUNCTION_BUTTON : int
{
    Unused,
    BandUp, BandDown, ModeUp, ModeDown, VolumeUp, VolumeDown, Mute, Binaural, NoiseReduction,
    AutoNotch, NoiseBlanker1, NoiseBlanker2, FilterUp, FilterDown, Squelch, PowerAmplifier,
    AgcUp, AgcDown, PreampUp, PreampDown, StepUp, StepDown, ZoomIn, ZoomOut, Mox, Tune,
    WideFilter, Power, SwitchDdsIf, SwitchReceiver, SwitchVfo, SubRx, Rit, RitReset,
    IfAsRit, Xit, XitReset, Split, VoicePlayTx, VoiceRecord, RxAntenna, Lock, VfoAToB,
    VfoBToA, SwapAB, AudioPeakFilter, ListenBoth, ListenRx1, ListenRx2, ListenRx1Left,
    ListenRx1Right, SwitchReceiverMute, Receiver2, ListenVfoAB, ListenVfoA, ListenVfoB,
    ListenVfoALeft, ListenVfoARight, Vox, NotchFilters, AdaptiveTune, FineTune,
};

// A dial function, 0..13.
enum class FUNCTION_DIAL : int
{
    Unused,
    Volume, MicGain, Squelch, FilterLow, FilterHigh, FilterWidth, FilterShift, Drive, IF,
    RfGain, CwSpeed, RitOffset, XitOffset,
};

constexpr int ButtonFunctionCount = 63;
constexpr int DialFunctionCount = 14;

constexpr std::array<std::string_view, ButtonFunctionCount> ButtonsFunctionsNameList = {
    "Unused",
    "Band Up",
    "Band Down",
    "Mode Up",
    "Mode Down",
    "Volume Up",
    "Volume Down",
    "Mute",
    "BIN",
    "NR",
    "ANF",
    "NB1",
    "NB2",
    "Filter Up",
    "Filter Down",
    "SQL",
    "PA",
    "Agc Up",
    "Agc Down",
    "Preamp Up",
    "Preamp Down",
    "Step Up",
    "Step Down",
    "Zoom In",
    "Zoom Out",
    "MOX",
    "Tune",
    "WF",
    "Power On/Off",
    "Switch DDS/IF",
    "Switch Receiver",
    "Change VFOA/VFOB",
    "SubRX On/Off",
    "RIT On/Off",
    "RIT Reset",
    "IF as RIT",
    "XIT On/Off",
    "XIT Reset",
    "Split",
    "TX / Play",
    "Voice recording",
    "RX ANT",
    "LOCK",
    "A->B",
    "B->A",
    "B<->A",
    "APF",
    "Listen both RX1, RX2",
    "Listen RX1 only",
    "Listen RX2 only",
    "Listen RX1 in left channel - RX2 in right",
    "Listen RX1 in right channel - RX2 in left",
    "Switch RX and mute former",
    "RX2 On/Off",
    "Listen both VFO A/B",
    "Listen VFO A only",
    "Listen VFO B only",
    "Listen VFO A in left channel - VFO B in right",
    "Listen VFO A in right channel - VFO B in left",
    "VOX",
    "NF",
    "Adaptive tune",
    "Fine tune",
};

constexpr std::array<std::string_view, ButtonFunctionCount> ButtonsFunctionsShortNameList = {
    "NO",   "BU",    "BD",    "MU",    "MD",    "V+",    "V-",    "Mute",  "BIN",  "NR",
    "ANF",  "NB1",   "NB2",   "FU",    "FD",    "SQL",   "PA",    "AgcU",  "AgcD", "PrU",
    "PrD",  "StU",   "StD",   "ZM+",   "ZM-",   "MOX",   "Tun",   "WF",    "PWR",  "D/I",
    "SR",   "A/B",   "VfB",   "Rit",   "Rt0",   "IfR",   "Xit",   "Xt0",   "Spl",  "T/P",
    "V/R",  "RxA",   "Lock",  "A->B",  "B->A",  "Swap",  "APF",   "V.D",   "V.RX1", "V.RX2",
    "V.R1L", "V.R1R", "SR.M", "RX2",   "V.AB",  "V.A",   "V.B",   "V.AL",  "V.AR", "VOX",
    "NF",   "AD.T",  "FINE",
};

constexpr std::array<std::string_view, DialFunctionCount> DialsFunctionsNameList = {
    "Unused", "Volume", "Mic Gain", "SQL", "Filter Low", "Filter High", "Filter Width",
    "Filter Shift", "Drive", "IF", "RF Gain", "CW Speed", "RIT Offset", "XIT Offset",
};

constexpr std::array<std::string_view, DialFunctionCount> DialsFunctionsShortNameList = {
    "NO", "Vol", "Mic", "SQL", "FL", "FH", "FW", "FS", "Drv", "IF", "RF", "CWS", "Rit", "Xit",
};

static_assert(int(FUNCTION_BUTTON::FineTune) == ButtonFunctionCount - 1);
static_assert(int(FUNCTION_DIAL::XitOffset) == DialFunctionCount - 1);

namespace detail {
template <std::size_t N>
constexpr bool allNamed(const std::array<std::string_view, N>& list)
{
    for (const auto& name : list)
        if (name.empty())
            return false;
    return true;
}
} // namespace detail

// A missing entry would leave an empty caption at the end of a list.
static_assert(detail::allNamed(ButtonsFunctionsNameList));
static_assert(detail::allNamed(ButtonsFunctionsShortNameList));
static_assert(detail::allNamed(DialsFunctionsNameList));
static_assert(detail::allNamed(DialsFunctionsShortNameList));

} // namespace zq
