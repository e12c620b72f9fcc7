// Input reads of the test stand, through the real link thread and the stand's
// decoder: the input is a list of reads (a length byte, taken modulo 20, then
// up to that many bytes), which the scripted stand hands to the open link one
// after another; the run waits until every non-empty one was passed on and
// decodes each payload. Besides the sanitizers, it stops when a payload is
// longer than 18 bytes or not what was read, or an input beyond 15 is on.
#include "HidControl.h"
#include "ScriptedHid.h"
#include "StendPrivate.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

struct Rig
{
    HidControl hid;
    StendPrivate stand{nullptr};
    std::mutex lock;
    std::condition_variable arrived;
    QList<QByteArray> payloads;
    Rig()
    {
        ScriptedHid::attach(L"F1", L"Fuzz Stand");
        QObject::connect(&hid, &HidControl::hidData, &hid,
                         [this](const QByteArray& payload) {
                             std::lock_guard<std::mutex> guard(lock);
                             payloads.append(payload);
                             arrived.notify_all();
                         },
                         Qt::DirectConnection);
        hid.devices();
        check(hid.hidOpen(true, 0));
    }
};

std::unique_ptr<QCoreApplication> app;
std::unique_ptr<Rig> rig;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static int count = 1;
    app = std::make_unique<QCoreApplication>(count, *argv);
    (void)argc;
    rig = std::make_unique<Rig>();
    std::atexit([] {
        rig.reset();
        ScriptedHid::reset();
        app.reset();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QList<QByteArray> reads;
    for (size_t at = 0; at < size && reads.size() < 16;) {
        const size_t length = std::min<size_t>(data[at] % 20, size - at - 1);
        reads.append(QByteArray(reinterpret_cast<const char*>(data + at + 1), int(length)));
        at += 1 + length;
    }
    QList<QByteArray> expected;
    for (const QByteArray& read : reads) {
        ScriptedHid::queueRead(L"F1", read);
        if (!read.isEmpty())
            expected.append(read.mid(1));
    }
    QList<QByteArray> got;
    {
        std::unique_lock<std::mutex> guard(rig->lock);
        check(rig->arrived.wait_for(guard, std::chrono::seconds(60),
                                    [&] { return rig->payloads.size() >= expected.size(); }));
        got.swap(rig->payloads);
    }
    check(got == expected);
    for (const QByteArray& payload : got) {
        check(payload.size() <= 18);
        rig->stand.readState(payload);
        check(!rig->stand.extCtrl(16));
    }
    return 0;
}
