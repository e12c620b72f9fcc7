/*
 * Turns changes made in the windows into flagged records that leave in timed passes, and turns
 * records from the service into signals. A setter gets its record from changeable, compares,
 * stores and calls flag, which wakes the timer; timerEvent then hands the flagged records to the
 * client. In the other direction stateChanged starts the hold-off, stores the state and only then
 * emits. m_syncRecords and m_local share one index and are rebuilt together by setReceivers. The
 * client exists only while the link is open, but the records and the kept values live on without
 * it.
 */
#include "SyncControl.h"

#include "CheckedConnect.h"
#include "Client.h"
#include "SyncOptions.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QSettings>

#include <QTimerEvent>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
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
    // Both limits are compared as 64-bit values before the cast, so 3000000000 becomes 2147483647
    // instead of wrapping to a negative number.
    return int(qBound<qint64>(INT_MIN, value, INT_MAX));
}

// Two frequencies are the same when they differ by at most a relative
// 1e-12 (by value, for the same reason).
bool sameFrequency(double a, double b)
{
    // Multiplying instead of dividing keeps 0 Hz from causing a division by zero. At 1800000 Hz
    // the tolerance is 0.0000018 Hz, so a step of 1 Hz counts as a change and rounding noise does
    // not.
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

// A VFO that a window can tune to: finite, above 0 Hz and at most 10 GHz.
// 0 Hz is what a window reads before it holds a frequency.
bool plausibleFrequency(double hz)
{
    return std::isfinite(hz) && hz > 0.0 && hz <= SyncControl::MaxFrequencyHz;
}


} // namespace

// The Connect button's pictures live in the library's own resource file;
// outside any namespace, as Qt's resource initialiser needs.
static void initSyncResources()
{
    Q_INIT_RESOURCE(sync_images);
}

// The ends are cut to what plausibleFrequency can accept: -5 to 3e10 becomes 0 to 1e10.
// Frequencies already stored are not checked again; the new range applies to the next VFO set or
// received.
void SyncControl::setFrequencyLimits(double low, double high)
{
    if (!std::isfinite(low) || !std::isfinite(high) || low > high)
        return;
    m_frequencyLow = std::max(low, 0.0);
    m_frequencyHigh = std::min(high, MaxFrequencyHz);
}

SyncControl* SyncControl::instance()
{
    static SyncControl INSTANCE;
    return &INSTANCE;
}

// The quit hook is made only if the application object exists by now, so the first call of
// instance() has to come after it.
SyncControl::SyncControl()
{
    qRegisterMetaType<eSyncDatagram>("eSyncDatagram");
    m_holdOff.setSingleShot(true);
    m_holdOff.setInterval(HoldOffMs);
    setReceivers(1);
    // The link goes before the application does: its socket must not
    // outlive the event loop it works in.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { setOpen(false); });
}

SyncControl::~SyncControl()
{
    m_sendTimer.stop();
    if (m_client) {
        // Disconnected before Stop, so that the state change Stop causes does not call into an
        // object that is being destroyed.
        m_client->disconnect(this);
        m_client->Stop();
        m_client.reset();
    }
}

void SyncControl::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_sendTimer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    // Each pass leaves nothing for the next one to do until something is
    // flagged again, which wakes the timer (wakeSendPass).
    m_sendTimer.stop();
    if (!m_client) {
        // Dropping the flags here means that changes made while the link is closed are not queued
        // for the next client. The values themselves stay in the records.
        for (auto& record : m_syncRecords)
            record->marker = 0;
        m_pending = false;
        return;
    }
    // A marker alone does not cause sending. Fresh and received records carry one without raising
    // m_pending, so a pass woken for them ends here and their markers stay until a real change or
    // a "resend all" comes.
    if (!m_pending)
        return;
    for (quint32 r = 0; r < receivers(); ++r) {
        std::shared_ptr<eSyncDatagram>& record = m_syncRecords[int(r)];
        // A record goes out only once it holds the receiver's real state:
        // the fresh one's VFOs are nobody's.
        if (takesPart(r) && record->marker != 0 && m_local.at(int(r)).known)
            m_client->sendState(record);
        // Cleared for skipped receivers too: a change made while a receiver takes no part is not
        // sent later on its own, though its value leaves with the record's next send.
        record->marker = 0;
    }
    m_pending = false;
}

// A running timer is left alone. Restarting it on every change would let a steady stream of
// changes, such as a turning dial, put the pass off for as long as it lasts.
void SyncControl::wakeSendPass()
{
    if (!m_sendTimer.isActive())
        m_sendTimer.start(SendPeriodMs, this);
}

bool SyncControl::takesPart(quint32 r) const
{
    return !m_options || m_options->sync(r);
}

