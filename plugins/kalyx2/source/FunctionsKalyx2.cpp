/*
 * Answers the host's questions about what the device can do, mostly from constants and from tables
 * indexed by mode and filter number. The constructor fills the lists once; after that, the setters
 * change just the current rates and the low-pass flag, which the matching getters return. Several
 * answers are positions in another answer, such as the default AGC, preamp and filter, so lists
 * and defaults must change together. Mode values are checked before they index a table, and a
 * value outside gets a neutral answer instead.
 */
#include "FunctionsKalyx2.h"

#include "Kalyx2Rates.h"

#include <QCoreApplication>

namespace {

using Mode = DeviceFunctionsAbstract::Mode;

// Both counts size every table below and bound every index into them. A new mode needs a row in
// both edge tables and an entry in both limit tables, in the order of the mode values.
constexpr int modeCount = 11;   // mode values 0..10
constexpr int filterCount = 9;  // filters per mode

// Compared as int so that a negative value cast to Mode is caught as well.
bool validMode(Mode mode)
{
    return static_cast<int>(mode) >= 0 && static_cast<int>(mode) < modeCount;
}

// Filter edges in Hz, one row per mode value.
constexpr int FilterFreqLow[modeCount][filterCount] = {
    {-1500, -1750, -2000, -2500, -3000, -4000, -5000, -6000, -8000},              // AM
    {-1500, -1750, -2000, -2500, -3000, -4000, -5000, -6000, -8000},              // SAM
    {-1500, -1750, -2000, -2500, -3000, -4000, -5000, -6000, -8000},              // DSB
    {-1800, -2000, -2200, -2500, -2700, -2900, -3000, -3300, -3500},              // LSB
    {70, 70, 70, 70, 70, 70, 70, 70, 70},                                         // USB
    {-25, -50, -125, -200, -250, -325, -400, -500, -600},                         // CW
    {-1500, -1750, -2000, -2500, -3000, -4000, -5000, -6000, -8000},              // NFM
    {-1800, -2000, -2200, -2500, -2700, -2900, -3000, -3300, -3500},              // DIGL
    {70, 70, 70, 70, 70, 70, 70, 70, 70},                                         // DIGU
    {-25000, -40000, -55000, -60000, -75000, -90000, -120000, -140000, -155000},  // WFM
    {-5000, -5000, -5000, -5000, -5000, -5000, -5000, -5000, -5000},              // DRM
};

// Pairs with FilterFreqLow cell by cell: row CW, column 3 gives -200 to 200 Hz, a width of 400.
// The lower sideband rows end at -70 and the upper ones start at 70, which keeps both clear of the
// carrier.
constexpr int FilterFreqHigh[modeCount][filterCount] = {
    {1500, 1750, 2000, 2500, 3000, 4000, 5000, 6000, 8000},                       // AM
    {1500, 1750, 2000, 2500, 3000, 4000, 5000, 6000, 8000},                       // SAM
    {1500, 1750, 2000, 2500, 3000, 4000, 5000, 6000, 8000},                       // DSB
    {-70, -70, -70, -70, -70, -70, -70, -70, -70},                                // LSB
    {1800, 2000, 2200, 2500, 2700, 2900, 3000, 3300, 3500},                       // USB
    {25, 50, 125, 200, 250, 325, 400, 500, 600},                                  // CW
    {1500, 1750, 2000, 2500, 3000, 4000, 5000, 6000, 8000},                       // NFM
    {-70, -70, -70, -70, -70, -70, -70, -70, -70},                                // DIGL
    {1800, 2000, 2200, 2500, 2700, 2900, 3000, 3300, 3500},                       // DIGU
    {25000, 40000, 55000, 60000, 75000, 90000, 120000, 140000, 155000},           // WFM
    {5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000},                       // DRM
};

// These names give the full width: -1500 to 1500 is "3K".
const char* const amNames[filterCount] = {"3K", "3.5K", "4K", "5K", "6K", "8K", "10K", "12K", "16K"};
// Here the name is the edge away from the carrier, not the width: 70 to 1800 Hz is 1730 Hz wide
// but is called "1.8K".
const char* const ssbNames[filterCount] = {"1.8K", "2K", "2.2K", "2.5K", "2.7K", "2.9K", "3.0K", "3.3K", "3.5K"};
const char* const cwNames[filterCount] = {"50", "100", "250", "400", "500", "650", "800", "1000", "1200"};
const char* const wfmNames[filterCount] = {"50K", "80K", "110K", "120K", "150K", "180K", "240K", "280K", "310K"};

// Lowest allowed low edge and highest allowed high edge per mode, Hz.
constexpr double limitLow[modeCount] = {-18000, -18000, -18000, -10000, 0, -10000, -18000, -15000, 0, -156000, -5000};
// The signs keep each sideband on its own side: LSB and DIGL may not rise above 0, and USB and
// DIGU may not fall below it.
constexpr double limitHigh[modeCount] = {18000, 18000, 18000, 0, 10000, 10000, 18000, 0, 15000, 156000, 5000};

} // namespace

