// The main window on the screens users have (1366 x 768, 1280 x 800,
// 1920 x 1080, 3840 x 2160), under a window manager that puts frames round
// the windows (openbox on xvfb), over several starts, as a user meets it:
//
// - the least height of each layout (the second receiver off, below, beside,
//   in a window of its own; every dock shown), at the normal scale and with
//   "Display 4K", fits the screen with the window's frame and a panel;
// - after a close in the normal, the maximised and the full-screen state,
//   the next start puts the main window, the second receiver's own window
//   and the floating memory panel wholly on the screen (no title bar above
//   it), the floating panel mapped and above the main window, and the
//   window comes back to the normal size of the first start when it leaves
//   the state;
// - kept above the other windows (its native window made again), the main
//   window still has the floating panel above it.
//
// Each screen is a child run of this program on an xvfb screen of its own
// with openbox; the child starts the window several times in its own
// process from the settings the previous start left, and prints a line for
// each fault ("FAULT row|text") and "DONE row" for each row it went through.

#include "Common.h"
#include "StyleSheetControl.h"
#include "Tarvos2.h"
#include "tarvMainWindow.h"
#include "tarvOptions.h"
#include "tarvReceiverWindow.h"
#include "Scale.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Room a desktop's panel takes from a screen's height.
constexpr int PanelHeight = 32;

const QList<QSize>& screenSizes()
{
    static const QList<QSize> list = {QSize(1366, 768), QSize(1280, 800), QSize(1920, 1080), QSize(3840, 2160)};
    return list;
}

const QStringList& layouts()
{
    static const QStringList list = {QStringLiteral("RX2 off"), QStringLiteral("RX2 below"),
                                     QStringLiteral("RX2 beside"), QStringLiteral("RX2 in its window"),
                                     QStringLiteral("every dock")};
    return list;
}

const QStringList& closeStates()
{
    static const QStringList list = {QStringLiteral("normal"), QStringLiteral("maximised"), QStringLiteral("full screen")};
    return list;
}

void report(const char* kind, const QString& text)
{
    std::printf("%s %s\n", kind, text.toUtf8().constData());
    std::fflush(stdout);
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

QString rectText(const QRect& r)
{
    return QStringLiteral("%1x%2%3%4%5%6")
        .arg(r.width())
        .arg(r.height())
        .arg(r.x() < 0 ? "" : "+")
        .arg(r.x())
        .arg(r.y() < 0 ? "" : "+")
        .arg(r.y());
}

// Waits for a condition with a bound that holds under the sanitizers on
// two loaded cores.
bool waitFor(const std::function<bool()>& done, int ms = 30000)
{
    return QTest::qWaitFor(done, ms);
}

// The window manager's frame round a shown window: known once it has
// reparented the window and told its extents.
bool framed(QWidget* w)
{
    // A window without a frame (a floating dock draws its own title): once
    // it is mapped.
    return waitFor([w] {
        if (w->isFullScreen())
            return true;
        if (!w->isVisible())
            return false;
        if (w->windowFlags().testFlag(Qt::FramelessWindowHint))
            return w->windowHandle() && w->windowHandle()->isExposed();
        return w->frameGeometry() != w->geometry();
    });
}

// Where the display server has a window's top-left corner, as xwininfo
// tells it; null when it cannot tell.
QPoint shownAt(WId id)
{
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(id)});
    info.waitForFinished(30000);
    const QString out = QString::fromLatin1(info.readAllStandardOutput());
    const QRegularExpression x(QStringLiteral("Absolute upper-left X:\\s*(-?\\d+)"));
    const QRegularExpression y(QStringLiteral("Absolute upper-left Y:\\s*(-?\\d+)"));
    const QRegularExpressionMatch mx = x.match(out);
    const QRegularExpressionMatch my = y.match(out);
    if (!mx.hasMatch() || !my.hasMatch())
        return QPoint();
    return QPoint(mx.captured(1).toInt(), my.captured(1).toInt());
}

// The top-level windows from the bottom of the stack to its top, as the
// window manager keeps them.
QList<WId> stacking()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    xprop.waitForFinished(30000);
    const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
    QList<WId> ids;
    const int hash = out.indexOf('#');
    if (hash < 0)
        return ids;
    for (const QString& part : out.mid(hash + 1).split(',', Qt::SkipEmptyParts))
        ids << WId(part.trimmed().toULongLong(nullptr, 16));
    return ids;
}

// The native window a top-level widget has now (a change of its flags
// makes it again).
WId nativeId(QWidget* w)
{
    return w->windowHandle() ? w->windowHandle()->winId() : w->winId();
}

