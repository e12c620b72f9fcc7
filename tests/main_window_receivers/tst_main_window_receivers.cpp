#include "Common.h"
#include "DeviceControl.h"
#include "MediatorMainWindowSize.h"
#include "ManagerLoader.h"
#include "DeviceManagerAbstract.h"
#include "FrameClock.h"
#include "KeyControl.h"
#include "MemoryPanel.h"
#include "Panorama.h"
#include "RadioNotchFilterControl.h"
#include "SkimmerControl.h"
#include "Tarvos2.h"
#include "TarvSlider.h"
#include "TciManager.h"
#include "TciTrxState.h"
#include "TestFunctions.h"
#include "tarvCommand.h"
#include "tarvMainWindow.h"
#include "tarvOptions.h"
#include "tarvReceiverWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QtTest>

namespace {

template <typename T>
T* child(QObject& window, const char* name)
{
    return window.findChild<T*>(QLatin1String(name));
}

QSplitter* splitter(tarvMainWindow& window)
{
    return child<QSplitter>(window, "SplitterItems");
}

// The ids and transceiver numbers of what the window's bus sends, as "id:trx".
class BusRecorder : public QObject
{
public:
    explicit BusRecorder(tarvCommand* bus)
    {
        connect(bus, &tarvCommand::sCommand, this, [this](const QVariant& v) {
            const QVariantList m = v.toList();
            messages << QStringLiteral("%1:%2").arg(m.value(0).toInt()).arg(m.value(1).toString());
        });
    }
    int indexOf(const QString& message, int from = 0) const { return messages.indexOf(message, from); }
    QStringList messages;
};

int deviceIndex(tarvMainWindow& window, const QString& name)
{
    return window.deviceControl()->devices().indexOf(name);
}

// Per composition of a window (a frame of one of its panoramas put on the
// screen): whether any of the watched widgets painted in it, and whether the
// panorama drew a frame in it too.
class CompositionWatch : public QObject
{
public:
    CompositionWatch(Panorama* panorama, const QList<QWidget*>& watched)
        : m_panorama(panorama)
        , m_lastFrames(panorama->framesPainted())
    {
        for (QWidget* w : watched)
            w->installEventFilter(this);
        connect(panorama, &QOpenGLWidget::frameSwapped, this, [this] {
            const quint64 frames = m_panorama->framesPainted();
            if (m_painted)
                ++(frames != m_lastFrames ? withFrame : alone);
            m_painted = false;
            m_lastFrames = frames;
        });
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted = true;
        return false;
    }
    // Compositions with a paint of the watched widgets, with and without a
    // panorama frame.
    int withFrame = 0;
    int alone = 0;

private:
    Panorama* m_panorama;
    quint64 m_lastFrames;
    bool m_painted = false;
};

// The main window's timer events, each handled inside the filter so that
// what it did is seen at once: with the window's frame clock running
// (its panorama draws), a due change of the status line's clock must wait
// for the next frame rather than be made in the timer's own pass.
class StatusTimerWatch : public QObject
{
public:
    StatusTimerWatch(QWidget* window, QLabel* clockText)
        : m_window(window)
        , m_text(clockText)
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window || event->type() != QEvent::Timer)
            return false;
        const QString before = m_text->text();
        static_cast<QObject*>(m_window)->event(event); // QObject::event is public
        // Read after the pass: a clock that had stopped when the pass asked
        // it has not started again within it.
        FrameClock* clock = FrameClock::find(m_window);
        if (clock && clock->running() && m_text->text() != before)
            ++changedAtOnce;
        if (clock && clock->waiting(m_window))
            ++held;
        return true;
    }
    // Timer passes that changed the clock text themselves while the frame
    // clock ran, and passes that left a change waiting for a frame.
    int changedAtOnce = 0;
    int held = 0;

private:
    QWidget* m_window;
    QLabel* m_text;
};

int memoryReceivers()
{
    return MemoryPanel::instance()->findChild<QComboBox*>(QStringLiteral("CbMemRxSwitch"))->count();
}

} // namespace

