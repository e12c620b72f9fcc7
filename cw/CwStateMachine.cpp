#include "CwStateMachine.h"

#include "HighResTimer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <mutex>
#include <vector>

namespace Kestrova {

namespace {

constexpr unsigned int kInitialWpm = 30;
// A step later than this is not caught up: the timeline restarts from now,
// so a stalled timer never cuts elements short.
constexpr qint64 kMaxLateMs = 50;
// A blank stretches the pause after a character to this many units.
constexpr double kWordUnits = 7.0;

// Morse code of a character as dots and dashes; nullptr for a character
// without one.
const char* morse(QChar c)
{
    switch (c.toLower().unicode()) {
    case 'a': return ".-";
    case 'b': return "-...";
    case 'c': return "-.-.";
    case 'd': return "-..";
    case 'e': return ".";
    case 'f': return "..-.";
    case 'g': return "--.";
    case 'h': return "....";
    case 'i': return "..";
    case 'j': return ".---";
    case 'k': return "-.-";
    case 'l': return ".-..";
    case 'm': return "--";
    case 'n': return "-.";
    case 'o': return "---";
    case 'p': return ".--.";
    case 'q': return "--.-";
    case 'r': return ".-.";
    case 's': return "...";
    case 't': return "-";
    case 'u': return "..-";
    case 'v': return "...-";
    case 'w': return ".--";
    case 'x': return "-..-";
    case 'y': return "-.--";
    case 'z': return "--..";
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
    case '.': return ".-.-.-";
    case ',': return "--..--";
    case '?': return "..--..";
    case '\'': return ".----.";
    case '!': return "-.-.--";
    case '/': return "-..-.";
    case '(': return "-.--.";
    case ')': return "-.--.-";
    case '&': return ".-...";
    case ':': return "---...";
    case ';': return "-.-.-.";
    case '=': return "-...-";
    case '+': return ".-.-.";
    case '-': return "-....-";
    case '_': return "..--.-";
    case '"': return ".-..-.";
    case '$': return "...-..-";
    case '@': return ".--.-.";
    default: return nullptr;
    }
}

unsigned int clampUint(unsigned int value, unsigned int low, unsigned int high)
{
    return std::min(std::max(value, low), high);
}

qint64 monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// CALL$N: the callsign and how often it is keyed (2..7, more gives 7, less
// or no number once).
std::pair<QString, int> splitCallsign(const QString& text)
{
    const int dollar = text.indexOf(QLatin1Char('$'));
    if (dollar < 0)
        return {text, 1};
    const QString count = text.mid(dollar + 1);
    bool ok = false;
    const long long n = count.toLongLong(&ok);
    int repeats = 1;
    if (ok && n > 7)
        repeats = 7;
    else if (ok && n >= 2)
        repeats = int(n);
    else if (!ok && !count.isEmpty() && std::all_of(count.begin(), count.end(), isAsciiDigit))
        repeats = 7; // a number too large to hold
    return {text.left(dollar), repeats};
}

} // namespace

// What the timer thread and the slots share, under one mutex.
struct CwStateMachine::Timeline
{
    struct Symbol
    {
        enum Kind { Char, Blank, CallStart, CallEnd };
        Kind kind;
        const char* pattern = nullptr; // Char
        QString callsign;              // CallEnd

        static Symbol mark(Kind kind) { return Symbol{kind, nullptr, QString()}; }
        static Symbol character(const char* pattern) { return Symbol{Char, pattern, QString()}; }
        static Symbol callEnd(const QString& call) { return Symbol{CallEnd, nullptr, call}; }
    };
    struct Step
    {
        bool key;
        qint64 ms;
    };
    struct Message
    {
        QString before;
        QString callsign;
        QString after;
    };
    struct Event
    {
        enum Kind { Key, EndCallsign, Finish };
        Kind kind;
        bool key = false;
        int trx = -1;
        QString callsign;

