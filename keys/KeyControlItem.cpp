#include "KeyControlItem.h"

#include "KeyControl.h"
#include "KnobControl.h"

// Both hubs keep plain pointers: a receiver that goes away takes itself out
// of their lists (neither creates its hub, and neither is touched once its
// hub has gone at exit).
KeyControlItem::~KeyControlItem()
{
    KeyControl::forgetItem(this);
    KnobControl::forgetItem(this);
}
