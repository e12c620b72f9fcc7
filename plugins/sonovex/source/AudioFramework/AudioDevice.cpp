#include "AudioDevice.h"

#include "AudioDeviceInfoAF.h"
#include "AudioDiscover.h"
#include "CwCoreAbstract.h"
#include "Pa.h"

#include <QtDebug>

#include <portaudio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace AudioFramework {

// What a caller that waits a bounded time shares with the thread doing the
// work: whether the work is done, and whether the caller stopped waiting.
struct Handover
{
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;
    bool abandoned = false;

    // True when done within `ms`; else marks the work abandoned (under the
    // lock, so the worker sees one or the other).
    bool waitFor(int ms)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!doneChanged.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done; }))
            abandoned = true;
        return done;
    }
    // Marks the work done; true when the caller had stopped waiting.
    bool finish()
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        doneChanged.notify_all();
        return abandoned;
    }
};

namespace {

const char* const openName = "virtual bool AudioFramework::AudioDevice::open(AudioDeviceAbstract::audio_callback)";
const char* const closeName = "virtual void AudioFramework::AudioDevice::close()";
const char* const probeName =
    "virtual bool AudioFramework::AudioDevice::isFormatSupported(AudioDeviceFormat &, std::shared_ptr<AudioDeviceInfo>, "
    "AudioDeviceFormat &, std::shared_ptr<AudioDeviceInfo>)";

float linear(double dB)
{
    return static_cast<float>(std::pow(10.0, dB / 20.0));
}

PaStreamParameters parameters(const AudioDeviceInfoAF& info, int channels, bool input)
{
    PaStreamParameters p{};
    p.device = info.deviceIndex();
    p.channelCount = channels;
    p.sampleFormat = paFloat32;
    p.suggestedLatency = input ? info.deviceInfo()->defaultLowInputLatency : info.deviceInfo()->defaultLowOutputLatency;
    p.hostApiSpecificStreamInfo = nullptr;
    return p;
}

bool hasInput(const AudioDeviceInfoAF& info)
{
    return info.mode() == AudioInput && info.deviceInfo();
}

bool hasOutput(const AudioDeviceInfoAF& info)
{
    return info.mode() == AudioOutput && info.deviceInfo();
}

// Stops (drains, or aborts when `abort`) and closes a stream; PortAudio's
// complaints go to the debug log.
void stopAndClose(PaStream* stream, bool abort)
{
    PaError error = abort ? Pa_AbortStream(stream) : Pa_StopStream(stream);
    if (error != paNoError && error != paStreamIsStopped)
        qDebug() << closeName << Pa_GetErrorText(error);
    error = Pa_CloseStream(stream);
    if (error != paNoError)
        qDebug() << closeName << Pa_GetErrorText(error);
}

bool onJack(const std::shared_ptr<AudioDeviceInfoAF>& info)
{
    return info && info->hostApiInfo() && info->hostApiInfo()->type == paJACK;
}

QString streamName(const std::shared_ptr<AudioDeviceInfoAF>& input, const std::shared_ptr<AudioDeviceInfoAF>& output)
{
    if (output && output->deviceInfo())
        return output->name();
    if (input && input->deviceInfo())
        return input->name();
    return QStringLiteral("no device");
}

// The streams left as they were (their server went away): never touched
// again, and PortAudio stays up with them for the rest of the process.
std::mutex leftMutex;
std::vector<std::shared_ptr<void>>* leftStreams = nullptr;

void leaveAsItIs(std::shared_ptr<Pa> pa, std::shared_ptr<AudioDiscover> discover)
{
    std::lock_guard<std::mutex> lock(leftMutex);
    if (!leftStreams)
        leftStreams = new std::vector<std::shared_ptr<void>>; // kept to the end of the process
    leftStreams->push_back(std::move(pa));
    leftStreams->push_back(std::move(discover));
}

} // namespace


AudioDevice::AudioDevice(const AudioDeviceFormat& inputFormat, std::shared_ptr<AudioDeviceInfoAF> input,
                         const AudioDeviceFormat& outputFormat, std::shared_ptr<AudioDeviceInfoAF> output)
    : m_inputFormat(inputFormat)
    , m_input(input ? std::move(input) : std::make_shared<AudioDeviceInfoAF>())
    , m_outputFormat(outputFormat)
    , m_output(output ? std::move(output) : std::make_shared<AudioDeviceInfoAF>())
{
}

AudioDevice::~AudioDevice()
{
    close();
}

void AudioDevice::setInputDevice(std::shared_ptr<AudioDeviceInfo> device)
{
    m_input = AudioDeviceInfoAF::from(device);
}

void AudioDevice::setOutputDevice(std::shared_ptr<AudioDeviceInfo> device)
{
    m_output = AudioDeviceInfoAF::from(device);
}

void AudioDevice::setInputFormat(const AudioDeviceFormat& format)
{
    m_inputFormat = format;
}

void AudioDevice::setOutputFormat(const AudioDeviceFormat& format)
{
    m_outputFormat = format;
}

