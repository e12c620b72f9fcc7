/*
 * Supplies the one destructor body that every antenna panel class links to.
 */
#include "AntennaSwitcherAbstract.h"

AntennaSwitcherAbstract::~AntennaSwitcherAbstract() = default;