void SyncControl::setOpen(bool open)
{
    // A pass soon after: without a client it drops what is still flagged.
    wakeSendPass();
    // An open link is taken down even when open is true, so a second call replaces the client. The
    // signals are cut before the reset, so nothing the old client emits while it is destroyed
    // reaches this object or the page.
    if (m_client) {
        CHECKED_DISCONNECT(m_client.get(), &Client::clientState, this, &SyncControl::clientState);
        CHECKED_DISCONNECT(m_client.get(), &Client::stateChanged, this, &SyncControl::stateChanged);
        CHECKED_DISCONNECT(m_client.get(), &Client::resendState, this, &SyncControl::stateChanged);
        m_client.reset();
    }
    if (!open) {
        // Set by hand, because clientState is no longer connected to report the end of the link.
        if (m_options)
            m_options->setConnectStateImage(m_disconnected);
        return;
    }
    m_client = std::make_unique<Client>();
    // Without a page the link goes to this machine on the default port.
    m_client->Start(m_options ? m_options->address() : QHostAddress(QHostAddress::LocalHost).toString(),
                    m_options ? m_options->port() : Client::DefaultPort);
    CHECKED_CONNECT(m_client.get(), &Client::clientState, this, &SyncControl::clientState);
    CHECKED_CONNECT(m_client.get(), &Client::stateChanged, this, &SyncControl::stateChanged);
    CHECKED_CONNECT(m_client.get(), &Client::resendState, this, &SyncControl::stateChanged);
}

// The same client is started again, so its signal connections remain valid. With the link closed
// nothing is needed, as setOpen reads the page's values when it opens.
void SyncControl::changedParam()
{
    if (m_client && m_options)
        m_client->Start(m_options->address(), m_options->port());
}

void SyncControl::clientState(int state)
{
    if (!m_options)
        return;
    if (state == Client::Connected)
        m_options->setConnectStateImage(m_connected);
    else if (state == Client::Connecting)
        m_options->setConnectStateImage(m_connecting);
    else if (state == Client::Disconnected)
        m_options->setConnectStateImage(m_disconnected);
}

// Switching a box off sends nothing: takesPart is asked again in every pass and for every received
// state, so the change takes effect there.
void SyncControl::updateSync(bool on)
{
    if (on && m_client)
        m_client->sendRequest();
}

QPixmap SyncControl::stateImage(int state) const
{
    switch (state) {
    case Client::Connected: return m_connected;
    case Client::Connecting: return m_connecting;
    case Client::Disconnected: return m_disconnected;
    default: return {};
    }
}

// The result indexes kModulationTo, and the two tables must stay inverse for every mode: mode 7
// gives code 9, and code 9 gives mode 7 again.
int SyncControl::modulationFrom(int mode)
{
    return mode >= 0 && mode < ModeCount ? kModulationFrom[mode] : -1;
}

// Code 8 does not survive the round trip: it gives mode 0, which goes back out as code 0.
int SyncControl::modulationTo(int code)
{
    return code >= 0 && code < static_cast<int>(std::size(kModulationTo)) ? kModulationTo[code] : -1;
}

// The number is cut to 8 bits, so 255 is the highest receiver a record can name.
eSyncDatagram SyncControl::freshRecord(quint32 receiver)
{
    eSyncDatagram record;
    record.receiver = static_cast<quint8>(receiver);
    return record;
}