FunctionsKalyx2::FunctionsKalyx2(const QList<AmatureBand>& amatureBands)
    : m_sampleRates(kalyx2::sampleRateList)
    , m_amatureBands(amatureBands)
    , m_preamps(kalyx2::listPreamp)
    , m_agc{"Off", "Long", "Slow", "Med", "Fast", "User"}
{
    const char* const context = "Kalyx2";
    // The names are translated here and stored, so a translator installed later does not change
    // them.
    m_microphones = {
        {0, QCoreApplication::translate(context, "Mic 1")},
        {1, QCoreApplication::translate(context, "Mic 2")},
        {2, QCoreApplication::translate(context, "Mic PC")},
    };
    // WFM stands before DIGL in this list but after DIGU in the filter tables. The position here
    // is therefore not a table row; use the mode value stored in each item.
    m_modes = {
        {AM, "AM"}, {SAM, "SAM"}, {DSB, "DSB"}, {LSB, "LSB"}, {USB, "USB"}, {CW, "CW"},
        {NFM, "NFM"}, {WFM, "WFM"}, {DIGL, "DIGL"}, {DIGU, "DIGU"}, {DRM, "DRM"},
    };
    GlobalBand rf;
    // A single band covers 0 to 160 MHz, which is why getBand() can answer 0 for any argument.
    rf.begin = 0;
    rf.end = 160000000;
    rf.name = QCoreApplication::translate(context, "RF");
    m_globalBands = {rf};
}

FunctionsKalyx2::~FunctionsKalyx2() = default;

// Sets the receive and transmit rates to the same entry, and the receive pan rate to the entry of
// that index in the list hideSlopes picks. The transmit pan rate stays at entry 0 of that list
// whatever the index. A bad index changes nothing and answers false.
bool FunctionsKalyx2::setSampleRateIndex(int index, bool hideSlopes)
{
    if (index < 0 || index >= kalyx2::sampleRateCount)
        return false;
    const double rate = kalyx2::sampleRateList.at(index);
    m_sampleRateRx = rate;
    m_sampleRateTx = rate;
    if (hideSlopes) {
        m_panSampleRateRx = kalyx2::sampleRateSpList.at(index);
        m_panSampleRateTx = kalyx2::sampleRateSpList.at(0);
    } else {
        m_panSampleRateRx = rate;
        m_panSampleRateTx = kalyx2::sampleRateList.at(0);
    }
    return true;
}

// These setters store one value each, unchecked against the rate list; a later successful
// setSampleRateIndex() overwrites all four rates.
void FunctionsKalyx2::setCurrentSampleRateRX(double hz) { m_sampleRateRx = hz; }
void FunctionsKalyx2::setCurrentSampleRateTX(double hz) { m_sampleRateTx = hz; }
void FunctionsKalyx2::setCurrentPanSampleRateRX(double hz) { m_panSampleRateRx = hz; }
void FunctionsKalyx2::setCurrentPanSampleRateTX(double hz) { m_panSampleRateTx = hz; }
void FunctionsKalyx2::setUseLpf(bool state) { m_useLpf = state; }

// Preamp steps: 0 attenuator, 1 attenuator and amplifier, 2 neither
// ("0dB"), 3 amplifier.
int FunctionsKalyx2::getPreampIndex(bool att, bool amp)
{
    if (att)
        return amp ? 1 : 0;
    // With both off the answer is 2, the same step defaultPreamp() returns.
    return amp ? 3 : 2;
}

// The inverse of getPreampIndex(). Step 2 and any unknown index leave both off, and a null pointer
// skips that result.
void FunctionsKalyx2::getAttAmpFromIndex(int index, bool* att, bool* amp)
{
    bool a = false;
    bool m = false;
    switch (index) {
    case 0: a = true; break;
    case 1: a = true; m = true; break;
    case 3: m = true; break;
    default: break;
    }
    if (att)
        *att = a;
    if (amp)
        *amp = m;
}

