// The options dialog with the real command bus (its sCommand recorded), the
// real state hub and shortcut store: pages by position, the buttons, the
// language list over translations this test compiles with lrelease, the FFT
// size control, the settings group "Options/Panorama" in INI files, and what
// the dialog leaves behind when it goes. With TARVOS_SHOTS_DIR set it also
// saves a picture of every page.

#include "AmateurRegion.h"
#include "ColorRampEdit.h"
#include "ColorWgt.h"
#include "Common.h"
#include "ControlFft.h"
#include "KeySequence.h"
#include "Manager.h"
#include "ManagerLanguages.h"
#include "PanoramaOptions.h"
#include "PowerMeterProc.h"
#include "StyleSheetControl.h"
#include "tarvCommand.h"
#include "tarvOptions.h"
#include "ui_PanoramaOptions.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLibraryInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using Commands = QList<QList<int>>;
// Lets a list of commands be held in a QVariant. The declaration has to stand outside any
// namespace.
Q_DECLARE_METATYPE(Commands)

namespace {

// Turns what the bus sent into plain numbers, such as {15, 4096}: the command first, then its
// values. The spy is emptied on the way, so the next call sees just what was sent in between.
Commands recorded(QSignalSpy& spy)
{
    Commands out;
    for (const QList<QVariant>& args : spy) {
        QList<int> one;
        for (const QVariant& v : args.at(0).toList())
            one << v.toInt();
        out << one;
    }
    spy.clear();
    return out;
}

// Answers every modal dialog that comes up while it lives, and counts them.
class ModalAnswerer
{
public:
    // Without an argument it rejects the dialog, as if the user had closed it. The object must
    // exist before the action that opens a dialog, since the dialog blocks the test.
    explicit ModalAnswerer(std::function<void(QDialog*)> answer = [](QDialog* d) { d->reject(); })
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this, answer] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // A dialog may stay visible for several ticks; comparing it with the last one keeps it
            // from being answered and counted twice.
            if (dialog && dialog->isVisible() && dialog != last) {
                // Noted before the answer runs, because the answer may enter an event loop in
                // which the timer fires again.
                last = dialog;
                ++count;
                answer(dialog);
            }
        });
        timer.start();
    }
    int count = 0;

private:
    QTimer timer;
    // A guarded pointer: it turns null when the dialog is deleted, so a later dialog at the same
    // address still counts as new.
    QPointer<QDialog> last;
};

// Prefers the tool in Qt's own program folder, which fits the library in use, and then searches
// the path. The result is empty when neither has it, which languages() checks first.
QString lrelease()
{
    const QString beside = QLibraryInfo::location(QLibraryInfo::BinariesPath) + "/lrelease";
    return QFile::exists(beside) ? beside : QStandardPaths::findExecutable("lrelease");
}

using Texts = QList<QPair<QString, QString>>;

// Compiles a translation into the translations folder beside this program.
bool addTranslation(const QString& file, const QString& language, const Texts& dialog, const Texts& page)
{
    // Builds one context of the translation source. The texts are escaped because they end up
    // inside XML, and both are filled in by a single arg() call, so a percent sign followed by a
    // digit in a text is not replaced.
    auto context = [](const char* name, const Texts& texts) {
        QString out = QStringLiteral("<context><name>%1</name>").arg(QLatin1String(name));
        for (const auto& t : texts)
            out += QStringLiteral("<message><source>%1</source><translation>%2</translation></message>")
                       .arg(t.first.toHtmlEscaped(), t.second.toHtmlEscaped());
        return out + QStringLiteral("</context>");
    };
    // Holds the source file just until this function returns; the compiled file goes to the real
    // translations folder.
    QTemporaryDir tmp;
    const QString ts = tmp.path() + "/options.ts";
    QFile f(ts);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // The context names must equal the class names under which the dialog and the Display page
    // look up their texts, or the compiled file would load but translate nothing.
    f.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
                           "<TS version=\"2.1\" language=\"%1\">%2%3</TS>\n")
                .arg(language, context("tarvOptions", dialog), context("PanoramaOptions", page))
                .toUtf8());
    // Closing writes the buffered text out, so the tool started below reads a complete file.
    f.close();
    const QString folder = ManagerLanguages::translationsFolder();
    QDir().mkpath(folder);
    QProcess p;
    p.start(lrelease(), {"-silent", ts, "-qm", folder + "/" + file});
    // True needs all three: the tool ended within a minute, reported success and left the file. A
    // tool that could not be started fails at the first.
    return p.waitForFinished(60000) && p.exitCode() == 0 && QFile::exists(folder + "/" + file);
}

// Back to no translation at all: the next instance() finds no files.
void dropTranslations()
{
    // The instance goes before its files, so whatever it does on its way out is removed with them.
    delete ManagerLanguages::instance();
    QDir(ManagerLanguages::translationsFolder()).removeRecursively();
    QFile::remove(Common::settingsPath() + "/lang.ini");
}

// One key of "Options/Panorama": its default and another accepted value.
struct Key
{
    // The name as it stands below "Options/Panorama". The spelling is part of the file format and
    // must be kept even where it looks odd.
    const char* name;
    QVariant def;
    // Has to be accepted by the reader and to differ from the default; otherwise a value that was
    // not read would go unnoticed.
    QVariant other;
};

// The one table behind the default, fallback and round trip tests. Entries depend on each other:
// BackgroundUserImageId 4 needs the path of a real picture, and the alpha of GridColor repeats
// GridWidth in both columns (30 and 77).
QList<Key> keyTable(const QString& userImage)
{
    return {
        {"ShowStationsFromMem", true, false},
        {"Display4K", false, true},
        {"AveragingType", 0, 2},
        {"PowerMeterType", 1, 0},
        {"AveragingNum", 10, 25},
        {"UpdatePeriod", 20, 35},
        {"LineColor", QColor(0, 255, 0), QColor(1, 2, 3)},
        {"FillColor", QColor(0, 200, 40), QColor(4, 5, 6)},
        {"SpectrType", 0, 1},
        {"SpectrColorTop", QColor(8, 255, 123), QColor(7, 8, 9)},
        {"SpectrColorBottom", QColor(8, 62, 22), QColor(10, 11, 12)},
        {"FillTransparent", 50, 120},
        {"WfStopInTx", true, false},
        {"RenderFilterOnWF", false, true},
        {"RenderFilterText", true, false},
        {"ShowSmOnBS", true, false},
        {"ShowCurrentProfile", false, true},
        {"WfLevelMode", 1, 0},
        {"WfTopOffset", 0, -12},
        {"WfBottomOffset", 0, 17},
        {"WfRenderlMode", 0, 2},
        {"WfMonohromeColor", QColor(3, 111, 161), QColor(13, 14, 15)},
        {"WfCustomColorMode", 0, 3},
        {"WfRate", 20, 33},
        {"WfRemoveFlicker", false, true},
        {"ZooonPosVfoA", true, false},
        {"ShowDiffAB", false, true},
        {"CompactBandMode", false, true},
        {"Background", 0, 2},
        {"BackgroundSolid", QColor(20, 20, 20), QColor(16, 17, 18)},
        {"BackgroundGradientTop", QColor(20, 20, 20), QColor(19, 20, 21)},
        {"BackgroundGradientBottom", QColor(70, 20, 20), QColor(22, 23, 24)},
        {"BackgroundBrightness", 50, 70},
        {"BackgroundUserImagePath", QString(), userImage},
        {"BackgroundUserImageId", 0, 4},
        {"RenderBroadcastBands", false, true},
        {"RenderBands", true, false},
        {"SavePanStateInBand", true, false},
        {"SavePanZoomInBand", true, false},
        {"Animations", true, false},
        {"AutoHideCursor", false, true},
        {"RenderSmeter", true, false},
        {"ShowCursorInfo", true, false},
        {"AutostartDevice", false, true},
        {"ShowSpots", true, false},
        {"AutoSplitDisable", true, false},
        {"BothPowerMeters", false, true},
        {"HideSpectrumSlopes", true, false},
        {"ColorFilterA", QColor(0, 255, 0), QColor(25, 26, 27)},
        {"ColorBandFilterA", QColor(200, 200, 200), QColor(28, 29, 30)},
        {"ColorFilterARit", QColor(255, 255, 255), QColor(31, 32, 33)},
        {"ColorFilterTx", QColor(255, 0, 0), QColor(34, 35, 36)},
        {"ColorBandFilterTx", QColor(255, 0, 0), QColor(37, 38, 39)},
        {"ColorFilterB", QColor(0, 0, 255), QColor(40, 41, 42)},
        {"ColorBandFilterB", QColor(200, 200, 200), QColor(43, 44, 45)},
        {"ColorBandFilterATr", 100, 140},
        {"ColorBandFilterBTr", 100, 90},
        {"ColorBandFilterARitTr", 60, 120},
        {"ColorBandFilterAXitTr", 0, 200},
        {"GridWidth", 30, 77},
        {"GridColor", QColor(255, 255, 255, 30), QColor(46, 47, 48, 77)},
        {"TitleText", QByteArray(), QStringLiteral("Станция Ü 73").toUtf8()},
        {"Skin", 0, 1},
        {"LockScreenSaver", true, false},
        {"StaysOnTop", false, true},
        {"HideDisabledNotchFilter", false, true},
    };
}

