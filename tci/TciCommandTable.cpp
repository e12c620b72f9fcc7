#include "TciCommandTable.h"

#include "TciCommandCw.h"
#include "TciCommandFocus.h"
#include "TciCommandFrequency.h"
#include "TciCommandInfo.h"
#include "TciCommandOffset.h"
#include "TciCommandReceiver.h"
#include "TciCommandRxLevel.h"
#include "TciCommandSpot.h"
#include "TciCommandSwitch.h"
#include "TciCommandTransmit.h"
#include "TciCommandVolume.h"
#include "TciCommandStream.h"
#include "TciParser.h"

#include <memory>

namespace Kestrova {

void createTciCommands(TciParser& parser, TciTrxState& shared, TciTrxState& own, QObject* parent)
{
    // The numbers are the places in the table; the places between them
    // belong to commands of other families.
    TciTrxState& s = shared;
    // The spot commands of the connection hand their requests on together.
    const auto spots = std::make_shared<TciSpotBatch>();
    parser.attach(new TciCommandProtocol(parser, s, parent));        // 1
    parser.attach(new TciCommandDevice(parser, s, parent));          // 2
    parser.attach(new TciCommandRxSmeter(parser, s, parent));        // 3
    parser.attach(new TciCommandReceiveOnly(parser, s, parent));     // 4
    parser.attach(new TciCommandTrxCount(parser, s, parent));        // 5
    parser.attach(new TciCommandChannelCount(parser, s, parent));    // 6
    parser.attach(new TciCommandVfoLimits(parser, s, parent));       // 7
    parser.attach(new TciCommandIfLimits(parser, s, parent));        // 8
    parser.attach(new TciCommandModulationsList(parser, s, parent)); // 9
    parser.attach(new TciCommandStart(parser, s, parent));           // 10
    parser.attach(new TciCommandStop(parser, s, parent));            // 11
    parser.attach(new TciCommandVfo(parser, s, parent));             // 12
    parser.attach(new TciCommandDds(parser, s, parent));             // 13
    parser.attach(new TciCommandIf(parser, s, parent));              // 14
    parser.attach(new TciCommandModulation(parser, s, parent));      // 15
    parser.attach(new TciCommandRxFilter(parser, s, parent));        // 16
    parser.attach(new TciCommandRxEnable(parser, s, parent));        // 17
    parser.attach(new TciCommandRxChannel(parser, s, parent));       // 18
    parser.attach(new TciCommandTxEnable(parser, s, parent));        // 19
    parser.attach(new TciCommandTrx(parser, s, parent));             // 20
    parser.attach(new TciCommandTune(parser, s, parent));            // 21
    parser.attach(new TciCommandIqSampleRate(parser, own, parent));    // 22
    parser.attach(new TciCommandIqStart(parser, own, parent));         // 23
    parser.attach(new TciCommandIqStop(parser, own, parent));          // 24
    parser.attach(new TciCommandAudioSampleRate(parser, own, parent)); // 25
    parser.attach(new TciCommandReady(parser, s, parent));           // 26
    parser.attach(new TciCommandCwMakros(parser, s, parent));        // 27
    parser.attach(new TciCommandCwMakrosStop(parser, s, parent));    // 28
    parser.attach(new TciCommandCwMakrosSpeed(parser, s, parent));   // 29
    parser.attach(new TciCommandCwMakrosDelay(parser, s, parent));   // 30
    parser.attach(new TciCommandSpot(parser, s, parent, spots));            // 31
    parser.attach(new TciCommandSpotDelete(parser, s, parent, spots));      // 32
    parser.attach(new TciCommandRitEnable(parser, s, parent));       // 33
    parser.attach(new TciCommandXitEnable(parser, s, parent));       // 34
    parser.attach(new TciCommandSplitEnable(parser, s, parent));     // 35
    parser.attach(new TciCommandRitOffset(parser, s, parent));       // 36
    parser.attach(new TciCommandXitOffset(parser, s, parent));       // 37
    parser.attach(new TciCommandCwMessage(parser, s, parent));       // 38
    parser.attach(new TciCommandAudioStart(parser, own, parent));      // 39
    parser.attach(new TciCommandAudioStop(parser, own, parent));       // 40
    parser.attach(new TciCommandTxTransfer(parser, s, parent));      // 41
    parser.attach(new TciCommandCwCallsignSend(parser, s, parent));  // 42
    parser.attach(new TciCommandAppFocus(parser, s, parent));        // 43
    parser.attach(new TciCommandSetInFocus(parser, s, parent));      // 44
    parser.attach(new TciCommandSpotClear(parser, s, parent, spots));       // 45
    parser.attach(new TciCommandTxPower(parser, s, parent));         // 46
    parser.attach(new TciCommandTxSwr(parser, s, parent));           // 47
    parser.attach(new TciCommandVolume(parser, s, parent));          // 48
    parser.attach(new TciCommandRxVolume(parser, s, parent));        // 49
    parser.attach(new TciCommandRxBalance(parser, s, parent));       // 50
    parser.attach(new TciCommandSqlEnable(parser, s, parent));       // 51
    parser.attach(new TciCommandSqlLevel(parser, s, parent));        // 52
    parser.attach(new TciCommandDrive(parser, s, parent));           // 53
    parser.attach(new TciCommandTuneDrive(parser, s, parent));       // 54
    parser.attach(new TciCommandCwMakrosSpeedUp(parser, s, parent)); // 55
    parser.attach(new TciCommandCwMakrosSpeedDown(parser, s, parent)); // 56
    parser.attach(new TciCommandMute(parser, s, parent));            // 57
    parser.attach(new TciCommandRxMute(parser, s, parent));          // 58
    parser.attach(new TciCommandClickSpot(parser, s, parent));       // 59
    parser.attach(new TciCommandPultexSwitchRx(parser, s, parent));  // 60
    parser.attach(new TciCommandPultexSwitchChannel(parser, s, parent)); // 61
    parser.attach(new TciCommandCtcssEnable(parser, s, parent));     // 62
    parser.attach(new TciCommandCtcssMode(parser, s, parent));       // 63
    parser.attach(new TciCommandCtcssRxTone(parser, s, parent));     // 64
    parser.attach(new TciCommandCtcssTxTone(parser, s, parent));     // 65
    parser.attach(new TciCommandCtcssLevel(parser, s, parent));      // 66
}

} // namespace Kestrova
