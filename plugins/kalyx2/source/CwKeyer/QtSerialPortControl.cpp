/*
 * Wraps one QSerialPort, translating between the abstract interface's settings and Qt's. Each
 * method that uses the port after construction holds m_mutex, so calls from different threads run
 * one at a time. That mutex is not recursive: a method holding it must not call another that locks
 * it. Line changes take a separate path, in which timerEvent samples CTS and DSR through the
 * locking getters, and onCts and onDsr emit a signal only when the state differs from the last
 * one.
 */
#include "QtSerialPortControl.h"

#include "SerialPortNames.h"

#include <QDebug>
#include <QSerialPort>
#include <QTimerEvent>

namespace {

using Lock = std::lock_guard<std::mutex>;

const QString kWritePrefix = QStringLiteral("virtual qint64 QtSerialPortControl::write(const QByteArray &)");

} // namespace

// The QSerialPort is given no QObject parent, so nothing but the destructor deletes it.
QtSerialPortControl::QtSerialPortControl(QObject* parent)
    : SerialPortAbstract(parent)
    , m_port(new QSerialPort)
{
}

QtSerialPortControl::~QtSerialPortControl()
{
    // Destroying the port closes it.
    Lock l(m_mutex);
    delete m_port;
    m_port = nullptr;
}

QString QtSerialPortControl::errorText()
{
    Lock l(m_mutex);
    return m_port->errorString();
}

QStringList QtSerialPortControl::devices() const
{
    return SerialPortNames::names();
}

void QtSerialPortControl::setPort(const QString& name)
{
    Lock l(m_mutex);
    m_port->setPortName(name);
}

QString QtSerialPortControl::portName() const
{
    Lock l(m_mutex);
    return m_port->portName();
}

bool QtSerialPortControl::open(QIODevice::OpenMode mode)
{
    // DTR and RTS are left as the system sets them on open: a closed port
    // cannot take them (Qt refuses with "device not open"), and key
    // interfaces commonly draw the voltage for CTS and DSR from them.
    Lock l(m_mutex);
    // Limits Qt's receive buffer to 4096 bytes; unread input cannot grow without bound while
    // nobody calls readAll.
    m_port->setReadBufferSize(4096);
    return m_port->open(mode);
}

void QtSerialPortControl::close()
{
    Lock l(m_mutex);
    // Closing a QSerialPort that is not open would record a "not open" error and replace the text
    // errorText returns, for example the reason of a failed open.
    if (m_port->isOpen())
        m_port->close();
}

// Takes an index, which baudRateOfIndex turns into the rate for Qt. The direction is ignored: both
// directions get the same rate.
bool QtSerialPortControl::setRate(int index, SerialPortAbstract::Direction direction)
{
    Q_UNUSED(direction)
    Lock l(m_mutex);
    m_port->setBaudRate(baudRateOfIndex(index), QSerialPort::AllDirections);
    return true;
}

// Returns the rate in baud, not the index that setRate takes, so the result cannot be passed back
// to setRate.
int QtSerialPortControl::rate(SerialPortAbstract::Direction direction) const
{
    Q_UNUSED(direction)
    Lock l(m_mutex);
    return m_port->baudRate(QSerialPort::AllDirections);
}

// Translates before locking; a value outside the four cases returns false and leaves the port as
// it was. True means that the value was translated, not that the port accepted it. The parity,
// stop bit and flow control setters work the same way.
bool QtSerialPortControl::setDataBits(SerialPortAbstract::DataBits bits)
{
    QSerialPort::DataBits value;
    switch (bits) {
    case Data5: value = QSerialPort::Data5; break;
    case Data6: value = QSerialPort::Data6; break;
    case Data7: value = QSerialPort::Data7; break;
    case Data8: value = QSerialPort::Data8; break;
    default: return false;
    }
    Lock l(m_mutex);
    m_port->setDataBits(value);
    return true;
}

// Anything other than five, six or seven bits is reported as Data8.
SerialPortAbstract::DataBits QtSerialPortControl::dataBits() const
{
    Lock l(m_mutex);
    switch (m_port->dataBits()) {
    case QSerialPort::Data5: return Data5;
    case QSerialPort::Data6: return Data6;
    case QSerialPort::Data7: return Data7;
    default: return Data8;
    }
}

bool QtSerialPortControl::setParity(SerialPortAbstract::Parity parity)
{
    QSerialPort::Parity value;
    switch (parity) {
    case NoParity: value = QSerialPort::NoParity; break;
    case EvenParity: value = QSerialPort::EvenParity; break;
    case OddParity: value = QSerialPort::OddParity; break;
    case SpaceParity: value = QSerialPort::SpaceParity; break;
    case MarkParity: value = QSerialPort::MarkParity; break;
    default: return false;
    }
    Lock l(m_mutex);
    m_port->setParity(value);
    return true;
}

// A parity with no case here reads as NoParity.
SerialPortAbstract::Parity QtSerialPortControl::parity() const
{
    Lock l(m_mutex);
    switch (m_port->parity()) {
    case QSerialPort::EvenParity: return EvenParity;
    case QSerialPort::OddParity: return OddParity;
    case QSerialPort::SpaceParity: return SpaceParity;
    case QSerialPort::MarkParity: return MarkParity;
    default: return NoParity;
    }
}

