#pragma once

// The designer form of the TZ5 central widget, Ui_CentralWidgetTZ5, as uic
// writes it from CentralWidgetTZ5.ui. Code outside this folder includes this
// header rather than the generated one, so that its own uic step does not
// look for the form.
#include "ui_CentralWidgetTZ5.h"