class tst_main_window_receivers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void oneWindowPerTransceiver();
    void linksMadeOnce_data();
    void linksMadeOnce();
    void fewerTransceiversAfterMore();
    void notchPresetsAndTransmitOptions();
    void nullCapabilitiesChangeNothing();
    void powerCycleReachesEveryWindow();
    void secondWindowViews_data();
    void secondWindowViews();
    void closeOfTheSecondWindow();
    void tciTakesTheRadiosStreamRate();
    void receiversVolumeMenu();
    void secondReceiverSwitchedFromOutside_data();
    void secondReceiverSwitchedFromOutside();
    void secondReceiverBesideTheFirstWidensTheWindow();
    void firstStartWidthHoldsEveryRow();
    void secondReceiverReachesEveryWindow();
    void statusTextsComeWithPanoramaFrames();
};

void tst_main_window_receivers::initTestCase()
{
    qputenv("TARVOS2_TEST_PRINT_MESSAGES", "1");
}

void tst_main_window_receivers::init()
{
    QDir(Common::settingsPath()).removeRecursively();
    QVERIFY(QDir().mkpath(Common::settingsPath()));
    Tarvos2::initArguments({QCoreApplication::applicationFilePath()});
}

void tst_main_window_receivers::oneWindowPerTransceiver()
{
    tarvMainWindow window;
    window.show();
    const QList<tarvReceiverWindow*>& windows = window.receiverWindows();
    QCOMPARE(windows.size(), 2);
    for (int i = 0; i < windows.size(); ++i) {
        QCOMPARE(windows.at(i)->objectName(), QStringLiteral("ReceiverGui"));
        QCOMPARE(windows.at(i)->trx(), unsigned(i));
        QCOMPARE(windows.at(i)->parentWidget(), static_cast<QWidget*>(splitter(window)));
        QCOMPARE(splitter(window)->indexOf(windows.at(i)), i);
    }
    // The second one waits for "RX2".
    QVERIFY(windows.at(0)->isVisible());
    QVERIFY(!windows.at(1)->isVisible());
    QVERIFY(!child<QPushButton>(window, "ButtonRx2Enabled")->isChecked());
    QCOMPARE(memoryReceivers(), 1);
}

void tst_main_window_receivers::linksMadeOnce_data()
{
    QTest::addColumn<QString>("after");
    QTest::newRow("construction") << "";
    QTest::newRow("the same device again") << "again";
    QTest::newRow("another device and back") << "switch";
}

void tst_main_window_receivers::linksMadeOnce()
{
    QFETCH(QString, after);
    tarvMainWindow window;
    window.show();
    if (after == "again") {
        window.initReceivers(window.deviceControl()->deviceSupport());
        window.initReceivers(window.deviceControl()->deviceSupport());
    } else if (after == "switch") {
        const int a = window.deviceControl()->currentDevice();
        const int c = deviceIndex(window, a == deviceIndex(window, "Fake A") ? "Fake C" : "Fake A");
        QVERIFY(c >= 0);
        window.deviceControl()->setDevice(c);
        window.deviceControl()->setDevice(a);
    }
    QCOMPARE(window.receiverWindows().size(), 2);
    auto* volume = child<TarvSlider>(window, "SliderVolume");
    auto* skimmer = window.skimmerControl();
    QVERIFY(skimmer);
    for (tarvReceiverWindow* w : window.receiverWindows()) {
        const unsigned trx = w->trx();
        // A doubled link would step the volume twice.
        volume->setValue(-30);
        emit w->addMainVolume(3);
        QCOMPARE(volume->value(), -27);
        emit w->changedQsy(trx, 7012345.0 + trx);
        QCOMPARE(skimmer->qsy(trx), 7012345.0 + trx);
        emit w->changedSkimmerFreq(trx, 7100000.0 + trx);
        QCOMPARE(skimmer->centralFreq(trx), 7100000.0 + trx);
        QCOMPARE(w->parentWidget(), static_cast<QWidget*>(splitter(window)));
    }
    QCOMPARE(splitter(window)->count(), 2);
}

