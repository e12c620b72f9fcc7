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
// step, decimals, fixed caption and initial value, lays the pages out, then
// sets the translatable texts (retranslateUi) and selects the first entry
// of the tab widgets, the stacked DSP pages and the line combos.
void build(Options* page);

// Sets every translatable text of the page `form` (window title, tab titles,
// group titles, labels, button and check-box texts, spin-box affixes, the
// items of the DSP mode combo, the mask of the new-address field) through
// the translators installed now, in the context "Options". The fixed texts
// are set once by build() and never looked up.
void retranslateUi(QWidget* form);

} // namespace optionsform
