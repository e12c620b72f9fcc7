// Writes one picture per page of the transmit panel: tx_panel_<n>_<title>.png
// in the folder named by the first argument.

#include "Manager.h"
#include "Transmitter.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);
    Manager hub;
    Transmitter panel(&hub, 0);
    panel.resize(1100, 420);
    panel.show();
    auto* tabs = panel.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        app.processEvents();
        QString title = tabs->tabText(i).toLower();
        title.replace(QLatin1Char(' '), QLatin1Char('_'));
        const QString path = QStringLiteral("%1/tx_panel_%2_%3.png").arg(folder).arg(i, 2, 10, QLatin1Char('0')).arg(title);
        if (!panel.grab().save(path))
            return 1;
    }
    return 0;
}
