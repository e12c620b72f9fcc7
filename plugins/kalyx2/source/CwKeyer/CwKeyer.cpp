/*
 * Compares the line states read from each enabled key with those stored for it and turns the
 * differences into keying and PTT signals. update() leads through the poll methods to
 * applyAdditional or applySecondary, which store the new state and emit; the line slots near the
 * end join at the same step. The enable boxes lead to enableKey, which reopens the port under the
 * same per-key mutex that the poll takes. Signals are emitted while that mutex is held, so a
 * directly connected receiver must not call back into a slot of the same key.
 */
#include "CwKeyer.h"

#include "SerialPortControl.h"

#include "HighResTimer.h"

#include "CheckedConnect.h"
#include "DeviceMessage.h"
#include "Options/Options.h"

#include <QCheckBox>
#include <QComboBox>

namespace {

using Lock = std::lock_guard<std::mutex>;

// Passed to setRate, which takes an index rather than a baud rate.
constexpr int kRateIndex9600 = 3;

} // namespace

CwKeyer::CwKeyer(QObject* parent)
    : QObject(parent)
{
    // The four port objects live as long as the keyer. Enabling a key only closes and reopens its
    // port, so the connections below are made once; the destructor frees the objects.
    m_add[0].port = new SerialPortControl(SerialPortControl::Serial, nullptr);
    m_second[0].port = new SerialPortControl(SerialPortControl::Serial, nullptr);
    m_add[1].port = new SerialPortControl(SerialPortControl::Serial, nullptr);
    m_second[1].port = new SerialPortControl(SerialPortControl::Serial, nullptr);

    // Element 0 goes to the slots without a number, element 1 to those ending in 2. The slot alone
    // decides the set, so a crossed pair here would key the other transmitter.
    connect(m_add[0].port, &SerialPortControl::ctsChanged, this, &CwKeyer::setCtsAdd);
    connect(m_add[0].port, &SerialPortControl::dsrChanged, this, &CwKeyer::setDsrAdd);
    connect(m_second[0].port, &SerialPortControl::ctsChanged, this, &CwKeyer::setCtsSecond);
    connect(m_second[0].port, &SerialPortControl::dsrChanged, this, &CwKeyer::setDsrSecond);
    connect(m_add[1].port, &SerialPortControl::ctsChanged, this, &CwKeyer::setCtsAdd2);
    connect(m_add[1].port, &SerialPortControl::dsrChanged, this, &CwKeyer::setDsrAdd2);
    connect(m_second[1].port, &SerialPortControl::ctsChanged, this, &CwKeyer::setCtsSecond2);
    connect(m_second[1].port, &SerialPortControl::dsrChanged, this, &CwKeyer::setDsrSecond2);
}

CwKeyer::~CwKeyer()
{
    // A poll that is running ends before its key goes away; later polls
    // find every key disabled.
    for (AdditionalKey& k : m_add) {
        Lock l(k.mutex);
        k.enabled = false;
    }
    for (SecondaryKey& k : m_second) {
        Lock l(k.mutex);
        k.enabled = false;
    }
    // With every flag false, this gives back any ticks still requested before the ports that the
    // poll reads are deleted.
    syncTicks();
    delete m_second[1].port;
    delete m_add[1].port;
    delete m_second[0].port;
    delete m_add[0].port;
}

