#pragma once

class QObject;

namespace Kestrova {

class TciParser;
class TciTrxState;

// Builds a connection's commands in the order of the command table, which is
// the parser's dispatch order and the order of the status dump, each attached
// to parser and a child of parent. Commands on the shared state get shared,
// the connection's own stream commands get own.
void createTciCommands(TciParser& parser, TciTrxState& shared, TciTrxState& own, QObject* parent);

} // namespace Kestrova
