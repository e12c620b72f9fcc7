#include "CwStateMachine.h"

#include "HighResTimer.h"

#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <chrono>

namespace Kestrova {

namespace {

std::int64_t steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Dots and dashes of a character of the table (upper case); nullptr for a
// character outside it.
const char* morse(ushort c)
{
    switch (c) {
    case 'A': return ".-";
    case 'B': return "-...";
    case 'C': return "-.-.";
    case 'D': return "-..";
    case 'E': return ".";
    case 'F': return "..-.";
    case 'G': return "--.";
    case 'H': return "....";
    case 'I': return "..";
    case 'J': return ".---";
    case 'K': return "-.-";
    case 'L': return ".-..";
    case 'M': return "--";
    case 'N': return "-.";
    case 'O': return "---";
    case 'P': return ".--.";
    case 'Q': return "--.-";
    case 'R': return ".-.";
    case 'S': return "...";
    case 'T': return "-";
    case 'U': return "..-";
    case 'V': return "...-";
    case 'W': return ".--";
    case 'X': return "-..-";
    case 'Y': return "-.--";
    case 'Z': return "--..";
    case '0': return "-----";
    case '1': return ".----";
    case '2': return "..---";
    case '3': return "...--";
    case '4': return "....-";
    case '5': return ".....";
    case '6': return "-....";
    case '7': return "--...";
    case '8': return "---..";
    case '9': return "----.";
    // The exclamation mark keys its own sign, not the comma's.
    case '!': return "-.-.--";
    case '"': return ".-..-.";
    case ',': return "--..--";
    case '/': return "-..-.";
    case ':': return "---...";
    case ';': return "-.-.-.";
    case '?': return "..--..";
    case '@': return ".--.-.";
    default: return nullptr;
    }
}

unsigned int clampUint(unsigned int value, unsigned int low, unsigned int high)
{
    return std::min(std::max(value, low), high);
}

bool allDigits(const QString& text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// The number of further times a callsign written CALL$N is keyed: N - 1,
// at most 6, none for a count that is no integer.
int repeatsOf(const QString& count)
{
    bool ok = false;
    const long long n = count.toLongLong(&ok);
    if (!ok)
        return allDigits(count) ? 6 : 0; // a count too large to hold
    if (n > 7)
        return 6;
    return int(std::max<long long>(n - 1, 0));
}

// Symbols at most one character yields (seven elements, their gaps and the
// terminator), for the room a repeated callsign needs.
constexpr std::size_t kMaxSymbolsPerChar = 14;
constexpr std::size_t kTimelineReserve = 8192;

} // namespace

// The timer's callback reaches the keyer only through this link, which the
// destructor cuts under the link's mutex (a callback cannot be detached).
struct CwStateMachine::Link
{
    std::mutex mutex;
    CwStateMachine* owner = nullptr;
};

CwStateMachine::CwStateMachine(QObject* parent)
    : QObject(parent)
    , m_link(std::make_shared<Link>())
{
    m_timeline.reserve(kTimelineReserve);
    m_scratch1.reserve(200);
    m_scratch2.reserve(200);
    applySpeed(m_wpm.load());
    m_link->owner = this;
    std::shared_ptr<Link> link = m_link;
    HighResTimer::instance()->attach([link] {
        std::lock_guard<std::mutex> guard(link->mutex);
        if (link->owner)
            link->owner->onProcess();
    });
}

CwStateMachine::~CwStateMachine()
{
    m_open.store(false);
    std::lock_guard<std::mutex> guard(m_link->mutex);
    m_link->owner = nullptr;
}

// ---- inspection ---------------------------------------------------------------------

std::int64_t CwStateMachine::keyChangeNs() const
{
    return m_keyChangeNs.load();
}

bool CwStateMachine::isOpen() const
{
    return m_open.load();
}

int CwStateMachine::currentTrx() const
{
    return m_currentTrx.load();
}

unsigned int CwStateMachine::wpm() const
{
    return unsigned(m_wpm.load());
}

bool CwStateMachine::isBusy() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_idle.load() || !m_queue.empty() || m_timelineHead < m_timeline.size();
}

unsigned int CwStateMachine::keyingWpm() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return unsigned(m_effectiveWpm);
}

int CwStateMachine::unit() const
{
    return m_unit.load();
}

unsigned int CwStateMachine::delayBefore() const
{
    return m_delayBefore.load();
}

unsigned int CwStateMachine::dotLength() const
{
    return m_dot.load();
}

