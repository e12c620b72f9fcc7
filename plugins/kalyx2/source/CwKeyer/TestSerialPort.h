#pragma once

#include "SerialPortAbstract.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

// A serial port without hardware, for tests: ports are made up by name, and
// the test raises and drops their input lines CTS and DSR (pseudo-terminals
// have no modem lines). Install it for every new SerialPortControl with
//   SerialPortControl::setBackendFactory([] { return new TestSerialPort; });
// A made-up port can be open in one back end at a time, as a locked device.
class TestSerialPort : public SerialPortAbstract
{
    Q_OBJECT
public:
    // One made-up device. The lines may be changed from any thread.
    struct Device
    {
        explicit Device(const QString& n) : name(n) {}
        const QString name;
        std::atomic<bool> cts{false};
        std::atomic<bool> dsr{false};
        std::atomic<bool> dtr{false};
        std::atomic<bool> rts{false};
        std::atomic<bool> isOpen{false};
        std::atomic<int> opens{0}; // successful opens so far
        // Settings of the port when it was last opened (guarded by the
        // registry lock; read them through the copies of `device()`).
        QIODevice::OpenMode mode = QIODevice::NotOpen;
        int rate = 0;
        DataBits dataBits = Data8;
        Parity parity = NoParity;
        StopBits stopBits = OneStop;
        FlowControl flowControl = NoFlowControl;
        QByteArray written;
        QByteArray toRead;
    };

    explicit TestSerialPort(QObject* parent = nullptr);
    ~TestSerialPort() override;

    // Makes a device (or returns the one of that name); devices() lists
    // them in the order they were added.
    static std::shared_ptr<Device> addDevice(const QString& name);
    // Removes a device from the list; a back end that has it open keeps
    // it until it closes.
    static void removeDevice(const QString& name);
    static void removeAllDevices();
    // Null for an unknown name.
    static std::shared_ptr<Device> device(const QString& name);
    static void setCts(const QString& name, bool on);
    static void setDsr(const QString& name, bool on);
    // Queues bytes that the next readAll() of the open port returns.
    static void feed(const QString& name, const QByteArray& data);

    QString errorText() override;
    QStringList devices() const override;
    void setPort(const QString& name) override;
    QString portName() const override;
    bool open(QIODevice::OpenMode mode) override;
    void close() override;
    bool setRate(int index, SerialPortAbstract::Direction direction = AllDirections) override;
    int rate(SerialPortAbstract::Direction direction = AllDirections) const override;
    bool setDataBits(SerialPortAbstract::DataBits bits) override;
    DataBits dataBits() const override;
    bool setParity(SerialPortAbstract::Parity parity) override;
    Parity parity() const override;
    bool setStopBits(SerialPortAbstract::StopBits bits) override;
    StopBits stopBits() const override;
    bool setFlowControl(SerialPortAbstract::FlowControl flow) override;
    FlowControl flowControl() const override;
    bool setDtr(bool on) override;
    bool setRts(bool on) override;
    qint64 write(const QByteArray& array) override;
    QByteArray readAll() override;
    void flush() override;
    void reset() override;
    bool isCtsChanged() override;
    bool isDsrChanged() override;
    // False while the port is closed.
    bool getLineCts() override;
    bool getLineDsr() override;

    // Line reads made so far (both lines), to count the cost of a poll.
    int lineReads() const { return m_lineReads.load(); }

private:
    mutable std::mutex m_mutex;
    QString m_name;
    QString m_error;
    std::shared_ptr<Device> m_open; // the device while open
    int m_rate = 9600;
    DataBits m_dataBits = Data8;
    Parity m_parity = NoParity;
    StopBits m_stopBits = OneStop;
    FlowControl m_flow = NoFlowControl;
    std::atomic<int> m_lineReads{0};
};
