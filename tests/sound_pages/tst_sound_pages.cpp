/*
 * Checks the sound route, the virtual cable manager, their option pages, the level bar and the
 * status icons on a system where no plugin control is present. Pages and bars are mostly built
 * locally, restored from small ini files in a temporary directory, and then read back through
 * their widgets. The route and the cable manager are process-wide singletons, so what one test
 * leaves in them is what the next one finds. Qt Test runs the slots in declaration order, with
 * initTestCase() first, and the _data slots supply the rows for the test of the same name.
 */
#include "RenderArea.h"
#include "SonovexManager.h"
#include "SoundOut.h"
#include "VacChannel.h"
#include "VacManager.h"
#include "VacMessage.h"
#include "options/VacManagerOptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

class TestSoundPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void routeWithoutPlugin();
    void cableWithoutPlugin();
    void bufferSizeRestore_data();
    void bufferSizeRestore();
    void enableRestoredLater();
    void enableSavedBeforeApplied_data();
    void enableSavedBeforeApplied();
    void receiveOnlyPage();
    void levelBar_data();
    void levelBar();
    void statusIcons();
    void cableRestore_data();
    void cableRestore();
    void cableTabs();

private:
    // Names must be unique across the run: QSettings objects on the same path share their
    // contents, so a reused name would bring back keys from an earlier row and spoil the "missing"
    // cases. The pointer belongs to m_settings and stays valid until the test object goes.
    QSettings* settings(const QString& name);

    // Declared before m_settings, so it is destroyed after it: the QSettings objects write their
    // files out while the directory still exists.
    QTemporaryDir m_dir;
    QWidget m_mainWindow;
    QDialog m_optionsDialog;
    std::vector<std::unique_ptr<QSettings>> m_settings;
};

void TestSoundPages::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The properties carry bare addresses as integers and own nothing, which is why both windows
    // are members that live as long as the test object.
    qApp->setProperty("AppMainWindow", QVariant::fromValue(reinterpret_cast<qulonglong>(&m_mainWindow)));
    qApp->setProperty("AppMainOptions", QVariant::fromValue(reinterpret_cast<qulonglong>(&m_optionsDialog)));
    // The device counts expected below, such as 0 outputs, hold only while there is no control, so
    // this is checked before anything else.
    QVERIFY(!SonovexManager::instance()->control());
}

QSettings* TestSoundPages::settings(const QString& name)
{
    m_settings.push_back(std::make_unique<QSettings>(m_dir.path() + "/" + name + ".ini", QSettings::IniFormat));
    return m_settings.back().get();
}

void TestSoundPages::routeWithoutPlugin()
{
    SoundOut* route = SoundOut::instance();
    SoundOutOptions* page = route->options();
    QCOMPARE(page->ui().cbDevicesOut->count(), 0);
    QCOMPARE(page->ui().cbDevicesIn->count(), 1); // "Unused"
    QVERIFY(!page->currentOut());
    // The "Unused" entry is a list item without a device behind it, so the current input is null
    // although the list is not empty.
    QVERIFY(!page->currentIn());
    QSignalSpy opened(route, &SoundOutAbstract::opened);
    QSignalSpy closed(route, &SoundOutAbstract::closed);
    // With a callback in place, a refusal to open cannot be put down to a missing one.
    route->setCallback([](std::vector<float>&, std::vector<float>&, size_t, size_t) { return true; });
    page->open();
    // Nothing to open on: the box does not stay checked.
    QVERIFY(!page->ui().chbEnable->isChecked());
    QVERIFY(!route->isOpen());
    QVERIFY(!route->isEnable());
    route->setEnable(true);
    QVERIFY(!route->isOpen());
    QVERIFY(!page->ui().chbEnable->isChecked());
    // The shutdown calls run on a route that never opened. They have to be harmless and must not
    // emit closed(), which the counts below confirm.
    route->setCallback({});
    route->onTimer();
    route->terminate();
    route->close();
    QCOMPARE(opened.count(), 0);
    QCOMPARE(closed.count(), 0);
    QVERIFY(route->cwCore());
}

