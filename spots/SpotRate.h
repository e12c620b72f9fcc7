#pragma once

#include <QDebug>
#include <QElapsedTimer>
#include <QString>

// Tells once when a link's server sends spots faster than any real cluster
// or skimmer does: one log line naming the server when a second holds more
// than FloodPerSecond of them, and nothing more until a second with fewer
// has passed (the flood is over; the next one is told again). The spots are
// kept all the same: the store's maximum and lifetime bound them. One
// owner's thread.
class SpotRate
{
public:
    static constexpr int FloodPerSecond = 200;

    // `count` spots came from `server` (a text such as "DX cluster
    // host:port"); `maximum` is what the store keeps.
    void count(int count, const QString& server, int maximum)
    {
        if (count <= 0)
            return;
        if (!m_second.isValid() || m_second.elapsed() >= 1000) {
            // A calm second (or a longer pause) ends a flood.
            if (m_inSecond <= FloodPerSecond || m_second.elapsed() >= 2000)
                m_told = false;
            m_second.start();
            m_inSecond = 0;
        }
        m_inSecond += count;
        if (m_inSecond > FloodPerSecond && !m_told) {
            m_told = true;
            qWarning().noquote() << QStringLiteral("%1 sends more than %2 spots a second; the spot list keeps the "
                                                   "newest %3")
                                        .arg(server)
                                        .arg(FloodPerSecond)
                                        .arg(maximum);
        }
    }
    bool told() const { return m_told; }

private:
    QElapsedTimer m_second;
    int m_inSecond = 0;
    bool m_told = false;
};