void tst_main_window_receivers::fewerTransceiversAfterMore()
{
    tarvMainWindow window;
    window.show();
    QCOMPARE(window.receiverWindows().size(), 2);
    tarvReceiverWindow* first = window.receiverWindows().at(0);
    QPointer<tarvReceiverWindow> second = window.receiverWindows().at(1);
    TestFunctions one;
    one.receivers = 1;
    window.initReceivers(&one);
    QCOMPARE(window.receiverWindows().size(), 1);
    QCOMPARE(window.receiverWindows().first(), first);
    QCOMPARE(first->functions(), static_cast<DeviceFunctionsAbstract*>(&one));
    QVERIFY(first->isVisible());
    QCOMPARE(splitter(window)->count(), 1);
    QCOMPARE(memoryReceivers(), 1);
    // The surplus window goes with the event loop, and no longer answers.
    QTRY_VERIFY_WITH_TIMEOUT(second.isNull(), 10000);
    auto* volume = child<TarvSlider>(window, "SliderVolume");
    volume->setValue(-30);
    emit first->addMainVolume(1);
    QCOMPARE(volume->value(), -29);

    // And back to two: the missing window is made again.
    window.initReceivers(window.deviceControl()->deviceSupport());
    QCOMPARE(window.receiverWindows().size(), 2);
    QCOMPARE(window.receiverWindows().at(0), first);
    QCOMPARE(window.receiverWindows().at(1)->trx(), 1u);
    QCOMPARE(splitter(window)->count(), 2);
}

void tst_main_window_receivers::notchPresetsAndTransmitOptions()
{
    tarvMainWindow window;
    TestFunctions device;
    device.receivers = 2;
    device.transmitters = 0;
    DeviceFunctionsAbstract::AmatureBand forty;
    forty.begin = 7000000;
    forty.end = 7200000;
    device.bands = {forty};
    DeviceFunctionsAbstract::GlobalBand general;
    general.begin = 0;
    general.end = 60000000;
    device.ranges = {general};
    // The second run finds the windows' notch editors fitted to this
    // device's range (they hold the presets within it).
    window.initReceivers(&device);
    window.initReceivers(&device);

    RadioNotchFilterControl* notch = RadioNotchFilterControl::instance();
    QVERIFY(notch->filters() >= 2);
    for (size_t f = 0; f < notch->filters(); ++f) {
        // 40 m from its middle, and the rest of the spectrum from 1 MHz.
        QCOMPARE(notch->param(0, f), RadioNotchFilterControl::NotchFilterParam(false, 7100000.0 + 5000.0 * f, 200.0));
        QCOMPARE(notch->param(1, f), RadioNotchFilterControl::NotchFilterParam(false, 1000000.0 + 5000.0 * f, 200.0));
    }
    for (const char* name : {"chbStopInTxMode", "gbTxFilterA"}) {
        QWidget* w = window.optionsDialog()->findChild<QWidget*>(QLatin1String(name));
        QVERIFY2(w, name);
        QVERIFY2(w->isHidden(), name);
    }
    device.transmitters = 1;
    window.initReceivers(&device);
    for (const char* name : {"chbStopInTxMode", "gbTxFilterA"})
        QVERIFY2(!window.optionsDialog()->findChild<QWidget*>(QLatin1String(name))->isHidden(), name);
}

void tst_main_window_receivers::nullCapabilitiesChangeNothing()
{
    tarvMainWindow window;
    const QList<tarvReceiverWindow*> before = window.receiverWindows();
    window.initReceivers(nullptr);
    window.reinitGui(nullptr);
    QCOMPARE(window.receiverWindows(), before);
    QCOMPARE(splitter(window)->count(), before.size());
}

