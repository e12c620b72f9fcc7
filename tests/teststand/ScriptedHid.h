#pragma once

// A scripted stand-in of the hidapi functions the test stand's link calls
// (hid_enumerate, hid_free_enumeration, hid_open, hid_set_nonblocking,
// hid_read, hid_read_timeout, hid_write, hid_close), linked in place of
// libhidapi: these machines offer no virtual HID device. A test attaches
// stands (serial number and product string), queues what each read of a
// stand returns (a report of any length, or a failure, as an unplugged stand
// gives) and looks at the reports written to it. Reads block until something
// is queued, as a stand's reads do, or until their time-out; a handle closed
// meanwhile ends a waiting read with nothing read. Thread-safe.

#include <QByteArray>
#include <QList>

#include <string>

namespace ScriptedHid {

// Forgets every stand, queued read and recorded write; open handles of the
// old stands read nothing more.
void reset();
// A stand shown by the next enumeration, after those attached before.
void attach(const std::wstring& serial, const std::wstring& product, unsigned short vendorId = 0xC251,
            unsigned short productId = 0x2501);
// The next read of the stand returns these bytes (their count is the read's
// result; a longer report is cut to the reader's buffer).
void queueRead(const std::wstring& serial, const QByteArray& bytes);
// The next read of the stand fails (-1), and so does every later one.
void unplug(const std::wstring& serial);
// The reports written to the stand, in order, as hid_write got them.
QList<QByteArray> writes(const std::wstring& serial);
// How often the stand was opened, and whether a handle of it is open now.
int opens(const std::wstring& serial);
bool isOpen(const std::wstring& serial);
// Reads of the stand that returned a failure.
int failedReads(const std::wstring& serial);
// Whether the last hid_set_nonblocking on the stand asked for blocking reads.
bool blocking(const std::wstring& serial);

} // namespace ScriptedHid
