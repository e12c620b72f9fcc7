/*
 * Turns a text description of radio stations into complex baseband samples, as a receiver tuned
 * near them would deliver. parse checks the text line by line into a plan, and fromPlan works out
 * for each station what rendering needs: amplitude, Morse key times or resampled speech tables.
 * After that the band is handed out as const and shared, while each Receiver keeps its own stream
 * time, oscillator phases and noise generator. A rendered block starts as noise, and the stations
 * that fit inside the sampled bandwidth are then shifted to their offset and added. Levels share
 * one scale, on which 0 dBm is amplitude 1.
 */
#include "SimBand.h"

#include "WaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double twoPi = 6.283185307179586;
constexpr double pi = 3.141592653589793;
constexpr double baseRate = 39062.5;      // the lowest receive rate; the others are 2, 4 and 8 times it
constexpr double maxFrequencyHz = 160e6;  // the radio's range
constexpr int maxStations = 64;

using cd = std::complex<double>;

// A complex product without the library's NaN and infinity care (which
// costs a call per product): the rendering's inner loops are made of them.
inline cd mul(const cd& a, const cd& b)
{
    return cd(a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real());
}

// The dots (1) and dashes (3) of a character; empty: none.
QByteArray morse(QChar c)
{
    // A character missing here gives an empty array, and parse relies on that to refuse text that
    // cannot be keyed. Adding a character here is enough for both the length check in parse and
    // the key times in fromPlan.
    static const QHash<QChar, QByteArray> table = {
        {'A', ".-"},     {'B', "-..."},   {'C', "-.-."},   {'D', "-.."},    {'E', "."},      {'F', "..-."},
        {'G', "--."},    {'H', "...."},   {'I', ".."},     {'J', ".---"},   {'K', "-.-"},    {'L', ".-.."},
        {'M', "--"},     {'N', "-."},     {'O', "---"},    {'P', ".--."},   {'Q', "--.-"},   {'R', ".-."},
        {'S', "..."},    {'T', "-"},      {'U', "..-"},    {'V', "...-"},   {'W', ".--"},    {'X', "-..-"},
        {'Y', "-.--"},   {'Z', "--.."},   {'0', "-----"},  {'1', ".----"},  {'2', "..---"},  {'3', "...--"},
        {'4', "....-"},  {'5', "....."},  {'6', "-...."},  {'7', "--..."},  {'8', "---.."},  {'9', "----."},
        {'/', "-..-."},  {'?', "..--.."}, {'.', ".-.-.-"}, {',', "--..--"}, {'=', "-...-"},  {'+', ".-.-."},
        {'-', "-....-"},
    };
    return table.value(c.toUpper());
}

// The line split into words; a word may hold key="a quoted value". False
// for an unterminated quote.
bool words(const QByteArray& line, QList<QByteArray>* out, QString* error)
{
    // inWord is kept apart from word so that a quoted empty string still counts as a word. Quotes
    // may open in the middle of a word: text="CQ DE" comes out as the single word text=CQ DE.
    QByteArray word;
    bool inWord = false, quoted = false;
    for (char c : line) {
        if (quoted) {
            if (c == '"')
                quoted = false;
            else
                word += c;
            continue;
        }
        // Reached only outside quotes, so a # within a quoted value is kept. Outside them it ends
        // the line even in the middle of a word: ab#c leaves ab.
        if (c == '#')
            break;
        if (c == ' ' || c == '\t') {
            if (inWord)
                out->append(word);
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '"')
            quoted = true;
        else
            word += c;
    }
    if (quoted) {
        *error = QStringLiteral("unterminated quote");
        return false;
    }
    if (inWord)
        out->append(word);
    return true;
}

// All of the bytes (a zero byte included, which then fails the checks).
QString textOf(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes.constData(), bytes.size());
}

bool number(const QByteArray& text, double low, double high, double* value)
{
    // Both limits are inclusive. The finite check is needed because a NaN passes both comparisons.
    // On failure the target is left as it was, so a default already stored there survives.
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < low || v > high)
        return false;
    *value = v;
    return true;
}

double wrap(double phase)
{
    // fmod keeps the sign of its first argument, so a negative phase has to be lifted by one turn:
    // -1 becomes about 5.283.
    phase = std::fmod(phase, twoPi);
    return phase < 0 ? phase + twoPi : phase;
}

// 2 pi times the fractional part of f * t: a phase that keeps its
// precision for long stream times.
double phaseAt(double hz, double t)
{
    // For 1000 Hz at 2.00025 s this is 2000.25 cycles, of which 0.25 remains, a phase of pi/2.
    // floor also suits negative offsets: -0.25 cycles gives 0.75.
    const double cycles = hz * t;
    return twoPi * (cycles - std::floor(cycles));
}

} // namespace

