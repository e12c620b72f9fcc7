#include "DeferredPolish.h"
#include "FontManager.h"
#include "SplashScreen.h"
#include "StyleSheetControl.h"
#include "Tarvos2.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPixmap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Counts the style changes a widget is sent: one for each pass of a style
// sheet over the application.
class StyleChangeCounter : public QObject
{
public:
    explicit StyleChangeCounter(int* count) : m_count(count) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++*m_count;
        return false;
    }

private:
    int* m_count;
};

// A window of the kinds of widget the sheets style, built as the program
// builds its windows: rows made on their own and placed into their parents'
// layouts afterwards.
QWidget* buildSampleWindow()
{
    auto* window = new QWidget;
    window->setObjectName(QStringLiteral("SampleWindow"));
    auto* rows = new QVBoxLayout(window);
    auto* tools = new QWidget;
    auto* toolsLayout = new QHBoxLayout(tools);
    auto* power = new QPushButton;
    power->setObjectName(QStringLiteral("ButtonPower"));
    power->setCheckable(true);
    power->setChecked(true);
    auto* plain = new QPushButton(QStringLiteral("MOX"));
    plain->setObjectName(QStringLiteral("ButtonMox"));
    auto* menuHalf = new QPushButton;
    menuHalf->setObjectName(QStringLiteral("ButtonRx2Menu"));
    toolsLayout->addWidget(power);
    toolsLayout->addWidget(plain);
    toolsLayout->addWidget(menuHalf);
    auto* memory = new QWidget;
    memory->setObjectName(QStringLiteral("WidgetQuickMem"));
    auto* memoryLayout = new QHBoxLayout(memory);
    for (const char* name : {"ButtonQuickMemPrev", "ButtonQuickMemSw", "ButtonQuickMemNext"}) {
        auto* key = new QPushButton;
        key->setObjectName(QLatin1String(name));
        memoryLayout->addWidget(key);
    }
    toolsLayout->addWidget(memory);
    auto* inputs = new QWidget;
    auto* inputsLayout = new QHBoxLayout(inputs);
    auto* combo = new QComboBox;
    combo->setObjectName(QStringLiteral("ComboSample"));
    combo->addItems({QStringLiteral("Slow"), QStringLiteral("Fast")});
    auto* spin = new QSpinBox;
    spin->setObjectName(QStringLiteral("SpinSample"));
    spin->setSuffix(QStringLiteral(" Hz"));
    auto* label = new QLabel(QStringLiteral("AGC:"));
    label->setObjectName(QStringLiteral("LabelSample"));
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QStringLiteral("SliderSample"));
    slider->setValue(40);
    inputsLayout->addWidget(label);
    inputsLayout->addWidget(combo);
    inputsLayout->addWidget(spin);
    inputsLayout->addWidget(slider);
    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("TabsSample"));
    tabs->addTab(new QLabel(QStringLiteral("first")), QStringLiteral("One"));
    tabs->addTab(new QLabel(QStringLiteral("second")), QStringLiteral("Two"));
    auto* disabled = new QLabel(QStringLiteral("off"));
    disabled->setObjectName(QStringLiteral("LabelDisabled"));
    disabled->setEnabled(false);
    rows->addWidget(tools);
    rows->addWidget(inputs);
    rows->addWidget(tabs);
    rows->addWidget(disabled);
    return window;
}

// What a built window looks like once shown: its picture and, per named
// widget, its place and the colours it paints with.
struct Look
{
    QImage picture;
    QStringList widgets;
};

Look lookOf(QWidget* window)
{
    window->resize(520, 260);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return {};
    QCoreApplication::processEvents();
    Look look;
    look.picture = window->grab().toImage();
    QList<QWidget*> named = window->findChildren<QWidget*>();
    for (QWidget* w : named) {
        if (w->objectName().isEmpty())
            continue;
        const QPalette p = w->palette();
        look.widgets << QStringLiteral("%1 %2,%3 %4x%5 %6 %7 %8 %9")
                            .arg(w->objectName())
                            .arg(w->x())
                            .arg(w->y())
                            .arg(w->width())
                            .arg(w->height())
                            .arg(p.color(QPalette::Window).name(), p.color(QPalette::WindowText).name(),
                                 p.color(QPalette::Button).name(), w->font().toString());
    }
    look.widgets.sort();
    return look;
}

