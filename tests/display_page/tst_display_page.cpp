// The Display options page with the real command bus (its sCommand
// recorded) and the real state hub: the FFT settings that reach the radio,
// the background pictures and their preview, the grid colour, the language
// and display-density switches, the state hub's slope switch and the log
// level. With TARVOS_SHOTS_DIR set it also saves a picture of every tab.

#include "AmateurRegion.h"
#include "Bridge.h"
#include "ColorRampEdit.h"
#include "ColorWgt.h"
#include "Manager.h"
#include "PanoramaOptions.h"
#include "StyleSheetControl.h"
#include "ViewImage.h"
#include "tarvCommand.h"
#include "ui_PanoramaOptions.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <functional>
#include <memory>

#include <sys/stat.h>

using Commands = QList<QList<int>>;
// Registers the alias with QVariant so that addColumn and QFETCH can carry lists of commands
// through the data tables. The macro has to stand at global scope, outside the unnamed namespace,
// and before the first use.
Q_DECLARE_METATYPE(Commands)

namespace {

// Turns what the spy holds into plain integer lists and empties it, so each call reports only the
// commands sent since the previous one. Two emissions, 15 with 8192 and then 17 with 2, come back
// as {{15, 8192}, {17, 2}}, in the order sent.
Commands recorded(QSignalSpy& spy)
{
    Commands out;
    for (const QList<QVariant>& args : spy) {
        QList<int> one;
        // Only the first signal argument is read, and it is expected to convert to a list. Values
        // that are not numbers would turn into 0 here and show up as a mismatch in the comparison.
        for (const QVariant& v : args.at(0).toList())
            one << v.toInt();
        out << one;
    }
    // Without this the next comparison would see the old commands again.
    spy.clear();
    return out;
}

// Answers the next modal dialog once it is up; the returned timer can be
// stopped when no dialog is to come.
QPointer<QTimer> answerNextDialog(std::function<void(QDialog*)> answer)
{
    // The timer has no parent and deletes itself after its one answer. If no dialog opens it keeps
    // polling, so the caller then has to delete it through the returned pointer.
    auto* timer = new QTimer;
    // A modal dialog blocks the code that opened it, so the answer must come from inside the
    // dialog's own event loop. A repeating timer started beforehand does get served there.
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            // Stopped before the answer runs, since the answer may process events and a second
            // tick would answer twice.
            timer->stop();
            // Deleted later, not at once: this lambda runs from the timer's own signal and is
            // owned by that connection, which goes with the timer.
            timer->deleteLater();
            answer(dialog);
        }
    });
    timer->start();
    // The QPointer turns null once the timer is gone, so a caller can test it without knowing
    // whether a dialog came.
    return timer;
}

// Gives the text before the first newline, or the whole text if there is none. display4K() uses it
// to tell style sheets apart by their first line.
QString firstLine(const QString& text)
{
    return text.section('\n', 0, 0);
}

} // namespace

// Every test function, and every row of a data table, works on a fresh bus, page and command spy
// made by init(). The band plan, the style control, the bridge and the spdlog registry are shared
// by the whole process, so the tests that change the band plan put the old values back.
class tst_display_page : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void formStartValues();
    void fftSizeFromOutside_data();
    void fftSizeFromOutside();
    void fftItemChosen();
    void setStartSendsFour();
    void spectrumMirrors_data();
    void spectrumMirrors();
    void builtInBackgrounds_data();
    void builtInBackgrounds();
    void userImage();
    void userImageDialogCancelled();
    void previewOnlyForImage();
    void gridAlphaFromSlider();
    void initPanOptAnnounces();
    void languageSwitch_data();
    void languageSwitch();
    void display4K();
    void setManagerOnce();
    void bandPlanNotices();
    void writeLogSwitch();
    void txEnable();
    void screenshots();

private:
    // The page gets this as a raw pointer, so the bus must outlive it. The members are declared in
    // the order bus, page, spy, which makes implicit destruction run the right way round too.
    std::unique_ptr<tarvCommand> m_bus;
    std::unique_ptr<PanoramaOptions> m_page;
    std::unique_ptr<QSignalSpy> m_sent;
};

void tst_display_page::init()
{
    m_bus = std::make_unique<tarvCommand>(false, false);
    m_page = std::make_unique<PanoramaOptions>(m_bus.get());
    // The spy is attached after the page is built, so whatever is sent during construction is not
    // recorded. The counts in the tests start from the finished page.
    m_sent = std::make_unique<QSignalSpy>(m_bus.get(), &tarvCommand::sCommand);
}

void tst_display_page::cleanup()
{
    // Taken down in reverse order of creation: the spy listens to the bus and the page was given a
    // pointer to it, so the bus goes last.
    m_sent.reset();
    m_page.reset();
    m_bus.reset();
}

