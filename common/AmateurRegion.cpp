/*
 * Answers which amateur bands a country and region have, and keeps the user's choice in an INI
 * file. The constructor restores the stored values and then derives m_region and m_60M from the
 * country. After that, init() fills m_bands by asking getInfo() for each band that bands() lists.
 * band() searches this list, so it answers -1 until init() has run. The setters leave m_bands as
 * it was built, while getInfo() and bands() work from the current members.
 */
#include "AmateurRegion.h"

#include "Common.h"
#include "SafeSave.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QVariant>

#include <array>

AmateurRegion* AmateurRegion::INSTANCE = nullptr;

namespace {
constexpr QLocale::Country japan = QLocale::Japan;       // 108
constexpr QLocale::Country thailand = QLocale::Thailand; // 211

QString ituFile()
{
    return Common::settingsPath() + "/itu.ini";
}

// Countries 1 to 254 of ITU Regions 1 and 3 (by QLocale::Country value);
// every other of them is in Region 2.
constexpr int region1[] = {
    2, 3, 5, 6, 11, 14, 15, 17, 20, 21, 23, 27, 28, 29 /*BouvetIsland*/, 33, 34, 35, 37, 39, 41, 42,
    48, 49, 50 /*CongoBrazzaville*/, 53 /*IvoryCoast*/, 54, 56, 57, 58, 59, 64, 66, 67, 68, 69,
    71 /*FaroeIslands*/, 73, 74, 75 /*Guernsey*/, 79, 80, 81, 82, 83, 84 /*Gibraltar*/, 85, 91,
    92 /*GuineaBissau*/, 98, 99, 103, 104, 105, 106, 109, 110, 111, 115, 116 /*Kyrgyzstan*/, 118,
    119, 120, 121, 122, 123, 124, 125, 127 /*Macedonia*/, 128, 129, 132, 133, 136, 137,
    138 /*Mayotte*/, 141, 142, 143 /*Mongolia*/, 145, 146, 148, 151, 156, 157, 161, 162, 165, 172,
    173, 175, 176 /*Reunion*/, 177, 178, 179, 184, 185, 186, 187, 188, 189, 191, 192,
    194 /*Somalia*/, 195, 197, 199 /*SaintHelena*/, 201, 203 /*SvalbardAndJanMayenIslands*/,
    204 /*Swaziland*/, 205, 206, 207, 209 /*Tajikistan*/, 210, 212, 216, 217, 218 /*Turkmenistan*/,
    221, 222, 223, 224, 228 /*Uzbekistan*/, 230, 236 /*WesternSahara*/, 237, 238 /*CanaryIslands*/,
    239, 240, 242, 243, 247 /*AscensionIsland*/, 248 /*AlandIslands*/, 250 /*CeutaAndMelilla*/,
    251 /*IsleOfMan*/, 252 /*Jersey*/, 253 /*TristanDaCunha*/, 254};

constexpr int region3[] = {
    1, 4 /*AmericanSamoa*/, 13, 18, 25, 31 /*BritishIndianOceanTerritory*/, 32, 36,
    44, 45 /*ChristmasIsland*/, 46 /*CocosIslands*/, 51 /*CookIslands*/, 62 /*EastTimor*/, 72,
    77 /*FrenchPolynesia*/, 78 /*FrenchSouthernTerritories*/, 89 /*Guam*/,
    95 /*HeardAndMcDonaldIslands*/, 97 /*HongKong*/, 100, 101, 102, 108, 112, 113, 114,
    117 /*Laos*/, 126 /*Macau*/, 130, 131, 134, 140, 147, 149, 150, 153 /*NewCaledonia*/, 154,
    158 /*Niue*/, 159 /*NorfolkIsland*/, 160 /*NorthernMarianaIslands*/, 163, 164 /*Palau*/, 167,
    170, 171 /*Pitcairn*/, 183, 190, 193, 198, 208 /*Taiwan*/, 211, 213 /*TokelauCountry*/, 214,
    220, 229, 232, 235 /*WallisAndFutunaIslands*/, 249 /*DiegoGarcia*/};

// Country n sits in slot n - 1. The numbers 255 to 261 have no slot and are answered by
// defaultRegion() itself.
constexpr int tableSize = 254;

// Region 2 is the starting value, and the two lists overwrite it. The lists must hold numbers from
// 1 to 254, since each is used as an index without a check. A number in both lists would end up as
// Region 3.
std::array<AmateurRegion::Region, tableSize> buildRegionTable()
{
    std::array<AmateurRegion::Region, tableSize> table;
    table.fill(AmateurRegion::Region2);
    for (int c : region1)
        table[static_cast<std::size_t>(c - 1)] = AmateurRegion::Region1;
    for (int c : region3)
        table[static_cast<std::size_t>(c - 1)] = AmateurRegion::Region3;
    return table;
}

// An initializer_list refers to its elements without owning them. That works for the static table
// below, whose elements live as long as the program; a Segment kept from a temporary list would
// point at dead elements.
struct Segment
{
    double start;
    double stop;
    std::initializer_list<int> countries;
};

// Edges are in Hz. limits60M() takes the first row that names a country, so a country belongs in
// one row. Japan (108) and Thailand (211) are in none, so they have no national segment.
const Segment segments60M[] = {
    {5351500, 5366500, {5, 10, 20, 21, 22, 27, 30, 44, 54, 56, 57, 63, 73, 74, 82, 85, 97, 98, 99,
                        100, 101, 106, 107, 110, 115, 118, 123, 124, 125, 133, 139, 148, 151, 156,
                        166, 168, 170, 172, 191, 192, 197, 205, 206, 217, 223, 227, 242}},
    {5357500, 5363500, {17}},
    {5250000, 5310000, {18}},
    {5250000, 5400000, {19, 33, 215}},
    {5332000, 5405000, {38, 96}},
    {5418000, 5430000, {55}},
    {5250000, 5450000, {58, 71, 86, 87, 127, 183, 224}},
    {5258500, 5403500, {60}},
    {5370000, 5450000, {68}},
    {5351500, 5405000, {104}},
    {5298500, 5403500, {105}},
    {5275000, 5450000, {111}},
    {5353000, 5366000, {154}},
    {5260000, 5410000, {161}},
    {5319000, 5349000, {162}},
    {5351500, 5403500, {173}},
    {5363500, 5366500, {177}},
    {5290000, 5450000, {195}},
    {5330500, 5403500, {225}},
};

// The name stays empty here; getInfo() sets it at its end for whichever branch was taken.
AmateurRegion::BandInfo entry(bool available, unsigned long long start, unsigned long long stop)
{
    AmateurRegion::BandInfo info;
    info.available = available;
    info.start = start;
    info.stop = stop;
    return info;
}
} // namespace