// The first line of every style sheet names it.
QString appliedSheet()
{
    return qApp->styleSheet().section('\n', 0, 0);
}
} // namespace

class tst_look : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void styleSheetResources();
    void toolPictures_data();
    void toolPictures();
    void builtInImageSharedFilesReadAnew();
    void styleSheetPictures_data();
    void styleSheetPictures();
    void defaultStyleEmitsNothing();
    void setStyle_data();
    void setStyle();
    void reinitAppliesBothThemes();
    void reapplyMakesTheRequestedThemeTheOneInForce_data();
    void reapplyMakesTheRequestedThemeTheOneInForce();
    void highDensity();
    void heldSheetWaitsForReapply_data();
    void heldSheetWaitsForReapply();
    void heldSheetGivesTheSameLook();
    void deferredPolishGivesTheSameLook();
    void heldStyleChangeGivesTheSameLook();
    void polishHoldGivesTheSameLook();
    void fitToHeight_data();
    void fitToHeight();
    void fitEndsForAFaceThatDoesNotScale_data();
    void fitEndsForAFaceThatDoesNotScale();
    void fitKeepsExactFontAndIgnoresOtherSizes();
    void builtInFontsRegister();
    void splashAnimation();
    void splashMessages();

private:
    StyleSheetControl* m_style = StyleSheetControl::instance();
};

void tst_look::initTestCase()
{
    QCOMPARE(m_style->style(), 0);
    QCOMPARE(m_style->is4K(), false);
}

void tst_look::styleSheetResources()
{
    for (int style : {0, 1}) {
        for (bool is4K : {false, true})
            QVERIFY2(QFile(StyleSheetControl::styleResource(style, is4K)).size() > 0,
                     qPrintable(StyleSheetControl::styleResource(style, is4K)));
    }
    QVERIFY(!m_style->tz5Style().isEmpty());
}

void tst_look::toolPictures_data()
{
    // Spelled as the transceiver window's buttons name them.
    QTest::addColumn<QString>("path");
    QTest::newRow("voice record") << "://resource/mainWindow/rec_unpress.png";
    QTest::newRow("IQ record") << ":resource/wave/rec_off.png";
    QTest::newRow("record disabled") << "://resource/wave/rec_disable.png";
    QTest::newRow("line out to the card") << "://resource/mainWindow/audiowave.png";
    QTest::newRow("line out to a file") << "://resource/mainWindow/lineout.png";
    QTest::newRow("clear the spots") << "://resource/spot_clear.PNG";
    QTest::newRow("full screen") << ":/resource/fullscreen.png";
    QTest::newRow("previous profile") << ":resource/mainWindow/left.png";
    QTest::newRow("next profile") << ":resource/mainWindow/right.png";
}

void tst_look::toolPictures()
{
    QFETCH(QString, path);
    const QPixmap picture(path);
    QVERIFY(!picture.isNull());
    QVERIFY(picture.width() >= 12 && picture.height() >= 12);
}

// A built-in picture is decoded once and shared by whoever shows it; a
// file on disk is read again each time, so a changed file is seen.
void tst_look::builtInImageSharedFilesReadAnew()
{
    const QString path = QStringLiteral(":resource/mainWindow/left.png");
    const QImage first = Tarvos2::builtInImage(path);
    const QImage second = Tarvos2::builtInImage(path);
    QVERIFY(!first.isNull());
    QCOMPARE(first, QImage(path));
    QCOMPARE(second.constBits(), first.constBits());
    QVERIFY(Tarvos2::builtInImage(QStringLiteral(":resource/no such picture.png")).isNull());

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("picture.png"));
    QImage red(4, 3, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(file));
    QCOMPARE(Tarvos2::builtInImage(file).pixelColor(0, 0), QColor(Qt::red));
    QImage blue(4, 3, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    QVERIFY(blue.save(file));
    QCOMPARE(Tarvos2::builtInImage(file).pixelColor(0, 0), QColor(Qt::blue));
}

void tst_look::styleSheetPictures_data()
{
    // Buttons without a text: every style sheet gives each its picture.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("picture");
    QTest::newRow("voice play") << "ButtonVoicePlay" << "voice_play.svg";
    QTest::newRow("quick memory back") << "ButtonQuickMemPrev" << "arrow_left.svg";
    QTest::newRow("quick memory list") << "ButtonQuickMemSw" << "arrow_down.svg";
    QTest::newRow("quick memory on") << "ButtonQuickMemNext" << "arrow_right.svg";
}

