#pragma once

#include "AudioDeviceAbstract.h"

#include <atomic>
#include <memory>

namespace AudioFramework {

class AudioDeviceInfoAF;
class AudioDiscover;
class JackStream;
class Pa;
struct Handover;
struct OpenResult;

// One stream of interleaved 32-bit floats on an input device, an output
// device or both: a PortAudio stream, or a JACK client of its own for JACK
// devices (one stream cannot join the two). Not a QObject; owned through
// std::shared_ptr. All calls come from one thread (the route's); the
// blocks run on the sound system's thread and meet the caller only through
// atomics (gains, levels).
class AudioDevice : public AudioDeviceAbstract
{
public:
    AudioDevice(const AudioDeviceFormat& inputFormat, std::shared_ptr<AudioDeviceInfoAF> input,
                const AudioDeviceFormat& outputFormat, std::shared_ptr<AudioDeviceInfoAF> output);
    ~AudioDevice() override;

    // Take effect at the next open.
    void setInputDevice(std::shared_ptr<AudioDeviceInfo> device) override;
    void setOutputDevice(std::shared_ptr<AudioDeviceInfo> device) override;
    void setInputFormat(const AudioDeviceFormat& format) override;
    void setOutputFormat(const AudioDeviceFormat& format) override;
    // Opens and starts the stream with a copy of `callback`; channel counts
    // are clamped to 2 (and the stored formats say so afterwards). The rate
    // is the output format's (the input's for an input-only stream), the
    // block size always the input format's frames per buffer. False, with a
    // debug line, when already open or PortAudio refuses; false with a
    // warning when the device has not opened within openBoundMs
    // (retryOpenBoundMs after a failure; a device that blocks in its open:
    // the open goes on on a thread of its own and closes again when it
    // ends). lastError() then says why. While an earlier open or close of this
    // object goes on past its bound, false at once.
    bool open(audio_callback callback) override;
    // Returns once the last block has finished, or after closeBoundMs
    // (failedCloseBoundMs for a stream that failed) with a warning: the
    // stream is then left to its close on a thread of its own (a device
    // that blocks, a sound server that hangs). A stream that has failed is
    // aborted rather than drained.
    void close() override;
    bool isOpen() const override;
    // The stream ended on its own (its JACK server went away, PortAudio
    // stopped it), made no block for stallNs, or did not open again after
    // the device list was read again.
    bool hasFailed() const override;
    QString lastError() const override { return m_lastError; }
    // While PortAudio reads its devices again (AudioDiscover::refresh): the
    // PortAudio stream is closed, keeping its work, and opened again on the
    // same devices, found by name. False when the close did not end within
    // its bound (the stream then counts as failed).
    bool pauseForReading();
    void resumeAfterReading();
    static constexpr int openBoundMs = 3000;
    // The open after a failure (the stream's, or an open's past its bound)
    // waits only this long on the caller's thread, unless the last open
    // that went on apart did open in the end (a slow device, not one that
    // blocks).
    static constexpr int retryOpenBoundMs = 250;
    static constexpr int closeBoundMs = 3000;
    // The close of a stream that failed.
    static constexpr int failedCloseBoundMs = 250;
    // No block for this long: the stream counts as failed.
    static constexpr long long stallNs = 1500LL * 1000 * 1000;
    // dB; applied from the next block of a running stream.
    void setInputGain(double gain) override;
    void setOutputGain(double gain) override;
    // Probes; they leave the stored formats, devices and stream alone.
    bool isFormatSupported(AudioDeviceFormat& inputFormat, std::shared_ptr<AudioDeviceInfo> input,
                           AudioDeviceFormat& outputFormat, std::shared_ptr<AudioDeviceInfo> output) override;
    // The candidate rates from 8000 to 192000 Hz that the pair accepts at
    // its devices' largest channel counts.
    std::vector<int> supportedSampleRates(std::shared_ptr<AudioDeviceInfo> input,
                                          std::shared_ptr<AudioDeviceInfo> output) override;
    // The sidetone of the next open; a running stream keeps its own.
    void setCwCore(std::shared_ptr<CwCoreAbstract> core) override;
    // dB; -115 while closed.
    float inputLevel() override;
    float outputLevel() override;

    AudioDeviceFormat inputFormat() const { return m_inputFormat; }
    AudioDeviceFormat outputFormat() const { return m_outputFormat; }
    float inputGain() const { return m_inputGain; }
    float outputGain() const { return m_outputGain; }

private:
    AudioDeviceFormat m_inputFormat;
    std::shared_ptr<AudioDeviceInfoAF> m_input;
    AudioDeviceFormat m_outputFormat;
    std::shared_ptr<AudioDeviceInfoAF> m_output;
    // Opens a stream of the current devices and formats on m_pa's work.
    bool startStream(int boundMs = openBoundMs);
    // Stops and closes a stream on a thread of its own, waiting at most
    // `boundMs`; false (and m_pendingClose set) past it.
    bool stopStream(void* stream, std::shared_ptr<JackStream> jack, bool abort, int boundMs);

    std::atomic<bool> m_open{false};
    QString m_lastError;
    void* m_stream = nullptr; // PaStream
    std::shared_ptr<JackStream> m_jack;
    // Paused for a new reading of the devices, and whether it came back.
    bool m_paused = false;
    bool m_resumeFailed = false;
    std::shared_ptr<Pa> m_pa;
    // An open, and a close, still going on after its bound (shared with its
    // thread); null when none is.
    std::shared_ptr<Handover> m_pendingOpen;
    std::shared_ptr<OpenResult> m_pendingResult;
    // The last stream failed, or the last open ran past its bound.
    bool m_afterFailure = false;
    std::shared_ptr<Handover> m_pendingClose;
    std::shared_ptr<CwCoreAbstract> m_cwCore;
    float m_inputLevel = -115.0f;
    float m_outputLevel = -115.0f;
    float m_inputGain = 1.0f;
    float m_outputGain = 1.0f;
    // PortAudio stays initialised while a stream object exists.
    std::shared_ptr<AudioDiscover> m_discover;
};

} // namespace AudioFramework
