// Saves and applies the settings file named on the command line over and
// over through SettingsBackup, as the program does, until it is killed (or
// for the given number of rounds). Each round sets generation N: "Gen/first"
// and "Gen/last" to N and a large "Pad/blob" made of N, so a file that holds
// a whole round can be told from one cut short or mixed. Reports on standard
// output, unbuffered: "attempt N", then "saved N" or "failed N", then
// "applied N" when the last good copy was replaced too.
//
//   settings_saver FILE PAD_BYTES [ROUNDS]

#include "SettingsBackup.h"

#include <QCoreApplication>
#include <QSettings>

#include <unistd.h>

namespace {

void say(const char* what, int generation)
{
    const QByteArray line = QByteArray(what) + ' ' + QByteArray::number(generation) + '\n';
    [[maybe_unused]] const auto written = ::write(STDOUT_FILENO, line.constData(), size_t(line.size()));
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&)
{
}

QString padFor(int generation, int bytes)
{
    const QString unit = QString::number(generation) + ';';
    return unit.repeated(qMax(1, bytes / int(unit.size())));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    // A full disk makes every round warn; the reports say enough.
    qInstallMessageHandler(quiet);
    const QString file = args.at(1);
    const int pad = args.at(2).toInt();
    const int rounds = args.value(3).toInt();

    SettingsBackup* backup = SettingsBackup::instance();
    backup->setSettingsFile(file);
    backup->init();
    int generation = QSettings(backup->readFile(), QSettings::IniFormat).value("Gen/first", 0).toInt();
    for (int round = 0; rounds <= 0 || round < rounds; ++round) {
        ++generation;
        say("attempt", generation);
        const bool saved = backup->save([&](QSettings& s) {
            s.setValue("Gen/first", generation);
            s.setValue("Pad/blob", padFor(generation, pad));
            s.setValue("Gen/last", generation);
        });
        say(saved ? "saved" : "failed", generation);
        if (saved && backup->checkBecup() && backup->moveBecupToOriginal())
            say("applied", generation);
    }
    return 0;
}
