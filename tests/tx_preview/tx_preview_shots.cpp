// Writes a picture of each preview page of the transmit panel and of the
// analyzer window into the folder given as the first argument.

#include "Manager.h"
#include "SignalAnalyzerGui.h"
#include "SignalAnalyzerManager.h"
#include "Transmitter.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTimer>

#include <cmath>
#include <vector>

// Shows the panel for transceiver 0, saves one picture per tab, then feeds the analyzer window a
// made-up trace and spectrum and saves that too. The work runs in nested timers, so the event loop
// can lay out and paint between the steps.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(dir);

    Manager hub;
    Transmitter panel(&hub, 0);
    panel.resize(1100, 700);
    panel.show();
    auto* tabs = panel.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    QTimer::singleShot(200, &app, [&] {
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
            panel.grab().save(dir + QStringLiteral("/tx_preview_page_%1.png").arg(i));
        }

        SignalAnalyzerGui* window = panel.analyzer();
        window->resize(1000, 600);
        window->show();
        SignalAnalyzerManager* exchange = SignalAnalyzerManager::instance();
        exchange->setTxSampleRate(39062.5);
        // A 1 kHz tone with two harmonics, and its trace.
        std::vector<float> spectrum(4096);
        // A bin is about 9.54 Hz wide, with 0 Hz at index 2048. The peaks reach -6, -12 and -18
        // and fall by 2 when 10 Hz away.
        const double bin = 39062.5 / 4096;
        for (int i = 0; i < 4096; ++i) {
            const double f = std::fabs((i - 2048) * bin);
            double level = -70 + 5 * std::sin(i * 0.37);
            for (int h = 1; h <= 3; ++h)
                level = std::max(level, -6.0 * h - 0.02 * std::pow(f - 1000.0 * h, 2));
            spectrum[i] = static_cast<float>(level);
        }
        std::vector<Kestrova::complex<double>> trace(4096);
        for (int i = 0; i < 4096; ++i)
            trace[i] = {0.8 * std::sin(i * 0.05) * std::exp(-std::pow((i - 2048) / 1200.0, 2)), 0.0};
        exchange->writeTxSignal(trace);
        // The locals are copied, since this lambda runs after the outer one has returned.
        QTimer::singleShot(100, &app, [=, &app] {
            exchange->writeTxSpectrum(spectrum);
            QTimer::singleShot(300, &app, [=, &app] {
                window->grab().save(dir + QStringLiteral("/tx_analyzer_window.png"));
                app.quit();
            });
        });
    });
    return app.exec();
}
