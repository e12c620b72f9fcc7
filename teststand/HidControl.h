#pragma once

#include <QByteArray>
#include <QStringList>
#include <QThread>
#include <QVector>

#include <atomic>
#include <string>
#include <vector>

struct hid_device_;
struct hid_device_info;

// USB HID link to the production test stand (vendor 0xC251, product 0x2501).
// It lists the attached stands, opens one with blocking reads, runs a read
// thread that passes every input payload on as hidData, and writes output
// reports on the caller's thread. It knows nothing of the report contents.
class HidControl : public QThread
{
    Q_OBJECT
public:
    static constexpr unsigned short VendorId = 0xC251;
    static constexpr unsigned short ProductId = 0x2501;
    // Input reports are read into 19 bytes; the first (the report number) is
    // dropped, so a payload is at most 18 bytes. A shorter read passes on
    // only the bytes it read; a failed read (the stand unplugged) ends the
    // read thread and passes nothing on, and a later hidOpen starts afresh.
    static constexpr int ReadSize = 19;

    // Starts closed, with no remembered devices; the thread is not started.
    explicit HidControl(QObject* parent = nullptr);
    ~HidControl() override;

    // Enumerates the stands and remembers them; returns their product strings
    // with white space simplified, in enumeration order.
    QStringList devices();

    // open true: closes an open stand first, then opens entry index of the
    // remembered devices and starts the read thread; false when the index is
    // beyond the list or the stand does not open. open false: stops the read
    // thread (waiting up to 200 ms) and closes the stand; always true.
    bool hidOpen(bool open, uint index);

public slots:
    // One blocking read; -1 when the link is not running.
    int readBuf(QVector<quint8>* vector);
    int readBuf(QByteArray* array);
    // Sends one output report (report number 0 in front of the payload):
    // -1 when the link is not running, the negative result of a failed
    // write, else 0.
    int writeBuf(QVector<quint8> vector);

signals:
    void hidData(QByteArray array);

protected:
    void run() override;

private:
    struct Entry
    {
        unsigned short vendorId = 0;
        unsigned short productId = 0;
        std::wstring serial;
        bool hasSerial = false;
    };

    void stop();

    std::vector<Entry> m_devices;
    std::atomic<bool> m_running{false};
    hid_device_* m_handle = nullptr;
};