// Pins the values the form starts with, before any settings are read. Other tests build on them:
// 4096 points, an averaging number of 2, a period of 20 and a grid alpha of 35 return there as the
// expected defaults.
void tst_display_page::formStartValues()
{
    Ui_PanoramaOptions* ui = m_page->ui;
    QCOMPARE(ui->tbWgtMainTab->count(), 7);
    // The two blanks on either side belong to the titles; display4K() checks that they survive the
    // density switch.
    const QStringList titles{"  Main  ", "  Spectrum  ", "  Waterfall  ", "  Grid  ",
                             "  Filter  ", "  Background  ", "  Indicators  "};
    for (int i = 0; i < 7; ++i)
        QCOMPARE(ui->tbWgtMainTab->tabText(i), titles.at(i));
    QCOMPARE(ui->tbWgtMainTab->currentIndex(), 0);
    QCOMPARE(ui->cbFftSize->currentText(), QStringLiteral("4096"));
    QCOMPARE(ui->cbWfRenderMode->currentIndex(), 1);
    QCOMPARE(ui->sbAveragingNum->value(), 2);
    QCOMPARE(ui->sbUpdatePeriod->value(), 20);
    QCOMPARE(ui->sbUpdatePeriod->suffix(), QStringLiteral(" ms"));
    QCOMPARE(ui->slSpectrColorTransparent->value(), 80);
    QCOMPARE(ui->hsGridTransparent->value(), 35);
    QCOMPARE(ui->hsRitSone->maximum(), 150);
    QCOMPARE(ui->hsRitSone->value(), 60);
    QCOMPARE(ui->hlTxFilterATransparent->value(), 30);
    QCOMPARE(ui->hsBackgroundBrightness->value(), 50);
    QVERIFY(ui->slSpectrWfRate->invertedAppearance());
    QVERIFY(ui->chbShowStationsfromMem->isChecked());
    QVERIFY(ui->chbSplitAutoDisable->isChecked());
    QVERIFY(ui->chbShowSmOnBS->isChecked());
    QVERIFY(ui->chbRenderFilterText->isChecked());
    QVERIFY(!ui->chbShowSpots->isChecked());
    // isHidden() and not isVisible(): the page is not shown here, so isVisible() would be false
    // for every child. isHidden() tells whether the widget itself was hidden explicitly.
    QVERIFY(ui->chbScreenSaver->isHidden());
    QVERIFY(ui->chbLog->isHidden());
    // The item index is the numeric value of the country, counted from 0, so the list needs
    // lastCountry + 1 entries. The next check relies on the same mapping.
    QCOMPARE(ui->cbCountry->count(), AmateurRegion::lastCountry + 1);
    QCOMPARE(ui->cbCountry->currentIndex(), int(AmateurRegion::instance()->country()));
    QCOMPARE(ui->cbWfCustomColor->count(), 4);
    QCOMPARE(ui->cbWfCustomColor->itemText(3), QStringLiteral("User"));
    QVERIFY(m_page->preview->isHidden());
    QCOMPARE(m_page->preview->size(), QSize(250, 150));
    QCOMPARE(m_page->preview->parentWidget(), ui->wgtImage);
    QCOMPARE(m_page->colorRampEdit->parentWidget(), ui->wgtWfCustomColor);
    // the sixteen swatches, each in its placeholder with its colour
    const QList<QPair<ColorWgt*, QColor>> swatches{
        {m_page->wgtSpectrColorLine, QColor(0, 255, 0)},
        {m_page->wgtSpectrColorFill, QColor(0, 200, 40)},
        {m_page->wgtSpectrGradientTop, QColor(8, 255, 123)},
        {m_page->wgtSpectrGradientBottom, QColor(8, 62, 22)},
        {m_page->wdgGridColor, QColor(255, 255, 255, 35)},
        {m_page->wgtWfMonohromeColor, QColor(3, 111, 161)},
        {m_page->wgtBackgroundSolidColor, QColor(20, 20, 20)},
        {m_page->wgtBackgroundGradientTopColor, QColor(20, 20, 20)},
        {m_page->wgtBackgroundGradientBottomColor, QColor(70, 20, 20)},
        {m_page->wgtFilterAColor, QColor(0, 255, 0)},
        {m_page->wgtFilterABandColor, QColor(200, 200, 200)},
        {m_page->wgtFilterARitColor, QColor(255, 255, 255)},
        {m_page->wgtFilterATxColor, QColor(255, 0, 0)},
        {m_page->wgtFilterATxBandColor, QColor(255, 255, 0)},
        {m_page->wgtFilterBColor, QColor(0, 0, 255)},
        {m_page->wgtFilterBBandColor, QColor(200, 200, 200)}};
    // The grid colour is the one swatch here with an alpha of its own, 35, the same as the start
    // value of its slider.
    for (const auto& s : swatches) {
        QVERIFY(s.first);
        QCOMPARE(s.first->getColor(), s.second);
        QCOMPARE(s.first->size(), QSize(40, 25));
        // The swatch has a parent, and that parent sits in something else, so it is in a
        // placeholder and not directly on a top-level widget. The two checks after the loop name
        // the exact placeholder for two of them.
        QVERIFY(s.first->parentWidget() && s.first->parentWidget()->parentWidget());
    }
    QCOMPARE(m_page->wgtFilterBColor->parentWidget(), ui->wgtFilterBColor);
    QCOMPARE(m_page->wgtSpectrColorLine->parentWidget(), ui->wgtSpectrColorLine);
    QCOMPARE(m_sent->count(), 0);
}