void TestSoundPages::cableWithoutPlugin()
{
    VacManager* manager = VacManager::instance();
    QCOMPARE(manager->channels(), size_t(1));
    auto channel = std::static_pointer_cast<VacChannel>(manager->channel(0));
    QVERIFY(channel);
    VacChannelOptions* page = channel->options();
    QCOMPARE(page->ui().cbDevicesRx->count(), 0);
    QCOMPARE(page->ui().cbDevicesTx->count(), 1);
    QVERIFY(!page->currentRx());
    int messages = 0;
    // The handler captures a local by reference, so it is taken out again at the end of the test,
    // before that local goes out of scope.
    VacMessage::setHandler([&](QWidget*, const QString&, const QString&) { ++messages; });
    QSignalSpy opened(channel.get(), &VacAbstract::opened);
    channel->setCallback({});
    channel->open();
    manager->setChannelOpen(0, true);
    // Index 7 lies past the single channel and has to be ignored, just as channel(1) has to return
    // null.
    manager->setChannelOpen(7, true);
    // Moving to -3 and back makes the value really change, since a spin box emits nothing when set
    // to the value it already has.
    page->ui().sbRxGain->setValue(-3);
    page->ui().sbRxGain->setValue(0);
    channel->onTimer();
    QVERIFY(!channel->isOpen());
    QCOMPARE(opened.count(), 0);
    QCOMPARE(messages, 0);
    QVERIFY(!manager->channel(1));
    VacMessage::setHandler({});
}

void TestSoundPages::bufferSizeRestore_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<unsigned>("frames");
    // The stored value is an item index, not a frame count: 0 means 64 and 5 means 2048. Index 6
    // is therefore just outside the list and falls back to 256, as do unreadable and absent
    // values.
    QTest::newRow("one past the last item") << QVariant(6) << 256u;
    QTest::newRow("negative") << QVariant(-1) << 256u;
    QTest::newRow("not a number") << QVariant(QStringLiteral("x")) << 256u;
    QTest::newRow("missing") << QVariant() << 256u;
    QTest::newRow("2048 samples") << QVariant(5) << 2048u;
    QTest::newRow("64 samples") << QVariant(0) << 64u;
}

void TestSoundPages::bufferSizeRestore()
{
    QFETCH(QVariant, stored);
    QFETCH(unsigned, frames);
    SoundOutOptions page;
    // Index 4 is none of the expected results, so a fallback to 256 shows that the restore chose
    // it rather than left the box alone.
    page.ui().cbBufferSize->setCurrentIndex(4);
    QSettings* s = settings(QTest::currentDataTag());
    if (stored.isValid())
        s->setValue("BufferSize", stored);
    page.restoreState(*s);
    QCOMPARE(page.bufferSize(), frames);
}