unsigned int CwStateMachine::dashLength() const
{
    return m_dash.load();
}

unsigned int CwStateMachine::symbolPause() const
{
    return m_symbolPause.load();
}

unsigned int CwStateMachine::charPause() const
{
    return m_charPause.load();
}

std::size_t CwStateMachine::queuedSymbols() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size();
}

std::size_t CwStateMachine::pendingMessages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pending.size();
}

int CwStateMachine::repeatCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_repeatCount;
}

QString CwStateMachine::currentCallsign() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_callsign;
}

// ---- conversion ---------------------------------------------------------------------

std::vector<CwSymbol> CwStateMachine::charTokey(QChar c)
{
    std::vector<CwSymbol> symbols;
    symbols.reserve(20);
    const ushort code = c.toUpper().unicode();
    switch (code) {
    case '>': symbols.push_back(CwSymbol::SpeedUp); return symbols;
    case '<': symbols.push_back(CwSymbol::SpeedDown); return symbols;
    case '%': symbols.push_back(CwSymbol::CallsignBegin); return symbols;
    case '#': symbols.push_back(CwSymbol::CallsignEnd); return symbols;
    case '$': symbols.push_back(CwSymbol::ExtraPause); return symbols;
    case '|':
        m_joined.store(!m_joined.load());
        return symbols;
    case ' ':
        symbols.push_back(CwSymbol::SymbolPause);
        break;
    default:
        // Above code 255 nothing is in the table; what is not in it keys the
        // terminator alone.
        if (const char* pattern = code <= 255 ? morse(code) : nullptr) {
            for (const char* e = pattern; *e; ++e) {
                if (e != pattern)
                    symbols.push_back(CwSymbol::SymbolPause);
                symbols.push_back(*e == '.' ? CwSymbol::Dot : CwSymbol::Dash);
            }
        }
        break;
    }
    symbols.push_back(m_joined.load() ? CwSymbol::SymbolPause : CwSymbol::CharPause);
    return symbols;
}

std::vector<CwSymbol> CwStateMachine::stringToKey(const QString& text)
{
    std::vector<CwSymbol> symbols;
    symbols.reserve(std::size_t(text.size()) * 4);
    for (const QChar c : text) {
        const std::vector<CwSymbol> one = charTokey(c);
        symbols.insert(symbols.end(), one.begin(), one.end());
    }
    return symbols;
}

// ---- timelines ----------------------------------------------------------------------

std::vector<bool> CwStateMachine::states(unsigned int weight, bool key) const
{
    const long long n = static_cast<long long>(double(weight) * 0.01 * double(m_unit.load()));
    return std::vector<bool>(std::size_t(std::max<long long>(n, 0)), key);
}

std::vector<bool> CwStateMachine::getDot() const
{
    return states(m_dot.load(), true);
}

std::vector<bool> CwStateMachine::getDash() const
{
    return states(m_dash.load(), true);
}

std::vector<bool> CwStateMachine::getPause() const
{
    return states(m_symbolPause.load(), false);
}

std::vector<bool> CwStateMachine::getLongPause() const
{
    return states(m_charPause.load(), false);
}

std::vector<bool> CwStateMachine::getDelayBefore() const
{
    return std::vector<bool>(m_delayBefore.load(), false);
}

std::vector<bool> CwStateMachine::getKeyerStates(CwSymbol symbol) const
{
    switch (symbol) {
    case CwSymbol::SymbolPause: return getPause();
    case CwSymbol::Dot: return getDot();
    case CwSymbol::Dash: return getDash();
    default: return getLongPause();
    }
}

void CwStateMachine::onKey(bool state)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (state == m_lastKey)
        return;
    m_lastKey = state;
    m_keyChangeNs.store(steadyNs());
    emit keyer(state);
}

// Appends the timeline of an element or gap symbol without building it
// apart: the timeline keeps its capacity, so the tick does not allocate.
void CwStateMachine::appendTimeline(CwSymbol symbol)
{
    if (m_timelineHead >= m_timeline.size()) {
        m_timeline.clear();
        m_timelineHead = 0;
    }
    unsigned int weight = 0;
    bool key = false;
    switch (symbol) {
    case CwSymbol::Dot: weight = m_dot.load(); key = true; break;
    case CwSymbol::Dash: weight = m_dash.load(); key = true; break;
    case CwSymbol::SymbolPause: weight = m_symbolPause.load(); break;
    default: weight = m_charPause.load(); break;
    }
    const long long n = static_cast<long long>(double(weight) * 0.01 * double(m_unit.load()));
    if (n > 0)
        m_timeline.insert(m_timeline.end(), std::size_t(n), key);
}

