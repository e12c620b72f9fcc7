// Precompiled for the product's libraries and programs: the Qt modules a
// target of this kind builds against, told by its Qt macros (QT_GUI_LIB and
// so on). Each kind is made once and reused by every target of the kind.
#include <QtCore>
#ifdef QT_GUI_LIB
#include <QtGui>
#endif
#ifdef QT_WIDGETS_LIB
#include <QtWidgets>
#endif
#ifdef QT_NETWORK_LIB
#include <QtNetwork>
#endif
