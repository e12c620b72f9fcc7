/*
 * Defines the destructor that runs after a concrete CAT plug-in's own.
 */
#include "CatAbstract.h"

CatAbstract::~CatAbstract() = default;
