// TransitPTT and its form on TestSerialPort: DTR and RTS follow setPtt as the
// boxes say, opening leaves both low, a port that cannot be opened is told
// and switches the forwarding off, and the four keys of settings and
// profiles.

#include "SerialPortControl.h"
#include "TestSerialPort.h"
#include "TransitPTT.h"
#include "TransitPttOptions.h"

#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// One message as the forwarder hands it to the sink, title and text kept apart so that a test can
// compare each exactly.
struct Told
{
    QString title;
    QString text;
};

} // namespace

// Each test builds its forwarder with make(), drives it through the options page or setPtt, and
// reads the outcome from the simulated device and from the messages gathered in m_told.
class TstPultexTransitPtt : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void form();
    void enableDisablesSix();
    void linesFollowPtt_data();
    void linesFollowPtt();
    void offDoesNothing();
    void openingLeavesLinesLow();
    void openFails_data();
    void openFails();
    void emptySettings();
    void writeAndReadBack();
    void profileWhileOn_data();
    void profileWhileOn();
    void on4KKeepsList();
    void destruction();

private:
    // Lives as long as the test object, so files written by one test or data row are still there
    // for the next.
    QTemporaryDir m_dir;
    QList<Told> m_told;
    // Null between tests: make() fills it and cleanup() empties it.
    std::unique_ptr<TransitPTT> m_ptt;
    // A forwarder over the made-up ports ttyA, ttyB, ttyC.
    void make(const QStringList& ports = {"ttyA", "ttyB", "ttyC"});
    // Dereferences m_ptt, so it may be called only after make() and before the forwarder is reset.
    TransitPttOptions* page() const { return m_ptt->options(); }
};

// The factory is set once, before the first forwarder exists, so that the ports opened in these
// tests are TestSerialPort devices and not real ones.
void TstPultexTransitPtt::initTestCase()
{
    QVERIFY(m_dir.isValid());
    SerialPortControl::setBackendFactory([] { return new TestSerialPort; });
}

// Runs before every test and every data row, so a message count starts from zero each time.
void TstPultexTransitPtt::init()
{
    m_told.clear();
    TransitPTT::setMessageSink([this](const QString& title, const QString& text) { m_told << Told{title, text}; });
}

// The order matters. The forwarder goes first, while its devices still exist; its page is only
// scheduled for deletion then, so the deferred deletes are delivered by hand. The sink, which
// captures this object, is replaced next, and the devices are removed last.
void TstPultexTransitPtt::cleanup()
{
    m_ptt.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TransitPTT::setMessageSink({});
    TestSerialPort::removeAllDevices();
}

// The devices are added before the forwarder is built, because its page already lists them when
// the constructor returns. An empty list gives a page with no port to choose.
void TstPultexTransitPtt::make(const QStringList& ports)
{
    for (const QString& p : ports)
        TestSerialPort::addDevice(p);
    m_ptt = std::make_unique<TransitPTT>();
}

void TstPultexTransitPtt::form()
{
    make();
    QCOMPARE(page()->objectName(), QStringLiteral("PultexTransitPttOptions"));
    QCOMPARE(page()->windowTitle(), QStringLiteral("Form"));
    QCOMPARE(page()->size(), QSize(185, 244));
    QCOMPARE(page()->ui.chbEnable->text(), QStringLiteral("Enable PTT Transfer"));
    QCOMPARE(page()->ui.cbPortName->maxVisibleItems(), 30);
    QCOMPARE(page()->ui.cbPortName->count(), 3);
    QCOMPARE(page()->ui.cbPortName->itemText(1), QStringLiteral("ttyB"));
    QVERIFY(!m_ptt->opened());
    QVERIFY(!page()->dtr());
    QVERIFY(!page()->rts());
    page()->setPortName("ttyC");
    QCOMPARE(page()->portName(), QStringLiteral("ttyC"));
    // Names are matched with their case: "TTYA" is not in the list, so the selection stays on
    // ttyC.
    page()->setPortName("TTYA");
    QCOMPARE(page()->portName(), QStringLiteral("ttyC"));
    // The new list no longer holds the selected ttyC, so the selection falls to the first entry.
    page()->setDevices({"x", "y"});
    QCOMPARE(page()->portName(), QStringLiteral("x"));
}