// The application object becomes the parent and deletes the instance with itself. Called before
// that object exists, this would create an instance without a parent.
AmateurRegion* AmateurRegion::instance()
{
    if (!INSTANCE)
        INSTANCE = new AmateurRegion(QCoreApplication::instance());
    return INSTANCE;
}

AmateurRegion::AmateurRegion(QObject* parent)
    : QObject(parent)
{
    // Set before the first save, so that a newly created file holds the system's country and not
    // AnyCountry.
    m_country = QLocale::system().country();
    const bool existed = QFile::exists(ituFile());
    if (!existed)
        saveSettings();
    qRegisterMetaType<AmateurRegion::Band>("AmateurRegion::Band");
    restoreSettings();
    // Both values follow from the restored country, so they must come after restoreSettings(). The
    // stored 60 m switch is kept apart in m_stored60M.
    m_60M = limits60M(m_country).valid;
    m_region = defaultRegion(m_country);
    // Writes back what was accepted. A stored country of 999, for example, is refused on reading,
    // and the system's country replaces it in the file.
    if (existed)
        saveSettings();
}

// Clearing the pointer lets a later instance() call build a new object instead of returning a
// deleted one. The comparison keeps an object made directly from clearing the shared one.
AmateurRegion::~AmateurRegion()
{
    if (INSTANCE == this)
        INSTANCE = nullptr;
}