int FunctionsKalyx2::maxPowerAmp() { return 30; }
bool FunctionsKalyx2::showTxSpectrumInCwWithMoc() { return true; }
bool FunctionsKalyx2::recorderIQ() { return true; }
double FunctionsKalyx2::bandScopeMaxWide() { return 8e7; }
QList<double> FunctionsKalyx2::sampleRates() { return m_sampleRates; }
QStringList FunctionsKalyx2::preamps() { return m_preamps; }
bool FunctionsKalyx2::variablePreamp() { return false; }
float FunctionsKalyx2::minimumPreamp() { return -30.0f; }
float FunctionsKalyx2::maximumPreamp() { return 0.0f; }
float FunctionsKalyx2::stepPreamp() { return 0.5f; }
double FunctionsKalyx2::getCurrentSampleRateRX() { return m_sampleRateRx; }
double FunctionsKalyx2::getCurrentSampleRateTX() { return m_sampleRateTx; }
double FunctionsKalyx2::getCurrentPanSampleRateRX() { return m_panSampleRateRx; }
double FunctionsKalyx2::getCurrentPanSampleRateTX() { return m_panSampleRateTx; }
bool FunctionsKalyx2::enabledBandScope() { return true; }
QList<DeviceFunctionsAbstract::GlobalBand> FunctionsKalyx2::listBands() { return m_globalBands; }
QList<DeviceFunctionsAbstract::AmatureBand> FunctionsKalyx2::listAmatureBands() { return m_amatureBands; }
int FunctionsKalyx2::getBand(uint) { return 0; }

int FunctionsKalyx2::getBandFromFreq(double freq)
{
    for (int i = 0; i < m_amatureBands.size(); ++i) {
        const AmatureBand& band = m_amatureBands.at(i);
        // Both edges belong to the band, and where bands overlap or touch the first in the list
        // wins.
        if (static_cast<double>(band.begin) <= freq && static_cast<double>(band.end) >= freq)
            return i;
    }
    // No match gives the position after the last band, and an empty list gives 0. Callers must
    // compare the result with the list's size before using it as an index.
    return m_amatureBands.size();
}

QList<DeviceFunctionsAbstract::ModeItem> FunctionsKalyx2::listModes() { return m_modes; }

// Host band positions 0..4 (160 to 40 m) start in LSB, 5..8 in USB, 9..12 in
// NFM, anything beyond in AM.
DeviceFunctionsAbstract::Mode FunctionsKalyx2::defaultMode(uint band)
{
    // The tests run upwards, so each needs only its upper end: band 6 fails the first, passes the
    // second and gets USB.
    if (band <= 4)
        return LSB;
    if (band <= 8)
        return USB;
    if (band <= 12)
        return NFM;
    return AM;
}

uint FunctionsKalyx2::rxMaxChannel() { return m_rxCount; }
uint FunctionsKalyx2::txMaxChannel() { return m_txCount; }
QList<DeviceFunctionsAbstract::MIC> FunctionsKalyx2::listMicrophones() { return m_microphones; }
bool FunctionsKalyx2::isMicVisible(Mode mode) { return mode != CW; }

// A position in the AGC name list.
int FunctionsKalyx2::defaultAgcMode(uint mode)
{
    // The results are tied to the order of m_agc set in the constructor; reordering that list
    // would silently change each default.
    switch (mode) {
    case LSB:
    case USB:
    case DIGL:
    case DIGU:
        return 2;  // "Slow"
    case CW:
        return 4;  // "Fast"
    default:
        return 1;  // "Long"
    }
}

QStringList FunctionsKalyx2::listAgc() { return m_agc; }

int FunctionsKalyx2::defaultFilterId(Mode mode)
{
    // The result is a column of the filter tables: 3 is "5K" for AM, 6 is "3.0K" for the sidebands
    // and 1 is "100" for CW. WFM falls to column 0, "50K", as does DRM, whose columns are all
    // alike.
    switch (mode) {
    case AM:
    case SAM:
    case DSB:
    case NFM:
        return 3;
    case LSB:
    case USB:
    case DIGL:
    case DIGU:
        return 6;
    case CW:
        return 1;
    default:
        return 0;
    }
}

int FunctionsKalyx2::maxFilterNum() { return filterCount; }
bool FunctionsKalyx2::isFilterVisible(Mode) { return true; }
bool FunctionsKalyx2::isEnableVaribleFilter(Mode mode) { return mode != DRM; }
// The DRM row has nine equal entries to fill the table, so just one of them is offered.
int FunctionsKalyx2::filterNum(Mode mode) { return mode == DRM ? 1 : filterCount; }

