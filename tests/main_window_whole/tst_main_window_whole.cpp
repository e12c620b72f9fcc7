// What a user can open from the main window at its first-start size
// (860 x 800), under the program's own style sheet and faces, with the built
// device plug-in: in every mode, after the rate and then the mode changed,
// after the mode and then the rate, and after a restart in the mode, the
// window alone, with each dock (MEM, PROC, EQ, Mixer, BS), with each
// drop-down menu of its buttons (the keypad, the profiles, RIT and XIT, the
// CW settings, the radio menu, ...) and with each dialog (every page and tab
// of Options, About). In every such state each visible widget is checked:
// a button or label with a text shows it whole in its contents rectangle, a
// button has a text or a picture, no widget lies over a visible sibling or
// out of its parent, none is shown that the mode has not, and the panorama
// keeps a usable height. A failure names the widget and the state. With
// TARVOS_SHOTS_DIR set it saves a picture of every state it checks.

#include "Common.h"
#include "DeviceControl.h"
#include "DeviceFunctionsAbstract.h"
#include "ModulationWidget.h"
#include "Panorama.h"
#include "StyleSheetControl.h"
#include "Tarvos2.h"
#include "tarvMainWindow.h"
#include "tarvOptions.h"
#include "tarvReceiverWindow.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSplitterHandle>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QWidgetAction>
#include <QtTest>

#include <functional>
#include <memory>

using Mode = DeviceFunctionsAbstract::Mode;

namespace {

constexpr int FirstWidth = 860;
constexpr int FirstHeight = 800;
constexpr double LowRate = 39062.5;
constexpr double HighRate = 312500.0;
// The panorama with one dock open: room for its scale and a few dB lines.
constexpr int UsablePanorama = 150;

QString nameOf(const QWidget* w)
{
    QString name = w->objectName();
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
        name = QString::fromLatin1(w->metaObject()->className());
    return name;
}

// The widget's chain of names from its window down, and its text.
QString describe(const QWidget* w)
{
    QStringList chain;
    for (const QWidget* p = w; p; p = p->isWindow() ? nullptr : p->parentWidget())
        chain.prepend(nameOf(p));
    QString text;
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    else if (auto* l = qobject_cast<const QLabel*>(w))
        text = l->text();
    const QRect g = w->geometry();
    return QStringLiteral("%1 \"%2\" %3x%4+%5+%6")
        .arg(chain.join('/'), text.left(40).replace('\n', QLatin1String("\\n")))
        .arg(g.width())
        .arg(g.height())
        .arg(g.x())
        .arg(g.y());
}

// The object names the application's sheet gives a picture.
QSet<QString> namesWithPicture()
{
    QSet<QString> names;
    static const QRegularExpression rule(QStringLiteral("([^{}]+)\\{([^}]*)\\}"));
    static const QRegularExpression id(QStringLiteral("#(\\w+)"));
    QString sheet = qApp->styleSheet();
    sheet.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
    for (auto m = rule.globalMatch(sheet); m.hasNext();) {
        const auto r = m.next();
        if (!r.captured(2).contains(QLatin1String("image")))
            continue;
        for (auto i = id.globalMatch(r.captured(1)); i.hasNext();)
            names << i.next().captured(1);
    }
    return names;
}

// Widgets the checks leave to their owners: the inner parts of Qt's
// composite widgets, which place them themselves.
bool innerPart(const QWidget* w)
{
    const QWidget* p = w->parentWidget();
    if (!p)
        return false;
    if (w->inherits("ScaleItem"))
        return true; // the digits of a read-out, drawn as one
    if (qobject_cast<const QAbstractSpinBox*>(p) || qobject_cast<const QComboBox*>(p) ||
        qobject_cast<const QLineEdit*>(p) || qobject_cast<const QTabBar*>(p) || qobject_cast<const QScrollBar*>(w) ||
        qobject_cast<const QSplitterHandle*>(w) || qobject_cast<const QDockWidget*>(p) && qobject_cast<const QAbstractButton*>(w))
        return true;
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(p))
        return w != area->viewport();
    return w->objectName().startsWith(QLatin1String("qt_scrollarea"));
}

// A strip laid over the whole of its parent (a backdrop, or an overlay
// whose own controls sit beside the parent's): what it shows is its
// children, which must keep clear of the parent's other controls.
bool overlay(const QWidget* w)
{
    return w->parentWidget() && w->geometry() == w->parentWidget()->rect();
}

