#include "AudioDevice.h"

#include "AudioDeviceInfoAF.h"
#include "AudioDiscover.h"
#include "CwCoreAbstract.h"
#include "Handover.h"
#include "JackStream.h"
#include "Pa.h"

#include <QtDebug>

#include <portaudio.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace AudioFramework {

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

PaStreamParameters parameters(int index, int channels, double latency)
{
    PaStreamParameters p{};
    p.device = index;
    p.channelCount = channels;
    p.sampleFormat = paFloat32;
    p.suggestedLatency = latency;
    p.hostApiSpecificStreamInfo = nullptr;
    return p;
}

bool hasInput(const AudioDeviceInfoAF& info)
{
    return info.mode() == AudioInput && info.isDevice();
}

bool hasOutput(const AudioDeviceInfoAF& info)
{
    return info.mode() == AudioOutput && info.isDevice();
}

// The PortAudio parameters of a side in use, null for a side not in use;
// false when its device is not in PortAudio's current reading.
bool portAudioSide(const AudioDeviceInfoAF& info, bool used, int channels, std::shared_ptr<PaStreamParameters>* p)
{
    p->reset();
    if (!used)
        return true;
    const int index = AudioDiscover::instance().portAudioIndex(info);
    if (index < 0)
        return false;
    *p = std::make_shared<PaStreamParameters>(parameters(index, channels, info.lowLatency()));
    return true;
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

QString streamName(const std::shared_ptr<AudioDeviceInfoAF>& input, const std::shared_ptr<AudioDeviceInfoAF>& output)
{
    if (output && output->isDevice())
        return output->name();
    if (input && input->isDevice())
        return input->name();
    return QStringLiteral("no device");
}

// Whether a pair of sides in use is on JACK, and whether it mixes JACK
// with another host (which no stream can join).
void hosts(const AudioDeviceInfoAF& in, bool inUsed, const AudioDeviceInfoAF& out, bool outUsed, bool* jack,
           bool* mixed)
{
    const bool inJack = inUsed && in.onJack();
    const bool outJack = outUsed && out.onJack();
    *jack = inJack || outJack;
    *mixed = (inUsed && outUsed && inJack != outJack);
}

} // namespace

// What an open on its own thread hands back.
struct OpenResult
{
    PaStream* stream = nullptr;
    std::shared_ptr<JackStream> jack;
    QString error;
    bool started = false;
};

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
    m_lastError.clear();
    // An open or a close of this object's last stream still going on
    // apart: the device still blocks, and a new stream would only block
    // beside it.
    // An open that went on apart and did open in the end: the device is
    // slow rather than blocked, and this one waits the whole bound.
    const bool lateOpened = m_pendingOpen && m_pendingOpen->isDone() && m_pendingResult && m_pendingResult->started;
    for (std::shared_ptr<Handover>* pending : {&m_pendingOpen, &m_pendingClose}) {
        if (!*pending)
            continue;
        if (!(*pending)->isDone()) {
            m_lastError = pending == &m_pendingOpen
                              ? QStringLiteral("the device's last open has not ended")
                              : QStringLiteral("the device's last close has not ended");
            return false;
        }
        pending->reset();
    }
    m_pendingResult.reset();
    m_inputFormat.channels = std::min<quint64>(m_inputFormat.channels, 2);
    m_outputFormat.channels = std::min<quint64>(m_outputFormat.channels, 2);

    // PortAudio stays up while this stream may run.
    if (!m_discover)
        m_discover = AudioDiscover::shared();
    m_pa = std::make_shared<Pa>(std::move(callback), hasInput(*m_input) ? m_inputFormat.channels : 0,
                                hasOutput(*m_output) ? m_outputFormat.channels : 0, m_cwCore);
    m_pa->setInputGain(m_inputGain);
    m_pa->setOutputGain(m_outputGain);
    if (!startStream(m_afterFailure && !lateOpened ? retryOpenBoundMs : openBoundMs)) {
        m_pa.reset();
        return false;
    }
    m_afterFailure = false;
    if (m_cwCore) {
        m_cwCore->setBufferSize(static_cast<size_t>(m_inputFormat.framesPerBuffer));
        m_cwCore->open();
    }
    m_paused = false;
    m_resumeFailed = false;
    m_open = true;
    return true;
}