const std::vector<std::complex<float>>& SimBand::noiseTable()
{
    // Filled once, on first use, from a fixed seed, so the table is the same in every run. Real
    // and imaginary parts each have variance 0.5, which makes the mean power 1 and lets addNoise
    // set the level with sigma alone.
    static const std::vector<std::complex<float>> table = [] {
        std::mt19937 random(20261217);
        std::normal_distribution<float> gauss(0.0f, float(std::sqrt(0.5)));
        std::vector<std::complex<float>> t(noiseSize);
        for (auto& v : t) {
            // Drawn into a variable first because the order in which two calls in one argument
            // list run is not fixed, and swapping them would change the table.
            const float re = gauss(random);
            v = std::complex<float>(re, gauss(random));
        }
        return t;
    }();
    return table;
}

// Overwrites out rather than adding to it, so both render methods must call it before they add
// stations. sigma is the square root of the wanted noise power.
void SimBand::addNoise(double sigma, cd* out, int count, std::mt19937& random) const
{
    // Blocks longer than the table take it in several pieces.
    for (int done = 0; done < count;) {
        // Each piece starts at a random place, so blocks do not repeat the same noise in step. The
        // start lies below noiseSize, hence every piece has at least one sample and the loop ends.
        const int at = int(random() % quint32(noiseSize));
        const int n = std::min(count - done, noiseSize - at);
        const std::complex<float>* v = noiseTable().data() + at;
        for (int i = 0; i < n; ++i)
            out[done + i] = cd(sigma * v[i].real(), sigma * v[i].imag());
        done += n;
    }
}

QString SimBand::modeName(Mode mode)
{
    switch (mode) {
    case Mode::CW: return QStringLiteral("CW");
    case Mode::USB: return QStringLiteral("USB");
    case Mode::LSB: return QStringLiteral("LSB");
    case Mode::AM: return QStringLiteral("AM");
    case Mode::NFM: return QStringLiteral("NFM");
    case Mode::WFM: return QStringLiteral("WFM");
    }
    return QString();
}

