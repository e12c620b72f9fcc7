#include "TciCommandTable.h"

#include "TciCommandFrequency.h"
#include "TciCommandInfo.h"
#include "TciCommandReceiver.h"
#include "TciCommandRxLevel.h"
#include "TciCommandStream.h"
#include "TciParser.h"

namespace Kestrova {

void createTciCommands(TciParser& parser, TciTrxState& shared, TciTrxState& own, QObject* parent)
{
    // The numbers are the places in the table; the places between them
    // belong to commands of other families.
    TciTrxState& s = shared;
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
    parser.attach(new TciCommandIqSampleRate(parser, own, parent));    // 22
    parser.attach(new TciCommandIqStart(parser, own, parent));         // 23
    parser.attach(new TciCommandIqStop(parser, own, parent));          // 24
    parser.attach(new TciCommandAudioSampleRate(parser, own, parent)); // 25
    parser.attach(new TciCommandReady(parser, s, parent));           // 26
    parser.attach(new TciCommandAudioStart(parser, own, parent));      // 39
    parser.attach(new TciCommandAudioStop(parser, own, parent));       // 40
    parser.attach(new TciCommandRxVolume(parser, s, parent));        // 49
    parser.attach(new TciCommandRxBalance(parser, s, parent));       // 50
}

} // namespace Kestrova