        static Event keyChange(bool down) { return Event{Key, down, -1, QString()}; }
        static Event callEnd(const QString& call) { return Event{EndCallsign, false, -1, call}; }
        static Event finished(int trx) { return Event{Finish, false, trx, QString()}; }
    };

    std::mutex mutex;
    std::deque<Symbol> symbols;
    std::deque<Step> steps;
    std::deque<Message> pending;
    int callEnds = 0;     // callsign ends still in the queue
    bool inCall = false;  // the keying is inside a callsign
    bool active = false;  // something is queued or being keyed
    bool anchored = false;
    qint64 stepEnd = 0;   // end of the step being keyed
    bool key = false;
    unsigned int wpm = kInitialWpm;
    unsigned int speed = kInitialWpm;

    // Called with the mutex held from here on.
    void startIfIdle(unsigned int delayMs)
    {
        if (active)
            return;
        active = true;
        anchored = false;
        speed = wpm;
        if (delayMs > 0)
            steps.push_back({false, qint64(delayMs)});
    }

    bool full() const { return symbols.size() >= size_t(MaxQueued); }

    void appendText(const QString& text)
    {
        for (const QChar c : text) {
            if (full())
                return;
            if (c.isSpace()) {
                symbols.push_back(Symbol::mark(Symbol::Blank));
            } else if (const char* pattern = morse(c)) {
                symbols.push_back(Symbol::character(pattern));
            }
        }
    }

    // One or more repetitions of a callsign, each after a blank; with
    // leadingBlank false the first goes without.
    void appendCallsign(const QString& callsign, bool leadingBlank)
    {
        const auto [call, repeats] = splitCallsign(callsign);
        for (int i = 0; i < repeats; ++i) {
            if (symbols.size() + 3 + size_t(call.size()) > size_t(MaxQueued))
                return;
            if (i > 0 || leadingBlank)
                symbols.push_back(Symbol::mark(Symbol::Blank));
            symbols.push_back(Symbol::mark(Symbol::CallStart));
            appendText(call);
            symbols.push_back(Symbol::callEnd(call));
            ++callEnds;
        }
    }

    void queueMessage(const Message& message, unsigned int delayMs)
    {
        // Set apart from what is keyed before it.
        if (active && !full())
            symbols.push_back(Symbol::mark(Symbol::Blank));
        startIfIdle(delayMs);
        if (message.before != QLatin1String("_"))
            appendText(message.before);
        appendCallsign(message.callsign, true);
        if (!message.after.isEmpty() && !full()) {
            symbols.push_back(Symbol::mark(Symbol::Blank));
            appendText(message.after);
        }
    }

    qint64 length(unsigned int percent) const
    {
        const double unit = 1200.0 / double(speed);
        return std::llround(unit * double(percent) / 100.0);
    }

