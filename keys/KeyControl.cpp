#include "KeyControl.h"

#include "KeyControlEvent.h"
#include "KeyControlItem.h"
#include "KnobControl.h"
#include "SenderKeyToSystem.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QSettings>
#include <QTimerEvent>

#include <algorithm>
#include <functional>

static_assert(KeyControl::KeyPlay == 47 && KeyControl::KeyRec == 48 && KeyControl::KeyStep == 61
                  && KeyControl::KeyZoomSub == 63 && KeyControl::KeyBand160M == 64,
              "function numbers as the panel's key ids use them");

// The press timer of one key function. A key-down starts the long period;
// the first tick ends the press as a long one (the zoom keys instead go on
// ticking: at 800, 1600 and 2400 ms, then every 200 ms until key-up). The
// periods are kept to the millisecond, not to Qt's default 5 %.
class KeyControl::Item : public QObject
{
public:
    Item(int function, bool autoRepeat, std::function<void(int)> onTick)
        : m_function(function), m_autoRepeat(autoRepeat), m_onTick(std::move(onTick))
    {
    }

    void press()
    {
        m_ticks = 0;
        m_pressed = true;
        m_clock.restart();
        m_timer.start(LongPressMs, Qt::PreciseTimer, this);
    }

    // The press kind the key-up ends: -1 when the key is not down (its long
    // action already ran, or there was no key-down).
    int release()
    {
        if (!m_pressed)
            return -1;
        stop();
        return m_clock.elapsed() > LongPressMs ? LongPress : ShortPress;
    }

    bool pressed() const { return m_pressed; }
    qint64 heldMs() const { return m_clock.isValid() ? m_clock.elapsed() : 0; }
    void stop()
    {
        m_timer.stop();
        m_pressed = false;
    }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        if (event->timerId() != m_timer.timerId()) {
            QObject::timerEvent(event);
            return;
        }
        if (m_autoRepeat) {
            const int c = m_ticks;
            if (c < 3) {
                m_ticks = c + 2;
            } else {
                m_ticks = c + 1;
                m_timer.start(RepeatMs, Qt::PreciseTimer, this);
            }
        } else {
            stop();
        }
        m_onTick(m_function);
    }

private:
    const int m_function;
    const bool m_autoRepeat;
    const std::function<void(int)> m_onTick;
    bool m_pressed = false;
    int m_ticks = 0;
    QElapsedTimer m_clock;
    QBasicTimer m_timer;
};

namespace {

// Ranges of key ids that are key-down / key-up pairs of consecutive
// functions: the first id is the key-down of `function`, the next its
// key-up, and so on.
struct PairRange
{
    int firstId;
    int lastId;
    int function;
};
constexpr PairRange kPairs[] = {
    {2002, 2057, KeyControl::KeyTune},   {2058, 2081, KeyControl::KeyBand160M}, {2104, 2105, KeyControl::KeyRec},
    {2106, 2107, KeyControl::KeyPlay},   {2108, 2119, KeyControl::KeyMemIn},    {2120, 2131, KeyControl::KeyNr},
    {2132, 2143, KeyControl::KeySubRx},  {2158, 2165, KeyControl::KeyMic},      {2166, 2169, KeyControl::KeyRxEq},
    {2170, 2179, KeyControl::KeyIq},     {2180, 2181, KeyControl::KeyShiftWf},  {2182, 2185, KeyControl::KeyRit},
};

// Keyboard keys a panel hands to the desktop: the first id presses
// `key`, the next releases it.
struct DesktopKey
{
    int downId;
    Qt::Key key;
};
constexpr DesktopKey kDesktopKeys[] = {
    {2082, Qt::Key_0},      {2084, Qt::Key_1},      {2086, Qt::Key_2},         {2088, Qt::Key_3},
    {2090, Qt::Key_4},      {2092, Qt::Key_5},      {2094, Qt::Key_6},         {2096, Qt::Key_7},
    {2098, Qt::Key_8},      {2100, Qt::Key_9},      {2102, Qt::Key_Comma},     {2144, Qt::Key_Escape},
    {2146, Qt::Key_Delete}, {2148, Qt::Key_Backspace},
};

// The desktop key sender is made when this unit is loaded (every program
// and plug-in that carries it has its own) and deleted at exit; it opens
// nothing until its first key.
const std::unique_ptr<SenderKeyToSystem> sysKey(SenderKeyToSystem::instance());

} // namespace

