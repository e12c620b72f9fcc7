#include "StendPrivate.h"

#include "HidControl.h"

#include <QVector>

namespace {

// Payload offsets of the input report (the report number is already gone).
constexpr int kVoltageAt = 4;
constexpr int kCurrentAt = 6;
constexpr int kForwardAt = 10;
constexpr int kReflectedAt = 12;
constexpr int kExtLowAt = 16;
constexpr int kExtHighAt = 17;
constexpr int kPayloadSize = 18;

// An ADC reading (little-endian, 16 bits) in volts over the 3.3 V reference.
float readingVolts(const QByteArray& array, int at)
{
    const unsigned int low = static_cast<quint8>(array.at(at));
    const unsigned int high = static_cast<quint8>(array.at(at + 1));
    return static_cast<float>(low | (high << 8)) * 3.3f / 65536.0f;
}

} // namespace

StendPrivate::StendPrivate(HidControl* hid)
    : QObject(nullptr)
    , m_hid(hid)
{
    if (m_hid)
        connect(m_hid, &HidControl::hidData, this, &StendPrivate::readState);
}

void StendPrivate::setDOT(bool state)
{
    m_keys[0] = state;
    writeBuffer();
}

void StendPrivate::setDASH(bool state)
{
    m_keys[1] = state;
    writeBuffer();
}

void StendPrivate::setPTT(bool state)
{
    m_keys[2] = state;
    writeBuffer();
}

void StendPrivate::setMH31(bool state)
{
    m_keys[4] = state;
    writeBuffer();
}

void StendPrivate::setGeneratorFreq(double freq)
{
    // The report has no place for a frequency; it is sent again as it is.
    Q_UNUSED(freq)
    writeBuffer();
}

void StendPrivate::setAtt(bool state)
{
    m_att = state;
    writeBuffer();
}

void StendPrivate::setUpitIpitMode(bool enable)
{
    m_mode[1] = enable;
    writeBuffer();
}

bool StendPrivate::extCtrl(unsigned int bit) const
{
    return bit < m_ext.size() && m_ext[bit];
}

double StendPrivate::Upit() const
{
    return m_voltage;
}

double StendPrivate::Ipit() const
{
    return m_current;
}

double StendPrivate::Swr() const
{
    return m_swr;
}

double StendPrivate::Pwr() const
{
    return m_forward;
}

QByteArray StendPrivate::buffer() const
{
    QByteArray report(6, '\0');
    report[0] = static_cast<char>(m_keys[0] | m_keys[1] << 1 | m_keys[2] << 2 | m_keys[3] << 3 | m_keys[4] << 4
                                  | m_keys[5] << 5 | m_keys[6] << 6 | m_generator[0] << 7);
    report[1] = static_cast<char>(m_generator[1] | m_generator[2] << 1 | m_generator[3] << 2 | m_mode[0] << 3
                                  | m_mode[1] << 4 | m_att << 5 | m_spare << 6);
    for (int i = 0; i < 4; ++i)
        report[2 + i] = static_cast<char>(m_reserved[static_cast<size_t>(i)]);
    return report;
}

void StendPrivate::writeBuffer()
{
    if (!m_hid)
        return;
    const QByteArray report = buffer();
    QVector<quint8> bytes;
    bytes.reserve(report.size());
    for (char c : report)
        bytes.append(static_cast<quint8>(c));
    m_hid->writeBuf(bytes);
}

void StendPrivate::readState(QByteArray array)
{
    if (array.size() < kPayloadSize)
        return;
    const float a = readingVolts(array, kForwardAt);
    const float b = readingVolts(array, kReflectedAt);
    m_voltage = readingVolts(array, kVoltageAt) * 7.663f;
    m_current = readingVolts(array, kCurrentAt) * 3.12676f;
    m_swr = (a + b) / (a - b);
    m_forward = a;
    const unsigned int low = static_cast<quint8>(array.at(kExtLowAt));
    const unsigned int high = static_cast<quint8>(array.at(kExtHighAt));
    for (unsigned int k = 0; k < 8; ++k) {
        m_ext[k] = (low >> k) & 1u;
        m_ext[8 + k] = (high >> k) & 1u;
    }
}