// An accepted change sends two commands, first 15 with the size and then 17 with the averaging
// number, here still the default 2. A refused or unchanged size sends neither, and the selection
// stays where it was.
void tst_display_page::fftSizeFromOutside_data()
{
    QTest::addColumn<QList<int>>("calls");
    QTest::addColumn<Commands>("sent");
    QTest::addColumn<QString>("selected");
    // The second 8192 finds the item already selected, so the pair goes out once for two calls.
    QTest::newRow("8192 selects its item; again sends nothing")
        << QList<int>{8192, 8192} << Commands{{15, 8192}, {17, 2}} << "8192";
    QTest::newRow("the current 4096 sends nothing") << QList<int>{4096} << Commands{} << "4096";
    QTest::newRow("3000 is none of the items") << QList<int>{3000} << Commands{} << "4096";
    QTest::newRow("512 is below the range") << QList<int>{512} << Commands{} << "4096";
    QTest::newRow("32768 is above the range") << QList<int>{32768} << Commands{} << "4096";
    // Both ends of the accepted range, with a real change each time, so the pair goes out twice.
    QTest::newRow("1024 then 16384")
        << QList<int>{1024, 16384} << Commands{{15, 1024}, {17, 2}, {15, 16384}, {17, 2}} << "16384";
}

// All calls of a row run before the one comparison, so the expected list covers the whole
// sequence.
void tst_display_page::fftSizeFromOutside()
{
    QFETCH(QList<int>, calls);
    QFETCH(Commands, sent);
    QFETCH(QString, selected);
    for (int value : calls)
        m_page->setSpectrFftSize(value);
    QCOMPARE(recorded(*m_sent), sent);
    QCOMPARE(m_page->ui->cbFftSize->currentText(), selected);
    // The getter must agree with the combo box after a refusal too: after 3000 it still answers
    // 4096.
    QCOMPARE(m_page->getSpectrFftSize(), selected.toInt());
}

// The same pair of commands, now from the user's side of the combo box. The averaging number is
// moved off its default first, which shows that command 17 carries the current spin box value, 5,
// and not a fixed 2.
void tst_display_page::fftItemChosen()
{
    m_page->ui->sbAveragingNum->setValue(5);
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // commas inside the list would otherwise split the macro's arguments.
    QCOMPARE(recorded(*m_sent), (Commands{{17, 5}}));
    m_page->ui->cbFftSize->setCurrentIndex(0);
    QCOMPARE(recorded(*m_sent), (Commands{{15, 1024}, {17, 5}}));
    m_page->ui->cbFftSize->setCurrentIndex(3);
    QCOMPARE(recorded(*m_sent), (Commands{{15, 8192}, {17, 5}}));
}

// setStart() sends all four spectrum settings in a fixed order, 15 to 18, whether or not anything
// changed. The second round shows that it reads the widgets at the time of the call.
void tst_display_page::setStartSendsFour()
{
    m_page->setStart();
    QCOMPARE(recorded(*m_sent), (Commands{{15, 4096}, {16, 0}, {17, 2}, {18, 20}}));
    m_page->ui->cbAveragingType->setCurrentIndex(2);
    m_page->ui->sbUpdatePeriod->setValue(35);
    // Drops what the two widget changes sent by themselves, so that only the output of setStart()
    // is compared.
    m_sent->clear();
    m_page->setStart();
    QCOMPARE(recorded(*m_sent), (Commands{{15, 4096}, {16, 2}, {17, 2}, {18, 35}}));
}

// Unlike the FFT size, these setters send their command even if the widget already shows the
// value, as the "already shown" rows expect. Only an averaging type that matches no item is
// refused, and then the widget keeps index 0.
void tst_display_page::spectrumMirrors_data()
{
    QTest::addColumn<QString>("setter");
    QTest::addColumn<int>("value");
    QTest::addColumn<Commands>("sent");
    QTest::addColumn<int>("widget"); // the widget's value afterwards
    QTest::newRow("averaging type 1") << "type" << 1 << Commands{{16, 1}} << 1;
    QTest::newRow("averaging type 0, already shown") << "type" << 0 << Commands{{16, 0}} << 0;
    QTest::newRow("averaging type 3 is no item") << "type" << 3 << Commands{} << 0;
    QTest::newRow("averaging type -1") << "type" << -1 << Commands{} << 0;
    QTest::newRow("averaging num 7") << "num" << 7 << Commands{{17, 7}} << 7;
    QTest::newRow("averaging num 2, already shown") << "num" << 2 << Commands{{17, 2}} << 2;
    QTest::newRow("update period 30") << "update" << 30 << Commands{{18, 30}} << 30;
    QTest::newRow("update period 20, already shown") << "update" << 20 << Commands{{18, 20}} << 20;
}

