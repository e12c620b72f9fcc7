#pragma once

#include <QMetaType>

namespace zq {
namespace file {

// Writer of IQ recordings: 24-bit stereo RIFF WAVE files of one receiver.
class IQFile
{
public:
    // File layout of a recording.
    enum Format : int {
        Own = 0,   // WAVE with the program's own header chunk ("tarv")
        Wave = 1,  // plain WAVE
        Hdsdr = 2  // WAVE with an "auxi" chunk as HDSDR writes it
    };
};

} // namespace file
} // namespace zq

Q_DECLARE_METATYPE(zq::file::IQFile::Format)