// Stops at the first fault and reports its line, counted from 1. The plan then still holds the
// stations accepted so far, so ok must be checked before the plan is used, as load does.
SimBand::ParseResult SimBand::parse(const QByteArray& text)
{
    ParseResult result;
    bool haveNoise = false;
    const QList<QByteArray> lines = text.split('\n');
    const auto fail = [&result](int line, const QString& reason) {
        result.ok = false;
        result.errorLine = line;
        result.error = QStringLiteral("line %1: %2").arg(line).arg(reason);
        return result;
    };
    for (int n = 0; n < lines.size(); ++n) {
        const int lineNo = n + 1;
        QByteArray line = lines.at(n);
        if (line.endsWith('\r'))
            line.chop(1);
        QList<QByteArray> w;
        QString error;
        if (!words(line, &w, &error))
            return fail(lineNo, error);
        if (w.isEmpty())
            continue;
        // This word is taken before any station is looked at, so no station can be named noise in
        // exactly this spelling.
        if (w.at(0) == "noise") {
            double v = 0;
            if (w.size() != 2)
                return fail(lineNo, QStringLiteral("noise takes one value, dBm per Hz"));
            if (haveNoise)
                return fail(lineNo, QStringLiteral("a second noise line"));
            if (!number(w.at(1), -200, -60, &v))
                return fail(lineNo, QStringLiteral("noise '%1' is not a level of -200 .. -60 dBm per Hz")
                                        .arg(textOf(w.at(1))));
            result.plan.noiseDbmPerHz = v;
            haveNoise = true;
            continue;
        }
        if (w.size() < 4)
            return fail(lineNo, QStringLiteral("a station needs a name, frequency (Hz), mode and level (dBm)"));
        Station s;
        s.line = lineNo;
        s.name = textOf(w.at(0));
        static const QRegularExpression namePattern(QStringLiteral("^[A-Za-z0-9_-]{1,16}$"));
        if (!namePattern.match(s.name).hasMatch())
            return fail(lineNo, QStringLiteral("name '%1' is not 1 to 16 letters, digits, '-' or '_'").arg(s.name));
        for (const Station& other : result.plan.stations)
            if (other.name == s.name)
                return fail(lineNo, QStringLiteral("name '%1' is taken by line %2").arg(s.name).arg(other.line));
        if (!number(w.at(1), 1, maxFrequencyHz, &s.frequencyHz))
            return fail(lineNo, QStringLiteral("frequency '%1' is not 1 .. 160000000 Hz").arg(textOf(w.at(1))));
        const QByteArray mode = w.at(2).toUpper();
        static const QHash<QByteArray, Mode> modes = {{"CW", Mode::CW},   {"USB", Mode::USB}, {"LSB", Mode::LSB},
                                                      {"AM", Mode::AM},   {"NFM", Mode::NFM}, {"WFM", Mode::WFM}};
        if (!modes.contains(mode))
            return fail(lineNo, QStringLiteral("mode '%1' is none of CW, USB, LSB, AM, NFM, WFM").arg(textOf(w.at(2))));
        s.mode = modes.value(mode);
        if (!number(w.at(3), -160, 0, &s.levelDbm))
            return fail(lineNo, QStringLiteral("level '%1' is not -160 .. 0 dBm").arg(textOf(w.at(3))));

        // Content: key=value, the keys of the station's mode.
        struct Key
        {
            const char* name;
            double low, high;
            double* value;
        };
        // The mode's own defaults must be set before the options are read, since an option given
        // in the file overwrites them in place.
        if (s.mode == Mode::AM)
            s.depth = 80; // percent in the file
        if (s.mode == Mode::WFM)
            s.deviationHz = 75000;
        // Each entry gives an option's inclusive range and points into s, where number stores the
        // value directly. The list is therefore good only while this s lives. The options text and
        // speech are not numbers and are handled separately below.
        const std::vector<Key> keys = [&s]() -> std::vector<Key> {
            switch (s.mode) {
            case Mode::CW:
                return {{"wpm", 5, 60, &s.wpm}, {"every", 1, 3600, &s.everyS}, {"edge", 1, 50, &s.edgeMs}};
            case Mode::USB:
            case Mode::LSB:
                return {};
            case Mode::AM:
                return {{"tone", 50, 5000, &s.toneHz}, {"depth", 0, 100, &s.depth}};
            case Mode::NFM:
                return {{"tone", 50, 3000, &s.toneHz},
                        {"deviation", 0, 5000, &s.deviationHz},
                        {"ctcss", 0, 300, &s.ctcssHz},
                        {"ctcss-deviation", 0, 1000, &s.ctcssDeviationHz}};
            case Mode::WFM:
                return {{"left", 30, 15000, &s.leftHz}, {"right", 30, 15000, &s.rightHz},
                        {"deviation", 1000, 75000, &s.deviationHz}};
            }
            return {};
        }();
        QList<QByteArray> seen;
        bool haveText = false, haveSpeech = false;
        for (int i = 4; i < w.size(); ++i) {
            // Only the first equals sign separates key and value, so text="=" is valid and keys
            // the Morse sign for =. A word that starts with the sign has no key and is refused.
            const int eq = w.at(i).indexOf('=');
            if (eq <= 0)
                return fail(lineNo, QStringLiteral("'%1' is not key=value").arg(textOf(w.at(i))));
            const QByteArray key = w.at(i).left(eq);
            const QByteArray value = w.at(i).mid(eq + 1);
            if (seen.contains(key))
                return fail(lineNo, QStringLiteral("%1 given twice").arg(textOf(key)));
            seen.append(key);
            if (s.mode == Mode::CW && key == "text") {
                // simplified trims the ends and turns each run of white space into one space, so
                // the words of the message are exactly one space apart.
                s.text = textOf(value).simplified();
                if (s.text.isEmpty())
                    return fail(lineNo, QStringLiteral("empty text"));
                for (QChar c : s.text)
                    if (c != ' ' && morse(c).isEmpty())
                        return fail(lineNo, QStringLiteral("'%1' has no Morse code").arg(c));
                haveText = true;
                continue;
            }
            if ((s.mode == Mode::USB || s.mode == Mode::LSB) && key == "speech") {
                if (value.isEmpty() || value.contains('\0'))
                    return fail(lineNo, QStringLiteral("speech file name empty or with a zero byte"));
                s.speech = textOf(value);
                haveSpeech = true;
                continue;
            }
            const auto k = std::find_if(keys.begin(), keys.end(), [&key](const Key& x) { return key == x.name; });
            if (k == keys.end())
                return fail(lineNo, QStringLiteral("%1 takes no %2").arg(modeName(s.mode), textOf(key)));
            if (!number(value, k->low, k->high, k->value))
                return fail(lineNo, QStringLiteral("%1 '%2' is not %3 .. %4")
                                        .arg(textOf(key), textOf(value))
                                        .arg(k->low)
                                        .arg(k->high));
        }
        if (s.mode == Mode::CW && !haveText)
            return fail(lineNo, QStringLiteral("CW needs text=\"...\""));
        if ((s.mode == Mode::USB || s.mode == Mode::LSB) && !haveSpeech)
            return fail(lineNo, QStringLiteral("%1 needs speech=<file>").arg(modeName(s.mode)));
        // From here on depth is a fraction, 80 becoming 0.8. This has to follow the option loop,
        // whose range for depth is in percent.
        if (s.mode == Mode::AM)
            s.depth /= 100.0;
        // The option table can hold only one range per key, so the gap between 0, which means no
        // tone, and 60 is checked here.
        if (s.mode == Mode::NFM && s.ctcssHz != 0 && s.ctcssHz < 60)
            return fail(lineNo, QStringLiteral("ctcss '%1' is neither 0 nor 60 .. 300 Hz").arg(s.ctcssHz));
        if (s.mode == Mode::CW) {
            // One Morse unit in seconds: 0.1 s at 12 words per minute, 0.02 s at 60. An edge may
            // not outlast it because envelope looks only at the latest key change; a longer edge
            // would be cut off half way by the next change and the amplitude would jump.
            const double unit = 1.2 / s.wpm;
            if (s.edgeMs / 1000.0 > unit)
                return fail(lineNo, QStringLiteral("edge of %1 ms is longer than a dot at %2 wpm").arg(s.edgeMs).arg(s.wpm));
            // The message, from the first key-down to the end of its last
            // element, and its last fall must fit the repeat.
            int units = 0;
            const QStringList wordList = s.text.split(' ', Qt::SkipEmptyParts);
            for (int wi = 0; wi < wordList.size(); ++wi) {
                for (int ci = 0; ci < wordList.at(wi).size(); ++ci) {
                    // Every element is counted with the one-unit gap after it. The additions below
                    // raise that gap to three after a character and seven after a word, and the
                    // last seven are taken off at the end. "E E" gives 8 + 8 - 7 = 9 units: a dot,
                    // seven of silence, a dot.
                    for (char e : morse(wordList.at(wi).at(ci)))
                        units += (e == '-' ? 3 : 1) + 1;
                    units += 2; // three units between characters
                }
                units += 4;     // seven between words
            }
            units -= 7;
            const double seconds = units * unit;
            // The last fall begins at the final key-up, so it needs room of its own before the
            // message starts again. Without it the repeat would begin in the middle of the fall.
            if (seconds + s.edgeMs / 1000.0 > s.everyS)
                return fail(lineNo, QStringLiteral("the message takes %1 s, more than every=%2 s")
                                        .arg(seconds, 0, 'f', 2)
                                        .arg(s.everyS));
        }
        if (int(result.plan.stations.size()) >= maxStations)
            return fail(lineNo, QStringLiteral("more than %1 stations").arg(maxStations));
        result.plan.stations.push_back(s);
    }
    result.ok = true;
    return result;
}