bool QtSerialPortControl::setStopBits(SerialPortAbstract::StopBits bits)
{
    QSerialPort::StopBits value;
    switch (bits) {
    case OneStop: value = QSerialPort::OneStop; break;
    case OneAndHalfStop: value = QSerialPort::OneAndHalfStop; break;
    case TwoStop: value = QSerialPort::TwoStop; break;
    default: return false;
    }
    Lock l(m_mutex);
    m_port->setStopBits(value);
    return true;
}

// OneStop is the fallback as well as the ordinary answer.
SerialPortAbstract::StopBits QtSerialPortControl::stopBits() const
{
    Lock l(m_mutex);
    switch (m_port->stopBits()) {
    case QSerialPort::TwoStop: return TwoStop;
    case QSerialPort::OneAndHalfStop: return OneAndHalfStop;
    default: return OneStop;
    }
}

bool QtSerialPortControl::setFlowControl(SerialPortAbstract::FlowControl flow)
{
    QSerialPort::FlowControl value;
    switch (flow) {
    case NoFlowControl: value = QSerialPort::NoFlowControl; break;
    case HardwareControl: value = QSerialPort::HardwareControl; break;
    case SoftwareControl: value = QSerialPort::SoftwareControl; break;
    default: return false;
    }
    Lock l(m_mutex);
    m_port->setFlowControl(value);
    return true;
}

// NoFlowControl likewise covers any value without a case of its own.
SerialPortAbstract::FlowControl QtSerialPortControl::flowControl() const
{
    Lock l(m_mutex);
    switch (m_port->flowControl()) {
    case QSerialPort::SoftwareControl: return SoftwareControl;
    case QSerialPort::HardwareControl: return HardwareControl;
    default: return NoFlowControl;
    }
}

bool QtSerialPortControl::setDtr(bool on)
{
    Lock l(m_mutex);
    m_port->setDataTerminalReady(on);
    return true;
}

bool QtSerialPortControl::setRts(bool on)
{
    Lock l(m_mutex);
    m_port->setRequestToSend(on);
    return true;
}

// Returns the number of bytes Qt took into its buffer, or -1 on an error, not the number sent on
// the line. Both a short count and -1 are below the array size and are logged; the flush is tried
// in either case.
qint64 QtSerialPortControl::write(const QByteArray& array)
{
    Lock l(m_mutex);
    const qint64 written = m_port->write(array);
    if (written < array.size())
        qDebug().noquote() << kWritePrefix + QStringLiteral(" failed to write data, ") + m_port->errorString();
    if (!m_port->flush())
        qDebug().noquote() << kWritePrefix + QStringLiteral(" failed to flush");
    return written;
}

QByteArray QtSerialPortControl::readAll()
{
    Lock l(m_mutex);
    return m_port->readAll();
}

// Starts sending buffered output without waiting until it is all out.
void QtSerialPortControl::flush()
{
    Lock l(m_mutex);
    m_port->flush();
}

// Discards unread input and unsent output alike, whereas flush tries to send what is waiting.
void QtSerialPortControl::reset()
{
    Lock l(m_mutex);
    m_port->clear();
}

// Holds the mutex for the whole wait, so any other call on this port, including a line read, can
// be delayed by up to ms milliseconds.
bool QtSerialPortControl::waitForReadyRead(int ms)
{
    Lock l(m_mutex);
    return m_port->waitForReadyRead(ms);
}

bool QtSerialPortControl::isCtsChanged()
{
    return m_ctsChanged;
}

bool QtSerialPortControl::isDsrChanged()
{
    return m_dsrChanged;
}

// Asks the port for the current line state on each call and leaves the state kept by onCts alone.
// A closed port reports no signals, so the result is then false.
bool QtSerialPortControl::getLineCts()
{
    Lock l(m_mutex);
    return m_port->pinoutSignals().testFlag(QSerialPort::ClearToSendSignal);
}

// Fetches the signals separately from getLineCts, so a CTS and DSR pair read one after the other
// need not belong to the same instant.
bool QtSerialPortControl::getLineDsr()
{
    Lock l(m_mutex);
    return m_port->pinoutSignals().testFlag(QSerialPort::DataSetReadySignal);
}

// The exchange stores the new state and returns the old one in a single step, so concurrent calls
// cannot both report one change. From off, onCts(true) emits once and a second onCts(true) emits
// nothing.
void QtSerialPortControl::onCts(bool state)
{
    if (m_cts.exchange(state) != state)
        emit ctsChanged(state);
}

void QtSerialPortControl::onDsr(bool state)
{
    if (m_dsr.exchange(state) != state)
        emit dsrChanged(state);
}

void QtSerialPortControl::timerEvent(QTimerEvent* event)
{
    Q_UNUSED(event)
    // Read under the lock, report outside it, so a receiver may use the port.
    const bool cts = getLineCts();
    // CTS is reported before DSR is read, so a direct ctsChanged receiver finishes first and DSR
    // is sampled after it.
    onCts(cts);
    const bool dsr = getLineDsr();
    onDsr(dsr);
}