void TestSoundPages::enableRestoredLater()
{
    SoundOutOptions page;
    QSettings* s = settings("enable");
    s->setValue("Enable", true);
    QSignalSpy toggled(&page, &SoundOutOptions::soundOutEnableChanged);
    QElapsedTimer clock;
    // Started before the restore, so the measured time covers the whole delay and can only come
    // out too long, not too short.
    clock.start();
    page.restoreState(*s);
    QCoreApplication::processEvents();
    // Pending events have run by now, so a switch that was merely queued would already show here.
    QVERIFY(!page.ui().chbEnable->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(page.ui().chbEnable->isChecked(), 30000);
    // A timer never fires early (coarse timers by at most 5 %).
    QVERIFY2(clock.elapsed() >= 400, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(toggled.count(), 1);

    // Saved back as it is.
    QSettings* out = settings("enable-saved");
    page.saveState(*out);
    QCOMPARE(out->value("Enable").toBool(), true);
    QCOMPARE(out->value("BufferSize").toInt(), 2);
    QCOMPARE(out->value("Input").toByteArray(), QByteArray("Unused"));
    // The type is checked separately because toByteArray() would also convert a plain string and
    // hide the difference.
    QCOMPARE(out->value("Input").type(), QVariant::ByteArray);
}

void TestSoundPages::enableSavedBeforeApplied_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("stored");
    QTest::newRow("sound, on") << "sound" << true;
    QTest::newRow("sound, off") << "sound" << false;
    QTest::newRow("cable, on") << "cable" << true;
    QTest::newRow("cable, off") << "cable" << false;
}

// A close before the delayed switch has come saves "Enable" as it was read.
void TestSoundPages::enableSavedBeforeApplied()
{
    QFETCH(QString, page);
    QFETCH(bool, stored);
    QSettings* s = settings(QStringLiteral("early-") + QTest::currentDataTag());
    s->setValue("Enable", stored);
    QSettings* out = settings(QStringLiteral("early-saved-") + QTest::currentDataTag());
    // Owns whichever page the row asks for and frees it even when a failed check returns early;
    // the typed pointers remain for ui() and the save and restore calls.
    std::unique_ptr<QWidget> widget;
    if (page == "sound") {
        auto* sound = new SoundOutOptions;
        widget.reset(sound);
        sound->restoreState(*s);
        QVERIFY(!sound->ui().chbEnable->isChecked());
        // No events are processed between restore and save, so the delayed switch cannot have come
        // and the box itself still reads off.
        sound->saveState(*out);
    } else {
        auto* cable = new VacChannelOptions;
        widget.reset(cable);
        cable->restoreState(*s);
        QVERIFY(!cable->ui().chbEnable->isChecked());
        cable->saveState(*out);
    }
    QCOMPARE(out->value("Enable").toBool(), stored);
}

void TestSoundPages::receiveOnlyPage()
{
    SoundOutOptions page;
    page.setReceiveOnly(true);
    // The page is never shown, so isVisible() would be false for all its children; isHidden()
    // tells the ones that were hidden on purpose.
    QVERIFY(page.ui().cbDevicesIn->isHidden());
    QVERIFY(page.ui().lbStatusIn->isHidden());
    QVERIFY(page.inputLevelBar()->isHidden());
    QVERIFY(!page.outputLevelBar()->isHidden());
    QSettings* out = settings("receive-only");
    page.saveState(*out);
    QVERIFY(!out->contains("Input"));
    QVERIFY(out->contains("Output"));
}

void TestSoundPages::levelBar_data()
{
    QTest::addColumn<double>("set");
    QTest::addColumn<double>("reached");
    QTest::addColumn<double>("litFraction");
    // The scale is linear from -60 to 0 dB: -30 gives (-30 + 60) / 60 = 0.5, which is column 100
    // of the 200 wide bar.
    QTest::newRow("-30 dB: left half") << -30.0 << -30.0 << 0.5;
    QTest::newRow("above full scale clamps to 0") << 3.0 << 0.0 << 1.0;
    QTest::newRow("below -60 clamps to -60") << -100.0 << -60.0 << 0.0;
}

void TestSoundPages::levelBar()
{
    QFETCH(double, set);
    QFETCH(double, reached);
    QFETCH(double, litFraction);
    RenderArea bar;
    bar.resize(200, 12);
    bar.setLevel(set);
    // The value is polled with the event loop running, as the bar need not have reached the level
    // when setLevel() returns.
    QTRY_COMPARE_WITH_TIMEOUT(bar.value(), reached, 30000);
    const QImage image = bar.grab().toImage();
    const int y = image.height() / 2;
    auto lit = [&](int x) { return QColor(image.pixel(x, y)) != QColor(Qt::black); };
    const int edge = static_cast<int>(200 * litFraction);
    // Two columns at either end and two on each side of the edge are left out, so borders and
    // rounding do not matter. With the edge at 100, columns 2 to 97 must be lit and 103 to 197
    // dark.
    for (int x = 2; x < 198; ++x) {
        if (x < edge - 2)
            QVERIFY2(lit(x), qPrintable(QString("dark at %1").arg(x)));
        else if (x > edge + 2)
            QVERIFY2(!lit(x), qPrintable(QString("lit at %1").arg(x)));
    }
}

void TestSoundPages::statusIcons()
{
    SoundOutStatusbar bar;
    QCOMPARE(bar.microphone()->size(), QSize(16, 16));
    bar.set4k(true);
    QCOMPARE(bar.microphone()->size(), QSize(28, 28));
    QCOMPARE(bar.headphone()->size(), QSize(28, 28));
    // Taken after set4k(), so both pictures have the same size and can differ only through the
    // enabled state.
    const QImage off = bar.headphone()->pixmap(Qt::ReturnByValue).toImage();
    bar.setEnableHeadphone(true);
    const QImage on = bar.headphone()->pixmap(Qt::ReturnByValue).toImage();
    // A null image would also differ from a real one, so this has to hold before the comparison
    // means anything.
    QVERIFY(!off.isNull() && !on.isNull());
    QVERIFY(off != on);
    bar.setReceiveOnly(true);
    QVERIFY(bar.microphone()->isHidden());
}

void TestSoundPages::cableRestore_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("result");
    // Unlike the sound page, an absent key leaves the page's value alone (48000), while a bad one
    // selects a fallback (22050).
    QTest::newRow("SampleRate 9") << "SampleRate" << QVariant(9) << QVariant(22050u);
    QTest::newRow("SampleRate text") << "SampleRate" << QVariant("fast") << QVariant(22050u);
    QTest::newRow("SampleRate 1") << "SampleRate" << QVariant(1) << QVariant(12000u);
    QTest::newRow("SampleRate missing keeps") << "SampleRate" << QVariant() << QVariant(48000u);
    QTest::newRow("BufferSize -1") << "BufferSize" << QVariant(-1) << QVariant(1024u);
    // The cable page has its own size list: index 3 is 2048 here, where the sound page needs index
    // 5.
    QTest::newRow("BufferSize 3") << "BufferSize" << QVariant(3) << QVariant(2048u);
    QTest::newRow("BufferSize missing keeps") << "BufferSize" << QVariant() << QVariant(256u);
    // A gain out of range becomes 0 and is not clamped to the nearest limit.
    QTest::newRow("RxGain 50") << "RxGain" << QVariant(50) << QVariant(0);
    QTest::newRow("RxGain -12") << "RxGain" << QVariant(-12) << QVariant(-12);
    QTest::newRow("TxGain -41") << "TxGain" << QVariant(-41) << QVariant(0);
}

