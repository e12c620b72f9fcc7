// Time the memory panel takes to load N channels from its file at the start
// (the panel is built, reads mem_base.ini and fills its sorted table), and,
// for reference, the time to add the same N channels one at a time as the
// store button does (the table sorted after each). The reference grows with
// the square of N, so it runs up to 4000 channels unless asked for more.
// Runs on the offscreen platform, in a settings folder of its own.
#include "MemoryPanel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

QList<MemoryPanel::Entry> channels(int count)
{
    QList<MemoryPanel::Entry> list;
    for (int i = 0; i < count; ++i) {
        MemoryPanel::Entry e;
        // Not in order, as a user's list is after years of additions.
        e.frequency = 1800000.0 + double((i * 7919) % count) * 1000.0;
        e.mode = quint32(i % 11);
        e.comment = QStringLiteral("channel %1").arg(i);
        list << e;
    }
    return list;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int most = argc > 1 ? std::atoi(argv[1]) : 8000;
    const int referenceMost = argc > 2 ? std::atoi(argv[2]) : 4000;

    std::printf("%9s %16s %22s\n", "channels", "load (ms)", "one at a time (ms)");
    for (int count = 1000; count <= most; count *= 2) {
        const QList<MemoryPanel::Entry> list = channels(count);
        if (!MemoryPanel::writeBase(MemoryPanel::basePath(), list))
            return 2;
        QElapsedTimer clock;
        clock.start();
        double loadMs = 0;
        {
            MemoryPanel panel;
            loadMs = double(clock.nsecsElapsed()) / 1e6;
            if (panel.table()->rowCount() != count)
                return 3;
        }
        QString reference = QStringLiteral("-");
        if (count <= referenceMost) {
            QFile::remove(MemoryPanel::basePath());
            MemoryPanel panel;
            clock.restart();
            for (const MemoryPanel::Entry& e : list)
                panel.appendEntry(e.frequency, e.mode, e.comment);
            reference = QString::number(double(clock.nsecsElapsed()) / 1e6, 'f', 1);
        }
        std::printf("%9d %16.1f %22s\n", count, loadMs, qPrintable(reference));
        std::fflush(stdout);
    }
    return 0;
}
