/*
 * Does nothing but pass the parent to the QObject base.
 */
#include "MediatorSSB.h"

MediatorSSB::MediatorSSB(QObject* parent) : QObject(parent) {}
