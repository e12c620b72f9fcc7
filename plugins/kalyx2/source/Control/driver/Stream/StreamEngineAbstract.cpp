/*
 * Gives the engine interface its out-of-line destructor and an empty arrival hook.
 */
#include "Control/driver/Stream/StreamEngineAbstract.h"

StreamEngineAbstract::~StreamEngineAbstract() = default;

void StreamEngineAbstract::receiveArrival(double, quint64, unsigned int) {}