struct Child
{
    QString screenName;
    QRect room;
    std::unique_ptr<tarvMainWindow> window;

    void fault(const QString& row, const QString& text) { report("FAULT", row + '|' + text); }
    void done(const QString& row) { report("DONE", row); }

    QPushButton* button(const char* name) const { return window->findChild<QPushButton*>(QLatin1String(name)); }
    QDockWidget* memoryDock() const { return window->findChild<QDockWidget*>(QStringLiteral("DockMemory")); }
    tarvReceiverWindow* rx2() const { return window->receiverWindows().value(1); }

    void start()
    {
        window = std::make_unique<tarvMainWindow>(nullptr);
        StyleSheetControl::instance()->reapplyStyle();
        window->show();
        framed(window.get());
        settle();
    }

    void stop()
    {
        window->close();
        window.reset();
        settle();
    }

    void setRx2(int view)
    {
        auto* on = button("ButtonRx2Enabled");
        auto* group = window->findChild<QActionGroup*>(QStringLiteral("GroupRx2"));
        if (!on || !group || group->actions().size() < 3)
            return;
        if (view < 0) {
            on->setChecked(false);
        } else {
            group->actions().at(view)->trigger();
            on->setChecked(true);
        }
        settle();
    }

    void setDocks(bool shown)
    {
        const char* mainDocks[] = {"ButtonMemory", "ButtonBandScope"};
        for (const char* name : mainDocks)
            if (QPushButton* b = button(name))
                b->setChecked(shown);
        for (tarvReceiverWindow* rx : window->receiverWindows()) {
            if (!rx->isVisible())
                continue;
            for (const char* name : {"ButtonTransmitter", "ButtonEq", "ButtonMixer"})
                if (auto* b = rx->findChild<QPushButton*>(QLatin1String(name)))
                    b->setChecked(shown);
        }
        settle();
    }

    void set4K(bool on)
    {
        if (auto* box = window->optionsDialog()->findChild<QCheckBox*>(QStringLiteral("chbDisplay4K")))
            box->setChecked(on);
        settle();
    }

    // Each digit of the VFO read-outs drawn whole inside its item.
    void digitsWhole(const QString& row)
    {
        int items = 0;
        for (const char* name : {"ScaleVFOA", "ScaleVFOB"}) {
            QWidget* scale = window->receiverWindows().first()->findChild<QWidget*>(QLatin1String(name));
            if (!scale)
                continue;
            for (ScaleItem* item : scale->findChildren<ScaleItem*>()) {
                if (!item->isVisibleTo(window.get()))
                    continue;
                ++items;
                const QRectF ink = item->inkRect();
                if (!QRectF(item->rect()).contains(ink))
                    fault(row, QStringLiteral("%1: a digit drawn %2x%3 at %4,%5 in its item of %6x%7")
                                   .arg(QLatin1String(name))
                                   .arg(ink.width(), 0, 'f', 1)
                                   .arg(ink.height(), 0, 'f', 1)
                                   .arg(ink.x(), 0, 'f', 1)
                                   .arg(ink.y(), 0, 'f', 1)
                                   .arg(item->width())
                                   .arg(item->height()));
            }
        }
        if (items < 9)
            fault(row, QStringLiteral("only %1 digits of the read-outs found").arg(items));
        done(row);
    }

    static int leastHeight(QWidget* w)
    {
        return qMax(w->minimumHeight(), w->minimumSizeHint().height());
    }

    // The least height of every layout, as a frame of the window manager's
    // round it, against the screen's room less a panel.
    void leastHeights()
    {
        const int frame = window->frameGeometry().height() - window->height();
        const int most = room.height() - PanelHeight;
        for (bool big : {false, true}) {
            set4K(big);
            digitsWhole(QStringLiteral("VFO digits whole, %1").arg(big ? "4K" : "scale 1"));
            for (int i = 0; i < layouts().size(); ++i) {
                const QString row = QStringLiteral("least height, %1, %2").arg(layouts().at(i), big ? "4K" : "scale 1");
                setRx2(i == 0 ? -1 : i == 4 ? 0 : i - 1);
                setDocks(i == 4);
                QList<QWidget*> tops = {window.get()};
                if (i == 3 && rx2())
                    tops << rx2();
                for (QWidget* top : tops) {
                    const int least = leastHeight(top) + frame;
                    if (least > most)
                        fault(row, QStringLiteral("%1 needs %2 px with its frame, the screen has %3 beside a panel")
                                       .arg(top->objectName())
                                       .arg(least)
                                       .arg(most));
                }
                setDocks(false);
                done(row);
            }
        }
        set4K(false);
    }