void CwStateMachine::appendDelayIfIdle()
{
    const unsigned int delay = m_delayBefore.load();
    if (!m_idle.load() || delay == 0)
        return;
    if (m_timelineHead >= m_timeline.size()) {
        m_timeline.clear();
        m_timelineHead = 0;
    }
    m_timeline.insert(m_timeline.end(), delay, false);
}

// ---- speeds -------------------------------------------------------------------------

void CwStateMachine::applySpeed(long long effective)
{
    m_effectiveWpm = int(std::clamp<long long>(effective, MinWpm, MaxWpm));
    m_unit.store(int(1200 / m_effectiveWpm));
}

void CwStateMachine::setWpm(uint value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (value == uint(m_wpm.load()))
        return;
    m_wpm.store(int(clampUint(value, MinWpm, MaxWpm)));
    applySpeed((long long)m_wpm.load() + m_speedOffset);
}

void CwStateMachine::setMakrosSpeed(uint value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    applySpeed((long long)value + m_speedOffset);
}

void CwStateMachine::setMakrosLocalSpeed(int wpmOffset)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_speedOffset = int(std::clamp<long long>((long long)m_speedOffset + wpmOffset, -1000000, 1000000));
    applySpeed((long long)m_wpm.load() + m_speedOffset);
}

// setMakrosSpeed(effective +- wpm), counted signed so that a step below 1
// ends at 1 instead of wrapping.
void CwStateMachine::setMakrosSpeedUp(uint wpm)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    applySpeed((long long)m_effectiveWpm + wpm + m_speedOffset);
}

void CwStateMachine::setMakrosSpeedDown(uint wpm)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    applySpeed((long long)m_effectiveWpm - (long long)wpm + m_speedOffset);
}

// ---- weights and delay --------------------------------------------------------------

void CwStateMachine::setDotLength(uint dot_procent)
{
    m_dot.store(clampUint(dot_procent, 60, 140));
}

void CwStateMachine::setDashLength(uint dot_procent)
{
    m_dash.store(clampUint(dot_procent, 200, 500));
}

void CwStateMachine::setSymbolPause(uint dot_procent)
{
    m_symbolPause.store(clampUint(dot_procent, 60, 140));
}

void CwStateMachine::setCharPause(uint dot_procent)
{
    m_charPause.store(clampUint(dot_procent, 200, 500));
}

void CwStateMachine::setDelayBefore(uint ms)
{
    // No bound of its own; kept below a wrap of the sum.
    m_delayBefore.store(std::min(ms, 0xFFFFFFFFu - DelayAddMs) + DelayAddMs);
}

// ---- open, close, transceiver -------------------------------------------------------

void CwStateMachine::open()
{
    m_open.store(true);
}

void CwStateMachine::close()
{
    m_open.store(false);
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool active = !m_idle.load() || !m_queue.empty() || m_timelineHead < m_timeline.size() ||
                        m_currentTrx.load() >= 0;
    clearAll();
    if (m_lastKey) {
        m_lastKey = false;
        m_keyChangeNs.store(steadyNs());
        emit keyer(false);
    }
    if (m_aheadMs >= 0) {
        // Whatever was told ahead is off: key up from now.
        m_aheadMs = -1;
        emit keyerAhead(false, steadyNs());
    }
    if (active) {
        // Reported like a text keyed to its end, so transmit goes off.
        m_idle.store(false);
        finishStep();
    }
}

void CwStateMachine::setCurrentTrx(uint value)
{
    m_currentTrx.store(int(std::min<uint>(value, 0x7FFFFFFF)));
}

// ---- texts and messages -------------------------------------------------------------

std::size_t CwStateMachine::capacity() const
{
    const std::size_t unit = std::size_t(std::max(1, m_unit.load()));
    return std::min(QueueCapacity, MaxQueueMs / unit);
}

bool CwStateMachine::fits(std::size_t more) const
{
    const std::size_t most = capacity();
    return more <= most && m_queue.size() <= most - more;
}

bool CwStateMachine::logRefusal()
{
    const bool first = !m_refusing;
    m_refusing = true;
    return first;
}

void CwStateMachine::accepted()
{
    if (m_queue.size() <= capacity() / 2)
        m_refusing = false;
}