void CwKeyer::setOption(Options* options)
{
    if (!options)
        return;
    // The port lists are filled once; a port chosen in the stored settings
    // stays selected when it is present.
    options->setPortNames(m_add[0].port->devices());

    QCheckBox* enableAdd[2] = {options->chbEnableAddKey, options->chbEnableAddKey_2};
    QComboBox* portAdd[2] = {options->cbPortNameAdd, options->cbPortNameAdd_2};
    QComboBox* polarity[2] = {options->cbDashDotMode, options->cbDashDotMode_2};
    QCheckBox* enableSecond[2] = {options->chbEnableSecondKey, options->chbEnableSecondKey_2};
    QComboBox* portSecond[2] = {options->cbPortNameSecond, options->cbPortNameSecond_2};
    QComboBox* pttLine[2] = {options->cbPttLine, options->cbPttLine_2};
    QComboBox* keyLine[2] = {options->cbKeyLine, options->cbKeyLine_2};
    void (CwKeyer::*onEnableAdd[2])(bool) = {&CwKeyer::setEnableAdd, &CwKeyer::setEnableAdd2};
    void (CwKeyer::*onEnableSecond[2])(bool) = {&CwKeyer::setEnableSecond, &CwKeyer::setEnableSecond2};

    // The lambdas below capture references to the array elements, not to anything local to the
    // loop, so they stay valid as long as the keyer, which is also their context object.
    for (int s = 0; s < 2; ++s) {
        AdditionalKey& add = m_add[s];
        SecondaryKey& second = m_second[s];
        add.enable = enableAdd[s];
        add.portName = portAdd[s];
        add.polarity = polarity[s];
        second.enable = enableSecond[s];
        second.portName = portSecond[s];
        second.pttLine = pttLine[s];
        second.keyLine = keyLine[s];

        // The poll runs on the timer thread and must not read the widgets
        // there: the selector indexes are mirrored into atomics here.
        add.polarityIndex = polarity[s]->currentIndex();
        second.pttLineIndex = pttLine[s]->currentIndex();
        second.keyLineIndex = keyLine[s]->currentIndex();
        CHECKED_CONNECT(polarity[s], QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                        [&add](int index) { add.polarityIndex = index; });
        CHECKED_CONNECT(pttLine[s], QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                        [&second](int index) { second.pttLineIndex = index; });
        CHECKED_CONNECT(keyLine[s], QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                        [&second](int index) { second.keyLineIndex = index; });

        // Connected last, because the enable slots read the port name box stored above. Only later
        // toggles arrive here; a box that is already ticked opens nothing by itself.
        CHECKED_CONNECT(enableAdd[s], &QCheckBox::toggled, this, onEnableAdd[s]);
        CHECKED_CONNECT(enableSecond[s], &QCheckBox::toggled, this, onEnableSecond[s]);
    }
}

QStringList CwKeyer::getAvaliblePorts()
{
    return m_add[0].port->devices();
}

// ---------------------------------------------------------------- the poll

void CwKeyer::update()
{
    pollAdditional(0);
    pollAdditional(1);
    pollSecondary(0);
    pollSecondary(1);
}

// Reads both lines of one paddle and passes on only what differs from the stored state. The first
// check of enabled takes no lock, so a disabled key costs one atomic load per tick.
void CwKeyer::pollAdditional(int set)
{
    AdditionalKey& k = m_add[set];
    if (!k.enabled.load(std::memory_order_acquire))
        return;
    Lock l(k.mutex);
    // Checked again because the key may have been disabled, and its port closed, while this thread
    // waited for the mutex.
    if (!k.enabled.load(std::memory_order_relaxed))
        return;
    const bool cts = k.port->getLineCts();
    if (cts != k.cts)
        applyAdditional(set, true, cts);
    const bool dsr = k.port->getLineDsr();
    if (dsr != k.dsr)
        applyAdditional(set, false, dsr);
}

void CwKeyer::pollSecondary(int set)
{
    SecondaryKey& k = m_second[set];
    if (!k.enabled.load(std::memory_order_acquire))
        return;
    Lock l(k.mutex);
    if (!k.enabled.load(std::memory_order_relaxed))
        return;
    const bool cts = k.port->getLineCts();
    if (cts != k.cts)
        applySecondary(set, true, cts);
    const bool dsr = k.port->getLineDsr();
    if (dsr != k.dsr)
        applySecondary(set, false, dsr);
}

// Stores the line state, maps it to dash or dot and emits both paddle states together. With
// polarity index 1 in set 1, CTS going on sets dash, and keyer2(1, true, false) goes out if DSR is
// off. Only index 1 swaps the lines; any other value means CTS is dot.
void CwKeyer::applyAdditional(int set, bool cts, bool state)
{
    AdditionalKey& k = m_add[set];
    const bool reversed = k.polarityIndex.load(std::memory_order_relaxed) == 1;
    if (cts) {
        k.cts = state;
        (reversed ? k.dash : k.dot) = state;
    } else {
        k.dsr = state;
        (reversed ? k.dot : k.dash) = state;
    }
    emitPaddle(set);
}

// Emits PTT, key, both or neither, depending on which selectors name this line. If both are set to
// CTS, one CTS change gives the PTT signal first and the key signal after it. LineNone equals
// neither line value, so such a selector never matches.
void CwKeyer::applySecondary(int set, bool cts, bool state)
{
    SecondaryKey& k = m_second[set];
    const int line = cts ? LineCts : LineDsr;
    (cts ? k.cts : k.dsr) = state;
    if (k.pttLineIndex.load(std::memory_order_relaxed) == line)
        emitPtt(set, state);
    if (k.keyLineIndex.load(std::memory_order_relaxed) == line)
        emitKey(set, state);
}