// The names must stay in the order of the Band enum, which indexes them: B60M is 2 and gives
// "60M". A value outside the enum gives an empty string.
QString AmateurRegion::bandName(Band band)
{
    static const char* const names[] = {"160M", "80M", "60M", "40M", "30M", "20M", "17M",
                                        "15M",  "12M", "11M", "10M", "6M",  "2M",  "0.7M"};
    const int i = static_cast<int>(band);
    return i >= 0 && i <= B07M ? QString::fromLatin1(names[i]) : QString();
}

// Appends without clearing, so a second call would put each band in the list again.
void AmateurRegion::init()
{
    for (Band b : bands())
        m_bands.push_back(getInfo(b));
}

// Positions in this list are not Band values once a band is left out. Without 60 m, B40M (3) is at
// position 2; without 11 m as well, B10M (10) is at position 8.
QList<AmateurRegion::Band> AmateurRegion::bands() const
{
    QList<Band> list{B160M, B80M};
    if (m_60M || m_stored60M)
        list << B60M;
    list << B40M << B30M << B20M << B17M << B15M << B12M;
    if (m_11M)
        list << B11M;
    list << B10M << B6M << B2M << B07M;
    return list;
}

const std::vector<AmateurRegion::BandInfo>& AmateurRegion::bandList() const
{
    return m_bands;
}

// The order of the branches decides which rule wins: 60 m first, then Thailand's 2 m band, then
// Japan's table, then the region's. With a region outside the three, a band that no earlier branch
// handles comes back unavailable, with edges of 0 and its name set.
AmateurRegion::BandInfo AmateurRegion::getInfo(Band band) const
{
    if (static_cast<int>(band) < 0 || static_cast<int>(band) > B07M)
        return BandInfo();

    BandInfo info;
    const bool isJapan = m_country == japan;
    const bool isThailand = m_country == thailand;

    // 60 m is settled before the tables below, which hold no edges for it. A national segment
    // takes precedence over the stored switch.
    if (band == B60M) {
        const Limits national = limits60M(m_country);
        if (national.valid) {
            info = entry(true, static_cast<unsigned long long>(national.start),
                         static_cast<unsigned long long>(national.stop));
        } else if (m_stored60M) {
            // The country has no segment but the switch is on, so the region's general range is
            // used, for example 5275000 to 5450000 Hz in Region 1.
            const auto generic = band60M(m_region);
            info = entry(true, static_cast<unsigned long long>(generic.first),
                         static_cast<unsigned long long>(generic.second));
        }
    } else if (band == B2M && isThailand) {
        // Must come before the region's table, which would give Thailand 144000000 to 148000000 Hz
        // in Region 3.
        info = entry(true, 144100000, 147000000);
    } else if (isJapan) {
        // Japan's edges do not depend on m_region, so setCurrent() does not move them. 11 m stays
        // unavailable here even when m_11M is on.
        switch (band) {
        case B160M: info = entry(true, 1800000, 1923500); break;
        case B80M: info = entry(true, 3500000, 3805000); break;
        case B40M: info = entry(true, 7000000, 7200000); break;
        case B30M: info = entry(true, 10100000, 10150000); break;
        case B20M: info = entry(true, 14000000, 14350000); break;
        case B17M: info = entry(true, 18068000, 18168000); break;
        case B15M: info = entry(true, 21000000, 21450000); break;
        case B12M: info = entry(true, 24890000, 24990000); break;
        case B11M: info = entry(false, 26965000, 28000000); break;
        case B10M: info = entry(true, 28000000, 29700000); break;
        case B6M: info = entry(true, 50000000, 54000000); break;
        case B2M: info = entry(true, 144000000, 146000000); break;
        case B07M: info = entry(true, 430000000, 440000000); break;
        case B60M: break;
        }
    } else if (m_region >= Region1 && m_region <= Region3) {
        // Apart from 2 m, Thailand's departures apply just while the region is Region 3. With
        // Region 2 chosen, its 80 m band ends at 4000000 Hz instead of 3600000.
        const int r = static_cast<int>(m_region);
        switch (band) {
        case B160M: info = entry(true, r == Region1 ? 1810000 : 1800000, 2000000); break;
        case B80M:
            if (r == Region1)
                info = entry(true, 3500000, 3800000);
            else if (r == Region2)
                info = entry(true, 3500000, 4000000);
            else
                info = isThailand ? entry(true, 3500000, 3600000) : entry(true, 3500000, 3900000);
            break;
        case B40M:
            if (r == Region1)
                info = entry(true, 7000000, 7200000);
            else if (r == Region2)
                info = entry(true, 7000000, 7300000);
            else
                info = isThailand ? entry(false, 7000000, 7200000) : entry(true, 7000000, 7300000);
            break;
        case B30M:
            if (r == Region3)
                info = isThailand ? entry(false, 10100000, 10150000) : entry(true, 10100000, 10157300);
            else
                info = entry(true, 10100000, 10150000);
            break;
        case B20M: info = entry(true, 14000000, 14350000); break;
        case B17M: info = entry(true, 18068000, 18168000); break;
        case B15M: info = entry(true, 21000000, 21450000); break;
        case B12M: info = entry(true, 24890000, 24990000); break;
        // The switch changes the availability alone; the edges are filled in either way.
        case B11M: info = entry(m_11M, 26965000, 28000000); break;
        case B10M: info = entry(true, 28000000, 29700000); break;
        case B6M: info = entry(!(r == Region3 && isThailand), 50000000, 54000000); break;
        case B2M: info = entry(true, 144000000, r == Region1 ? 146000000 : 148000000); break;
        case B07M:
            if (r == Region1)
                info = entry(true, 430000000, 440000000);
            else if (r == Region2)
                info = entry(true, 420000000, 450000000);
            else
                info = entry(true, 430000000, 450000000);
            break;
        case B60M: break;
        }
    }
    info.name = bandName(band);
    return info;
}

