#pragma once

#include "SerialPortAbstract.h"

#include <atomic>
#include <mutex>

class QSerialPort;
class QTimerEvent;

// The serial port over Qt's serial-port module. One mutex serialises every
// operation on the port, so a poll of the input lines from the 1 ms timer
// thread never overlaps an open or a close on the GUI thread.
class QtSerialPortControl : public SerialPortAbstract
{
    Q_OBJECT
public:
    explicit QtSerialPortControl(QObject* parent = nullptr);
    ~QtSerialPortControl() override;

    QString errorText() override;
    QStringList devices() const override;
    void setPort(const QString& name) override;
    QString portName() const override;
    // Sets a 4096-byte read buffer, then opens in `mode`.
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
    bool waitForReadyRead(int ms) override;
    bool isCtsChanged() override;
    bool isDsrChanged() override;
    bool getLineCts() override;
    bool getLineDsr() override;

public slots:
    // Store a new line state and report it when it differs from the last one.
    void onCts(bool state);
    void onDsr(bool state);

protected:
    // Reports changes of CTS and DSR; only runs if somebody starts a timer
    // on this object.
    void timerEvent(QTimerEvent* event) override;

private:
    QSerialPort* m_port;
    mutable std::mutex m_mutex;
    std::atomic<bool> m_cts{true};
    std::atomic<bool> m_dsr{true};
    bool m_ctsChanged = false;
    bool m_dsrChanged = false;
};