// The setter column picks one of three setters. Each row expects the widget, the getter and the
// command list to agree.
void tst_display_page::spectrumMirrors()
{
    QFETCH(QString, setter);
    QFETCH(int, value);
    QFETCH(Commands, sent);
    QFETCH(int, widget);
    Ui_PanoramaOptions* ui = m_page->ui;
    if (setter == "type") {
        m_page->setSpectrAveragingType(value);
        QCOMPARE(ui->cbAveragingType->currentIndex(), widget);
        QCOMPARE(m_page->getSpectrAveragingType(), widget);
    } else if (setter == "num") {
        m_page->setSpectrAveragingNum(value);
        QCOMPARE(ui->sbAveragingNum->value(), widget);
        QCOMPARE(m_page->getSpectrAveragingNum(), widget);
    } else {
        m_page->setSpectrUpdate(value);
        QCOMPARE(ui->sbUpdatePeriod->value(), widget);
        QCOMPARE(m_page->getSpectUpdate(), widget);
    }
    // A changed value must go out exactly once, though the setter also moves a widget that sends
    // when the user changes it. A list with the command twice would fail here.
    QCOMPARE(recorded(*m_sent), sent);
}

// The index is the item's place in the combo box. Item 0 is the default picture, checked at the
// end of the test, and item 4 is the user's own file.
void tst_display_page::builtInBackgrounds_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("resource");
    QTest::newRow("Bubbles") << 1 << ":resource/Panorama/BackgroundImgBubbles.png";
    QTest::newRow("Space") << 2 << ":resource/Panorama/BackgroundImgSpase.png";
    QTest::newRow("Water") << 3 << ":resource/Panorama/BackgroundImgWater.png";
}

void tst_display_page::builtInBackgrounds()
{
    QFETCH(int, index);
    QFETCH(QString, resource);
    QSignalSpy images(m_page.get(), &PanoramaOptions::backgroundImage);
    const QImage expected(resource);
    // Without this guard a missing resource would give a null image on both sides, and the
    // comparison below would pass for nothing.
    QVERIFY(!expected.isNull());
    m_page->ui->cbBackgroundImage->setCurrentIndex(index);
    QCOMPARE(images.count(), 1);
    QCOMPARE(images.at(0).at(0).value<QImage>(), expected);
    QCOMPARE(m_page->lastImageIndex, index);
    // The preview is 150 high, so its width is 150 divided by height over width, cut to an
    // integer. A 2:1 picture gives 150 / 0.5 = 300.
    QCOMPARE(m_page->preview->GetWidth(), int(150.0 / (double(expected.height()) / expected.width())));
    m_page->ui->cbBackgroundImage->setCurrentIndex(0);
    // One emission for each change of the index, including the way back to the default picture.
    QCOMPARE(images.count(), 2);
    QCOMPARE(images.at(1).at(0).value<QImage>(), QImage(":resource/Panorama/background.png"));
    QCOMPARE(m_page->lastImageIndex, 0);
    QCOMPARE(m_sent->count(), 0);
}

// Item 4 with a path already set: first a good file, then one that has vanished, then a named
// pipe. In both failures the combo box must fall back to the last picture applied, not to item 0.
void tst_display_page::userImage()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mine.png"));
    // A 2:1 picture, which makes the expected preview width 300 at a height of 150.
    QImage mine(64, 32, QImage::Format_RGB32);
    mine.fill(QColor(10, 200, 30));
    QVERIFY(mine.save(path));
    QSignalSpy images(m_page.get(), &PanoramaOptions::backgroundImage);
    QComboBox* combo = m_page->ui->cbBackgroundImage;

    combo->setCurrentIndex(2);
    // With a path in place the page loads the file directly. With an empty one it asks for a file,
    // as userImageDialogCancelled() shows.
    m_page->userImagePath = path;
    combo->setCurrentIndex(4);
    QCOMPARE(combo->currentIndex(), 4);
    QCOMPARE(m_page->lastImageIndex, 4);
    QCOMPARE(images.count(), 2);
    // QImage compares the pixel format as well, and the loaded PNG may come back in another one,
    // so it is converted before the comparison.
    QCOMPARE(images.last().at(0).value<QImage>().convertToFormat(QImage::Format_RGB32), mine);
    QCOMPARE(m_page->preview->GetWidth(), 300);

    // the file vanishes: the combo returns to the last picture applied
    combo->setCurrentIndex(1);
    QVERIFY(QFile::remove(path));
    images.clear();
    combo->setCurrentIndex(4);
    QCOMPARE(combo->currentIndex(), 1);
    QCOMPARE(m_page->lastImageIndex, 1);
    QCOMPARE(images.count(), 1); // the earlier picture applied again
    QCOMPARE(images.at(0).at(0).value<QImage>(), QImage(":resource/Panorama/BackgroundImgBubbles.png"));

    // a named pipe is no picture: refused at once, never read
    const QString fifo = dir.filePath(QStringLiteral("pipe.png"));
    // Opening a pipe without a writer for reading would block, so a page that tried to load it
    // would hang the test here instead of failing a check.
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    m_page->userImagePath = fifo;
    images.clear();
    combo->setCurrentIndex(4);
    QCOMPARE(combo->currentIndex(), 1);
    QCOMPARE(images.count(), 1);
    QCOMPARE(m_sent->count(), 0);
}

