#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

// A single transmit-processing setting in a file of its own ("*.txp"): INI
// text with the one group "Tarvos2TransmitterProcessingSettings", one key per
// control of the transmit panel. The file carries no names, no reverb and no
// clipper type, knee or output gain.
namespace TxProfileFile {

extern const char* const group;

enum class Kind
{
    Bool,  // a check box
    Int,   // a spin box, slider or dial
    Index, // a combo box's current index
    Real   // a double spin box
};

struct Key
{
    const char* name;
    Kind kind;
    const char* control; // object name of the panel's control
    double min;          // Index: 0; for "EqualizerProile" max < 0 means
    double max;          //   "below the number of equalizer profiles"
    double fallback;     // taken when the key is absent, unconvertible or out of range
    bool exported;       // false: read on import only
};

// The keys in file order: the 90 the export writes, and "EqualizerProile",
// read before the equalizer's own keys.
const QVector<Key>& keys();

// One value per key of keys(): bool, int or double.
using Values = QVector<QVariant>;

// Reads a file. False, with `error` naming the file and the fault and
// `values` untouched, when it cannot be read, is not INI text or lacks the
// group. Otherwise every key gets its value or its fallback; `equalizerProfiles`
// bounds "EqualizerProile".
bool read(const QString& path, int equalizerProfiles, Values* values, QString* error);

// Writes the exported keys with the values given for them (aligned with
// keys(); entries of keys that are not exported are ignored). The file is
// replaced in one step; on failure nothing is left behind and `error` says why.
bool write(const QString& path, const Values& values, QString* error);

} // namespace TxProfileFile