KeyControl* KeyControl::s_live = nullptr;

KeyControl* KeyControl::instance()
{
    static KeyControl INSTANCE;
    return &INSTANCE;
}

KeyControl::KeyControl()
{
    for (int f = 0; f < FunctionCount; ++f) {
        const bool repeat = f == KeyZoomAdd || f == KeyZoomSub;
        m_items[size_t(f)] = std::make_unique<Item>(f, repeat, [this](int function) { longFunction(function); });
    }
    s_live = this;
}

KeyControl::~KeyControl()
{
    s_live = nullptr;
}

void KeyControl::addControlItem(KeyControlItem* item)
{
    if (item)
        m_receivers.push_back(item);
}

void KeyControl::removeControlItem(KeyControlItem* item)
{
    m_receivers.erase(std::remove(m_receivers.begin(), m_receivers.end(), item), m_receivers.end());
}

void KeyControl::forgetItem(KeyControlItem* item)
{
    if (s_live)
        s_live->removeControlItem(item);
}

template <typename Call>
void KeyControl::toReceivers(Call call)
{
    const std::vector<KeyControlItem*> receivers = m_receivers;
    for (KeyControlItem* r : receivers)
        if (std::find(m_receivers.begin(), m_receivers.end(), r) != m_receivers.end())
            call(*r);
}

bool KeyControl::rit(unsigned int trx) const
{
    return trx < Transceivers && m_rit[trx];
}

bool KeyControl::xit(unsigned int trx) const
{
    return trx < Transceivers && m_xit[trx];
}

void KeyControl::setShift(bool enable)
{
    if (enable == m_shift)
        return;
    m_shift = enable;
    emit shiftChanged();
}

void KeyControl::setRit(unsigned int trx, bool state)
{
    if (trx >= Transceivers || m_rit[trx] == state)
        return;
    m_rit[trx] = state;
    emit ritChanged();
}

void KeyControl::setXit(unsigned int trx, bool state)
{
    if (trx >= Transceivers || m_xit[trx] == state)
        return;
    m_xit[trx] = state;
    emit xitChanged();
}

void KeyControl::setRit(bool state)
{
    setRit(currentTrx(), state);
}

void KeyControl::setXit(bool state)
{
    setXit(currentTrx(), state);
}

void KeyControl::setRx2Enable(bool enable)
{
    if (enable == m_rx2Enable)
        return;
    m_rx2Enable = enable;
    emit rx2EnableChanged();
    emit rx2EnableChanged(enable);
}

void KeyControl::setShutDown()
{
    emit shutDown();
}

void KeyControl::setRx2Tune(bool tune)
{
    if (tune && !m_rx2Enable)
        return;
    m_rx2Tune = tune;
    announceTransceiver();
}

void KeyControl::announceTransceiver()
{
    emit rx2TuneChanged();
    emit swapABChanged();
    emit ritChanged();
    emit xitChanged();
}

void KeyControl::setSwapAB(bool swap)
{
    bool& flag = m_swapAB[currentTrx()];
    if (swap == flag)
        return;
    flag = swap;
    emit swapABChanged();
}

void KeyControl::update()
{
    emit shiftChanged();
    emit rx2EnableChanged();
    emit rx2TuneChanged();
    emit swapABChanged();
    emit swapDIChanged();
    emit ritChanged();
    emit xitChanged();
}

void KeyControl::switchPlay(int trx)
{
    emit playChanged(quint32(trx));
}