// A stored value as the type it was written with.
QVariant as(QVariant stored, const QVariant& like)
{
    // An INI file gives numbers and switches back as text, so "10" has to become 10 before it can
    // be compared with the table.
    stored.convert(like.userType());
    return stored;
}

// The middle marker sits at 0.4 and not at half way, so a ramp with evenly spread positions would
// not pass for this one.
const QList<Marker> userRamp{{QColor(255, 0, 0), QPointF(0.0, 0.0)},
                             {QColor(0, 255, 0), QPointF(0.4, 0.0)},
                             {QColor(0, 0, 255), QPointF(1.0, 0.0)}};

void writeRamp(QSettings& s)
{
    // The path starts at the root, so the caller must have no group open.
    s.beginGroup("Options/Panorama/ColorRampEdit");
    // The count comes under its own key, and the markers follow with numbers from 0: MarkerPos0,
    // MarkerColor0 and so on.
    s.setValue("Markers", userRamp.size());
    for (int i = 0; i < userRamp.size(); ++i) {
        s.setValue(QStringLiteral("MarkerPos%1").arg(i), userRamp.at(i).point);
        s.setValue(QStringLiteral("MarkerColor%1").arg(i), userRamp.at(i).color);
    }
    s.endGroup();
}

} // namespace

// The tests share one temporary folder and the three members made by makeDialog(). Everything else
// that outlives a test sits in singletons, which cleanup() or the test itself puts back.
class tst_options : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void pagesByPosition_data();
    void pagesByPosition();
    void pageList_data();
    void pageList();
    void destruction();
    void okAndApply();
    void resetQuestion_data();
    void resetQuestion();
    void display4KWidth();
    void indicatorsTab();
    void powerMode_data();
    void powerMode();
    void mainWindowOperations();
    void languages_data();
    void languages();
    void noLanguages();

    void fftFromRate_data();
    void fftFromRate();
    void fftSettings_data();
    void fftSettings();
    void fftWithoutDialog();

    void defaults_data();
    void defaults();
    void fallbacks_data();
    void fallbacks();
    void roundTrip();
    void titleText_data();
    void titleText();
    void display4KFalseKeepsBox();
    void bandPlanOnce();
    void userBackgroundWithoutPath();

    void screenshots();

private:
    tarvOptions* makeDialog(bool admin = false);
    QString iniPath(const QString& name) const { return m_dir.path() + "/" + name + ".ini"; }
    // Waits until the 4K box and the skin show the given values. If they already do, it returns at
    // once and proves nothing about actions still pending.
    void waitForDelayedActions(tarvOptions* dialog, bool display4K, int skin);

    // Lives as long as the whole run, so INI files stay from test to test; a test therefore clears
    // its file before writing to it.
    QTemporaryDir m_dir;
    std::unique_ptr<tarvCommand> m_bus;
    std::unique_ptr<tarvOptions> m_dialog;
    // Records the commands sent on the current bus. It is renewed with each dialog.
    std::unique_ptr<QSignalSpy> m_sent;
    QString m_image;
    // Path of the file that defaults() writes on its first row; empty until that has succeeded.
    QString m_defaults;
};

// Starts from a known state: no translations, so texts are the English ones, and one real picture
// for the keys that need a file.
void tst_options::initTestCase()
{
    QVERIFY(m_dir.isValid());
    dropTranslations();
    m_image = m_dir.path() + "/user background.png";
    // The size of 16 by 8 is recognised later, when the page hands out the user's picture.
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(QColor(10, 120, 200));
    QVERIFY(image.save(m_image));
}

// Runs after every test and every data row. The dialog was given a pointer to the bus, so it goes
// before the bus does.
void tst_options::cleanup()
{
    m_sent.reset();
    m_dialog.reset();
    m_bus.reset();
    // The style control is a singleton and would carry a 4K layout or another skin into the next
    // test.
    StyleSheetControl::instance()->set4K(false);
    StyleSheetControl::instance()->setStyle(0);
}

tarvOptions* tst_options::makeDialog(bool admin)
{
    // The old dialog must be gone before the new one is built. Assignment alone would build first
    // and delete afterwards, and the old destructor would then run on the entries the new dialog
    // had just published.
    m_dialog.reset();
    // The bus is kept when a test builds a second dialog; cleanup() is what drops it.
    if (!m_bus)
        m_bus = std::make_unique<tarvCommand>(false, false);
    m_dialog = std::make_unique<tarvOptions>(m_bus.get(), admin, nullptr);
    // The spy comes after the dialog, so commands sent during construction are not recorded.
    m_sent = std::make_unique<QSignalSpy>(m_bus.get(), &tarvCommand::sCommand);
    return m_dialog.get();
}

void tst_options::waitForDelayedActions(tarvOptions* dialog, bool display4K, int skin)
{
    Ui_PanoramaOptions* ui = dialog->panoramaOptions()->ui;
    QTRY_VERIFY_WITH_TIMEOUT(ui->chbDisplay4K->isChecked() == display4K && ui->cbSkins->currentIndex() == skin,
                             20000);
}

// --- the frame ----------------------------------------------------------------

void tst_options::pagesByPosition_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QString>("title");
    const char* titles[] = {"Device",    "Sound card", "VAC",         "Display", "CAT",
                            "Panel",     "Features",   "KestrovaSync", "CW Skimmer", "Shortcuts",
                            "IQ Recorder", "TCI",      "Spot settings", "Stend"};
    // The array follows the order of the page numbers, because the index is both the title's place
    // and the position to check. The "Stend" page is listed just for an administrator, so its row
    // alone asks for one.
    for (int i = 0; i < tarvOptions::pageCount; ++i)
        QTest::addRow("%d %s", i, titles[i]) << i << (i == tarvOptions::STEND) << QString::fromLatin1(titles[i]);
}

void tst_options::pagesByPosition()
{
    QFETCH(int, item);
    QFETCH(bool, admin);
    QFETCH(QString, title);
    tarvOptions* dialog = makeDialog(admin);
    auto* list = dialog->findChild<QListWidget*>("Options::ListWidget");
    auto* stack = dialog->findChild<QStackedWidget*>("Options::StackWidget");
    QVERIFY(list && stack);
    QCOMPARE(stack->count(), tarvOptions::pageCount);

    // Two widgets go onto the same page to show that the second joins the first and does not
    // replace it.
    auto* first = new QLabel("first");
    auto* second = new QLabel("second");
    dialog->setOptWidget(first, tarvOptions::ITEM(item));
    dialog->setOptWidget(second, tarvOptions::ITEM(item));
    // A null widget is accepted and adds nothing; a caller may have no page to offer.
    dialog->setOptWidget(nullptr, tarvOptions::ITEM(item));
    QWidget* page = first->parentWidget();
    QVERIFY(page);
    QCOMPARE(page->objectName(), QStringLiteral("tarvOptions::pW%1").arg(item));
    QCOMPARE(second->parentWidget(), page);
    // The page number is the position in the stack, so the numbers must not shift when pages are
    // added or left out.
    QCOMPARE(stack->indexOf(page), item);
    QCOMPARE(page->layout()->objectName(), QStringLiteral("tarvOptions::pL%1").arg(item));
    QCOMPARE(page->layout()->indexOf(second), page->layout()->indexOf(first) + 1); // side by side

    // a click on the entry shows the page
    dialog->show();
    // A click sent to a window that is not on the screen yet could get lost.
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QListWidgetItem* entry = list->item(item);
    QVERIFY(entry);
    QCOMPARE(entry->text(), title);
    QVERIFY(!entry->icon().isNull());
    // Page 0 is shown from the start, so for it the click cannot prove a change.
    QVERIFY(stack->currentIndex() != item || item == 0);
    // Later entries may lie outside the visible part of the list, and a click at their place would
    // miss.
    list->scrollToItem(entry);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(entry).center());
    QCOMPARE(list->currentRow(), item);
    QCOMPARE(stack->currentWidget(), page);
    QVERIFY(first->isVisible());

    // what the shortcut page showed is handed back when the dialog goes
    QPointer<QLabel> firstLeft(first), secondLeft(second);
    m_dialog.reset();
    // The other pages delete their contents with the dialog. Only the shortcuts page lets go of
    // them, as it normally holds a store that must live on.
    QCOMPARE(firstLeft.isNull(), item != tarvOptions::SHORTCUTS);
    QCOMPARE(secondLeft.isNull(), item != tarvOptions::SHORTCUTS);
    // For the other pages these pointers are null by now and deleting does nothing; for the
    // shortcuts page the test has become the owner.
    delete firstLeft.data();
    delete secondLeft.data();
}