// Cancelling the file dialog must leave no trace: the path stays empty and the combo box returns
// to item 3, the picture applied before.
void tst_display_page::userImageDialogCancelled()
{
    QComboBox* combo = m_page->ui->cbBackgroundImage;
    combo->setCurrentIndex(3);
    QVERIFY(m_page->userImagePath.isEmpty());
    QString caption;
    // The lambda holds references to locals. That works because the index change below returns
    // only after the dialog has been answered.
    answerNextDialog([&](QDialog* dialog) {
        caption = dialog->windowTitle();
        dialog->reject();
    });
    // Opens the dialog and blocks until the timer has rejected it, so the checks can follow
    // directly.
    combo->setCurrentIndex(4);
    QCOMPARE(caption, QStringLiteral("Open Image"));
    QCOMPARE(combo->currentIndex(), 3);
    QCOMPARE(m_page->lastImageIndex, 3);
    QVERIFY(m_page->userImagePath.isEmpty());
}

// Type 2 is the picture background, the only one with a preview. It is entered twice, so that
// showing the preview again after it was hidden is covered as well.
void tst_display_page::previewOnlyForImage()
{
    QComboBox* type = m_page->ui->cbBackgroundType;
    const QList<QPair<int, bool>> steps{{2, true}, {1, false}, {2, true}, {0, false}};
    for (const auto& step : steps) {
        type->setCurrentIndex(step.first);
        QCOMPARE(!m_page->preview->isHidden(), step.second);
        QCOMPARE(m_page->ui->swBackgroundType->currentIndex(), step.first);
    }
}

// The emitted grid colour takes red, green and blue from the swatch and alpha from the slider. The
// swatch keeps whatever alpha it was given: 35 after the slider moved to 100, and 255 once opaque
// red was set, while red goes out with 100.
void tst_display_page::gridAlphaFromSlider()
{
    QSignalSpy grid(m_page.get(), &PanoramaOptions::spectrGridColor);
    m_page->ui->hsGridTransparent->setValue(100);
    QCOMPARE(grid.count(), 1);
    QCOMPARE(grid.at(0).at(0).value<QColor>(), QColor(255, 255, 255, 100));
    QCOMPARE(m_page->wdgGridColor->getColor(), QColor(255, 255, 255, 35));
    m_page->wdgGridColor->setColor(QColor(255, 0, 0));
    QCOMPARE(grid.count(), 2);
    QCOMPARE(grid.at(1).at(0).value<QColor>(), QColor(255, 0, 0, 100));
    QCOMPARE(m_page->wdgGridColor->getColor(), QColor(255, 0, 0));
}

// Each slot notes its name in one shared list, so the order across different signals can be
// compared and a doubled or missing announcement shows as well.
void tst_display_page::initPanOptAnnounces()
{
    QStringList order;
    connect(m_page.get(), &PanoramaOptions::spectrLineColor, this, [&](QColor c) {
        order << "line";
        QCOMPARE(c, QColor(0, 255, 0));
    });
    connect(m_page.get(), &PanoramaOptions::spectrFillColor, this, [&](QColor) { order << "fill"; });
    connect(m_page.get(), &PanoramaOptions::spectrFillTransparent, this, [&](int v) {
        order << "transparent";
        QCOMPARE(v, 80);
    });
    connect(m_page.get(), &PanoramaOptions::backgroundGradientColors, this, [&](QColor top, QColor bottom) {
        order << "gradient";
        QCOMPARE(top, QColor(20, 20, 20));
        QCOMPARE(bottom, QColor(70, 20, 20));
    });
    connect(m_page.get(), &PanoramaOptions::backgroundImage, this, [&](QImage i) {
        order << "image";
        // A failing check inside a lambda returns only from the lambda. The failure is still
        // recorded and the test function runs on.
        QVERIFY(!i.isNull());
    });
    connect(m_page.get(), &PanoramaOptions::spectrGridColor, this, [&](QColor c) {
        order << "grid";
        QCOMPARE(c, QColor(255, 255, 255, 35));
    });
    m_page->initPanOpt();
    QCOMPARE(order, (QStringList{"line", "fill", "transparent", "gradient", "image", "grid"}));
    // a mirrored colour from elsewhere goes out once
    order.clear();
    // This has to be the start colour, because the slot connected above compares with it. It also
    // shows that the line colour is announced even if it does not change.
    m_page->setSpectrLineColor(QColor(0, 255, 0));
    m_page->setSpectrFillColor(QColor(1, 2, 3));
    // One entry for each setter: the swatch's own change signal must not add a second
    // announcement.
    QCOMPARE(order, (QStringList{"line", "fill"}));
    QCOMPARE(m_page->getSpectrFillColor(), QColor(1, 2, 3));
    QCOMPARE(m_sent->count(), 0);
}

void tst_display_page::languageSwitch_data()
{
    QTest::addColumn<bool>("regionConnected");
    QTest::newRow("region handler connected") << true;
    QTest::newRow("region handler not connected") << false;
}