void CwStateMachine::send(const QString& text)
{
    if (text.isEmpty() || !m_open.load())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool joined = m_joined.load();
    const std::vector<CwSymbol> symbols = stringToKey(text);
    if (!fits(symbols.size())) {
        m_joined.store(joined);
        if (logRefusal())
            qWarning("CW keyer: a text of %d characters (%zu symbols) refused; %zu of %zu symbols are queued "
                     "(further refusals are not logged until the queue has run down)",
                     int(text.size()), symbols.size(), m_queue.size(), capacity());
        return;
    }
    accepted();
    appendDelayIfIdle();
    m_queue.insert(m_queue.end(), symbols.begin(), symbols.end());
}

void CwStateMachine::sendMessage(const QString& before, const QString& callsign, const QString& after)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (std::find(m_queue.begin(), m_queue.end(), CwSymbol::CallsignEnd) != m_queue.end()) {
        if (m_pending.size() >= MaxPendingMessages) {
            if (logRefusal())
                qWarning("CW keyer: %zu messages wait already; one more refused", m_pending.size());
            return;
        }
        m_pending.push_back(CwMakroCmd{before, after, callsign});
        return;
    }
    message(before, callsign, after);
}

void CwStateMachine::message(const QString& before, const QString& callsign, const QString& after)
{
    const QString oldCallsign = m_callsign;
    const int oldRepeats = m_repeatCount;
    const bool joined = m_joined.load();

    m_callsign = callsign;
    const QString prefix = before == QLatin1String("_") ? QString() : before;
    if (callsign.contains(QLatin1Char('$'))) {
        const QStringList parts = callsign.split(QLatin1Char('$'), Qt::SkipEmptyParts);
        // A callsign of nothing but "$" leaves no callsign and no count.
        m_callsign = parts.isEmpty() ? QString() : parts.first();
        m_repeatCount = parts.isEmpty() ? 0 : repeatsOf(parts.last());
    }
    const std::vector<CwSymbol> symbols =
        stringToKey(prefix + QLatin1Char('%') + m_callsign + QLatin1Char('#') + after);
    // Room for the repeats too, which the tick puts in front of the queue.
    const std::size_t repeats = std::size_t(m_repeatCount) * (std::size_t(m_callsign.size()) + 1) * kMaxSymbolsPerChar;
    if (!fits(symbols.size() + repeats)) {
        m_callsign = oldCallsign;
        m_repeatCount = oldRepeats;
        m_joined.store(joined);
        if (logRefusal())
            qWarning("CW keyer: a message of %d characters refused; %zu of %zu symbols are queued "
                     "(further refusals are not logged until the queue has run down)",
                     int(prefix.size() + callsign.size() + after.size()), m_queue.size(), capacity());
        return;
    }
    accepted();
    appendDelayIfIdle();
    m_queue.insert(m_queue.end(), symbols.begin(), symbols.end());
}

void CwStateMachine::insertCallsign(const QString& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto end = std::find(m_queue.begin(), m_queue.end(), CwSymbol::CallsignEnd);
    if (end == m_queue.end() || end == m_queue.begin())
        return;
    const std::ptrdiff_t v = end - m_queue.begin();
    // The slot's begin lies before its end; a later one belongs to a later slot.
    const auto beginIt = std::find(m_queue.begin(), end, CwSymbol::CallsignBegin);
    const std::ptrdiff_t b = beginIt == end ? -1 : beginIt - m_queue.begin();
    const std::ptrdiff_t k = std::count(m_queue.begin() + std::max<std::ptrdiff_t>(b, 0), end, CwSymbol::CharPause);
    std::ptrdiff_t keyed = std::ptrdiff_t(m_callsign.size()) - k + (b < 0 && k > 0 ? 1 : 0);
    keyed = std::clamp<std::ptrdiff_t>(keyed, 0, m_callsign.size());
    const int L = int(keyed);

    const QString oldCallsign = m_callsign;
    const bool joined = m_joined.load();
    QString callsign = m_callsign.left(L);
    if (text.size() > L)
        callsign += text.mid(L);

    // Where the new symbols go: after the slot's begin, or after the
    // character being keyed (never past the slot's end).
    std::ptrdiff_t cut = b + 1;
    if (b < 0) {
        const auto pause = std::find(m_queue.begin(), m_queue.end(), CwSymbol::CharPause);
        cut = pause == m_queue.end() ? 0 : (pause - m_queue.begin()) + 1;
        cut = std::min(cut, v);
    }
    m_callsign = callsign;
    const std::vector<CwSymbol> symbols = stringToKey(b >= 0 ? m_callsign : m_callsign.mid(L));
    const std::size_t tail = m_queue.size() - std::size_t(v);
    if (std::size_t(cut) + symbols.size() + tail > capacity()) {
        m_callsign = oldCallsign;
        m_joined.store(joined);
        if (logRefusal())
            qWarning("CW keyer: a callsign of %d characters refused; the queue is full", int(text.size()));
        return;
    }
    m_scratch1.assign(m_queue.begin() + v, m_queue.end());
    m_queue.erase(m_queue.begin() + cut, m_queue.end());
    m_queue.insert(m_queue.end(), symbols.begin(), symbols.end());
    m_queue.insert(m_queue.end(), m_scratch1.begin(), m_scratch1.end());
    m_scratch1.clear();
}

