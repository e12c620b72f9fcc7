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
//
// Beside it, what a user meets on other screens and from the keyboard: the
// second receiver off, below, beside and in a window of its own on screens
// of 1280 x 1000 and 1920 x 1080 (in the window's own pixels) at scale
// factor 1 and 2, each on a virtual screen of its own in a child run of this
// program; the mode buttons in their place in every mode; Escape and Return
// in Options; the panorama's texts at scale factor 1.5 and 2; the names of
// the shortcuts and the units as they are written.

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
#include <QActionGroup>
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
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QSplitterHandle>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTranslator>
#include <QGroupBox>
#include <QToolButton>
#include <QWidgetAction>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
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

    // With texts that are not the ones a combo box was first shown with: the
    // chosen item's text whole in its field.
    bool combos = false;

    void combo(QComboBox* c)
    {
        if (c->isEditable() || c->currentText().isEmpty())
            return;
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.currentText = c->currentText();
        opt.currentIcon = c->itemIcon(c->currentIndex());
        opt.iconSize = c->iconSize();
        QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        if (!opt.currentIcon.isNull())
            field.setLeft(field.left() + opt.iconSize.width() + 4);
        const int need = c->fontMetrics().horizontalAdvance(c->currentText());
        if (field.width() < need)
            add(QStringLiteral("%1 item \"%2\" needs %3, shows %4").arg(describe(c), c->currentText()).arg(need).arg(field.width()));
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
                else if (auto* c = qobject_cast<QComboBox*>(a); c && combos)
                    combo(c);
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

// The second receiver's places: off, and the three entries of its menu.
constexpr int Rx2Off = -1;
const char* viewName(int view)
{
    switch (view) {
    case Rx2Off:
        return "RX2 off";
    case 0:
        return "Vertical";
    case 1:
        return "Horizontal";
    default:
        return "Window";
    }
}

// The least height of a panorama's spectrum above its axis.
constexpr int LeastSpectrum = 60;

// The edit distance of two words, case aside.
int distance(const QString& a, const QString& b)
{
    const QString x = a.toLower();
    const QString y = b.toLower();
    QVector<int> row(y.size() + 1);
    for (int j = 0; j <= y.size(); ++j)
        row[j] = j;
    for (int i = 1; i <= x.size(); ++i) {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= y.size(); ++j) {
            const int up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[y.size()];
}

// The faults of the words of one text: a unit in the wrong case ("KHz"),
// a word that is nearly, but not quite, one the program writes (a
// misspelling), a filter's width written "1.8K" without its unit, a raised
// letter for the degree sign.
QStringList wordFaults(const QString& where, const QString& shown, bool width)
{
    static const QStringList units = {QStringLiteral("kHz"), QStringLiteral("MHz"), QStringLiteral("\u00b0C")};
    static const QStringList words = {QStringLiteral("Frequency"), QStringLiteral("Backspace")};
    static const QRegularExpression split(QStringLiteral("[\\s,:;()/]+"));
    static const QRegularExpression bareKilo(QStringLiteral("^\\d+(\\.\\d+)?K$"));
    QString text = shown;
    if (Qt::mightBeRichText(text)) {
        if (text.contains(QLatin1String("vertical-align:super")) && text.contains(QLatin1String("C")))
            return {QStringLiteral("%1: a raised letter for the degree sign in \"%2\"").arg(where, text.left(60))};
        QTextDocument doc;
        doc.setHtml(text);
        text = doc.toPlainText();
    }
    QStringList faults;
    for (QString word : text.split(split, Qt::SkipEmptyParts)) {
        while (word.endsWith('.'))
            word.chop(1);
        if (width && bareKilo.match(word).hasMatch())
            faults << QStringLiteral("%1: \"%2\" without its unit kHz").arg(where, word);
        for (const QString& unit : units)
            if (word != unit && word.compare(unit, Qt::CaseInsensitive) == 0)
                faults << QStringLiteral("%1: \"%2\" for \"%3\"").arg(where, word, unit);
        for (const QString& right : words) {
            const int d = distance(word, right);
            if (d > 0 && d <= 2 && word.size() >= right.size() - 2)
                faults << QStringLiteral("%1: \"%2\" for \"%3\"").arg(where, word, right);
        }
    }
    return faults;
}

// Waits, with a bound that holds under the sanitizers on loaded cores, for
// every shown panorama to have its OpenGL view.
bool panoramasReady(tarvMainWindow* window)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
        bool ready = true;
        for (tarvReceiverWindow* rx : window->receiverWindows())
            if (rx->isVisible() && rx->panorama() && !rx->panorama()->isValid())
                ready = false;
        if (ready)
            return true;
        QTest::qWait(50);
    }
    return false;
}

