// The transmit profile stores' readers on arbitrary file text: whatever the
// file holds, the read ends, no name is empty or held twice, the equalizer
// store begins with its built-in "Default", and every record reads back
// with ten values per band vector and finite doubles.
//
// Binary "@Variant(...)" values are decoded by Qt's own stream reader before
// a store sees them, and that reader trusts its bytes (a damaged count
// allocates what it says). It is not ours to fuzz: inputs holding one are
// skipped; every key, count and text value stays open to the fuzzer.
#include "EqualizerProfileManager.h"
#include "TxProcProfileManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {
QCoreApplication* app = nullptr; // lives to the end of the process
std::unique_ptr<QTemporaryDir> dir;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkNames(const QStringList& names)
{
    QSet<QString> seen;
    for (const QString& name : names) {
        check(!name.isEmpty());
        check(!seen.contains(name));
        seen.insert(name);
    }
}

void checkEqualizer(const EqualizerProfileItem& e)
{
    check(std::isfinite(e.gain()));
    for (const QVector<double>& v : {e.gains(), e.frequencyes(), e.qualityes()}) {
        check(v.size() == 10);
        for (double x : v)
            check(std::isfinite(x));
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    app = new QCoreApplication(*argc, *argv);
    // The file text goes to a scratch folder of its own, never to the
    // program's settings folder.
    dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/fuzz_tx_profiles-XXXXXX"));
    if (!dir->isValid())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), int(size));
    if (text.contains("@Variant("))
        return 0;
    const QString path = dir->filePath(QStringLiteral("profiles.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
            std::abort();
    }

    const TxProcProfileManager proc(path);
    const QStringList procNames = proc.profilesNames();
    checkNames(procNames);
    for (const QString& name : procNames) {
        const TxProcProfileItem item = proc.profile(name);
        check(item.name() == name);
        check(std::isfinite(item.noiseGateRatio()) && std::isfinite(item.agcAttack()) &&
              std::isfinite(item.limiterAttack()) && std::isfinite(item.compressorRatio()));
        for (unsigned int f = 0; f < 5; ++f)
            check(std::isfinite(item.filterQality(f)) && std::isfinite(item.filterGain(f)));
        checkEqualizer(item.equalizerParam());
    }

    const EqualizerProfileManager equalizer(path);
    const QStringList eqNames = equalizer.profilesNames();
    checkNames(eqNames);
    check(!eqNames.isEmpty() && eqNames.first() == QLatin1String("Default"));
    for (const QString& name : eqNames)
        checkEqualizer(equalizer.profile(name));
    return 0;
}
