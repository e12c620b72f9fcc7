#pragma once

// The averager of the older spectrum toolkit: it never gained any content;
// the panorama's averaging lives in kalyx2::SpectrumAverager.
class SpectrumAverager
{
public:
    SpectrumAverager();
};
