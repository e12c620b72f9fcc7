#pragma once

#include "DspTypes.h"

#include <cstdint>
#include <functional>
#include <vector>

// Click-free mode and AGC changes of a receiver: at the end of every pass the
// receiver runs the current step on its output block.
//   0 pass-through: the block is left as it is;
//   1 fade-out: the gain glides (15 ms time constant) towards -130 dB; when
//     it gets there, step 2 follows and resetPending is raised, so the next
//     pass resets the receiver's filters and applies the newest AGC record;
//   2 switch: the pending mode becomes the active one, the fade-in starts;
//   3 fade-in: the gain glides back to 1; then pass-through again.
// A new request in any step restarts the fade-out from the present gain.
// The receiver reads and writes the fields directly, under its own lock.
class ModulationSwitcher
{
public:
    // The receiver's mode number (0 AM, 1 SAM, ... as the device lists them).
    using Mode = uint32_t;
    using Step = std::function<void(COMPLEX*, unsigned int)>;
    enum StepIndex : int32_t { Processing = 0, Decrease = 1, Switching = 2, Increase = 3 };
    static constexpr double fadeOutTarget = 3.162277660168379e-07; // -130 dB

    ModulationSwitcher();
    // The steps are bound to this object.
    ModulationSwitcher(const ModulationSwitcher&) = delete;
    ModulationSwitcher& operator=(const ModulationSwitcher&) = delete;

    // Starts a fade-out towards -130 dB (a mode or AGC change).
    void fadeOut();
    // Jumps to pass-through with the pending mode active; the gain stays.
    void clear();
    // Runs the current step on the block; a step index outside 0 .. 3 leaves
    // the block as it is.
    void process(COMPLEX* x, unsigned int n);

    void processing(COMPLEX* x, unsigned int n);
    void decrease(COMPLEX* x, unsigned int n);
    void switching(COMPLEX* x, unsigned int n);
    void increase(COMPLEX* x, unsigned int n);

    bool resetPending = false;
    int32_t step = Processing;
    Mode pendingMode = 0;
    Mode activeMode = 0;
    double coefficient = 0.9982947888607377; // exp(-1 / (15 ms * 39062.5 Hz)), per sample
    double timeConstant = 15.0;              // ms
    double sampleRate = 39062.5;             // Hz
    double gain = 0.0;
    double target = 1.0;
    std::vector<Step> steps;

private:
    // Moves the gain towards the target sample by sample and applies it.
    void glide(COMPLEX* x, unsigned int n);
    bool arrived() const;
};
