#include "SerialPortControl.h"

#include "QtSerialPortControl.h"

#include <mutex>

namespace {

std::mutex& factoryMutex()
{
    static std::mutex m;
    return m;
}

SerialPortControl::BackendFactory& factory()
{
    static SerialPortControl::BackendFactory f;
    return f;
}

} // namespace

SerialPortControl::SerialPortControl(SerialPortControl::PortType type, QObject* parent)
    : QObject(parent)
{
    Q_UNUSED(type)
    SerialPortAbstract* port = nullptr;
    {
        std::lock_guard<std::mutex> l(factoryMutex());
        if (factory())
            port = factory()();
    }
    if (!port)
        port = new QtSerialPortControl;
    m_ports.append(port);
    m_index = 0;
    connect(port, &SerialPortAbstract::ctsChanged, this, &SerialPortControl::ctsChanged);
    connect(port, &SerialPortAbstract::dsrChanged, this, &SerialPortControl::dsrChanged);
}

SerialPortControl::~SerialPortControl()
{
    for (SerialPortAbstract* port : qAsConst(m_ports))
        port->deleteLater();
}

void SerialPortControl::setBackendFactory(BackendFactory f)
{
    std::lock_guard<std::mutex> l(factoryMutex());
    factory() = std::move(f);
}

QString SerialPortControl::errorText() { return active()->errorText(); }
QStringList SerialPortControl::devices() const { return active()->devices(); }
void SerialPortControl::setPort(const QString& name) { active()->setPort(name); }
QString SerialPortControl::portName() const { return active()->portName(); }
bool SerialPortControl::open(QIODevice::OpenMode mode) { return active()->open(mode); }
void SerialPortControl::close() { active()->close(); }
bool SerialPortControl::setRate(int index) { return active()->setRate(index, SerialPortAbstract::AllDirections); }
int SerialPortControl::rate() const { return active()->rate(SerialPortAbstract::AllDirections); }
bool SerialPortControl::setDataBits(SerialPortAbstract::DataBits bits) { return active()->setDataBits(bits); }
SerialPortAbstract::DataBits SerialPortControl::dataBits() const { return active()->dataBits(); }
bool SerialPortControl::setParity(SerialPortAbstract::Parity parity) { return active()->setParity(parity); }
SerialPortAbstract::Parity SerialPortControl::parity() const { return active()->parity(); }
bool SerialPortControl::setStopBits(SerialPortAbstract::StopBits bits) { return active()->setStopBits(bits); }
SerialPortAbstract::StopBits SerialPortControl::stopBits() const { return active()->stopBits(); }
bool SerialPortControl::setFlowControl(SerialPortAbstract::FlowControl flow) { return active()->setFlowControl(flow); }
SerialPortAbstract::FlowControl SerialPortControl::flowControl() const { return active()->flowControl(); }
bool SerialPortControl::setDtr(bool on) { return active()->setDtr(on); }
bool SerialPortControl::setRts(bool on) { return active()->setRts(on); }
qint64 SerialPortControl::write(const QByteArray& array) { return active()->write(array); }
QByteArray SerialPortControl::readAll() { return active()->readAll(); }
bool SerialPortControl::waitForReadyRead(int ms) { return active()->waitForReadyRead(ms); }
void SerialPortControl::flush() { active()->flush(); }
void SerialPortControl::reset() { active()->reset(); }
bool SerialPortControl::isCtsChanged() { return active()->isCtsChanged(); }
bool SerialPortControl::isDsrChanged() { return active()->isDsrChanged(); }
bool SerialPortControl::getLineCts() { return active()->getLineCts(); }
bool SerialPortControl::getLineDsr() { return active()->getLineDsr(); }
