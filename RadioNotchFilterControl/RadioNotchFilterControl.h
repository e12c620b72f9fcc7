#pragma once

#include "RadioNotchFilterControlAbstract.h"

#include <array>
#include <mutex>
#include <vector>

class QSettings;

// The radio notch filters per band: a switch for the whole band and eight
// notches, each with an enable flag, an absolute frequency and a full width
// in Hz. The last band stands for every frequency outside the amateur bands.
// The device plug-in reads the filters from its own threads, so every
// operation is guarded; signals leave with the lock released. Indices out of
// range are answered quietly (nothing stored, a switched-off filter read).
class RadioNotchFilterControl : public RadioNotchFilterControlAbstract
{
    Q_OBJECT
public:
    static constexpr size_t FiltersPerBand = 8;
    // enable, frequency (Hz), width (Hz)
    using NotchFilterParam = std::tuple<bool, double, double>;

    // Created without parent on first use.
    static RadioNotchFilterControl* instance();
    ~RadioNotchFilterControl() override;

    // A new count resets the table: every switch off, every filter off at
    // 200 Hz; widths that existed stay, new ones are 0. No signal.
    void setBands(size_t count) override;
    size_t bands() const override;
    size_t filters() const override;
    // Announces a change only.
    void setEnableFilters(size_t band, bool state) override;
    bool enableFilters(size_t band) const override;
    // Stores one notch and announces it (values compared relatively to one
    // part in 10^12), followed by the band's unchanged switch.
    void setParam(size_t band, size_t id, bool enable, double freq, double width) override;
    NotchFilterParam param(size_t band, size_t id) const override;

    // Group "RadioNotchFilter" at the level the caller has opened.
    void writeSettings(QSettings* pS) const;
    // Reads the bands the store holds and announces every filter and switch;
    // widths are limited to 50 ... 5000 Hz, a frequency of 0 or less keeps
    // the stored one.
    void readSettings(QSettings* pS);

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