void tst_options::pageList_data()
{
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QStringList>("titles");
    const QStringList common{"Device", "Sound card", "VAC", "Display", "CAT", "Panel", "Features",
                             "KestrovaSync", "CW Skimmer", "Shortcuts", "IQ Recorder", "TCI", "Spot settings"};
    QTest::newRow("user") << false << common;
    QTest::newRow("administrator") << true << (QStringList(common) << "Stend");
}

// Compares the visible list for both kinds of user and what the dialog looks like before anything
// is clicked.
void tst_options::pageList()
{
    QFETCH(bool, admin);
    QFETCH(QStringList, titles);
    tarvOptions* dialog = makeDialog(admin);
    auto* list = dialog->findChild<QListWidget*>("Options::ListWidget");
    auto* stack = dialog->findChild<QStackedWidget*>("Options::StackWidget");
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->item(i)->text();
    QCOMPARE(shown, titles);
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(stack->currentIndex(), 0);
    // The stack has every page even when the list hides the last entry, so positions are the same
    // for both kinds of user.
    QCOMPARE(stack->count(), tarvOptions::pageCount);
    QCOMPARE(list->viewMode(), QListView::IconMode);
    QCOMPARE(dialog->objectName(), QStringLiteral("tarvOptions"));
    QCOMPARE(dialog->minimumWidth(), 880);
    // the Display page sits on page 3
    QCOMPARE(dialog->panoramaOptions()->parentWidget(), stack->widget(tarvOptions::DISPLAY));
    // the page area, without the page for which a plug-in may be missing
    auto* stend = new QLabel("stand");
    // Placing a widget on the "Stend" page works without administrator rights too; it is just not
    // reachable from the list.
    dialog->setOptWidget(stend, tarvOptions::STEND);
    QCOMPARE(stend->parentWidget(), stack->widget(tarvOptions::STEND));
}

// Fills every page, deletes the dialog and checks three things: what was owned is gone, what was
// lent survives, and nothing global still refers to the dialog.
void tst_options::destruction()
{
    tarvOptions* dialog = makeDialog();
    // The dialog publishes its own address as a number in a property of the application, so it
    // must be withdrawn in time.
    QCOMPARE(qApp->property("AppMainOptions").toULongLong(), qulonglong(quintptr(dialog)));
    QPointer<ControlFft> fft = ControlFft::instance();
    QCOMPARE(fft->options(), dialog);

    auto* stack = dialog->findChild<QStackedWidget*>("Options::StackWidget");
    QList<QPointer<QWidget>> pages, contents;
    for (int i = 0; i < tarvOptions::pageCount; ++i) {
        pages << stack->widget(i);
        // The shortcuts page gets the real store, a singleton that deletion along with the dialog
        // would destroy for the rest of the program.
        QWidget* content = i == tarvOptions::SHORTCUTS ? static_cast<QWidget*>(KeySequence::instance())
                                                        : new QLabel(QString::number(i));
        dialog->setOptWidget(content, tarvOptions::ITEM(i));
        contents << content;
    }
    QPointer<PanoramaOptions> display = dialog->panoramaOptions();
    QCOMPARE(KeySequence::instance()->parentWidget(), pages.at(tarvOptions::SHORTCUTS).data());

    m_dialog.reset();

    for (int i = 0; i < tarvOptions::pageCount; ++i) {
        QVERIFY2(pages.at(i).isNull(), qPrintable(QString::number(i)));
        if (i != tarvOptions::SHORTCUTS)
            QVERIFY2(contents.at(i).isNull(), qPrintable(QString::number(i)));
    }
    QVERIFY(display.isNull());
    // the shortcut store lives on, owned by nobody
    QVERIFY(!contents.at(tarvOptions::SHORTCUTS).isNull());
    QCOMPARE(contents.at(tarvOptions::SHORTCUTS).data(), static_cast<QWidget*>(KeySequence::instance()));
    // The store must also have lost its parent, or it would still hang on a page that no longer
    // exists.
    QVERIFY(!KeySequence::instance()->parent());
    // nothing published points at freed memory
    QVERIFY(fft.isNull());
    QVERIFY(!qApp->property("AppMainOptions").isValid());

    // a late caller gets a control that only stores
    ControlFft* late = ControlFft::instance();
    late->setSampleRate(78125);
    QVERIFY(late->rateKnown());
    QCOMPARE(late->sampleRate(), 78125.0);
    late->update();
    // With no dialog the choice is not stored: 78125 counts as a high rate, yet the high index
    // stays at its initial 2 and does not become 3.
    late->changedState(3);
    QCOMPARE(late->highIndex(), 2);
    // and the next dialog takes it over
    tarvOptions* next = makeDialog();
    // The dialog must adopt the control that is already there; a second one would lose the rate it
    // was given.
    QCOMPARE(ControlFft::instance(), late);
    QCOMPARE(late->options(), next);
}

void tst_options::okAndApply()
{
    tarvOptions* dialog = makeDialog();
    auto* ok = dialog->findChild<QPushButton*>("Options::ButtonOk");
    auto* apply = dialog->findChild<QPushButton*>("Options::ButtonApply");
    auto* cancel = dialog->findChild<QPushButton*>("Options::ButtonCancel");
    auto* reset = dialog->findChild<QPushButton*>("Options::ButtonDefault");
    QVERIFY(ok && apply && cancel && reset);
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QCOMPARE(apply->text(), QStringLiteral("Apply"));
    QCOMPARE(reset->text(), QStringLiteral(" Global Default "));
    // The visibility is noted at the moment of the signal, which tells whether the dialog was
    // still open when the changes were announced.
    QList<bool> visibleAtApply;
    connect(dialog, &tarvOptions::applyOpt, this, [&] { visibleAtApply << dialog->isVisible(); });

    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // The Cancel button exists but is hidden and disabled, and showing the dialog a second time
    // must not bring it back.
    QVERIFY(!cancel->isVisible());
    QVERIFY(!cancel->isEnabled());
    QTest::mouseClick(apply, Qt::LeftButton);
    QCOMPARE(visibleAtApply, (QList<bool>{true}));
    QVERIFY(dialog->isVisible());

    QTest::mouseClick(ok, Qt::LeftButton);
    // Apply adds true because the dialog stays open; OK hides it first, so its signal adds false.
    QCOMPARE(visibleAtApply, (QList<bool>{true, false})); // hidden first, then announced
    QVERIFY(!dialog->isVisible());

    dialog->show();
    QVERIFY(!cancel->isVisible());
    // Opening, applying and closing with nothing changed sends no command to the bus.
    QCOMPARE(m_sent->count(), 0);
}

void tst_options::resetQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("emitted");
    QTest::newRow("Yes") << int(QMessageBox::Yes) << 1;
    QTest::newRow("No") << int(QMessageBox::No) << 0;
    // The -1 stands for closing the question without pressing a button, which has to count as No.
    QTest::newRow("closed") << -1 << 0;
}

void tst_options::resetQuestion()
{
    QFETCH(int, answer);
    QFETCH(int, emitted);
    tarvOptions* dialog = makeDialog();
    QSignalSpy defaults(dialog, &tarvOptions::defaultOptions);
    QString title, text;
    // Both this and the parent start with the value opposite to the expected one, so a handler
    // that never ran would be noticed.
    bool noIsDefault = false;
    QWidget* parent = dialog;
    // The properties are read while the box is open, since it may no longer exist once the click
    // below returns.
    ModalAnswerer answerer([&](QDialog* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        if (!box) {
            d->reject();
            return;
        }
        title = box->windowTitle();
        text = box->text();
        parent = box->parentWidget();
        noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
        if (answer < 0)
            box->reject();
        else
            box->button(QMessageBox::StandardButton(answer))->click();
    });
    // The click returns once the question is answered, so the signal can be counted right away.
    QTest::mouseClick(dialog->findChild<QPushButton*>("Options::ButtonDefault"), Qt::LeftButton);
    QCOMPARE(answerer.count, 1);
    QCOMPARE(title, QStringLiteral("Tarvos2"));
    QCOMPARE(text, QStringLiteral("Do you really want to set ALL the settings by default?"));
    QVERIFY(noIsDefault);
    // The box is opened without a parent.
    QVERIFY(!parent);
    QCOMPARE(defaults.count(), emitted);
}