// retranslate() must be silent: indexes, tabs, style and the page's signals stay as they were.
// Afterwards each control must react again, and exactly once, since a connection made twice would
// send its command twice.
void tst_display_page::languageSwitch()
{
    QFETCH(bool, regionConnected);
    Ui_PanoramaOptions* ui = m_page->ui;
    // The band plan outlives the test, so the region is kept for the restore at the end.
    const AmateurRegion::Region before = AmateurRegion::instance()->current();
    // Set before the handler is connected, so no notice dialog opens here.
    ui->cbAmateurRegion->setCurrentIndex(int(before)); // as the settings reader sets it
    if (regionConnected)
        connect(ui->cbAmateurRegion, QOverload<int>::of(&QComboBox::currentIndexChanged), m_page.get(),
                &PanoramaOptions::changedAmateurRegion);
    // Leaves six tabs, so retranslate() must neither bring the seventh back nor put titles on the
    // wrong pages.
    m_page->ui->tbWgtMainTab->removeTab(6); // the dialog may have taken the indicators away

    QComboBox* const nine[] = {ui->cbFftSize, ui->cbAveragingType, ui->cbSpectrRenderMode,
                               ui->cbWfRenderMode, ui->cbWfRDrawMode, ui->cbWfCustomColor,
                               ui->cbBackgroundType, ui->cbBackgroundImage, ui->cbSkins};
    // Index by index for the nine boxes above, for instance 3 for the FFT size, which is 8192.
    // Mostly non-zero, so a box that is refilled and falls back to its first item is noticed.
    const int chosen[] = {3, 2, 1, 0, 2, 1, 1, 2, 1};
    for (int i = 0; i < 9; ++i)
        nine[i]->setCurrentIndex(chosen[i]);
    // Forgets the commands sent by the preparation. The other spies are created only now and start
    // empty anyway.
    m_sent->clear();
    QSignalSpy images(m_page.get(), &PanoramaOptions::backgroundImage);
    QSignalSpy lines(m_page.get(), &PanoramaOptions::spectrLineColor);
    QSignalSpy grid(m_page.get(), &PanoramaOptions::spectrGridColor);
    QSignalSpy modes(m_page->colorRampEdit, &ColorRampEdit::modeChanged);
    const int style = StyleSheetControl::instance()->style();

    m_page->retranslate();

    for (int i = 0; i < 9; ++i)
        QCOMPARE(nine[i]->currentIndex(), chosen[i]);
    QCOMPARE(ui->tbWgtMainTab->count(), 6);
    QCOMPARE(ui->tbWgtMainTab->tabText(5), QStringLiteral("  Background  "));
    QCOMPARE(m_sent->count(), 0);
    // Summed, because all four must be zero; any single emission breaks the check.
    QCOMPARE(images.count() + lines.count() + grid.count() + modes.count(), 0);
    QCOMPARE(StyleSheetControl::instance()->style(), style);

    // everything is connected again, once
    ui->cbFftSize->setCurrentIndex(0);
    // A single pair, with the averaging number still at its default 2. Two pairs would mean that
    // the handler was connected twice.
    QCOMPARE(recorded(*m_sent), (Commands{{15, 1024}, {17, 2}}));
    ui->cbAveragingType->setCurrentIndex(0);
    QCOMPARE(recorded(*m_sent), (Commands{{16, 0}}));
    ui->cbBackgroundType->setCurrentIndex(2);
    QCOMPARE(ui->swBackgroundType->currentIndex(), 2);
    QVERIFY(!m_page->preview->isHidden());
    ui->cbWfCustomColor->setCurrentIndex(2);
    QCOMPARE(m_page->colorRampEdit->mode(), 2);
    ui->hsGridTransparent->setValue(99);
    QCOMPARE(grid.count(), 1);
    ui->cbSkins->setCurrentIndex(0);
    QCOMPARE(StyleSheetControl::instance()->style(), 0);

    // the region handler comes back only when it was there
    const int other = (int(before) + 1) % 3;
    bool noticed = false;
    QPointer<QTimer> waiting = answerNextDialog([&](QDialog* d) {
        noticed = true;
        d->accept();
    });
    ui->cbAmateurRegion->setCurrentIndex(other);
    // Without the handler no dialog opens, and the timer would go on polling with references to
    // locals of this function. If it has already asked for its own deletion, asking again does no
    // harm.
    if (waiting)
        waiting->deleteLater();
    QCOMPARE(noticed, regionConnected);
    QCOMPARE(AmateurRegion::instance()->current(),
             regionConnected ? AmateurRegion::Region(other) : before);
    // Undone directly on the band plan, without going through the page.
    if (regionConnected)
        AmateurRegion::instance()->setCurrent(before);
}

