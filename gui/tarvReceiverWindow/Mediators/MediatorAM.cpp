/*
 * Constructs a stateless QObject whose lifetime a given parent controls.
 */
#include "MediatorAM.h"

MediatorAM::MediatorAM(QObject* parent) : QObject(parent) {}