// The minimum width follows the box in both directions: 880 normally, 1200 for 4K.
void tst_options::display4KWidth()
{
    tarvOptions* dialog = makeDialog();
    QCheckBox* box = dialog->panoramaOptions()->ui->chbDisplay4K;
    QCOMPARE(dialog->minimumWidth(), 880);
    box->setChecked(true);
    QCOMPARE(dialog->minimumWidth(), 1200);
    box->setChecked(false);
    QCOMPARE(dialog->minimumWidth(), 880);
    // The slot checks the box itself and does not just widen the dialog, so the setting is also
    // saved as on.
    dialog->onEnable4K();
    QVERIFY(box->isChecked());
    QCOMPARE(dialog->minimumWidth(), 1200);
}

// Removes and restores a tab, calling each direction twice where a repeat must do nothing.
void tst_options::indicatorsTab()
{
    tarvOptions* dialog = makeDialog();
    QTabWidget* tabs = dialog->panoramaOptions()->ui->tbWgtMainTab;
    QCOMPARE(tabs->count(), 7);
    // The page pointer is kept because removing a tab does not delete its page; the same widget
    // has to come back later.
    QWidget* indicators = tabs->widget(tarvOptions::indicatorsTabIndex);
    dialog->setVisibleIndicatorsTab(true); // there already
    QCOMPARE(tabs->count(), 7);
    dialog->setVisibleIndicatorsTab(false);
    QCOMPARE(tabs->count(), 6);
    QCOMPARE(tabs->indexOf(indicators), -1);
    // A second call must not take away the tab that has meanwhile moved into the last place.
    dialog->setVisibleIndicatorsTab(false); // once only
    QCOMPARE(tabs->count(), 6);
    QCOMPARE(tabs->tabText(5), QStringLiteral("  Background  "));
    dialog->setVisibleIndicatorsTab(true);
    QCOMPARE(tabs->count(), 7);
    QCOMPARE(tabs->widget(6), indicators);
    // A tab widget forgets the title of a removed tab, so it has to be set again when the page is
    // put back.
    QCOMPARE(tabs->tabText(6), QStringLiteral("Indicators"));
}

void tst_options::powerMode_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("peak");
    QTest::newRow("Peak") << 0 << true;
    QTest::newRow("RMS") << 1 << false;
}

void tst_options::powerMode()
{
    QFETCH(int, index);
    QFETCH(bool, peak);
    // at construction the mode follows the combo's first item, "Peak"
    PowerMeterProc::instance()->setMode(false);
    tarvOptions* dialog = makeDialog();
    QCOMPARE(dialog->panoramaOptions()->ui->cbPowerMeterType->currentIndex(), 0);
    QVERIFY(PowerMeterProc::instance()->isPeakMeter());
    PowerMeterProc::instance()->setMode(!peak);
    dialog->onPowerMode(index);
    QCOMPARE(PowerMeterProc::instance()->isPeakMeter(), peak);
    // the combo reaches it too
    PowerMeterProc::instance()->setMode(!peak);
    // Choosing the index that is already current sends no signal, so the combo goes to the other
    // item first: 1 - 0 gives 1 and 1 - 1 gives 0.
    dialog->panoramaOptions()->ui->cbPowerMeterType->setCurrentIndex(1 - index);
    dialog->panoramaOptions()->ui->cbPowerMeterType->setCurrentIndex(index);
    QCOMPARE(PowerMeterProc::instance()->isPeakMeter(), peak);
}

void tst_options::mainWindowOperations()
{
    tarvOptions* dialog = makeDialog();
    Ui_PanoramaOptions* ui = dialog->panoramaOptions()->ui;
    QVERIFY(!dialog->manager());

    // the state hub reaches the Display page's slope switch
    Manager hub;
    // The switch is on while the hub is told off. Connecting them has to settle the conflict, and
    // the page wins.
    ui->chbHideSide->setChecked(true);
    hub.setHideSpectrumSlopes(false);
    dialog->setManager(&hub);
    QCOMPARE(dialog->manager(), static_cast<DeviceManagerAbstract*>(&hub));
    QVERIFY(hub.hideSpectrumSlopes());
    ui->chbHideSide->setChecked(false);
    QVERIFY(!hub.hideSpectrumSlopes());

    // the radio was switched on: the four spectrum settings
    ui->sbAveragingNum->setValue(7);
    ui->sbUpdatePeriod->setValue(30);
    ui->cbAveragingType->setCurrentIndex(2);
    // Changing the controls sent commands of its own; they are dropped so that the list below is
    // the work of setStart() alone.
    m_sent->clear();
    dialog->setStart();
    // Each pair is a command and its value: 15 the FFT size, 16 the averaging type, 17 the
    // averaging number and 18 the update period, in this order.
    QCOMPARE(recorded(*m_sent), (Commands{{15, 4096}, {16, 2}, {17, 7}, {18, 30}}));

    // the band scope's S-meter switch only for a device that has one
    dialog->setBandScopeEnable(false);
    // Asks for the hidden flag and not for visibility, because the dialog itself is not shown and
    // nothing in it would count as visible.
    QVERIFY(ui->chbShowSmOnBS->isHidden());
    dialog->setBandScopeEnable(true);
    QVERIFY(!ui->chbShowSmOnBS->isHidden());
}

// --- languages ------------------------------------------------------------------

void tst_options::languages_data()
{
    // The choice is the text shown in the combo. The list holds the expected texts in the order in
    // which the test compares them.
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QStringList>("expected"); // title, default, apply, OK, first tab
    QTest::newRow("Русский") << QStringLiteral("Русский (Russian)")
                             << QStringList{"Параметры", "По умолчанию", "Применить", "Готово", "  Главная  "};
    QTest::newRow("Deutsch") << QStringLiteral("Deutsch (German)")
                             << QStringList{"Optionen", "Standard", "Anwenden", "Fertig", "  Haupt  "};
}