// Pointers got from changeable end with the old records and must not be kept across this call.
// With a count of 0 every setter is ignored.
void SyncControl::setReceivers(quint32 count)
{
    m_syncRecords.clear();
    m_local.clear();
    for (quint32 i = 0; i < count; ++i) {
        m_syncRecords.append(std::make_shared<eSyncDatagram>(freshRecord(i)));
        m_local.append(Local{});
    }
    if (m_options)
        m_options->setReceivers(count);
    // New records start flagged.
    wakeSendPass();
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

// The hold-off is one timer for all receivers: a state received for receiver 0 also blocks local
// changes to receiver 1 until it runs out.
eSyncDatagram* SyncControl::changeable(quint32 tranceiver)
{
    if (m_holdOff.isActive() || tranceiver >= receivers())
        return nullptr;
    return m_syncRecords[static_cast<int>(tranceiver)].get();
}

// Both marks are needed: the marker tells the pass which record to send, and m_pending tells it
// that there is anything to do.
void SyncControl::flag(eSyncDatagram& record)
{
    record.marker = eSyncDatagram::Marker;
    m_pending = true;
    wakeSendPass();
}

bool SyncControl::tunable(double hz) const
{
    return plausibleFrequency(hz) && hz >= m_frequencyLow && hz <= m_frequencyHigh;
}

void SyncControl::setVFOA(quint32 tranceiver, double hz)
{
    eSyncDatagram* record = changeable(tranceiver);
    if (!record || !tunable(hz))
        return;
    // Set before the comparison: a radio that really stands at the fresh record's 1800000 Hz
    // changes nothing, yet its record must count as real or it would be held back.
    m_local[static_cast<int>(tranceiver)].known = true;
    // By value: the field is not aligned in the packed record.
    if (sameFrequency(record->vfoA, hz))
        return;
    record->vfoA = hz;
    flag(*record);
}

// Does not make the receiver known. If VFO B comes first, its value is stored but the pass skips
// the record; it goes out with the record once VFO A has been taken.
void SyncControl::setVFOB(quint32 tranceiver, double hz)
{
    eSyncDatagram* record = changeable(tranceiver);
    if (!record || !tunable(hz) || sameFrequency(record->vfoB, hz))
        return;
    record->vfoB = hz;
    flag(*record);
}

// Codes are compared, not modes. If the service sent code 8, the window shows AM, and choosing AM
// after the hold-off still stores code 0 and flags the record.
void SyncControl::setModulation(quint32 tranceiver, int mode)
{
    eSyncDatagram* record = changeable(tranceiver);
    const int code = modulationFrom(mode);
    if (!record || code < 0 || record->modulation == code)
        return;
    record->modulation = static_cast<quint8>(code);
    flag(*record);
}

void SyncControl::setTrx(quint32 tranceiver, bool state)
{
    eSyncDatagram* record = changeable(tranceiver);
    const quint8 transmit = state ? 1 : 0;
    if (!record || record->transmit == transmit)
        return;
    record->transmit = transmit;
    flag(*record);
}

void SyncControl::setRitEnable(quint32 tranceiver, bool state)
{
    eSyncDatagram* record = changeable(tranceiver);
    if (!record)
        return;
    // Kept before the switch is looked at, so that setSyncRit can later copy the value into the
    // record.
    m_local[static_cast<int>(tranceiver)].ritOn = state;
    if (!m_syncRit || (record->ritOn != 0) == state)
        return;
    record->ritOn = state ? 1 : 0;
    flag(*record);
}

void SyncControl::setRitOffset(quint32 tranceiver, int hz)
{
    eSyncDatagram* record = changeable(tranceiver);
    if (!record)
        return;
    m_local[static_cast<int>(tranceiver)].ritOffset = hz;
    // Copied out first, since the 64-bit field is not aligned in the packed record.
    const qint64 stored = record->ritOffset;
    if (!m_syncRit || stored == hz)
        return;
    record->ritOffset = hz;
    flag(*record);
}

void SyncControl::setFilter(quint32 tranceiver, int low, int high)
{
    eSyncDatagram* record = changeable(tranceiver);
    if (!record)
        return;
    Local& local = m_local[static_cast<int>(tranceiver)];
    local.filterLow = low;
    local.filterHigh = high;
    const qint64 storedLow = record->filterLow;
    const qint64 storedHigh = record->filterHigh;
    // One differing edge is enough, and both are then written, so the record holds a pair that was
    // set together.
    if (!m_syncFilter || (storedLow == low && storedHigh == high))
        return;
    record->filterLow = low;
    record->filterHigh = high;
    flag(*record);
}

// Writes to the records directly, so the hold-off does not stop it. Switching off leaves the
// record's RIT fields as they are, and they still go out with other changes because a record is
// sent whole.
void SyncControl::setSyncRit(bool on)
{
    m_syncRit = on;
    if (!on)
        return;
    for (int i = 0; i < m_syncRecords.size(); ++i) {
        eSyncDatagram& record = *m_syncRecords[i];
        record.ritOn = m_local.at(i).ritOn ? 1 : 0;
        record.ritOffset = m_local.at(i).ritOffset;
        flag(record);
    }
}

void SyncControl::setSyncFilter(bool on)
{
    m_syncFilter = on;
    if (!on)
        return;
    for (int i = 0; i < m_syncRecords.size(); ++i) {
        eSyncDatagram& record = *m_syncRecords[i];
        record.filterLow = m_local.at(i).filterLow;
        record.filterHigh = m_local.at(i).filterHigh;
        flag(record);
    }
}

bool SyncControl::ritEnable(quint32 tranceiver) const
{
    return tranceiver < receivers() && m_local.at(static_cast<int>(tranceiver)).ritOn;
}

int SyncControl::ritOffset(quint32 tranceiver) const
{
    return tranceiver < receivers() ? m_local.at(static_cast<int>(tranceiver)).ritOffset : 0;
}

int SyncControl::filterLow(quint32 tranceiver) const
{
    // Outside the count the answer is the default edge, -5000 Hz, the same as for a receiver whose
    // filter was never set.
    return tranceiver < receivers() ? m_local.at(static_cast<int>(tranceiver)).filterLow : Local{}.filterLow;
}

int SyncControl::filterHigh(quint32 tranceiver) const
{
    return tranceiver < receivers() ? m_local.at(static_cast<int>(tranceiver)).filterHigh : Local{}.filterHigh;
}

// Serves both of the client's record signals and tells them apart by kind. A "resend all" flags
// receivers that take no part as well; the send pass sorts those out.
void SyncControl::stateChanged(eSyncDatagram datagram)
{
    if (datagram.kind == eSyncDatagram::ResendAll) {
        for (auto& record : m_syncRecords)
            record->marker = eSyncDatagram::Marker;
        m_pending = true;
        wakeSendPass();
        return;
    }
    if (datagram.kind != eSyncDatagram::State)
        return;

    const quint32 r = datagram.receiver;
    if (r >= receivers() || !takesPart(r))
        return;

    // The windows' changes while they apply this state must not go back.
    m_holdOff.start();
    eSyncDatagram& stored = *m_syncRecords[static_cast<int>(r)];
    // By value: the fields are not aligned in the packed record.
    const double vfoA = datagram.vfoA;
    const double vfoB = datagram.vfoB;
    const bool takeA = tunable(vfoA);
    const bool takeB = tunable(vfoB);
    if (takeA)
        m_local[static_cast<int>(r)].known = true;
    // The whole record is copied below, so a refused VFO must be replaced first. A received 0 Hz
    // over a stored 7100000 Hz leaves 7100000 in the record.
    if (!takeA)
        datagram.vfoA = stored.vfoA;
    if (!takeB)
        datagram.vfoB = stored.vfoB;
    // Stored before any signal goes out, so a slot that calls record() already sees the new state.
    stored = datagram;
    // Stored flagged: it leaves with the next pass that a change starts, or
    // is dropped by a pass without a client.
    wakeSendPass();

    // A code of 12 or more gives -1 and is not announced, but the stored record keeps the code as
    // received.
    const int mode = modulationTo(datagram.modulation);
    if (takeA)
        emit changedVFOA(r, vfoA);
    if (takeB)
        emit changedVFOB(r, vfoB);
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

SyncOptions* SyncControl::options()
{
    // m_options turns null by itself when the dialog deletes the page, which is how a later call
    // knows to build another. The pictures survive that and are loaded only once.
    if (!m_options) {
        if (m_disconnected.isNull()) {
            initSyncResources();
            m_connected = QPixmap(QStringLiteral("://resource/Sync/connect.png"));
            m_connecting = QPixmap(QStringLiteral("://resource/Sync/connecting.png"));
            m_disconnected = QPixmap(QStringLiteral("://resource/Sync/disconnect.png"));
        }
        m_options = new SyncOptions(nullptr);
        // The count and the picture are set before the connections below, so signals the page may
        // emit while it is being set do not come back here.
        m_options->setReceivers(receivers());
        m_options->setConnectStateImage(m_client && m_client->state() == Client::Connected ? m_connected
                                                                                             : m_disconnected);
        CHECKED_CONNECT(m_options, &SyncOptions::open, this, &SyncControl::setOpen);
        CHECKED_CONNECT(m_options, &SyncOptions::changedSync, this, &SyncControl::updateSync);
        CHECKED_CONNECT(m_options, &SyncOptions::paramChanged, this, &SyncControl::changedParam);
        CHECKED_CONNECT(m_options, &SyncOptions::changedSyncFilter, this, &SyncControl::onSyncFilter);
        CHECKED_CONNECT(m_options, &SyncOptions::changedSyncRit, this, &SyncControl::onSyncRit);
    }
    return m_options;
}

void SyncControl::retranslate()
{
    if (m_options)
        m_options->retranslate();
}

void SyncControl::writeSettings(QSettings* settings)
{
    if (!m_options)
        return;
    settings->beginGroup(QStringLiteral("SyncControl"));
    m_options->writeSettings(settings);
    settings->endGroup();
}

void SyncControl::readSettings(QSettings* settings)
{
    if (!m_options)
        return;
    // Each beginGroup needs its endGroup, or the caller's later keys would land inside this group.
    // Reading can change the address or port, which restarts an open link through changedParam.
    settings->beginGroup(QStringLiteral("SyncControl"));
    m_options->readSettings(settings);
    settings->endGroup();
}

void SyncControl::writeProfile(QSettings* settings)
{
    if (!m_options)
        return;
    settings->beginGroup(QStringLiteral("Manager"));
    m_options->writeProfile(settings);
    settings->endGroup();
}

void SyncControl::readProfile(QSettings* settings)
{
    if (!m_options)
        return;
    settings->beginGroup(QStringLiteral("Manager"));
    m_options->readProfile(settings);
    settings->endGroup();
}
