/*
 * Defines the destructor; as with any QThread, the thread must have finished before it runs.
 */
#include "IqServerAbstract.h"

IqServerAbstract::~IqServerAbstract() = default;
