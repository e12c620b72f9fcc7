// The form's code is the header that uic writes. Compiling it once here
// checks it in every build.
#include "CentralWidgetTZ5Form.h"