// The rows above a receiver's frequency strip and panorama, and the strip
// of DSP switches below it: each as high as its controls need at its width
// (a row pressed lower cuts its buttons off at top and bottom, while the
// panorama below could give the room), each control inside its row and not
// lower than it asks to be.
void toolRowFaults(tarvReceiverWindow* rx, const QString& state, const std::function<void(const QString&)>& fault)
{
    const QString which = QStringLiteral("%1: RX%2").arg(state).arg(rx->trx() + 1);
    int rows = 0;
    for (const char* name : {"WidgetManageTools", "WidgetBandModeTools", "WidgetSecondaryTools"}) {
        auto* row = rx->findChild<QWidget*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
        if (!row || !row->isVisible())
            continue;
        ++rows;
        int need = qMax(row->minimumHeight(), row->minimumSizeHint().height());
        if (QLayout* layout = row->layout(); layout && layout->hasHeightForWidth())
            need = qMax(need, layout->totalHeightForWidth(row->width()));
        if (row->height() < need)
            fault(QStringLiteral("%1: row %2 %3 px high, its controls need %4")
                      .arg(which, QLatin1String(name))
                      .arg(row->height())
                      .arg(need));
        for (QWidget* w : row->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(rx) || w->size().isEmpty() || innerPart(w))
                continue;
            const QWidget* menuOf = w;
            while (menuOf && menuOf != row && !menuOf->isWindow())
                menuOf = menuOf->parentWidget();
            if (menuOf != row)
                continue; // in a menu of the row's, a window of its own
            const QRect place(w->mapTo(row, QPoint(0, 0)), w->size());
            if (!row->rect().contains(place))
                fault(QStringLiteral("%1: %2 cut off by its row %3 (%4x%5)")
                          .arg(which, describe(w), QLatin1String(name))
                          .arg(row->width())
                          .arg(row->height()));
            if (qobject_cast<QAbstractButton*>(w) && w->height() < w->sizeHint().height())
                fault(QStringLiteral("%1: %2 lower than its %3 px").arg(which, describe(w)).arg(w->sizeHint().height()));
        }
    }
    if (rows < 3)
        fault(QStringLiteral("%1: only %2 of its 3 tool rows found").arg(which).arg(rows));
}

void startFresh()
{
    Tarvos2::initArguments({QCoreApplication::applicationFilePath()});
    QDir(Common::settingsPath()).removeRecursively();
    QDir().mkpath(Common::settingsPath());
    Tarvos2::initFonts();
    StyleSheetControl::instance()->holdSheet();
}

void report(const char* kind, const QString& text)
{
    std::printf("%s %s\n", kind, text.toUtf8().constData());
    std::fflush(stdout);
}

