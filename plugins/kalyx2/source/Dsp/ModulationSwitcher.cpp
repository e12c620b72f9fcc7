#include "ModulationSwitcher.h"

#include <QtGlobal>

ModulationSwitcher::ModulationSwitcher()
{
    using namespace std::placeholders;
    steps = {std::bind(&ModulationSwitcher::processing, this, _1, _2),
             std::bind(&ModulationSwitcher::decrease, this, _1, _2),
             std::bind(&ModulationSwitcher::switching, this, _1, _2),
             std::bind(&ModulationSwitcher::increase, this, _1, _2)};
}

void ModulationSwitcher::fadeOut()
{
    step = Decrease;
    target = fadeOutTarget;
}

void ModulationSwitcher::clear()
{
    activeMode = pendingMode;
    step = Processing;
}

void ModulationSwitcher::process(COMPLEX* x, unsigned int n)
{
    if (step < 0 || static_cast<size_t>(step) >= steps.size() || !steps[static_cast<size_t>(step)])
        return;
    steps[static_cast<size_t>(step)](x, n);
}

void ModulationSwitcher::glide(COMPLEX* x, unsigned int n)
{
    if (x == nullptr)
        return;
    double g = gain;
    const double c = coefficient;
    const double share = (1.0 - c) * target;
    for (unsigned int i = 0; i < n; ++i) {
        g = g * c + share;
        x[i].re *= g;
        x[i].im *= g;
    }
    gain = g;
}

bool ModulationSwitcher::arrived() const
{
    return qFuzzyCompare(static_cast<float>(gain), static_cast<float>(target));
}

void ModulationSwitcher::processing(COMPLEX* x, unsigned int n)
{
    Q_UNUSED(x)
    Q_UNUSED(n)
}

void ModulationSwitcher::decrease(COMPLEX* x, unsigned int n)
{
    glide(x, n);
    if (arrived()) {
        step = Switching;
        resetPending = true;
    }
}

void ModulationSwitcher::switching(COMPLEX* x, unsigned int n)
{
    activeMode = pendingMode;
    target = 1.0;
    glide(x, n);
    step = Increase;
}

void ModulationSwitcher::increase(COMPLEX* x, unsigned int n)
{
    glide(x, n);
    if (arrived())
        step = Processing;
}
