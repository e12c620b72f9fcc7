#pragma once

#include <QString>

#include <cstddef>

// The voice message file of a transceiver, "<settings>/voice/tranceiver<n>.wav",
// as the device's voice recorder writes it: a fixed 72-byte header ("RIFF"
// at 0, "WAVE" at 16, "fmt " at 20, format 1 at 32, the peak as a 32-bit
// float at 36, the rate 39062 as a 64-bit value at 40, "data" at 60, the
// sample bytes at 64), then pairs of 64-bit doubles. Nothing else plays: the
// play on the air is refused before anything keys, with the reason.
namespace VoiceMessage {

constexpr int headerSize = 72;
constexpr unsigned sampleRate = 39062;
// Bytes of one sample (re and im as doubles).
constexpr int sampleBytes = 16;

QString fileName(const QString& settingsFolder, unsigned index);

// Why the first `size` bytes of a file of `fileSize` bytes are not the
// header of a voice message; empty when they are (a header without samples
// is one: the device plays it as silence that ends at once).
QString headerProblem(const char* bytes, std::size_t size, long long fileSize);

// Why the file at `path` is no message to play: missing, a folder,
// unreadable, empty, not a voice message (headerProblem) or a header
// without samples; empty when it plays.
QString fileProblem(const QString& path);

} // namespace VoiceMessage
