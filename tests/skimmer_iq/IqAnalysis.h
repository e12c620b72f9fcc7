#pragma once

#include "Complex.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cmath>
#include <vector>

// Reading back what a sound card played for the skimmer: a raw file of
// stereo 32-bit floats (I left, Q right) as the ALSA file device writes it,
// and the level of a tone in it.
namespace iq {

using Sample = Kestrova::complex<double>;

constexpr double pi = 3.14159265358979323846;

// The frames of a raw stereo float file that are not exact silence, in
// order: the buffers the callback filled, without those it left silent
// (underruns on an unpaced device). Read in pieces, so a large file costs
// no large memory beyond what is kept.
inline std::vector<Kestrova::complex<float>> playedFrames(const QString& file, size_t keepAtMost = 1u << 22)
{
    std::vector<Kestrova::complex<float>> kept;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return kept;
    while (!in.atEnd() && kept.size() < keepAtMost) {
        const QByteArray bytes = in.read(1 << 20);
        const auto* f = reinterpret_cast<const float*>(bytes.constData());
        const size_t frames = size_t(bytes.size()) / (2 * sizeof(float));
        for (size_t i = 0; i < frames && kept.size() < keepAtMost; ++i)
            if (f[2 * i] != 0.0f || f[2 * i + 1] != 0.0f)
                kept.push_back({f[2 * i], f[2 * i + 1]});
    }
    return kept;
}

// Writes frames as a raw stereo float file.
inline bool writeRaw(const QString& file, const std::vector<Kestrova::complex<float>>& frames)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const qint64 bytes = qint64(frames.size() * sizeof(frames[0]));
    return out.write(reinterpret_cast<const char*>(frames.data()), bytes) == bytes;
}

// sox reads the raw stereo floats at `rate` and writes them as text (its
// ".dat" format); the frames as sox saw them, empty when sox fails or
// reports another rate or channel count.
inline std::vector<Sample> soxRead(const QString& rawFile, int rate, QString* why = nullptr)
{
    std::vector<Sample> out;
    const QString dat = rawFile + QStringLiteral(".dat");
    QProcess sox;
    sox.start(QStringLiteral("sox"), {"-t", "raw", "-r", QString::number(rate), "-e", "floating-point", "-b", "32",
                                      "-c", "2", rawFile, "-t", "dat", dat});
    if (!sox.waitForFinished(120000) || sox.exitStatus() != QProcess::NormalExit || sox.exitCode() != 0) {
        if (why)
            *why = QString::fromLocal8Bit(sox.readAllStandardError());
        return out;
    }
    QFile text(dat);
    if (!text.open(QIODevice::ReadOnly))
        return out;
    bool rateSeen = false;
    bool channelsSeen = false;
    while (!text.atEnd()) {
        const QString line = QString::fromLatin1(text.readLine()).trimmed();
        if (line.startsWith(QLatin1Char(';'))) {
            if (line.contains(QLatin1String("Sample Rate")))
                rateSeen = line.section(' ', -1).toInt() == rate;
            if (line.contains(QLatin1String("Channels")))
                channelsSeen = line.section(' ', -1).toInt() == 2;
            continue;
        }
        const QStringList f = line.split(' ', Qt::SkipEmptyParts);
        if (f.size() == 3)
            out.push_back({f[1].toDouble(), f[2].toDouble()});
    }
    if (!rateSeen || !channelsSeen) {
        if (why)
            *why = QStringLiteral("sox's header names another rate or channel count");
        out.clear();
    }
    return out;
}

// The amplitude of the complex tone at `hz` (negative below the centre) in
// samples [from, from + n), through a 4-term Blackman-Harris window (its
// side lobes lie 92 dB down, so a second tone does not leak in).
inline double amplitude(const std::vector<Sample>& s, size_t from, size_t n, double rate, double hz)
{
    if (from + n > s.size() || n < 2)
        return std::nan("");
    double re = 0.0, im = 0.0, sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double x = 2.0 * pi * double(i) / double(n - 1);
        const double w = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        const double a = -2.0 * pi * hz * double(from + i) / rate;
        const Sample v = s[from + i];
        re += w * (v.re * std::cos(a) - v.im * std::sin(a));
        im += w * (v.re * std::sin(a) + v.im * std::cos(a));
        sum += w;
    }
    return std::sqrt(re * re + im * im) / sum;
}

inline double db(double ratio)
{
    return 20.0 * std::log10(ratio);
}

} // namespace iq
