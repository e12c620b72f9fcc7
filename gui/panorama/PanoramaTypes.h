#pragma once

#include <QColor>
#include <QString>

#include <cstdint>
#include <vector>

// Values of the panorama that a mouse drag moves: `base` is the settled value
// (or the value when the drag began), `delta` the offset of a drag in
// progress, `value` = base + delta is what is drawn and sent.
template <typename T>
struct DragValue
{
    T base{};
    T delta{};
    T value{};

    DragValue() = default;
    explicit DragValue(T v) : base(v), value(v) {}
    // Jumps to v: base = value = v, no drag offset.
    void set(T v)
    {
        base = v;
        delta = T{};
        value = v;
    }
    // Folds a finished drag into the base.
    void commit()
    {
        base = base + delta;
        delta = T{};
        value = base;
    }
};

// A DragValue that the 18 ms tick eases towards `target`.
template <typename T>
struct EasedValue : DragValue<T>
{
    T target{};

    EasedValue() = default;
    explicit EasedValue(T v) : DragValue<T>(v), target(v) {}
    void setAll(T v)
    {
        this->set(v);
        target = v;
    }
};

// A station label (frequency in Hz and its name), shared with the main
// window's schedule and memory channels.
#include "../tarvMainWindow/Station.h"

namespace PanoramaSteps {
// Tuning steps, 0.1 Hz, and their names.
const std::vector<std::uint32_t>& freqSteps();
// Frequency grid steps, 0.1 Hz.
const std::vector<std::uint32_t>& gridSteps();
// dB grid steps.
const std::vector<std::uint32_t>& dbmSteps();
} // namespace PanoramaSteps