// Switches a live dialog to a compiled translation, rebuilds the dialog in that language and goes
// back to English.
void tst_options::languages()
{
    QFETCH(QString, choice);
    QFETCH(QStringList, expected);
    QVERIFY2(!lrelease().isEmpty(), "lrelease not found");
    // The dialog goes before the translations are dropped, since that deletes the language manager
    // it works with.
    m_dialog.reset();
    dropTranslations();
    // These two page titles are translated on purpose, to show that the page list does not use
    // them.
    const Texts stand{{"Stend", "Стенд"}, {"Device", "Устройство"}};
    QVERIFY(addTranslation("Tarvos2_ru.qm", "ru",
                           Texts{{"Options", "Параметры"}, {"Default", "По умолчанию"}, {"Apply", "Применить"},
                                 {"OK", "Готово"}, {"Cancel", "Отмена"}} + stand,
                           {{"  Main  ", "  Главная  "}}));
    QVERIFY(addTranslation("Tarvos2_de.qm", "de",
                           Texts{{"Options", "Optionen"}, {"Default", "Standard"}, {"Apply", "Anwenden"},
                                 {"OK", "Fertig"}, {"Stend", "Stand"}, {"Device", "Gerät"}},
                           {{"  Main  ", "  Haupt  "}}));

    // An administrator's dialog, because the check of entry 13 needs the "Stend" page in the list.
    tarvOptions* dialog = makeDialog(true);
    Ui_PanoramaOptions* ui = dialog->panoramaOptions()->ui;
    QComboBox* box = ui->cbLanguage;
    // English, the program's own texts, first and without a file.
    QCOMPARE(box->count(), 3);
    // English is always first; the others do not follow the order in which the files were made, as
    // German was compiled last.
    QCOMPARE(box->itemText(0), QStringLiteral("English"));
    QCOMPARE(box->itemText(1), QStringLiteral("Deutsch (German)"));
    QCOMPARE(box->itemText(2), QStringLiteral("Русский (Russian)"));
    QCOMPARE(box->itemData(0).toInt(), int(QLocale::English));
    QCOMPARE(box->itemData(1).toInt(), int(QLocale::German));
    QCOMPARE(box->itemData(2).toInt(), int(QLocale::Russian));
    QVERIFY(box->itemIcon(0).isNull());
    auto* reset = dialog->findChild<QPushButton*>("Options::ButtonDefault");
    // The files alone change nothing: the button keeps its English text until a language is
    // chosen.
    QCOMPARE(reset->text(), QStringLiteral(" Global Default "));
    auto* list = dialog->findChild<QListWidget*>("Options::ListWidget");

    // the other one first, so that the choice below is a change
    const int index = box->findText(choice);
    QVERIFY(index >= 0);
    // A choice equal to the current one would send no signal. For German at index 1 the combo goes
    // to 2 first, for Russian at index 2 it goes to 1.
    box->setCurrentIndex(index == 1 ? 2 : 1);
    box->setCurrentIndex(index);
    // The manager's number for the language is the one the combo stores with the entry.
    QCOMPARE(int(ManagerLanguages::instance()->current()), box->itemData(index).toInt());
    QCOMPARE(dialog->windowTitle(), expected.at(0));
    QCOMPARE(reset->text(), expected.at(1));
    QCOMPARE(dialog->findChild<QPushButton*>("Options::ButtonApply")->text(), expected.at(2));
    QCOMPARE(dialog->findChild<QPushButton*>("Options::ButtonOk")->text(), expected.at(3));
    // The blanks around the tab title belong to the source text; without them the lookup would
    // fail.
    QCOMPARE(ui->tbWgtMainTab->tabText(0), expected.at(4));
    // the page list keeps its titles
    QCOMPARE(list->item(0)->text(), QStringLiteral("Device"));
    QCOMPARE(list->item(13)->text(), QStringLiteral("Stend"));

    // a dialog built now finds the language in force selected
    m_dialog.reset();
    // The language lives in the manager and not in the dialog, so a new dialog has to select it by
    // itself.
    tarvOptions* again = makeDialog();
    QComboBox* box2 = again->panoramaOptions()->ui->cbLanguage;
    QCOMPARE(box2->currentText(), choice);
    // Back to English: the texts as written.
    box2->setCurrentIndex(0);
    QCOMPARE(int(ManagerLanguages::instance()->current()), int(QLocale::English));
    QCOMPARE(again->windowTitle(), QStringLiteral("Options"));
    m_dialog.reset();
    // Later tests compare English texts, so nothing of this one may remain.
    dropTranslations();
}

void tst_options::noLanguages()
{
    m_dialog.reset();
    dropTranslations();
    tarvOptions* dialog = makeDialog();
    QComboBox* box = dialog->panoramaOptions()->ui->cbLanguage;
    // English alone, selected: the program runs in it.
    QCOMPARE(box->count(), 1);
    QCOMPARE(box->itemText(0), QStringLiteral("English"));
    QCOMPARE(box->currentIndex(), 0);
    // A language without an entry is ignored and leaves the selection as it is.
    dialog->setCurrentLanguage(QLocale::Russian);
    QCOMPARE(box->currentIndex(), 0);
    QCOMPARE(dialog->findChild<QPushButton*>("Options::ButtonDefault")->text(), QStringLiteral(" Global Default "));
}

// --- FFT size -------------------------------------------------------------------

void tst_options::fftFromRate_data()
{
    // The control keeps two indexes, one for high and one for low rates, and shows the one that
    // fits the rate. The sizes used here are index 0 for 1024, 1 for 2048, 2 for 4096 and 3 for
    // 8192.
    QTest::addColumn<int>("chooseBefore"); // index chosen before any rate, or -1
    QTest::addColumn<QList<double>>("rates");
    QTest::addColumn<int>("chooseAfterFirst"); // index chosen after the first rate, or -1
    QTest::addColumn<QStringList>("shown");    // after each rate
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("low");
    // 39062.5 still counts as high and shows index 2, 4096; 39000 counts as low and shows index 1,
    // 2048.
    QTest::newRow("initial indexes") << -1 << QList<double>{39062.5, 39000} << -1 << QStringList{"4096", "2048"} << 2
                                     << 1;
    // The choice is made at a high rate, so 312500 shows 8192 again, while the low rate 39000
    // still shows its own 2048.
    QTest::newRow("8192 chosen at 78125")
        << -1 << QList<double>{78125, 312500, 39000} << 3 << QStringList{"4096", "8192", "2048"} << 3 << 1;
    // The mirror case: 1024 is kept as the low index, 156250 shows the untouched 4096, and 8000
    // brings 1024 back.
    QTest::newRow("1024 chosen at 39000")
        << -1 << QList<double>{39000, 156250, 8000} << 0 << QStringList{"2048", "4096", "1024"} << 2 << 0;
    // Before a rate is known the control cannot tell which index a choice is for, so it keeps
    // neither, and the first rate replaces the 8192 shown.
    QTest::newRow("choice before any rate") << 3 << QList<double>{78125, 39000} << -1
                                            << QStringList{"4096", "2048"} << 2 << 1;
}

// Plays the sequence of rates and compares the shown size, the commands and finally both indexes.
void tst_options::fftFromRate()
{
    QFETCH(int, chooseBefore);
    QFETCH(QList<double>, rates);
    QFETCH(int, chooseAfterFirst);
    QFETCH(QStringList, shown);
    QFETCH(int, high);
    QFETCH(int, low);
    tarvOptions* dialog = makeDialog();
    ControlFft* fft = ControlFft::instance();
    QComboBox* box = dialog->panoramaOptions()->ui->cbFftSize;
    QCOMPARE(box->currentText(), QStringLiteral("4096"));
    const int averaging = dialog->panoramaOptions()->ui->sbAveragingNum->value();
    if (chooseBefore >= 0) {
        box->setCurrentIndex(chooseBefore);
        // The combo has moved, but both indexes still hold their initial values.
        QCOMPARE(fft->highIndex(), 2);
        QCOMPARE(fft->lowIndex(), 1);
        QVERIFY(!fft->rateKnown());
    }
    m_sent->clear();
    for (int i = 0; i < rates.size(); ++i) {
        const QString before = box->currentText();
        fft->setSampleRate(rates.at(i));
        QCOMPARE(box->currentText(), shown.at(i));
        // a change sends the new size once; the same size sends nothing
        const Commands expected = before == shown.at(i) ? Commands{}
                                                        : Commands{{15, shown.at(i).toInt()}, {17, averaging}};
        QCOMPARE(recorded(*m_sent), expected);
        if (i == 0 && chooseAfterFirst >= 0) {
            // The choice falls after the first rate, so it is filed under the kind of rate in
            // force at that moment.
            box->setCurrentIndex(chooseAfterFirst);
            QCOMPARE(recorded(*m_sent), (Commands{{15, box->currentText().toInt()}, {17, averaging}}));
        }
    }
    QCOMPARE(fft->highIndex(), high);
    QCOMPARE(fft->lowIndex(), low);
}

// Each index is checked on its own: 0 to 4 is accepted, and anything else becomes 2 for the high
// and 1 for the low index without touching the other.
void tst_options::fftSettings_data()
{
    QTest::addColumn<QVariant>("storedHigh");
    QTest::addColumn<QVariant>("storedLow");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("low");
    // Invalid variants mean that the keys are not written at all.
    QTest::newRow("absent") << QVariant() << QVariant() << 2 << 1;
    QTest::newRow("in range") << QVariant(4) << QVariant(0) << 4 << 0;
    QTest::newRow("High 7") << QVariant(7) << QVariant(3) << 2 << 3;
    QTest::newRow("Low -1") << QVariant(1) << QVariant(-1) << 1 << 1;
    QTest::newRow("Low x") << QVariant(0) << QVariant("x") << 0 << 1;
    QTest::newRow("High 5, Low 4") << QVariant(5) << QVariant(4) << 2 << 4;
}