// The child run: the window as the program opens it on this process's
// screen, the second receiver in each place in turn, in a sideband mode and
// in WFM. It prints a line for each fault ("FAULT view|text"), the height of
// the panorama's frequency labels in the screen's pixels ("LABEL n") and
// "DONE view" after each place.
int screenChild()
{
    startFresh();
    auto window = std::make_unique<tarvMainWindow>(nullptr);
    StyleSheetControl::instance()->reapplyStyle();
    window->show();
    QTest::qWait(300);
    settle();
    auto* rx2 = window->findChild<QPushButton*>(QStringLiteral("ButtonRx2Enabled"));
    auto* group = window->findChild<QActionGroup*>(QStringLiteral("GroupRx2"));
    if (!rx2 || !group || group->actions().size() < 3 || window->receiverWindows().size() < 2) {
        report("FAULT", QStringLiteral("all|no second receiver to place"));
        return 1;
    }
    bool labelTold = false;
    for (int view : {Rx2Off, 0, 1, 2}) {
        const QString name = QString::fromLatin1(viewName(view));
        auto fault = [&](const QString& text) { report("FAULT", name + QLatin1Char('|') + text); };
        if (view == Rx2Off) {
            rx2->setChecked(false);
        } else {
            group->actions().at(view)->trigger();
            rx2->setChecked(true);
        }
        settle();
        if (!panoramasReady(window.get()))
            fault(QStringLiteral("a panorama has no OpenGL view after 60 s"));
        QTest::qWait(300);
        settle();
        // As the place shows them, before a change of mode lays them out
        // again.
        for (tarvReceiverWindow* rx : window->receiverWindows())
            if (rx->isVisible())
                toolRowFaults(rx, QStringLiteral("as shown"), fault);
        for (Mode mode : {Mode::USB, Mode::WFM}) {
            for (tarvReceiverWindow* rx : window->receiverWindows())
                rx->modulationWidget()->setModulation(mode);
            QTest::qWait(100);
            settle();
            const QString state = QLatin1String(mode == Mode::USB ? "USB" : "WFM");
            const QString shots = qEnvironmentVariable("TARVOS_SHOTS_DIR");
            if (!shots.isEmpty())
                QGuiApplication::primaryScreen()->grabWindow(0).save(
                    QStringLiteral("%1/screen-%2-%3-%4.png")
                        .arg(shots, qEnvironmentVariable("TARVOS_WHOLE_SCREEN_NAME"), QString(name).replace(' ', '-'), state));
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (!top->isVisible() || top->windowType() == Qt::Popup || top->windowType() == Qt::ToolTip ||
                    top->windowType() == Qt::Desktop)
                    continue;
                const QRect room = top->screen()->availableGeometry();
                const QRect frame = top->frameGeometry();
                if (!room.contains(frame))
                    fault(QStringLiteral("%1: window %2 %3x%4+%5+%6 outside the screen's %7x%8+%9+%10")
                              .arg(state, nameOf(top))
                              .arg(frame.width())
                              .arg(frame.height())
                              .arg(frame.x())
                              .arg(frame.y())
                              .arg(room.width())
                              .arg(room.height())
                              .arg(room.x())
                              .arg(room.y()));
            }
            for (tarvReceiverWindow* rx : window->receiverWindows()) {
                Panorama* pan = rx->panorama();
                if (!rx->isVisible() || !pan || !pan->isVisible())
                    continue;
                toolRowFaults(rx, state, fault);
                pan->grabFramebuffer();
                const QString which = QStringLiteral("%1: panorama of RX%2").arg(state).arg(rx->trx() + 1);
                const int spectrum = pan->spectrumHeight();
                if (spectrum < LeastSpectrum)
                    fault(QStringLiteral("%1 only %2 px high").arg(which).arg(spectrum));
                const QRect room(0, 0, pan->width(), qMax(0, spectrum));
                auto inside = [&](const QString& what, const QRect& r) {
                    if (!r.isEmpty() && !room.contains(r))
                        fault(QStringLiteral("%1: %2 %3x%4+%5+%6 outside the spectrum %7x%8")
                                  .arg(which, what)
                                  .arg(r.width())
                                  .arg(r.height())
                                  .arg(r.x())
                                  .arg(r.y())
                                  .arg(room.width())
                                  .arg(room.height()));
                };
                for (int channel = 0; channel < 2; ++channel)
                    inside(QStringLiteral("S-meter scale"), pan->labelBlock(channel).smeter);
                for (const QRect& r : pan->bandLabelRects())
                    inside(QStringLiteral("band label"), r);
                inside(QStringLiteral("\"Mono\""), pan->wfmTagRect());
                if (mode == Mode::USB && spectrum >= LeastSpectrum && pan->labelBlock(0).smeter.isEmpty())
                    fault(QStringLiteral("%1 without its S-meter (%2 px high)").arg(which).arg(spectrum));
                if (mode == Mode::WFM && spectrum >= LeastSpectrum && pan->wfmTagRect().isEmpty())
                    fault(QStringLiteral("%1 without \"Mono\" (%2 px high)").arg(which).arg(spectrum));
                if (!labelTold && mode == Mode::USB && !pan->gridLabelRects().isEmpty()) {
                    int height = 0;
                    for (const QRect& r : pan->gridLabelRects())
                        height = qMax(height, r.height());
                    report("LABEL", QString::number(qRound(height * pan->devicePixelRatioF())));
                    labelTold = true;
                }
            }
        }
        report("DONE", name);
    }
    std::fflush(stdout);
    std::_Exit(0);
}

} // namespace

