// The program's end with the second-generation panel open and talking: the
// plug-in's root as the host builds it, on the simulated panel in this
// process. The end runs in the program's order: the event loop ends, then
// the log is torn down (spdlog::shutdown), and only then are the windows
// and the plug-ins deleted. Nothing of the panel may run into the log after
// it went: its link stops, and what it held is released, when the event
// loop ends. One end per process (the event loop's end is told only once).

#include "CwKeyControl.h"
#include "Manager.h"
#include "PanelRig.h"
#include "Pultex2Control.h"
#include "Pultex2Interface.h"
#include "hid_backend.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QTest>
#include <QTimer>

#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

class TstPultex2Close : public QObject
{
    Q_OBJECT

private slots:
    void endWithErrorsQueued_data();
    void endWithErrorsQueued();
};

void TstPultex2Close::endWithErrorsQueued_data()
{
    QTest::addColumn<int>("reports");
    // Each headphone overflow held the panel's link thread 50 ms: 200 of
    // them outlast any close.
    QTest::newRow("PTT held, 200 headphone overflows queued") << 200;
}

void TstPultex2Close::endWithErrorsQueued()
{
    QFETCH(int, reports);
    qRegisterMetaType<Pultex2::Buttons>("Pultex2::Buttons");
    qRegisterMetaType<Pultex2::Knobs>("Pultex2::Knobs");
    // The program's own log, which the end tears down.
    spdlog::set_default_logger(
        std::make_shared<spdlog::logger>("program", std::make_shared<spdlog::sinks::null_sink_mt>()));

    auto sim = std::make_shared<SimPultex2>();
    hid_api::set_backend(std::make_shared<LookingBackend>(sim));
    PanelBridge bridge;
    Manager hub;
    hub.setTranceivers(1);
    hub.m_cwKeyControl = CwKeyControl::instance();
    KeyLog::instance().clear();
    auto page = std::make_unique<QWidget>();
    auto* layout = new QHBoxLayout(page.get());
    auto root = std::make_unique<Pultex2Interface>();
    QVERIFY(root->init(bridge, layout, false, false));
    root->setDevManager(&hub);
    auto* control = page->findChild<Pultex2Control*>();
    QVERIFY(control);
    control->findChild<QCheckBox*>(QStringLiteral("chbEnable"))->setChecked(true);
    QVERIFY(QTest::qWaitFor([&] { return control->panel().isOpen(); }, 60000));
    sim->sendInputs(false, false, true);
    QVERIFY(KeyLog::instance().waitFor(QStringLiteral("trx 0 1 1"), 30000));
    for (int i = 0; i < reports; ++i)
        sim->sendError(0x40);

    // The event loop ends, then the log goes.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    qApp->exec();
    const bool openAtEnd = control->panel().isOpen();
    spdlog::shutdown();
    // A link thread still at its reports would log into nothing now.
    QTest::qWait(300);
    spdlog::set_default_logger(
        std::make_shared<spdlog::logger>("after", std::make_shared<spdlog::sinks::null_sink_mt>()));
    QVERIFY2(!openAtEnd, "the panel's link ran on past the event loop's end");
    QCOMPARE(KeyLog::instance().lines(), (QStringList{"trx 0 1 1", "trx 0 1 0"}));

    // Then the host deletes the plug-in and its page.
    root.reset();
    page.reset();
    hid_api::set_backend(nullptr);
}

QTEST_MAIN(TstPultex2Close)
#include "tst_pultex2_close.moc"