bool AudioDevice::startStream(int boundMs)
{
    const bool useIn = hasInput(*m_input);
    const bool useOut = hasOutput(*m_output);
    bool jack = false;
    bool mixed = false;
    hosts(*m_input, useIn, *m_output, useOut, &jack, &mixed);
    if (mixed) {
        qDebug() << openName << "one stream cannot join a JACK device and one of another host";
        m_lastError = QStringLiteral("one stream cannot join a JACK device and one of another host");
        return false;
    }
    const int inChannels = static_cast<int>(m_inputFormat.channels);
    const int outChannels = static_cast<int>(m_outputFormat.channels);
    std::shared_ptr<PaStreamParameters> in;
    std::shared_ptr<PaStreamParameters> out;
    if (!jack && (!portAudioSide(*m_input, useIn, inChannels, &in) ||
                  !portAudioSide(*m_output, useOut, outChannels, &out))) {
        qDebug() << openName << streamName(m_input, m_output) << "is not there now";
        m_lastError = QStringLiteral("the device is not there");
        return false;
    }
    quint64 rate = m_outputFormat.sampleRate;
    if (!useOut && useIn)
        rate = m_inputFormat.sampleRate;
    const unsigned long frames = static_cast<unsigned long>(m_inputFormat.framesPerBuffer);
    const double sampleRate = static_cast<double>(static_cast<int>(rate));

    // A device may block in its open (a file device on a pipe nobody
    // reads, a sound server that hangs): the open runs on a thread of its
    // own and is waited for a bounded time. An open that ends after it
    // closes its stream again.
    const std::shared_ptr<Handover> pending = std::make_shared<Handover>();
    const std::shared_ptr<OpenResult> result = std::make_shared<OpenResult>();
    const QString inClient = m_input->record().deviceName;
    const QString outClient = m_output->record().deviceName;
    if (jack)
        ++Jack::callsUnderWay();
    else
        ++AudioDiscover::callsUnderWay();
    std::thread([pending, result, work = m_pa, in, out, sampleRate, frames, jack, inClient, outClient,
                 inChannels = useIn ? inChannels : 0, outChannels = useOut ? outChannels : 0,
                 discover = m_discover] {
        if (jack) {
            QString error;
            std::unique_ptr<JackStream> stream = JackStream::open(inClient, inChannels, outClient, outChannels,
                                                                  int(sampleRate), frames, work.get(), &error);
            result->started = stream != nullptr;
            result->error = error;
            result->jack = std::move(stream);
            // Abandoned: nobody reads the result, and the stream closes
            // here, before its work goes.
            if (pending->finish())
                result->jack.reset();
            --Jack::callsUnderWay();
            return;
        }
        PaStream* stream = nullptr;
        PaError error =
            Pa_OpenStream(&stream, in.get(), out.get(), sampleRate, frames, paNoFlag, &Pa::PaStreamCallback, work.get());
        bool started = false;
        if (error == paNoError) {
            error = Pa_StartStream(stream);
            started = error == paNoError;
            if (!started)
                Pa_CloseStream(stream);
        }
        result->stream = started ? stream : nullptr;
        result->error = QString::fromUtf8(Pa_GetErrorText(error));
        result->started = started;
        if (pending->finish() && started)
            stopAndClose(stream, true);
        --AudioDiscover::callsUnderWay();
        (void)discover;
    }).detach();
    const QString name = streamName(m_input, m_output);
    if (!pending->waitFor(boundMs)) {
        qWarning("sound stream on %s: the device did not open within %d ms; the open goes on apart and its stream "
                 "is closed when it ends",
                 qUtf8Printable(name), boundMs);
        m_pendingOpen = pending;
        m_pendingResult = result;
        m_afterFailure = true;
        m_lastError = QStringLiteral("the device did not open within %1 ms").arg(boundMs);
        return false;
    }
    if (!result->started) {
        qDebug() << openName << name << result->error;
        m_lastError = result->error;
        return false;
    }
    m_stream = result->stream;
    m_jack = std::move(result->jack);
    if (m_stream)
        m_discover->attach(this);
    return true;
}