    // Expands queued symbols until the timeline has a step or the queue is
    // empty.
    void refill(const CwStateMachine& owner, std::vector<Event>& events)
    {
        while (steps.empty() && !symbols.empty()) {
            Symbol symbol = std::move(symbols.front());
            symbols.pop_front();
            switch (symbol.kind) {
            case Symbol::Char: {
                const qint64 gap = length(owner.m_symbolPause.load());
                const qint64 pause = length(owner.m_charPause.load());
                for (const char* e = symbol.pattern; *e; ++e) {
                    steps.push_back({true, length(*e == '.' ? owner.m_dot.load() : owner.m_dash.load())});
                    steps.push_back({false, e[1] ? gap : pause});
                }
                break;
            }
            case Symbol::Blank: {
                const double unit = 1200.0 / double(speed);
                const qint64 word = std::llround(unit * kWordUnits);
                steps.push_back({false, std::max<qint64>(0, word - length(owner.m_charPause.load()))});
                break;
            }
            case Symbol::CallStart:
                inCall = true;
                break;
            case Symbol::CallEnd:
                inCall = false;
                --callEnds;
                events.push_back(Event::callEnd(symbol.callsign));
                // The callsign is done: the next waiting message may follow.
                while (callEnds == 0 && !pending.empty()) {
                    const Message next = pending.front();
                    pending.pop_front();
                    queueMessage(next, 0);
                }
                break;
            }
        }
    }
};

// The timer's callback outlives no keyer: it reaches the keyer only through
// this link, which the destructor cuts under the link's mutex.
struct CwStateMachine::Link
{
    std::mutex mutex;
    CwStateMachine* owner = nullptr;
};

CwStateMachine::CwStateMachine(QObject* parent)
    : QObject(parent)
    , m_timeline(std::make_unique<Timeline>())
    , m_link(std::make_shared<Link>())
{
    m_link->owner = this;
    std::shared_ptr<Link> link = m_link;
    HighResTimer::instance()->attach([link] {
        std::lock_guard<std::mutex> guard(link->mutex);
        if (link->owner)
            link->owner->process(monotonicMs());
    });
}

CwStateMachine::~CwStateMachine()
{
    std::lock_guard<std::mutex> guard(m_link->mutex);
    m_link->owner = nullptr;
}

int CwStateMachine::currentTrx() const
{
    return m_currentTrx.load();
}

bool CwStateMachine::isOpen() const
{
    return m_open.load();
}

bool CwStateMachine::isBusy() const
{
    std::lock_guard<std::mutex> lock(m_timeline->mutex);
    return m_timeline->active;
}

unsigned int CwStateMachine::wpm() const
{
    std::lock_guard<std::mutex> lock(m_timeline->mutex);
    return m_timeline->wpm;
}

unsigned int CwStateMachine::keyingWpm() const
{
    std::lock_guard<std::mutex> lock(m_timeline->mutex);
    return m_timeline->speed;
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

void CwStateMachine::open()
{
    m_open.store(true);
}

void CwStateMachine::close()
{
    m_open.store(false);
}

void CwStateMachine::setCurrentTrx(uint value)
{
    m_currentTrx.store(int(value));
}

void CwStateMachine::send(const QString& text)
{
    if (text.isEmpty() || !m_open.load())
        return;
    std::lock_guard<std::mutex> lock(m_timeline->mutex);
    m_timeline->startIfIdle(m_delayBefore.load());
    m_timeline->appendText(text);
}

void CwStateMachine::sendMessage(const QString& before, const QString& callsign, const QString& after)
{
    if (!m_open.load())
        return;
    std::lock_guard<std::mutex> lock(m_timeline->mutex);
    Timeline& t = *m_timeline;
    if (t.callEnds > 0) {
        if (t.pending.size() < size_t(MaxPendingMessages))
            t.pending.push_back({before, callsign, after});
        return;
    }
    t.queueMessage({before, callsign, after}, m_delayBefore.load());
}

void CwStateMachine::insertCallsign(const QString& text)
{
    std::lock_guard<std::mutex> lock(m_timeline->mutex);
    Timeline& t = *m_timeline;
    if (t.callEnds == 0)
        return;
    using Symbol = Timeline::Symbol;
    // From the first symbol of the callsign not yet keyed to its last end.
    auto first = t.symbols.begin();
    if (!t.inCall) {
        first = std::find_if(t.symbols.begin(), t.symbols.end(),
                             [](const Symbol& s) { return s.kind == Symbol::CallStart; });
    }
    auto last = std::find_if(t.symbols.rbegin(), t.symbols.rend(),
                             [](const Symbol& s) { return s.kind == Symbol::CallEnd; })
                    .base();
    // What follows the callsign is kept aside and appended again.
    std::deque<Symbol> tail(std::make_move_iterator(last), std::make_move_iterator(t.symbols.end()));
    t.symbols.erase(first, t.symbols.end());
    t.callEnds = 0;
    // A correction in the middle of a callsign is set apart from what was
    // already keyed of it.
    t.appendCallsign(text, t.inCall);
    for (auto& s : tail) {
        if (t.full())
            break;
        t.symbols.push_back(std::move(s));
    }
}

void CwStateMachine::terminate()
{
    std::lock_guard<std::mutex> lock(m_timeline->mutex);
    Timeline& t = *m_timeline;
    if (!t.active)
        return;
    t.symbols.clear();
    t.pending.clear();
    t.steps.clear();
    t.callEnds = 0;
    t.inCall = false;
    // One key-up step, taken at the next timeline step.
    t.steps.push_back({false, 0});
    t.anchored = false;
}

void CwStateMachine::setWpm(uint value)
{
    std::lock_guard<std::mutex> lock(m_timeline->mutex);
    if (value == m_timeline->wpm)
        return;
    m_timeline->wpm = clampUint(value, MinWpm, MaxWpm);
    m_timeline->speed = m_timeline->wpm;
}

void CwStateMachine::setDelayBefore(uint ms)
{
    // Kept within the range of a delay a client can set, so the sum cannot
    // wrap.
    m_delayBefore.store(std::min(ms, 100000u) + DelayAddMs);
}

void CwStateMachine::setMakrosSpeedUp(uint wpm)
{
    std::lock_guard<std::mutex> lock(m_timeline->mutex);
    if (!m_timeline->active)
        return;
    m_timeline->speed = unsigned(std::min<unsigned long long>(
        (unsigned long long)m_timeline->speed + wpm, MaxWpm));
}

void CwStateMachine::setMakrosSpeedDown(uint wpm)
{
    std::lock_guard<std::mutex> lock(m_timeline->mutex);
    if (!m_timeline->active)
        return;
    const long long speed = (long long)m_timeline->speed - (long long)wpm;
    m_timeline->speed = unsigned(std::max<long long>(speed, MinWpm));
}

void CwStateMachine::setDotLength(uint percent)
{
    m_dot.store(clampUint(percent, 60, 140));
}

void CwStateMachine::setDashLength(uint percent)
{
    m_dash.store(clampUint(percent, 200, 500));
}

void CwStateMachine::setSymbolPause(uint percent)
{
    m_symbolPause.store(clampUint(percent, 60, 140));
}

void CwStateMachine::setCharPause(uint percent)
{
    m_charPause.store(clampUint(percent, 200, 500));
}

void CwStateMachine::process(qint64 nowMs)
{
    std::vector<Timeline::Event> events;
    {
        std::lock_guard<std::mutex> lock(m_timeline->mutex);
        Timeline& t = *m_timeline;
        if (!t.active)
            return;
        if (!t.anchored) {
            t.stepEnd = nowMs;
            t.anchored = true;
        }
        while (nowMs >= t.stepEnd) {
            if (t.steps.empty())
                t.refill(*this, events);
            if (t.steps.empty()) {
                // Nothing left: the message is over.
                t.active = false;
                t.anchored = false;
                t.inCall = false;
                t.speed = t.wpm;
                if (t.key) {
                    t.key = false;
                    events.push_back(Timeline::Event::keyChange(false));
                }
                events.push_back(Timeline::Event::finished(m_currentTrx.exchange(-1)));
                break;
            }
            const Timeline::Step step = t.steps.front();
            t.steps.pop_front();
            if (step.key != t.key) {
                t.key = step.key;
                events.push_back(Timeline::Event::keyChange(step.key));
            }
            if (nowMs - t.stepEnd > kMaxLateMs)
                t.stepEnd = nowMs;
            t.stepEnd += step.ms;
        }
    }
    for (const auto& event : events) {
        switch (event.kind) {
        case Timeline::Event::Key:
            emit keyer(event.key);
            break;
        case Timeline::Event::EndCallsign:
            emit endCallsign(event.callsign);
            break;
        case Timeline::Event::Finish:
            emit finish(event.trx);
            break;
        }
    }
}

} // namespace Kestrova