    // Wholly on the screen, each shown top-level window that a user moves
    // (the main window, the second receiver's own, a floating dock).
    void onScreen(const QString& base)
    {
        const QString row = base + QStringLiteral(", on screen");
        const QString above = base + QStringLiteral(", panel above");
        done(row);
        done(above);
        QList<QWidget*> tops = {window.get()};
        if (rx2() && rx2()->isWindow() && rx2()->isVisible())
            tops << rx2();
        QDockWidget* dock = memoryDock();
        if (dock && dock->isFloating() && dock->isVisible())
            tops << dock;
        for (QWidget* top : tops) {
            framed(top);
            const QRect frame = top->frameGeometry();
            if (!room.contains(frame))
                fault(row, QStringLiteral("%1 at %2, outside the screen's %3")
                               .arg(top->objectName(), rectText(frame), rectText(room)));
        }
        // With TARVOS_SHOTS_DIR set, a picture of the whole screen.
        const QString shots = qEnvironmentVariable("TARVOS_SHOTS_DIR");
        if (!shots.isEmpty())
            QGuiApplication::primaryScreen()->grabWindow(0).save(
                QStringLiteral("%1/screens-%2x%3-%4.png")
                    .arg(shots)
                    .arg(room.width())
                    .arg(room.height())
                    .arg(QString(base).replace(' ', '-')));
        if (!dock || !dock->isFloating() || !dock->isVisible()) {
            fault(above, QStringLiteral("the memory panel came back %1").arg(dock && dock->isVisible() ? "docked" : "hidden"));
            return;
        }
        // Mapped: the window manager shows it.
        QWindow* handle = dock->windowHandle();
        if (!waitFor([&] { return handle && handle->isExposed(); }, 10000))
            fault(above, QStringLiteral("the memory panel is shown but the window manager has not mapped it"));
        // Where the program has put it (a window manager places a window
        // mapped without a position of its own by its own rules).
        else if (const QPoint at = shownAt(nativeId(dock)); at != dock->geometry().topLeft())
            fault(above, QStringLiteral("the memory panel is shown at %1,%2, the program has it at %3,%4")
                             .arg(at.x())
                             .arg(at.y())
                             .arg(dock->geometry().x())
                             .arg(dock->geometry().y()));
        // Above the main window in the window manager's stack (a
        // full-screen window's layer is above every other: its transients
        // share it, a window of its own stays below).
        // The window manager restacks after it has taken a state: until
        // both are in its stack, and the panel above, for a while.
        QList<WId> stack;
        waitFor(
            [&] {
                stack = stacking();
                return stack.indexOf(nativeId(dock)) > stack.indexOf(nativeId(window.get())) &&
                       stack.indexOf(nativeId(window.get())) >= 0;
            },
            5000);
        if (qEnvironmentVariableIsSet("TARVOS_SCREENS_TRACE")) {
            QStringList ids;
            for (WId id : stack)
                ids << QString::number(id, 16);
            std::fprintf(stderr, "TRACE %s: window %s frame %s id %llx, panel %s id %llx transient %d, stack %s\n",
                         qPrintable(row), qPrintable(rectText(window->geometry())),
                         qPrintable(rectText(window->frameGeometry())), (unsigned long long)nativeId(window.get()),
                         qPrintable(rectText(dock->frameGeometry())), (unsigned long long)nativeId(dock),
                         dock->windowHandle() && dock->windowHandle()->transientParent() == window->windowHandle(),
                         qPrintable(ids.join(' ')));
            QProcess info;
            info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(nativeId(dock))});
            info.waitForFinished(30000);
            std::fprintf(stderr, "TRACE panel: %s\n", info.readAllStandardOutput().simplified().constData());
            // The hints the window manager stacks them by.
            for (WId id : {nativeId(dock), nativeId(window.get())}) {
                QProcess props;
                props.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(id),
                                                      QStringLiteral("WM_TRANSIENT_FOR"), QStringLiteral("_NET_WM_STATE")});
                props.waitForFinished(30000);
                std::fprintf(stderr, "TRACE hints of %llx: %s\n", (unsigned long long)id,
                             props.readAllStandardOutput().simplified().constData());
            }
        }
        const int main = int(stack.indexOf(nativeId(window.get())));
        const int panel = int(stack.indexOf(nativeId(dock)));
        if (main < 0 || panel < 0 || panel < main)
            fault(above, QStringLiteral("the floating memory panel is %1 the main window (stack %2 of the panel, %3 of the window)")
                           .arg(panel < main ? "behind" : "not stacked with")
                           .arg(panel)
                           .arg(main));
    }

    void normalKept(const QString& row, const QRect& normal)
    {
        const QRect now = window->geometry();
        if (now.size() != normal.size())
            fault(row, QStringLiteral("the window left the state at %1, the normal size was %2")
                           .arg(rectText(now), rectText(normal)));
    }

    int run()
    {
        room = QGuiApplication::primaryScreen()->availableGeometry();
        // The first start: the layouts, then the second receiver in a window
        // of its own and the memory panel floating, as the next starts find
        // them.
        start();
        if (window->receiverWindows().size() < 2) {
            report("FAULT", QStringLiteral("all|no second receiver"));
            return 1;
        }
        // The least heights where a screen is low; the read-outs' digits once.
        if (room.height() < 900)
            leastHeights();
        setRx2(2);
        button("ButtonMemory")->setChecked(true);
        settle();
        memoryDock()->setFloating(true);
        framed(memoryDock());
        settle();
        onScreen(QStringLiteral("first start"));
        const QRect normal = window->geometry();
        // The second receiver's window and the panel dragged nearly off the
        // screen (as a user leaves them, or as a larger screen had them).
        const QPoint rx2At(room.right() - 85, room.bottom() - 60);
        const QPoint panelAt(room.right() - 40, room.bottom() - 40);
        rx2()->move(rx2At);
        memoryDock()->move(panelAt);
        waitFor([&] { return rx2()->frameGeometry().topLeft() == rx2At && memoryDock()->frameGeometry().topLeft() == panelAt; },
                5000);
        settle();
        stop();

        // A close in each state; the next start shows it again.
        for (const QString& state : closeStates()) {
            const QString row = QStringLiteral("after a close %1").arg(state);
            start();
            // The start's own delayed steps: the maximised state after a
            // second, the full screen after the button's 200 ms.
            if (state == QLatin1String("maximised") && !waitFor([&] { return window->isMaximized(); }, 10000))
                fault(row + QStringLiteral(", state"), QStringLiteral("not maximised again"));
            if (state == QLatin1String("full screen") && !waitFor([&] { return window->isFullScreen(); }, 10000))
                fault(row + QStringLiteral(", state"), QStringLiteral("not in full screen again"));
            settle();
            onScreen(row);
            if (state == QLatin1String("maximised"))
                window->showNormal();
            else if (state == QLatin1String("full screen"))
                button("ButtonShowNormal")->setChecked(false);
            waitFor([&] { return !window->isMaximized() && !window->isFullScreen() && window->size() == normal.size(); },
                    5000);
            settle();
            normalKept(row + QStringLiteral(", normal size"), normal);
            done(row + QStringLiteral(", normal size"));
            done(row + QStringLiteral(", state"));
            // Into the state the next close leaves it in.
            const int next = int(closeStates().indexOf(state)) + 1;
            if (next < closeStates().size()) {
                if (closeStates().at(next) == QLatin1String("maximised")) {
                    window->showMaximized();
                    waitFor([&] { return window->isMaximized() && window->width() > normal.width(); }, 10000);
                } else {
                    button("ButtonShowNormal")->setChecked(true);
                    waitFor([&] { return window->isFullScreen() && window->width() > normal.width(); }, 10000);
                }
                settle();
            } else {
                // The window kept above the others: its native window is
                // made again, and the panel still goes above it.
                auto* box = window->optionsDialog()->findChild<QCheckBox*>(QStringLiteral("chbStaysOnTop"));
                if (box) {
                    box->setChecked(true);
                    waitFor([&] { return window->windowHandle() && window->windowHandle()->isExposed(); });
                    framed(window.get());
                    settle();
                    onScreen(QStringLiteral("kept above the others"));
                    box->setChecked(false);
                    settle();
                } else {
                    fault(QStringLiteral("kept above the others, panel above"), QStringLiteral("no box to keep the window above"));
                }
            }
            stop();
        }
        return 0;
    }
};