QString FunctionsKalyx2::filterName(Mode mode, uint index)
{
    if (!validMode(mode))
        return QString();
    // Tested before the index, so DRM is named "10K" for any index, while listFilterNum() still
    // refuses an index of 9 or more.
    if (mode == DRM)
        return QStringLiteral("10K");
    // The index is unsigned, so a negative number passed in arrives as a huge one and is refused
    // here too.
    if (index >= static_cast<uint>(filterCount))
        return QString();
    switch (mode) {
    case LSB:
    case USB:
    case DIGL:
    case DIGU:
        return QString::fromLatin1(ssbNames[index]);
    case CW:
        return QString::fromLatin1(cwNames[index]);
    case WFM:
        return QString::fromLatin1(wfmNames[index]);
    default:
        return QString::fromLatin1(amNames[index]);
    }
}

// Indexes outside the tables give a zero-width filter.
DeviceFunctionsAbstract::FilterBand FunctionsKalyx2::listFilterNum(Mode mode, uint index)
{
    FilterBand band;
    if (!validMode(mode) || index >= static_cast<uint>(filterCount))
        return band;
    // Both edges must come from the same row and column, or the band would no longer match the
    // name filterName() gives for that index.
    band.low = FilterFreqLow[mode][index];
    band.high = FilterFreqHigh[mode][index];
    return band;
}

bool FunctionsKalyx2::isSimmetricFilter(Mode mode)
{
    // True for the modes whose table rows mirror around 0, as AM does with -2500 and 2500. The
    // four sideband modes, and values outside the enum, answer false.
    switch (mode) {
    case AM:
    case SAM:
    case DSB:
    case CW:
    case NFM:
    case WFM:
    case DRM:
        return true;
    default:
        return false;
    }
}

// Agrees with isEnableVaribleFilter() and filterNum(), which also treat DRM as having one fixed
// filter.
bool FunctionsKalyx2::isLockFilter(Mode mode) { return mode == DRM; }
bool FunctionsKalyx2::isFilterEnable(Mode) { return true; }

DeviceFunctionsAbstract::FilterBand FunctionsKalyx2::filterLimits(Mode mode)
{
    FilterBand band;
    // An unknown mode gets the widest limits, those of WFM, and so restricts nothing beyond what
    // the widest mode would.
    if (!validMode(mode)) {
        band.low = -156000.0;
        band.high = 156000.0;
        return band;
    }
    band.low = limitLow[mode];
    band.high = limitHigh[mode];
    return band;
}

bool FunctionsKalyx2::Vox() { return true; }
bool FunctionsKalyx2::Fan() { return true; }
bool FunctionsKalyx2::Temperature() { return true; }
bool FunctionsKalyx2::Upit() { return true; }
bool FunctionsKalyx2::Ipit() { return false; }
int FunctionsKalyx2::defaultPreamp() { return 2; }
bool FunctionsKalyx2::savePreampInBand() { return m_savePreampInBand; }
bool FunctionsKalyx2::useLpf() { return m_useLpf; }
// Half a hertz above voiceRecorder::fileSampleRate, which is a whole number.
double FunctionsKalyx2::samleRateLineOut() { return 39062.5; }
int FunctionsKalyx2::rxAntSwCount() { return static_cast<int>(m_rxHfAntSwCount); }
int FunctionsKalyx2::txAntSwCount() { return static_cast<int>(m_txHfAntSwCount); }
int FunctionsKalyx2::rxVhfAntSwCount() { return 2; }
int FunctionsKalyx2::txVhfAntSwCount() { return 2; }
int FunctionsKalyx2::extCtrlBits() { return 7; }
bool FunctionsKalyx2::atu() { return false; }
QStringList FunctionsKalyx2::antRxHf() { return {"A2", "A3", "ADC"}; }
QStringList FunctionsKalyx2::antTxHf() { return {"A2", "A3", "DAC"}; }
// The VHF lists have two entries each, in line with the VHF switch counts of 2 above; a new
// antenna must be added in both places.
QStringList FunctionsKalyx2::antRxVHf() { return {"A1", "ADC"}; }
QStringList FunctionsKalyx2::antTxVHf() { return {"A1", "DAC"}; }
// Empty lists: no UHF antenna is offered for receiving or transmitting.
QStringList FunctionsKalyx2::antRxUHf() { return {}; }
QStringList FunctionsKalyx2::antTxUHf() { return {}; }
bool FunctionsKalyx2::enableAdcIn() { return true; }
bool FunctionsKalyx2::enableDacOut() { return true; }
bool FunctionsKalyx2::isRemote() { return false; }
bool FunctionsKalyx2::duplex() { return false; }
bool FunctionsKalyx2::avalibleSoundCard() { return true; }
