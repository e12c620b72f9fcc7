// Not a test: writes pictures of the transmit panel's "Profile" page
// (tx_profile_page.png) and of its profile menu (tx_profile_menu.png) into
// the folder named by the first argument. The settings folder should be a
// scratch one (XDG_CONFIG_HOME), as the stores read their files from it.

#include "Manager.h"
#include "Transmitter.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QTabWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);
    Manager hub;
    Transmitter panel(&hub, 0);
    // Two named profiles, the second current.
    auto* profiles = panel.findChild<QComboBox*>(QStringLiteral("cbProcProfile"));
    for (const char* name : {"Rag chew", "Contest"}) {
        profiles->addItem(QString::fromUtf8(name));
        profiles->setCurrentIndex(profiles->count() - 1);
    }
    panel.resize(1100, 420);
    panel.show();
    auto* tabs = panel.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i).contains(QStringLiteral("Profile")))
            tabs->setCurrentIndex(i);
    app.processEvents();
    if (!panel.grab().save(folder + QStringLiteral("/tx_profile_page.png")))
        return 1;
    QMenu* menu = panel.menuProfiles();
    menu->popup(QPoint(0, 0));
    app.processEvents();
    const bool ok = menu->grab().save(folder + QStringLiteral("/tx_profile_menu.png"));
    menu->hide();
    return ok ? 0 : 1;
}