double SimBand::amplitude(double dBm)
{
    // Amplitude whose square is the power in mW: 0 dBm gives 1 and -20 dBm gives 0.1. Noise power
    // is computed on the same scale, so signal-to-noise ratios come out as the plan states them.
    return std::pow(10.0, dBm / 20.0);
}

double SimBand::halfWidth(const Station& s)
{
    // Half the bandwidth a station may fill around its frequency; the render methods leave out a
    // station that would not fit. A WFM station with 75000 Hz deviation and tones up to 1000 Hz
    // needs 75000 + 38000 + 1000 = 114000 Hz on each side, so of the four receive rates only
    // 312500 Hz can carry it.
    switch (s.mode) {
    case Mode::CW: return 100.0;
    case Mode::USB:
    case Mode::LSB: return 3000.0;
    case Mode::AM: return s.toneHz + 100.0;
    case Mode::NFM: return s.deviationHz + s.ctcssDeviationHz + s.toneHz; // Carson's rule
    case Mode::WFM: return s.deviationHz + 2.0 * 19000.0 + std::max(s.leftHz, s.rightHz);
    }
    return 0.0;
}

int SimBand::find(const QString& name) const
{
    for (size_t i = 0; i < m_stations.size(); ++i)
        if (m_stations[i].station.name == name)
            return int(i);
    return -1;
}

// Returns null with the reason in error when the file, its text or a speech file is refused.
// Speech file names are taken relative to the folder of the plan file, not to the working
// directory.
std::shared_ptr<const SimBand> SimBand::load(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return nullptr;
    }
    if (file.size() > (1 << 20)) {
        *error = QStringLiteral("%1: larger than 1 MiB").arg(path);
        return nullptr;
    }
    const ParseResult r = parse(file.readAll());
    if (!r.ok) {
        *error = QStringLiteral("%1: %2").arg(path, r.error);
        return nullptr;
    }
    auto band = fromPlan(r.plan, QFileInfo(path).absolutePath(), error);
    if (!band)
        *error = QStringLiteral("%1: %2").arg(path, *error);
    return band;
}

namespace {

// The samples of a 16-bit PCM WAVE file's first channel, -1 .. 1.
bool readSpeech(const QString& path, std::vector<double>* samples, double* rate, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    if (file.size() > (64 << 20)) {
        *error = QStringLiteral("larger than 64 MiB");
        return false;
    }
    const QByteArray bytes = file.readAll();
    const auto info = Wave::readHeader(bytes.constData(), size_t(bytes.size()));
    if (!info) {
        *error = QStringLiteral("not a WAVE file");
        return false;
    }
    // The block size must match the channel count exactly, because the loop below steps by it and
    // reads two bytes at the start of each frame. Requiring a channel also keeps the division by
    // the block size from being one by zero.
    if (info->formatTag != 1 || info->bitsPerSample != 16 || info->channels < 1
        || info->blockAlign != 2 * info->channels) {
        *error = QStringLiteral("not 16-bit PCM");
        return false;
    }
    if (info->sampleRate < 4000 || info->sampleRate > 96000) {
        *error = QStringLiteral("sample rate %1 Hz is not 4000 .. 96000").arg(info->sampleRate);
        return false;
    }
    // The header may announce more data than the file holds, so the smaller of the two counts.
    // Should the data offset lie past the end, the result is negative and the length check below
    // refuses it.
    const qint64 available = std::min<qint64>(info->dataSize, bytes.size() - info->dataOffset);
    const qint64 frames = available / info->blockAlign;
    if (frames < info->sampleRate / 2 || frames > qint64(info->sampleRate) * 60) {
        *error = QStringLiteral("%1 samples: not 0.5 .. 60 s").arg(frames);
        return false;
    }
    samples->resize(size_t(frames));
    const char* d = bytes.constData() + info->dataOffset;
    for (qint64 i = 0; i < frames; ++i) {
        // The two bytes are joined low byte first, whatever the byte order of the machine, and
        // then read as signed: 00 80 is -32768 and becomes -1.0. Further channels of the frame are
        // skipped.
        const char* p = d + i * info->blockAlign;
        (*samples)[size_t(i)] = double(qint16(quint16(quint8(p[0])) | quint16(quint8(p[1]) << 8))) / 32768.0;
    }
    *rate = info->sampleRate;
    return true;
}

// The SSB stations' transmit filter: its gain 0..1 at `hz` of the audio.
double speechFilter(double hz)
{
    constexpr double low = 300.0, high = 2700.0, edge = 100.0;
    if (hz <= low || hz >= high)
        return 0.0;
    // Distance to the nearer band edge. At 350 Hz it is 50, half way up the skirt, and the gain is
    // 0.5.
    const double in = std::min(hz - low, high - hz);
    return in >= edge ? 1.0 : 0.5 - 0.5 * std::cos(pi * in / edge);
}

} // namespace