// Availability is not checked, so a listed but unavailable band is found too. Where edges touch,
// the earlier entry wins: with 11 m listed and 60 m not, 28000000 Hz gives position 8 (11 m), not
// 9 (10 m).
int AmateurRegion::band(unsigned long long hz) const
{
    for (std::size_t i = 0; i < m_bands.size(); ++i) {
        if (m_bands[i].start <= hz && m_bands[i].stop >= hz)
            return static_cast<int>(i);
    }
    return -1;
}

QString AmateurRegion::info() const
{
    QString text = QStringLiteral("Location: ") + QLocale::countryToString(m_country);
    // A region outside the three adds no line, so the text then ends with the location.
    switch (m_region) {
    case Region1: text += QStringLiteral("\nITU: Region 1"); break;
    case Region2: text += QStringLiteral("\nITU: Region 2"); break;
    case Region3: text += QStringLiteral("\nITU: Region 3"); break;
    }
    return text;
}

// The position in the list is the country's number, from 0 to 261, so a chosen index can be cast
// straight to QLocale::Country. Leaving out or sorting entries would break that.
QStringList AmateurRegion::countries()
{
    QStringList list;
    for (int c = 0; c <= lastCountry; ++c)
        list << QLocale::countryToString(static_cast<QLocale::Country>(c));
    return list;
}

AmateurRegion::Region AmateurRegion::current() const { return m_region; }

// The region is not among the values saveSettings() writes. One set here lasts until the object is
// built again and derives it from the country.
void AmateurRegion::setCurrent(Region region)
{
    if (region == m_region)
        return;
    m_region = region;
    saveSettings();
}

bool AmateurRegion::enable11M() const { return m_11M; }

void AmateurRegion::setEnable11M(bool state)
{
    if (state == m_11M)
        return;
    m_11M = state;
    saveSettings();
}

bool AmateurRegion::enable60M() const { return m_60M; }

void AmateurRegion::setEnable60M(bool state)
{
    if (state == m_60M)
        return;
    m_60M = state;
    saveSettings();
}

QLocale::Country AmateurRegion::country() const { return m_country; }

// m_region and m_60M keep their values; the constructor derives them from the stored country at
// the next start. getInfo() uses the new country at once.
void AmateurRegion::setCountry(QLocale::Country country)
{
    m_country = country;
    saveSettings();
}

// The table is built on the first call and then reused. Country 108 reads slot 107 and gives
// Region 3; 0 and numbers above 254 give Region 2.
AmateurRegion::Region AmateurRegion::defaultRegion(QLocale::Country country) const
{
    static const std::array<Region, tableSize> table = buildRegionTable();
    const int c = static_cast<int>(country);
    if (c < 1 || c > tableSize)
        return Region2;
    return table[static_cast<std::size_t>(c - 1)];
}

