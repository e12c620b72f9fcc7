#pragma once

#include "CwKeyControlAbstract.h"

#include <atomic>
#include <memory>
#include <vector>

class DeviceAbstract;

// The one path of every CW key event and keyed transmit request, whatever
// its source: each event goes at once, on the caller's thread, to the
// current device, then to every attached CW device, then out as a signal
// (key, then keyTimed with the event's time) for the sidetone generators,
// which connect keyTimed directly, so a key change reaches the sound without
// waiting for any event loop. Takes no lock: the device list changes only on
// the GUI thread, at set-up, when no key events are expected; the driver
// pointer is atomic, as key events come from any thread. The thread is never
// started; the object only carries signals.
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
    // The same for a key change that happened at atNs of the monotonic clock
    // (std::chrono::steady_clock, ns) rather than now: the macro keyer's
    // changes carry the millisecond they were due.
    void setKeyAt(uint transceiver, uint source, bool dash, bool dot, qint64 atNs);
    void setKeyAt(uint transceiver, uint source, bool key, qint64 atNs);
    // A straight-key change of a source that tells its sidetone ahead
    // (planKey): keyed and announced like setKeyAt, but while keyTimed is
    // emitted for it sidetoneTold() holds, and the sidetone generators,
    // which heard it from planKey already, leave it alone.
    void setKeyTold(uint transceiver, uint source, bool key, qint64 atNs);
    // For the sidetone generators alone: the key state due at dueNs,
    // told aheadNs before (keyPlanned). Keys nothing.
    void planKey(uint transceiver, uint source, bool key, qint64 dueNs, qint64 aheadNs);
    // On the thread that emits keyTimed, within it: the change was told to
    // the sidetones ahead by planKey.
    static bool sidetoneTold();
    // Only announced: the device host connects trx to the device.
    void setTrx(uint transceiver, uint ptt, bool state) override;
    // Appended in order; no removal, no duplicate check.
    void attach(std::shared_ptr<CwDeviceAbstract> device) override;

    // The device that hears key events; not owned.
    void attchDriver(DeviceAbstract* device);
    void deattchDriver();

    // Now on the monotonic clock, ns: the time of an untimed key event.
    static qint64 nowNs();

signals:
    // Each key event once more with its time, right after key().
    void keyTimed(uint transmitter, uint src, bool dash, bool dot, qint64 atNs);
    void keyTimed(uint transmitter, uint src, bool key, qint64 atNs);
    // A straight-key state told ahead of its time (planKey).
    void keyPlanned(uint transmitter, uint src, bool key, qint64 dueNs, qint64 aheadNs);

private:
    explicit CwKeyControl(QObject* parent = nullptr);

    static CwKeyControl*& slot();

    std::atomic<DeviceAbstract*> m_driver{nullptr};
    std::vector<std::shared_ptr<CwDeviceAbstract>> m_devices;
};