// Takes the plan's values as they are; the ranges are enforced in parse. Stations keep the order
// of the plan, and their index is what find returns and what the Receiver's phases go by. Returns
// null with error set when a speech file cannot be used.
std::shared_ptr<const SimBand> SimBand::fromPlan(const Plan& plan, const QString& folder, QString* error)
{
    std::shared_ptr<SimBand> band(new SimBand);
    band->m_plan = plan;
    for (const Station& st : plan.stations) {
        Loaded s;
        s.station = st;
        s.amplitude = amplitude(st.levelDbm);
        // A tone of depth m adds m * m / 2 to the carrier's power. At depth 0.8 the total is 1.32
        // times the carrier, so the amplitude is divided by about 1.149 to keep the whole signal
        // at the stated level.
        if (st.mode == Mode::AM)
            s.amplitude /= std::sqrt(1.0 + st.depth * st.depth / 2.0); // carrier and side bands: the level
        if (st.mode == Mode::CW) {
            const double unit = 1.2 / st.wpm;
            Keying& k = s.keying;
            k.edge = st.edgeMs / 1000.0;
            k.period = st.everyS;
            // Builds the list of key changes, in rising time from 0, with down telling the state
            // after each. The letter A at 12 words per minute gives down at 0, up at 0.1, down at
            // 0.2 and up at 0.5 s, and a length of 0.5 s.
            double t = 0;
            bool first = true;
            for (const QString& word : st.text.split(' ', Qt::SkipEmptyParts)) {
                for (int ci = 0; ci < word.size(); ++ci) {
                    // Gaps are added before a character rather than after it, so the length ends
                    // at the last key-up, matching the count made in parse.
                    if (!first)
                        t += (ci == 0 ? 7 : 3) * unit; // between words, between characters
                    first = false;
                    const QByteArray elements = morse(word.at(ci));
                    for (int e = 0; e < elements.size(); ++e) {
                        if (e > 0)
                            t += unit;
                        k.at.push_back(t);
                        k.down.push_back(1);
                        t += (elements.at(e) == '-' ? 3 : 1) * unit;
                        k.at.push_back(t);
                        k.down.push_back(0);
                    }
                }
            }
            k.length = t;
        }
        if (st.mode == Mode::USB || st.mode == Mode::LSB) {
            const QString path = QDir(folder).filePath(st.speech);
            std::vector<double> x;
            double fileRate = 0;
            QString why;
            if (!readSpeech(path, &x, &fileRate, &why)) {
                *error = QStringLiteral("line %1: speech file %2: %3").arg(st.line).arg(path, why);
                return nullptr;
            }
            // The analytic signal of the loop, band-limited to 300 .. 2700 Hz,
            // at each receive rate: the spectrum's positive half, doubled,
            // zero-padded and transformed back. The loop is periodic, so the
            // resampling is exact. The station's transmit filter has
            // raised-cosine skirts inside that band (0 at 300 and 2700 Hz,
            // full from 300 + edge to 2700 - edge): cut straight at the
            // edges, the speech rang on at 300 and 2700 Hz through its pauses
            // some 30 dB below its level, which a receiver's AGC raises to
            // full loudness, and a voice harmonic near 300 Hz kept its whole
            // strength at the very edge of the band.
            const int n = int(x.size());
            std::vector<cd> spectrum(size_t(n / 2 + 1));
            fftw_plan forward = fftw_plan_dft_r2c_1d(n, x.data(), reinterpret_cast<fftw_complex*>(spectrum.data()),
                                                     FFTW_ESTIMATE);
            fftw_execute(forward);
            fftw_destroy_plan(forward);
            for (int k = 0; k < 4; ++k) {
                const double rate = baseRate * (1 << k);
                // Table length for the same loop at the new rate: 16000 samples at 8000 Hz last 2
                // s and become 78125 at 39062.5 Hz. Bin b means b cycles per loop in both
                // transforms, so bins are copied without shifting their index.
                const int m = int(std::llround(double(n) * rate / fileRate));
                std::vector<cd> z(size_t(m), cd(0.0, 0.0));
                for (int b = 1; b <= n / 2; ++b) {
                    // The gain is zero from 2700 Hz up, well below the lowest receive rate, so the
                    // bins that are written always lie inside z. Dividing by n undoes the scaling
                    // of FFTW, whose transforms are not normalised.
                    const double gain = speechFilter(double(b) * fileRate / n);
                    if (gain > 0.0)
                        z[size_t(b)] = 2.0 * gain * spectrum[size_t(b)] / double(n);
                }
                auto* data = reinterpret_cast<fftw_complex*>(z.data());
                // The transform works in place on data already filled in. That is fine with
                // FFTW_ESTIMATE, which leaves the arrays alone while planning; a measuring flag
                // would overwrite them.
                fftw_plan inverse = fftw_plan_dft_1d(m, data, data, FFTW_BACKWARD, FFTW_ESTIMATE);
                fftw_execute(inverse);
                fftw_destroy_plan(inverse);
                s.speech[k].resize(size_t(m));
                for (int i = 0; i < m; ++i)
                    s.speech[k][size_t(i)] = std::complex<float>(z[size_t(i)]);
            }
            // The level of speech as a meter shows it: the mean, in dB, of
            // the power of its 20 ms stretches (those within 40 dB of
            // the loudest) is 0 dB.
            const std::vector<std::complex<float>>& base = s.speech[0];
            // 781 samples at the lowest rate. A remainder shorter than that at the end of the loop
            // is left out of the measurement.
            const size_t frame = size_t(baseRate * 0.02);
            std::vector<double> power;
            for (size_t at = 0; at + frame <= base.size(); at += frame) {
                double sum = 0;
                for (size_t i = at; i < at + frame; ++i)
                    sum += double(std::norm(base[i]));
                power.push_back(sum / double(frame));
            }
            const double loudest = power.empty() ? 0.0 : *std::max_element(power.begin(), power.end());
            // Silence has to be refused here, since there would be no level to take a logarithm of
            // or to scale up from.
            if (!(loudest > 0.0)) {
                *error = QStringLiteral("line %1: speech file %2 is silent between 300 and 2700 Hz").arg(st.line).arg(path);
                return nullptr;
            }
            double dB = 0;
            int active = 0;
            // The limit of 1e-4 in power is the 40 dB mentioned above. The loudest stretch always
            // passes it, so active is at least 1 when the mean is taken.
            for (double p : power)
                if (p >= loudest * 1e-4) {
                    dB += 10.0 * std::log10(p);
                    ++active;
                }
            // The mean is a power in dB, hence the 20 for an amplitude factor: a mean of -26 dB
            // gives about 19.95. The one factor, measured on the lowest rate, is applied to all
            // four tables so that the level does not change with the receive rate.
            const float scale = float(std::pow(10.0, -dB / active / 20.0));
            for (auto& table : s.speech)
                for (auto& v : table)
                    v *= scale;
        }
        band->m_stations.push_back(std::move(s));
    }
    return band;
}

