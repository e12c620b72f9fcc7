/*
 * Gives the abstract class's virtual destructor its out-of-line, defaulted definition.
 */
#include "Control/driver/Stream/StreamKalyx2Abstract.h"

StreamKalyx2Abstract::~StreamKalyx2Abstract() = default;
