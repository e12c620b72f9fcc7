// The transceiver window's tool rows as a user meets them: the window at the
// program's first-start width (860 x 800) under the program's own style
// sheet and faces, in every mode the device offers and at its first and its
// highest sample rate, then made narrower, wider and brought back. Every
// control of the rows shows whole (a button its whole text at its full
// height, a slider its handle), no control lies over another and each lies
// inside the rows' widget. With TARVOS_SHOTS_DIR set it also saves a picture
// of the rows in every mode at both rates.

#include "AmateurBands.h"
#include "DeviceManagerAbstract.h"
#include "FunctionsKalyx2.h"
#include "ManagerLoader.h"
#include "ModulationWidget.h"
#include "BandWidget.h"
#include "StyleSheetControl.h"
#include "Tarvos2.h"
#include "tarvCommand.h"
#include "tarvOptions.h"
#include "tarvReceiverWindow.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QSlider>
#include <QStyleOptionButton>
#include <QtTest>

#include <memory>

using Mode = DeviceFunctionsAbstract::Mode;

namespace {

constexpr int Band20 = 5;
constexpr int FirstWidth = 860; // the program's first-start width of a transceiver window
constexpr int FirstHeight = 800;

// The window as the main window holds it: built, adapted to the device, the
// sheet put in force afterwards as start-up does, then shown at the
// first-start size with that width as its least.
struct Host
{
    tarvCommand bus{false, false};
    ManagerLoader loader;
    tarvOptions options{&bus, false};
    FunctionsKalyx2 device{AmateurBands::fourteen()};
    std::unique_ptr<tarvReceiverWindow> window;

    explicit Host(bool showNow = true)
    {
        loader.getManager()->setTranceivers(2);
        window = std::make_unique<tarvReceiverWindow>(&device, &bus, &options, &loader, 0u);
        window->reinitGui(&device);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        StyleSheetControl::instance()->reapplyStyle();
        if (!showNow)
            return;
        window->setMinimumWidth(FirstWidth);
        window->move(0, 0);
        window->resize(FirstWidth, FirstHeight);
        window->show();
    }
    tarvReceiverWindow& w() { return *window; }
    QWidget* rows() { return window->findChild<QWidget*>(QStringLiteral("WidgetManageTools")); }

    // The rate as the options dialog sets it: the device takes it, and the
    // main window hands it on and pushes the state again.
    void setSampleRate(double hz)
    {
        const int index = device.sampleRates().indexOf(hz);
        QVERIFY2(index >= 0, qPrintable(QString::number(hz)));
        QVERIFY(device.setSampleRateIndex(index, false));
        window->setSampleRate(hz);
        window->setStart();
    }
    // A click on a band button and on a mode button.
    void setBand(int index) { window->bandWidget()->clickBand(index); }
    void setMode(Mode mode) { window->modulationWidget()->setModulation(mode); }
};

QString describe(const QWidget* w)
{
    QString text;
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    else if (auto* l = qobject_cast<const QLabel*>(w))
        text = l->text();
    const QRect g = w->geometry();
    return QStringLiteral("%1 \"%2\" %3x%4+%5+%6")
        .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName(), text)
        .arg(g.width())
        .arg(g.height())
        .arg(g.x())
        .arg(g.y());
}

// The controls the rows show: visible widgets placed by the rows' layouts
// (a composite such as the mode panel counts as one).
QList<QWidget*> shownControls(QWidget* rows)
{
    QList<QWidget*> shown;
    std::function<void(QLayout*)> walk = [&](QLayout* layout) {
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            if (QWidget* w = item->widget()) {
                if (w->isVisibleTo(rows))
                    shown << w;
            } else if (QLayout* inner = item->layout()) {
                walk(inner);
            }
        }
    };
    walk(rows->layout());
    return shown;
}

// What a control needs to show whole: a button its text and icon inside
// the style's margins (its size hint under the sheet), any other control at
// least the height it asks for and no less than its least size.
QStringList clipped(QWidget* w)
{
    QStringList faults;
    const QSize size = w->size();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        const QSize need = b->sizeHint();
        if (size.width() < need.width() || size.height() < need.height())
            faults << QStringLiteral("%1 needs %2x%3").arg(describe(w)).arg(need.width()).arg(need.height());
        if (!b->text().isEmpty()) {
            const int text = b->fontMetrics().horizontalAdvance(b->text());
            if (size.width() < text)
                faults << QStringLiteral("%1 narrower than its text (%2)").arg(describe(w)).arg(text);
        }
        return faults;
    }
    const QSize least = w->minimumSizeHint().isValid() ? w->minimumSizeHint() : w->sizeHint();
    const int height = qMax(least.height(), qobject_cast<QSlider*>(w) || qobject_cast<QLabel*>(w)
                                                ? w->sizeHint().height()
                                                : 0);
    if (size.height() < height || size.width() < least.width())
        faults << QStringLiteral("%1 needs %2x%3").arg(describe(w)).arg(least.width()).arg(height);
    return faults;
}