void TestSoundPages::cableRestore()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, result);
    VacChannelOptions page;
    // Both gains start at 7, so an expected 0 can only come from the restore.
    page.ui().sbRxGain->setValue(7);
    page.ui().sbTxGain->setValue(7);
    QSettings* s = settings(QStringLiteral("cable-") + QTest::currentDataTag());
    if (stored.isValid())
        s->setValue(key, stored);
    QSignalSpy changed(&page, &VacChannelOptions::deviceChanged);
    page.restoreState(*s);
    if (key == "SampleRate")
        QCOMPARE(page.sampleRate(), result.toUInt());
    else if (key == "BufferSize")
        QCOMPARE(page.bufferSize(), result.toUInt());
    else if (key == "RxGain")
        QCOMPARE(page.rxGain(), result.toInt());
    else
        QCOMPARE(page.txGain(), result.toInt());
    QVERIFY(!page.ui().chbEnable->isChecked());
}

void TestSoundPages::cableTabs()
{
    VacManager* manager = VacManager::instance();
    QTabWidget* tabs = manager->options()->tabWidget();
    // The tab bar's isVisible() can be true only when the dialog around it is shown.
    manager->options()->show();
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Channel 1"));
    QVERIFY(!tabs->tabBar()->isVisible());
    manager->setChannels(2);
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(1), QStringLiteral("Channel 2"));
    QVERIFY(tabs->tabBar()->isVisible());
    // Zero channels is refused and the count stays at 2.
    manager->setChannels(0);
    QCOMPARE(manager->channels(), size_t(2));
    // Back to one channel, so that the save below must write Channel0 alone, with no group left
    // for the removed channel.
    manager->setChannels(1);
    QCOMPARE(tabs->count(), 1);
    QSettings* s = settings("tabs");
    manager->saveState(*s);
    s->beginGroup("VacManager");
    QCOMPARE(s->childGroups(), QStringList{"Channel0"});
    // The group has to be closed first, or the full paths below would get "VacManager" in front a
    // second time.
    s->endGroup();
    QCOMPARE(s->value("VacManager/Channel0/SampleRate").toInt(), 5);
    QCOMPARE(s->value("VacManager/Channel0/TX").type(), QVariant::ByteArray);
    manager->options()->hide();
}

// Creates the QApplication before the test object, which the widget members need in order to be
// constructed.
QTEST_MAIN(TestSoundPages)
#include "tst_sound_pages.moc"
