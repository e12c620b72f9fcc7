// Not a test: saves the transmit-processing store for the tests that stop a
// save from outside.
//
//   tx_profiles_saver refs <folder>   writes the two contents "a" and "b"
//                                     (200 records each) to <folder>/a.ini
//                                     and <folder>/b.ini
//   tx_profiles_saver loop <file>     saves b, a, b, a, ... to <file> until
//                                     killed; prints "ready" first
//   tx_profiles_saver once <file>     saves b to <file> once; prints "saved"
//                                     or "failed"
#include "TxProcProfileManager.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

// A store on `path` holding exactly the 200 records of content `variant`.
void fill(TxProcProfileManager& store, int variant)
{
    for (const QString& name : store.profilesNames())
        store.remove(name);
    for (int i = 0; i < 200; ++i) {
        TxProcProfileItem item;
        item.setName(QStringLiteral("Profile %1 ✓").arg(i, 3, 10, QLatin1Char('0')));
        item.setDcBlockParam(variant == 0, unsigned(1 + (i + variant * 7) % 100));
        item.setCompressor(true, 1.5 + variant, -20 - i % 40, 10, 20 + i, unsigned(variant), 12);
        item.setFilterParam(unsigned(i % 5), variant == 1, 4, unsigned(100 + i * 10), 1.5, -3.0);
        store.append(item);
    }
}

bool save(const QString& path, int variant)
{
    TxProcProfileManager store(path);
    fill(store, variant);
    return store.writeSettings();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]);
    if (mode == QLatin1String("refs"))
        return save(path + QStringLiteral("/a.ini"), 0) && save(path + QStringLiteral("/b.ini"), 1) ? 0 : 1;
    if (mode == QLatin1String("once")) {
        const bool ok = save(path, 1);
        std::printf("%s\n", ok ? "saved" : "failed");
        return ok ? 0 : 1;
    }
    if (mode == QLatin1String("loop")) {
        TxProcProfileManager store(path);
        std::printf("ready\n");
        std::fflush(stdout);
        for (int variant = 1;; variant = 1 - variant) {
            fill(store, variant);
            if (!store.writeSettings())
                return 1;
        }
    }
    return 2;
}
