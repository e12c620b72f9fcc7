// Shows the TZ5 central form with the settings controller on the real state
// model. With --grab DIR it writes pictures of the mixer, CW and NFM pages,
// each with one item highlighted as the knob leaves it, and exits.
#include "SettingsRigTZ5.h"

#include "SettingsControlTZ5.h"
#include "Tarvos2.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFontDatabase>
#include <QStackedWidget>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption grab(QStringLiteral("grab"), QStringLiteral("Write the pictures to <dir>."),
                                  QStringLiteral("dir"));
    parser.addOption(grab);
    parser.process(app);

    for (const QString& font : Tarvos2::builtInFonts())
        QFontDatabase::addApplicationFont(font);

    SettingsRigTZ5 rig;
    if (!rig.show(SettingsControlTZ5::PageMixer)) {
        std::fprintf(stderr, "the window was not shown\n");
        return 1;
    }
    if (!parser.isSet(grab))
        return app.exec();

    const QDir dir(parser.value(grab));
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(dir.path()));
        return 1;
    }
    struct Shot
    {
        int page;
        int steps; // focus steps forward from the first item
        const char* name;
    };
    const Shot shots[] = {{SettingsControlTZ5::PageMixer, 2, "mixer-volume-b"},
                          {SettingsControlTZ5::PageMicCw, 5, "cw-pitch"},
                          {SettingsControlTZ5::PageNfm, 1, "nfm-repeater-shift"}};
    bool ok = true;
    for (const Shot& shot : shots) {
        rig.host->showPage(shot.page);
        rig.control->resetFocus();
        for (int i = 0; i < shot.steps; ++i)
            rig.control->switchFocus(1);
        QApplication::processEvents();
        const QString path = dir.filePath(QStringLiteral("%1.png").arg(QLatin1String(shot.name)));
        if (!rig.host->ui.swFunctions->grab().save(path)) {
            ok = false;
            break;
        }
        std::printf("%s\n", qPrintable(path));
    }
    std::fflush(stdout);
    return ok ? 0 : 1;
}
