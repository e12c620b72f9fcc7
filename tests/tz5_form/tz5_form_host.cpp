// Shows the TZ5 central form in its stand-in window with the window style
// sheet. With --grab DIR it writes the whole window (frame.png) and each of
// the fifteen settings pages (page-NN-<name>.png) as pictures to DIR and
// exits; without it the window stays open until it is closed.
#include "FormHostTZ5.h"
#include "StyleSheetControl.h"
#include "Tarvos2.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFontDatabase>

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

    FormHostTZ5 host(StyleSheetControl::instance()->tz5Style());
    if (!host.showAndWait()) {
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
    QStringList written;
    const auto save = [&](QWidget* widget, const QString& name) {
        const QString path = dir.filePath(name);
        if (!widget->grab().save(path))
            return false;
        written << path;
        return true;
    };
    bool ok = save(host.window(), QStringLiteral("frame.png"));
    for (int i = 0; ok && i < host.ui.swFunctions->count(); ++i) {
        host.showPage(i);
        const QString page = host.ui.swFunctions->widget(i)->objectName();
        ok = save(host.ui.swFunctions, QStringLiteral("page-%1-%2.png").arg(i, 2, 10, QLatin1Char('0')).arg(page));
    }
    for (const QString& path : written)
        std::printf("%s\n", qPrintable(path));
    std::fflush(stdout);
    return ok ? 0 : 1;
}
