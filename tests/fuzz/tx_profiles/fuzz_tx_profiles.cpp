// The transmit profile stores' readers and the single-profile file reader
// on arbitrary file text: whatever the file holds, the read ends (a count of
// any size costs no more than the groups present), no name is empty or held
// twice, the equalizer store begins with its built-in "Default", every
// record reads back with ten values per band vector, finite doubles and its
// values within the stores' bounds; a single-profile file is either refused
// or gives one value per key, each of its kind and within its range.
//
// Binary "@Variant(...)" values are decoded by Qt's own stream reader before
// a store sees them, and that reader trusts its bytes (a damaged count
// allocates what it says). It is not ours to fuzz: inputs holding one are
// skipped; every key, count and text value stays open to the fuzzer.
#include "EqualizerProfileManager.h"
#include "TxProcProfileManager.h"
#include "TxProfileFile.h"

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
        for (unsigned int f = 0; f < 5; ++f) {
            check(std::isfinite(item.filterQality(f)) && std::isfinite(item.filterGain(f)));
            check(item.filterType(f) <= 6 && item.filterFreq(f) >= 20 && item.filterFreq(f) <= 20000);
            check(item.filterGain(f) >= -15.0 && item.filterGain(f) <= 15.0);
        }
        check(item.dcBlockTau() >= 1 && item.dcBlockTau() <= 100);
        check(item.noiseGateRatio() >= 1.0 && item.noiseGateRatio() <= 15.0);
        check(item.compressorType() <= 1 && item.preProcMode() >= 0 && item.preProcMode() <= 2);
        const EqualizerProfileItem e = item.equalizerParam();
        checkEqualizer(e);
        for (double g : e.gains())
            check(g >= -15.0 && g <= 15.0 && g == std::trunc(g));
    }

    const EqualizerProfileManager equalizer(path);
    const QStringList eqNames = equalizer.profilesNames();
    checkNames(eqNames);
    check(!eqNames.isEmpty() && eqNames.first() == QLatin1String("Default"));
    for (const QString& name : eqNames) {
        const EqualizerProfileItem e = equalizer.profile(name);
        checkEqualizer(e);
        check(e.gain() >= -20.0 && e.gain() <= 20.0);
        for (double f : e.frequencyes())
            check(f >= 20.0 && f <= 20000.0);
    }

    TxProfileFile::Values values;
    QString error;
    const int equalizerProfiles = 4;
    if (TxProfileFile::read(path, equalizerProfiles, &values, &error)) {
        const QVector<TxProfileFile::Key>& keys = TxProfileFile::keys();
        check(values.size() == keys.size());
        for (int i = 0; i < keys.size(); ++i) {
            const TxProfileFile::Key& key = keys.at(i);
            const QVariant& v = values.at(i);
            if (key.kind == TxProfileFile::Kind::Bool) {
                check(v.type() == QVariant::Bool);
                continue;
            }
            const double max = key.max < 0 ? equalizerProfiles - 1 : key.max;
            const double x = v.toDouble();
            check(std::isfinite(x) && x >= key.min && x <= max);
            check(v.type() == (key.kind == TxProfileFile::Kind::Real ? QVariant::Double : QVariant::Int));
        }
    } else {
        check(!error.isEmpty() && values.isEmpty());
    }
    return 0;
}