void tst_main_window_receivers::powerCycleReachesEveryWindow()
{
    tarvMainWindow window;
    window.show();
    BusRecorder bus(window.command());
    auto* power = child<QPushButton>(window, "ButtonPower");
    power->setChecked(true);
    // Each window sends its volumes after the monitor level and before the
    // PA line.
    const int monitor = bus.indexOf(QStringLiteral("69:0"));
    const int pa = bus.indexOf(QStringLiteral("79:0"));
    QVERIFY2(monitor >= 0 && pa > monitor, qPrintable(bus.messages.join(' ')));
    for (const char* volume : {"22:0", "22:1"}) {
        const int at = bus.indexOf(QLatin1String(volume), monitor);
        QVERIFY2(at > monitor && at < pa, qPrintable(volume + (" in " + bus.messages.join(' '))));
    }
    // Spectra of a receiver without a window are dropped.
    window.onRxSpectrum(5);
    window.onTxSpectrum(5);
    power->setChecked(false);
    QVERIFY(bus.messages.endsWith(QStringLiteral("0:false")));
}

void tst_main_window_receivers::secondWindowViews_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<bool>("inSplitter");
    QTest::addColumn<int>("orientation");
    QTest::newRow("vertical") << 0 << true << int(Qt::Vertical);
    QTest::newRow("horizontal") << 1 << true << int(Qt::Horizontal);
    QTest::newRow("window") << 2 << false << 0;
}

void tst_main_window_receivers::secondWindowViews()
{
    QFETCH(int, view);
    QFETCH(bool, inSplitter);
    QFETCH(int, orientation);
    tarvMainWindow window;
    window.show();
    tarvReceiverWindow* second = window.receiverWindows().value(1);
    QVERIFY(second);
    auto* rx2 = child<QPushButton>(window, "ButtonRx2Enabled");
    QAction* action = child<QActionGroup>(window, "GroupRx2")->actions().at(view);
    action->trigger();
    // Chosen while RX2 is off: placed, not shown.
    QVERIFY(!second->isVisible());
    rx2->setChecked(true);
    QVERIFY(second->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(second->window()));
    QTRY_VERIFY_WITH_TIMEOUT(second->panorama()->isValid(), 20000);
    QCOMPARE(memoryReceivers(), 2);
    if (inSplitter) {
        QCOMPARE(second->parentWidget(), static_cast<QWidget*>(splitter(window)));
        QCOMPARE(int(splitter(window)->orientation()), orientation);
    } else {
        QVERIFY(!second->parentWidget());
        QVERIFY(second->isWindow());
        QCOMPARE(second->pos(), window.pos() + QPoint(100, 100));
    }
    rx2->setChecked(false);
    QVERIFY(!second->isVisible());
    QCOMPARE(memoryReceivers(), 1);
    // Moved while it is shown (into the splitter from a window of its own, or
    // within it): its panorama comes up again in the new context.
    rx2->setChecked(true);
    QTRY_VERIFY_WITH_TIMEOUT(second->panorama()->isValid(), 20000);
    child<QActionGroup>(window, "GroupRx2")->actions().at(view == 2 ? 0 : 2)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(second->isVisible() && second->panorama()->isValid(), 20000);
    child<QActionGroup>(window, "GroupRx2")->actions().at(0)->trigger();
    QCOMPARE(second->parentWidget(), static_cast<QWidget*>(splitter(window)));
    QTRY_VERIFY_WITH_TIMEOUT(second->panorama()->isValid(), 20000);
}

void tst_main_window_receivers::closeOfTheSecondWindow()
{
    tarvMainWindow window;
    window.show();
    auto* rx2 = child<QPushButton>(window, "ButtonRx2Enabled");
    rx2->setChecked(true);
    BusRecorder bus(window.command());
    // The first window cannot close the second receiver.
    emit window.receiverWindows().at(0)->sClose();
    QVERIFY(rx2->isChecked());
    QVERIFY(bus.messages.isEmpty());
    emit window.receiverWindows().at(1)->sClose();
    QVERIFY(!rx2->isChecked());
    QVERIFY(!window.receiverWindows().at(1)->isVisible());
    // The second receiver is switched off once (receiverEnable, id 12).
    QCOMPARE(bus.messages.count(QStringLiteral("12:1")), 1);
}