void tst_look::styleSheetPictures()
{
    QFETCH(QString, button);
    QFETCH(QString, picture);
    const QString url = QStringLiteral(":/style/resource/pictures/") + picture;
    QVERIFY(QFile(url).size() > 0);
    const QString rule = QStringLiteral("#%1 {\n    image: url(%2);").arg(button, url);
    for (int style : {0, 1}) {
        for (bool is4K : {false, true}) {
            QFile sheet(StyleSheetControl::styleResource(style, is4K));
            QVERIFY(sheet.open(QIODevice::ReadOnly));
            QVERIFY2(QString::fromUtf8(sheet.readAll()).contains(rule), qPrintable(sheet.fileName()));
        }
    }
}

void tst_look::defaultStyleEmitsNothing()
{
    QSignalSpy changed(m_style, &StyleSheetControl::styleChanged);
    StyleSheetControl::setDefaultStyle();
    QCOMPARE(appliedSheet(), QString("/* Dark theme, normal density. */"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_style->style(), 0);
}

void tst_look::setStyle_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("emitted");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QColor>("ruler1");
    QTest::addColumn<QColor>("ruler2");

    // Rows run in order, each from the state the previous one left.
    QTest::newRow("-3 under dark: nothing") << -3 << 0 << false << "/* Dark theme, normal density. */"
                                            << QColor(56, 56, 56) << QColor(48, 48, 48);
    QTest::newRow("5 gives gray") << 5 << 1 << true << "/* Gray theme, normal density. */"
                                  << QColor(68, 68, 68) << QColor(65, 65, 65);
    QTest::newRow("1 under gray: nothing") << 1 << 1 << false << "/* Gray theme, normal density. */"
                                           << QColor(68, 68, 68) << QColor(65, 65, 65);
    QTest::newRow("0 gives dark") << 0 << 0 << true << "/* Dark theme, normal density. */"
                                  << QColor(56, 56, 56) << QColor(48, 48, 48);
}

void tst_look::setStyle()
{
    QFETCH(int, index);
    QFETCH(int, style);
    QFETCH(bool, emitted);
    QFETCH(QString, sheet);
    QFETCH(QColor, ruler1);
    QFETCH(QColor, ruler2);

    QSignalSpy changed(m_style, &StyleSheetControl::styleChanged);
    QSignalSpy update(m_style, &StyleSheetControl::updateGuiControls);
    m_style->setStyle(index);
    QCOMPARE(m_style->requestedStyle(), index);
    QCOMPARE(m_style->style(), style);
    QCOMPARE(changed.count(), emitted ? 1 : 0);
    QCOMPARE(appliedSheet(), sheet);
    QCOMPARE(m_style->firstRulerColor(), ruler1);
    QCOMPARE(m_style->secondRulerColor(), ruler2);
    QCOMPARE(update.count(), 0); // only after 200 ms
    if (emitted)
        QTRY_COMPARE_WITH_TIMEOUT(update.count(), 1, 2000);
    else
        QVERIFY(!update.wait(400));
}

void tst_look::reinitAppliesBothThemes()
{
    m_style->setStyle(5);
    QSignalSpy changed(m_style, &StyleSheetControl::styleChanged);
    QStringList applied;
    connect(m_style, &StyleSheetControl::styleChanged, this, [&] { applied << appliedSheet(); });
    m_style->reinitStyle();
    QCOMPARE(applied, (QStringList{"/* Dark theme, normal density. */", "/* Gray theme, normal density. */"}));
    QCOMPARE(m_style->requestedStyle(), 1);
    QCOMPARE(m_style->style(), 1);
    disconnect(m_style, &StyleSheetControl::styleChanged, this, nullptr);
    m_style->setStyle(0);
}

