/*
 * Adds nothing to QObject beyond handing it the parent.
 */
#include "MediatorCW.h"

MediatorCW::MediatorCW(QObject* parent) : QObject(parent) {}