void tst_options::fftSettings()
{
    QFETCH(QVariant, storedHigh);
    QFETCH(QVariant, storedLow);
    QFETCH(int, high);
    QFETCH(int, low);
    tarvOptions* dialog = makeDialog();
    ControlFft* fft = ControlFft::instance();
    QComboBox* box = dialog->panoramaOptions()->ui->cbFftSize;
    // something else first, so that a read that changed nothing shows
    fft->setSampleRate(78125);
    box->setCurrentIndex(3);
    // The rate moves into the low range so that the next choice goes into the low index; both
    // indexes then hold 3.
    fft->setSampleRate(20000);
    box->setCurrentIndex(3);
    QCOMPARE(fft->highIndex(), 3);
    QCOMPARE(fft->lowIndex(), 3);
    {
        QSettings s(iniPath("fft"), QSettings::IniFormat);
        s.clear();
        s.beginGroup("Options/Panorama");
        if (storedHigh.isValid())
            s.setValue("HighFftSize", storedHigh);
        if (storedLow.isValid())
            s.setValue("LowFftSize", storedLow);
    }
    QSettings s(iniPath("fft"), QSettings::IniFormat);
    s.beginGroup("Options/Panorama");
    // The control reads relative to the open group, so the caller has to be inside
    // "Options/Panorama".
    fft->readSettings(&s);
    QCOMPARE(fft->highIndex(), high);
    QCOMPARE(fft->lowIndex(), low);
    QCOMPARE(box->currentIndex(), 3); // reading leaves the combo alone
    // Only this step applies what was read. The last rate was 20000, so the low index is the one
    // that shows.
    fft->update();
    QCOMPARE(box->currentIndex(), low);

    // written and read again: unchanged
    s.remove("");
    fft->writeSettings(&s);
    QCOMPARE(s.value("HighFftSize").toUInt(), uint(high));
    QCOMPARE(s.value("LowFftSize").toUInt(), uint(low));
    // None of the rows expects 2 as its low index, so this changes it for sure and the following
    // read has something to undo.
    box->setCurrentIndex(2); // stored as the low index
    fft->readSettings(&s);
    QCOMPARE(fft->highIndex(), high);
    QCOMPARE(fft->lowIndex(), low);
}

// A control of its own, not the shared instance, so no dialog takes it over. The rate is stored,
// but the choice of index 4 is not.
void tst_options::fftWithoutDialog()
{
    // a control the dialog never saw only stores
    ControlFft own;
    own.setSampleRate(312500);
    own.update();
    own.changedState(4);
    QVERIFY(own.rateKnown());
    QCOMPARE(own.sampleRate(), 312500.0);
    QCOMPARE(own.highIndex(), 2);
    QCOMPARE(own.lowIndex(), 1);
}

// --- settings -------------------------------------------------------------------

void tst_options::defaults_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("def");
    // The defaults are the only part used here, so no picture path is needed.
    for (const Key& k : keyTable(QString()))
        QTest::newRow(k.name) << QString::fromLatin1(k.name) << k.def;
}

// Defaults are tested as what a read without keys leaves in a dialog that showed something else,
// not as what a new dialog happens to show.
void tst_options::defaults()
{
    QFETCH(QString, key);
    QFETCH(QVariant, def);
    // Built once for all rows: a dialog holding other values reads a file
    // without the group and writes what it then shows.
    if (m_defaults.isEmpty()) {
        tarvOptions* dialog = makeDialog();
        {
            QSettings other(iniPath("other"), QSettings::IniFormat);
            other.clear();
            // Each value is first moved away from its default, so a read that skipped a key would
            // leave the other value behind.
            for (const Key& k : keyTable(m_image))
                other.setValue(QStringLiteral("Options/Panorama/") + k.name, k.other);
            QSettings empty(iniPath("empty"), QSettings::IniFormat);
            empty.clear();
            // The file is not empty but has nothing from the group, as an older settings file
            // might.
            empty.setValue("Unrelated/Key", 1);
        }
        QSettings other(iniPath("other"), QSettings::IniFormat);
        dialog->readSettings(&other);
        // The delayed part of the first read has to be over before the second read starts, or it
        // would overwrite the defaults afterwards.
        waitForDelayedActions(dialog, true, 1);
        QSettings empty(iniPath("empty"), QSettings::IniFormat);
        empty.beginGroup("Unrelated"); // the keys are absent below it
        dialog->readSettings(&empty);
        // The reader opens groups of its own and must close them again, leaving the caller's group
        // as it was.
        QCOMPARE(empty.group(), QStringLiteral("Unrelated"));
        QTRY_COMPARE_WITH_TIMEOUT(dialog->panoramaOptions()->ui->cbSkins->currentIndex(), 0, 20000);

        // the examples by widget
        Ui_PanoramaOptions* ui = dialog->panoramaOptions()->ui;
        QCOMPARE(ui->cbPowerMeterType->currentText(), QStringLiteral("RMS"));
        QVERIFY(!PowerMeterProc::instance()->isPeakMeter());
        QCOMPARE(ui->cbWfRenderMode->currentIndex(), 1);
        QCOMPARE(ui->sbAveragingNum->value(), 10);
        QCOMPARE(ui->sbUpdatePeriod->value(), 20);
        QCOMPARE(ui->slSpectrWfRate->value(), 20);
        QCOMPARE(ui->hsGridTransparent->value(), 30);
        // The alpha of 30 is the grid transparency, which the slider above shows as the same
        // number.
        QCOMPARE(dialog->panoramaOptions()->wdgGridColor->getColor(), QColor(255, 255, 255, 30));

        QSettings written(iniPath("defaults"), QSettings::IniFormat);
        written.clear();
        dialog->writeSettings(&written);
        QCOMPARE(written.group(), QString());
        // Set last: had a check above failed, the next row would find this empty and build the
        // file again.
        m_defaults = iniPath("defaults");
    }
    QSettings written(m_defaults, QSettings::IniFormat);
    const QVariant value = written.value(QStringLiteral("Options/Panorama/") + key);
    QVERIFY2(value.isValid(), qPrintable(key));
    // The one key that does not return to its default of false: the earlier read had checked the
    // box, and it stays checked.
    if (key == "Display4K") // reading false leaves a checked box checked
        QCOMPARE(value.toBool(), true);
    else
        QCOMPARE(as(value, def), def);
}

void tst_options::fallbacks_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("expected");
    // A bad rate becomes 0, which is not the default of 20 used when the key is absent. The next
    // row shows the same for text, and 50 is still accepted.
    QTest::newRow("WfRate 60") << "WfRate" << QVariant(60) << QVariant(0);
    QTest::newRow("WfRate x") << "WfRate" << QVariant("x") << QVariant(0);
    QTest::newRow("WfRate 50") << "WfRate" << QVariant(50) << QVariant(50);
    QTest::newRow("AveragingNum 0") << "AveragingNum" << QVariant(0) << QVariant(10);
    // 31 is one past the limit and falls back to 10; the next row shows that 30 is kept.
    QTest::newRow("AveragingNum 31") << "AveragingNum" << QVariant(31) << QVariant(10);
    QTest::newRow("AveragingNum 30") << "AveragingNum" << QVariant(30) << QVariant(30);
    QTest::newRow("UpdatePeriod 5") << "UpdatePeriod" << QVariant(5) << QVariant(20);
    QTest::newRow("AveragingType 3") << "AveragingType" << QVariant(3) << QVariant(0);
    QTest::newRow("PowerMeterType 2") << "PowerMeterType" << QVariant(2) << QVariant(1);
    QTest::newRow("BackgroundUserImageId 5") << "BackgroundUserImageId" << QVariant(5) << QVariant(0);
    QTest::newRow("Skin -1") << "Skin" << QVariant(-1) << QVariant(0);
    QTest::newRow("WfTopOffset -41") << "WfTopOffset" << QVariant(-41) << QVariant(0);
    QTest::newRow("ColorBandFilterARitTr 151") << "ColorBandFilterARitTr" << QVariant(151) << QVariant(60);
    QTest::newRow("FillTransparent 256") << "FillTransparent" << QVariant(256) << QVariant(50);
    QTest::newRow("LineColor not a colour") << "LineColor" << QVariant("no colour") << QVariant(QColor(0, 255, 0));
    // A number is no colour, so the default is used and the value is not taken as a colour code.
    QTest::newRow("FillColor a number") << "FillColor" << QVariant(7) << QVariant(QColor(0, 200, 40));
    QTest::newRow("ColorFilterB invalid") << "ColorFilterB" << QVariant(QColor()) << QVariant(QColor(0, 0, 255));
    QTest::newRow("GridColor not a colour")
        << "GridColor" << QVariant("x") << QVariant(QColor(255, 255, 255, 77)); // alpha: GridWidth read before
    // A colour written as text is accepted: hexadecimal 10, 20 and 30 are 16, 32 and 48.
    QTest::newRow("LineColor as text") << "LineColor" << QVariant("#102030") << QVariant(QColor(16, 32, 48));
    QTest::newRow("HighFftSize 7") << "HighFftSize" << QVariant(7) << QVariant(2);
    QTest::newRow("LowFftSize -1") << "LowFftSize" << QVariant(-1) << QVariant(1);
    QTest::newRow("LowFftSize x") << "LowFftSize" << QVariant("x") << QVariant(1);
}