bool AudioDevice::stopStream(void* handle, std::shared_ptr<JackStream> jack, bool abort, int boundMs)
{
    PaStream* stream = static_cast<PaStream*>(handle);
    if (!stream && !jack)
        return true;
    // The stop and close run on a thread of their own: a device that blocks
    // (or a server that hangs) holds that thread, not the caller. The
    // thread keeps the block work and PortAudio alive until it ends.
    const std::shared_ptr<Handover> handover = std::make_shared<Handover>();
    if (stream)
        ++AudioDiscover::callsUnderWay();
    const bool onJack = jack != nullptr;
    if (onJack)
        ++Jack::callsUnderWay();
    // The thread holds the only reference to the JACK stream, so that its
    // client closes there, before the work its blocks run on goes.
    std::thread([handover, stream, jack = std::move(jack), onJack, abort, work = m_pa, discover = m_discover]() mutable {
        if (stream) {
            stopAndClose(stream, abort);
            --AudioDiscover::callsUnderWay();
        }
        // The client goes before the work its blocks run on.
        jack.reset();
        if (onJack)
            --Jack::callsUnderWay();
        work.reset();
        handover->finish();
        (void)discover;
    }).detach();
    if (handover->waitFor(boundMs))
        return true;
    qWarning("sound stream on %s: its close did not end within %d ms; the stream is left to end on its own",
             qUtf8Printable(streamName(m_input, m_output)), boundMs);
    m_pendingClose = handover;
    return false;
}

void AudioDevice::close()
{
    if (!m_open)
        return;
    if (m_cwCore)
        m_cwCore->close();
    // A stream that failed is aborted, which ends at once where the device
    // lets it: the caller (the GUI thread, as the failure is noticed) is
    // held only briefly.
    const bool failed = hasFailed();
    if (failed)
        m_afterFailure = true;
    void* stream = m_stream;
    m_stream = nullptr;
    const bool hadStream = stream || m_jack;
    m_open = false;
    m_paused = false;
    m_resumeFailed = false;
    if (m_discover)
        m_discover->detach(this);
    const bool closed = stopStream(stream, std::move(m_jack), failed, failed ? failedCloseBoundMs : closeBoundMs);
    const std::shared_ptr<Pa> pa = std::move(m_pa);
    if (!closed || !hadStream)
        return;
    // The stream's run in one line, for telling a slow block from a sound
    // system that did not call us in time.
    const Pa::Timing t = pa->timing();
    qInfo("sound stream closed: %llu blocks, %llu missed by the sound system, longest block %.2f ms, "
          "longest pause %.2f ms",
          t.blocks, t.missed, double(t.longestBlockUs) / 1000.0, double(t.longestPauseUs) / 1000.0);
}

bool AudioDevice::pauseForReading()
{
    if (!m_open || m_paused || !m_stream)
        return true;
    void* stream = m_stream;
    m_stream = nullptr;
    m_paused = true;
    m_discover->detach(this);
    if (stopStream(stream, nullptr, false, closeBoundMs))
        return true;
    m_resumeFailed = true;
    return false;
}

void AudioDevice::resumeAfterReading()
{
    if (!m_open || !m_paused || m_resumeFailed)
        return;
    if (startStream()) {
        m_paused = false;
        return;
    }
    m_resumeFailed = true;
    qWarning("sound stream on %s: it did not open again after the device list was read again",
             qUtf8Printable(streamName(m_input, m_output)));
}

bool AudioDevice::isOpen() const
{
    return m_open;
}

