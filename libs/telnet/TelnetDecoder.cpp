/*
 * Runs a byte-at-a-time state machine that strips Telnet commands from received data and queues
 * refusals for the caller to send. The state and the refused options live in members, so one
 * decoder serves one connection, fed in order, with reset() before the next.
 */
#include "TelnetDecoder.h"

#include "TelnetCodes.h"

using namespace TelnetCode;

QByteArray TelnetDecoder::decode(const char* data, int size, QByteArray& replies)
{
    QByteArray text;
    // No input byte yields more than one output byte, so this reservation suffices.
    text.reserve(size);
    for (int i = 0; i < size; ++i) {
        const auto byte = static_cast<std::uint8_t>(data[i]);
        switch (m_state) {
        case State::Data:
        // The CR is already in the text; this state only lets a NUL right after it be dropped,
        // while CR LF passes whole.
        case State::DataCr:
            if (byte == IAC) {
                m_state = State::Command;
            } else if (byte == NUL && m_state == State::DataCr) {
                m_state = State::Data;
            } else {
                text.append(char(byte));
                m_state = byte == CR ? State::DataCr : State::Data;
            }
            break;
        case State::Command:
            m_state = State::Data;
            if (byte == IAC) {
                text.append(char(IAC));
            } else if (byte >= WILL) {
                // IAC was taken above, so the byte is 251 to 254 here.
                m_verb = byte;
                m_state = State::Option;
            } else if (byte == SB) {
                m_state = State::Sub;
            }
            // NOP, DM, GA and the rest carry nothing for a line client.
            break;
        case State::Option:
            m_state = State::Data;
            if (m_verb == WILL || m_verb == DO) {
                std::bitset<256>& refused = m_verb == WILL ? m_refusedWill : m_refusedDo;
                // A first WILL 1 (255 251 1) queues 255 254 1; a second queues nothing.
                if (!refused.test(byte)) {
                    refused.set(byte);
                    const char answer[3] = {char(IAC), char(m_verb == WILL ? DONT : WONT), char(byte)};
                    replies.append(answer, 3);
                }
            }
            break;
        case State::Sub:
            if (byte == IAC)
                m_state = State::SubCommand;
            break;
        case State::SubCommand:
            // IAC SE ends it; IAC IAC is an escaped 255 within it; anything
            // else after IAC is a peer that forgot its SE: keep skipping.
            m_state = byte == SE ? State::Data : State::Sub;
            break;
        }
    }
    return text;
}

void TelnetDecoder::reset()
{
    m_state = State::Data;
    m_verb = 0;
    // Bits left set would leave the same requests from the next peer unanswered.
    m_refusedWill.reset();
    m_refusedDo.reset();
}
