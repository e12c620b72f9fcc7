/*
 * Collects incoming bytes in one buffer, which the timer hands to decode; that cuts it at the
 * semicolons and gives each piece to decodePart, which emits the matching signal. The three
 * setters meet in send, which notes the time of the switch and emits the message. Those times link
 * the two directions: decodePart compares them with the time of the tick to drop echoes.
 */
#include "Parser.h"

#include <QList>
#include <QTimerEvent>

Parser::Parser(QObject* parent)
    : QObject(parent)
{
    // With the present time as first stamp, reports in the first 200 ms are ignored as well.
    const Stamp start = now();
    for (Stamp& s : m_stamps)
        s = start;
    m_timer.start(kTickMs, this);
}

Parser::~Parser() { m_timer.stop(); }

Parser::Stamp Parser::now() { return std::chrono::time_point_cast<std::chrono::microseconds>(Clock::now()); }

Parser::Stamp Parser::stamp(int id) const { return id >= 0 && id < 3 ? m_stamps[id] : Stamp(); }

void Parser::setStamp(int id, Stamp when)
{
    if (id >= 0 && id < 3)
        m_stamps[id] = when;
}

void Parser::addBytes(QByteArray array) { m_buffer.append(array); }

void Parser::setSoundSDR(bool state) { send(0, state); }

void Parser::setSoundPc(bool state) { send(1, state); }

void Parser::setSpeaker(bool state) { send(2, state); }

void Parser::send(int id, bool state)
{
    m_stamps[id] = now();
    QByteArray message = QByteArray::number(id);
    message += ':';
    message += state ? '1' : '0';
    message += ';';
    emit bytes(message);
}

void Parser::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer.timerId())
        decode(now());
    else
        QObject::timerEvent(event);
}

void Parser::decode(Stamp now)
{
    // Without a semicolon lastIndexOf gives -1, so lastEnd is 0 and the whole buffer is tail.
    const int lastEnd = m_buffer.lastIndexOf(';') + 1;
    const QByteArray complete = m_buffer.left(lastEnd);
    QByteArray tail = m_buffer.mid(lastEnd);
    // The tail was kept over a tick already when it starts inside the bytes
    // held from the last one.
    const bool heldBefore = !tail.isEmpty() && lastEnd < m_heldTail;
    m_buffer.clear();
    m_heldTail = 0;

    for (const QByteArray& part : complete.split(';'))
        decodePart(part, now);
    if (tail.isEmpty())
        return;
    // With "0:" held (2 bytes), an arriving "1;" makes lastEnd 4 and the message is decoded whole;
    // if nothing arrives, 0 < 2 and "0:" goes to decodePart.
    if (!heldBefore && tail.size() <= kMaxTail) {
        m_buffer = tail;
        m_heldTail = tail.size();
        return;
    }
    decodePart(tail, now);
}

void Parser::decodePart(const QByteArray& part, Stamp now)
{
    if (part.isEmpty())
        return;
    const QList<QByteArray> fields = part.split(':');
    if (fields.size() != 2)
        return;
    bool ok = false;
    const int id = fields.at(0).toInt(&ok, 10);
    if (!ok || id < 0 || id > 2)
        return;
    if (now - m_stamps[id] < kEchoGuard)
        return;
    const int value = fields.at(1).toInt(&ok, 10);
    if (!ok)
        return;
    const bool on = value != 0;
    if (id == 0)
        emit soundSdrChanged(on);
    else if (id == 1)
        emit soundPcChanged(on);
    else
        emit speakerChanged(on);
}