void KeyControl::switchPlayTx(int trx)
{
    emit playTxChanged(quint32(trx));
}

void KeyControl::switchRec(int trx)
{
    emit recChanged(quint32(trx));
}

void KeyControl::setSwapDI(bool swap)
{
    if (swap == m_swapDI)
        return;
    m_swapDI = swap;
    emit swapDIChanged();
}

void KeyControl::writeSettings(QSettings* settings) const
{
    if (!settings)
        return;
    settings->beginGroup(QStringLiteral("KeyControl"));
    settings->setValue(QStringLiteral("DI"), m_swapDI);
    settings->endGroup();
}

void KeyControl::readSettings(QSettings* settings)
{
    if (!settings)
        return;
    settings->beginGroup(QStringLiteral("KeyControl"));
    const bool swap = settings->value(QStringLiteral("DI"), false).toBool();
    settings->endGroup();
    setSwapDI(swap);
}

// After the receivers toggled RIT (XIT), the first one tells what it is now.
void KeyControl::readBackRit(unsigned int trx)
{
    if (m_receivers.empty())
        return;
    setRit(trx, m_receivers.front()->getRitEnable(int(trx)));
}

void KeyControl::readBackXit(unsigned int trx)
{
    if (m_receivers.empty())
        return;
    setXit(trx, m_receivers.front()->getXitEnable(int(trx)));
}