// Every shown control whole, inside the rows' widget and clear of the
// others; the rows' widget itself inside the window.
QStringList faultsOf(Host& h)
{
    QStringList faults;
    QWidget* rows = h.rows();
    const QList<QWidget*> controls = shownControls(rows);
    if (controls.isEmpty())
        faults << QStringLiteral("no controls shown");
    if (!h.w().rect().contains(rows->geometry()))
        faults << QStringLiteral("rows %1 outside the window").arg(describe(rows));
    for (int i = 0; i < controls.size(); ++i) {
        QWidget* a = controls.at(i);
        faults << clipped(a);
        const QRect inRows = QRect(a->mapTo(rows, QPoint(0, 0)), a->size());
        if (!rows->rect().contains(inRows))
            faults << QStringLiteral("%1 outside the rows (%2x%3)").arg(describe(a)).arg(rows->width()).arg(rows->height());
        for (int j = i + 1; j < controls.size(); ++j) {
            QWidget* b = controls.at(j);
            const QRect other = QRect(b->mapTo(rows, QPoint(0, 0)), b->size());
            if (inRows.intersects(other))
                faults << QStringLiteral("%1 over %2").arg(describe(a), describe(b));
        }
    }
    return faults;
}

// Lets the layouts settle: the posted layout requests, and the style's
// follow-up (StyleSheetControl updates the controls 200 ms after a sheet).
void settle(QWidget* w)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (w->layout())
        w->layout()->activate();
}

} // namespace

class tst_receiver_window_toolrows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void rowsWhole_data();
    void rowsWhole();
    void rowsWholeShownLater();
};

void tst_receiver_window_toolrows::initTestCase()
{
    // The program's faces, the sheet held back until the window is built.
    Tarvos2::initFonts();
    StyleSheetControl::instance()->holdSheet();
}

void tst_receiver_window_toolrows::rowsWhole_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("rate");
    const std::pair<const char*, Mode> modes[] = {
        {"AM", Mode::AM},     {"SAM", Mode::SAM},   {"DSB", Mode::DSB}, {"LSB", Mode::LSB},
        {"USB", Mode::USB},   {"CW", Mode::CW},     {"NFM", Mode::NFM}, {"DIGL", Mode::DIGL},
        {"DIGU", Mode::DIGU}, {"WFM", Mode::WFM},   {"DRM", Mode::DRM},
    };
    for (const auto& [name, m] : modes)
        for (double rate : {39062.5, 312500.0})
            QTest::addRow("%s %g Hz", name, rate) << int(m) << rate;
}

void tst_receiver_window_toolrows::rowsWhole()
{
    QFETCH(int, mode);
    QFETCH(double, rate);

    Host h;
    QVERIFY(QTest::qWaitForWindowExposed(&h.w()));
    // The modes the device offers hold the row's.
    bool offered = false;
    for (const DeviceFunctionsAbstract::ModeItem& m : h.device.listModes())
        offered = offered || m.mode == mode;
    QVERIFY(offered);

    h.setSampleRate(rate);
    h.setBand(Band20);
    h.setMode(Mode(mode));
    QTest::qWait(300); // the sheet's follow-up of the controls
    settle(&h.w());
    QCOMPARE(h.w().bandWidget()->band(), Band20);
    QCOMPARE(int(h.w().modulationWidget()->modulation()), mode);
    QCOMPARE(h.w().size(), QSize(FirstWidth, FirstHeight));
    QStringList faults = faultsOf(h);
    // With TARVOS_SHOTS_DIR set, the rows as the window shows them at the
    // first-start size, to be looked at.
    const QString shots = qEnvironmentVariable("TARVOS_SHOTS_DIR");
    if (!shots.isEmpty()) {
        const QString file = QStringLiteral("%1/toolrows-%2.png").arg(shots, QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
        QVERIFY2(h.rows()->grab().save(file), qPrintable(file));
    }
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("at first: ") + faults.join(QStringLiteral("; "))));

    // Another mode and back: the rows come back whole.
    h.setMode(mode == Mode::CW ? Mode::USB : Mode::CW);
    settle(&h.w());
    h.setMode(Mode(mode));
    settle(&h.w());
    faults = faultsOf(h);
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("back in the mode: ") + faults.join(QStringLiteral("; "))));

    // Narrower than the least width is refused; wider, and back.
    for (const QSize size : {QSize(700, 600), QSize(1400, 900), QSize(2000, 1000), QSize(FirstWidth, FirstHeight)}) {
        h.w().resize(size);
        settle(&h.w());
        QCOMPARE(h.w().width(), qMax(size.width(), FirstWidth));
        faults = faultsOf(h);
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("at %1x%2: ").arg(size.width()).arg(size.height()) +
                                              faults.join(QStringLiteral("; "))));
    }
}

// The second receiver's window as the main window keeps it until it is
// asked for: built and adapted to the device, then laid out while hidden at
// a window's first size, narrower than the splitter gives it (its rows
// wrapped, higher), and shown at the first-start width only later. The rows
// are whole as it shows them.
void tst_receiver_window_toolrows::rowsWholeShownLater()
{
    Host h(false);
    h.setMode(Mode::LSB);
    QTest::qWait(300); // the sheet's follow-up of the controls
    settle(&h.w());
    QVERIFY(!h.w().isVisible());
    const int hiddenHeight = h.rows()->height();
    h.w().setMinimumWidth(FirstWidth);
    h.w().move(0, 0);
    h.w().resize(FirstWidth, FirstHeight);
    h.w().show();
    QVERIFY(QTest::qWaitForWindowExposed(&h.w()));
    QCOMPARE(h.w().size(), QSize(FirstWidth, FirstHeight));
    // Wrapped at the narrower width, the rows were higher than at the
    // first-start width: their height changed while the window was hidden.
    QVERIFY2(hiddenHeight > h.rows()->height(),
             qPrintable(QStringLiteral("rows %1 px high hidden, %2 shown").arg(hiddenHeight).arg(h.rows()->height())));
    const QStringList faults = faultsOf(h);
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("as shown: ") + faults.join(QStringLiteral("; "))));
}

QTEST_MAIN(tst_receiver_window_toolrows)
#include "tst_receiver_window_toolrows.moc"