double SimBand::envelope(const Keying& k, double t) const
{
    if (k.at.empty())
        return 0.0;
    // The message repeats every period from stream time 0, and earlier times count as 0. The
    // change just before the first one later than tau tells the present key state and how long it
    // has lasted.
    const double tau = std::fmod(std::max(t, 0.0), k.period);
    const auto it = std::upper_bound(k.at.begin(), k.at.end(), tau);
    if (it == k.at.begin())
        return 0.0;
    const size_t i = size_t(it - k.at.begin()) - 1;
    const double d = tau - k.at[i];
    // Raised-cosine edges that start at the key change itself. With a 5 ms edge the amplitude is
    // 0.5 at 2.5 ms after either change, rising after a key-down and falling after a key-up.
    if (k.down[i])
        return d < k.edge ? 0.5 - 0.5 * std::cos(pi * d / k.edge) : 1.0;
    return d < k.edge ? 0.5 + 0.5 * std::cos(pi * d / k.edge) : 0.0;
}

double SimBand::keying(int station, double t) const
{
    if (station < 0 || station >= stationCount())
        return 0.0;
    const Loaded& s = m_stations[size_t(station)];
    return s.station.mode == Mode::CW ? envelope(s.keying, t) : 1.0;
}

double SimBand::messageSeconds(int station) const
{
    if (station < 0 || station >= stationCount())
        return 0.0;
    return m_stations[size_t(station)].keying.length;
}

std::vector<std::complex<float>> SimBand::speechTable(int station, double rate) const
{
    if (station < 0 || station >= stationCount())
        return {};
    // Comparing doubles exactly works here because 39062.5 and its multiples by powers of two have
    // exact binary forms. Another rate gives an empty table.
    for (int k = 0; k < 4; ++k)
        if (baseRate * (1 << k) == rate)
            return m_stations[size_t(station)].speech[k];
    return {};
}