// The parts of a sibling that could cover another: an overlay's visible
// children, else the sibling itself, in the parent's coordinates.
QList<QPair<const QWidget*, QRect>> covering(const QWidget* w)
{
    if (!overlay(w))
        return {{w, w->geometry()}};
    QList<QPair<const QWidget*, QRect>> parts;
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (c && !c->isWindow() && c->isVisible() && !c->size().isEmpty())
            parts << qMakePair(static_cast<const QWidget*>(c), c->geometry().translated(w->pos()));
    }
    return parts;
}

// Inside a scroll area's viewport a child may be larger than what shows.
bool scrolled(const QWidget* w)
{
    const QWidget* p = w->parentWidget();
    const QWidget* area = p ? p->parentWidget() : nullptr;
    auto* scroll = qobject_cast<const QAbstractScrollArea*>(area);
    return scroll && scroll->viewport() == p;
}

// The size a text needs in a font: every line, with mnemonics.
QSize textSize(const QFontMetrics& fm, const QString& text, bool rich)
{
    if (rich) {
        QTextDocument doc;
        doc.setDefaultFont(QFont());
        doc.setHtml(text);
        doc.setDocumentMargin(0);
        return doc.size().toSize();
    }
    // The width the text advances; the height its lines' ink takes (a label
    // as tall as its digits shows them whole).
    const QStringList lines = QString(text).remove('&').split('\n');
    int width = 0;
    for (const QString& line : lines)
        width = qMax(width, fm.horizontalAdvance(line));
    const int ink = lines.size() == 1 ? fm.tightBoundingRect(lines.first()).height() : fm.size(0, text).height();
    return QSize(width, ink);
}

struct Walk
{
    QString state;
    QSet<QString> pictured = namesWithPicture();
    QStringList faults;

    void add(const QString& f) { faults << f; }

    void button(QAbstractButton* b)
    {
        const bool hasText = !b->text().isEmpty();
        auto* push = qobject_cast<QPushButton*>(b);
        const bool menu = push && push->menu();
        const bool picture = !b->icon().isNull() || pictured.contains(b->objectName()) ||
                             b->styleSheet().contains(QLatin1String("image"));
        // A check box's or a radio button's indicator is its picture.
        const bool indicator = !push && !qobject_cast<QToolButton*>(b);
        if (!hasText && !picture && !menu && !indicator && !qobject_cast<QTabBar*>(b->parentWidget()))
            add(QStringLiteral("%1 has neither a text nor a picture").arg(describe(b)));
        if (!hasText || !push)
            return;
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.icon = b->icon();
        opt.iconSize = b->iconSize();
        if (menu)
            opt.features |= QStyleOptionButton::HasMenu;
        if (push->isFlat())
            opt.features |= QStyleOptionButton::Flat;
        QRect contents = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        QSize need = textSize(b->fontMetrics(), b->text(), false);
        if (!b->icon().isNull())
            need.rwidth() += b->iconSize().width() + 4;
        if (menu)
            need.rwidth() += b->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &opt, b);
        if (contents.width() < need.width() || contents.height() < need.height())
            add(QStringLiteral("%1 text needs %2x%3, shows %4x%5")
                    .arg(describe(b))
                    .arg(need.width())
                    .arg(need.height())
                    .arg(contents.width())
                    .arg(contents.height()));
    }

    void label(QLabel* l)
    {
        if (l->text().isEmpty() || !l->pixmap(Qt::ReturnByValue).isNull())
            return;
        const bool rich = l->textFormat() == Qt::RichText ||
                          (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
        const QRect contents = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        QSize need;
        if (l->wordWrap() && !rich)
            need = l->fontMetrics().boundingRect(QRect(0, 0, contents.width(), 10000), Qt::TextWordWrap, l->text()).size();
        else if (rich) {
            QTextDocument doc;
            doc.setDefaultFont(l->font());
            doc.setDocumentMargin(0);
            doc.setHtml(l->text());
            if (l->wordWrap())
                doc.setTextWidth(contents.width());
            need = QSize(qCeil(doc.idealWidth()), qCeil(doc.size().height()));
        } else
            need = textSize(l->fontMetrics(), l->text(), false);
        if (contents.width() < need.width() || contents.height() < need.height())
            add(QStringLiteral("%1 text needs %2x%3, shows %4x%5")
                    .arg(describe(l))
                    .arg(need.width())
                    .arg(need.height())
                    .arg(contents.width())
                    .arg(contents.height()));
    }

    // Every visible widget under `top`, and the placement of its children.
    void widgets(QWidget* top)
    {
        std::function<void(QWidget*)> visit = [&](QWidget* parent) {
            QList<QWidget*> shown;
            for (QObject* o : parent->children()) {
                auto* w = qobject_cast<QWidget*>(o);
                if (!w || w->isWindow() || !w->isVisible() || w->size().isEmpty())
                    continue;
                shown << w;
            }
            for (int i = 0; i < shown.size(); ++i) {
                QWidget* a = shown.at(i);
                if (innerPart(a))
                    continue;
                if (auto* b = qobject_cast<QAbstractButton*>(a))
                    button(b);
                else if (auto* l = qobject_cast<QLabel*>(a))
                    label(l);
                if (!scrolled(a) && !parent->rect().contains(a->geometry()))
                    add(QStringLiteral("%1 outside its parent %2x%3").arg(describe(a)).arg(parent->width()).arg(parent->height()));
                for (int j = i + 1; j < shown.size(); ++j) {
                    QWidget* b = shown.at(j);
                    if (innerPart(b) || (overlay(a) && overlay(b)))
                        continue;
                    for (const auto& pa : covering(a))
                        for (const auto& pb : covering(b))
                            if (pa.second.intersects(pb.second))
                                add(QStringLiteral("%1 over %2").arg(describe(pa.first), describe(pb.first)));
                }
                visit(a);
            }
        };
        visit(top);
    }

    // A menu's own items: their texts inside the menu's width.
    void menu(QMenu* m)
    {
        widgets(m);
        for (QAction* a : m->actions()) {
            if (a->isSeparator() || !a->isVisible() || qobject_cast<QWidgetAction*>(a))
                continue;
            const QRect r = m->actionGeometry(a);
            const int need = m->fontMetrics().horizontalAdvance(QString(a->text()).remove('&'));
            if (r.width() < need)
                add(QStringLiteral("menu %1 item \"%2\" needs %3, has %4").arg(nameOf(m), a->text()).arg(need).arg(r.width()));
        }
    }
};