// The argument count selects the signal overload: three arguments report a paddle, the two used in
// emitKey a straight key. Both states are sent each time, so a receiver needs no memory of the
// other contact.
void CwKeyer::emitPaddle(int set)
{
    const AdditionalKey& k = m_add[set];
    if (set == 0)
        emit keyer(0u, k.dash, k.dot);
    else
        emit keyer2(1u, k.dash, k.dot);
}

void CwKeyer::emitPtt(int set, bool state)
{
    if (set == 0)
        emit ptt(0u, state);
    else
        emit ptt2(1u, state);
}

void CwKeyer::emitKey(int set, bool state)
{
    if (set == 0)
        emit keyer(0u, state);
    else
        emit keyer2(1u, state);
}

// ------------------------------------------------------ enabling a key

bool CwKeyer::openPort(SerialPortControl* port, const QString& name)
{
    // The line settings and the name are set before opening; only the result of open decides
    // whether the key counts as enabled.
    port->setRate(kRateIndex9600);
    port->setDataBits(SerialPortAbstract::Data8);
    port->setStopBits(SerialPortAbstract::OneStop);
    port->setParity(SerialPortAbstract::NoParity);
    port->setFlowControl(SerialPortAbstract::NoFlowControl);
    port->setPort(name);
    return port->open(QIODevice::ReadOnly);
}

void CwKeyer::reportOpenFailure(const QString& portName)
{
    DeviceMessage::Message m;
    m.icon = QMessageBox::Critical;
    m.text = QStringLiteral("Failed to open ") + portName + QStringLiteral(" !");
    m.buttons = QMessageBox::Ok;
    DeviceMessage::show(nullptr, m);
}

// Shared by both key types, which differ only in how a held line is taken back, hence the release
// callback. It closes, reopens and resets the key under its mutex, then settles ticks, check box
// and message.
template <typename Key, typename Release>
void CwKeyer::enableKey(Key& k, bool state, Release release)
{
    // Empty until setOption has supplied the port box.
    const QString name = k.portName ? k.portName->currentText() : QString();
    bool opened = false;
    {
        Lock l(k.mutex);
        // An enable request for a key that is already enabled also closes the port first, so the
        // name now selected takes effect. With the flag cleared before the close, later polls
        // return at their first check instead of waiting for the mutex while the port opens.
        if (!state || k.enabled) {
            k.enabled = false;
            k.port->close();
        }
        if (!state) {
            syncTicks();
            return;
        }
        opened = openPort(k.port, name);
        if (opened) {
            // A line seen on before is released first; the next poll reports
            // it again if it still is.
            if (k.cts)
                release(true);
            // A separate release: if both paddle contacts were on, the receiver first gets one of
            // them off, then both off.
            if (k.dsr)
                release(false);
            k.enabled = true;
        }
    }
    // Reached after a failed reopen as well, where the flag has gone from true to false and the
    // ticks may have to be given back.
    syncTicks();
    if (!opened) {
        // Must stay outside the locked block: unchecking the box emits toggled, which leads back
        // into enableKey with state false and locks the same non-recursive mutex.
        if (k.enable)
            k.enable->setChecked(false);
        reportOpenFailure(name);
    }
}

// Can be called while keys are open: syncTicks then releases the old timer and requests the new
// one. A null timer just ends the request.
void CwKeyer::setTickTimer(HighResTimer* timer)
{
    m_tickTimer = timer;
    syncTicks();
}

// Works out which timer should be ticking for this keyer and compares it with the one already
// asked, so there is at most one request however many ports are open. Opening a second key changes
// nothing, and closing one of two keeps the ticks running.
void CwKeyer::syncTicks()
{
    bool open = false;
    for (const AdditionalKey& k : m_add)
        open = open || k.enabled.load();
    for (const SecondaryKey& k : m_second)
        open = open || k.enabled.load();
    HighResTimer* wanted = open ? m_tickTimer.data() : nullptr;
    if (wanted == m_ticksHeld.data())
        return;
    // Requests and releases must stay paired, so the old timer is released before the pointer
    // moves on. The QPointer turns null if the timer has been destroyed, and the release is then
    // skipped.
    if (m_ticksHeld)
        m_ticksHeld->releaseTicks();
    m_ticksHeld = wanted;
    if (wanted)
        wanted->requestTicks();
}