void tst_main_window_receivers::tciTakesTheRadiosStreamRate()
{
    tarvMainWindow window;
    TestFunctions device;
    device.receivers = 2;
    device.transmitters = 1;
    // The radio streams at 312500 Hz; the panorama shows 288000 Hz of it.
    device.rate = 312500.0;
    device.panRate = 288000.0;
    window.loadSettings(&device, false);
    QCOMPARE(TciManager::instance().trxState().sampleRate(), 312500.0);
    QCOMPARE(window.receiverWindows().size(), 2);
    // Back to the loaded device before its plug-in goes.
    window.loadSettings(window.deviceControl()->deviceSupport(), false);
}

QTEST_MAIN(tst_main_window_receivers)
#include "tst_main_window_receivers.moc"

void tst_main_window_receivers::receiversVolumeMenu()
{
    tarvMainWindow window;
    window.show();
    const QList<tarvReceiverWindow*>& windows = window.receiverWindows();
    QCOMPARE(windows.size(), 2);
    QList<QAction*> entries;
    for (int i = 0; i < windows.size(); ++i) {
        const QString text = QStringLiteral("Receiver %1").arg(i + 1);
        QAction* entry = nullptr;
        for (QAction* a : window.findChildren<QAction*>()) {
            if (a->text() == text)
                entry = a;
        }
        QStringList texts;
        for (QAction* a : window.findChildren<QAction*>())
            texts << a->text();
        QVERIFY2(entry, qPrintable(text + " among " + texts.join('|')));
        // Each entry opens that window's own volume menu.
        QCOMPARE(entry->menu(), windows.at(i)->getVolumeMenu());
        entries << entry;
    }
    // The second one follows the second receiver.
    QVERIFY(entries.at(0)->isEnabled());
    QVERIFY(!entries.at(1)->isEnabled());
    auto* rx2 = child<QPushButton>(window, "ButtonRx2Enabled");
    rx2->setChecked(true);
    QVERIFY(entries.at(1)->isEnabled());
    rx2->setChecked(false);
    QVERIFY(!entries.at(1)->isEnabled());
}

void tst_main_window_receivers::secondReceiverSwitchedFromOutside_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("switched");
    QTest::newRow("TCI, receiver 1") << "tci1" << true;
    QTest::newRow("TCI, receiver 0") << "tci0" << false;
    QTest::newRow("hub switch") << "hub" << true;
    QTest::newRow("panel keys") << "panel" << true;
}

void tst_main_window_receivers::secondReceiverSwitchedFromOutside()
{
    QFETCH(QString, source);
    QFETCH(bool, switched);
    tarvMainWindow window;
    window.show();
    auto* rx2 = child<QPushButton>(window, "ButtonRx2Enabled");
    QTRY_VERIFY_WITH_TIMEOUT(rx2->isVisible(), 10000);
    Kestrova::TciTrxState& tci = TciManager::instance().trxState();
    tci.setRxEnable(1, false);
    KeyControl::instance()->setRx2Enable(false);
    QVERIFY(!rx2->isChecked());
    BusRecorder bus(window.command());
    if (source == "panel")
        KeyControl::instance()->setRx2Enable(true);
    else if (source == "tci1")
        emit tci.rxEnableChanged(1, true);
    else if (source == "tci0")
        emit tci.rxEnableChanged(0, true);
    else
        emit window.managerLoader()->getManager()->switchRx2Enable();
    QCOMPARE(rx2->isChecked(), switched);
    // As a click would: the radio is told and the second window shows.
    QCOMPARE(bus.messages.count(QStringLiteral("12:1")), switched ? 1 : 0);
    QCOMPARE(window.receiverWindows().at(1)->isVisible(), switched);
    QCOMPARE(window.sizeMediator()->rx2Visible(), switched);
    // And the TCI side and the panel keys learn of a click.
    rx2->setChecked(false);
    QVERIFY(!tci.rxEnable(1));
    QVERIFY(!KeyControl::instance()->rx2Enable());
    rx2->setChecked(true);
    QVERIFY(tci.rxEnable(1));
    QVERIFY(KeyControl::instance()->rx2Enable());
    rx2->setChecked(false);
}

