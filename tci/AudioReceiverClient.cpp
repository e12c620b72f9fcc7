/*
 * Announces waiting receiver audio through readyRead(), carrying the stream index, while
 * TciStreamClient does the buffering and conversion.
 */
#include "AudioReceiverClient.h"

namespace {
const TciStreamClient::Shape AudioShape{16384, 600, 600, 4096, 500, true, false, false};
}

AudioReceiverClient::AudioReceiverClient(unsigned long index, QObject* parent)
    : TciStreamClient(index, AudioShape, 44100.0, 48000.0, parent)
{
}

void AudioReceiverClient::passDone()
{
    emit readyRead(static_cast<int>(m_index));
}

void AudioReceiverClient::directWritten(unsigned stored)
{
    // The signal repeats on each call that reports 600 or more, not just on crossing the mark; 599
    // stays silent.
    if (stored >= 600)
        emit readyRead(static_cast<int>(m_index));
}
