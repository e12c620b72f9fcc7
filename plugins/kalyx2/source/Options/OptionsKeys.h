#pragma once

#include <QString>

#include <vector>

class Options;
class QWidget;

// The device options page's settings and profile keys: one row per key with
// its widget, how the value is kept and checked, and which of the two stores
// hold it. The page's writeSettings/readSettings and writeProfile/readProfile
// walk this one table; nothing else lists the keys.
namespace optionskeys {

enum class Kind {
    Check,      // QCheckBox, boolean
    PortEnable, // QCheckBox that opens a serial key port, boolean
    Int,        // QSpinBox or QSlider, integer
    Real,       // QDoubleSpinBox, real
    HangTime,   // QSpinBox, read as a real and truncated after the range test
    VoxTimeout, // QSpinBox, read as a real and truncated before the range test
    Index,      // QComboBox, item index
    Port,       // QComboBox of serial port names, Latin-1 item text as bytes
    Address,    // QLineEdit, dotted IPv4 address text
};

enum Flag : unsigned {
    WriteSettings = 1u << 0,
    ReadSettings = 1u << 1,
    WriteProfile = 1u << 2,
    ReadProfile = 1u << 3,
    // A profile reads the key as the settings do (fixed Default and
    // Invalid) instead of keeping the widget's own value.
    FixedInProfile = 1u << 4,
    // The predistorter slider: its label shows the value after reading.
    AlphaLabel = 1u << 5,
};

struct Key
{
    QString name;
    QWidget* (*widget)(const Options&) = nullptr; // plain keys
    Kind kind = Kind::Check;
    double defaultValue = 0; // a missing key (settings)
    double invalidValue = 0; // a value out of range or not convertible (settings)
    unsigned flags = 0;
    // Per-band external-control keys: the grid (0 receive, 1 transmit),
    // row (0..12) and line (1..7); -1 for every other key.
    int extGrid = -1;
    int extRow = -1;
    int extLine = 0;
    // Port and PortEnable keys: the port slot 0..3 (set 1 additional,
    // set 1 secondary, set 2 additional, set 2 secondary); -1 otherwise.
    int portSlot = -1;

    QWidget* widgetOf(const Options& page) const;
};

// Every key in writing order (267 rows).
const std::vector<Key>& table();
// The same rows in reading order: within the per-band block every row is
// read with the lines 7, 1..6.
const std::vector<const Key*>& readingOrder();

// The address text "ip_addr" accepts: four dotted decimal numbers 0..255,
// one to three digits each, as the address field's mask holds them.
bool isDottedIPv4(const QString& text);

} // namespace optionskeys