void TstPultexTransitPtt::enableDisablesSix()
{
    make();
    const QList<QWidget*> six{page()->ui.cbPortName, page()->ui.chbDTR, page()->ui.chbRTS,
                              page()->ui.lbDtr,      page()->ui.lbRts,  page()->ui.lbPortName};
    page()->setOpen(true);
    QVERIFY(m_ptt->opened());
    for (QWidget* w : six)
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    // The enable box has to stay usable while the port is open, or the forwarding could not be
    // switched off from the form.
    QVERIFY(page()->ui.chbEnable->isEnabled());
    page()->setOpen(false);
    for (QWidget* w : six)
        QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
}

void TstPultexTransitPtt::linesFollowPtt_data()
{
    QTest::addColumn<bool>("dtr");
    QTest::addColumn<bool>("rts");
    QTest::newRow("both") << true << true;
    QTest::newRow("DTR") << true << false;
    QTest::newRow("RTS") << false << true;
    QTest::newRow("neither") << false << false;
}

void TstPultexTransitPtt::linesFollowPtt()
{
    QFETCH(bool, dtr);
    QFETCH(bool, rts);
    make();
    page()->setPortName("ttyB");
    page()->setDtr(dtr);
    page()->setRts(rts);
    page()->setOpen(true);
    const auto device = TestSerialPort::device("ttyB");
    QVERIFY(device->isOpen);
    // A line without its box is not touched at all.
    device->dtr = !dtr;
    // Both lines start opposite to their boxes, and only after the open, which itself pulls them
    // low. In the row "DTR" that means DTR low and RTS high.
    device->rts = !rts;
    m_ptt->setPtt(true);
    // Both lines read high in every row: a ticked one was just raised, an unticked one was high
    // from the start.
    QCOMPARE(device->dtr.load(), true);
    QCOMPARE(device->rts.load(), true);
    m_ptt->setPtt(false);
    // A ticked line has dropped, an unticked one still has its high start value. In the row "DTR",
    // DTR is now low and RTS still high.
    QCOMPARE(device->dtr.load(), !dtr);
    QCOMPARE(device->rts.load(), !rts);
    QVERIFY(m_told.isEmpty());
}

void TstPultexTransitPtt::offDoesNothing()
{
    make();
    page()->setDtr(true);
    page()->setRts(true);
    m_ptt->setPtt(true);
    const auto device = TestSerialPort::device("ttyA");
    QVERIFY(!device->isOpen);
    // Keying with both boxes ticked must not open the port by itself; only the enable box does
    // that.
    QCOMPARE(device->opens.load(), 0);
    QVERIFY(!device->dtr);
    QVERIFY(m_told.isEmpty());
}

void TstPultexTransitPtt::openingLeavesLinesLow()
{
    make();
    page()->setPortName("ttyC");
    page()->setDtr(true);
    page()->setRts(true);
    const auto device = TestSerialPort::device("ttyC");
    // The lines are set high beforehand, so finding them low afterwards shows that the open
    // lowered them, even with both boxes ticked.
    device->dtr = true;
    device->rts = true;
    page()->setOpen(true);
    QVERIFY(device->isOpen);
    QVERIFY(!device->dtr);
    QVERIFY(!device->rts);
    const auto seen = TestSerialPort::device("ttyC");
    QCOMPARE(seen->rate, 9600);
    QCOMPARE(seen->dataBits, SerialPortAbstract::Data8);
    QCOMPARE(seen->parity, SerialPortAbstract::NoParity);
    QCOMPARE(seen->stopBits, SerialPortAbstract::OneStop);
    // Hardware flow control would let the handshake drive RTS, which the forwarding needs for
    // itself.
    QCOMPARE(seen->flowControl, SerialPortAbstract::NoFlowControl);
    QCOMPARE(seen->mode, QIODevice::ReadWrite);
    // Switching off closes it.
    page()->setOpen(false);
    QVERIFY(!device->isOpen);
}