// Reads a file with other values throughout, then the same file with one bad key. The dialog thus
// shows a third value before the bad one arrives, and keeping that value would fail the test.
void tst_options::fallbacks()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, expected);
    tarvOptions* dialog = makeDialog();
    const QString path = iniPath("fallback");
    {
        QSettings s(path, QSettings::IniFormat);
        s.clear();
        for (const Key& k : keyTable(m_image))
            s.setValue(QStringLiteral("Options/Panorama/") + k.name, k.other);
        s.setValue("Options/Panorama/HighFftSize", 4);
        s.setValue("Options/Panorama/LowFftSize", 3);
    }
    {
        QSettings s(path, QSettings::IniFormat);
        dialog->readSettings(&s);
        waitForDelayedActions(dialog, true, 1);
    }
    {
        QSettings s(path, QSettings::IniFormat);
        s.setValue(QStringLiteral("Options/Panorama/") + key, stored);
    }
    QSettings s(path, QSettings::IniFormat);
    dialog->readSettings(&s);
    // Just the "Skin" row expects the skin to go back to 0; elsewhere the values already match and
    // this returns at once.
    waitForDelayedActions(dialog, true, key == "Skin" ? 0 : 1);
    QSettings out(iniPath("fallback-out"), QSettings::IniFormat);
    out.clear();
    dialog->writeSettings(&out);
    // The result is taken from a written file, so the fallback has to reach the controls and not
    // just the reader.
    QCOMPARE(as(out.value(QStringLiteral("Options/Panorama/") + key), expected), expected);
    if (key == "PowerMeterType") // through onPowerMode
        QVERIFY(!PowerMeterProc::instance()->isPeakMeter());
}

// Sends a full set of values from file a through a dialog to b, through a second dialog to c, and
// compares the two results key by key.
void tst_options::roundTrip()
{
    tarvOptions* dialog = makeDialog();
    const QList<Key> keys = keyTable(m_image);
    {
        QSettings a(iniPath("a"), QSettings::IniFormat);
        a.clear();
        for (const Key& k : keys)
            a.setValue(QStringLiteral("Options/Panorama/") + k.name, k.other);
        a.setValue("Options/Panorama/HighFftSize", 4);
        a.setValue("Options/Panorama/LowFftSize", 0);
        writeRamp(a);
    }
    QSettings a(iniPath("a"), QSettings::IniFormat);
    dialog->readSettings(&a);
    waitForDelayedActions(dialog, true, 1);
    QCOMPARE(dialog->panoramaOptions()->colorRampEdit->userRamp(), userRamp);
    // The mode comes from WfCustomColorMode, whose other value is 3; it has to be in force for the
    // user's markers to be used.
    QCOMPARE(dialog->panoramaOptions()->colorRampEdit->mode(), 3);
    QCOMPARE(dialog->panoramaOptions()->ui->leWindowTitle->text(), QStringLiteral("Станция Ü 73"));
    QCOMPARE(dialog->minimumWidth(), 1200);

    const QString bPath = iniPath("b");
    QFile::remove(bPath);
    {
        QSettings b(bPath, QSettings::IniFormat);
        // Settings may be written inside a device's group. The dialog has to add its path below
        // that group and return to it.
        b.beginGroup("Kalyx2"); // a device group around it is left as it was
        dialog->writeSettings(&b);
        QCOMPARE(b.group(), QStringLiteral("Kalyx2"));
    }
    QSettings b(bPath, QSettings::IniFormat);
    b.beginGroup("Kalyx2/Options/Panorama");
    for (const Key& k : keys)
        QVERIFY2(as(b.value(k.name), k.other) == k.other, k.name);
    QCOMPARE(b.value("HighFftSize").toInt(), 4);
    QCOMPARE(b.value("LowFftSize").toInt(), 0);
    b.endGroup();

    // a fresh dialog reads the same
    m_dialog.reset();
    // A new dialog has none of the first one's state, so what it shows comes from the file alone.
    tarvOptions* fresh = makeDialog();
    b.beginGroup("Kalyx2");
    fresh->readSettings(&b);
    b.endGroup();
    waitForDelayedActions(fresh, true, 1);
    QCOMPARE(ControlFft::instance()->highIndex(), 4);
    QCOMPARE(ControlFft::instance()->lowIndex(), 0);
    QCOMPARE(fresh->panoramaOptions()->colorRampEdit->userRamp(), userRamp);
    QSettings c(iniPath("c"), QSettings::IniFormat);
    c.clear();
    fresh->writeSettings(&c);
    c.beginGroup("Options/Panorama");
    b.beginGroup("Kalyx2/Options/Panorama");
    // Both lists are relative to their own groups, so the extra device level in b makes no
    // difference.
    QCOMPARE(c.allKeys(), b.allKeys());
    for (const QString& key : b.allKeys())
        QVERIFY2(c.value(key) == b.value(key), qPrintable(key));

    // the file as another INI reader sees it: exactly the keys, letter case kept
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty())
        QFAIL("python3 not found");
    // The other program reads the file from disk, so pending keys have to be written first.
    c.sync();
    QProcess p;
    // The parser folds names to lower case unless told otherwise; with str as the conversion it
    // returns them as they stand in the file.
    p.start(python, {"-c",
                     "import configparser, sys\n"
                     "c = configparser.RawConfigParser(strict=False)\n"
                     "c.optionxform = str\n"
                     "c.read(sys.argv[1], encoding='utf-8')\n"
                     "for k in c['Options']:\n"
                     "    print(k)\n",
                     iniPath("c")});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    QStringList own, ramp;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        // The first part of a path becomes the INI section, and the rest is joined with
        // backslashes. Options/Panorama/WfRate is thus Panorama\WfRate in the section Options.
        QVERIFY2(line.startsWith("Panorama\\"), qPrintable(line));
        // The prefix with its backslash is 9 characters long. A further backslash in the rest
        // marks a key of the colour ramp group.
        const QString key = line.mid(9);
        (key.contains('\\') ? ramp : own) << key;
    }
    QStringList expected{"HighFftSize", "LowFftSize", "Language"};
    for (const Key& k : keys)
        expected << QString::fromLatin1(k.name);
    own.sort();
    expected.sort();
    // The table has 66 keys; with the two FFT sizes and the language that makes 69. A new setting
    // changes both the table and this number.
    QCOMPARE(own.size(), 69);
    QCOMPARE(own, expected);
    QVERIFY(ramp.contains("ColorRampEdit\\Markers"));
}

void tst_options::titleText_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("title");
    QTest::newRow("Cyrillic and Ü as UTF-8")
        << QStringLiteral("Станция Ü 73").toUtf8() << QString() << QStringLiteral("Станция Ü 73");
    // The byte E9 before the end of the text is no valid UTF-8, so the bytes are read as Latin-1.
    // The next row gives the same word from the two-byte form.
    QTest::newRow("Café as Latin-1") << QByteArray("Caf\xe9") << QString() << QStringLiteral("Café");
    QTest::newRow("Café as UTF-8") << QByteArray("Caf\xc3\xa9") << QString() << QStringLiteral("Café");
    // The title is already in the field, so the field does not change and sends no signal of its
    // own.
    QTest::newRow("ASCII, unchanged") << QByteArray("Station 1") << QStringLiteral("Station 1")
                                      << QStringLiteral("Station 1");
    // The length is given because the text contains a zero byte; the title ends there and "def" is
    // dropped.
    QTest::newRow("ends at a zero byte") << QByteArray("abc\0def", 7) << QStringLiteral("x") << QStringLiteral("abc");
    // D0 opens a two-byte sequence whose second byte is missing. The text is therefore taken as
    // Latin-1, where D0 is a letter of its own.
    QTest::newRow("cut UTF-8 sequence") << QByteArray("Ab\xd0") << QString() << QStringLiteral("Ab\u00d0");
}

