// What the radio confirms of the settings that matter most: "transmit on",
// taken as done once the radio's transmit requests come, "transmit off",
// taken as done only once they stop while its stream goes on (the host is
// told both), and the receive frequencies, taken as set only once the radio
// answered them.

#include "Control/Control/ControlKalyx2.h"

#include "Control/driver/CommandHeader.h"
#include "Control/driver/Kalyx2Codes.h"
#include "Control/driver/Stream/StreamKalyx2.h"
#include "Control/driver/UdpCmd2.h"
#include "DeviceMessage.h"

#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

namespace code = kalyx2::code;

constexpr int transmitTimeoutMs = 40;
constexpr int offCheckMs = 50;

} // namespace

bool ControlKalyx2::sendTransmitFlag(bool on)
{
    const QByteArray datagram =
        CommandHeader::application(code::transmit, 4).toDatagram(CommandHeader::size + 4, word32(on ? 1u : 0u));
    return m_cmd->WriteUntilConfirmed(datagram, transmitTimeoutMs, 0);
}

void ControlKalyx2::requireTransmitOff(const char* why)
{
    m_stream->setTrxMode(false);
    // A key the radio had not confirmed yet: transmit requests that come
    // after its "transmit on" say it took it after all.
    const bool keyUnconfirmed = m_onPending;
    endTransmitOnWatch();
    if (!m_opened)
        return;
    sendTransmitFlag(false);
    m_transmitOn = false;
    m_offSentMs = StreamKalyx2::nowMs();
    if (m_offPending) {
        m_lateKey = m_lateKey || keyUnconfirmed;
        return;
    }
    m_lateKey = keyUnconfirmed;
    m_offPending = true;
    m_offTold = false;
    m_offResends = 0;
    m_offSince.start();
    qInfo("ControlKalyx2: transmit off (%s): held for keyed until the radio's transmit requests stop", why);
    if (!m_offTimer) {
        m_offTimer = new QTimer(this);
        m_offTimer->setInterval(offCheckMs);
        connect(m_offTimer, &QTimer::timeout, this, &ControlKalyx2::checkTransmitOff);
    }
    m_offTimer->start();
}

void ControlKalyx2::endTransmitOffWatch()
{
    m_offPending = false;
    m_lateKey = false;
    m_offTold = false;
    if (m_offTimer)
        m_offTimer->stop();
}

void ControlKalyx2::checkTransmitOff()
{
    if (!m_offPending) {
        endTransmitOffWatch();
        return;
    }
    if (!m_opened) {
        qWarning("ControlKalyx2: the link closed before the radio confirmed transmit off (%d resends, %lld ms)",
                 m_offResends, qlonglong(m_offSince.elapsed()));
        endTransmitOffWatch();
        return;
    }
    // Until the stream opens the radio's transmit requests cannot be seen:
    // the command itself goes on until the radio answers it.
    if (m_stream->isOpen()) {
        const qint64 now = StreamKalyx2::nowMs();
        if (m_lateKey && m_stream->lastSeenTransmitRequestMs() >= m_onSentMs) {
            m_lateKey = false;
            reportOnAir(true);
        }
        const qint64 since = std::max(m_stream->lastTransmitRequestMs(), m_offSentMs);
        if (m_stream->lastReceivePacketMs() - since >= transmitOffQuietMs) {
            qWarning("ControlKalyx2: the radio confirmed transmit off: no transmit request for %d ms while it "
                     "streams (%d resends, %lld ms)",
                     transmitOffQuietMs, m_offResends, qlonglong(m_offSince.elapsed()));
            const bool told = m_offTold;
            endTransmitOffWatch();
            reportOnAir(false);
            if (told)
                emit transmitterHeld(false);
            return;
        }
        // Sent again only while the radio shows it is still keyed: a
        // transmit request that left it well after "transmit off" reached
        // it (a real one: the stream's opening, which counts as one for the
        // quiet above, says nothing of it, and a stream opened late on a
        // busy machine would have the "off" sent again for nothing). A
        // stream that stalls shows nothing, and the command itself goes on
        // until the radio answers it.
        if (now - m_offSentMs >= transmitOffResendMs
            && m_stream->lastSeenTransmitRequestMs() - m_offSentMs >= transmitOffResendMs / 2) {
            ++m_offResends;
            sendTransmitFlag(false);
            m_offSentMs = now;
            qWarning("ControlKalyx2: the radio still transmits %lld ms after transmit off: sent again (%d)",
                     qlonglong(m_offSince.elapsed()), m_offResends);
        }
    }
    if (!m_offTold && m_offSince.elapsed() >= transmitOffBoundMs) {
        m_offTold = true;
        qWarning("ControlKalyx2: the radio has not confirmed transmit off for %lld ms: the user is told, transmit "
                 "off goes on being sent",
                 qlonglong(m_offSince.elapsed()));
        emit transmitterHeld(true);
        DeviceMessage::warning(messageParent(),
                               tr("The Kalyx2 has not confirmed \"transmit off\" for %1 s: it may still be on "
                                  "the air.\nThe program goes on telling it while the link is open and sends it "
                                  "nothing to transmit.")
                                   .arg(transmitOffBoundMs / 1000));
    }
}

