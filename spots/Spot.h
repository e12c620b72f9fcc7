#pragma once

#include <QColor>
#include <QObject>
#include <QRectF>
#include <QString>

// One DX spot as the panoramas draw it: a callsign, its mode, frequency in
// Hz, the colour of its label, a free text and how long the spot is kept.
// A value type: copied and moved freely between threads.
//
// A copy carries everything but the screen rectangle: a copied or moved spot
// starts with a zero rect, and assigning a spot to another one keeps the
// target's rect.
class Spot
{
    Q_GADGET
public:
    // Lifetime of a spot unless its store gives another, in seconds.
    static constexpr int DefaultLifetimeS = 600;
    // The longest callsign a spot takes, in characters: more than any real
    // one with its prefix and suffixes ("VP2E/DL1ABC/QRP" has 15).
    static constexpr int MaxCallsignChars = 20;

    Spot() = default;
    // The callsign is kept with two blanks on each side, as the labels show
    // it; mode, frequency (Hz), colour and text as given.
    Spot(QString&& callsign, QString mode, unsigned long long frequency, QColor&& colour, QString&& text);

    Spot(const Spot& other);
    Spot(Spot&& other) noexcept;
    Spot& operator=(const Spot& other);
    Spot& operator=(Spot&& other) noexcept;
    ~Spot() = default;

    // The callsign as stored, blanks included.
    const QString& callsign() const { return m_callsign; }
    const QString& mode() const { return m_mode; }
    unsigned long long frequency() const { return m_frequency; }
    const QColor& colour() const { return m_colour; }
    const QString& text() const { return m_text; }
    // Seconds the spot is kept.
    int lifetime() const { return m_lifetime; }
    void setLifetime(int seconds)
    {
        if (seconds != m_lifetime)
            m_lifetime = seconds;
    }
    // Ageing ticks (seconds) the spot has seen; copies carry it.
    unsigned long long age() const { return m_age; }
    // One second older.
    Spot& operator++()
    {
        ++m_age;
        return *this;
    }
    // Age over lifetime, 0 for a new spot and 1 at the end of its life,
    // never outside 0..1; with no lifetime any age past 0 is the end.
    float lifeProgress() const;

    // The same station: the callsigns compared with their blanks simplified
    // (the padding does not count; letter case does).
    bool operator==(const Spot& other) const;
    bool operator!=(const Spot& other) const { return !(*this == other); }

    // Where the spot's label was drawn; zero until set.
    void setRect(QRectF&& rect) { m_rect = std::move(rect); }
    const QRectF& rect() const { return m_rect; }

    // The callsign without its padding, upper-cased and with runs of blanks
    // made one: what two spots of one station share.
    static QString key(const QString& callsign);
    // Whether a peer's text can be a spot's callsign: without the blanks
    // around it, 1 to MaxCallsignChars printable ASCII characters (a
    // control character, a byte that was no text or a letter of another
    // script is none).
    static bool isCallsign(const QString& text);

private:
    QString m_callsign;
    QString m_mode;
    unsigned long long m_frequency = 0;
    QColor m_colour;
    QString m_text;
    int m_lifetime = DefaultLifetimeS;
    unsigned long long m_age = 0;
    QRectF m_rect;
};

Q_DECLARE_METATYPE(Spot)