void tst_options::titleText()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, before);
    QFETCH(QString, title);
    tarvOptions* dialog = makeDialog();
    // Set before the signal is connected, so this change is not among the recorded texts.
    dialog->panoramaOptions()->ui->leWindowTitle->setText(before);
    {
        QSettings s(iniPath("title"), QSettings::IniFormat);
        s.clear();
        s.setValue("Options/Panorama/TitleText", stored);
    }
    QStringList texts;
    // Measures from just before the read to the last signal, to show that the final one is really
    // delayed.
    QElapsedTimer clock;
    qint64 lastAt = -1;
    connect(dialog, &tarvOptions::titleText, this, [&](const QString& t) {
        texts << t;
        lastAt = clock.elapsed();
    });
    QSettings s(iniPath("title"), QSettings::IniFormat);
    clock.start();
    dialog->readSettings(&s);
    // at once: the page's relay of a changed line edit, then the reader's own
    const int atOnce = before == title ? 1 : 2;
    QCOMPARE(texts.size(), atOnce);
    QCOMPARE(dialog->panoramaOptions()->ui->leWindowTitle->text(), title);
    // and once more from the delayed action, not before about 500 ms
    QTRY_COMPARE_WITH_TIMEOUT(texts.size(), atOnce + 1, 20000);
    // The limit lies below the nominal 500 ms, because a timer may fire a little early.
    QVERIFY2(lastAt >= 400, qPrintable(QString::number(lastAt)));
    for (const QString& t : texts)
        QCOMPARE(t, title);

    // written as UTF-8 and read back the same
    QSettings out(iniPath("title-out"), QSettings::IniFormat);
    out.clear();
    dialog->writeSettings(&out);
    // Whatever encoding was read, UTF-8 is written, so a Latin-1 title is converted on the first
    // save.
    QCOMPARE(out.value("Options/Panorama/TitleText").toByteArray(), title.toUtf8());
}

// Reading treats the two values differently: a stored false leaves a checked box alone, while true
// checks it a moment later.
void tst_options::display4KFalseKeepsBox()
{
    tarvOptions* dialog = makeDialog();
    QCheckBox* box = dialog->panoramaOptions()->ui->chbDisplay4K;
    box->setChecked(true);
    {
        QSettings s(iniPath("4k"), QSettings::IniFormat);
        s.clear();
        s.setValue("Options/Panorama/Display4K", false);
    }
    QSettings s(iniPath("4k"), QSettings::IniFormat);
    dialog->readSettings(&s);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->panoramaOptions()->ui->cbSkins->currentIndex(), 0, 20000);
    QVERIFY(box->isChecked());
    QCOMPARE(dialog->minimumWidth(), 1200);

    // true checks it with the delayed action
    box->setChecked(false);
    s.setValue("Options/Panorama/Display4K", true);
    dialog->readSettings(&s);
    // Right after the read the box is still clear; code that needs the final layout has to wait
    // for the delayed action.
    QVERIFY(!box->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(box->isChecked(), 20000);
    QCOMPARE(dialog->minimumWidth(), 1200);
}

// Separates reading from choosing: filling the controls from the band plan is silent, while a
// change by the user brings up one notice.
void tst_options::bandPlanOnce()
{
    tarvOptions* dialog = makeDialog();
    Ui_PanoramaOptions* ui = dialog->panoramaOptions()->ui;
    AmateurRegion* plan = AmateurRegion::instance();
    // The band plan is shared by the whole program, so its state is remembered here and put back
    // at the end.
    const AmateurRegion::Region region = plan->current();
    const bool band60 = plan->enable60M();
    {
        QSettings s(iniPath("plan"), QSettings::IniFormat);
        s.clear();
        s.setValue("Options/Panorama/ShowSpots", false);
    }
    ModalAnswerer notices([](QDialog* d) { d->accept(); });
    // Read twice, because a reader that connected its controls on each pass would show itself in
    // doubled notices below.
    for (int i = 0; i < 2; ++i) {
        QSettings s(iniPath("plan"), QSettings::IniFormat);
        dialog->readSettings(&s);
    }
    QCOMPARE(notices.count, 0); // reading shows none
    QVERIFY(ui->cbAmateurRegion->isHidden());
    QVERIFY(ui->chbEnableCB->isHidden());
    QVERIFY(ui->chbEnable60M->isHidden());
    QVERIFY(ui->label_39->isHidden());
    // The controls are hidden, yet they still have to hold what the plan holds.
    QCOMPARE(ui->cbAmateurRegion->currentIndex(), int(region));
    QCOMPARE(ui->chbEnable60M->isChecked(), band60);
    QCOMPARE(ui->lbLocation->text(), plan->info());

    // one notice per change
    const int other = region == AmateurRegion::Region1 ? 1 : 0;
    ui->cbAmateurRegion->setCurrentIndex(other);
    // The notice blocks the call until the answerer accepts it, so one has been counted when the
    // line above returns.
    QCOMPARE(notices.count, 1);
    QCOMPARE(int(plan->current()), other);
    ui->chbEnable60M->setChecked(!band60);
    QCOMPARE(notices.count, 2);
    QCOMPARE(plan->enable60M(), !band60);

    plan->setCurrent(region);
    plan->setEnable60M(band60);
}

// Index 4 is the user's own picture. A file that asks for it without a usable path has to keep the
// picture shown before, without opening a dialog while settings are read.
void tst_options::userBackgroundWithoutPath()
{
    tarvOptions* dialog = makeDialog();
    PanoramaOptions* page = dialog->panoramaOptions();
    page->ui->cbBackgroundImage->setCurrentIndex(2);
    {
        QSettings s(iniPath("user"), QSettings::IniFormat);
        s.clear();
        s.setValue("Options/Panorama/BackgroundUserImageId", 4);
    }
    QSignalSpy images(page, &PanoramaOptions::backgroundImage);
    ModalAnswerer asked;
    QSettings s(iniPath("user"), QSettings::IniFormat);
    dialog->readSettings(&s);
    QCOMPARE(asked.count, 0);
    QCOMPARE(page->ui->cbBackgroundImage->currentIndex(), 2); // the picture applied last
    QVERIFY(page->userImagePath.isEmpty());

    // a stored path that is no file falls back the same way
    s.setValue("Options/Panorama/BackgroundUserImagePath", m_dir.path() + "/missing.png");
    dialog->readSettings(&s);
    QCOMPARE(asked.count, 0);
    QCOMPARE(page->ui->cbBackgroundImage->currentIndex(), 2);

    // with the file, the picture is the user's
    s.setValue("Options/Panorama/BackgroundUserImagePath", m_image);
    // Forgets the signals of the two failed reads, so the count below belongs to this read.
    images.clear();
    dialog->readSettings(&s);
    QCOMPARE(page->ui->cbBackgroundImage->currentIndex(), 4);
    QCOMPARE(images.count(), 1);
    // The size identifies the picture made in initTestCase().
    QCOMPARE(images.at(0).at(0).value<QImage>().size(), QSize(16, 8));

    // the user's own choice of "User" without a path still asks
    page->userImagePath.clear();
    page->ui->cbBackgroundImage->setCurrentIndex(0);
    // This choice opens a dialog. The answerer rejects it, and the combo goes back to the picture
    // selected before.
    page->ui->cbBackgroundImage->setCurrentIndex(4);
    QCOMPARE(asked.count, 1);
    QCOMPARE(page->ui->cbBackgroundImage->currentIndex(), 0);
}

void tst_options::screenshots()
{
    const QString dir = qEnvironmentVariable("TARVOS_SHOTS_DIR");
    // Makes pictures for people to look at, so without a target folder the test is skipped and
    // does not fail.
    if (dir.isEmpty())
        QSKIP("TARVOS_SHOTS_DIR is not set");
    StyleSheetControl::setDefaultStyle();
    tarvOptions* dialog = makeDialog(true);
    // Owns the label of the shortcuts page, which the dialog does not delete with the others.
    std::unique_ptr<QLabel> shortcuts;
    const char* names[] = {"device",   "sound-card", "vac",       "display",     "cat",
                           "panel",    "features",   "sync",      "cw-skimmer",  "shortcuts",
                           "iq-recorder", "tci",     "spot-settings", "stend"};
    for (int i = 0; i < tarvOptions::pageCount; ++i) {
        if (i == tarvOptions::DISPLAY)
            continue;
        auto* label = new QLabel(QStringLiteral("(the %1 page is placed here by the main window)").arg(names[i]));
        label->setAlignment(Qt::AlignCenter);
        dialog->setOptWidget(label, tarvOptions::ITEM(i));
        if (i == tarvOptions::SHORTCUTS)
            shortcuts.reset(label); // handed back when the dialog goes
    }
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto* list = dialog->findChild<QListWidget*>("Options::ListWidget");
    for (int i = 0; i < tarvOptions::pageCount; ++i) {
        list->setCurrentRow(i);
        // Lets the new page be laid out before it is grabbed.
        QApplication::processEvents();
        // The number is padded to two digits so that files sort in page order, as in
        // options-03-display.png.
        const QString file = QStringLiteral("%1/options-%2-%3.png").arg(dir).arg(i, 2, 10, QChar('0')).arg(names[i]);
        QVERIFY2(dialog->grab().save(file), qPrintable(file));
    }
    // The dialog goes first and lets go of the shortcuts label, which is then deleted when the
    // function returns.
    m_dialog.reset();
}

QTEST_MAIN(tst_options)
#include "tst_options.moc"