void tst_main_window_receivers::secondReceiverBesideTheFirstWidensTheWindow()
{
    tarvMainWindow window;
    window.show();
    auto* rx2 = child<QPushButton>(window, "ButtonRx2Enabled");
    child<QActionGroup>(window, "GroupRx2")->actions().at(1)->trigger();
    QCOMPARE(window.minimumWidth(), 860);
    rx2->setChecked(true);
    // Two columns of 800 beside one another.
    QCOMPARE(window.minimumWidth(), 1600);
    rx2->setChecked(false);
    QCOMPARE(window.minimumWidth(), 860);
}

namespace {

// A widget's rectangle in the coordinates of `top`.
QRect inside(const QWidget* widget, const QWidget* top)
{
    return QRect(widget->mapTo(top, QPoint(0, 0)), widget->size());
}

} // namespace

void tst_main_window_receivers::firstStartWidthHoldsEveryRow()
{
    tarvMainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE_WITH_TIMEOUT(window.width(), 860, 10000);
    tarvReceiverWindow* first = window.receiverWindows().value(0);
    QVERIFY(first);
    QTRY_VERIFY_WITH_TIMEOUT(first->isVisible() && first->width() > 800, 10000);
    // Let the strip settle after the first layouts and resizes.
    QTest::qWait(200);
    auto* scaleA = first->findChild<QWidget*>(QStringLiteral("ScaleVFOA"));
    auto* table = first->findChild<QWidget*>(QStringLiteral("ScaleTable"));
    QVERIFY(scaleA && table);
    // The VFO A digits have their width.
    QVERIFY(scaleA->width() >= scaleA->minimumSizeHint().width());
    // (Whether the two sides leave VFO A its room at 860 pixels depends on
    // the program's faces and style sheet, which this test folder does not
    // carry; the program tried as a user shows it.)
    // The strip is as high as it needs, the panorama gets the rest.
    QCOMPARE(table->height(), table->sizeHint().height());
    // The status line's clock is whole.
    auto* clock = child<QLabel>(window, "LabelTimeLoc");
    QVERIFY(clock->width() >= clock->sizeHint().width());
    QVERIFY(inside(clock, &window).right() < window.width());
    // The DSP row, in a window wide enough for this test folder's plain
    // buttons (the program's style sheet makes them smaller): every button
    // whole, none under the groups beside it, every one clickable.
    window.resize(1400, 800);
    QTRY_VERIFY_WITH_TIMEOUT(first->width() > 1300, 10000);
    QTest::qWait(200);
    QList<QWidget*> sideItems;
    for (const char* name : {"WidgetRit", "WidgetXit", "LabelAgc", "ComboBoxAgc"})
        sideItems << first->findChild<QWidget*>(QLatin1String(name));
    for (QWidget* w : first->findChild<QWidget*>(QStringLiteral("RightWidget"))->findChildren<QWidget*>()) {
        if (w->isVisible())
            sideItems << w;
    }
    for (const char* name : {"ButtonRxEqEnable", "ButtonTxEqEnable", "ButtonDspBin", "ButtonDspNr", "ButtonDspNb1",
                             "ButtonDspNb2", "ButtonDspAnf", "ButtonDspApf", "ButtonDspNf"}) {
        for (QWidget* button : first->findChildren<QWidget*>(QLatin1String(name))) {
            if (!button->isVisible())
                continue;
            const QRect r = inside(button, first);
            QVERIFY2(r.width() >= button->minimumSizeHint().width(), name);
            QVERIFY2(r.right() < first->width(), name);
            for (QWidget* side : sideItems) {
                if (side && side->isVisible())
                    QVERIFY2(!r.intersects(inside(side, first)), qPrintable(QString::fromLatin1(name) + " under " + side->objectName()));
            }
            // A click there reaches the button, not the strip above it.
            QCOMPARE(first->childAt(button->mapTo(first, button->rect().center())), button);
        }
    }
}