// The callback sends a line-off through the normal apply step, so the stored line, the dash or dot
// flag and the receiver all change as on a real release.
void CwKeyer::enableAdditional(int set, bool state)
{
    enableKey(m_add[set], state, [this, set](bool cts) { applyAdditional(set, cts, false); });
}

// Here the callback reports the line off to whichever of PTT and key is mapped to it, so neither
// stays on from before the reopening.
void CwKeyer::enableSecondary(int set, bool state)
{
    enableKey(m_second[set], state, [this, set](bool cts) { applySecondary(set, cts, false); });
}

void CwKeyer::setEnableAdd(bool state) { enableAdditional(0, state); }
void CwKeyer::setEnableSecond(bool state) { enableSecondary(0, state); }
void CwKeyer::setEnableAdd2(bool state) { enableAdditional(1, state); }
void CwKeyer::setEnableSecond2(bool state) { enableSecondary(1, state); }

// ------------------------------------------- line slots of the back ends

void CwKeyer::setCtsAdd(bool state)
{
    // applyAdditional expects the caller to hold the key's mutex, so each line slot takes it
    // first. A polarity index of -1 means the selector has not been read yet, and the change is
    // dropped.
    Lock l(m_add[0].mutex);
    if (m_add[0].polarityIndex >= 0)
        applyAdditional(0, true, state);
}

void CwKeyer::setDsrAdd(bool state)
{
    Lock l(m_add[0].mutex);
    if (m_add[0].polarityIndex >= 0)
        applyAdditional(0, false, state);
}

void CwKeyer::setCtsAdd2(bool state)
{
    Lock l(m_add[1].mutex);
    if (m_add[1].polarityIndex >= 0)
        applyAdditional(1, true, state);
}

void CwKeyer::setDsrAdd2(bool state)
{
    Lock l(m_add[1].mutex);
    if (m_add[1].polarityIndex >= 0)
        applyAdditional(1, false, state);
}

// Needs no selector check as the paddle slots do: until the selectors are read both indexes are
// LineNone, and applySecondary stores the state without emitting.
void CwKeyer::setCtsSecond(bool state)
{
    Lock l(m_second[0].mutex);
    applySecondary(0, true, state);
}

void CwKeyer::setDsrSecond(bool state)
{
    Lock l(m_second[0].mutex);
    applySecondary(0, false, state);
}

void CwKeyer::setCtsSecond2(bool state)
{
    Lock l(m_second[1].mutex);
    applySecondary(1, true, state);
}

void CwKeyer::setDsrSecond2(bool state)
{
    Lock l(m_second[1].mutex);
    applySecondary(1, false, state);
}

// Unlike setCtsAdd, this ignores a state equal to the stored one. If a poll has already recorded
// CTS as on, onCtsAdd1(true) emits nothing, so one contact closure is not reported twice.
void CwKeyer::onCtsAdd1(bool state)
{
    Lock l(m_add[0].mutex);
    if (m_add[0].polarityIndex >= 0 && state != m_add[0].cts)
        applyAdditional(0, true, state);
}

void CwKeyer::onDsrAdd1(bool state)
{
    Lock l(m_add[0].mutex);
    if (m_add[0].polarityIndex >= 0 && state != m_add[0].dsr)
        applyAdditional(0, false, state);
}

void CwKeyer::onCtsAdd2(bool state)
{
    Lock l(m_add[1].mutex);
    if (m_add[1].polarityIndex >= 0 && state != m_add[1].cts)
        applyAdditional(1, true, state);
}

void CwKeyer::onDsrAdd2(bool state)
{
    Lock l(m_add[1].mutex);
    if (m_add[1].polarityIndex >= 0 && state != m_add[1].dsr)
        applyAdditional(1, false, state);
}

// The comparison is made under the mutex, so a poll cannot store the same change between the test
// and the apply step.
void CwKeyer::onCtsSecond1(bool state)
{
    Lock l(m_second[0].mutex);
    if (state != m_second[0].cts)
        applySecondary(0, true, state);
}

void CwKeyer::onDsrSecond1(bool state)
{
    Lock l(m_second[0].mutex);
    if (state != m_second[0].dsr)
        applySecondary(0, false, state);
}

void CwKeyer::onCtsSecond2(bool state)
{
    Lock l(m_second[1].mutex);
    if (state != m_second[1].cts)
        applySecondary(1, true, state);
}

void CwKeyer::onDsrSecond2(bool state)
{
    Lock l(m_second[1].mutex);
    if (state != m_second[1].dsr)
        applySecondary(1, false, state);
}
