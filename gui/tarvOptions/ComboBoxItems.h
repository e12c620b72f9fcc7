#pragma once

class QComboBox;

// Sets every item text of `box` to two blanks and back, so that the box
// computes its size again (after a display density switch). A box without
// items is left alone.
void updateComboBoxItems(QComboBox* box);