// Writes the station's signal centred on 0 Hz, replacing what out held; the caller shifts it to
// its offset. Everything follows from t0, with no state kept, so consecutive blocks join as long
// as their times do.
void SimBand::content(const Loaded& s, double t0, double dt, cd* out, int count) const
{
    const Station& st = s.station;
    const double a = s.amplitude;
    switch (st.mode) {
    case Mode::CW: {
        const Keying& k = s.keying;
        // Most blocks lie where the key rests: one value for all.
        const double tau0 = std::fmod(std::max(t0, 0.0), k.period);
        const double tau1 = tau0 + dt * (count - 1);
        const auto first = std::upper_bound(k.at.begin(), k.at.end(), tau0);
        const auto last = std::upper_bound(k.at.begin(), k.at.end(), tau1);
        // The shortcut holds only if the block does not run into the next repeat, no key change
        // falls inside it, and the edge of the latest change is over by its first sample.
        // Otherwise each sample is worked out.
        if (tau1 < k.period && first == last && first != k.at.begin() && tau0 - *(first - 1) >= k.edge) {
            const double v = a * (k.down[size_t(first - k.at.begin()) - 1] ? 1.0 : 0.0);
            std::fill(out, out + count, cd(v, 0.0));
            return;
        }
        for (int i = 0; i < count; ++i)
            out[i] = cd(a * envelope(k, t0 + dt * i), 0.0);
        return;
    }
    case Mode::USB:
    case Mode::LSB: {
        // The table of this rate sample for sample; another rate takes the
        // nearest sample of the finest table.
        int k = 3;
        for (int j = 0; j < 4; ++j)
            if (std::abs(1.0 / dt - baseRate * (1 << j)) < 1e-6)
                k = j;
        const std::vector<std::complex<float>>& table = s.speech[k];
        const double rate = baseRate * (1 << k);
        const qint64 n = qint64(table.size());
        // Position in the loop at the block's start. For a 2 s loop of 78125 samples, t0 = 2.5 s
        // gives 97656 and so index 19531.
        qint64 index = std::llround(t0 * rate) % n;
        const bool sameRate = std::abs(1.0 / dt - rate) < 1e-6;
        const bool lower = st.mode == Mode::LSB;
        for (int i = 0; i < count; ++i) {
            if (!sameRate)
                index = std::llround((t0 + dt * i) * rate) % n;
            const std::complex<float> v = table[size_t(index)];
            // The table holds positive frequencies only, which is the upper side band. Negating
            // the imaginary part mirrors them below the carrier for LSB.
            out[i] = cd(a * v.real(), a * (lower ? -v.imag() : v.imag()));
            if (sameRate && ++index == n)
                index = 0;
        }
        return;
    }
    case Mode::AM: {
        // The tone is turned by one complex product per sample instead of a cosine. Its starting
        // phase comes from the stream time, so it runs on across blocks and rounding errors do not
        // build up from one to the next.
        cd tone = std::polar(1.0, phaseAt(st.toneHz, t0));
        const cd step = std::polar(1.0, twoPi * st.toneHz * dt);
        for (int i = 0; i < count; ++i) {
            out[i] = cd(a * (1.0 + st.depth * tone.real()), 0.0);
            tone = mul(tone, step);
        }
        return;
    }
    case Mode::NFM:
    case Mode::WFM: {
        // Phase modulation by a sum of sines: the integral of the
        // modulating tones (the WFM stereo multiplex written out as tones:
        // 45 % L+R, 45 % L-R on 38 kHz, 10 % pilot at 19 kHz).
        double beta[7], hz[7];
        int terms = 0;
        // A tone of frequency f that swings the carrier by weight Hz swings its phase by weight /
        // f radians: 2500 Hz at 1000 Hz is 2.5. Absent tones are skipped, which also avoids
        // dividing by zero.
        const auto term = [&](double weight, double f) {
            if (f > 0 && weight != 0) {
                beta[terms] = weight / f;
                hz[terms++] = f;
            }
        };
        if (st.mode == Mode::NFM) {
            term(st.deviationHz, st.toneHz);
            term(st.ctcssHz > 0 ? st.ctcssDeviationHz : 0.0, st.ctcssHz);
        } else {
            const double d = st.deviationHz, p = 19000.0;
            term(0.45 * d, st.leftHz);
            term(0.45 * d, st.rightHz);
            // L-R on its subcarrier becomes a pair of side tones of half the weight each: a 1000
            // Hz left tone gives 37000 and 39000 Hz. The right channel enters with a minus sign.
            // All phases count from time 0, so the subcarrier stays at twice the pilot's phase,
            // which a stereo decoder depends on.
            term(0.225 * d, 2 * p - st.leftHz);
            term(0.225 * d, 2 * p + st.leftHz);
            term(-0.225 * d, 2 * p - st.rightHz);
            term(-0.225 * d, 2 * p + st.rightHz);
            term(0.1 * d, p);
        }
        cd osc[7], step[7];
        for (int j = 0; j < terms; ++j) {
            osc[j] = std::polar(1.0, phaseAt(hz[j], t0));
            step[j] = std::polar(1.0, twoPi * hz[j] * dt);
        }
        // The carrier turns by each sample's phase step (a short series,
        // exact to 1e-5 for the widest WFM step of 1.5 rad) and is set
        // exactly every 32 samples: far cheaper than a sine and cosine each.
        cd z;
        double previous = 0;
        for (int i = 0; i < count; ++i) {
            double phase = 0;
            for (int j = 0; j < terms; ++j) {
                phase += beta[j] * osc[j].imag();
                osc[j] = mul(osc[j], step[j]);
            }
            // The first sample of a block always comes through here, so previous is set before it
            // is used and no carrier has to be carried over between blocks.
            if (i % 32 == 0) {
                z = std::polar(a, phase);
            } else {
                const double d = phase - previous, d2 = d * d;
                const double c = 1 - d2 / 2 * (1 - d2 / 12 * (1 - d2 / 30 * (1 - d2 / 56)));
                const double sn = d * (1 - d2 / 6 * (1 - d2 / 20 * (1 - d2 / 42 * (1 - d2 / 72))));
                z = mul(z, cd(c, sn));
            }
            previous = phase;
            out[i] = z;
        }
        return;
    }
    }
}

