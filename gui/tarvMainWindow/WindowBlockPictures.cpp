/*
 * Registers the window_blocks resources, from global scope as Q_INIT_RESOURCE requires.
 */
#include "WindowBlockPictures.h"

#include <QtGlobal>

void initWindowBlockPictures()
{
    Q_INIT_RESOURCE(window_blocks);
}