void CwStateMachine::clearAll()
{
    m_refusing = false;
    m_queue.clear();
    m_timeline.clear();
    m_timelineHead = 0;
    m_pending.clear();
    m_repeatCount = 0;
    m_behindMs = 0;
}

void CwStateMachine::terminate()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    clearAll();
    // One key-up entry: the next tick releases the key, the one after ends.
    m_timeline.push_back(false);
}

// ---- the tick -----------------------------------------------------------------------

void CwStateMachine::finishStep()
{
    if (m_idle.load())
        return;
    m_refusing = false;
    m_callsign.clear();
    m_idle.store(true);
    m_joined.store(false);
    const int trx = m_currentTrx.exchange(-1);
    m_speedOffset = 0;
    applySpeed(m_wpm.load());
    // Key up was told to the end of the plan; a new keying starts its own.
    m_aheadMs = -1;
    emit finish(trx);
}

void CwStateMachine::onFinish()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    finishStep();
}

void CwStateMachine::onProcess()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    process(std::int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
}

void CwStateMachine::process()
{
    if (!m_open.load())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // close() may have come between the test above and the lock.
    if (m_open.load())
        tick(m_tickMs + 1);
}

void CwStateMachine::process(std::int64_t nowMs)
{
    if (!m_open.load())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_open.load())
        tick(std::max(nowMs, m_tickMs));
}

void CwStateMachine::tick(std::int64_t now)
{
    m_tickMs = now;
    // A keying starts on the tick that finds it.
    if (m_idle.load()) {
        m_dueMs = now;
        m_behindMs = 0;
    }
    while (m_dueMs <= now) {
        if (!expandHead())
            return;
        m_idle.store(false);
        const bool before = m_lastKey;
        const bool entry = m_timeline[m_timelineHead++];
        if (entry != m_lastKey) {
            const std::int64_t due = m_dueMs;
            if (m_dueMs < now) {
                // Late: what follows is timed from now, the lateness made up
                // in the key-up time to come.
                const std::int64_t most = 7 * std::int64_t(m_unit.load());
                m_behindMs = std::min(m_behindMs + (now - m_dueMs), most);
                m_dueMs = now;
            }
            m_lastKey = entry;
            // An element starts when it is played, and lasts its length
            // from there, however late the tick that ends it.
            m_keyChangeNs.store((entry ? m_dueMs : due) * 1000000);
            emit keyer(entry);
            // The sidetone keeps to the timeline as it should have been
            // played, which the keying comes back to once it has made up
            // its lateness: its elements keep their lengths.
            planAhead(m_dueMs - m_behindMs, before, entry);
        } else if (!entry && m_behindMs > 0 && m_timelineHead < m_timeline.size() && !m_timeline[m_timelineHead]) {
            // Behind in a gap: one more of its entries in the same millisecond.
            ++m_timelineHead;
            --m_behindMs;
            planAhead(m_dueMs - m_behindMs, before, entry);
        } else {
            planAhead(m_dueMs - m_behindMs, before, entry);
        }
        ++m_dueMs;
    }
}

