#pragma once

#include "SerialPortAbstract.h"

#include <QList>
#include <QObject>

#include <functional>

// What every user of a serial port holds: forwards each operation to the
// active back end of its list. The list starts with one port over Qt's
// serial-port module.
class SerialPortControl : public QObject
{
    Q_OBJECT
public:
    // Accepted and ignored: there is one kind of port.
    enum PortType { Serial = 0 };
    Q_ENUM(PortType)

    explicit SerialPortControl(SerialPortControl::PortType type = Serial, QObject* parent = nullptr);
    // Hands every back end to the event loop for deletion; deleting a port
    // closes it.
    ~SerialPortControl() override;

    // Makes new facades start with the back end `factory` returns instead
    // of the Qt port (tests install one; an empty function restores the Qt
    // port). Set it before the facades are made.
    using BackendFactory = std::function<SerialPortAbstract*()>;
    static void setBackendFactory(BackendFactory factory);

    QString errorText();
    QStringList devices() const;
    void setPort(const QString& name);
    QString portName() const;
    bool open(QIODevice::OpenMode mode);
    void close();
    // A rate index (see SerialPortAbstract), both directions.
    bool setRate(int index);
    // Baud, both directions.
    int rate() const;
    bool setDataBits(SerialPortAbstract::DataBits bits);
    SerialPortAbstract::DataBits dataBits() const;
    bool setParity(SerialPortAbstract::Parity parity);
    SerialPortAbstract::Parity parity() const;
    bool setStopBits(SerialPortAbstract::StopBits bits);
    SerialPortAbstract::StopBits stopBits() const;
    bool setFlowControl(SerialPortAbstract::FlowControl flow);
    SerialPortAbstract::FlowControl flowControl() const;
    bool setDtr(bool on);
    bool setRts(bool on);
    QByteArray readAll();
    bool waitForReadyRead(int ms);
    void flush();
    void reset();
    bool isCtsChanged();
    bool isDsrChanged();
    bool getLineCts();
    bool getLineDsr();

public slots:
    qint64 write(const QByteArray& array);

signals:
    void ctsChanged(bool state);
    void dsrChanged(bool state);

private:
    SerialPortAbstract* active() const { return m_ports.at(m_index); }

    QList<SerialPortAbstract*> m_ports;
    int m_index = 0;
};
