#pragma once

#include <cstdint>

// The Telnet command bytes (RFC 854) and the one option this client names
// itself (LOGOUT, RFC 727). Everything that reads or writes Telnet takes the
// codes from here.
namespace TelnetCode {

constexpr std::uint8_t SE = 240;   // end of subnegotiation
constexpr std::uint8_t NOP = 241;  // no operation
constexpr std::uint8_t DM = 242;   // data mark
constexpr std::uint8_t GA = 249;   // go ahead
constexpr std::uint8_t SB = 250;   // start of subnegotiation
constexpr std::uint8_t WILL = 251;
constexpr std::uint8_t WONT = 252;
constexpr std::uint8_t DO = 253;
constexpr std::uint8_t DONT = 254;
constexpr std::uint8_t IAC = 255;  // interpret as command

constexpr std::uint8_t OptionLogout = 18;

constexpr std::uint8_t CR = 13;
constexpr std::uint8_t LF = 10;
constexpr std::uint8_t NUL = 0;

} // namespace TelnetCode