bool AudioDevice::open(audio_callback callback)
{
    if (m_open) {
        qDebug() << openName << "already opened";
        return false;
    }
    // An open or a close of this object's last stream still going on
    // apart: the device still blocks, and a new stream would only block
    // beside it.
    for (std::shared_ptr<Handover>* pending : {&m_pendingOpen, &m_pendingClose}) {
        if (!*pending)
            continue;
        {
            std::lock_guard<std::mutex> lock((*pending)->mutex);
            if (!(*pending)->done)
                return false;
        }
        pending->reset();
    }
    m_inputFormat.channels = std::min<quint64>(m_inputFormat.channels, 2);
    m_outputFormat.channels = std::min<quint64>(m_outputFormat.channels, 2);

    std::unique_ptr<PaStreamParameters> in;
    std::unique_ptr<PaStreamParameters> out;
    if (hasInput(*m_input))
        in = std::make_unique<PaStreamParameters>(parameters(*m_input, static_cast<int>(m_inputFormat.channels), true));
    if (hasOutput(*m_output))
        out = std::make_unique<PaStreamParameters>(
            parameters(*m_output, static_cast<int>(m_outputFormat.channels), false));

    quint64 rate = m_outputFormat.sampleRate;
    if (!out && in)
        rate = m_inputFormat.sampleRate;
    const unsigned long frames = static_cast<unsigned long>(m_inputFormat.framesPerBuffer);

    // PortAudio stays up while this stream may run.
    if (!m_discover)
        m_discover = AudioDiscover::shared();

    auto pa = std::make_unique<Pa>(std::move(callback), in ? m_inputFormat.channels : 0,
                                   out ? m_outputFormat.channels : 0, m_cwCore);
    pa->setInputGain(m_inputGain);
    pa->setOutputGain(m_outputGain);

    // A device may block in its open (a file device on a pipe nobody
    // reads): the open runs on a thread of its own and is waited for a
    // bounded time. An open that ends after it closes its stream again.
    const std::shared_ptr<Pa> shared(std::move(pa));
    const std::shared_ptr<Handover> pending = std::make_shared<Handover>();
    struct Result
    {
        PaStream* stream = nullptr;
        PaError error = paNoError;
        bool started = false;
    };
    const std::shared_ptr<Result> result = std::make_shared<Result>();
    const double sampleRate = static_cast<double>(static_cast<int>(rate));
    std::shared_ptr<PaStreamParameters> inCopy = in ? std::make_shared<PaStreamParameters>(*in) : nullptr;
    std::shared_ptr<PaStreamParameters> outCopy = out ? std::make_shared<PaStreamParameters>(*out) : nullptr;
    std::thread([pending, result, shared, inCopy, outCopy, sampleRate, frames, discover = m_discover] {
        PaStream* stream = nullptr;
        PaError error = Pa_OpenStream(&stream, inCopy.get(), outCopy.get(), sampleRate, frames, paNoFlag,
                                      &Pa::PaStreamCallback, shared.get());
        bool started = false;
        if (error == paNoError) {
            error = Pa_StartStream(stream);
            started = error == paNoError;
            if (!started)
                Pa_CloseStream(stream);
        }
        result->stream = started ? stream : nullptr;
        result->error = error;
        result->started = started;
        if (pending->finish() && started)
            stopAndClose(stream, true);
        (void)discover;
    }).detach();
    const QString name = streamName(m_input, m_output);
    if (!pending->waitFor(openBoundMs)) {
        qWarning("sound stream on %s: the device did not open within %d ms; the open goes on apart and its stream "
                 "is closed when it ends",
                 qUtf8Printable(name), openBoundMs);
        m_pendingOpen = pending;
        return false;
    }
    if (!result->started) {
        qDebug() << openName << Pa_GetErrorText(result->error);
        return false;
    }
    PaStream* stream = result->stream;
    if (m_cwCore) {
        m_cwCore->setBufferSize(static_cast<size_t>(m_inputFormat.framesPerBuffer));
        m_cwCore->open();
    }
    m_stream = stream;
    m_inputParameters = std::move(in);
    m_outputParameters = std::move(out);
    m_pa = shared;
    m_open = true;
    return true;
}

