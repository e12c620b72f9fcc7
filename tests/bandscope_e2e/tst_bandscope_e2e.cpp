/*
 * Feeds a synthetic complex tone to the DSP engine, reads back its band-scope line, hands that
 * line to the real dock and looks for the tone's column in the painted picture. The engine, the
 * dock and its view therefore have to agree on bin order and horizontal scale. Each data row gives
 * the tone's distance from the centre bin and the column where it has to appear.
 */
#include "Bridge.h"
#include "DspKalyx2.h"
#include "FunctionsKalyx2.h"
#include "MathConstants.h"
#include "PanBandScope.h"
#include "ThreadPoolImpl.h"
#include "tarvBandScope.h"
#include "tarvCommand.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

namespace {

// The column whose topmost spectrum-line pixel is highest above `yEnd`.
int spectrumPeakColumn(const QImage& img, int yEnd)
{
    // A column replaces the best one only when it is strictly higher, so the leftmost wins a tie.
    // With no green pixel above yEnd the result stays -1, which the caller's tolerance rejects.
    int best = -1, bestY = yEnd;
    for (int x = 0; x < img.width(); ++x) {
        for (int y = 11; y < yEnd; ++y) {
            const QRgb p = img.pixel(x, y);
            if (qGreen(p) > 200 && qRed(p) < 120 && qBlue(p) < 120) {
                if (y < bestY) {
                    bestY = y;
                    best = x;
                }
                break;
            }
        }
    }
    return best;
}

} // namespace

class TstBandScopeE2e : public QObject
{
    Q_OBJECT
private slots:
    void engineToneThroughTheDock_data();
    void engineToneThroughTheDock();
};

void TstBandScopeE2e::engineToneThroughTheDock_data()
{
    QTest::addColumn<int>("binsAboveCentre");
    QTest::addColumn<int>("column");
    // (1024 + 512) * 1000 / 2048 = 750, and for the next row (1024 - 256) * 1000 / 2048 = 375.
    QTest::newRow("512 bins above: column 750") << 512 << 750;
    QTest::newRow("256 bins below: column 375") << -256 << 375;
}

// The engine's band-scope line of 4096 bins goes through the dock (which
// keeps bins 1024 .. 3071) to the view 1000 px wide: bin 2048 + k lands at
// column (1024 + k) * 1000 / 2048.
void TstBandScopeE2e::engineToneThroughTheDock()
{
    QFETCH(int, binsAboveCentre);
    QFETCH(int, column);
    // Declared before the engine, so that the pool is destroyed after it; the bus and the button
    // likewise outlive the dock that holds pointers to them.
    tp::ThreadPoolImpl pool(tp::ThreadPoolOptions(2, 256));
    auto functions = std::make_shared<FunctionsKalyx2>();
    DspKalyx2 dsp(2, pool, Bridge::instance()->signalAnalyzer(), *Bridge::instance(), nullptr, functions);
    dsp.setZone(0);
    dsp.setBandscopeEnable(true);

    tarvCommand bus(false, false);
    QPushButton enable;
    tarvBandScope dock(&bus, nullptr, &enable, functions.get());
    dock.resize(1000, 400);
    dock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dock));
    PanBandScope& view = *dock.view();
    view.grabFramebuffer();
    QTRY_VERIFY_WITH_TIMEOUT(view.width() == 1000 && view.height() == 400, 20000);

    QSignalSpy ready(&dsp, &DspKalyx2::bandscope);
    // The engine's input: a complex tone with a little noise.
    const double rate = 4096.0 * 16.0;
    // For 512 bins this is 65536 * 512 / 4096 = 8192 Hz, eight samples a turn. The tone sits
    // exactly on a bin.
    const double hz = rate * binsAboveCentre / 4096.0;
    std::mt19937 random(12345);
    std::normal_distribution<double> noise(0.0, 1e-4);
    double phase = 0.0;
    QVector<COMPLEX> frame(4096);
    // Stops at the third spectrum, or after 200 frames if the engine stays silent; the check after
    // the loop then fails.
    for (int i = 0; i < 200 && ready.count() < 3; ++i) {
        for (COMPLEX& s : frame) {
            s = COMPLEX{0.5 * std::cos(phase) + noise(random), 0.5 * std::sin(phase) + noise(random)};
            phase = std::fmod(phase + 2.0 * sigproc::pi * hz / rate, 2.0 * sigproc::pi);
        }
        dsp.processBs(frame);
        QTest::qWait(15);
    }
    QVERIFY(ready.count() >= 1);
    std::vector<float> line, waterfall;
    dsp.readBandScopeSpectrum(line, waterfall);
    QCOMPARE(line.size(), size_t(4096));
    const std::vector<float> lineBefore = line;
    dock.setSpectrum(std::make_tuple(line.data(), waterfall.data(), line.size()));
    QVERIFY(line == lineBefore);

    // Lift the level window to the tone so that its peak is on screen.
    const float peak = *std::max_element(line.begin(), line.end());
    // The step is the present offset minus the wanted one, scale - peak - 10, which puts the top
    // of the window 10 dB above the peak.
    view.setOffsetDb(int(std::lround(view.dbmOffset() - (view.dbmScale() - peak - 10.0f))));
    const QImage img = view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    const int found = spectrumPeakColumn(img, int(view.rulePos() - view.axisHeight()));
    QVERIFY2(std::abs(found - column) <= 2, qPrintable(QStringLiteral("column %1, peak %2 dB").arg(found).arg(peak)));
}

QTEST_MAIN(TstBandScopeE2e)
#include "tst_bandscope_e2e.moc"
