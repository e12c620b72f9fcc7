#include "TciCommandTransmit.h"

#include "IqServer.h"
#include "TciCellTable.h"
#include "TciCommandReading.h"
#include "TciCommandSupport.h"

#include <QPoint>

#include <climits>

namespace Kestrova {

using namespace TciSupport;
using namespace TciReading;

namespace {

QString onOff(bool state)
{
    return state ? QStringLiteral("true") : QStringLiteral("false");
}

IqServerAbstract::TxInput sourceOf(const QString& word)
{
    if (word == QLatin1String("mic"))
        return IqServerAbstract::TxInputMic;
    if (word == QLatin1String("vac"))
        return IqServerAbstract::TxInputVac;
    return IqServerAbstract::TxInputDefault;
}

} // namespace

// ---- tx_enable ---------------------------------------------------------------------

TciCommandTxEnable::TciCommandTxEnable(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
    // Into the state on this thread, as rx_enable.
    , m_cells(std::make_unique<TciCellTable>(*this, [this](unsigned int trx, unsigned int, const QVariant& v) {
        m_state.setTxEnable(trx, v.toBool());
    }))
{
    m_connections << connect(&state, &TciTrxState::txEnableChanged, this,
                             [this](uint trx, bool on) { currentStatus(static_cast<int>(trx), on); });
    m_connections << connect(this, &TciCommandTxEnable::txEnableChanged, &state, &TciTrxState::setTxEnable);
}

TciCommandTxEnable::~TciCommandTxEnable()
{
    disconnectAll(m_connections);
    m_cells.reset();
}

bool TciCommandTxEnable::process(QStringList& list)
{
    return takeParts(list, QStringLiteral("tx_enable"), 2, [this](const QStringList& parts) {
        const QStringList args = argsOf(parts);
        unsigned int trx = 0;
        if (args.isEmpty() || args.size() > 2 || !readUInt(args.at(0), &trx))
            return;
        if (args.size() == 1) {
            if (trx <= static_cast<unsigned int>(INT_MAX))
                currentStatus(static_cast<int>(trx));
            return;
        }
        bool on = false;
        // The state ignores a transceiver beyond the count: no cell for it.
        if (readBool(args.at(1), &on) && trxInRange(m_state, trx))
            m_cells->put(trx, 0, on);
    });
}

int TciCommandTxEnable::cellCount() const
{
    return m_cells->count();
}

void TciCommandTxEnable::status()
{
    currentStatus(-1);
}

void TciCommandTxEnable::currentStatus(int trx, bool)
{
    forTrx(m_state, trx, [&](int t) {
        emit message(QStringLiteral("tx_enable:%1,%2;").arg(t).arg(onOff(m_state.txEnable(static_cast<unsigned int>(t)))));
    });
}

// ---- trx and tune --------------------------------------------------------------------

TciCommandTransmitSwitch::TciCommandTransmitSwitch(const QString& word, int maxParts, TciParserAbstract& parser,
                                                   TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
    , m_word(word)
    , m_maxParts(maxParts)
    , m_cells(std::make_unique<TciCellTable>(*this,
          [this](unsigned int trx, unsigned int, const QVariant& v) {
              const QPoint request = v.toPoint();
              apply(trx, request.x() != 0, request.y());
          },
          PeriodMs))
{
}

TciCommandTransmitSwitch::~TciCommandTransmitSwitch()
{
    disconnectAll(m_connections);
}

void TciCommandTransmitSwitch::connectState(void (TciTrxState::*changed)(uint, bool),
                                            void (TciTrxState::*reportChanged)(uint, bool))
{
    m_connections << connect(&m_state, changed, this, [this](uint trx, bool on) {
        if (!on && trx < m_switchedOn.size())
            m_switchedOn.reset(trx);
    });
    m_connections << connect(&m_state, reportChanged, this,
                             [this](uint trx, bool) { currentStatus(static_cast<int>(trx)); });
}

void TciCommandTransmitSwitch::release()
{
    disconnectAll(m_connections);
    m_cells.reset();
    for (unsigned int trx = 0; trx < m_switchedOn.size(); ++trx) {
        if (m_switchedOn.test(trx) && read(trx))
            write(trx, false);
    }
    m_switchedOn.reset();
}

bool TciCommandTransmitSwitch::process(QStringList& list)
{
    return takeParts(list, m_word, m_maxParts, [this](const QStringList& parts) {
        const QStringList args = argsOf(parts);
        unsigned int trx = 0;
        if (args.isEmpty() || !readUInt(args.at(0), &trx))
            return;
        if (args.size() == 1) {
            if (trx <= static_cast<unsigned int>(INT_MAX))
                currentStatus(static_cast<int>(trx));
            return;
        }
        if (args.size() != 2 && !(args.size() == 3 && takesSource()))
            return;
        bool on = false;
        if (!readBool(args.at(1), &on))
            return;
        const int input = on && args.size() == 3 ? sourceOf(args.at(2)) : IqServerAbstract::TxInputDefault;
        // Cells exist for transceivers the radio has, ten at most.
        if (!trxInRange(m_state, trx))
            return;
        m_cells->put(trx, 0, QPoint(on ? 1 : 0, input));
    });
}

void TciCommandTransmitSwitch::status()
{
    currentStatus(-1);
}

void TciCommandTransmitSwitch::currentStatus(int trx)
{
    forTrx(m_state, trx, [&](int t) {
        emit message(
            QStringLiteral("%1:%2,%3;").arg(m_word).arg(t).arg(onOff(reported(static_cast<unsigned int>(t)))));
    });
}

void TciCommandTransmitSwitch::collectPending(std::vector<TciPendingValue>& out) const
{
    std::vector<TciPendingValue> held;
    TciParserCommandAbsract::collectPending(held);
    for (const TciPendingValue& value : held) {
        if (value.table->pending(value.trx, value.channel).toPoint().x() == 0)
            out.push_back(value);
    }
}

int TciCommandTransmitSwitch::cellCount() const
{
    return m_cells ? m_cells->count() : 0;
}

TciCommandTrx::TciCommandTrx(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciCommandTransmitSwitch(QStringLiteral("trx"), 3, parser, state, parent)
{
    connectState(&TciTrxState::trxChanged, &TciTrxState::trxReportChanged);
}

TciCommandTrx::~TciCommandTrx()
{
    release();
}

namespace {

// Whether transceiver trx can key at all: the radio runs and the receiver is
// switched on (a second receiver that is off has no transmitter either).
bool canKey(TciTrxState& state, unsigned int trx)
{
    return state.isStart() && state.rxEnable(trx);
}

} // namespace

void TciCommandTrx::apply(unsigned int trx, bool on, int input)
{
    if (trx >= m_state.trxCount() || m_state.receiveOnly())
        return;
    bool applied = false;
    if (on && !canKey(m_state, trx)) {
        // Nothing keys: the asker learns that it stays on receive.
    } else if (!on) {
        // The state resets the transmit source itself.
        applied = m_state.setTrx(trx, false);
    } else if (!m_state.trx(trx)) {
        const QString mode = m_state.modulation(trx);
        if (mode != QLatin1String("wfm") && mode != QLatin1String("drm")) {
            // The source is in place before the transmitter starts; a switch
            // that another caller won meanwhile gets it back as it was.
            IqServer* iq = IqServer::instance();
            const IqServerAbstract::TxInput oldInput = iq->txInput();
            const bool oldFlag = iq->tciTrx();
            iq->setTxInput(static_cast<IqServerAbstract::TxInput>(input));
            iq->setTciTrx(true);
            applied = m_state.setTrx(trx, true);
            if (!applied) {
                iq->setTxInput(oldInput);
                iq->setTciTrx(oldFlag);
            }
        }
    }
    if (applied) {
        if (trx < m_switchedOn.size())
            m_switchedOn.set(trx, on);
    } else {
        // Refused or repeated: the asker learns the actual state.
        currentStatus(static_cast<int>(trx));
    }
}

bool TciCommandTrx::read(unsigned int trx)
{
    return m_state.trx(trx);
}

bool TciCommandTrx::write(unsigned int trx, bool on)
{
    return m_state.setTrx(trx, on);
}

bool TciCommandTrx::reported(unsigned int trx)
{
    return m_state.trxReported(trx);
}

TciCommandTune::TciCommandTune(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciCommandTransmitSwitch(QStringLiteral("tune"), 2, parser, state, parent)
{
    connectState(&TciTrxState::tuneChanged, &TciTrxState::tuneReportChanged);
}

TciCommandTune::~TciCommandTune()
{
    release();
}

void TciCommandTune::apply(unsigned int trx, bool on, int)
{
    if (m_state.receiveOnly())
        return;
    if ((!on || canKey(m_state, trx)) && m_state.setTune(trx, on)) {
        if (trx < m_switchedOn.size())
            m_switchedOn.set(trx, on);
    } else {
        currentStatus(static_cast<int>(trx));
    }
}

bool TciCommandTune::read(unsigned int trx)
{
    return m_state.tune(trx);
}

bool TciCommandTune::write(unsigned int trx, bool on)
{
    return m_state.setTune(trx, on);
}

bool TciCommandTune::reported(unsigned int trx)
{
    return m_state.tuneReported(trx);
}

// ---- drive and tune_drive ------------------------------------------------------------

TciCommandDriveLevel::TciCommandDriveLevel(const QString& word, TciParserAbstract& parser, TciTrxState& state,
                                           QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
    , m_word(word)
{
}

TciCommandDriveLevel::~TciCommandDriveLevel()
{
    disconnectAll(m_connections);
    m_cell.reset();
}

void TciCommandDriveLevel::connectState(void (TciTrxState::*changed)(int), void (TciTrxState::*setter)(int))
{
    m_cell = std::make_unique<TciCellTable>(*this,
        [this, setter](unsigned int, unsigned int, const QVariant& v) { (m_state.*setter)(v.toInt()); }, 100);
    m_connections << connect(&m_state, changed, this, [this](int) { status(); });
}

bool TciCommandDriveLevel::process(QStringList& list)
{
    return takeParts(list, m_word, 2, [this](const QStringList& parts) {
        if (parts.size() == 1) {
            status();
            return;
        }
        // The level alone; text that is not a number changes nothing.
        int value = 0;
        if (readInt(parts.at(1), &value))
            m_cell->put(0, 0, value);
    });
}

void TciCommandDriveLevel::status()
{
    emit message(QStringLiteral("%1:%2;").arg(m_word).arg(level()));
}

TciCommandDrive::TciCommandDrive(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciCommandDriveLevel(QStringLiteral("drive"), parser, state, parent)
{
    connectState(&TciTrxState::driveChanged, &TciTrxState::setDrive);
}

int TciCommandDrive::level() const
{
    return m_state.drive();
}

TciCommandTuneDrive::TciCommandTuneDrive(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciCommandDriveLevel(QStringLiteral("tune_drive"), parser, state, parent)
{
    connectState(&TciTrxState::tuneDriveChanged, &TciTrxState::setTuneDrive);
}

int TciCommandTuneDrive::level() const
{
    return m_state.tuneDrive();
}

// ---- reports ---------------------------------------------------------------------------

TciCommandTxPower::TciCommandTxPower(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
{
    m_notify = connect(&state, &TciTrxState::txPower, this, [this](float) {
        emit message(QStringLiteral("tx_power:%1;").arg(static_cast<double>(m_state.getTxPower()), 0, 'f', 1));
    });
}

TciCommandTxPower::~TciCommandTxPower()
{
    disconnect(m_notify);
}

TciCommandTxSwr::TciCommandTxSwr(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
{
    m_notify = connect(&state, &TciTrxState::txSwr, this, [this](float) {
        emit message(QStringLiteral("tx_swr:%1;").arg(static_cast<double>(m_state.getTxSwr()), 0, 'f', 1));
    });
}

TciCommandTxSwr::~TciCommandTxSwr()
{
    disconnect(m_notify);
}

TciCommandTxTransfer::TciCommandTxTransfer(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
{
    m_notify = connect(&state, &TciTrxState::txTransfer, this, &TciCommandTxTransfer::send);
}

TciCommandTxTransfer::~TciCommandTxTransfer()
{
    disconnect(m_notify);
}

void TciCommandTxTransfer::send(unsigned int trx, bool state)
{
    emit message(QStringLiteral("tx_footswitch:%1,%2;").arg(trx).arg(onOff(state)));
}

} // namespace Kestrova
