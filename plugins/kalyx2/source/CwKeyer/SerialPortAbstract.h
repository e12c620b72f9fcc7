#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QObject>
#include <QString>
#include <QStringList>

// One serial port as the program sees it: port name, line settings, data and
// the modem input lines CTS and DSR. The values below are the program's own
// numbering; each back end translates them to its system's values.
//
// Rate index (an int): 0 = 1200, 1 = 2400, 2 = 4800, 3 = 9600, 4 = 19200,
// 5 = 38400, 6 = 57600, 7 = 115200 baud; any other index means 9600.
class SerialPortAbstract : public QObject
{
    Q_OBJECT
public:
    // Accepted by setRate/rate for form's sake: both always act on both directions.
    enum Direction { Input = 1, Output = 2, AllDirections = Input | Output };
    // Line settings have a fixed underlying type, so a number outside the
    // table (from a setting or a list index) is a defined value the setters
    // can refuse.
    enum DataBits : int { Data5 = 0, Data6 = 1, Data7 = 2, Data8 = 3 };
    enum Parity : int { NoParity = 0, EvenParity = 1, OddParity = 2, SpaceParity = 3, MarkParity = 4 };
    enum StopBits : int { OneStop = 0, OneAndHalfStop = 1, TwoStop = 2 };
    enum FlowControl : int { NoFlowControl = 0, HardwareControl = 1, SoftwareControl = 2 };
    Q_ENUM(Direction)
    Q_ENUM(DataBits)
    Q_ENUM(Parity)
    Q_ENUM(StopBits)
    Q_ENUM(FlowControl)

    explicit SerialPortAbstract(QObject* parent = nullptr);
    ~SerialPortAbstract() override;

    // Baud rate of a rate index (see above).
    static int baudRateOfIndex(int index);

    // The port's last error, as text.
    virtual QString errorText() = 0;
    // Names of the ports the system offers, in the system's order.
    virtual QStringList devices() const = 0;
    virtual void setPort(const QString& name) = 0;
    virtual QString portName() const = 0;
    virtual bool open(QIODevice::OpenMode mode) = 0;
    // Closes an open port; a closed one stays as it is.
    virtual void close() = 0;
    // A rate index; always true.
    virtual bool setRate(int index, SerialPortAbstract::Direction direction = AllDirections) = 0;
    // The current rate in baud (not the index).
    virtual int rate(SerialPortAbstract::Direction direction = AllDirections) const = 0;
    // Each setter refuses a value outside its table: false, nothing changed.
    virtual bool setDataBits(SerialPortAbstract::DataBits bits) = 0;
    virtual DataBits dataBits() const = 0;
    virtual bool setParity(SerialPortAbstract::Parity parity) = 0;
    virtual Parity parity() const = 0;
    virtual bool setStopBits(SerialPortAbstract::StopBits bits) = 0;
    virtual StopBits stopBits() const = 0;
    virtual bool setFlowControl(SerialPortAbstract::FlowControl flow) = 0;
    virtual FlowControl flowControl() const = 0;
    virtual bool setDtr(bool on) = 0;
    virtual bool setRts(bool on) = 0;

public slots:
    // Bytes written.
    virtual qint64 write(const QByteArray& array) = 0;

public:
    virtual QByteArray readAll() = 0;
    virtual void flush() = 0;
    virtual void reset() = 0;
    // Waits up to `ms` for data; this base answers true at once.
    virtual bool waitForReadyRead(int ms);
    virtual bool isCtsChanged() = 0;
    virtual bool isDsrChanged() = 0;
    // The input lines as they are now.
    virtual bool getLineCts() = 0;
    virtual bool getLineDsr() = 0;

signals:
    void ctsChanged(bool state);
    void dsrChanged(bool state);
};