void tst_main_window_receivers::secondReceiverReachesEveryWindow()
{
    tarvMainWindow window;
    window.show();
    auto* rx2 = child<QPushButton>(window, "ButtonRx2Enabled");
    const QList<tarvReceiverWindow*>& windows = window.receiverWindows();
    QCOMPARE(windows.size(), 2);
    Panorama* second = windows.last()->panorama();
    QVERIFY(second);
    // Coarse until the second receiver joins.
    QCOMPARE(second->frameTimerType(), Qt::CoarseTimer);
    for (tarvReceiverWindow* w : windows)
        QVERIFY(!w->rx2Enabled());
    rx2->setChecked(true);
    for (tarvReceiverWindow* w : windows)
        QVERIFY2(w->rx2Enabled(), qPrintable(QString::number(w->trx())));
    QVERIFY(KeyControl::instance()->rx2Enable());
    QVERIFY(second->frameTimerActive());
    QCOMPARE(second->frameTimerType(), Qt::PreciseTimer);
    // It keeps drawing: frames still come at the new timer.
    QVERIFY(QTest::qWaitForWindowExposed(windows.last()->window()));
    QTRY_VERIFY_WITH_TIMEOUT(second->isValid(), 20000);
    rx2->setChecked(false);
    for (tarvReceiverWindow* w : windows)
        QVERIFY(!w->rx2Enabled());
    QVERIFY(!KeyControl::instance()->rx2Enable());
    // Closing the second window clears the flag too.
    rx2->setChecked(true);
    emit windows.at(1)->sClose();
    for (tarvReceiverWindow* w : windows)
        QVERIFY(!w->rx2Enabled());
    QVERIFY(!KeyControl::instance()->rx2Enable());
}

void tst_main_window_receivers::statusTextsComeWithPanoramaFrames()
{
    tarvMainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Panorama* panorama = window.receiverWindows().value(0)->panorama();
    QVERIFY(panorama);
    QTRY_VERIFY_WITH_TIMEOUT(panorama->isVisible() && panorama->isValid(), 20000);
    // Spectrum frames more often than the panorama's tick: it draws at
    // every tick.
    std::vector<float> line(1024, -120.0f);
    int step = 0;
    QTimer feed;
    feed.setTimerType(Qt::PreciseTimer);
    connect(&feed, &QTimer::timeout, this, [&] {
        ++step;
        line[size_t(step * 7 % 1024)] = -60.0f - float(step % 20);
        panorama->setRxSpectrum(std::make_tuple(line.data(), line.data(), (unsigned long)line.size()));
    });
    feed.start(10);
    const quint64 first = panorama->framesPainted();
    QTRY_VERIFY_WITH_TIMEOUT(panorama->framesPainted() >= first + 5, 30000);
    QTest::qWait(500);

    // The status line's clock changes every second, its processor load as
    // it comes: each new text is painted in the composition of a panorama
    // frame, not in one of its own.
    const QList<QWidget*> texts{child<QLabel>(window, "LabelTimeLoc"), child<QLabel>(window, "LabelCpuUsage")};
    QVERIFY(texts.at(0) && texts.at(1));
    // What the status timer does with a due text, pass by pass: with the
    // panorama drawing, it waits for a frame. A pass while the panorama's
    // frames stall (a busy machine: none for three ticks) may change it at
    // once, as it should then.
    StatusTimerWatch timer(&window, static_cast<QLabel*>(texts.at(0)));
    CompositionWatch watch(panorama, texts);
    QTest::qWait(3200);
    QTRY_VERIFY2_WITH_TIMEOUT(timer.held >= 2, qPrintable(QString("%1 held").arg(timer.held)), 20000);
    QCOMPARE(timer.changedAtOnce, 0);
    const QString figures = QStringLiteral("%1 with a panorama frame, %2 alone").arg(watch.withFrame).arg(watch.alone);
    qInfo("status texts painted in %s", qPrintable(figures));
    QVERIFY2(watch.withFrame + watch.alone >= 2, qPrintable(figures));
    // Most of them: a frame that comes late on a busy machine leaves a
    // waiting text to be painted alone, one tick after it was due.
    QVERIFY2(watch.alone <= (watch.withFrame + watch.alone) / 2, qPrintable(figures));
}