void ControlKalyx2::watchTransmitOn(unsigned trx)
{
    m_onAirTrx = trx;
    m_onSentMs = StreamKalyx2::nowMs();
    m_onPending = true;
    m_onSince.start();
    if (!m_onTimer) {
        m_onTimer = new QTimer(this);
        m_onTimer->setInterval(offCheckMs);
        connect(m_onTimer, &QTimer::timeout, this, &ControlKalyx2::checkTransmitOn);
    }
    m_onTimer->start();
    // A radio still keyed from before (its "transmit off" unconfirmed)
    // confirms at the first look.
    checkTransmitOn();
}

void ControlKalyx2::endTransmitOnWatch()
{
    m_onPending = false;
    if (m_onTimer)
        m_onTimer->stop();
}

void ControlKalyx2::reportOnAir(bool onAir)
{
    if (m_onAirReported == onAir)
        return;
    m_onAirReported = onAir;
    emit transmitConfirmed(m_onAirTrx, onAir);
}

void ControlKalyx2::checkTransmitOn()
{
    if (!m_onPending || !m_opened || !m_transmitOn) {
        endTransmitOnWatch();
        return;
    }
    if (m_stream->isOpen() && m_stream->lastSeenTransmitRequestMs() >= m_onSentMs) {
        qInfo("ControlKalyx2: the radio confirmed transmit on: its transmit requests came %lld ms after it",
              qlonglong(m_onSince.elapsed()));
        endTransmitOnWatch();
        reportOnAir(true);
        return;
    }
    if (m_onSince.elapsed() < transmitOnBoundMs)
        return;
    qWarning("ControlKalyx2: the radio has not confirmed transmit on for %lld ms: the transmission is released and "
             "the user is told",
             qlonglong(m_onSince.elapsed()));
    endTransmitOnWatch();
    // Back to receive before the user reads of it; "transmit off" replaces
    // the "on" still on its way.
    m_trxControl->releaseAll();
    DeviceMessage::warning(messageParent(),
                           tr("The Kalyx2 has not confirmed \"transmit on\" for %1 s: it does not transmit.\n"
                              "The program returns to receive; key again once the radio answers.")
                               .arg(transmitOnBoundMs / 1000));
}

void ControlKalyx2::holdTransmitOffWhileOff()
{
    if (m_started)
        return;
    Open(true);
    if (!m_opened)
        return;
    m_parkedOff = true;
    qWarning("ControlKalyx2: the device is off while the radio may still transmit: transmit off is sent until it "
             "answers (%d s at most)",
             parkedOffMs / 1000);
    sendTransmitFlag(false);
    QTimer::singleShot(parkedOffMs, this, [this] {
        if (!m_parkedOff)
            return;
        qWarning("ControlKalyx2: the radio did not answer transmit off in %d s: the link closes", parkedOffMs / 1000);
        Open(false);
    });
}

// --- receive frequencies ------------------------------------------------------

double ControlKalyx2::confirmedRxDdsFreq(unsigned receiver) const
{
    return receiver < maxReceivers ? m_rxDdsConfirmed[receiver] : qQNaN();
}

void ControlKalyx2::onCommandConfirmed(const QByteArray& request)
{
    if (request.size() < CommandHeader::size)
        return;
    const CommandHeader h = CommandHeader::read(request.constData());
    if (h.command == code::transmit && m_parkedOff && !m_started && request.size() >= CommandHeader::size + 4
        && qFromLittleEndian<quint32>(request.constData() + CommandHeader::size) == 0) {
        qWarning("ControlKalyx2: the radio answered transmit off: the link closes");
        Open(false);
        return;
    }
    if (h.command != code::rxFrequency || h.argument >= maxReceivers)
        return;
    const unsigned r = h.argument;
    if (request != m_rxDdsSent[r])
        return; // an older one: a newer set is on its way
    m_rxDdsConfirmed[r] = m_rxDdsSentHz[r];
    m_rxDdsDoubt[r] = false;
}

void ControlKalyx2::onCommandUnconfirmed(const QByteArray& request, int transmissions)
{
    if (request.size() < CommandHeader::size)
        return;
    const CommandHeader h = CommandHeader::read(request.constData());
    if (h.command != code::rxFrequency || h.argument >= maxReceivers)
        return;
    const unsigned r = h.argument;
    if (request != m_rxDdsSent[r])
        return;
    const double lost = m_rxDdsSentHz[r];
    // The stored value is what the radio holds as far as it said; the same
    // frequency asked again is sent again.
    m_rxDdsDoubt[r] = true;
    if (!std::isnan(m_rxDdsConfirmed[r]))
        m_rxDdsFreq[r] = m_rxDdsConfirmed[r];
    qWarning("ControlKalyx2: the radio did not confirm receiver %u's frequency %.0f Hz in %d ms (%d sends): "
             "it is taken as not set",
             r, lost, rxFrequencyBoundMs, transmissions);
    DeviceMessage::warning(messageParent(), tr("The Kalyx2 did not confirm the frequency %1 Hz of receiver %2.\n"
                                               "It may still be on the one before; set it again.")
                                                .arg(lost, 0, 'f', 0)
                                                .arg(r + 1));
}