// Switching the display density touches the text of every item in the twelve boxes and must
// restore it exactly. The country box is left alone, and the bridge and the style control are each
// told once.
void tst_display_page::display4K()
{
    Ui_PanoramaOptions* ui = m_page->ui;
    ui->cbLanguage->addItems({"English", "Deutsch"}); // the dialog fills it
    QComboBox* const twelve[] = {ui->cbSkins, ui->cbFftSize, ui->cbAveragingType, ui->cbWfCustomColor,
                                 ui->cbBackgroundImage, ui->cbBackgroundType, ui->cbAmateurRegion,
                                 ui->cbPowerMeterType, ui->cbSpectrRenderMode, ui->cbWfRenderMode,
                                 ui->cbWfRDrawMode, ui->cbLanguage};
    // A QSignalSpy cannot be copied, so the vector holds pointers.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    std::vector<QStringList> texts;
    for (QComboBox* box : twelve) {
        // Changing an item's text makes the model emit dataChanged, so counting on the model sees
        // every rewrite, even one that puts the old text back.
        spies.push_back(std::make_unique<QSignalSpy>(box->model(), &QAbstractItemModel::dataChanged));
        QStringList t;
        for (int i = 0; i < box->count(); ++i)
            t << box->itemText(i);
        texts.push_back(t);
    }
    QSignalSpy countries(ui->cbCountry->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy bridge(Bridge::instance(), &BridgeAbstract::switchedDisplayDpi);
    QSignalSpy density(StyleSheetControl::instance(), &StyleSheetControl::switched4kMode);
    const int style = StyleSheetControl::instance()->style();

    ui->chbDisplay4K->setChecked(true);

    for (std::size_t b = 0; b < spies.size(); ++b) {
        // every item went to two blanks and back
        QCOMPARE(spies[b]->count(), 2 * twelve[b]->count());
        QStringList now;
        for (int i = 0; i < twelve[b]->count(); ++i)
            now << twelve[b]->itemText(i);
        QCOMPARE(now, texts[b]);
    }
    QCOMPARE(countries.count(), 0);
    const QStringList titles{"  Main  ", "  Spectrum  ", "  Waterfall  ", "  Grid  ",
                             "  Filter  ", "  Background  ", "  Indicators  "};
    for (int i = 0; i < 7; ++i)
        QCOMPARE(ui->tbWgtMainTab->tabText(i), titles.at(i));
    QCOMPARE(bridge.count(), 1);
    QCOMPARE(bridge.at(0).at(0).toBool(), true);
    QCOMPARE(density.count(), 1);
    QVERIFY(StyleSheetControl::instance()->is4K());
    // The sheet for the same style in its 4K form. Comparing the first line is enough to see which
    // sheet was applied.
    QFile sheet(StyleSheetControl::styleResource(style, true));
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    QCOMPARE(firstLine(qApp->styleSheet()), firstLine(QString::fromUtf8(sheet.readAll())));
    QCOMPARE(m_sent->count(), 0);

    // Switching back announces once more and leaves the shared style control out of 4K mode for
    // the tests that follow.
    ui->chbDisplay4K->setChecked(false);
    QCOMPARE(bridge.count(), 2);
    QVERIFY(!StyleSheetControl::instance()->is4K());
}

// The page may have no hub, get the same hub twice, or move from one hub to another. In each case
// a click must reach the current hub exactly once and no other.
void tst_display_page::setManagerOnce()
{
    Manager hub;
    // Sets the flag back at once, so that every call of the setter through
    // a connection shows as one announcement of `true`.
    int announcedTrue = 0;
    // Counts calls that set the flag. Setting true announces true, the slot counts it and sets
    // false again; that second announcement carries false and is not counted. The next call with
    // true is therefore a change again, and two connections would count two.
    connect(&hub, &DeviceManagerAbstract::hideSpectrumSlopesChanged, this, [&](bool state) {
        if (state) {
            ++announcedTrue;
            hub.setHideSpectrumSlopes(false);
        }
    });
    m_page->ui->chbHideSide->setChecked(true); // no hub yet: reaches nothing
    QCOMPARE(announcedTrue, 0);
    QVERIFY(!hub.hideSpectrumSlopes());

    m_page->setManager(&hub); // the state in force is pushed
    QCOMPARE(announcedTrue, 1);
    // The same hub again: the state is not pushed a second time and no second connection appears.
    // The latter would show below as 3 instead of 2.
    m_page->setManager(&hub);
    QCOMPARE(announcedTrue, 1);

    m_page->ui->chbHideSide->setChecked(false);
    m_page->ui->chbHideSide->setChecked(true);
    QCOMPARE(announcedTrue, 2); // one connection

    // another hub takes over; the first no longer follows
    Manager second;
    m_page->setManager(&second);
    QVERIFY(second.hideSpectrumSlopes());
    m_page->ui->chbHideSide->setChecked(false);
    QVERIFY(!second.hideSpectrumSlopes());
    m_page->ui->chbHideSide->setChecked(true);
    // Still 2 after the box was switched on again, so the first hub is disconnected.
    QCOMPARE(announcedTrue, 2);
    QVERIFY(second.hideSpectrumSlopes());
    QCOMPARE(m_sent->count(), 0);
}

// Both kinds of change show a notice and then store the value. The old country and band switches
// are remembered because the band plan is shared by all tests.
void tst_display_page::bandPlanNotices()
{
    AmateurRegion* plan = AmateurRegion::instance();
    const QLocale::Country country = plan->country();
    const bool band60 = plan->enable60M();
    const bool band11 = plan->enable11M();
    QStringList notices;
    // Used for both dialogs. It notes title and text as "title|text" and accepts. The text is
    // found through qt_msgbox_label, the object name Qt gives the label of a message box.
    auto answer = [&](QDialog* d) {
        notices << d->windowTitle() + "|" + d->findChild<QLabel*>("qt_msgbox_label")->text();
        d->accept();
    };

    // the country: notice first, then the band plan stores it
    const QLocale::Country other = country == QLocale::Germany ? QLocale::Japan : QLocale::Germany;
    answerNextDialog(answer);
    m_page->ui->cbCountry->setCurrentIndex(int(other));
    QCOMPARE(plan->country(), other);

    // the band switches, as the options dialog connects them
    m_page->ui->chbEnable60M->setChecked(!plan->enable60M());
    m_page->ui->chbEnableCB->setChecked(!plan->enable11M());
    answerNextDialog(answer);
    // Called directly, as no connection exists in this test. Both switches were flipped before,
    // and one call must store both of them after a single notice.
    m_page->changedEnableAmateurBand(true);
    QCOMPARE(plan->enable60M(), m_page->ui->chbEnable60M->isChecked());
    QCOMPARE(plan->enable11M(), m_page->ui->chbEnableCB->isChecked());

    const QString region = QStringLiteral("Tarvos2|ITU Region will be changed after the restart of Tarvos2 software.");
    QCOMPARE(notices, (QStringList{
                          QStringLiteral("Tarvos2|Country will be changed after the restart of Tarvos2 software."),
                          region}));
    QCOMPARE(m_sent->count(), 0);

    // back as it was, without notices
    plan->setCountry(country);
    plan->setEnable60M(band60);
    plan->setEnable11M(band11);
}

// The switch must reach loggers that already exist, the default logger and the global level: debug
// when on, info when off.
void tst_display_page::writeLogSwitch()
{
    // spdlog throws when a logger is created under a name already registered, so an existing one
    // is reused.
    auto logger = spdlog::get("display-test");
    if (!logger)
        logger = spdlog::create<spdlog::sinks::null_sink_mt>("display-test");
    // A level that is neither debug nor info, so both changes are visible.
    logger->set_level(spdlog::level::warn);
    m_page->ui->chbLog->setChecked(true);
    QCOMPARE(logger->level(), spdlog::level::debug);
    QCOMPARE(spdlog::default_logger()->level(), spdlog::level::debug);
    QCOMPARE(spdlog::get_level(), spdlog::level::debug);
    m_page->ui->chbLog->setChecked(false);
    QCOMPARE(logger->level(), spdlog::level::info);
    QCOMPARE(spdlog::get_level(), spdlog::level::info);
    // Takes the logger out of the process-wide registry again.
    spdlog::drop("display-test");
}

// Without transmit rights the two transmit controls are hidden, and they must come back.
// isHidden() is used because the page itself is not on screen.
void tst_display_page::txEnable()
{
    m_page->setTxEnable(false);
    QVERIFY(m_page->ui->chbStopInTxMode->isHidden());
    QVERIFY(m_page->ui->gbTxFilterA->isHidden());
    m_page->setTxEnable(true);
    QVERIFY(!m_page->ui->chbStopInTxMode->isHidden());
    QVERIFY(!m_page->ui->gbTxFilterA->isHidden());
}

// Runs only if the environment variable names a directory; otherwise the test is skipped, not
// failed. The files are numbered by tab, for instance display-0-main.png.
void tst_display_page::screenshots()
{
    const QString dir = qEnvironmentVariable("TARVOS_SHOTS_DIR");
    if (dir.isEmpty())
        QSKIP("TARVOS_SHOTS_DIR is not set");
    StyleSheetControl::setDefaultStyle();
    m_page->ui->cbWfRDrawMode->setCurrentIndex(2);       // show the ramp editor
    m_page->ui->cbBackgroundType->setCurrentIndex(2);    // and the preview
    m_page->initPanOpt();                                // with its picture
    m_page->show();
    // Laying out and painting are only reliable once the window system has exposed the window.
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    m_page->resize(m_page->sizeHint().expandedTo(QSize(780, 520)));
    const char* names[] = {"main", "spectrum", "waterfall", "grid", "filter", "background", "indicators"};
    for (int i = 0; i < 7; ++i) {
        m_page->ui->tbWgtMainTab->setCurrentIndex(i);
        // Lets the events of the tab change, such as layout, run before the picture is taken.
        QApplication::processEvents();
        const QString file = QStringLiteral("%1/display-%2-%3.png").arg(dir).arg(i).arg(names[i]);
        QVERIFY2(m_page->grab().save(file), qPrintable(file));
    }
}

// Creates the QApplication that the widgets need and runs the private slots. The moc file is
// included after it because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(tst_display_page)
#include "tst_display_page.moc"
