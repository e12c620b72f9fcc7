#include "CwKeyControl.h"

#include "DeviceAbstract.h"

CwKeyControl*& CwKeyControl::slot()
{
    static CwKeyControl* object = nullptr;
    return object;
}

CwKeyControl* CwKeyControl::instance()
{
    CwKeyControl*& object = slot();
    if (!object)
        object = new CwKeyControl();
    return object;
}

CwKeyControl::CwKeyControl(QObject* parent) : CwKeyControlAbstract(parent) {}

CwKeyControl::~CwKeyControl()
{
    // A later instance() builds a new object instead of handing out this one.
    if (slot() == this)
        slot() = nullptr;
}

void CwKeyControl::setKey(uint transceiver, uint source, bool dash, bool dot)
{
    if (m_driver)
        m_driver->setKeyer(transceiver, source, dash, dot);
    for (const auto& device : m_devices)
        device->setKey(transceiver, source, dash, dot);
    emit key(transceiver, source, dash, dot);
}

void CwKeyControl::setKey(uint transceiver, uint source, bool state)
{
    if (m_driver)
        m_driver->setKeyer(transceiver, source, state);
    for (const auto& device : m_devices)
        device->setKey(transceiver, source, state);
    emit key(transceiver, source, state);
}

void CwKeyControl::setTrx(uint transceiver, uint ptt, bool state)
{
    emit trx(transceiver, ptt, state);
}

void CwKeyControl::attach(std::shared_ptr<CwDeviceAbstract> device)
{
    if (device)
        m_devices.push_back(std::move(device));
}

void CwKeyControl::attchDriver(DeviceAbstract* device)
{
    m_driver = device;
}

void CwKeyControl::deattchDriver()
{
    m_driver = nullptr;
}
