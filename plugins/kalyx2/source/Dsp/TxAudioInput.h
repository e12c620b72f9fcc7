#pragma once

#include <cstdint>

namespace kalyx2 {

// Where the transmit audio of a block comes from (32-bit, the engine's
// source numbers).
enum TxAudioInput : std::uint32_t {
    TxRadioMic = 0,   // the radio's microphone: the samples of the transmit request
    TxPcMic = 1,      // the PC microphone
    TxVoice = 2,      // the voice message of the transmitting transceiver
    TxVac = 3,        // the virtual audio cable of the transmitting receiver
    TxAudioServer = 4 // the host's audio server (TCI clients)
};

} // namespace kalyx2