void tst_look::reapplyMakesTheRequestedThemeTheOneInForce_data()
{
    // foreign: another sheet was put in force behind the control's back, so
    // the requested one must be applied (one pass); otherwise it is in force
    // already and the widgets keep their rules (no pass).
    QTest::addColumn<bool>("foreign");
    QTest::addColumn<int>("requested");
    QTest::addColumn<bool>("is4K");
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QColor>("ruler1");
    QTest::addColumn<QColor>("ruler2");
    for (bool foreign : {false, true}) {
        const char* how = foreign ? ", another sheet in force" : ", in force";
        QTest::addRow("dark%s", how) << foreign << 0 << false << 0 << "/* Dark theme, normal density. */"
                                     << QColor(56, 56, 56) << QColor(48, 48, 48);
        QTest::addRow("gray, asked as 5%s", how) << foreign << 5 << false << 1 << "/* Gray theme, normal density. */"
                                                 << QColor(68, 68, 68) << QColor(65, 65, 65);
        QTest::addRow("dark, high density%s", how) << foreign << 0 << true << 0 << "/* Dark theme, high density. */"
                                                   << QColor(56, 56, 56) << QColor(48, 48, 48);
        QTest::addRow("gray, high density%s", how) << foreign << 1 << true << 1 << "/* Gray theme, high density. */"
                                                   << QColor(68, 68, 68) << QColor(65, 65, 65);
    }
}

void tst_look::reapplyMakesTheRequestedThemeTheOneInForce()
{
    QFETCH(bool, foreign);
    QFETCH(int, requested);
    QFETCH(bool, is4K);
    QFETCH(int, style);
    QFETCH(QString, sheet);
    QFETCH(QColor, ruler1);
    QFETCH(QColor, ruler2);

    m_style->setStyle(requested);
    m_style->set4K(is4K);
    QTest::qWait(300); // the earlier changes' delayed updates
    if (foreign)
        qApp->setStyleSheet(QStringLiteral("/* Another sheet. */\nQWidget { color: red; }"));
    // A widget styled by the sheet: its rules are taken again by the pass.
    QWidget widget;
    widget.ensurePolished();
    int repolished = 0;
    QSignalSpy update(m_style, &StyleSheetControl::updateGuiControls);
    QStringList applied;
    connect(m_style, &StyleSheetControl::styleChanged, this, [&] { applied << appliedSheet(); });
    StyleChangeCounter counter(&repolished);
    widget.installEventFilter(&counter);
    m_style->reapplyStyle();
    disconnect(m_style, &StyleSheetControl::styleChanged, this, nullptr);
    QCOMPARE(applied, QStringList{sheet});
    QCOMPARE(repolished, foreign ? 1 : 0); // never two passes
    QCOMPARE(m_style->requestedStyle(), requested);
    QCOMPARE(m_style->style(), style);
    QCOMPARE(m_style->is4K(), is4K);
    QCOMPARE(m_style->firstRulerColor(), ruler1);
    QCOMPARE(m_style->secondRulerColor(), ruler2);
    QTRY_COMPARE_WITH_TIMEOUT(update.count(), 1, 2000);

    m_style->set4K(false);
    m_style->setStyle(0);
    QTest::qWait(300);
}

