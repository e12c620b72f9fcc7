// Precompiled for the tests: QtTest and the Qt modules a test of this kind
// builds against. Which modules that are is told by the Qt macros of the
// target that compiles it (QT_WIDGETS_LIB and so on), so one header serves
// every kind; each kind's copy is made once and reused by all its tests.
#include <QtCore>
#include <QtTest>
#ifdef QT_GUI_LIB
#include <QtGui>
#endif
#ifdef QT_WIDGETS_LIB
#include <QtWidgets>
#endif
#ifdef QT_NETWORK_LIB
#include <QtNetwork>
#endif
