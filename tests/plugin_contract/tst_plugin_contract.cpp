#include "CatAbstract.h"
#include "DeviceAbstract.h"
#include "PluginAbstract.h"
#include "tarvCommand.h"

#include <QPluginLoader>
#include <QSignalSpy>
#include <QtTest>

// Loads a real plug-in file and talks to it through the shared contract: the
// interface classes and the command bus come from one library, so casts,
// meta-object checks and both kinds of connections work across the boundary.
class TestPluginContract : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void castsByInterfaceId();
    void memberPointerConnectionsCrossTheBoundary();
    void stringConnectionsCrossTheBoundary();

private:
    QObject* m_root = nullptr;
    CatAbstract* m_cat = nullptr;
};

void TestPluginContract::initTestCase()
{
    QPluginLoader loader(QStringLiteral(FIXTURE_PLUGIN));
    QVERIFY2(loader.load(), qPrintable(loader.errorString()));
    QCOMPARE(loader.metaData().value("IID").toString(), QStringLiteral("Kestrova.Tarvos2.plugin"));
    m_root = loader.instance();
    QVERIFY(m_root);
    m_cat = qobject_cast<CatAbstract*>(m_root);
    QVERIFY(m_cat);
}

void TestPluginContract::castsByInterfaceId()
{
    QCOMPARE(m_cat->name(), QStringLiteral("Fixture CAT"));
    // One meta-object for the interface in the whole process.
    QVERIFY(m_root->metaObject()->inherits(&CatAbstract::staticMetaObject));
    QVERIFY(m_root->inherits("CatAbstract"));
    // The new-style id is another interface: no cast.
    QVERIFY(!qobject_cast<PluginAbstract*>(m_root));
    // Device, CAT, panel and manager plug-ins share one id, so the class
    // itself tells a host what it has loaded.
    QVERIFY(!m_root->metaObject()->inherits(&DeviceAbstract::staticMetaObject));
}

void TestPluginContract::memberPointerConnectionsCrossTheBoundary()
{
    tarvCommand host(false, false, nullptr);
    QVERIFY(connect(&host, &tarvCommand::sCommand, m_cat, &CatAbstract::setCommand));
    QVERIFY(connect(m_cat, &CatAbstract::sCommand, &host, &tarvCommand::setCommand));

    QSignalSpy vfo(&host, &tarvCommand::sRxVfo);
    host.start();
    QCOMPARE(vfo.count(), 1);
    QCOMPARE(vfo.at(0).at(0).toUInt(), 0u);
    QCOMPARE(vfo.at(0).at(1).toUInt(), 1u);
    QCOMPARE(vfo.at(0).at(2).toDouble(), 7100000.0);

    // Stopping is not answered.
    host.stop();
    QCOMPARE(vfo.count(), 1);

    disconnect(&host, nullptr, m_cat, nullptr);
    disconnect(m_cat, nullptr, &host, nullptr);
}

void TestPluginContract::stringConnectionsCrossTheBoundary()
{
    tarvCommand host(false, false, nullptr);
    QVERIFY(connect(&host, SIGNAL(sCommand(QVariant)), m_root, SLOT(setCommand(QVariant))));
    QSignalSpy out(m_root, SIGNAL(sCommand(QVariant)));
    QVERIFY(out.isValid());

    host.start(true);
    QCOMPARE(out.count(), 1);
    const QVariantList message = out.at(0).at(0).toList();
    QCOMPARE(message.value(0).toInt(), 19);
    QCOMPARE(message.value(3).toDouble(), 7100000.0);
}

QTEST_GUILESS_MAIN(TestPluginContract)
#include "tst_plugin_contract.moc"
