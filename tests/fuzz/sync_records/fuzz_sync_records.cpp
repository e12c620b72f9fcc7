// The synchronisation client's reading of one read from the service. The
// first byte chooses the receiver count (0..3) and the "Sync RIT" and
// "Sync filter" switches; the rest is the read, cut into records and
// applied, after which a window's local changes are offered as they come.
#include "SyncControl.h"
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
    sync->setReceivers(options & 0x03);
    sync->setSyncRit(options & 0x04);
    sync->setSyncFilter(options & 0x08);

    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), int(size - 1));
    const QList<eSyncDatagram> records = SyncControl::recordsFrom(bytes);
    // Every record taken is a whole, marked state or resend-all record.
    if (records.size() * int(sizeof(eSyncDatagram)) > bytes.size())
        std::abort();
    for (const eSyncDatagram& r : records)
        if (r.marker != eSyncDatagram::Marker || r.kind > eSyncDatagram::ResendAll)
            std::abort();

    int announced = 0;
    const auto count = [&announced](quint32, double hz) {
        if (!std::isfinite(hz) || hz < 0.0)
            std::abort(); // what a window would try to tune to
        ++announced;
    };
    auto a = QObject::connect(sync, &SyncControl::changedVFOA, count);
    auto b = QObject::connect(sync, &SyncControl::changedVFOB, count);
    sync->readRecords(bytes);
    QObject::disconnect(a);
    QObject::disconnect(b);

    for (quint32 r = 0; r < 4; ++r) {
        sync->setVFOA(r, 7074000.0);
        sync->setFilter(r, -2800, -200);
        sync->setRitOffset(r, 120);
    }
    return 0;
}
