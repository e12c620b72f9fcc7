// The display page and a transceiver window built after it was changed: the
// new window's panorama draws the page's background and spectrum colours,
// read back from its OpenGL frame under xvfb. With TARVOS_SHOT_DIR set, the
// window and the panorama's frame are saved there as PNG files.
#include "../receiver_window_tx/TxHost.h"

#include "ColorWgt.h"
#include "Panorama.h"
#include "PanoramaOptions.h"
#include "ui_PanoramaOptions.h"

#include <QComboBox>
#include <QMainWindow>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <vector>

namespace {

using Frame = std::tuple<float*, float*, unsigned long>;

// The page and the window's neighbours first; the window only when asked.
struct Host
{
    tarvCommand bus{false, false};
    ManagerLoader loader;
    tarvOptions options{&bus, false};
    TxDevice device;
    std::unique_ptr<tarvReceiverWindow> window;

    PanoramaOptions* page() { return options.panoramaOptions(); }
    void build()
    {
        loader.getManager()->setTranceivers(2);
        window = std::make_unique<tarvReceiverWindow>(&device, &bus, &options, &loader, 0u);
        window->reinitGui(&device);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

void keep(const QImage& image, const QString& name)
{
    const QString dir = qEnvironmentVariable("TARVOS_SHOT_DIR");
    if (!dir.isEmpty())
        image.save(dir + QStringLiteral("/") + name + QStringLiteral(".png"));
}

QString rgb(QRgb c)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

} // namespace

class tst_receiver_window_display : public QObject
{
    Q_OBJECT
private slots:
    void newPanoramaDrawsTheDisplayPage_data();
    void newPanoramaDrawsTheDisplayPage();
};

void tst_receiver_window_display::newPanoramaDrawsTheDisplayPage_data()
{
    QTest::addColumn<bool>("changed");
    QTest::newRow("page changed before the window") << true;
    QTest::newRow("page as it starts") << false;
}

// The user picks a gradient background from red to blue and a magenta
// spectrum line on the display page, then a transceiver window is built: its
// panorama shows them. Unchanged, the page's own start colours show (a
// dark solid background, a green line).
void tst_receiver_window_display::newPanoramaDrawsTheDisplayPage()
{
    QFETCH(bool, changed);
    Host h;
    PanoramaOptions* page = h.page();
    QVERIFY(page && page->ui);
    const QColor top(210, 0, 0), bottom(0, 0, 210), line(255, 0, 255);
    if (changed) {
        page->ui->cbBackgroundType->setCurrentIndex(1); // "Gradient"
        page->wgtBackgroundGradientTopColor->setColor(top);
        page->wgtBackgroundGradientBottomColor->setColor(bottom);
        page->wgtSpectrColorLine->setColor(line);
    }
    QCOMPARE(page->ui->cbBackgroundType->currentIndex(), changed ? 1 : 0);

    h.build();
    tarvReceiverWindow& w = *h.window;
    // As at the first start: nothing stored, the panorama's divider where a
    // new view has it.
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("options.ini")), QSettings::IniFormat);
    w.readSettings(&settings);
    w.resize(1200, 700);
    w.show();
    Panorama* p = w.panorama();
    QVERIFY(p);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY(p->isVisible() && p->width() > 400 && p->height() > 200);

    // Nothing on screen but a strong signal left of the middle, so that the
    // spectrum's fill leaves the background free elsewhere.
    std::vector<float> frame(4096, -200.0f);
    for (size_t k = 1200; k < 1296; ++k)
        frame[k] = -60.0f;
    // Rows of the spectrum area: its top and the row above the divider.
    const auto bottomRow = [p] { return int(p->rulePos().value) - p->ruleHeight() - 3; };
    QImage img;
    int lineDots = 0;        // the magenta picked on the page
    int defaultLineDots = 0; // the page's green at start
    const auto drawn = [&] {
        w.setRxSpectrum(Frame(frame.data(), frame.data(), frame.size()));
        img = p->grabFramebuffer();
        if (img.isNull() || img.width() != p->width() || bottomRow() < 40)
            return false;
        lineDots = defaultLineDots = 0;
        for (int y = 10; y < bottomRow(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb c = img.pixel(x, y);
                lineDots += qRed(c) > 215 && qBlue(c) > 215 && qGreen(c) < 110;
                defaultLineDots += qGreen(c) > 200 && qRed(c) < 110 && qBlue(c) < 110;
            }
        return lineDots + defaultLineDots > 100;
    };
    const bool shown = QTest::qWaitFor(drawn, 60000);
    keep(w.grab().toImage(), QStringLiteral("display-window-") + (changed ? "changed" : "unchanged"));
    keep(img, QStringLiteral("display-panorama-") + (changed ? "changed" : "unchanged"));
    QVERIFY2(shown, qPrintable(QStringLiteral("line dots %1 + %2").arg(lineDots).arg(defaultLineDots)));

    const int x = img.width() * 7 / 10;
    const QRgb high = img.pixel(x, bottomRow() / 8);
    const QRgb low = img.pixel(x, bottomRow());
    if (changed) {
        QVERIFY2(qRed(high) > 150 && qBlue(high) < 70 && qGreen(high) < 70, qPrintable(rgb(high)));
        QVERIFY2(qBlue(low) > 150 && qRed(low) < 70 && qGreen(low) < 70, qPrintable(rgb(low)));
        QVERIFY2(lineDots > 100, qPrintable(QString::number(lineDots)));
        QVERIFY2(defaultLineDots < 20, qPrintable(QString::number(defaultLineDots)));
    } else {
        for (QRgb c : {high, low})
            QVERIFY2(qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60, qPrintable(rgb(c)));
        QVERIFY2(defaultLineDots > 100, qPrintable(QString::number(defaultLineDots)));
        QVERIFY2(lineDots < 20, qPrintable(QString::number(lineDots)));
    }
}

QTEST_MAIN(tst_receiver_window_display)
#include "tst_receiver_window_display.moc"
