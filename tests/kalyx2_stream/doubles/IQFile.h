#pragma once

// A stand-in for the IQ recording writer: counts what the stream gives it.

#include <QByteArray>

namespace zq {
namespace file {

class IQFile
{
public:
    bool write(unsigned char* data, unsigned n)
    {
        bytes += n;
        last = QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(n));
        return true;
    }
    void setPreamp(double dB) { preampDb = dB; }

    unsigned long long bytes = 0;
    QByteArray last;
    double preampDb = 0.0;
};

} // namespace file
} // namespace zq
