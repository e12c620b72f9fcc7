// Shows the TZ5 main window among the real state hub, buses and options
// dialog on the display, for driving it with xdotool. Reads the window's
// settings group from --settings FILE (an ini file) and writes it back when
// the window is closed. Prints "ready" once the window is exposed, then
// answers one command a line on stdin:
//   rect NAME            -> "rect NAME X Y W H" (screen pixels) of a widget
//   action KEY TEXT...   -> "rect ACTION X Y W H" of the menu entry TEXT of
//                           the function key KEY while its menu is open
//   caption KEY          -> "caption KEY <text> icon|noicon"
//   checked NAME         -> "checked NAME 0|1"
//   visible NAME         -> "visible NAME 0|1"
//   panel ID             -> the panel's function key ID pressed and released
//                           on the panel's bus, then "panel ID"
//   quit                 -> closes the window
// and reports the window's profile signals as "profileAdded NAME" and the
// like. Every answer is one line, flushed at once.
#include "CentralWidgetTZ5.h"
#include "StyleSheetControl.h"
#include "Tarvos2.h"
#include "WindowHostTZ5.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCommandLineParser>
#include <QFontDatabase>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSocketNotifier>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QString rectLine(const QString& name, const QRect& r)
{
    return QStringLiteral("rect %1 %2 %3 %4 %5").arg(name).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Writes the settings group when the window is closed, before it goes.
class CloseWatch : public QObject
{
public:
    CloseWatch(MainWindowTZ5* window, QString path) : m_window(window), m_path(std::move(path)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Close) {
            QSettings settings(m_path, QSettings::IniFormat);
            m_window->writeSettings(&settings);
            settings.sync();
            QMetaObject::invokeMethod(qApp, "quit", Qt::QueuedConnection);
        }
        return false;
    }

private:
    MainWindowTZ5* m_window;
    QString m_path;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption settingsOption(QStringLiteral("settings"), QStringLiteral("The settings file."),
                                            QStringLiteral("file"));
    parser.addOption(settingsOption);
    parser.process(app);
    if (!parser.isSet(settingsOption)) {
        std::fprintf(stderr, "--settings FILE is required\n");
        return 2;
    }
    const QString path = parser.value(settingsOption);

    for (const QString& font : Tarvos2::builtInFonts())
        QFontDatabase::addApplicationFont(font);
    StyleSheetControl::setDefaultStyle();

    WindowHostTZ5 host;
    MainWindowTZ5* window = host.window.get();
    {
        QSettings settings(path, QSettings::IniFormat);
        window->readSettings(&settings);
    }
    QObject::connect(window, &MainWindowTZ5::profileAdded, [](const QString& n) { say("profileAdded " + n); });
    QObject::connect(window, &MainWindowTZ5::profileChanged, [](const QString& n) { say("profileChanged " + n); });
    QObject::connect(window, &MainWindowTZ5::profileRemoved, [](const QString& n) { say("profileRemoved " + n); });
    QObject::connect(window, &MainWindowTZ5::profileUpdated, [](const QString& n) { say("profileUpdated " + n); });

    CloseWatch watch(window, path);
    window->installEventFilter(&watch);
    window->move(0, 0);
    window->resize(1600, 900);
    window->show();
    if (!QTest::qWaitForWindowExposed(window, 120000)) {
        std::fprintf(stderr, "the window was not shown\n");
        return 1;
    }
    window->activateWindow();
    say(QStringLiteral("ready"));

    auto find = [window](const QString& name) { return window->findChild<QWidget*>(name); };
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&]() {
        char buffer[512];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        static QByteArray pending;
        pending.append(buffer, int(n));
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QStringList words = QString::fromUtf8(pending.left(end)).simplified().split(' ');
            pending.remove(0, end + 1);
            const QString command = words.value(0);
            const QString name = words.value(1);
            if (command == QLatin1String("quit")) {
                window->close();
            } else if (command == QLatin1String("rect")) {
                QWidget* w = find(name);
                say(w ? rectLine(name, QRect(w->mapToGlobal(QPoint(0, 0)), w->size()))
                      : QStringLiteral("missing ") + name);
            } else if (command == QLatin1String("action")) {
                auto* button = qobject_cast<QPushButton*>(find(name));
                QMenu* menu = button ? button->menu() : nullptr;
                const QString text = words.mid(2).join(' ');
                QAction* hit = nullptr;
                for (QAction* a : menu ? menu->actions() : QList<QAction*>())
                    if (a->text() == text)
                        hit = a;
                if (!hit || !menu->isVisible())
                    say(QStringLiteral("missing ") + text);
                else
                    say(rectLine(QStringLiteral("action"),
                                 QRect(menu->mapToGlobal(menu->actionGeometry(hit).topLeft()),
                                       menu->actionGeometry(hit).size())));
            } else if (command == QLatin1String("caption")) {
                auto* button = qobject_cast<QPushButton*>(find(name));
                if (!button)
                    say(QStringLiteral("missing ") + name);
                else
                    say(QStringLiteral("caption %1 <%2> %3")
                            .arg(name, button->text(), button->icon().isNull() ? "noicon" : "icon"));
            } else if (command == QLatin1String("visible")) {
                QWidget* w = find(name);
                say(w ? QStringLiteral("visible %1 %2").arg(name).arg(w->isVisible() ? 1 : 0)
                      : QStringLiteral("missing ") + name);
            } else if (command == QLatin1String("panel")) {
                host.panel.setTz5Function(name.toUInt(), true);
                host.panel.setTz5Function(name.toUInt(), false);
                say(QStringLiteral("panel ") + name);
            } else if (command == QLatin1String("checked")) {
                auto* button = qobject_cast<QAbstractButton*>(find(name));
                say(button ? QStringLiteral("checked %1 %2").arg(name).arg(button->isChecked() ? 1 : 0)
                           : QStringLiteral("missing ") + name);
            } else if (!command.isEmpty()) {
                say(QStringLiteral("unknown ") + command);
            }
        }
    });
    return app.exec();
}
