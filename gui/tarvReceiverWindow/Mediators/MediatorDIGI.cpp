/*
 * Sets up a bare QObject, owned by its parent if given.
 */
#include "MediatorDIGI.h"

MediatorDIGI::MediatorDIGI(QObject* parent) : QObject(parent) {}