void CwStateMachine::peek(bool* out, const int wanted) const
{
    int count = wanted;
    int n = 0;
    for (std::size_t i = m_timelineHead; i < m_timeline.size() && n < count; ++i)
        out[n++] = m_timeline[i];
    // The symbols after it as expandHead() will make them.
    int offset = m_speedOffset;
    int unit = m_unit.load();
    for (auto it = m_queue.begin(); it != m_queue.end() && n < count; ++it) {
        unsigned int weight = 0;
        bool key = false;
        switch (*it) {
        case CwSymbol::SpeedUp:
        case CwSymbol::SpeedDown:
            offset += *it == CwSymbol::SpeedUp ? 5 : -5;
            unit = int(1200 / std::clamp<long long>((long long)m_wpm.load() + offset, MinWpm, MaxWpm));
            continue;
        case CwSymbol::CallsignBegin:
            continue;
        case CwSymbol::CallsignEnd:
            // Repeated, the callsign comes again after a word gap: key up
            // for longer than is looked ahead.
            if (m_repeatCount > 0)
                count = n;
            continue;
        case CwSymbol::Dot: weight = m_dot.load(); key = true; break;
        case CwSymbol::Dash: weight = m_dash.load(); key = true; break;
        case CwSymbol::SymbolPause: weight = m_symbolPause.load(); break;
        default: weight = m_charPause.load(); break;
        }
        const long long length = static_cast<long long>(double(weight) * 0.01 * double(unit));
        for (long long k = 0; k < length && n < count; ++k)
            out[n++] = key;
    }
    while (n < wanted)
        out[n++] = false;
}

void CwStateMachine::planAhead(std::int64_t dueMs, bool before, bool played)
{
    constexpr std::int64_t ring = std::int64_t(std::tuple_size<decltype(m_told)>::value);
    static_assert(AheadMs < ring, "the ring holds what is told ahead");
    const auto told = [this](std::int64_t ms) -> bool& { return m_told[std::size_t(ms % ring)]; };
    // What was told for this entry, or the key as it was where nothing was
    // told yet (a keying's first tick).
    const bool known = m_aheadMs >= dueMs && m_aheadMs - dueMs < ring - 1;
    // Played otherwise than told (a late tick's catch-up), or a keying that
    // jumped past what was told: the state from here on is told again. A
    // keying's first entry is told only when it changes the key.
    bool retell = known ? told(dueMs) != played : (m_aheadMs >= 0 || played != before);
    if (!known)
        m_aheadMs = dueMs - 1;
    if (retell)
        emit keyerAhead(played, dueMs * 1000000);
    told(dueMs) = played;
    bool plan[AheadMs];
    peek(plan, AheadMs);
    bool previous = played;
    for (int i = 0; i < AheadMs; ++i) {
        const std::int64_t ms = dueMs + 1 + i;
        const bool state = plan[i];
        if (ms <= m_aheadMs && !retell) {
            // Told already: only a change of plan is told, from where it differs.
            if (told(ms) != state) {
                retell = true;
                emit keyerAhead(state, ms * 1000000);
            }
        } else if (state != previous) {
            emit keyerAhead(state, ms * 1000000);
        }
        told(ms) = state;
        previous = state;
    }
    m_aheadMs = dueMs + AheadMs;
}

bool CwStateMachine::expandHead()
{
    while (m_timelineHead >= m_timeline.size()) {
        if (m_queue.empty()) {
            finishStep();
            return false;
        }
        const CwSymbol head = m_queue.front();
        switch (head) {
        case CwSymbol::SpeedUp:
        case CwSymbol::SpeedDown:
            m_speedOffset += head == CwSymbol::SpeedUp ? 5 : -5;
            applySpeed((long long)m_wpm.load() + m_speedOffset);
            m_queue.pop_front();
            break;
        case CwSymbol::CallsignBegin:
            m_queue.pop_front();
            m_joined.store(false);
            break;
        case CwSymbol::CallsignEnd: {
            emit endCallsign(m_callsign);
            bool repeated = false;
            if (m_repeatCount > 0) {
                --m_repeatCount;
                const bool joined = m_joined.load();
                m_scratch2 = stringToKey(QLatin1Char(' ') + m_callsign);
                if (fits(m_scratch2.size())) {
                    m_queue.insert(m_queue.begin(), m_scratch2.begin(), m_scratch2.end());
                    repeated = true;
                } else {
                    m_joined.store(joined);
                    m_repeatCount = 0;
                    if (logRefusal())
                        qWarning("CW keyer: the queue is full; the callsign is not repeated");
                }
            }
            if (!repeated) {
                m_queue.pop_front();
                if (!m_pending.empty()) {
                    const CwMakroCmd next = m_pending.front();
                    m_pending.pop_front();
                    message(next.before, next.callsign, next.after);
                }
            }
            m_joined.store(false);
            break;
        }
        default:
            appendTimeline(head);
            m_queue.pop_front();
            break;
        }
    }
    return true;
}

} // namespace Kestrova