int childRun()
{
    // Until the window manager has taken the display.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        xprop.waitForFinished(30000);
        if (xprop.readAllStandardOutput().contains("window id"))
            break;
        QTest::qWait(100);
    }
    Tarvos2::initArguments({QCoreApplication::applicationFilePath()});
    QDir(Common::settingsPath()).removeRecursively();
    QDir().mkpath(Common::settingsPath());
    Tarvos2::initFonts();
    StyleSheetControl::instance()->holdSheet();
    Child child;
    return child.run();
}

QString screenName(const QSize& s)
{
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

} // namespace

class tst_window_screens : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void screens_data();
    void screens();

private:
    QStringList runOn(const QSize& screen);
    QHash<QString, QStringList> m_runs;
    QTemporaryDir m_homes;
    QHash<QString, QProcess*> m_children;
};

// The screens' runs side by side: each is mostly waits for its display
// server and window manager.
void tst_window_screens::initTestCase()
{
    QVERIFY(m_homes.isValid());
    for (const QSize& screen : screenSizes()) {
        const QString key = screenName(screen);
        const QString home = m_homes.filePath(key);
        QVERIFY(QDir().mkpath(home));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TARVOS_SCREENS_CHILD"), QStringLiteral("1"));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        auto* child = new QProcess(this);
        child->setProcessEnvironment(env);
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The window manager beside the child, on the child's display.
        child->start(QStringLiteral("xvfb-run"),
                     {QStringLiteral("-a"), QStringLiteral("-s"),
                      QStringLiteral("-screen 0 %1x%2x24").arg(screen.width()).arg(screen.height()),
                      QStringLiteral("sh"), QStringLiteral("-c"),
                      QStringLiteral("openbox --sm-disable >/dev/null 2>&1 & exec \"$0\""),
                      QCoreApplication::applicationFilePath()});
        m_children.insert(key, child);
    }
}

