#pragma once

#include <QByteArray>

#include <bitset>
#include <cstdint>

// The receive side of the Telnet command layer: bytes as they come from the
// peer, in pieces of any size, are split into plain data and the answers the
// peer is owed. Every option is refused: WILL x is answered with DONT x and
// DO x with WONT x, once per option and direction on a connection: the
// option stays off, so a repeated request asks for nothing new and gets no
// answer (a peer that repeats a request without reading would otherwise be
// owed an answer for each). WONT and DONT ask for the state every option is
// already in, so they are not acknowledged (RFC 854 forbids it, it would
// start a loop with a peer that does the same). IAC IAC is one data byte 255;
// subnegotiations (IAC SB ... IAC SE) and the other commands are dropped;
// CR NUL is a bare CR. A command split across two pieces is completed by the
// next one. No Qt event loop, no socket: the owner feeds it.
class TelnetDecoder
{
public:
    // Decodes one piece: the plain data is returned, the answers are
    // appended to `replies` (the owner writes them to the peer).
    QByteArray decode(const char* data, int size, QByteArray& replies);
    QByteArray decode(const QByteArray& data, QByteArray& replies)
    {
        return decode(data.constData(), data.size(), replies);
    }

    // Forgets a command half received and the refusals sent (a new
    // connection starts clean).
    void reset();

private:
    enum class State : std::uint8_t {
        Data,        // plain text
        DataCr,      // plain text, the last byte was CR
        Command,     // after IAC
        Option,      // after IAC WILL/WONT/DO/DONT, the option byte is next
        Sub,         // inside IAC SB ...
        SubCommand,  // IAC inside a subnegotiation
    };

    State m_state = State::Data;
    std::uint8_t m_verb = 0;
    // The options whose WILL (DONT sent) or DO (WONT sent) was refused.
    std::bitset<256> m_refusedWill;
    std::bitset<256> m_refusedDo;
};
