// The device plug-in file loaded by its interface id, initialised with and
// without administrator mode: what its options page then shows.
#include "Bridge.h"
#include "Common.h"
#include "DeviceAbstract.h"

#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPluginLoader>
#include <QPointer>
#include <QTabWidget>
#include <QtTest>

#include <cmath>

class TestOptionsInPlugin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void adminTab_data();
    void adminTab();
};

void TestOptionsInPlugin::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrova"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvos2"));
    QDir().mkpath(Common::settingsPath() + QStringLiteral("/voice"));
}

void TestOptionsInPlugin::adminTab_data()
{
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<bool>("toneShown");
    const QStringList user{"VOX", "DSP", "TX", "CW", "Ext Ctrl", "Kestrova"};
    QTest::newRow("user") << false << user << false;
    QTest::newRow("administrator") << true << user + QStringList{"Admin"} << true;
}

void TestOptionsInPlugin::adminTab()
{
    QFETCH(bool, admin);
    QFETCH(QStringList, titles);
    QFETCH(bool, toneShown);

    QPluginLoader loader(QStringLiteral(KALYX2_PLUGIN));
    QPointer<QObject> root = loader.instance();
    QVERIFY2(root, qPrintable(loader.errorString()));
    QVERIFY(root->qt_metacast("Kestrova.Tarvos2.plugin"));
    auto* device = qobject_cast<DeviceAbstract*>(root.data());
    QVERIFY(device);

    QWidget host;
    auto* layout = new QHBoxLayout(&host);
    QVERIFY(device->init(*Bridge::instance(), layout, false, admin));
    QCOMPARE(layout->count(), 1);
    QWidget* page = layout->itemAt(0)->widget();
    QVERIFY(page);
    QCOMPARE(page->objectName(), QStringLiteral("Options"));

    auto* tabs = page->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    QVERIFY(tabs);
    QStringList shown;
    for (int i = 0; i < tabs->count(); ++i)
        shown << tabs->tabText(i);
    QCOMPARE(shown, titles);
    auto* tone = page->findChild<QGroupBox*>(QStringLiteral("gbTone_3"));
    QVERIFY(tone);
    QCOMPARE(tone->isHidden(), !toneShown);
    QVERIFY(!page->findChild<QGroupBox*>(QStringLiteral("gbTone_4"))->isHidden());

    // The administrator fields stay alive with their values either way.
    auto field = [page](const char* name) { return page->findChild<QDoubleSpinBox*>(QLatin1String(name)); };
    const std::pair<const char*, double> values[] = {
        {"dsbManuf12", 0.45}, {"dsbManuf2", 0.65}, {"dsbOF0", 2.5}, {"dsbPowerMeter6", 1.0},
        {"dsbHfPreampM20", 30}, {"dsbVhfPreampLNAP10", -20}, {"dsbAdminFreqCorrect", 0}};
    for (const auto& v : values) {
        QDoubleSpinBox* box = field(v.first);
        QVERIFY2(box, v.first);
        QVERIFY2(std::abs(box->value() - v.second) < 1e-9, v.first);
    }
    QWidget* adminPage = field("dsbManuf160")->parentWidget();
    QCOMPARE(adminPage->objectName(), QStringLiteral("tabKestrova_3"));
    QCOMPARE(tabs->indexOf(adminPage), admin ? 6 : -1);

    device->deinit();
    delete root.data();
}

QTEST_MAIN(TestOptionsInPlugin)
#include "tst_kalyx2_options_plugin.moc"