void tst_look::highDensity()
{
    m_style->setStyle(1);
    QTest::qWait(300);
    QSignalSpy changed(m_style, &StyleSheetControl::styleChanged);
    QSignalSpy switched(m_style, &StyleSheetControl::switched4kMode);
    QSignalSpy update(m_style, &StyleSheetControl::updateGuiControls);
    m_style->set4K(true);
    QCOMPARE(appliedSheet(), QString("/* Gray theme, high density. */"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(switched.count(), 1);
    QCOMPARE(switched.at(0).at(0).toBool(), true);
    QTRY_COMPARE_WITH_TIMEOUT(update.count(), 2, 2000);
    m_style->set4K(true);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(switched.count(), 1);
    m_style->set4K(false);
    m_style->setStyle(0);
    QCOMPARE(appliedSheet(), QString("/* Dark theme, normal density. */"));
}

void tst_look::heldSheetWaitsForReapply_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<bool>("is4K");
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<int>("changes"); // from dark: to gray, to the requested theme, to high density
    QTest::addRow("dark") << 0 << false << 0 << "/* Dark theme, normal density. */" << 2;
    QTest::addRow("gray") << 1 << false << 1 << "/* Gray theme, normal density. */" << 1;
    QTest::addRow("gray, high density") << 1 << true << 1 << "/* Gray theme, high density. */" << 2;
    QTest::addRow("dark, high density") << 0 << true << 0 << "/* Dark theme, high density. */" << 3;
}

// While held, theme and density changes set the members and emit as usual
// but put no sheet in force; reapplyStyle puts the requested one in force
// and ends the hold.
void tst_look::heldSheetWaitsForReapply()
{
    QFETCH(int, requested);
    QFETCH(bool, is4K);
    QFETCH(int, style);
    QFETCH(QString, sheet);
    QFETCH(int, changes);

    QCOMPARE(m_style->style(), 0);
    QCOMPARE(m_style->is4K(), false);
    qApp->setStyleSheet(QString());
    m_style->holdSheet();
    QVERIFY(m_style->sheetHeld());
    QSignalSpy changed(m_style, &StyleSheetControl::styleChanged);
    QSignalSpy density(m_style, &StyleSheetControl::switched4kMode);
    m_style->setStyle(1);
    m_style->setStyle(requested);
    m_style->set4K(is4K);
    QCOMPARE(qApp->styleSheet(), QString());
    QCOMPARE(m_style->style(), style);
    QCOMPARE(m_style->is4K(), is4K);
    QCOMPARE(changed.count(), changes);
    QCOMPARE(density.count(), is4K ? 1 : 0);

    m_style->reapplyStyle();
    QVERIFY(!m_style->sheetHeld());
    QCOMPARE(appliedSheet(), sheet);
    QCOMPARE(m_style->style(), style);
    QCOMPARE(m_style->is4K(), is4K);
    // The hold is over: the next change is applied at once.
    const int other = style == 0 ? 1 : 0;
    m_style->setStyle(other);
    QFile resource(StyleSheetControl::styleResource(other, is4K));
    QVERIFY(resource.open(QIODevice::ReadOnly));
    QCOMPARE(appliedSheet(), QString::fromLatin1(resource.readLine()).trimmed());

    m_style->set4K(false);
    m_style->setStyle(0);
    QTest::qWait(300); // the delayed updates of the changes
}

// A window built while the sheet is held and styled by one pass at the end
// looks as one built under the sheet: the same picture, places, colours and
// fonts.
void tst_look::heldSheetGivesTheSameLook()
{
    QCOMPARE(m_style->style(), 0);
    QCOMPARE(m_style->is4K(), false);

    qApp->setStyleSheet(QString());
    std::unique_ptr<QWidget> plain(buildSampleWindow());
    const Look unstyled = lookOf(plain.get());
    plain.reset();

    StyleSheetControl::setDefaultStyle();
    std::unique_ptr<QWidget> under(buildSampleWindow());
    const Look built = lookOf(under.get());
    under.reset();

    qApp->setStyleSheet(QString());
    m_style->holdSheet();
    std::unique_ptr<QWidget> held(buildSampleWindow());
    // Layouts ask for size hints as the window is built, which polishes
    // those widgets under the style in force then.
    for (QWidget* w : held->findChildren<QWidget*>())
        w->ensurePolished();
    QCOMPARE(qApp->styleSheet(), QString());
    m_style->reapplyStyle();
    const Look after = lookOf(held.get());
    held.reset();

    QVERIFY(!built.picture.isNull());
    QCOMPARE(after.widgets, built.widgets);
    QVERIFY(after.picture == built.picture);
    // The sheet does show in the sample: the comparison could fail.
    QVERIFY(unstyled.picture != built.picture);
    QVERIFY(unstyled.widgets != built.widgets);
    QTest::qWait(300);
}

// A hidden window whose polish waits for its first show looks, once shown,
// as one polished by the first pass of the event loop, a widget added under
// an already polished parent included; the pass leaves it unpolished, and a
// window shown already or polished already is polished as usual.
void tst_look::deferredPolishGivesTheSameLook()
{
    StyleSheetControl::setDefaultStyle();
    // The sample window with a widget added after its parent was polished
    // and a font set on a widget while it is built.
    const auto build = [] {
        auto* window = buildSampleWindow();
        auto* inputs = window->findChild<QSpinBox*>(QStringLiteral("SpinSample"))->parentWidget();
        inputs->ensurePolished();
        auto* late = new QLabel(QStringLiteral("late"));
        late->setObjectName(QStringLiteral("LabelLate"));
        inputs->layout()->addWidget(late);
        QFont bold = late->font();
        bold.setBold(true);
        window->findChild<QLabel*>(QStringLiteral("LabelSample"))->setFont(bold);
        return window;
    };
    std::unique_ptr<QWidget> usual(build());
    QCoreApplication::processEvents();
    QVERIFY(usual->testAttribute(Qt::WA_WState_Polished));
    const Look polished = lookOf(usual.get());
    usual.reset();

    // Shown first: waiting for it to show takes in the events.
    std::unique_ptr<QWidget> shown(build());
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
    std::unique_ptr<QWidget> waiting(build());
    std::unique_ptr<QWidget> polishedAlready(build());
    polishedAlready->ensurePolished();
    auto* late = waiting->findChild<QLabel*>(QStringLiteral("LabelLate"));
    auto* tabs = waiting->findChild<QTabWidget*>(QStringLiteral("TabsSample"));
    {
        DeferredPolish deferred;
        QCOMPARE(deferred.windowsDeferred(), 1);
        QCoreApplication::processEvents();
        QVERIFY(!waiting->testAttribute(Qt::WA_WState_Polished));
        QVERIFY(!late->testAttribute(Qt::WA_WState_Polished));
        QVERIFY(!tabs->testAttribute(Qt::WA_WState_Polished));
        // The others' widgets took their polish.
        for (QWidget* w : polishedAlready->findChildren<QWidget*>())
            QVERIFY2(w->testAttribute(Qt::WA_WState_Polished), qPrintable(w->objectName()));
        for (QWidget* w : shown->findChildren<QWidget*>())
            QVERIFY2(w->testAttribute(Qt::WA_WState_Polished), qPrintable(w->objectName()));
    }
    // Polishing the window (as showing it does before it lays it out)
    // polishes every widget in it.
    waiting->ensurePolished();
    for (QWidget* w : waiting->findChildren<QWidget*>())
        QVERIFY2(w->testAttribute(Qt::WA_WState_Polished), qPrintable(w->objectName()));
    const Look later = lookOf(waiting.get());
    QVERIFY(!polished.picture.isNull());
    QCOMPARE(later.widgets, polished.widgets);
    QVERIFY(later.picture == polished.picture);
    QTest::qWait(300);
}

// Whether a combo box has made its popup list (it does so for a style
// change, or when first asked for its view).
static bool hasPopupList(const QComboBox* combo)
{
    for (const QObject* child : combo->children())
        if (qstrcmp(child->metaObject()->className(), "QComboBoxPrivateContainer") == 0)
            return true;
    return false;
}

// The style sheet put in force while windows wait for their first polish:
// the window to be shown next takes the style change at once, the waiting
// one when it is first polished, and then looks as one that took it at once;
// a waiting window deleted before that leaves nothing behind.
void tst_look::heldStyleChangeGivesTheSameLook()
{
    // Built while the sheet is held, some widgets polished by their layouts'
    // questions, as start-up builds its windows.
    const auto build = [this] {
        auto* window = buildSampleWindow();
        for (QWidget* w : window->findChild<QSpinBox*>(QStringLiteral("SpinSample"))->parentWidget()->findChildren<QWidget*>())
            w->ensurePolished();
        return window;
    };
    qApp->setStyleSheet(QString());
    m_style->holdSheet();
    std::unique_ptr<QWidget> direct(build());
    m_style->reapplyStyle();
    QVERIFY(hasPopupList(direct->findChild<QComboBox*>(QStringLiteral("ComboSample"))));
    const Look reference = lookOf(direct.get());
    direct.reset();

    qApp->setStyleSheet(QString());
    m_style->holdSheet();
    std::unique_ptr<QWidget> next(build());
    std::unique_ptr<QWidget> waiting(build());
    std::unique_ptr<QWidget> dropped(build());
    auto* waitingCombo = waiting->findChild<QComboBox*>(QStringLiteral("ComboSample"));
    {
        DeferredPolish deferred(next.get());
        QCOMPARE(deferred.windowsDeferred(), 2);
        m_style->reapplyStyle();
        QVERIFY(!qApp->styleSheet().isEmpty());
        QVERIFY(hasPopupList(next->findChild<QComboBox*>(QStringLiteral("ComboSample"))));
        QVERIFY(!hasPopupList(waitingCombo));
        dropped.reset();
        QCoreApplication::processEvents();
        QVERIFY(!hasPopupList(waitingCombo));
    }
    const Look nextLook = lookOf(next.get());
    QCOMPARE(nextLook.widgets, reference.widgets);
    QVERIFY(nextLook.picture == reference.picture);
    // The first polish of the waiting window hands it the change.
    waiting->ensurePolished();
    QVERIFY(hasPopupList(waitingCombo));
    const Look later = lookOf(waiting.get());
    QVERIFY(!reference.picture.isNull());
    QCOMPARE(later.widgets, reference.widgets);
    QVERIFY(later.picture == reference.picture);
    QTest::qWait(300);
}

// Widgets whose polish a PolishHold kept back while their windows were built
// (with no sheet in force) are polished once the sheet's pass is over, and
// then take its style change: the window shown next looks as one polished
// under the plain style and restyled by the pass, a widget with a sheet of
// its own and the combo box's width included; those of a window still
// waiting are polished with it, and it looks the same.
void tst_look::polishHoldGivesTheSameLook()
{
    const auto build = [] {
        auto* window = buildSampleWindow();
        window->findChild<QWidget*>(QStringLiteral("WidgetQuickMem"))
            ->setStyleSheet(QStringLiteral("QPushButton { color: #ff8000; padding: 3px; }"));
        auto* combo = window->findChild<QComboBox*>(QStringLiteral("ComboSample"));
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // As the layouts' questions and shown widgets do while a window is
        // built.
        for (QWidget* w : window->findChildren<QWidget*>())
            w->ensurePolished();
        combo->sizeHint();
        return window;
    };
    qApp->setStyleSheet(QString());
    m_style->holdSheet();
    std::unique_ptr<QWidget> direct(build());
    m_style->reapplyStyle();
    const Look reference = lookOf(direct.get());
    direct.reset();

    qApp->setStyleSheet(QString());
    m_style->holdSheet();
    auto hold = std::make_unique<PolishHold>();
    std::unique_ptr<QWidget> next(build());
    std::unique_ptr<QWidget> waiting(build());
    // Their widgets, not those of the windows in them (a combo box's popup
    // list, polished as a window of its own).
    const auto inside = [](QWidget* window) {
        QList<QWidget*> widgets;
        for (QWidget* w : window->findChildren<QWidget*>())
            if (w->window() == window)
                widgets << w;
        return widgets;
    };
    const QList<QWidget*> nextWidgets = inside(next.get());
    const QList<QWidget*> waitingWidgets = inside(waiting.get());
    QVERIFY(hold->held() >= nextWidgets.size() + waitingWidgets.size());
    for (QWidget* w : nextWidgets + waitingWidgets)
        QVERIFY2(!w->testAttribute(Qt::WA_WState_Polished), qPrintable(w->objectName()));
    {
        DeferredPolish deferred(next.get());
        QCOMPARE(deferred.windowsDeferred(), 1);
        m_style->reapplyStyle();
        hold->release(&deferred);
        hold.reset();
        for (QWidget* w : nextWidgets)
            QVERIFY2(w->testAttribute(Qt::WA_WState_Polished), qPrintable(w->objectName()));
        for (QWidget* w : waitingWidgets)
            QVERIFY2(!w->testAttribute(Qt::WA_WState_Polished), qPrintable(w->objectName()));
    }
    const Look nextLook = lookOf(next.get());
    QVERIFY(!reference.picture.isNull());
    QCOMPARE(nextLook.widgets, reference.widgets);
    QVERIFY(nextLook.picture == reference.picture);
    waiting->ensurePolished();
    for (QWidget* w : waitingWidgets)
        QVERIFY2(w->testAttribute(Qt::WA_WState_Polished), qPrintable(w->objectName()));
    const Look later = lookOf(waiting.get());
    QCOMPARE(later.widgets, reference.widgets);
    QVERIFY(later.picture == reference.picture);
    QTest::qWait(300);
}

void tst_look::fitToHeight_data()
{
    QTest::addColumn<qreal>("startPoints");
    QTest::addColumn<int>("pixels");
    QTest::newRow("shrink to 13") << 40.0 << 13;
    QTest::newRow("grow to 13") << 4.0 << 13;
    QTest::newRow("grow to 48") << 9.0 << 48;
    QTest::newRow("shrink to 11") << 30.0 << 11;
}

void tst_look::fitToHeight()
{
    QFETCH(qreal, startPoints);
    QFETCH(int, pixels);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(startPoints);
    const bool shrink = QFontMetricsF(font).height() > pixels;
    const QFont fitted = FontManager::fit(font, pixels);
    const int h = QFontMetrics(fitted).height();
    QFont beyond = fitted;
    if (shrink) {
        // Stops at or just below the target: half a point more is above it.
        QVERIFY2(h <= pixels, qPrintable(QString::number(h)));
        beyond.setPointSizeF(fitted.pointSizeF() + 0.5);
        QVERIFY(QFontMetrics(beyond).height() > pixels);
    } else {
        QVERIFY2(h >= pixels, qPrintable(QString::number(h)));
        beyond.setPointSizeF(fitted.pointSizeF() - 0.5);
        QVERIFY(QFontMetrics(beyond).height() < pixels);
    }
}

void tst_look::fitEndsForAFaceThatDoesNotScale_data()
{
    QTest::addColumn<qreal>("height");
    QTest::addColumn<int>("pixels");
    QTest::newRow("always too tall") << 30.0 << 13;
    QTest::newRow("always too small") << 6.0 << 95;
}

void tst_look::fitEndsForAFaceThatDoesNotScale()
{
    QFETCH(qreal, height);
    QFETCH(int, pixels);
    int calls = 0;
    const FontManager::Measure constant = [&](const QFont&, bool) {
        ++calls;
        return height;
    };
    QFont font;
    font.setPointSizeF(12.0);
    const QFont fitted = FontManager::fit(font, pixels, constant);
    QVERIFY2(calls < 100, qPrintable(QString::number(calls)));
    QVERIFY(fitted.pointSizeF() > 0);

    // A face given by pixel size has no point size; it is fitted all the same.
    QFont pixelFont;
    pixelFont.setPixelSize(40);
    const QFont fittedPixels = FontManager::fit(pixelFont, 13);
    QVERIFY(QFontMetrics(fittedPixels).height() <= 13);
}

void tst_look::fitKeepsExactFontAndIgnoresOtherSizes()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10.0);
    const int exact = qRound(QFontMetricsF(font).height());
    QFont probe = font;
    // A font already of the target height comes back unchanged.
    int calls = 0;
    const QFont same = FontManager::fit(probe, exact, [&](const QFont&, bool) {
        ++calls;
        return qreal(exact);
    });
    QCOMPARE(same, probe);
    QCOMPARE(calls, 1);
    QCOMPARE(FontManager::instance()->getVfoaFont(font, 3), font);
    QCOMPARE(FontManager::instance()->getVfobFontTZ5(font, -1), font);
    QVERIFY(QFontMetrics(FontManager::instance()->getSmeterFont(font, true)).height() >= 17);
}