namespace {

// A translation a third longer than the English (35 % more letters), its
// letters marked so that every translated text differs from the English:
// what a long language does to the layouts. Rich texts, placeholders and
// mnemonics are left as they are.
class LongTranslation : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char*, const char* source, const char* = nullptr, int = -1) const override
    {
        const QString text = QString::fromUtf8(source ? source : "");
        if (text.trimmed().isEmpty() || Qt::mightBeRichText(text))
            return QString();
        QString out;
        for (const QChar c : text) {
            static const QString plain = QStringLiteral("aeiouAEIOU");
            static const QString marked = QStringLiteral("\u00e1\u00e9\u00ed\u00f3\u00fa\u00c1\u00c9\u00cd\u00d3\u00da");
            const int i = plain.indexOf(c);
            out += i >= 0 ? marked.at(i) : c;
        }
        int letters = 0;
        for (const QChar c : text)
            letters += c.isLetter();
        if (letters == 0)
            return QString();
        const int more = qCeil(letters * 0.35);
        // Inside the text, before a closing colon, so that it reads as one.
        const int at = out.endsWith(':') ? out.size() - 1 : out.size();
        return out.insert(at, QString(more, QChar(0x00f1)));
    }
};

// The texts a page or a row shows a user: labels, buttons, group titles,
// tab names.
QStringList shownTexts(QWidget* top)
{
    QStringList texts;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            texts << b->text();
        else if (auto* l = qobject_cast<QLabel*>(w))
            texts << l->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            texts << g->title();
        else if (auto* t = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < t->count(); ++i)
                texts << t->tabText(i);
        texts << w->toolTip();
    }
    texts.removeAll(QString());
    return texts;
}

} // namespace

class tst_main_window_whole : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void everythingWhole_data();
    void everythingWhole();
    void screensAndKeys_data();
    void screensAndKeys();

private:
    // The child run's lines for a screen (in the window's pixels) and
    // scale factor, run once and kept for the rows that share them.
    QStringList screenRun(const QSize& screen, double scale);
    QHash<QString, QStringList> m_screenRuns;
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

