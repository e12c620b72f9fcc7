#include "DeviceMessage.h"
#include "SeamedMessage.h"
#include "StyleSheetControl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <functional>

namespace {

const QString messageText = QStringLiteral("The settings of this run will not be kept: /home/user/.config is not a folder.");

int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The most common colour of an image: the background.
QRgb dominant(const QImage& image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) & 0xffffff];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return best;
}

// Pixels that stand out clearly from the background: the strokes of text.
int strokes(const QImage& image)
{
    const QRgb background = dominant(image);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (distance(image.pixel(x, y) & 0xffffff, background) >= 150)
                ++n;
    return n;
}

// What the screen shows in a widget's rectangle.
QImage onScreen(QWidget* widget)
{
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    return widget->screen()->grabWindow(0, at.x(), at.y(), widget->width(), widget->height()).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class tst_message_box : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void painted_data();
    void painted();
};

void tst_message_box::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "needs a real X display (xvfb-run)");
    QVERIFY(!qEnvironmentVariableIsSet("TARVOS2_TEST_PRINT_MESSAGES"));
    QVERIFY(!qEnvironmentVariableIsSet("TARVOS2_TEST_MESSAGES"));
}

void tst_message_box::painted_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("is4K");
    QTest::addColumn<QString>("shownBy");
    for (const QString& by : {QStringLiteral("SeamedMessage"), QStringLiteral("DeviceMessage")})
        for (int style : {0, 1})
            for (bool is4K : {false, true})
                QTest::addRow("%s %s%s", qPrintable(by), style == 0 ? "dark" : "gray", is4K ? " 4K" : "")
                    << style << is4K << by;
}

// The box is shown modally over the shown main window, as the program's
// start-up and device messages are; while it waits, the screen in its
// rectangle must show what the box paints, its text must stand out from
// its background, and its OK button must show its label and close it.
void tst_message_box::painted()
{
    QFETCH(int, style);
    QFETCH(bool, is4K);
    QFETCH(QString, shownBy);

    QFile sheet(StyleSheetControl::styleResource(style, is4K));
    QVERIFY2(sheet.open(QIODevice::ReadOnly), qPrintable(sheet.fileName()));
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));

    QMainWindow window;
    window.setCentralWidget(new QWidget);
    window.resize(860, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Stays so when the call returns without a box.
    bool looked = false;
    QString failure = QStringLiteral("no message box came up");
    QImage screenImage;
    QTimer look;
    look.setInterval(50);
    connect(&look, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        look.stop();
        const auto finish = [&](const QString& why) {
            failure = why;
            looked = true;
            if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->reject();
        };
        if (!QTest::qWaitForWindowExposed(box, 60000))
            return finish(QStringLiteral("the box was not exposed"));
        // The box lies over the main window, where it was seen unpainted.
        if (!window.frameGeometry().intersects(box->frameGeometry()))
            return finish(QStringLiteral("the box is not over the window"));
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        if (!label || !ok)
            return finish(QStringLiteral("no label or no OK button"));
        if (label->text() != messageText)
            return finish(QStringLiteral("the label reads ") + label->text());
        // What the box paints, against what the screen shows; the first
        // paint and its flush can take a while under the sanitizers.
        const QImage own = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int differing = 0;
        QElapsedTimer painting;
        painting.start();
        do {
            QTest::qWait(100);
            screenImage = onScreen(box);
            differing = 0;
            if (screenImage.size() == own.size())
                for (int y = 0; y < own.height(); ++y)
                    for (int x = 0; x < own.width(); ++x)
                        if (distance(own.pixel(x, y), screenImage.pixel(x, y)) > 24)
                            ++differing;
        } while ((screenImage.size() != own.size() || differing * 50 > own.width() * own.height()) &&
                 painting.elapsed() < 60000);
        if (screenImage.size() != own.size() || differing * 50 > own.width() * own.height())
            return finish(QStringLiteral("the screen differs from the box in %1 of %2 pixels")
                              .arg(differing)
                              .arg(own.width() * own.height()));
        // Readable: the text and the button's label stand out.
        const int textStrokes = strokes(onScreen(label));
        if (textStrokes < messageText.size())
            return finish(QStringLiteral("the text shows %1 contrasting pixels").arg(textStrokes));
        const int buttonStrokes = strokes(onScreen(ok));
        if (buttonStrokes < 10)
            return finish(QStringLiteral("the OK button shows %1 contrasting pixels").arg(buttonStrokes));
        failure.clear();
        looked = true;
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    look.start();

    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    if (shownBy == QLatin1String("SeamedMessage")) {
        SeamedMessage(QMessageBox::Warning).show(&window, QStringLiteral("Tarvos2"), messageText);
        answer = QMessageBox::Ok;
    } else {
        answer = DeviceMessage::warning(&window, messageText);
    }
    QVERIFY2(looked && failure.isEmpty(), qPrintable(failure));
    QCOMPARE(answer, QMessageBox::Ok);
    QVERIFY(!QApplication::activeModalWidget());
    qApp->setStyleSheet(QString());
}

QTEST_MAIN(tst_message_box)
#include "tst_message_box.moc"
