// What a peer sends on a CAT port, as the channel's reader gets it: the input
// is cut into reads (a byte from 0x01 to 0x07 ends a read and is dropped; a
// NUL stays in its read, as line noise would), each read goes through the
// reader, which frames the bytes and dispatches every complete command to the
// TS-480 command set, answering into a buffer. Besides the sanitizers it stops
// when the reader holds more than its limit, when an answer is not
// ";"-terminated ASCII, or when a frequency field holds anything but digits.
#include "Control.h"
#include "SerialPortControl.h"
#include "TestSerialPort.h"
#include "tarvCommand.h"

#include <QApplication>
#include <QBuffer>

#include <cstdlib>

namespace {

QApplication* g_app = nullptr;
tarvCommand* g_bus = nullptr;
Control* g_channel = nullptr;
int g_uses = 0;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // No system port enumeration and no real ports.
    SerialPortControl::setBackendFactory([] { return new TestSerialPort; });
    Control::setWarningSink([](const QString&, const QString&) {});
    g_app = new QApplication(*argc, *argv);
    g_bus = new tarvCommand(false, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A fresh channel now and then, so that a state reached by many inputs
    // stays reproducible from a few.
    if (!g_channel || ++g_uses > 64) {
        delete g_channel;
        g_channel = new Control(0, g_bus);
        g_uses = 0;
    }
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QByteArray read;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || (data[i] > 0 && data[i] < 0x08)) {
            g_channel->readBytes(read, &out);
            check(g_channel->pendingBytes() <= CatFramer::kMaxPending);
            read.clear();
        } else {
            read.append(char(data[i]));
        }
    }
    const QByteArray answers = out.data();
    check(answers.isEmpty() || answers.endsWith(';'));
    for (char c : answers)
        check(c >= 0x20 && c < 0x7f);
    // A frequency answer is its letters and eleven digits, never a sign.
    for (const QByteArray& one : answers.split(';')) {
        if (one.startsWith("FA") || one.startsWith("FB") || one.startsWith("IF")) {
            check(one.size() >= 13);
            for (int i = 2; i < 13; ++i)
                check(one.at(i) >= '0' && one.at(i) <= '9');
        }
    }
    // The log lines queued for the page.
    QCoreApplication::sendPostedEvents();
    return 0;
}