// Country 33, for example, gives 5250000 to 5400000 Hz. A country in no row gets the default
// Limits, whose valid is false.
AmateurRegion::Limits AmateurRegion::limits60M(QLocale::Country country) const
{
    const int c = static_cast<int>(country);
    for (const Segment& s : segments60M) {
        for (int x : s.countries) {
            if (x == c)
                return Limits{s.start, s.stop, true};
        }
    }
    return Limits();
}

bool AmateurRegion::avalible60M(QLocale::Country country) const
{
    return limits60M(country).valid;
}

// The country is ignored; the answer is the user's switch.
bool AmateurRegion::avalible11M(QLocale::Country) const
{
    return m_11M;
}

// Any value other than Region 1, even one beyond Region 3, gets the wider range.
std::pair<double, double> AmateurRegion::band60M(Region region) const
{
    if (region == Region1)
        return {5275000.0, 5450000.0};
    return {5100000.0, 5500000.0};
}

void AmateurRegion::saveSettings()
{
    const QString file = ituFile();
    const QList<std::pair<QString, QVariant>> values{{QStringLiteral("ITU/Band11M"), m_11M},
                                                     {QStringLiteral("ITU/Band60M"), m_stored60M},
                                                     {QStringLiteral("ITU/Country"), static_cast<int>(m_country)}};
    // A file that already holds these values is left as it is: every start
    // saves what it has just read, and rewriting the file waits for the disk.
    bool same = true;
    {
        // The inner block ends this reader before the file is written below.
        const QSettings s(file, QSettings::IniFormat);
        for (const auto& [key, value] : values) {
            const QVariant stored = s.value(key);
            // An INI file hands its values back as text, so both sides are compared as text: true
            // matches "true" and 108 matches "108". A missing key counts as different and causes a
            // write.
            same = same && stored.isValid() && stored.toString() == value.toString();
        }
    }
    if (same)
        return;
    QByteArray base;
    QString why;
    // A file that exists but cannot be read whole is left untouched. Otherwise its bytes go to
    // writeSettings() along with the three new values.
    if (QFile::exists(file) && !SafeSave::readWhole(file, &base, &why)) {
        qWarning("The band plan choice was not saved to %s: %s", qPrintable(file), qPrintable(why));
        return;
    }
    const auto fill = [&values](QSettings& s) {
        for (const auto& [key, value] : values)
            s.setValue(key, value);
    };
    // A failed save is just logged; the members keep the new values for this run.
    if (!SafeSave::writeSettings(file, fill, &why, base))
        qWarning("The band plan choice was not saved to %s: %s", qPrintable(file), qPrintable(why));
}

namespace {

// A stored yes or no; anything else (a damaged file) is refused with
// `fallback`.
bool readBool(const QSettings& s, const QString& key, bool fallback)
{
    // A missing key takes the fallback silently, while a text such as "yes" also logs a warning.
    // Case and surrounding spaces do not matter.
    const QVariant value = s.value(key);
    if (!value.isValid())
        return fallback;
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    qWarning("%s: %s=%s is not true or false; %s is taken", qPrintable(s.fileName()), qPrintable(key),
             qPrintable(value.toString()), fallback ? "true" : "false");
    return fallback;
}

} // namespace

// Leaves m_region, m_60M and m_bands alone, so a later call as a slot does not derive them again.
void AmateurRegion::restoreSettings()
{
    QSettings s(ituFile(), QSettings::IniFormat);
    s.beginGroup(QStringLiteral("ITU"));
    m_11M = readBool(s, QStringLiteral("Band11M"), false);
    m_stored60M = readBool(s, QStringLiteral("Band60M"), false);
    bool ok = false;
    const int country = s.value(QStringLiteral("Country"), static_cast<int>(QLocale::system().country())).toInt(&ok);
    // A number outside the countries is refused, not bent into the range.
    m_country = ok && country >= 0 && country <= lastCountry ? static_cast<QLocale::Country>(country)
                                                             : QLocale::system().country();
    s.endGroup();
}
