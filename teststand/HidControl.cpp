#include "HidControl.h"

#include <hidapi.h>

#include <QString>

namespace {

// How long one read waits for a report before it looks at the running flag
// again, so that stopping the link never has to kill the thread.
constexpr int kReadPollMs = 50;
constexpr unsigned long kStopWaitMs = 200;

} // namespace

HidControl::HidControl(QObject* parent)
    : QThread(parent)
{
}

HidControl::~HidControl()
{
    stop();
}

QStringList HidControl::devices()
{
    QStringList names;
    std::vector<Entry> found;
    hid_device_info* list = hid_enumerate(VendorId, ProductId);
    for (hid_device_info* info = list; info; info = info->next) {
        Entry entry;
        entry.vendorId = info->vendor_id;
        entry.productId = info->product_id;
        if (info->serial_number) {
            entry.serial = info->serial_number;
            entry.hasSerial = true;
        }
        found.push_back(entry);
        const QString product = info->product_string ? QString::fromWCharArray(info->product_string) : QString();
        names.append(product.simplified());
    }
    hid_free_enumeration(list);
    // The list is replaced, so index i always opens the stand shown as name i
    // of the latest call.
    m_devices = std::move(found);
    return names;
}

bool HidControl::hidOpen(bool open, uint index)
{
    if (!open) {
        stop();
        return true;
    }

    stop();
    if (index >= m_devices.size())
        return false;

    const Entry& entry = m_devices[index];
    m_handle = hid_open(entry.vendorId, entry.productId, entry.hasSerial ? entry.serial.c_str() : nullptr);
    if (!m_handle)
        return false;
    hid_set_nonblocking(m_handle, 0);
    m_running.store(true);
    start(QThread::NormalPriority);
    return true;
}

void HidControl::stop()
{
    if (!m_running.load())
        return;
    m_running.store(false);
    if (!wait(kStopWaitMs)) {
        terminate();
        wait();
    }
    if (m_handle) {
        hid_close(m_handle);
        m_handle = nullptr;
    }
}

int HidControl::readBuf(QVector<quint8>* vector)
{
    if (!m_running.load() || !vector)
        return -1;
    return hid_read(m_handle, vector->data(), static_cast<size_t>(vector->size()));
}

int HidControl::readBuf(QByteArray* array)
{
    if (!m_running.load() || !array)
        return -1;
    const int result = hid_read(m_handle, reinterpret_cast<unsigned char*>(array->data()),
                                static_cast<size_t>(array->size()));
    array->remove(0, 1);
    return result;
}

int HidControl::writeBuf(QVector<quint8> vector)
{
    if (!m_running.load())
        return -1;
    vector.prepend(0); // report number
    const int result = hid_write(m_handle, vector.constData(), static_cast<size_t>(vector.size()));
    return result < 0 ? result : 0;
}

void HidControl::run()
{
    QByteArray buffer;
    while (m_running.load()) {
        buffer.resize(ReadSize);
        const int result = hid_read_timeout(m_handle, reinterpret_cast<unsigned char*>(buffer.data()),
                                            static_cast<size_t>(ReadSize), kReadPollMs);
        // A failed read (the stand was unplugged) ends the thread instead of
        // passing stale bytes on every millisecond; closing or opening the
        // link again cleans up.
        if (result < 0)
            break;
        if (result == 0)
            continue;
        // Only the bytes read: a short report carries no tail of an earlier
        // one (the facade decodes full payloads only).
        buffer.resize(result);
        buffer.remove(0, 1);
        emit hidData(buffer);
        msleep(1);
    }
}