void KeyControl::execute(int function, int timeType)
{
    if (function < 0 || function >= FunctionCount || (timeType != ShortPress && timeType != LongPress))
        return;
    const bool shortPress = timeType == ShortPress;
    const quint32 trx = currentTrx();
    const int t = int(trx);
    using R = KeyControlItem;
    // One operation on every receiver: the short one, or the long one.
    const auto each = [this](auto&& call) { toReceivers(call); };
    const auto pick = [&](auto&& onShort, auto&& onLong) {
        if (shortPress)
            each(onShort);
        else
            each(onLong);
    };

    if (function >= KeyCustom1 && function <= KeyCustom21) {
        const int key = function - KeyCustom1;
        const auto custom = R::CustomFunction(shortPress ? key : key + R::LongCustomFunction);
        each([custom](R& r) { r.executeFunction(custom); });
        return;
    }
    if (function >= KeyBand160M && function <= KeyBand2M) {
        const auto band = R::BandID(function - KeyBand160M);
        each([t, band](R& r) { r.switchBand(t, band); });
        return;
    }
    switch (function) {
    case KeyRxEq:
        pick([t](R& r) { r.enableRxEqChanged(t); }, [](R& r) { r.showRxEqChanged(); });
        break;
    case KeyTxEq:
        pick([t](R& r) { r.enableTxEqChanged(t); }, [](R& r) { r.showTxEqChanged(); });
        break;
    case KeyShiftWf:
        if (shortPress)
            each([](R& r) { r.switchWF(); });
        else
            setShift(!m_shift);
        break;
    case KeyMox:
        each([t](R& r) { r.switchMox(t); });
        break;
    case KeyTune:
        pick([t](R& r) { r.switchTune(t); }, [](R& r) { r.showTunerOptChanged(); });
        break;
    case KeyMute:
        pick([](R& r) { r.switchMute(); }, [](R& r) { r.showMixerChanged(); });
        break;
    case KeyMon:
        each([](R& r) { r.switchMon(); });
        break;
    case KeyAgc:
        pick([t](R& r) { r.switchAgc(t); }, [t](R& r) { r.switchOffAgc(t); });
        break;
    case KeyAtt:
        pick([](R& r) { r.switchAtt(); }, [](R& r) { r.switchVhfLna(); });
        break;
    case KeyPa:
        pick([](R& r) { r.switchPa(); }, [](R& r) { r.showTransmitterChanged(); });
        break;
    case KeyAnt:
        pick([](R& r) { r.switchAnt(); }, [](R& r) { r.showReceiverChanged(); });
        break;
    case KeyNr:
        pick([t](R& r) { r.switchNr(t); }, [](R& r) { r.showDspOptChanged(); });
        break;
    case KeyNb1:
        pick([t](R& r) { r.switchNb1(t); }, [](R& r) { r.showDspOptChanged(); });
        break;
    case KeyNb2:
        pick([t](R& r) { r.switchNb2(t); }, [](R& r) { r.showDspOptChanged(); });
        break;
    case KeyAnf:
        pick([t](R& r) { r.switchAnf(t); }, [](R& r) { r.showDspOptChanged(); });
        break;
    case KeyTnf:
        pick([t](R& r) { r.switchTnf(t); }, [](R& r) { r.showDspOptChanged(); });
        break;
    case KeyBin:
        pick([t](R& r) { r.switchBin(t); }, [](R& r) { r.showDspOptChanged(); });
        break;
    case KeyRit:
        if (shortPress) {
            each([t](R& r) { r.switchRit(t); });
            readBackRit(trx);
        } else {
            each([t](R& r) { r.resetRit(t); });
        }
        break;
    case KeyXit:
        if (shortPress) {
            each([t](R& r) { r.switchXit(t); });
            readBackXit(trx);
        } else {
            each([t](R& r) { r.resetXit(t); });
        }
        break;
    case KeyLock:
        if (shortPress)
            each([t](R& r) { r.switchLock(t); });
        break;
    case KeySubRx:
        if (shortPress)
            each([t](R& r) { r.switchSubRx(t); });
        break;
    case KeyAtoB:
        if (shortPress)
            each([t](R& r) { r.switchAtoB(t); });
        break;
    case KeyBtoA:
        if (shortPress)
            each([t](R& r) { r.switchBtoA(t); });
        break;
    case KeyAswapB:
        if (shortPress)
            each([t](R& r) { r.switchAswapB(t); });
        break;
    case KeyTxB:
        each([t](R& r) { r.switchTxB(t); });
        break;
    case KeySplit:
        if (shortPress)
            each([t](R& r) { r.switchSplit(t); });
        break;
    case KeyPlay:
        if (shortPress)
            emit playTxChanged(trx);
        else
            emit playChanged(trx);
        break;
    case KeyRec:
        emit recChanged(trx);
        break;
    case KeyMemIn:
        pick([](R& r) { r.switchMemIn(); }, [](R& r) { r.showMemoryOptChanged(); });
        break;
    case KeyMemRead:
        pick([](R& r) { r.switchMemRead(); }, [](R& r) { r.showMemoryOptChanged(); });
        break;
    case KeyModDown:
        pick([t](R& r) { r.switchModDown(t); }, [](R& r) { r.showModulationOptChanged(); });
        break;
    case KeyModUp:
        pick([t](R& r) { r.switchModUp(t); }, [](R& r) { r.showModulationOptChanged(); });
        break;
    case KeyFilterDown:
        each([t](R& r) { r.switchFilterDown(t); });
        break;
    case KeyFilterUp:
        each([t](R& r) { r.switchFilterUp(t); });
        break;
    case KeyMic:
        pick([](R& r) { r.switchMic(); }, [](R& r) { r.showMicCwOptChanged(); });
        break;
    case KeyCmp:
        pick([t](R& r) { r.switchCmp(t); }, [](R& r) { r.showVoxCmpOptChanged(); });
        break;
    case KeyVox:
        pick([](R& r) { r.switchVox(); }, [](R& r) { r.showVoxCmpOptChanged(); });
        break;
    case KeySql:
        each([t](R& r) { r.switchSql(t); });
        break;
    case KeyIq:
        each([t](R& r) { r.switchIQ(t); });
        break;
    case KeyXvtr:
        each([](R& r) { r.switchXvtr(); });
        break;
    case KeyStep:
        KnobControl::instance()->switchStep();
        break;
    case KeyZoomAdd:
        // Held, the key steps through its ticks (onZoomAdd) instead.
        if (shortPress)
            each([t](R& r) { r.switchZoomAdd(t); });
        break;
    case KeyZoomSub:
        if (shortPress)
            each([t](R& r) { r.switchZoomSub(t); });
        break;
    case KeyEnterFreq:
        if (!shortPress)
            each([](R& r) { r.showSetFreqOptChanged(); });
        else if (m_shift)
            SenderKeyToSystem::instance()->releaseKey(Qt::Key_Return);
        else
            each([](R& r) { r.onEnterFreq(); });
        break;
    default:
        break;
    }
}

