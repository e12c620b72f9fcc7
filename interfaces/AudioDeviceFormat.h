#pragma once

#include <QtGlobal>

// Format of one end of an audio stream.
struct AudioDeviceFormat
{
    quint64 sampleRate = 0;      // Hz
    quint64 channels = 0;        // interleaved channels per frame
    quint64 framesPerBuffer = 0; // frames per callback block
};
