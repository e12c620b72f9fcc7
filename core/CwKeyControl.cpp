/*
 * Sends key events down one route: the untimed setKey() calls add the current time and join
 * setKeyAt(), which calls the driver, then the attached devices, then emits the signals.
 * setKeyTold() wraps that same route in a per-thread flag, while planKey() and setTrx() only emit.
 */
#include "CwKeyControl.h"

#include "DeviceAbstract.h"

#include <chrono>

// Returned by reference, so instance() and the destructor change the same pointer.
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

qint64 CwKeyControl::nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CwKeyControl::setKey(uint transceiver, uint source, bool dash, bool dot)
{
    setKeyAt(transceiver, source, dash, dot, nowNs());
}

void CwKeyControl::setKey(uint transceiver, uint source, bool state)
{
    setKeyAt(transceiver, source, state, nowNs());
}

void CwKeyControl::setKeyAt(uint transceiver, uint source, bool dash, bool dot, qint64 atNs)
{
    // Loaded once, so the test and the call use the same pointer even if deattchDriver() runs
    // between them.
    if (DeviceAbstract* driver = m_driver.load())
        driver->setKeyer(transceiver, source, dash, dot);
    for (const auto& device : m_devices)
        device->setKey(transceiver, source, dash, dot);
    emit key(transceiver, source, dash, dot);
    emit keyTimed(transceiver, source, dash, dot, atNs);
}

void CwKeyControl::setKeyAt(uint transceiver, uint source, bool state, qint64 atNs)
{
    if (DeviceAbstract* driver = m_driver.load())
        driver->setKeyer(transceiver, source, state);
    for (const auto& device : m_devices)
        device->setKey(transceiver, source, state);
    emit key(transceiver, source, state);
    emit keyTimed(transceiver, source, state, atNs);
}

namespace {
// One flag per thread: a key event emitted meanwhile on another thread does not read as told
// ahead.
thread_local bool toldAhead = false;
}

bool CwKeyControl::sidetoneTold()
{
    return toldAhead;
}

void CwKeyControl::setKeyTold(uint transceiver, uint source, bool state, qint64 atNs)
{
    // Holds only while setKeyAt() runs, so a slot reached through a queued connection would run
    // later and read false.
    toldAhead = true;
    setKeyAt(transceiver, source, state, atNs);
    toldAhead = false;
}

void CwKeyControl::planKey(uint transceiver, uint source, bool state, qint64 dueNs, qint64 aheadNs)
{
    emit keyPlanned(transceiver, source, state, dueNs, aheadNs);
}

void CwKeyControl::setTrx(uint transceiver, uint ptt, bool state)
{
    emit trx(transceiver, ptt, state);
}

void CwKeyControl::attach(std::shared_ptr<CwDeviceAbstract> device)
{
    // An empty pointer is dropped here because setKeyAt() calls each entry without testing it.
    if (device)
        m_devices.push_back(std::move(device));
}

void CwKeyControl::attchDriver(DeviceAbstract* device)
{
    m_driver.store(device);
}

void CwKeyControl::deattchDriver()
{
    m_driver.store(nullptr);
}
