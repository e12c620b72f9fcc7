/*
 * Defines a destructor that stops nothing; the thread must have finished before.
 */
#include "AudioServerAbstract.h"

AudioServerAbstract::~AudioServerAbstract() = default;