QStringList tst_main_window_whole::screenRun(const QSize& screen, double scale)
{
    const QString key = QStringLiteral("%1x%2@%3").arg(screen.width()).arg(screen.height()).arg(scale);
    if (m_screenRuns.contains(key))
        return m_screenRuns.value(key);
    // A home of its own, so that the run starts from the first-start
    // settings and leaves this process's alone.
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARVOS_WHOLE_SCREEN_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
    env.insert(QStringLiteral("TARVOS_WHOLE_SCREEN_NAME"), key);
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.remove(QStringLiteral("DISPLAY"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QSize pixels = screen * scale;
    child.start(QStringLiteral("xvfb-run"),
                {QStringLiteral("-a"), QStringLiteral("-s"),
                 QStringLiteral("-screen 0 %1x%2x24").arg(pixels.width()).arg(pixels.height()),
                 QCoreApplication::applicationFilePath()});
    QStringList lines;
    // Until it has gone through the four places, with a bound for the
    // sanitized program on two loaded cores.
    if (!child.waitForFinished(900000)) {
        child.kill();
        child.waitForFinished();
        lines << QStringLiteral("FAULT all|the run on %1 did not end in 15 minutes").arg(key);
    }
    lines << QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    m_screenRuns.insert(key, lines);
    return lines;
}

void tst_main_window_whole::screensAndKeys_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("view");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<double>("scale");
    for (const QSize& screen : {QSize(1280, 1000), QSize(1920, 1080)})
        for (double scale : {1.0, 2.0})
            for (int view : {Rx2Off, 0, 1, 2})
                QTest::addRow("%s, %dx%d, scale %g", viewName(view), screen.width(), screen.height(), scale)
                    << QStringLiteral("screen") << view << screen << scale;
    QTest::newRow("mode buttons in every mode") << QStringLiteral("modes") << 0 << QSize() << 1.0;
    QTest::newRow("Escape closes Options") << QStringLiteral("escape") << 0 << QSize() << 1.0;
    QTest::newRow("Return closes Options") << QStringLiteral("return") << 0 << QSize() << 1.0;
    for (double scale : {1.5, 2.0})
        QTest::addRow("panorama labels at scale %g", scale) << QStringLiteral("labels") << 0 << QSize(1280, 1000) << scale;
    QTest::newRow("words of shortcuts and units") << QStringLiteral("words") << 0 << QSize() << 1.0;
    // Last: the language changes under the window.
    QTest::newRow("every page retranslated") << QStringLiteral("language") << 0 << QSize() << 1.0;
    QTest::newRow("long translation whole") << QStringLiteral("long texts") << 0 << QSize() << 1.0;
}

void tst_main_window_whole::screensAndKeys()
{
    QFETCH(QString, kind);
    QFETCH(int, view);
    QFETCH(QSize, screen);
    QFETCH(double, scale);

    if (kind == QLatin1String("screen")) {
        const QStringList lines = screenRun(screen, scale);
        const QString name = QString::fromLatin1(viewName(view));
        QStringList faults;
        for (const QString& line : lines)
            if (line.startsWith(QLatin1String("FAULT ")) &&
                (line.mid(6).startsWith(name + '|') || line.mid(6).startsWith(QLatin1String("all|"))))
                faults << line.mid(6);
        QVERIFY2(lines.contains(QStringLiteral("DONE ") + name) || !faults.isEmpty(),
                 qPrintable(QStringLiteral("the run ended before %1: %2").arg(name, lines.join(QLatin1String(" / ")))));
        reportFaults(faults);
        return;
    }
    if (kind == QLatin1String("labels")) {
        auto labelOf = [&](double s) {
            for (const QString& line : screenRun(screen, s))
                if (line.startsWith(QLatin1String("LABEL ")))
                    return line.mid(6).toInt();
            return 0;
        };
        const int at1 = labelOf(1.0);
        const int atScale = labelOf(scale);
        QVERIFY2(at1 > 0 && atScale > 0, "no frequency label drawn");
        // A little under the factor: the heights are whole pixels.
        const double least = scale - 0.1;
        QVERIFY2(atScale >= least * at1, qPrintable(QStringLiteral("labels %1 px high at scale %2, %3 px at 1")
                                                        .arg(atScale)
                                                        .arg(scale)
                                                        .arg(at1)));
        return;
    }

    std::unique_ptr<tarvMainWindow>& window = m_window;
    if (!window)
        window = start();
    tarvReceiverWindow* rx = window->receiverWindows().first();

    if (kind == QLatin1String("modes")) {
        // The place of every mode button, in the window, in every mode: a
        // click where a button was lands on it in the next mode too.
        QList<QAbstractButton*> buttons = rx->modulationWidget()->findChildren<QAbstractButton*>();
        QVERIFY(buttons.size() >= 11);
        auto places = [&]() {
            QStringList out;
            for (QAbstractButton* b : buttons)
                out << QStringLiteral("%1@%2,%3")
                           .arg(b->objectName())
                           .arg(b->mapTo(window.get(), QPoint(0, 0)).x())
                           .arg(b->mapTo(window.get(), QPoint(0, 0)).y());
            return out;
        };
        rx->modulationWidget()->setModulation(Mode::USB);
        QTest::qWait(100);
        settle();
        const QStringList first = places();
        QStringList faults;
        for (Mode m : {Mode::AM, Mode::SAM, Mode::DSB, Mode::LSB, Mode::USB, Mode::CW, Mode::NFM, Mode::DIGL,
                       Mode::DIGU, Mode::WFM, Mode::DRM, Mode::USB}) {
            rx->modulationWidget()->setModulation(m);
            QTest::qWait(50);
            settle();
            const QStringList now = places();
            for (int i = 0; i < now.size(); ++i)
                if (now.at(i) != first.at(i))
                    faults << QStringLiteral("mode %1: %2, in USB %3").arg(int(m)).arg(now.at(i), first.at(i));
        }
        reportFaults(faults);
        return;
    }
    if (kind == QLatin1String("escape") || kind == QLatin1String("return")) {
        tarvOptions* options = window->optionsDialog();
        QVERIFY(options);
        options->show();
        options->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(options));
        // From the page list, where the keyboard is when Options opens.
        auto* list = options->findChild<QListWidget*>();
        QVERIFY(list);
        list->setFocus();
        settle();
        QTest::keyClick(list, kind == QLatin1String("escape") ? Qt::Key_Escape : Qt::Key_Return);
        settle();
        const bool open = options->isVisible();
        options->hide();
        QVERIFY2(!open, qPrintable(QStringLiteral("Options still open after %1").arg(kind)));
        return;
    }
    if (kind == QLatin1String("words")) {
        // Every text the window, its receivers, the keypad and Options have
        // (hidden ones included), every name of the shortcut table and
        // every tool tip.
        QStringList faults;
        QList<QWidget*> tops = {window.get(), window->optionsDialog()};
        for (QWidget* top : QApplication::topLevelWidgets())
            if (!tops.contains(top))
                tops << top;
        QSet<QString> seen;
        auto add = [&](const QString& where, const QString& text) {
            const bool width = where.startsWith(QLatin1String("ReceiverWindowButtonFilter"));
            const QString key = (width ? QStringLiteral("width ") : QString()) + text;
            if (text.isEmpty() || seen.contains(key))
                return;
            seen << key;
            faults << wordFaults(where, text, width);
        };
        for (QWidget* top : tops) {
            QList<QWidget*> all = top->findChildren<QWidget*>();
            all << top;
            for (QWidget* w : qAsConst(all)) {
                if (auto* b = qobject_cast<QAbstractButton*>(w))
                    add(nameOf(b), b->text());
                if (auto* l = qobject_cast<QLabel*>(w))
                    add(nameOf(l), l->text());
                if (auto* c = qobject_cast<QComboBox*>(w))
                    for (int i = 0; i < c->count(); ++i)
                        add(nameOf(c), c->itemText(i));
                if (auto* t = qobject_cast<QTableWidget*>(w))
                    for (int r = 0; r < t->rowCount(); ++r)
                        if (QTableWidgetItem* item = t->item(r, 0))
                            add(nameOf(t), item->text());
                add(nameOf(w) + QStringLiteral(" tool tip"), w->toolTip());
            }
        }
        // The checks reach the texts they are meant for.
        QVERIFY2(seen.contains(QStringLiteral("Zoom In")), "the shortcut table's names were not read");
        QVERIFY2(seen.contains(QStringLiteral("width 2.7 kHz")), "the filter buttons were not read");
        reportFaults(faults);
        return;
    }
    if (kind == QLatin1String("language") || kind == QLatin1String("long texts")) {
        // The pages of Options and the mode buttons, before and after a
        // longer language comes in (as a switch in Options brings one).
        tarvOptions* options = window->optionsDialog();
        auto* list = options->findChild<QListWidget*>();
        auto* stack = options->findChild<QStackedWidget*>();
        QVERIFY(list && stack);
        QList<QPair<QString, QWidget*>> parts;
        for (int row = 0; row < list->count(); ++row)
            if (!list->item(row)->isHidden())
                parts << qMakePair(QStringLiteral("Options %1").arg(row), stack->widget(row));
        parts << qMakePair(QStringLiteral("mode buttons"), static_cast<QWidget*>(rx->modulationWidget()));
        // The line-out channels inside the Sound card page, and the names
        // of their tabs.
        const QList<QWidget*> lineOut = options->findChildren<QWidget*>(QStringLiteral("LineOutChannelOptions"));
        for (int i = 0; i < lineOut.size(); ++i)
            parts << qMakePair(QStringLiteral("line out channel %1").arg(i + 1), lineOut.at(i));
        if (auto* manager = options->findChild<QWidget*>(QStringLiteral("LineOutManagerOptions")))
            if (auto* tabs = manager->findChild<QTabWidget*>(QStringLiteral("tabWidget")); tabs && tabs->count() > 0)
                parts << qMakePair(QStringLiteral("line out tabs"), static_cast<QWidget*>(tabs));
        // A tab widget's part is the names of its tabs.
        const auto textsOf = [](QWidget* w) {
            QStringList texts;
            if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
                for (int i = 0; i < tabs->count(); ++i)
                    texts << tabs->tabText(i);
                return texts;
            }
            return shownTexts(w);
        };
        QHash<QString, QStringList> english;
        for (const auto& part : parts)
            english.insert(part.first, textsOf(part.second));
        // Each page and tab of Options shown in turn.
        const auto eachPage = [&](const std::function<void(int, int)>& check) {
            options->show();
            for (int row = 0; row < list->count(); ++row) {
                if (list->item(row)->isHidden())
                    continue;
                list->setCurrentRow(row);
                settle();
                QList<QTabWidget*> tabs = stack->currentWidget()->findChildren<QTabWidget*>();
                const int tabCount = tabs.isEmpty() ? 1 : tabs.first()->count();
                for (int i = 0; i < tabCount; ++i) {
                    if (!tabs.isEmpty()) {
                        tabs.first()->setCurrentIndex(i);
                        settle();
                    }
                    check(row, i);
                }
            }
            options->hide();
            settle();
        };
        // The pages as a user has seen them before the switch, in English
        // (a drop-down list takes its width from the texts it first shows).
        if (kind == QLatin1String("long texts"))
            eachPage([](int, int) {});
        LongTranslation longer;
        QCoreApplication::installTranslator(&longer);
        struct Remove
        {
            LongTranslation* t;
            ~Remove()
            {
                QCoreApplication::removeTranslator(t);
                settle();
            }
        } remove{&longer};
        settle();
        QStringList faults;
        if (kind == QLatin1String("language")) {
            for (const auto& part : parts) {
                const QStringList before = english.value(part.first);
                const QStringList after = textsOf(part.second);
                int changed = 0;
                for (const QString& t : after)
                    changed += !before.contains(t);
                if (!before.isEmpty() && changed == 0)
                    faults << QStringLiteral("%1: none of its %2 texts (\"%3\", ...) changed")
                                  .arg(part.first)
                                  .arg(before.size())
                                  .arg(before.value(0));
            }
            reportFaults(faults);
            return;
        }
        // Each page shown, with the longer texts: every label, button and
        // chosen item of a drop-down list shows its text whole.
        eachPage([&](int row, int i) {
            Walk walk;
            walk.combos = true;
            walk.widgets(options);
            for (const QString& f : qAsConst(walk.faults))
                if (!faults.contains(f))
                    faults << QStringLiteral("page %1 tab %2: %3").arg(row).arg(i).arg(f);
            shoot(options, QStringLiteral("long-page-%1-%2").arg(row).arg(i));
        });
        Walk walk;
        walk.combos = true;
        walk.widgets(window.get());
        for (const QString& f : qAsConst(walk.faults))
            faults << QStringLiteral("main window: %1").arg(f);
        shoot(window.get(), QStringLiteral("long-main-window"));
        reportFaults(faults);
        return;
    }
    QFAIL(qPrintable(QStringLiteral("unknown row kind %1").arg(kind)));
}

int main(int argc, char** argv)
{
    // As the program sets it: no scaling of Qt's own but the scale factor.
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    if (qEnvironmentVariableIsSet("TARVOS_WHOLE_SCREEN_CHILD"))
        return screenChild();
    tst_main_window_whole test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_main_window_whole.moc"