void KeyControl::longFunction(int function)
{
    execute(function, LongPress);
    if (function == KeyZoomAdd)
        onZoomAdd();
    else if (function == KeyZoomSub)
        onZoomSub();
}

void KeyControl::onZoomAdd()
{
    const int t = int(currentTrx());
    toReceivers([t](KeyControlItem& r) { r.switchZoomAdd(t); });
}

void KeyControl::onZoomSub()
{
    const int t = int(currentTrx());
    toReceivers([t](KeyControlItem& r) { r.switchZoomSub(t); });
}

void KeyControl::keyDown(int function)
{
    m_items[size_t(function)]->press();
}

void KeyControl::keyUp(int function)
{
    execute(function, m_items[size_t(function)]->release());
}

// Play and record end at key-up whatever the press's length, unless the
// long press already ran: play is played on air after a short press.
void KeyControl::voiceKeyUp(int function)
{
    Item& item = *m_items[size_t(function)];
    if (!item.pressed())
        return;
    const qint64 held = item.heldMs();
    item.stop();
    const quint32 trx = currentTrx();
    if (function == KeyRec)
        emit recChanged(trx);
    else if (held <= LongPressMs)
        emit playTxChanged(trx);
    else
        emit playChanged(trx);
}

void KeyControl::customEvent(QEvent* event)
{
    const int id = int(event->type());
    if (id < KeyControlEvent::FirstKeyId || id > KeyControlEvent::LastKeyId) {
        QObject::customEvent(event);
        return;
    }
    switch (id) {
    case 2000:
        execute(KeyMox, ShortPress);
        return;
    case 2152:
        execute(KeyLock, ShortPress);
        return;
    case KeyControlEvent::RecUp:
        voiceKeyUp(KeyRec);
        return;
    case KeyControlEvent::PlayUp:
        voiceKeyUp(KeyPlay);
        return;
    case KeyControlEvent::SwitchTransceiver:
        if (m_rx2Tune || m_rx2Enable) {
            m_rx2Tune = !m_rx2Tune;
            announceTransceiver();
        }
        return;
    case KeyControlEvent::SwitchAB:
        m_swapAB[currentTrx()] = !m_swapAB[currentTrx()];
        emit swapABChanged();
        return;
    case KeyControlEvent::SwitchDI:
        setSwapDI(!m_swapDI);
        return;
    case KeyControlEvent::SwitchRx2:
        m_rx2Enable = !m_rx2Enable;
        emit rx2EnableChanged();
        emit rx2EnableChanged(m_rx2Enable);
        return;
    default:
        break;
    }
    for (const PairRange& range : kPairs) {
        if (id < range.firstId || id > range.lastId)
            continue;
        const int offset = id - range.firstId;
        const int function = range.function + offset / 2;
        if (offset % 2 == 0)
            keyDown(function);
        else
            keyUp(function);
        return;
    }
    for (const DesktopKey& key : kDesktopKeys) {
        if (id == key.downId) {
            SenderKeyToSystem::instance()->pressKey(key.key);
            return;
        }
        if (id == key.downId + 1) {
            SenderKeyToSystem::instance()->releaseKey(key.key);
            return;
        }
    }
    // The ids between the switches (2001, 2151, 2153, 2155, 2157) mean
    // nothing.
}
