/*
 * Announces waiting IQ samples through readyRead(), carrying the channel index; buffering and
 * conversion are left to TciStreamClient.
 */
#include "IQReceiverChannelClient.h"

namespace {
const TciStreamClient::Shape IqShape{65536, 400, 400, 4096, 800, false, false, true};
}

IQReceiverChannelClient::IQReceiverChannelClient(unsigned long index, QObject* parent)
    : TciStreamClient(index, IqShape, 44100.0, 48000.0, parent)
{
}

void IQReceiverChannelClient::passDone()
{
    emit readyRead(static_cast<int>(m_index));
}

void IQReceiverChannelClient::directWritten(unsigned stored)
{
    // Repeats on each call that reports at least 600, so a slow reader is told again.
    if (stored >= 600)
        emit readyRead(static_cast<int>(m_index));
}