bool AudioDevice::hasFailed() const
{
    if (!m_open || !m_pa)
        return false;
    if (m_paused)
        return m_resumeFailed;
    if (m_jack) {
        if (m_jack->isDown())
            return true;
    } else if (Pa_IsStreamActive(static_cast<PaStream*>(m_stream)) != 1) {
        return true;
    }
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

namespace {

// The rate a JACK pair runs at (its server's), 0 when the pair cannot run:
// its sides on two hosts, or more channels than ports.
int jackRate(const AudioDeviceInfoAF& in, bool useIn, int inChannels, const AudioDeviceInfoAF& out, bool useOut,
             int outChannels)
{
    bool jack = false;
    bool mixed = false;
    hosts(in, useIn, out, useOut, &jack, &mixed);
    if (!jack || mixed)
        return 0;
    if ((useIn && inChannels > in.maxChannels()) || (useOut && outChannels > out.maxChannels()))
        return 0;
    const int rate = useOut ? out.defaultSampleRate() : in.defaultSampleRate();
    if (useIn && useOut && in.defaultSampleRate() != out.defaultSampleRate())
        return 0;
    return rate;
}

bool onJack(const AudioDeviceInfoAF& in, bool useIn, const AudioDeviceInfoAF& out, bool useOut)
{
    return (useIn && in.onJack()) || (useOut && out.onJack());
}

} // namespace

bool AudioDevice::isFormatSupported(AudioDeviceFormat& inputFormat, std::shared_ptr<AudioDeviceInfo> input,
                                    AudioDeviceFormat& outputFormat, std::shared_ptr<AudioDeviceInfo> output)
{
    const std::shared_ptr<AudioDeviceInfoAF> inInfo = AudioDeviceInfoAF::from(input);
    const std::shared_ptr<AudioDeviceInfoAF> outInfo = AudioDeviceInfoAF::from(output);
    const bool useIn = hasInput(*inInfo);
    const bool useOut = hasOutput(*outInfo);
    if (useIn && useOut && inputFormat.sampleRate != outputFormat.sampleRate) {
        qWarning() << probeName << " input and output sampling rates must be the same";
        return false;
    }
    const int inChannels = static_cast<int>(inputFormat.channels);
    const int outChannels = static_cast<int>(outputFormat.channels);
    const int rate = static_cast<int>(useIn ? inputFormat.sampleRate : outputFormat.sampleRate);
    if (onJack(*inInfo, useIn, *outInfo, useOut)) {
        if (jackRate(*inInfo, useIn, inChannels, *outInfo, useOut, outChannels) != rate) {
            qWarning() << probeName << "not a format the JACK server runs";
            return false;
        }
        return true;
    }
    std::shared_ptr<PaStreamParameters> in;
    std::shared_ptr<PaStreamParameters> out;
    if (!portAudioSide(*inInfo, useIn, inChannels, &in) || !portAudioSide(*outInfo, useOut, outChannels, &out)) {
        qWarning() << probeName << "the device is not there now";
        return false;
    }
    const PaError result = Pa_IsFormatSupported(in.get(), out.get(), (in || out) ? rate : 0);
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
    const bool useIn = hasInput(*inInfo);
    const bool useOut = hasOutput(*outInfo);
    std::vector<int> rates;
    if (onJack(*inInfo, useIn, *outInfo, useOut)) {
        const int rate = jackRate(*inInfo, useIn, inInfo->maxChannels(), *outInfo, useOut, outInfo->maxChannels());
        if (std::find(candidates.begin(), candidates.end(), rate) != candidates.end())
            rates.push_back(rate);
        return rates;
    }
    std::shared_ptr<PaStreamParameters> in;
    std::shared_ptr<PaStreamParameters> out;
    if (!portAudioSide(*inInfo, useIn, inInfo->maxChannels(), &in) ||
        !portAudioSide(*outInfo, useOut, outInfo->maxChannels(), &out) || (!in && !out))
        return rates;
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