// Each fault on a line of its own (a check's message is cut short).
void reportFaults(const QStringList& faults)
{
    for (const QString& f : faults)
        qWarning().noquote() << f;
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 faults, the first: %2").arg(faults.size()).arg(faults.value(0))));
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

// What the modes show only for themselves.
struct ModeOnly
{
    QString prefix;
    QList<int> modes;
};

} // namespace

class tst_main_window_whole : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void everythingWhole_data();
    void everythingWhole();

private:
    std::unique_ptr<tarvMainWindow> start();
    void shoot(QWidget* w, const QString& state);
    QString m_shots;
    std::unique_ptr<tarvMainWindow> m_window;
};

void tst_main_window_whole::initTestCase()
{
    // From the first-start settings.
    Tarvos2::initArguments({QCoreApplication::applicationFilePath()});
    QDir(Common::settingsPath()).removeRecursively();
    QVERIFY(QDir().mkpath(Common::settingsPath()));
    Tarvos2::initFonts();
    StyleSheetControl::instance()->holdSheet();
    m_shots = qEnvironmentVariable("TARVOS_SHOTS_DIR");
}

void tst_main_window_whole::cleanupTestCase()
{
    m_window.reset();
}

// As start-up builds it: the sheet put in force once the window is built,
// shown at the first-start size.
std::unique_ptr<tarvMainWindow> tst_main_window_whole::start()
{
    auto window = std::make_unique<tarvMainWindow>(nullptr);
    StyleSheetControl::instance()->reapplyStyle();
    window->move(0, 0);
    window->show();
    window->resize(FirstWidth, FirstHeight);
    QTest::qWait(300); // the sheet's follow-up of the controls
    settle();
    return window;
}

void tst_main_window_whole::shoot(QWidget* w, const QString& state)
{
    if (m_shots.isEmpty())
        return;
    QString name = state;
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9.]+")), QStringLiteral("-"));
    w->grab().save(QStringLiteral("%1/whole-%2.png").arg(m_shots, name));
}

// Every mode after the mode and then the rate changed (the order that left
// the microphone slider of the mode before); the other two orders in the
// modes whose rows differ (the two sideband and the CW rows, NFM's third set
// of switches, the receive-only WFM and DRM). The dialogs are the same in
// every mode: they are walked once for each order.
void tst_main_window_whole::everythingWhole_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("dialogs");
    const std::pair<const char*, Mode> modes[] = {
        {"AM", Mode::AM},     {"SAM", Mode::SAM}, {"DSB", Mode::DSB}, {"LSB", Mode::LSB},
        {"USB", Mode::USB},   {"CW", Mode::CW},   {"NFM", Mode::NFM}, {"DIGL", Mode::DIGL},
        {"DIGU", Mode::DIGU}, {"WFM", Mode::WFM}, {"DRM", Mode::DRM},
    };
    for (const auto& [name, m] : modes)
        QTest::addRow("%s, mode then rate", name) << int(m) << QStringLiteral("mode then rate") << (m == Mode::USB);
    for (const char* order : {"rate then mode", "restart"})
        for (const auto& [name, m] : modes)
            if (m == Mode::USB || m == Mode::CW || m == Mode::NFM || m == Mode::WFM || m == Mode::DRM)
                QTest::addRow("%s, %s", name, order) << int(m) << QString::fromLatin1(order) << (m == Mode::USB);
}