void TstPultexTransitPtt::openFails_data()
{
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<QString>("text");
    // With no port the name is empty, which leaves two spaces in a row before the exclamation
    // mark.
    QTest::newRow("empty port list") << QStringList() << QStringLiteral("Can not open  !\nNo such file or directory");
    QTest::newRow("port held elsewhere") << QStringList{"ttyA"} << QStringLiteral("Can not open ttyA !\nPermission denied");
}

void TstPultexTransitPtt::openFails()
{
    QFETCH(QStringList, ports);
    QFETCH(QString, text);
    make(ports);
    SerialPortControl other;
    if (!ports.isEmpty()) {
        other.setPort(ports.first());
        // This second control holds the port for the whole test, so the forwarder's own attempt is
        // denied.
        QVERIFY(other.open(QIODevice::ReadWrite));
    }
    // A click takes the same way as a user: the box is ticked, the open fails, and the box is
    // unticked again.
    page()->ui.chbEnable->click();
    // Exactly one message: taking the tick back must not report a second time.
    QCOMPARE(m_told.size(), 1);
    QCOMPARE(m_told.at(0).title, QStringLiteral("Tarvos2"));
    QCOMPARE(m_told.at(0).text, text);
    QVERIFY(!page()->ui.chbEnable->isChecked());
    QVERIFY(!m_ptt->opened());
    // The port list is usable again after the failure, so another port can be chosen.
    QVERIFY(page()->ui.cbPortName->isEnabled());
    if (!ports.isEmpty())
        QCOMPARE(TestSerialPort::device(ports.first())->opens.load(), 1); // only the other one's
}

void TstPultexTransitPtt::emptySettings()
{
    make();
    // Port, DTR and RTS are set to something other than the defaults, so the values read
    // afterwards show what a missing key does.
    page()->ui.cbPortName->setCurrentIndex(1);
    page()->setDtr(true);
    page()->setRts(false);
    QSettings s(m_dir.filePath("empty.ini"), QSettings::IniFormat);
    s.beginGroup("Transit");
    m_ptt->readSettings(&s);
    // A missing port name keeps the current selection, while missing line keys give DTR off and
    // RTS on.
    QCOMPARE(page()->portName(), QStringLiteral("ttyB"));
    QVERIFY(!page()->dtr());
    QVERIFY(page()->rts());
    QVERIFY(!m_ptt->opened());
    QCOMPARE(TestSerialPort::device("ttyB")->opens.load(), 0);
}

void TstPultexTransitPtt::writeAndReadBack()
{
    make();
    page()->setPortName("ttyC");
    page()->setDtr(true);
    page()->setRts(false);
    page()->setOpen(true);
    for (bool profile : {false, true}) {
        const QString path = m_dir.filePath(profile ? "transit.prfl" : "transit.ini");
        {
            // The inner scope ends this object before the file is read: QSettings writes out
            // pending changes when it is destroyed.
            QSettings w(path, QSettings::IniFormat);
            w.beginGroup("Transit");
            profile ? m_ptt->writeProfile(&w) : m_ptt->writeSettings(&w);
        }
        QSettings r(path, QSettings::IniFormat);
        r.beginGroup("Transit");
        // Settings and profile must hold the same four keys and nothing more.
        QCOMPARE(r.allKeys().size(), 4);
        QCOMPARE(r.value("PortName").toByteArray(), QByteArray("ttyC"));
        QCOMPARE(r.value("DTR").toBool(), true);
        QCOMPARE(r.value("RTS").toBool(), false);
        QCOMPARE(r.value("Enable").toBool(), true);
    }
    // Into a second forwarder: it opens the restored port (the first one
    // lets go of it).
    page()->setOpen(false);
    TransitPTT copy;
    QSettings r(m_dir.filePath("transit.ini"), QSettings::IniFormat);
    r.beginGroup("Transit");
    copy.readSettings(&r);
    QCOMPARE(copy.options()->portName(), QStringLiteral("ttyC"));
    QVERIFY(copy.options()->dtr());
    QVERIFY(!copy.options()->rts());
    QVERIFY(copy.opened());
    // The port name has to be applied before the enable key takes effect, or the first port in the
    // list, ttyA, would be opened instead.
    QVERIFY(TestSerialPort::device("ttyC")->isOpen);
    QVERIFY(m_told.isEmpty());
}