void tst_look::builtInFontsRegister()
{
    const QStringList fonts = Tarvos2::builtInFonts();
    QCOMPARE(fonts.size(), 26);
    QStringList families;
    for (const QString& f : fonts) {
        const int id = QFontDatabase::addApplicationFont(f);
        QVERIFY2(id >= 0, qPrintable(f));
        families << QFontDatabase::applicationFontFamilies(id);
    }
    QVERIFY(families.contains("Roboto"));
    QVERIFY(families.contains("Cousine"));
    QVERIFY(families.contains("Arimo"));
}

void tst_look::splashAnimation()
{
    SplashScreen splash;
    QElapsedTimer clock;
    clock.start();
    splash.show();
    QVERIFY(clock.elapsed() >= 590); // the fade-in holds the thread for 600 ms
    QCOMPARE(splash.text(), QString("\n\n\nLoading\n"));
    const QStringList expected{"\n\n\nLoading.\n", "\n\n\nLoading..\n", "\n\n\nLoading...\n", "\n\n\nLoading\n"};
    for (const QString& text : expected)
        QTRY_COMPARE_WITH_TIMEOUT(splash.text(), text, 2000);
    splash.hide();
}

void tst_look::splashMessages()
{
    SplashScreen splash;
    splash.show();
    QStringList all;
    for (int i = 1; i <= 10; ++i) {
        all << QStringLiteral("message %1").arg(i);
        splash.addMessage(all.last());
    }
    const QString shown = splash.text();
    QVERIFY2(shown.startsWith("\n\n\n\n\nLoading"), qPrintable(shown));
    QVERIFY(!shown.contains("message 3\n"));
    QVERIFY(shown.contains("message 4\nmessage 5\nmessage 6\nmessage 7\nmessage 8\nmessage 9\nmessage 10\n"));
    // The next animation step shows all ten under three line ends.
    QTRY_VERIFY_WITH_TIMEOUT(splash.text().startsWith("\n\n\nLoading"), 2000);
    QVERIFY(splash.text().endsWith(all.join('\n') + "\n"));
}

QTEST_MAIN(tst_look)
#include "tst_look.moc"
