#pragma once

#include "CwKeyControlAbstract.h"

#include <memory>
#include <vector>

class DeviceAbstract;

// The one path of every CW key event and keyed transmit request, whatever
// its source: each event goes at once, on the caller's thread, to the
// current device, then to every attached CW device, then out as a signal for
// the sidetone generators. Takes no lock: the driver and the device list
// change only on the GUI thread, at set-up and at close, when no key events
// are expected. The thread is never started; the object only carries signals.
class CwKeyControl : public CwKeyControlAbstract
{
    Q_OBJECT
public:
    // Created on first use without parent; start-up deletes it after the
    // main window.
    static CwKeyControl* instance();
    ~CwKeyControl() override;

    void setKey(uint transceiver, uint source, bool dash, bool dot) override;
    void setKey(uint transceiver, uint source, bool key) override;
    // Only announced: the device host connects trx to the device.
    void setTrx(uint transceiver, uint ptt, bool state) override;
    // Appended in order; no removal, no duplicate check.
    void attach(std::shared_ptr<CwDeviceAbstract> device) override;

    // The device that hears key events; not owned.
    void attchDriver(DeviceAbstract* device);
    void deattchDriver();

private:
    explicit CwKeyControl(QObject* parent = nullptr);

    static CwKeyControl*& slot();

    DeviceAbstract* m_driver = nullptr;
    std::vector<std::shared_ptr<CwDeviceAbstract>> m_devices;
};