void AudioDevice::close()
{
    if (!m_open)
        return;
    if (m_cwCore)
        m_cwCore->close();
    const bool failed = hasFailed();
    const QString name = streamName(m_input, m_output);
    const std::shared_ptr<Pa> pa = std::move(m_pa);
    PaStream* stream = static_cast<PaStream*>(m_stream);
    m_stream = nullptr;
    m_inputParameters.reset();
    m_outputParameters.reset();
    m_open = false;

    if (failed && (onJack(m_output) || onJack(m_input))) {
        // The JACK server went away: PortAudio's stop would wait ten minutes
        // for a cycle that never comes and then end the process.
        qWarning("sound stream on %s: left as it is, its JACK server went away", qUtf8Printable(name));
        leaveAsItIs(pa, m_discover);
        return;
    }
    // The stop and close run on a thread of their own: a device that blocks
    // (or a server that hangs) holds that thread, not the caller. The
    // thread keeps the block work and PortAudio alive until it ends.
    const std::shared_ptr<Handover> handover = std::make_shared<Handover>();
    std::thread([handover, stream, failed, pa, discover = m_discover] {
        stopAndClose(stream, failed);
        handover->finish();
        (void)pa;
        (void)discover;
    }).detach();
    // A stream that failed is aborted, which ends at once where the device
    // lets it: the caller (the GUI thread, as the failure is noticed) is
    // held only briefly.
    const int boundMs = failed ? failedCloseBoundMs : closeBoundMs;
    if (!handover->waitFor(boundMs)) {
        qWarning("sound stream on %s: its close did not end within %d ms; the stream is left to end on its own",
                 qUtf8Printable(name), boundMs);
        m_pendingClose = handover;
        return;
    }
    // The stream's run in one line, for telling a slow block from a sound
    // system that did not call us in time.
    const Pa::Timing t = pa->timing();
    qInfo("sound stream closed: %llu blocks, %llu missed by the sound system, longest block %.2f ms, "
          "longest pause %.2f ms",
          t.blocks, t.missed, double(t.longestBlockUs) / 1000.0, double(t.longestPauseUs) / 1000.0);
}

bool AudioDevice::isOpen() const
{
    return m_open;
}

bool AudioDevice::hasFailed() const
{
    if (!m_open || !m_pa)
        return false;
    if (Pa_IsStreamActive(static_cast<PaStream*>(m_stream)) != 1)
        return true;
    return m_pa->sinceLastBlockNs() > stallNs;
}

void AudioDevice::setInputGain(double gain)
{
    m_inputGain = linear(gain);
    if (m_pa)
        m_pa->setInputGain(m_inputGain);
}

void AudioDevice::setOutputGain(double gain)
{
    m_outputGain = linear(gain);
    if (m_pa)
        m_pa->setOutputGain(m_outputGain);
}

bool AudioDevice::isFormatSupported(AudioDeviceFormat& inputFormat, std::shared_ptr<AudioDeviceInfo> input,
                                    AudioDeviceFormat& outputFormat, std::shared_ptr<AudioDeviceInfo> output)
{
    const std::shared_ptr<AudioDeviceInfoAF> inInfo = AudioDeviceInfoAF::from(input);
    const std::shared_ptr<AudioDeviceInfoAF> outInfo = AudioDeviceInfoAF::from(output);
    std::unique_ptr<PaStreamParameters> in;
    std::unique_ptr<PaStreamParameters> out;
    if (hasInput(*inInfo))
        in = std::make_unique<PaStreamParameters>(parameters(*inInfo, static_cast<int>(inputFormat.channels), true));
    if (hasOutput(*outInfo))
        out = std::make_unique<PaStreamParameters>(
            parameters(*outInfo, static_cast<int>(outputFormat.channels), false));
    if (in && out && inputFormat.sampleRate != outputFormat.sampleRate) {
        qWarning() << probeName << " input and output sampling rates must be the same";
        return false;
    }
    double rate = 0;
    if (in)
        rate = static_cast<int>(inputFormat.sampleRate);
    else if (out)
        rate = static_cast<int>(outputFormat.sampleRate);
    const PaError result = Pa_IsFormatSupported(in.get(), out.get(), rate);
    if (result != paFormatIsSupported) {
        qWarning() << probeName << Pa_GetErrorText(result);
        return false;
    }
    return true;
}

std::vector<int> AudioDevice::supportedSampleRates(std::shared_ptr<AudioDeviceInfo> input,
                                                   std::shared_ptr<AudioDeviceInfo> output)
{
    static const std::vector<int> candidates = {8000,  9600,  11025, 12000, 16000, 22050, 24000,
                                                32000, 44100, 48000, 88200, 96000, 192000};
    const std::shared_ptr<AudioDeviceInfoAF> inInfo = AudioDeviceInfoAF::from(input);
    const std::shared_ptr<AudioDeviceInfoAF> outInfo = AudioDeviceInfoAF::from(output);
    std::unique_ptr<PaStreamParameters> in;
    std::unique_ptr<PaStreamParameters> out;
    if (hasInput(*inInfo))
        in = std::make_unique<PaStreamParameters>(parameters(*inInfo, inInfo->deviceInfo()->maxInputChannels, true));
    if (hasOutput(*outInfo))
        out = std::make_unique<PaStreamParameters>(
            parameters(*outInfo, outInfo->deviceInfo()->maxOutputChannels, false));
    std::vector<int> rates;
    for (int rate : candidates) {
        if (Pa_IsFormatSupported(in.get(), out.get(), rate) == paFormatIsSupported)
            rates.push_back(rate);
    }
    return rates;
}

void AudioDevice::setCwCore(std::shared_ptr<CwCoreAbstract> core)
{
    m_cwCore = std::move(core);
}

float AudioDevice::inputLevel()
{
    if (!m_open || !m_pa)
        return -115.0f;
    m_inputLevel = m_pa->inputLevel();
    return m_inputLevel;
}

float AudioDevice::outputLevel()
{
    if (!m_open || !m_pa)
        return -115.0f;
    m_outputLevel = m_pa->outputLevel();
    return m_outputLevel;
}

} // namespace AudioFramework
