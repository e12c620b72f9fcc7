#include "KeyControl.h"

#include "KeyControlEvent.h"
#include "KnobControl.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QSettings>
#include <QTimerEvent>

#include <functional>

static_assert(KeyControl::KeyPlay == 47 && KeyControl::KeyRec == 48 && KeyControl::KeyStep == 61
                  && KeyControl::KeyZoomSub == 63 && KeyControl::KeyBand160M == 64,
              "function numbers as the panel's key ids use them");

// The press timer of one key function. A key-down starts the long period;
// the first tick ends the press as a long one (the zoom keys instead go on
// ticking: at 800, 1600 and 2400 ms, then every 200 ms until key-up).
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
        m_timer.start(LongPressMs, this);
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
                m_timer.start(RepeatMs, this);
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

} // namespace

KeyControl* KeyControl::instance()
{
    static KeyControl INSTANCE;
    return &INSTANCE;
}

KeyControl::KeyControl()
{
    for (int f = 0; f < FunctionCount; ++f) {
        const bool repeat = f == KeyZoomAdd || f == KeyZoomSub;
        m_items[size_t(f)] = std::make_unique<Item>(f, repeat, [this](int function) { execute(function, LongPress); });
    }
}

KeyControl::~KeyControl() = default;

bool KeyControl::rit(unsigned int trx) const
{
    return trx < Transceivers && m_rit[trx];
}

bool KeyControl::xit(unsigned int trx) const
{
    return trx < Transceivers && m_xit[trx];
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

void KeyControl::execute(int function, int timeType)
{
    if (function < 0 || function >= FunctionCount || (timeType != ShortPress && timeType != LongPress))
        return;
    const quint32 trx = currentTrx();
    switch (function) {
    case KeyPlay:
        if (timeType == ShortPress)
            emit playTxChanged(trx);
        else
            emit playChanged(trx);
        break;
    case KeyRec:
        emit recChanged(trx);
        break;
    case KeyStep:
        KnobControl::instance()->switchStep();
        break;
    default:
        // The action of a user interface that shows the panel's functions.
        break;
    }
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
    // The keyboard keys a panel hands to the desktop (digits, comma,
    // Escape, Delete, Backspace) and the A/B swap switch have no receiver
    // here.
}