void TstPultexTransitPtt::profileWhileOn_data()
{
    // An invalid QVariant stands for a key that is left out of the profile.
    QTest::addColumn<QVariant>("enable");
    QTest::addColumn<QVariant>("portName");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("expectedPort");
    QTest::newRow("Enable true, other port") << QVariant(true) << QVariant(QByteArray("ttyB")) << true << "ttyB";
    QTest::newRow("Enable true, same port") << QVariant(true) << QVariant() << true << "ttyA";
    QTest::newRow("Enable false") << QVariant(false) << QVariant(QByteArray("ttyB")) << false << "ttyB";
    // Without an Enable key the forwarding goes off although it was on, and the port selection
    // stays.
    QTest::newRow("no keys") << QVariant() << QVariant() << false << "ttyA";
}

void TstPultexTransitPtt::profileWhileOn()
{
    QFETCH(QVariant, enable);
    QFETCH(QVariant, portName);
    QFETCH(bool, on);
    QFETCH(QString, expectedPort);
    make();
    page()->setPortName("ttyA");
    page()->setRts(true);
    page()->setOpen(true);
    const auto a = TestSerialPort::device("ttyA");
    QVERIFY(a->isOpen);
    QCOMPARE(a->opens.load(), 1);
    {
        QSettings w(m_dir.filePath("profile.prfl"), QSettings::IniFormat);
        // All rows use the same file. Without the clear, the ttyB written by the first row would
        // still be there in the second, which expects no port name.
        w.clear();
        // The same key in another group must not be picked up; if it were, the row without keys
        // would end switched on.
        w.setValue("Other/Enable", true);
        if (enable.isValid())
            w.setValue("Transit/Enable", enable);
        if (portName.isValid())
            w.setValue("Transit/PortName", portName);
    }
    QSettings s(m_dir.filePath("profile.prfl"), QSettings::IniFormat);
    s.beginGroup("Transit");
    m_ptt->readProfile(&s);
    QCOMPARE(m_ptt->opened(), on);
    QCOMPARE(page()->portName(), expectedPort);
    QVERIFY(page()->rts()); // the form's state where the profile says nothing
    QVERIFY(!page()->dtr());
    const auto port = TestSerialPort::device(expectedPort);
    QCOMPARE(bool(port->isOpen), on);
    // The port was closed in between, also when the same one reopened.
    QCOMPARE(a->opens.load(), expectedPort == "ttyA" && on ? 2 : 1);
    if (expectedPort != "ttyA")
        QVERIFY(!a->isOpen);
}

void TstPultexTransitPtt::on4KKeepsList()
{
    make();
    page()->ui.cbPortName->setCurrentIndex(2);
    m_ptt->on4K(true);
    // Still three entries: the change of scale neither empties the list nor fills it a second
    // time.
    QCOMPARE(page()->ui.cbPortName->count(), 3);
    QCOMPARE(page()->ui.cbPortName->currentIndex(), 2);
    QCOMPARE(page()->ui.cbPortName->itemText(0), QStringLiteral("ttyA"));
    m_ptt->on4K(false);
    QCOMPARE(page()->portName(), QStringLiteral("ttyC"));
}

void TstPultexTransitPtt::destruction()
{
    make();
    QWidget host;
    // The page now sits in a foreign parent, as when a dialog shows it, yet the forwarder still
    // has to dispose of it.
    page()->setParent(&host);
    page()->setOpen(true);
    // Taken before the reset, since page() cannot be called after it. The QPointer turns null once
    // the page is really deleted.
    QPointer<TransitPttOptions> options = page();
    m_ptt.reset();
    QVERIFY(options);
    // The page has left the host before its deferred deletion, so the host does not delete it as a
    // child too.
    QVERIFY(!options->parent());
    QVERIFY(!host.findChild<TransitPttOptions*>());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!options);
    // The port was let go of with the forwarder.
    QVERIFY(!TestSerialPort::device("ttyA")->isOpen);
}

// The form is made of widgets, which need the QApplication that this macro creates.
QTEST_MAIN(TstPultexTransitPtt)
#include "tst_pultex_transit_ptt.moc"
