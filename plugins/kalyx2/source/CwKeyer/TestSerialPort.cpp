#include "TestSerialPort.h"

#include <QList>

#include <algorithm>

namespace {

using Lock = std::lock_guard<std::mutex>;

struct Registry
{
    std::mutex mutex;
    QList<std::shared_ptr<TestSerialPort::Device>> devices;
};

Registry& registry()
{
    static Registry r;
    return r;
}

std::shared_ptr<TestSerialPort::Device> findLocked(const QString& name)
{
    for (const auto& d : qAsConst(registry().devices))
        if (d->name == name)
            return d;
    return nullptr;
}

} // namespace

TestSerialPort::TestSerialPort(QObject* parent)
    : SerialPortAbstract(parent)
{
}

TestSerialPort::~TestSerialPort()
{
    close();
}

std::shared_ptr<TestSerialPort::Device> TestSerialPort::addDevice(const QString& name)
{
    Lock l(registry().mutex);
    if (auto d = findLocked(name))
        return d;
    auto d = std::make_shared<Device>(name);
    registry().devices.append(d);
    return d;
}

void TestSerialPort::removeDevice(const QString& name)
{
    Lock l(registry().mutex);
    auto& list = registry().devices;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& d) { return d->name == name; }),
               list.end());
}

void TestSerialPort::removeAllDevices()
{
    Lock l(registry().mutex);
    registry().devices.clear();
}

std::shared_ptr<TestSerialPort::Device> TestSerialPort::device(const QString& name)
{
    Lock l(registry().mutex);
    return findLocked(name);
}

void TestSerialPort::setCts(const QString& name, bool on)
{
    if (auto d = device(name))
        d->cts = on;
}

void TestSerialPort::setDsr(const QString& name, bool on)
{
    if (auto d = device(name))
        d->dsr = on;
}

void TestSerialPort::feed(const QString& name, const QByteArray& data)
{
    Lock l(registry().mutex);
    if (auto d = findLocked(name))
        d->toRead.append(data);
}

QString TestSerialPort::errorText()
{
    Lock l(m_mutex);
    return m_error;
}

QStringList TestSerialPort::devices() const
{
    Lock l(registry().mutex);
    QStringList names;
    for (const auto& d : qAsConst(registry().devices))
        names << d->name;
    return names;
}

void TestSerialPort::setPort(const QString& name)
{
    Lock l(m_mutex);
    m_name = name;
}

QString TestSerialPort::portName() const
{
    Lock l(m_mutex);
    return m_name;
}

bool TestSerialPort::open(QIODevice::OpenMode mode)
{
    Lock l(m_mutex);
    if (m_open) {
        m_error = QStringLiteral("Port already open");
        return false;
    }
    Lock r(registry().mutex);
    auto d = findLocked(m_name);
    if (!d) {
        m_error = QStringLiteral("No such file or directory");
        return false;
    }
    if (d->isOpen) {
        m_error = QStringLiteral("Permission denied");
        return false;
    }
    d->isOpen = true;
    ++d->opens;
    d->mode = mode;
    d->rate = m_rate;
    d->dataBits = m_dataBits;
    d->parity = m_parity;
    d->stopBits = m_stopBits;
    d->flowControl = m_flow;
    m_open = d;
    m_error.clear();
    return true;
}

void TestSerialPort::close()
{
    Lock l(m_mutex);
    if (m_open) {
        m_open->isOpen = false;
        m_open.reset();
    }
}

bool TestSerialPort::setRate(int index, SerialPortAbstract::Direction direction)
{
    Q_UNUSED(direction)
    Lock l(m_mutex);
    m_rate = baudRateOfIndex(index);
    return true;
}

int TestSerialPort::rate(SerialPortAbstract::Direction direction) const
{
    Q_UNUSED(direction)
    Lock l(m_mutex);
    return m_rate;
}

bool TestSerialPort::setDataBits(SerialPortAbstract::DataBits bits)
{
    if (bits < Data5 || bits > Data8)
        return false;
    Lock l(m_mutex);
    m_dataBits = bits;
    return true;
}

SerialPortAbstract::DataBits TestSerialPort::dataBits() const
{
    Lock l(m_mutex);
    return m_dataBits;
}

bool TestSerialPort::setParity(SerialPortAbstract::Parity parity)
{
    if (parity < NoParity || parity > MarkParity)
        return false;
    Lock l(m_mutex);
    m_parity = parity;
    return true;
}

SerialPortAbstract::Parity TestSerialPort::parity() const
{
    Lock l(m_mutex);
    return m_parity;
}

bool TestSerialPort::setStopBits(SerialPortAbstract::StopBits bits)
{
    if (bits < OneStop || bits > TwoStop)
        return false;
    Lock l(m_mutex);
    m_stopBits = bits;
    return true;
}

SerialPortAbstract::StopBits TestSerialPort::stopBits() const
{
    Lock l(m_mutex);
    return m_stopBits;
}

bool TestSerialPort::setFlowControl(SerialPortAbstract::FlowControl flow)
{
    if (flow < NoFlowControl || flow > SoftwareControl)
        return false;
    Lock l(m_mutex);
    m_flow = flow;
    return true;
}

SerialPortAbstract::FlowControl TestSerialPort::flowControl() const
{
    Lock l(m_mutex);
    return m_flow;
}

bool TestSerialPort::setDtr(bool on)
{
    Lock l(m_mutex);
    if (!m_open)
        return false;
    m_open->dtr = on;
    return true;
}

bool TestSerialPort::setRts(bool on)
{
    Lock l(m_mutex);
    if (!m_open)
        return false;
    m_open->rts = on;
    return true;
}

qint64 TestSerialPort::write(const QByteArray& array)
{
    Lock l(m_mutex);
    if (!m_open || !(m_open->mode & QIODevice::WriteOnly))
        return -1;
    Lock r(registry().mutex);
    m_open->written.append(array);
    return array.size();
}

QByteArray TestSerialPort::readAll()
{
    Lock l(m_mutex);
    if (!m_open || !(m_open->mode & QIODevice::ReadOnly))
        return {};
    Lock r(registry().mutex);
    QByteArray data;
    data.swap(m_open->toRead);
    return data;
}

void TestSerialPort::flush() {}

void TestSerialPort::reset()
{
    Lock l(m_mutex);
    if (!m_open)
        return;
    Lock r(registry().mutex);
    m_open->toRead.clear();
}

bool TestSerialPort::isCtsChanged()
{
    return false;
}

bool TestSerialPort::isDsrChanged()
{
    return false;
}

bool TestSerialPort::getLineCts()
{
    ++m_lineReads;
    Lock l(m_mutex);
    return m_open && m_open->cts;
}

bool TestSerialPort::getLineDsr()
{
    ++m_lineReads;
    Lock l(m_mutex);
    return m_open && m_open->dsr;
}
