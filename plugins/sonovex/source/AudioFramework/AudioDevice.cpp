#include "AudioDevice.h"

#include "AudioDeviceInfoAF.h"
#include "AudioDiscover.h"
#include "CwCoreAbstract.h"
#include "Pa.h"

#include <QtDebug>

#include <portaudio.h>

#include <algorithm>
#include <cmath>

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

    PaStream* stream = nullptr;
    PaError error = Pa_OpenStream(&stream, in.get(), out.get(), static_cast<double>(static_cast<int>(rate)), frames,
                                  paNoFlag, &Pa::PaStreamCallback, pa.get());
    if (error != paNoError) {
        qDebug() << openName << Pa_GetErrorText(error);
        return false;
    }
    error = Pa_StartStream(stream);
    if (error != paNoError) {
        qDebug() << openName << Pa_GetErrorText(error);
        Pa_CloseStream(stream);
        return false;
    }
    if (m_cwCore) {
        m_cwCore->setBufferSize(static_cast<size_t>(m_inputFormat.framesPerBuffer));
        m_cwCore->open();
    }
    m_stream = stream;
    m_inputParameters = std::move(in);
    m_outputParameters = std::move(out);
    m_pa = std::move(pa);
    m_open = true;
    return true;
}

void AudioDevice::close()
{
    if (!m_open)
        return;
    if (m_cwCore)
        m_cwCore->close();
    PaError error = Pa_StopStream(m_stream);
    if (error != paNoError)
        qDebug() << closeName << Pa_GetErrorText(error);
    error = Pa_CloseStream(m_stream);
    if (error != paNoError)
        qDebug() << closeName << Pa_GetErrorText(error);
    // The stream's run in one line, for telling a slow block from a sound
    // system that did not call us in time.
    const Pa::Timing t = m_pa->timing();
    qInfo("sound stream closed: %llu blocks, %llu missed by the sound system, longest block %.2f ms, "
          "longest pause %.2f ms",
          t.blocks, t.missed, double(t.longestBlockUs) / 1000.0, double(t.longestPauseUs) / 1000.0);
    m_stream = nullptr;
    m_inputParameters.reset();
    m_outputParameters.reset();
    m_pa.reset();
    m_open = false;
}

bool AudioDevice::isOpen() const
{
    return m_open;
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
