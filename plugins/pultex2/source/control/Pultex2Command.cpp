/*
 * Turns the panel's button presses and knob steps into messages on the program's bus and calls on
 * its state model. init() builds two tables of handlers ordered by function number; attach()
 * copies an entry into the map of a button or dial, and execute() and knob() look it up there when
 * input arrives. Knob 0 bypasses the maps and goes to tuneMain(), which chooses between RIT, XIT,
 * IF and VFO and applies fine or adaptive scaling. Handlers for a single receiver address the one
 * last given to setCurrentReceiver(). Those for fine and adaptive tuning just emit a signal; the
 * flags change through setFine() and setAdaptive().
 */
#include "Pultex2Command.h"

#include "DeviceManagerAbstract.h"
#include "tarvCommand.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using zq::dialCount;

constexpr int buttonCount = 18; // buttons 0..17
// A gap longer than this between two adaptive ticks starts the path afresh.
constexpr qint64 adaptivePauseMs = 120;
// Consecutive slow ticks after which a path's multiplier drops back to 1.
constexpr int slowTickLimit = 6;

// The default clock. It is a steady one, so that setting the system time cannot stretch or shrink
// the gap between two ticks measured in advance().
qint64 monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// steps × k, held within the range of int.
int scaled(int steps, int k)
{
    // The product of two ints fits in 64 bits, so it is formed there and then cut to int. Even
    // -2147483648 × -1 gives 2147483647 instead of overflowing.
    const qint64 v = qint64(steps) * qint64(k);
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

// Within this constructor the plain name bus is the parameter, empty after the move. The handlers
// built by init() reach the member through this.
Pultex2Command::Pultex2Command(DeviceManagerAbstract* manager, std::shared_ptr<tarvCommand> bus, QObject* parent)
    : QObject(parent), manager(manager), bus(std::move(bus)), clock(monotonicMs)
{
    // init() has to come first: attach() copies from the tables it fills. The dials get their
    // starting function inside init(), the buttons in the loop here.
    init();
    for (int b = 0; b < buttonCount; ++b)
        attach(b, zq::FUNCTION_BUTTON::Unused);
}

Pultex2Command::~Pultex2Command() = default;

void Pultex2Command::init()
{
    // The position in this list is the function number that attach() uses as an index: 1 runs
    // onBandUp(), 62 onSwitchFineTune(). An entry put in the middle would shift each later
    // function to another number, so the order must stay in step with FUNCTION_BUTTON.
    buttonFunctions = {
        [] { spdlog::debug("Pultex2Command: button function \"Unused\""); },
        [this] { onBandUp(); },
        [this] { onBandDown(); },
        [this] { onModeUp(); },
        [this] { onModeDown(); },
        [this] { onVolumeUp(); },
        [this] { onVolumeDown(); },
        [this] { onSwitchMute(); },
        [this] { onSwitchBinaural(); },
        [this] { onSwitchNoiseReduction(); },
        [this] { onSwitchAutoNotch(); },
        [this] { onSwitchNoiseBlanker1(); },
        [this] { onSwitchNoiseBlanker2(); },
        [this] { onFilterUp(); },
        [this] { onFilterDown(); },
        [this] { onSwitchSquelch(); },
        [this] { onPowerAmplifier(); },
        [this] { onAgcModeUp(); },
        [this] { onAgcModeDown(); },
        [this] { onPreampUp(); },
        [this] { onPreampDown(); },
        [this] { onStepUp(); },
        [this] { onStepDown(); },
        [this] { onPanoramaZoomUp(); },
        [this] { onPanoramaZoomDown(); },
        [this] { onSwitchTX(); },
        [this] { onSwitchTune(); },
        [this] { onSwitchFilterHF(); },
        [this] { onSwitchPower(); },
        [this] { onSwitchTuneMode(); },
        [this] { onSwitchReceiver(); },
        [this] { onSwitchSubRxTune(); },
        [this] { onSwitchSubRX(); },
        [this] { onSwitchRIT(); },
        [this] { onResetRIT(); },
        [this] { onSwitchTuneRitIF(); },
        [this] { onSwitchXIT(); },
        [this] { onResetXIT(); },
        [this] { onSwitchSplit(); },
        [this] { onSwitchVoicePlayTX(); },
        [this] { onSwitchVoiceRecord(); },
        [this] { onSwitchRxAnt(); },
        [this] { onSwitchLock(); },
        [this] { onSetVFOA2VFOB(); },
        [this] { onSetVFOB2VFOA(); },
        [this] { onSwapAB(); },
        [this] { onSwitchAudioPeakFilter(); },
        [this] { onVolumeModeDefault(); },
        [this] { onVolumeModeOnlyReceiver1(); },
        [this] { onVolumeModeOnlyReceiver2(); },
        [this] { onVolumeModeRx1LeftRx2Right(); },
        [this] { onVolumeModeRx1RightRx2Left(); },
        [this] { onSwitchActiveReceiver(); },
        [this] { onSwitchReceiver2(); },
        [this] { onAudioMixerModeDefault(); },
        [this] { onAudioMixerModeOnlyA(); },
        [this] { onAudioMixerModeOnlyB(); },
        [this] { onAudioMixerModeLeftARightB(); },
        [this] { onAudioMixerModeRightALeftB(); },
        [this] { onSwitchVox(); },
        [this] { onSwitchNotchFilters(); },
        [this] { onSwitchAdaptiveTune(); },
        [this] { onSwitchFineTune(); },
    };
    // The same rule of position as for the buttons, against FUNCTION_DIAL: 1 is the main volume,
    // 13 the XIT offset. Each handler receives the signed step count of the turn.
    dialFunctions = {
        [](int) { spdlog::debug("Pultex2Command: dial function \"Unused\""); },
        [this](int s) { onMainVolume(s); },
        [this](int s) { onMicrophoneGain(s); },
        [this](int s) { onSquelchLevel(s); },
        [this](int s) { onFilterLow(s); },
        [this](int s) { onFilterHigh(s); },
        [this](int s) { onFilterWidth(s); },
        [this](int s) { onFilterShift(s); },
        [this](int s) { onDrive(s); },
        [this](int s) { onTuneOffset(s); },
        [this](int s) { onReceiverAgcGain(s); },
        [this](int s) { onCwSpeed(s); },
        [this](int s) { onRitOffset(s); },
        [this](int s) { onXitOffset(s); },
    };
    // attach() checks an index against these constants and not against the size of the table, so
    // both must agree or an accepted index could lie past the end. Q_ASSERT_X is compiled out
    // where QT_NO_DEBUG is set.
    Q_ASSERT_X(buttonFunctions.size() == std::size_t(zq::ButtonFunctionCount), "Pultex2Command",
               "buttonFunctions.size() == 63");
    Q_ASSERT_X(dialFunctions.size() == std::size_t(zq::DialFunctionCount), "Pultex2Command",
               "dialFunctions.size() == 14");
    for (int d = 0; d < dialCount; ++d)
        attach(d, zq::FUNCTION_DIAL::Unused);
}

// Gives a button a new function in place of its old one. The handler is stored for execute() and
// the number for indexFunctionOf(), and the two are written together so that they agree.
void Pultex2Command::attach(int button, zq::FUNCTION_BUTTON f)
{
    const int index = int(f);
    // The check comes before both writes, so a number out of range throws and leaves the earlier
    // assignment in force.
    if (index < 0 || index >= zq::ButtonFunctionCount)
        throw std::out_of_range("Pultex2Command::attach: no button function " + std::to_string(index));
    buttonAction[button] = buttonFunctions[std::size_t(index)];
    buttonFunctionOf[button] = index;
}

// As for buttons, with the dial counted from 0: knob() subtracts 1 from the knob's id before it
// looks here.
void Pultex2Command::attach(int dial, zq::FUNCTION_DIAL f)
{
    const int index = int(f);
    if (index < 0 || index >= zq::DialFunctionCount)
        throw std::out_of_range("Pultex2Command::attach: no dial function " + std::to_string(index));
    dialAction[dial] = dialFunctions[std::size_t(index)];
    dialFunctionOf[dial] = index;
}

int Pultex2Command::indexFunctionOf(Pultex2::Buttons button) const
{
    // A button without an entry reports 0, the position of the "Unused" handler.
    return buttonFunctionOf.value(int(button), 0);
}

int Pultex2Command::indexFunctionOf(Pultex2::Knobs dial) const
{
    return dialFunctionOf.value(int(dial), 0);
}

void Pultex2Command::setClock(Clock c)
{
    // An empty function restores the steady clock, so advance() can call clock without a check. A
    // replacement has to count in milliseconds, as its readings are compared with adaptivePauseMs.
    clock = c ? std::move(c) : Clock(monotonicMs);
}

void Pultex2Command::execute(int button, bool state)
{
    // Functions run on the press; the release is dropped here, or each toggle would be undone when
    // the button comes up.
    if (!state || button < 0 || button >= buttonCount)
        return;
    const auto it = buttonAction.constFind(button);
    // Calling an empty std::function would throw, hence the second test.
    if (it != buttonAction.constEnd() && *it)
        (*it)();
}

void Pultex2Command::knob(int id, int step)
{
    // Knobs 1 to dialCount have assignable functions, stored from 0, so knob 1 runs dial 0. Knob 0
    // is the main tuning knob, and other ids do nothing.
    if (id >= 1 && id <= dialCount) {
        const auto it = dialAction.constFind(id - 1);
        if (it != dialAction.constEnd() && *it)
            (*it)(step);
        return;
    }
    if (id == 0)
        tuneMain(step);
}

void Pultex2Command::tuneMain(int steps)
{
    // Fine tuning divides by ten and yields to adaptive tuning when both are on. Small turns add
    // up: three turns of 4 steps make 0.4, 0.8 and 1.2, so the first two send nothing and the
    // third goes on with 1 step.
    if (fine && !adaptive) {
        fineRemainder = float(double(fineRemainder) + steps * 0.1);
        // Truncation works towards zero, so both directions need a full step: -0.8 sends nothing
        // and -1.2 sends -1.
        const double whole = std::trunc(double(fineRemainder));
        if (whole == 0.0)
            return;
        // The sum starts again at zero after a step is sent; the 0.2 left of 1.2 is not carried
        // over.
        fineRemainder = 0.0f;
        steps = int(whole);
    }
    const uint r = rx();
    // In IF mode the knob first serves RIT, then XIT, and then the IF itself. Each of the first
    // two needs both its option here and the function switched on in the transceiver.
    if (tuneIF) {
        if (tuneIFasRIT && manager->rit(r)) {
            // The offset gets the plain step count even while adaptive tuning is on, because
            // factorA() is not consulted on this path.
            bus->panelRitFromIfValue(r, 0, steps);
            return;
        }
        if (tuneIFasXIT && manager->xit(r)) {
            // An unlocked transceiver with XIT on ignores the knob.
            if (manager->lock(r))
                bus->panelXitFromIfValue(r, 0, steps);
            return;
        }
        if (!adaptive) {
            bus->panelIF(r, steps);
            return;
        }
        // IF and VFO A share factorA() and its path, so speed gathered on one carries over to the
        // other if the next tick comes soon enough.
        emit manager->panelTuneIF(r, scaled(steps, factorA(steps)));
        return;
    }
    if (!adaptive) {
        bus->panelVFO(r, enableVFOB ? 1 : 0, steps);
        return;
    }
    // Each VFO has its own path and curve, so a fast turn on A does not speed up B.
    if (enableVFOB)
        emit manager->panelTuneVfo(r, 1, scaled(steps, factorB(steps)));
    else
        emit manager->panelTuneVfo(r, 0, scaled(steps, factorA(steps)));
}

// Picks a target multiplier from the steps in one tick and moves path A towards it: 3 steps aim at
// 1, 12 at 10, 30 or more at 1000. The 64-bit absolute value also copes with the lowest int, whose
// negation does not fit in an int.
int Pultex2Command::factorA(int steps)
{
    const qint64 a = std::abs(qint64(steps));
    // Targets above the limit of 100 that advance() returns still matter: they make the climb
    // steeper. From 1 towards 1000 the multiplier goes to 5.995 and then to about 10.97, giving
    // factors 5 and 10.
    double target = 1000.0;
    if (a < 5)
        target = 1.0;
    else if (a < 10)
        target = 5.0;
    else if (a < 15)
        target = 10.0;
    else if (a < 20)
        target = 50.0;
    else if (a < 25)
        target = 100.0;
    else if (a < 30)
        target = 500.0;
    // Under 5 steps a tick counts as slow. The sixth in a row drops the multiplier straight to 1,
    // so precise tuning need not wait for the gradual fall.
    if (a < 5) {
        if (++pathA.slowTicks >= slowTickLimit) {
            pathA.slowTicks = 0;
            pathA.multiplier = 1.0;
        }
    } else {
        // One faster tick breaks the run, and the count of slow ticks begins again.
        pathA.slowTicks = 0;
    }
    return advance(pathA, target);
}

// Path B aims at the step count itself, which makes it far gentler than path A: steady ticks of 8
// steps, starting from 1, need 31 ticks before the factor becomes 2.
int Pultex2Command::factorB(int steps)
{
    const qint64 a = std::abs(qint64(steps));
    // Here a tick is slow at exactly one step; two steps already break the run.
    if (a == 1) {
        if (++pathB.slowTicks >= slowTickLimit) {
            pathB.slowTicks = 0;
            pathB.multiplier = 1.0;
        }
    } else {
        pathB.slowTicks = 0;
    }
    return advance(pathB, double(a));
}

// Moves a path one tick towards its target and returns the whole factor for this tick. The callers
// handle the run of slow ticks first, so a reset to 1 made there is what this step starts from.
int Pultex2Command::advance(Adaptive& path, double target)
{
    const qint64 now = clock();
    // The first tick has no predecessor and starts at 1, as does one after a pause. A gap of
    // exactly 120 ms still continues the path.
    if (!path.lastTick || now - *path.lastTick > adaptivePauseMs)
        path.multiplier = 1.0;
    const double x = path.multiplier;
    // A slow rise towards a larger target, a faster fall towards a smaller.
    path.multiplier = target >= x ? 0.995 * x + 0.005 * target : 0.9 * x + 0.1 * target;
    // Stored after the comparison above, which needs the time of the previous tick.
    path.lastTick = now;
    // The limits apply to the returned factor, not to the stored multiplier. That may climb past
    // 100 and then has to fall back below it before the factor drops: from 500 towards 1 it goes
    // to 450.1 and still returns 100. The lower limit keeps a value just under 1 from being cut to
    // 0, which would swallow the turn.
    return int(std::clamp(path.multiplier, 1.0, 100.0));
}

uint Pultex2Command::rx() const
{
    return uint(currentReceiver);
}

// These flags are independent of one another; tuneMain() settles which one counts. The RIT and XIT
// options have no effect unless tuneIF is set, and RIT is tested first.
void Pultex2Command::onTuneIF(bool enable) { tuneIF = enable; }
void Pultex2Command::onTuneIFasRIT(bool enable) { tuneIFasRIT = enable; }
void Pultex2Command::onTuneIFasXIT(bool enable) { tuneIFasXIT = enable; }
void Pultex2Command::onEnableVFOB(bool enable) { enableVFOB = enable; }
// Has no effect while adaptive tuning is on. The fraction gathered so far is left in place when
// the mode changes.
void Pultex2Command::setFine(bool enable) { fine = enable; }
void Pultex2Command::setAdaptive(bool enable) { adaptive = enable; }

void Pultex2Command::setCurrentReceiver(int index)
{
    // A negative index keeps the previous receiver, since rx() converts to unsigned and -1 would
    // become 4294967295.
    if (index >= 0)
        currentReceiver = index;
}

// Step sizes are stored as given and multiply the knob's steps: with a size of 5, a turn of -2
// sends -10. A negative size reverses the direction. This one also sets the change made by the
// volume buttons.
void Pultex2Command::setVolumeStep(int step) { volumeStep = step; }
void Pultex2Command::setMicGainStep(int step) { micGainStep = step; }
void Pultex2Command::setSquelchStep(int step) { squelchStep = step; }
void Pultex2Command::setFilterLowStep(int step) { filterLowStep = step; }
void Pultex2Command::setFilterHighStep(int step) { filterHighStep = step; }
void Pultex2Command::setFilterWidthStep(int step) { filterWidthStep = step; }
void Pultex2Command::setFilterShiftStep(int step) { filterShiftStep = step; }
void Pultex2Command::setDriveStep(int step) { driveStep = step; }
void Pultex2Command::setAgcStep(int step) { agcStep = step; }

// Button functions. The flag of the sub-receiver, MOX and tune messages and
// the channel of the RIT and XIT messages are not read by the transceiver
// window they address: it toggles the function itself.

void Pultex2Command::onBandUp() { bus->panelBandUp(rx()); }
void Pultex2Command::onBandDown() { bus->panelBandDown(rx()); }
void Pultex2Command::onModeUp() { bus->panelModeUp(rx()); }
void Pultex2Command::onModeDown() { bus->panelModeDown(rx()); }
void Pultex2Command::onVolumeUp() { bus->panelVolume(rx(), volumeStep); }
// scaled() stands in for a plain minus sign, which would overflow for the lowest int.
void Pultex2Command::onVolumeDown() { bus->panelVolume(rx(), scaled(volumeStep, -1)); }
void Pultex2Command::onSwitchMute() { bus->panelMuteChange(rx()); }
void Pultex2Command::onSwitchBinaural() { bus->panelBinChange(rx()); }
void Pultex2Command::onSwitchNoiseReduction() { bus->panelNrChange(rx()); }
void Pultex2Command::onSwitchAutoNotch() { bus->panelAnfChange(rx()); }
void Pultex2Command::onSwitchNoiseBlanker1() { bus->panelNb1Change(rx()); }
void Pultex2Command::onSwitchNoiseBlanker2() { bus->panelNb2Change(rx()); }
void Pultex2Command::onFilterUp() { bus->panelFilterUp(rx()); }
void Pultex2Command::onFilterDown() { bus->panelFilterDown(rx()); }
void Pultex2Command::onSwitchSquelch() { bus->panelSqlChange(rx()); }
void Pultex2Command::onPowerAmplifier() { bus->panelPaChange(rx()); }
void Pultex2Command::onAgcModeUp() { bus->panelAgcUp(rx()); }
void Pultex2Command::onAgcModeDown() { bus->panelAgcDown(rx()); }
// The preamplifier messages carry no receiver number, unlike their neighbours; the same holds for
// the wide filter, power and receive antenna below.
void Pultex2Command::onPreampUp() { bus->panelPreampUp(); }
void Pultex2Command::onPreampDown() { bus->panelPreampDown(); }
void Pultex2Command::onStepUp() { bus->panelStepUp(rx()); }
void Pultex2Command::onStepDown() { bus->panelStepDown(rx()); }
void Pultex2Command::onPanoramaZoomUp() { bus->panelZoomUp(rx()); }
void Pultex2Command::onPanoramaZoomDown() { bus->panelZoomDown(rx()); }
void Pultex2Command::onSwitchTX() { bus->panelMox(rx(), false); }
void Pultex2Command::onSwitchTune() { bus->panelTone(rx(), false); }
void Pultex2Command::onSwitchFilterHF() { bus->panelWideFilter(); }
void Pultex2Command::onSwitchPower() { bus->panelPowerChange(); }
// Nothing is changed here: what the knob tunes is held in flags such as tuneIF and enableVFOB, and
// those change through their setters.
void Pultex2Command::onSwitchTuneMode() { emit swapDdsIF(); }
void Pultex2Command::onSwitchReceiver() { emit switchReceiver(); }
void Pultex2Command::onSwitchSubRxTune() { emit switchChannel(); }
void Pultex2Command::onSwitchSubRX() { bus->panelEnableVFOB(rx(), false); }
void Pultex2Command::onSwitchRIT() { bus->panelRitEnable(rx(), 0); }
void Pultex2Command::onResetRIT() { bus->panelRitReset(rx(), 0); }
void Pultex2Command::onSwitchTuneRitIF() { emit switchTuneRitIF(); }
void Pultex2Command::onSwitchXIT() { bus->panelXitEnable(rx(), 0); }
void Pultex2Command::onResetXIT() { bus->panelXitReset(rx(), 0); }
void Pultex2Command::onSwitchSplit() { bus->panelSplitSw(rx()); }
void Pultex2Command::onSwitchVoicePlayTX() { bus->panelMoxVoicePlay(rx()); }
void Pultex2Command::onSwitchVoiceRecord() { bus->panelVoiceRec(rx()); }
void Pultex2Command::onSwitchRxAnt() { bus->panelRxAntSwitch(); }
// The lock is toggled here by reading the state and writing its opposite, since setLock() takes
// the wanted state.
void Pultex2Command::onSwitchLock() { manager->setLock(rx(), !manager->lock(rx())); }
void Pultex2Command::onSetVFOA2VFOB() { manager->setVfoaToVfob(rx()); }
void Pultex2Command::onSetVFOB2VFOA() { manager->setVfobToVfoa(rx()); }
void Pultex2Command::onSwapAB() { manager->setVfoaSwapVfob(rx()); }
void Pultex2Command::onSwitchAudioPeakFilter() { emit manager->switchedApf(rx()); }
// The mixer mode is one setting for the whole program, so the receiver is not passed. The numbers
// 0 to 4 follow the order of these five functions.
void Pultex2Command::onVolumeModeDefault() { manager->setMixerMode(0); }
void Pultex2Command::onVolumeModeOnlyReceiver1() { manager->setMixerMode(1); }
void Pultex2Command::onVolumeModeOnlyReceiver2() { manager->setMixerMode(2); }
void Pultex2Command::onVolumeModeRx1LeftRx2Right() { manager->setMixerMode(3); }
void Pultex2Command::onVolumeModeRx1RightRx2Left() { manager->setMixerMode(4); }

// Goes further than onSwitchReceiver(): after the change it leaves the newly selected transceiver
// audible and mutes the rest. With two transceivers and the second selected, 0 is muted and 1
// unmuted.
void Pultex2Command::onSwitchActiveReceiver()
{
    // The controller selects the next transceiver inside this emission (a
    // direct connection on this thread), so the loop sees the new one.
    emit switchReceiver();
    const uint count = manager->tranceivers();
    for (uint i = 0; i < count; ++i)
        manager->setMute(i, i != rx());
}

void Pultex2Command::onSwitchReceiver2() { emit manager->switchRx2Enable(); }
// These five modes mix the VFOs of one receiver, so rx() goes along, unlike the program-wide modes
// set through setMixerMode().
void Pultex2Command::onAudioMixerModeDefault() { emit manager->mixerVfoMode(rx(), 0); }
void Pultex2Command::onAudioMixerModeOnlyA() { emit manager->mixerVfoMode(rx(), 1); }
void Pultex2Command::onAudioMixerModeOnlyB() { emit manager->mixerVfoMode(rx(), 2); }
void Pultex2Command::onAudioMixerModeLeftARightB() { emit manager->mixerVfoMode(rx(), 3); }
void Pultex2Command::onAudioMixerModeRightALeftB() { emit manager->mixerVfoMode(rx(), 4); }
void Pultex2Command::onSwitchVox() { manager->setVox(rx(), !manager->vox(rx())); }
void Pultex2Command::onSwitchNotchFilters() { emit manager->switchNF(rx()); }
void Pultex2Command::onSwitchAdaptiveTune() { emit switchAdaptiveTune(); }
void Pultex2Command::onSwitchFineTune() { emit switchFineTune(); }

// Dial functions.

void Pultex2Command::onMainVolume(int steps)
{
    // The dial sets an absolute level in the state model, while the volume buttons send a relative
    // change for one receiver. The sum is formed in double, which avoids integer overflow, and is
    // held between -60 and 0: from -3, two steps of size 2 would give 1 and are cut to 0.
    const double v = manager->mainVolume() + double(steps) * double(volumeStep);
    manager->setMainVolume(std::clamp(v, -60.0, 0.0));
}

// From here the dials send changes relative to the present value, with scaled() keeping a large
// turn within int.
void Pultex2Command::onMicrophoneGain(int steps) { bus->panelMicGain(rx(), scaled(steps, micGainStep)); }
void Pultex2Command::onSquelchLevel(int steps) { bus->panelSql(rx(), scaled(steps, squelchStep)); }
void Pultex2Command::onFilterLow(int steps) { bus->panelFilterLow(rx(), scaled(steps, filterLowStep)); }
void Pultex2Command::onFilterHigh(int steps) { bus->panelFilterHigh(rx(), scaled(steps, filterHighStep)); }
void Pultex2Command::onFilterWidth(int steps) { bus->panelFilterWidth(rx(), scaled(steps, filterWidthStep)); }
void Pultex2Command::onFilterShift(int steps) { bus->panelFilterShift(rx(), scaled(steps, filterShiftStep)); }
void Pultex2Command::onDrive(int steps) { bus->panelDrive(rx(), scaled(steps, driveStep)); }

void Pultex2Command::onTuneOffset(int steps)
{
    spdlog::debug("Pultex2Command: dial function \"IF\" ({} steps)", steps);
}

void Pultex2Command::onReceiverAgcGain(int steps) { bus->panelRF(rx(), scaled(steps, agcStep)); }
// CW speed and the two offsets below have no step size of their own: 3 steps are sent as 3.
void Pultex2Command::onCwSpeed(int steps) { bus->panelCwSpeed(rx(), steps); }
void Pultex2Command::onRitOffset(int steps) { bus->panelRitValue(rx(), 0, steps); }
void Pultex2Command::onXitOffset(int steps) { bus->panelXitValue(rx(), 0, steps); }
