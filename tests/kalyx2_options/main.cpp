#include "tst_devicemenu.h"
#include "tst_kalyx2_options.h"

#include <QApplication>
#include <QtTest>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestDeviceMenu panel;
    TestOptions page;
    int failures = QTest::qExec(&panel, argc, argv);
    failures += QTest::qExec(&page, argc, argv);
    return failures;
}
