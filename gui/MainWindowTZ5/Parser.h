#pragma once

#include <QBasicTimer>
#include <QByteArray>
#include <QObject>

#include <chrono>

// The codec of the link to the TZ5 utility program. Messages in both
// directions are ASCII "<id>:<value>;" with the audio path id 0 (SDR sound),
// 1 (PC sound) or 2 (speaker) and a decimal value (sent as 1 or 0; any
// non-zero value received means on). Outgoing messages are built at once;
// incoming bytes are collected and decoded on a 50 ms tick, and a report
// about a path switched on this side less than 200 ms before is ignored.
//
// A final part without ";" (at most 64 bytes) is kept for one more tick, so a
// message split across two ticks is decoded whole; a tail that is still
// alone a tick later, or a longer one, is decoded as it stands. Anything
// that does not read as a message is skipped silently. GUI thread only.
class Parser : public QObject
{
    Q_OBJECT
public:
    using Clock = std::chrono::system_clock;
    using Stamp = std::chrono::time_point<Clock, std::chrono::microseconds>;

    static constexpr int kTickMs = 50;
    static constexpr int kMaxTail = 64;
    static constexpr std::chrono::microseconds kEchoGuard{200000};

    explicit Parser(QObject* parent = nullptr);
    ~Parser() override;

    // One decoding tick at the given time, as the 50 ms timer runs it with
    // the present time.
    void decode(Stamp now);
    // Bytes waiting for the next tick.
    QByteArray pending() const { return m_buffer; }
    // The time of the last local change of a path (0 .. 2).
    Stamp stamp(int id) const;
    void setStamp(int id, Stamp when);

    static Stamp now();

signals:
    void bytes(QByteArray data);
    void soundSdrChanged(bool state);
    void soundPcChanged(bool state);
    void speakerChanged(bool state);

public slots:
    void addBytes(QByteArray array);
    void setSoundSDR(bool state);
    void setSoundPc(bool state);
    void setSpeaker(bool state);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void send(int id, bool state);
    void decodePart(const QByteArray& part, Stamp now);

    QByteArray m_buffer;
    // Bytes at the front of the buffer that were already kept over a tick.
    int m_heldTail = 0;
    QBasicTimer m_timer;
    Stamp m_stamps[3];
};
