#pragma once

#include "RadioNotchFilterControlAbstract.h"

#include <array>
#include <mutex>
#include <vector>

// The radio notch filters per band: a switch for the whole band and eight
// notches, each with an enable flag, an absolute frequency and a full width
// in Hz. The device plug-in reads them from its own threads, so every
// operation is guarded; signals leave with the lock released.
class RadioNotchFilterControl : public RadioNotchFilterControlAbstract
{
    Q_OBJECT
public:
    static constexpr size_t FiltersPerBand = 8;

    // Created without parent on first use.
    static RadioNotchFilterControl* instance();
    ~RadioNotchFilterControl() override;

    // Resizes the band list; new bands are switched off with empty notches.
    void setBands(size_t count) override;
    size_t bands() const override;
    size_t filters() const override;
    // Announces a change; a band beyond the list is ignored.
    void setEnableFilters(size_t band, bool state) override;
    bool enableFilters(size_t band) const override;
    // Stores one notch and announces a change (frequency and width compared
    // fuzzily), followed by the band's switch; ids above 7 and bands beyond
    // the list are ignored.
    void setParam(size_t band, size_t id, bool enable, double freq, double width) override;
    // (false, 0, 0) for a band or id out of range.
    std::tuple<bool, double, double> param(size_t band, size_t id) const override;

private:
    RadioNotchFilterControl() = default;

    struct Notch
    {
        bool enable = false;
        double freq = 0.0;
        double width = 0.0;
    };
    struct Band
    {
        bool enable = false;
        std::array<Notch, FiltersPerBand> notches;
    };

    mutable std::mutex m_mutex;
    std::vector<Band> m_bands;
};
