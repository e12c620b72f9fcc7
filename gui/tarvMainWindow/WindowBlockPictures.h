#pragma once

// The pictures of the window blocks (the CW warning, the volume menu's
// button) live in their static library: they are registered here before
// their first use.
void initWindowBlockPictures();
