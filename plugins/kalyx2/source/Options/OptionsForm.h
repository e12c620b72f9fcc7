#pragma once

#include "Options.h"

// Construction of the options page's widgets (the form), apart from the
// page's own wiring.
namespace optionsform {

// Number of external-control rows (twelve bands and general coverage) and
// lines per row.
constexpr int extCtrlRowCount = 13;
constexpr int extCtrlLineCount = 7;

// Band part of the external-control object names and keys, row 0..12.
extern const char* const extCtrlRows[extCtrlRowCount];

// The member holding the box of a row (0..12) and line (1..7).
QCheckBox* Options::*extCtrlMember(bool tx, int row, int line);

// Creates every widget of `page` as its child, with its object name, range,
// step, decimals, caption and initial value, and lays the pages out.
void build(Options* page);

} // namespace optionsform
