#pragma once

#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

// The built-in amateur band plan: fourteen bands from 160 m to 70 cm with
// their edges in each ITU region, the departures of Japan and Thailand, the
// national 60 m segments and the ITU region of every country. The user's
// country and the two band switches are kept in "itu.ini" in the settings
// folder; the region is taken from the country at every start.
class AmateurRegion : public QObject
{
    Q_OBJECT
public:
    enum Band {
        B160M, B80M, B60M, B40M, B30M, B20M, B17M, B15M, B12M, B11M, B10M, B6M, B2M, B07M
    };
    Q_ENUM(Band)

    // A fixed underlying type: a region number from outside (a setting, a
    // list index) may lie beyond Region3 and is still a defined value, which
    // getInfo() and info() answer with "no region".
    enum Region : int { Region1 = 0, Region2 = 1, Region3 = 2 };
    Q_ENUM(Region)

    struct BandInfo
    {
        bool available = false;
        unsigned long long start = 0; // Hz
        unsigned long long stop = 0;  // Hz
        QString name;
    };

    // A national 60 m segment in Hz; `valid` is false for a country without one.
    struct Limits
    {
        double start = 0.0;
        double stop = 0.0;
        bool valid = false;
    };

    static constexpr int lastCountry = 261;

    static AmateurRegion* instance();
    static AmateurRegion* INSTANCE;

    // Reads (or first creates) "itu.ini" and derives region and 60 m switch
    // from the stored country.
    explicit AmateurRegion(QObject* parent = nullptr);
    ~AmateurRegion() override;

    // Appends the entries of bands() to the band list (called once).
    void init();
    QList<Band> bands() const;
    const std::vector<BandInfo>& bandList() const;
    BandInfo getInfo(Band band) const;
    // Position in the band list of the first entry holding `hz` (edges
    // included), -1 when none.
    int band(unsigned long long hz) const;
    QString info() const;
    static QStringList countries();
    static QString bandName(Band band);

    Region current() const;
    void setCurrent(Region region);
    bool enable11M() const;
    void setEnable11M(bool state);
    bool enable60M() const;
    void setEnable60M(bool state);
    QLocale::Country country() const;
    void setCountry(QLocale::Country country);

    Region defaultRegion(QLocale::Country country) const;
    Limits limits60M(QLocale::Country country) const;
    bool avalible60M(QLocale::Country country) const;
    bool avalible11M(QLocale::Country country) const;
    std::pair<double, double> band60M(Region region) const;

public slots:
    void saveSettings();
    void restoreSettings();

private:
    std::vector<BandInfo> m_bands;
    Region m_region = Region2;
    QLocale::Country m_country = QLocale::AnyCountry;
    bool m_11M = false;
    bool m_60M = false;
    bool m_stored60M = false;
};

Q_DECLARE_METATYPE(AmateurRegion::Band)
