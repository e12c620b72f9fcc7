// The synchronisation client's reading of what the service sends. The first
// byte chooses the receiver count (0..3), the "Sync RIT" and "Sync filter"
// switches and, in its high four bits, the size of the reads the rest
// arrives in (times 7 bytes; 0: one read); the rest is reassembled into
// records and applied, after which a window's local changes are offered as
// they come.
#include "SyncControl.h"
#include "SyncReader.h"
#include "eSyncDatagram.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {
QCoreApplication* g_app = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    g_app = new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    SyncControl* sync = SyncControl::instance();
    const uint8_t options = data[0];
    // The radio's range, as the main window sets it from the radio's bands.
    sync->setFrequencyLimits(0.0, 160e6);
    sync->setReceivers(options & 0x03);
    sync->setSyncRit(options & 0x04);
    sync->setSyncFilter(options & 0x08);

    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), int(size - 1));
    const int chunk = (options >> 4) * 7;

    int announced = 0;
    const auto count = [&announced](quint32, double hz) {
        if (!std::isfinite(hz) || hz < 0.0 || hz > 160e6)
            std::abort(); // what a window would try to tune to
        ++announced;
    };
    auto a = QObject::connect(sync, &SyncControl::changedVFOA, count);
    auto b = QObject::connect(sync, &SyncControl::changedVFOB, count);
    SyncReader reader;
    int taken = 0;
    for (int at = 0; at < bytes.size() || (at == 0 && bytes.isEmpty());) {
        const int n = chunk > 0 ? chunk : bytes.size();
        const QList<eSyncDatagram> records = reader.append(bytes.mid(at, n));
        at += n > 0 ? n : 1;
        // Every record taken is a whole, marked state or resend-all record,
        // and what waits is less than a record.
        taken += records.size();
        if (taken * SyncReader::RecordSize > bytes.size() || reader.buffered() >= SyncReader::RecordSize)
            std::abort();
        for (const eSyncDatagram& r : records) {
            if (r.marker != eSyncDatagram::Marker || r.kind > eSyncDatagram::ResendAll)
                std::abort();
            sync->stateChanged(r);
        }
    }
    QObject::disconnect(a);
    QObject::disconnect(b);

    for (quint32 r = 0; r < 4; ++r) {
        sync->setVFOA(r, 7074000.0);
        sync->setFilter(r, -2800, -200);
        sync->setRitOffset(r, 120);
    }
    return 0;
}
