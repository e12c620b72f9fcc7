#include "tst_antswitch.h"
#include "tst_devicemenu.h"
#include "tst_kalyx2_options.h"
#include "tst_options_contract.h"
#include "tst_options_keys.h"

#include "Options/AntSwitchAdapter.h"
#include "Options/Options.h"

#include <QApplication>
#include <QtTest>

#include <cstdio>

#include <sys/resource.h>

namespace {

// The failures a checked connection must stop on, each run in a child
// process of this test (TARVOS_OPTIONS_CHILD names it).
int runChild(const QByteArray& which)
{
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    Options page;
    if (which == "disconnect") {
        // A threshold pair whose slider connection went missing.
        QObject::disconnect(page.hsVoxThresholdMic1, SIGNAL(valueChanged(int)), &page, SLOT(changedVoxMic1(int)));
        page.sbVoxThresholdMic1->setValue(-20.0);
    } else if (which == "connect") {
        page.cbRxHfAntSw = nullptr;
        AntSwitchAdapter adapter(&page, nullptr);
    }
    fprintf(stderr, "child finished\n");
    return 0;
}

} // namespace

// The device panel's text signals carry views; spies record them as values.
Q_DECLARE_METATYPE(QStringView)

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QByteArray child = qgetenv("TARVOS_OPTIONS_CHILD");
    if (!child.isEmpty())
        return runChild(child);
    qRegisterMetaType<QStringView>("QStringView");
    TestDeviceMenu panel;
    TestOptions page;
    TestOptionsContract contract;
    TestAntSwitchAdapter adapter;
    TestOptionsKeys keys;
    int failures = QTest::qExec(&panel, argc, argv);
    failures += QTest::qExec(&page, argc, argv);
    failures += QTest::qExec(&contract, argc, argv);
    failures += QTest::qExec(&adapter, argc, argv);
    failures += QTest::qExec(&keys, argc, argv);
    return failures;
}