void tst_main_window_whole::everythingWhole()
{
    QFETCH(int, mode);
    QFETCH(QString, order);
    QFETCH(bool, dialogs);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());

    QElapsedTimer clock;
    clock.start();
    // One window for the rows, as a user goes on from state to state; a
    // restart replaces it.
    std::unique_ptr<tarvMainWindow>& window = m_window;
    if (!window)
        window = start();
    QVERIFY(!window->receiverWindows().isEmpty());
    auto rx = [&]() { return window->receiverWindows().first(); };
    DeviceFunctionsAbstract* device = rx()->functions();
    QVERIFY(device);
    // The rate as a user sets it: Options -> Device -> "Sample Rate".
    auto setRate = [&](const QString& text, double hz) {
        QComboBox* box = nullptr;
        for (QComboBox* b : window->optionsDialog()->findChildren<QComboBox*>(QStringLiteral("cbSampleRate")))
            if (b->findText(text) >= 0)
                box = b;
        QVERIFY(box);
        box->setCurrentIndex(box->findText(text));
        settle();
        QCOMPARE(device->getCurrentSampleRateRX(), hz);
    };
    auto setMode = [&](int m) {
        rx()->modulationWidget()->setModulation(Mode(m));
        settle();
    };
    // From the lowest rate and another mode, both changes are real ones.
    setRate(QStringLiteral("39062.5"), LowRate);
    setMode(mode == Mode::USB ? Mode::LSB : Mode::USB);
    // Where the mode row lies in a sideband mode: the tool rows above it
    // take two rows at most in every mode (one in the receive-only ones),
    // so the mode and band rows do not jump down under the pointer.
    auto modeRowY = [&]() { return rx()->modulationWidget()->mapTo(window.get(), QPoint(0, 0)).y(); };
    const int firstModeRowY = modeRowY();
    if (order == QLatin1String("rate then mode")) {
        setRate(QStringLiteral("312500"), HighRate);
        setMode(mode);
    } else {
        setMode(mode);
        setRate(QStringLiteral("312500"), HighRate);
    }
    if (QTest::currentTestFailed())
        return;
    if (order == QLatin1String("restart")) {
        window->close();
        window.reset();
        window = start();
        device = rx()->functions();
        QCOMPARE(device->getCurrentSampleRateRX(), HighRate);
        // Without the radio the restarted window starts in the band's mode;
        // the mode is clicked again, as after a restore from the radio.
        setMode(mode);
    }
    QTest::qWait(250);
    settle();
    QCOMPARE(int(rx()->modulationWidget()->modulation()), mode);
    QCOMPARE(window->size(), QSize(FirstWidth, FirstHeight));

    const QList<ModeOnly> modeOnly = {
        {QStringLiteral("micSlider"), {Mode::AM, Mode::SAM, Mode::DSB, Mode::LSB, Mode::USB, Mode::NFM, Mode::DIGL, Mode::DIGU}},
        {QStringLiteral("SliderCwSpeed"), {Mode::CW}},
        {QStringLiteral("ButtonSpeed"), {Mode::CW}},
        {QStringLiteral("ButtonCTCSS"), {Mode::NFM}},
        {QStringLiteral("ButtonRPTR"), {Mode::NFM}},
        {QStringLiteral("ButtonBurstTone"), {Mode::NFM}},
    };
    QStringList faults;
    QSet<QString> seen;
    auto check = [&](const QString& what, QWidget* top, bool dockOpen) {
        Walk walk;
        walk.state = tag + ", " + what;
        if (qEnvironmentVariableIsSet("TARVOS_WHOLE_TRACE"))
            qInfo().noquote() << "state" << clock.elapsed() << walk.state << (top ? top->size() : QSize()) << rx()->panorama()->height();
        // A dialog is a window of its own; a dock or a menu is checked
        // with the window it changes.
        if (!top || qobject_cast<QMenu*>(top))
            walk.widgets(window.get());
        if (top && top != window.get()) {
            if (auto* m = qobject_cast<QMenu*>(top))
                walk.menu(m);
            else
                walk.widgets(top);
        }
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!w->isVisible())
                continue;
            for (const ModeOnly& only : modeOnly)
                if (w->objectName().startsWith(only.prefix) && !only.modes.contains(mode))
                    walk.add(QStringLiteral("%1 shown in a mode without it").arg(describe(w)));
        }
        if (modeRowY() > firstModeRowY)
            walk.add(QStringLiteral("the mode row moved down from y %1 to %2").arg(firstModeRowY).arg(modeRowY()));
        Panorama* pan = rx()->panorama();
        if (dockOpen && pan && pan->height() < UsablePanorama)
            walk.add(QStringLiteral("panorama only %1 px high").arg(pan->height()));
        // Its spectrum as drawn: more than one dB line.
        if (dockOpen && pan) {
            pan->grabFramebuffer();
            if (pan->dbmLabels().size() < 2)
                walk.add(QStringLiteral("panorama shows %1 dB line(s): %2")
                             .arg(pan->dbmLabels().size())
                             .arg(pan->dbmLabels().join(QLatin1Char(' '))));
        }
        shoot(top ? top : window.get(), walk.state);
        // A fault is told once, in the first state that shows it.
        for (const QString& f : qAsConst(walk.faults))
            if (!seen.contains(f)) {
                seen << f;
                faults << walk.state + ": " + f;
            }
    };

    check(QStringLiteral("window"), nullptr, false);

    // Each dock alone.
    const char* docks[] = {"ButtonMemory", "ButtonTransmitter", "ButtonEq", "ButtonMixer", "ButtonBandScope"};
    for (const char* name : docks) {
        // A switch the window hides until the radio is on opens its dock
        // The shown transceiver's switch, not the one of the hidden RX2 window.
        auto* b = rx()->findChild<QPushButton*>(QLatin1String(name));
        if (!b)
            b = window->findChild<QPushButton*>(QLatin1String(name));
        QVERIFY2(b, name);
        // all the same; one disabled without the radio (PROC, EQ, Mixer)
        // is switched as the radio's power-on would let a click do.
        auto toggle = [b] { b->isEnabled() ? b->click() : b->setChecked(!b->isChecked()); };
        toggle();
        QTest::qWait(50);
        settle();
        int open = 0;
        for (QDockWidget* d : window->findChildren<QDockWidget*>())
            open += d->isVisible();
        QVERIFY2(open > 0, name);
        check(QStringLiteral("dock %1 open").arg(QLatin1String(name)), nullptr, true);
        toggle();
        settle();
    }

    // Each drop-down menu of a visible button.
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
        if (!b->isVisible() || !b->menu())
            continue;
        QMenu* menu = b->menu();
        menu->popup(b->mapToGlobal(QPoint(0, b->height())));
        QTest::qWait(20);
        settle();
        check(QStringLiteral("menu of %1").arg(nameOf(b)), menu, false);
        menu->hide();
        settle();
    }

    // Options, each page and each tab of it; About.
    if (!dialogs) {
        reportFaults(faults);
        return;
    }
    tarvOptions* options = window->optionsDialog();
    QVERIFY(options);
    options->show();
    auto* list = options->findChild<QListWidget*>();
    auto* stack = options->findChild<QStackedWidget*>();
    QVERIFY(list && stack);
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->isHidden())
            continue;
        list->setCurrentRow(row);
        settle();
        QWidget* page = stack->currentWidget();
        QList<QTabWidget*> tabs = page->findChildren<QTabWidget*>();
        const QString title = list->item(row)->text();
        if (tabs.isEmpty()) {
            check(QStringLiteral("Options %1").arg(title), options, false);
            continue;
        }
        QTabWidget* t = tabs.first();
        for (int i = 0; i < t->count(); ++i) {
            t->setCurrentIndex(i);
            settle();
            check(QStringLiteral("Options %1 %2").arg(title, t->tabText(i)), options, false);
        }
    }
    options->hide();
    auto* aboutButton = window->findChild<QPushButton*>(QStringLiteral("ButtonAbout"));
    QVERIFY(aboutButton);
    aboutButton->click();
    settle();
    QDialog* about = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("About"))
            about = qobject_cast<QDialog*>(w);
    QVERIFY(about);
    check(QStringLiteral("About"), about, false);
    about->hide();

    reportFaults(faults);
}

QTEST_MAIN(tst_main_window_whole)
#include "tst_main_window_whole.moc"
