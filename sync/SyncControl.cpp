#include "SyncControl.h"

#include <QTimerEvent>

#include <climits>
#include <iterator>

namespace {

// Program mode (AM 0 ... DRM 10) to the service's code.
constexpr int kModulationFrom[SyncControl::ModeCount] = {0, 1, 2, 3, 4, 5, 6, 9, 10, 7, 11};
// The service's code to the program mode; code 8 has no program mode and is
// taken as AM.
constexpr int kModulationTo[12] = {0, 1, 2, 3, 4, 5, 6, 9, 0, 7, 8, 10};

// Takes the field by value: the datagram is packed, and a reference to one of
// its 64-bit fields would be a misaligned one.
int clampedToInt(qint64 value)
{
    return int(qBound<qint64>(INT_MIN, value, INT_MAX));
}

} // namespace

SyncControl* SyncControl::instance()
{
    static SyncControl INSTANCE;
    return &INSTANCE;
}

SyncControl::SyncControl()
{
    qRegisterMetaType<eSyncDatagram>("eSyncDatagram");
    m_holdOff.setSingleShot(true);
    m_holdOff.setInterval(HoldOffMs);
    setReceivers(1);
    m_sendTimer.start(SendPeriodMs, this);
}

void SyncControl::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_sendTimer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    for (auto& record : m_syncRecords)
        record->marker = 0;
    m_pending = false;
}

int SyncControl::modulationFrom(int mode)
{
    return mode >= 0 && mode < ModeCount ? kModulationFrom[mode] : -1;
}

int SyncControl::modulationTo(int code)
{
    return code >= 0 && code < static_cast<int>(std::size(kModulationTo)) ? kModulationTo[code] : -1;
}

eSyncDatagram SyncControl::freshRecord(quint32 receiver)
{
    eSyncDatagram record;
    record.receiver = static_cast<quint8>(receiver);
    return record;
}

void SyncControl::setReceivers(quint32 count)
{
    m_syncRecords.clear();
    for (quint32 i = 0; i < count; ++i)
        m_syncRecords.append(std::make_shared<eSyncDatagram>(freshRecord(i)));
}

quint32 SyncControl::receivers() const
{
    return static_cast<quint32>(m_syncRecords.size());
}

eSyncDatagram SyncControl::record(quint32 receiver) const
{
    if (receiver >= receivers())
        return freshRecord(receiver);
    return *m_syncRecords.at(static_cast<int>(receiver));
}

void SyncControl::setModulation(quint32 tranceiver, int mode)
{
    if (m_holdOff.isActive() || tranceiver >= receivers())
        return;
    const int code = modulationFrom(mode);
    if (code < 0)
        return;
    eSyncDatagram& record = *m_syncRecords[static_cast<int>(tranceiver)];
    if (record.modulation == code)
        return;
    record.modulation = static_cast<quint8>(code);
    record.marker = eSyncDatagram::Marker;
    m_pending = true;
}

void SyncControl::setTrx(quint32 tranceiver, bool state)
{
    if (m_holdOff.isActive() || tranceiver >= receivers())
        return;
    eSyncDatagram& record = *m_syncRecords[static_cast<int>(tranceiver)];
    record.transmit = state ? 1 : 0;
    record.marker = eSyncDatagram::Marker;
    m_pending = true;
}

void SyncControl::setRitEnable(quint32 tranceiver, bool state)
{
    if (m_holdOff.isActive() || tranceiver >= receivers())
        return;
    while (m_localRit.size() <= static_cast<int>(tranceiver))
        m_localRit.append(LocalRit{});
    m_localRit[static_cast<int>(tranceiver)].on = state;
    if (!m_syncRit)
        return;
    eSyncDatagram& record = *m_syncRecords[static_cast<int>(tranceiver)];
    record.ritOn = state ? 1 : 0;
    record.marker = eSyncDatagram::Marker;
    m_pending = true;
}

void SyncControl::setRitOffset(quint32 tranceiver, int hz)
{
    if (m_holdOff.isActive() || tranceiver >= receivers())
        return;
    while (m_localRit.size() <= static_cast<int>(tranceiver))
        m_localRit.append(LocalRit{});
    m_localRit[static_cast<int>(tranceiver)].offset = hz;
    if (!m_syncRit)
        return;
    eSyncDatagram& record = *m_syncRecords[static_cast<int>(tranceiver)];
    record.ritOffset = hz;
    record.marker = eSyncDatagram::Marker;
    m_pending = true;
}

bool SyncControl::ritEnable(quint32 tranceiver) const
{
    return static_cast<int>(tranceiver) < m_localRit.size() && m_localRit.at(static_cast<int>(tranceiver)).on;
}

int SyncControl::ritOffset(quint32 tranceiver) const
{
    return static_cast<int>(tranceiver) < m_localRit.size() ? m_localRit.at(static_cast<int>(tranceiver)).offset : 0;
}

void SyncControl::stateChanged(eSyncDatagram datagram)
{
    if (datagram.kind == eSyncDatagram::ResendAll) {
        for (auto& record : m_syncRecords)
            record->marker = eSyncDatagram::Marker;
        m_pending = true;
        return;
    }
    if (datagram.kind != eSyncDatagram::State)
        return;

    const quint32 r = datagram.receiver;
    if (r >= receivers())
        return;

    // The windows' changes while they apply this state must not go back.
    m_holdOff.start();
    *m_syncRecords[static_cast<int>(r)] = datagram;

    const int mode = modulationTo(datagram.modulation);
    emit changedVFOA(r, datagram.vfoA);
    emit changedVFOB(r, datagram.vfoB);
    if (mode >= 0)
        emit changedModulation(r, mode);
    emit trxState(r, datagram.transmit != 0);
    if (m_syncRit) {
        emit changedRitEnable(r, datagram.ritOn != 0);
        emit changedRitOffset(r, clampedToInt(datagram.ritOffset));
    }
    if (m_syncFilter)
        emit changedFilter(r, clampedToInt(datagram.filterLow),
                           clampedToInt(datagram.filterHigh));
}