QStringList tst_window_screens::runOn(const QSize& screen)
{
    const QString key = screenName(screen);
    if (m_runs.contains(key))
        return m_runs.value(key);
    QProcess* child = m_children.value(key);
    QStringList lines;
    // Several starts of the sanitized window on two loaded cores.
    if (!child || !child->waitForFinished(900000)) {
        if (child) {
            child->kill();
            child->waitForFinished();
        }
        lines << QStringLiteral("FAULT all|the run on %1 did not end in 15 minutes").arg(key);
    }
    if (child)
        lines << QString::fromUtf8(child->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    m_runs.insert(key, lines);
    return lines;
}

void tst_window_screens::screens_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QString>("row");
    for (const QSize& screen : screenSizes()) {
        for (const char* scale : {"scale 1", "4K"}) {
            if (screen.height() >= 900)
                continue;
            for (const QString& layout : layouts()) {
                const QString row = QStringLiteral("least height, %1, %2").arg(layout, QLatin1String(scale));
                QTest::addRow("%s, %s", qPrintable(screenName(screen)), qPrintable(row)) << screen << row;
            }
            const QString digits = QStringLiteral("VFO digits whole, %1").arg(QLatin1String(scale));
            QTest::addRow("%s, %s", qPrintable(screenName(screen)), qPrintable(digits)) << screen << digits;
        }
        for (const char* check : {"on screen", "panel above"})
            QTest::addRow("%s, first start, %s", qPrintable(screenName(screen)), check)
                << screen << QStringLiteral("first start, %1").arg(QLatin1String(check));
        for (const char* check : {"on screen", "panel above"})
            QTest::addRow("%s, kept above the others, %s", qPrintable(screenName(screen)), check)
                << screen << QStringLiteral("kept above the others, %1").arg(QLatin1String(check));
        for (const QString& state : closeStates())
            for (const char* check : {"on screen", "panel above", "state", "normal size"}) {
                const QString row = QStringLiteral("after a close %1, %2").arg(state, QLatin1String(check));
                if (state == QLatin1String("normal") && QLatin1String(check) == QLatin1String("state"))
                    continue;
                QTest::addRow("%s, %s", qPrintable(screenName(screen)), qPrintable(row)) << screen << row;
            }
    }
}

void tst_window_screens::screens()
{
    QFETCH(QSize, screen);
    QFETCH(QString, row);
    const QStringList lines = runOn(screen);
    QStringList faults;
    for (const QString& line : lines)
        if (line.startsWith(QLatin1String("FAULT ")) &&
            (line.mid(6).startsWith(row + '|') || line.mid(6).startsWith(QLatin1String("all|"))))
            faults << line.mid(6);
    QVERIFY2(lines.contains(QStringLiteral("DONE ") + row) || !faults.isEmpty(),
             qPrintable(QStringLiteral("the run ended before the row: %1").arg(lines.join(QLatin1String(" / ")))));
    for (const QString& f : faults)
        qWarning().noquote() << f;
    QVERIFY2(faults.isEmpty(), qPrintable(faults.value(0)));
}

int main(int argc, char** argv)
{
    // As the program sets it: no scaling of Qt's own.
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);
    if (qEnvironmentVariableIsSet("TARVOS_SCREENS_CHILD")) {
        QApplication app(argc, argv);
        app.setAttribute(Qt::AA_Use96Dpi, true);
        return childRun();
    }
    QCoreApplication app(argc, argv);
    tst_window_screens test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_screens.moc"
