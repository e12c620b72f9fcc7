#pragma once

#include <QtGlobal>

// The command codes of the radio's command channel: the code field of the
// command header (CommandHeader::command, 16 bits on the wire). A reply
// repeats its request's code. The application firmware (target 0x01) and
// the boot loader (target 0x00) have code sets of their own that overlap in
// value, so a code means something only together with its target.
namespace kalyx2::code {

// Application firmware, target 0x01.
inline constexpr quint16 start = 0x01;                 // start the stream; payload: the start block
inline constexpr quint16 stop = 0x02;                  // stop the stream
inline constexpr quint16 audioOff = 0x04;              // word: 1 mutes the radio's own audio output
inline constexpr quint16 preamp = 0x05;                // word: preamp step, bit 7 VHF LNA
inline constexpr quint16 transmit = 0x06;              // word: 1 transmit, 0 receive
inline constexpr quint16 extCtrl = 0x07;               // external control line table
inline constexpr quint16 rxFrequency = 0x08;           // argument = receiver index; 0.1 Hz units
inline constexpr quint16 txFrequency = 0x09;           // 0.1 Hz units
inline constexpr quint16 writeAdminCalibration = 0x0D; // 468-byte calibration block
inline constexpr quint16 readAdminCalibration = 0x0E;
inline constexpr quint16 writeUserCalibration = 0x0F;
inline constexpr quint16 readUserCalibration = 0x10;
inline constexpr quint16 setAddress = 0x12;            // new IPv4 address, command and stream port
inline constexpr quint16 antennaSwitch = 0x15;         // word: antenna switch position
inline constexpr quint16 drive = 0x17;                 // word: drive 0..255
inline constexpr quint16 monitor = 0x18;               // word: 1 monitor on
inline constexpr quint16 monitorLevel = 0x19;          // word: monitor level 0..255
inline constexpr quint16 information = 0x1A;           // reply carries the 32-byte information block
inline constexpr quint16 wideFilter = 0x1B;            // word: 1 wide receive filter
inline constexpr quint16 goToBoot = 0x1C;              // switch to the boot loader
inline constexpr quint16 reference = 0x1D;             // word: 1 external reference clock
inline constexpr quint16 adcDac = 0x1E;                // word: ADC input and DAC output bits
inline constexpr quint16 adcMode = 0x1F;               // word: dither, random, PGA, bypass; empty: read
inline constexpr quint16 cwParameters = 0x20;          // thirteen words of keyer settings
inline constexpr quint16 microphone = 0x21;            // word: microphone input 0 or 1
inline constexpr quint16 bandScope = 0x22;             // enable, decimation, centre frequency
inline constexpr quint16 keyer = 0x23;                 // word: dash, dot and key-down bits
inline constexpr quint16 pa = 0x24;                    // word: 1 power amplifier on
inline constexpr quint16 voxEnable = 0x26;             // word: 1 VOX on
inline constexpr quint16 voxThreshold = 0x27;          // four linear 31-bit amplitudes
inline constexpr quint16 thermostat = 0x28;            // stop and start temperatures, enable

// Boot loader, target 0x00.
namespace boot {
inline constexpr quint16 erase = 0x01;
inline constexpr quint16 writeFlash = 0x02;   // 1024-byte block, argument = flash offset
inline constexpr quint16 writeAt45d = 0x03;   // 1056-byte page
inline constexpr quint16 readRevision = 0x04; // reply carries the 16-bit revision
inline constexpr quint16 readSerial = 0x05;   // also the probe: only the boot loader answers it
inline constexpr quint16 quit = 0x06;         // back to the application firmware
} // namespace boot

} // namespace kalyx2::code