SimBand::Receiver::Receiver(std::shared_ptr<const SimBand> band, quint32 seed)
    : m_band(std::move(band)), m_random(seed)
{
    m_phase.assign(size_t(m_band ? m_band->stationCount() : 0), 0.0);
}

void SimBand::Receiver::restart()
{
    // Only the stream time returns to 0, so messages and speech begin again. The oscillator
    // phases, the rate and the noise generator go on as they were.
    m_timeBase = 0;
    m_samples = 0;
}

double SimBand::Receiver::streamTime() const
{
    // Counting whole samples and dividing once keeps the time free of the error that adding up
    // many small steps would gather.
    return m_timeBase + (m_rate > 0 ? double(m_samples) / m_rate : 0.0);
}

void SimBand::Receiver::render(double centreHz, double rate, cd* out, int count)
{
    if (count <= 0 || !(rate > 0))
        return;
    // The time reached must be taken while m_rate still holds the old rate. After 78125 samples at
    // 39062.5 Hz the base becomes 2 s and the count starts from 0 at the new rate, so messages and
    // speech go on where they were.
    if (rate != m_rate) {
        m_timeBase = streamTime();
        m_samples = 0;
        m_rate = rate;
    }
    const double t0 = m_timeBase + double(m_samples) / rate;
    const double dt = 1.0 / rate;
    // Noise power grows with the bandwidth: -130 dBm per Hz over 39062.5 Hz is about -84.1 dBm in
    // total.
    m_band->addNoise(std::sqrt(std::pow(10.0, m_band->m_plan.noiseDbmPerHz / 10.0) * rate), out, count, m_random);
    if (m_content.size() < size_t(count))
        m_content.resize(size_t(count));
    for (size_t s = 0; s < m_band->m_stations.size(); ++s) {
        const Loaded& st = m_band->m_stations[s];
        const double offset = st.station.frequencyHz - centreHz;
        const double stepAngle = twoPi * offset / rate;
        // A station is rendered whole or not at all, since a part beyond half the rate would fold
        // back to a wrong frequency. At 39062.5 Hz a USB station is heard up to 16531.25 Hz from
        // the centre.
        if (std::abs(offset) + halfWidth(st.station) <= rate / 2) {
            m_band->content(st, t0, dt, m_content.data(), count);
            cd osc = std::polar(1.0, m_phase[s]);
            const cd step = std::polar(1.0, stepAngle);
            for (int i = 0; i < count; ++i) {
                out[i] += mul(m_content[size_t(i)], osc);
                osc = mul(osc, step);
            }
        }
        // Carried on for stations out of range too. Because the phase is accumulated and not
        // computed from the time, a change of centre frequency alters the turning speed without a
        // jump in phase. Wrapping the step first keeps the product small, and whole turns dropped
        // from it make no difference as count is an integer.
        m_phase[s] = wrap(m_phase[s] + wrap(stepAngle) * count);
    }
    m_samples += count;
}

// Keeps nothing between calls: time and noise generator come from the caller. Noise goes in first
// and stations are added to it, as in Receiver::render.
void SimBand::renderBandScope(double centreHz, double rate, double t, cd* out, int count, std::mt19937& random) const
{
    if (count <= 0 || !(rate > 0))
        return;
    addNoise(std::sqrt(std::pow(10.0, m_plan.noiseDbmPerHz / 10.0) * rate), out, count, random);
    std::vector<cd> buffer(static_cast<size_t>(count));
    const double dt = 1.0 / rate;
    for (const Loaded& st : m_stations) {
        const double offset = st.station.frequencyHz - centreHz;
        if (std::abs(offset) + halfWidth(st.station) > rate / 2)
            continue;
        content(st, t, dt, buffer.data(), count);
        // The phase follows from the absolute time here, not from an accumulated value, so blocks
        // continue one another only while the centre frequency stays the same and t advances by
        // their length.
        cd osc = std::polar(1.0, phaseAt(offset, t));
        const cd step = std::polar(1.0, twoPi * offset * dt);
        for (int i = 0; i < count; ++i) {
            out[i] += mul(buffer[size_t(i)], osc);
            osc = mul(osc, step);
        }
    }
}
