/*
 * Keeps a login session with a line-based Telnet server alive on a worker thread and turns its
 * text into spots, retune requests and log lines. run() builds the connection and timers and wires
 * them so that their handlers execute on that thread. Received text passes through onData(), the
 * line cutter, readLine() and, outside the login replies, handle(). m_step drives the login and
 * goes back to 0 when the link drops, after which scheduleReconnect() arms the next attempt. Calls
 * from other threads enter through queued signals, and the log queue is shared under m_logLock.
 */
#include "TelnetClient.h"

#include "Spot.h"
#include "SpotServer.h"
#include "Telnet.h"
#include "TelnetPrompt.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The largest frequency a spot can hold, in kHz (an unsigned 64-bit Hz).
constexpr double kMaxSpotKhz = 1.8e16;

} // namespace

TelnetClient::TelnetClient(QObject* parent)
    : QThread(parent)
{
}

TelnetClient::~TelnetClient()
{
    // close() gives up after CloseMs, so the unbounded wait() after it is what keeps the object
    // from being destroyed while run() still uses its fields.
    close();
    wait();
}

bool TelnetClient::isRetuneForm(const QStringList& words)
{
    // "To ALL de SKIMMER <hhmmZ> : Clicked on "<callsign>" at <kHz>", the
    // callsign empty when the click was on no decoded station: nine or ten
    // words once the quotes, brackets and colon are gone.
    if (words.size() != 9 && words.size() != 10)
        return false;
    const auto is = [&words](int at, const char* word) {
        return words.at(at).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    };
    static const QRegularExpression time(QStringLiteral("^[0-9]{4}[Zz]$"));
    const int n = int(words.size());
    // The two words before the last are found from the end, because a missing callsign shifts them
    // by one. With ten words "at" is word 8 and word 7 must be a callsign; with nine, "at" is word
    // 7 and there is no callsign to check.
    return is(0, "to") && is(1, "all") && is(2, "de") && is(3, "skimmer") && time.match(words.at(4)).hasMatch()
           && is(5, "clicked") && is(6, "on") && is(n - 2, "at")
           && (n == 9 || Spot::isCallsign(words.at(7).toUpper()));
}

TelnetClient::Line TelnetClient::parse(const QString& data)
{
    Line line;
    const QString lower = data.toLower();
    if (lower.contains(QLatin1String("dx")) && lower.contains(QLatin1String("de"))) {
        const QStringList parts = lower.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        // Exactly one colon with text on both sides is expected, the frequency and callsign coming
        // first after it. Failing this split gives Dropped, which handle() does not even log; a
        // bad number or callsign further down leaves the kind at Text, which is logged.
        if (parts.size() != 2) {
            line.kind = Line::Dropped;
            return line;
        }
        const QStringList words = parts.at(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() < 3) {
            line.kind = Line::Dropped;
            return line;
        }
        bool ok = false;
        const double khz = words.at(0).toDouble(&ok);
        // A frequency no spot can hold counts as no number.
        // Nor is a callsign no station has a spot.
        if (ok && std::isfinite(khz) && khz >= 0.0 && khz < kMaxSpotKhz && Spot::isCallsign(words.at(1))) {
            line.kind = Line::Spot;
            // The bound checked above keeps this cast defined: 1.8e16 kHz is 1.8e19 Hz, just under
            // the 64-bit limit of about 1.84e19. As an example, 7030.5 kHz is stored as 7030500
            // Hz; a fraction of a hertz is cut off.
            line.frequency = static_cast<unsigned long long>(khz * 1000.0);
            line.callsign = words.at(1).toUpper();
        }
        return line;
    }

    // The dot survives so that the frequency keeps its decimals. 'To ALL de SKIMMER <1234Z> :
    // Clicked on "K1ABC" at <7030.5>' becomes ten words, the lone colon vanishing and the last
    // word reading 7030.5, which gives 7030500.0 Hz.
    static const QRegularExpression unwanted(QStringLiteral("[^0-9A-Za-z. ]"));
    QString kept = data;
    kept.remove(unwanted);
    const QStringList words = kept.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (isRetuneForm(words)) {
        bool ok = false;
        const double khz = words.last().toDouble(&ok);
        // A number that is finite in kHz can still overflow in Hz; nor is
        // 0 Hz or less a frequency to tune to.
        if (ok && std::isfinite(khz) && std::isfinite(khz * 1000.0) && khz > 0.0) {
            line.kind = Line::Retune;
            line.hz = khz * 1000.0;
        }
    }
    return line;
}

// m_rest, m_restMore and m_lastWasCr carry an unfinished line from one call to the next, so the
// result does not depend on where the pieces were split.
QStringList TelnetClient::LineCutter::feed(const QString& piece, QList<qint64>* more)
{
    QStringList lines;
    int from = 0;
    while (from < piece.size()) {
        const int end = piece.indexOf(QLatin1Char('\n'), from);
        const int stop = end < 0 ? int(piece.size()) : end;
        // Kept up to MaxLine; past it only counted, so a server that ends
        // no line costs a line's room and no more.
        const int length = stop - from;
        // With 65530 characters already held, a further 10 add 6 to m_rest and 4 to m_restMore.
        // The outer max keeps the room from going negative.
        const int kept = std::min(length, std::max(0, MaxLine - int(m_rest.size())));
        m_rest += piece.midRef(from, kept);
        m_restMore += length - kept;
        // An empty stretch leaves the flag alone. When "\r" ends one piece and "\n" starts the
        // next, the carriage return is still remembered and removed.
        if (length > 0)
            m_lastWasCr = piece.at(stop - 1) == QLatin1Char('\r');
        if (end < 0)
            break;
        // The carriage return before the line feed is no part of the line.
        if (m_lastWasCr) {
            // If characters were dropped, the carriage return, being the last one, was among them,
            // so the count is corrected. Otherwise it is the last character of m_rest.
            if (m_restMore > 0)
                --m_restMore;
            else
                m_rest.chop(1);
        }
        if (!m_rest.isEmpty()) {
            lines << m_rest;
            if (more)
                more->append(m_restMore);
        }
        m_rest.clear();
        m_restMore = 0;
        m_lastWasCr = false;
        from = end + 1;
    }
    return lines;
}

QString TelnetClient::LineCutter::takeRest(qint64* more)
{
    QString rest = m_rest;
    qint64 dropped = m_restMore;
    if (m_lastWasCr) {
        if (dropped > 0)
            --dropped;
        else
            rest.chop(1);
    }
    // Clearing also forgets the carriage return. Should its line feed arrive later, it ends an
    // empty line, which feed() discards.
    clear();
    if (more)
        *more = dropped;
    return rest;
}

bool TelnetClient::endsAsPrompt(const QString& text)
{
    if (!SDR::holdsLoginPrompt(text) && !text.contains(QLatin1String("password"), Qt::CaseInsensitive))
        return false;
    // Trailing blanks are skipped, so "Password: " counts as finished, while "Password" does not
    // yet and waits for more text or for the rest timer.
    for (int i = text.size() - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (c.isSpace())
            continue;
        return c == QLatin1Char(':') || c == QLatin1Char('>') || c == QLatin1Char('?');
    }
    return false;
}

bool TelnetClient::open(const QString& host, quint16 port, const QString& callsign, const QString& password)
{
    if (isOpen())
        close();
    if (host.isEmpty()) {
        QMessageBox::warning(nullptr, QCoreApplication::applicationName() + QStringLiteral("  CW Skimmer"),
                             tr("Localhost name is missing, please enter localhost address!"));
        return false;
    }
    // A thread that outlived the bound of the last close() ends first.
    wait();
    // The client's thread reads these fields without a lock. They may be written here only because
    // the wait() above guarantees that no run() is active, and they must all be set before
    // start().
    m_host = host;
    m_port = port;
    m_callsign = callsign;
    m_password = password;
    m_step = 0;
    m_closing = false;
    m_open = true;
    start(QThread::InheritPriority);
    return true;
}

void TelnetClient::close()
{
    // The exchange lets just one call do the work, so closing twice, or destroying a closed
    // client, sends nothing more.
    if (!m_open.exchange(false))
        return;
    // The client's thread sends the log-off lines and ends its loop; this
    // thread only waits, and not for long.
    m_closing = true;
    emit closing();
    // A logged-in log-off takes about 300 ms (three lines, 100 ms apart, then the quit), which
    // fits within CloseMs.
    if (!wait(CloseMs))
        qWarning().noquote() << QStringLiteral("TelnetClient::close(): the connection to %1:%2 did not end within "
                                               "%3 ms; it ends by itself")
                                    .arg(m_host.trimmed())
                                    .arg(m_port)
                                    .arg(CloseMs);
}

void TelnetClient::send(const QString& text)
{
    // The signal carries the text to the client's thread. With no run() active the connection to
    // sendOrHold() does not exist, so the text is not kept for a later open().
    emit sending(text);
}

void TelnetClient::run()
{
    // The connection and the timers are created here, not in the constructor, so that they belong
    // to this thread and its event loop serves them.
    m_telnet = std::make_shared<Telnet>();
    m_established = false;
    m_loggingOff = false;
    m_retryMs = RetryMs;
    m_lines.clear();
    QTimer retry;
    retry.setSingleShot(true);
    QTimer rest;
    rest.setSingleShot(true);
    rest.setInterval(RestMs);
    QTimer prompt;
    prompt.setSingleShot(true);
    prompt.setInterval(PromptMs);
    m_retry = &retry;
    m_rest = &rest;
    m_prompt = &prompt;
    QTcpSocket* socket = m_telnet->socket();

    // This object lives on the thread that created it, so an automatic connection would queue the
    // handler over there. Direct connections keep the handlers, and the unlocked fields they use,
    // on the client's thread.
    const auto loggedOut = connect(m_telnet.get(), &Telnet::loggedOut, this, &TelnetClient::onLoggedOut,
                                   Qt::DirectConnection);
    const auto state = connect(
        socket, &QAbstractSocket::stateChanged, this,
        [this](QAbstractSocket::SocketState s) {
            if (s == QAbstractSocket::ConnectedState) {
                m_established = true;
                setState(State::WaitingForLogin);
                if (m_prompt)
                    m_prompt->start();
                return;
            }
            if (s != QAbstractSocket::UnconnectedState && s != QAbstractSocket::ClosingState)
                return;
            if (m_prompt)
                m_prompt->stop();
            // One disconnect can pass here twice, as Closing and then Unconnected. The first pass
            // reports Closed and clears m_established; the second finds the state already Closed
            // and so does not report a refusal.
            if (!m_noPromptClose && !m_loggingOff) {
                if (m_established)
                    setState(State::Closed, tr("the server closed the connection"));
                else if (m_state != State::Closed)
                    setState(State::Refused, m_telnet ? m_telnet->socket()->errorString() : QString());
            }
            m_step = 0;
            m_established = false;
            scheduleReconnect();
        },
        Qt::DirectConnection);
    const auto text = connect(m_telnet.get(), &Telnet::message, this, &TelnetClient::onData, Qt::DirectConnection);
    // Using the Telnet object as the context makes the queued lambda run on the client's thread,
    // whichever thread called send().
    const auto out = connect(
        this, &TelnetClient::sending, m_telnet.get(), [this](const QString& text) { sendOrHold(text); },
        Qt::QueuedConnection);
    const auto off = connect(this, &TelnetClient::closing, m_telnet.get(), [this] { logOff(); }, Qt::QueuedConnection);
    connect(&retry, &QTimer::timeout, this, &TelnetClient::reconnect, Qt::DirectConnection);
    connect(&rest, &QTimer::timeout, this, &TelnetClient::takeRest, Qt::DirectConnection);
    connect(&prompt, &QTimer::timeout, this, &TelnetClient::onNoPrompt, Qt::DirectConnection);

    reconnect();
    // A close() that came before the connection above was made.
    if (m_closing.load())
        QMetaObject::invokeMethod(m_telnet.get(), [this] { logOff(); }, Qt::QueuedConnection);
    exec();
    // What was sent before the loop ended still goes out.
    QCoreApplication::sendPostedEvents();

    // The handlers are cut off before the logout and close below. Otherwise the resulting state
    // changes would run them during the teardown and arm another reconnect.
    disconnect(loggedOut);
    disconnect(state);
    disconnect(text);
    disconnect(out);
    disconnect(off);
    retry.stop();
    rest.stop();
    prompt.stop();
    m_telnet->logout();
    m_telnet->close();
    m_telnet.reset();
    // The timers are locals of run(), so these pointers would dangle once it returns. The other
    // methods test them for null.
    m_retry = nullptr;
    m_rest = nullptr;
    m_prompt = nullptr;
    m_held.clear();
    setState(State::Closed);
}

void TelnetClient::reconnect()
{
    if (!m_telnet || m_loggingOff)
        return;
    emit connecting();
    // Refused and NoPrompt stay in place during further attempts. As setState() ignores an
    // unchanged state, a server that stays unreachable is logged once and not at every try.
    if (m_state != State::Refused && m_state != State::NoPrompt)
        setState(State::Connecting);
    m_telnet->connectToHost(m_host.trimmed(), m_port);
}

void TelnetClient::scheduleReconnect()
{
    // Both the state handler and onLoggedOut() can ask for the same lost connection. The active
    // check stops the second request from restarting the pause and doubling it again. Unanswered
    // attempts are spaced 1, 2, 4, 8, 16 and then 30 seconds apart.
    if (!m_retry || m_loggingOff || m_retry->isActive())
        return;
    m_retry->start(m_retryMs);
    // An attempt that hears nothing from the server makes the next pause
    // longer; one that does (onData) makes it short again.
    m_retryMs = std::min(2 * m_retryMs, int(MaxRetryMs));
}

void TelnetClient::logOff()
{
    if (m_loggingOff || !m_telnet)
        return;
    // From here on reconnect() and scheduleReconnect() do nothing. It also makes a second request
    // harmless, which can occur when close() overlaps the start of run() and both the signal and
    // the m_closing check lead here.
    m_loggingOff = true;
    if (m_retry)
        m_retry->stop();
    const bool connected = m_telnet->socket()->state() == QAbstractSocket::ConnectedState;
    // Nothing would go out; and before the login nothing but the login may
    // (the server would take the first line for the callsign).
    if (!connected || m_state != State::LoggedIn) {
        quit();
        return;
    }
    const QStringList lines{QStringLiteral("SKIMMER/STOP"), QStringLiteral("SKIMMER/SETT"), QStringLiteral("BYE")};
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i);
        QTimer::singleShot(i * LogOffGapMs, m_telnet.get(), [this, line] { answer(line); });
    }
    // The lines are due at 0, 100 and 200 ms and the loop ends at 300 ms. Timers are used because
    // the event loop must keep running for the socket to write.
    QTimer::singleShot(lines.size() * LogOffGapMs, m_telnet.get(), [this] { quit(); });
}

void TelnetClient::onLoggedOut()
{
    m_step = 0;
    // An unfinished line of the old connection must not be joined to the first text of the next
    // one.
    m_lines.clear();
    if (!m_telnet)
        return;
    m_telnet->close();
    m_step = 0;
    scheduleReconnect();
}

void TelnetClient::onData(const QString& piece)
{
    // The server answered: the next pause is a short one again. A server
    // that still sends its greeting or prompt is not silent.
    m_retryMs = RetryMs;
    if (m_step == 0 && m_prompt && m_prompt->isActive())
        m_prompt->start();
    QList<qint64> more;
    const QStringList lines = m_lines.feed(piece, &more);
    for (int i = 0; i < lines.size(); ++i)
        readLine(lines.at(i), more.at(i));
    // Spots are handed over once per piece, after all its lines, so a burst costs the store one
    // append.
    flushSpots();
    if (m_lines.rest().isEmpty()) {
        if (m_rest)
            m_rest->stop();
        return;
    }
    // A prompt ends no line; the login answers it once it has come whole
    // (the unfinished text is looked at as each piece comes, so one that
    // trickles in is read whole too).
    if (m_step <= 1 && endsAsPrompt(m_lines.rest())) {
        takeRest();
        return;
    }
    // Each new piece restarts the pause, so only silence makes unfinished text count as a line.
    if (m_rest)
        m_rest->start(m_step <= 1 ? LoginRestMs : RestMs);
}

void TelnetClient::takeRest()
{
    if (m_rest)
        m_rest->stop();
    qint64 more = 0;
    const QString rest = m_lines.takeRest(&more);
    if (!rest.isEmpty())
        readLine(rest, more);
    flushSpots();
}

void TelnetClient::onNoPrompt()
{
    if (!m_telnet || m_step > 0 || m_loggingOff)
        return;
    setState(State::NoPrompt, tr("no login prompt within %1 s; connecting again").arg(PromptMs / 1000));
    // Told as such, not as a server that closed.
    m_noPromptClose = true;
    // The state handler runs directly during this call. The flag keeps it from replacing NoPrompt
    // with Closed, yet it still schedules the next attempt.
    m_telnet->close();
    m_noPromptClose = false;
}

void TelnetClient::setState(State state, const QString& detail)
{
    // The detail is not compared, so a second refusal for a different reason is neither logged nor
    // signalled.
    if (state == m_state)
        return;
    m_state = state;
    const QString where = QStringLiteral("%1:%2").arg(m_host.trimmed()).arg(m_port);
    QString text;
    switch (state) {
    case State::Closed:
        text = detail.isEmpty() ? tr("(%1: closed)").arg(where) : tr("(%1: closed: %2)").arg(where, detail);
        break;
    case State::Connecting:
        text = tr("(%1: connecting)").arg(where);
        break;
    case State::WaitingForLogin:
        text = tr("(%1: connected, waiting for the login prompt)").arg(where);
        break;
    case State::LoggedIn:
        text = tr("(%1: logged in)").arg(where);
        break;
    case State::Refused:
        text = tr("(%1: could not connect: %2)").arg(where, detail);
        break;
    case State::NoPrompt:
        text = tr("(%1: %2)").arg(where, detail);
        qWarning().noquote() << QStringLiteral("The CW Skimmer %1 sent no login prompt within %2 s; connecting again")
                                    .arg(where)
                                    .arg(PromptMs / 1000);
        break;
    }
    log(text);
    emit stateChanged(state);
}

void TelnetClient::sendOrHold(const QString& text)
{
    // Both tests matter: after a password is sent m_step is already 2, but the state becomes
    // LoggedIn only when the server's next line arrives.
    if (m_step >= 2 && m_state == State::LoggedIn) {
        answer(text);
        return;
    }
    // The latest text of a command word waits in the place of the first.
    const QString word = text.section(QLatin1Char(' '), 0, 0);
    // Holding "A 1" and "B 2", a new "A 3" leaves "A 3", "B 2". A seventeenth different command
    // word pushes out the oldest text.
    for (QString& held : m_held) {
        if (held.section(QLatin1Char(' '), 0, 0) == word) {
            held = text;
            return;
        }
    }
    if (m_held.size() >= HeldMost)
        m_held.removeFirst();
    m_held << text;
}

void TelnetClient::sendHeld()
{
    const QStringList held = std::exchange(m_held, QStringList());
    for (const QString& text : held)
        answer(text);
}

void TelnetClient::flushSpots()
{
    if (m_batch.isEmpty())
        return;
    SpotServer* store = SpotServer::instance();
    m_rate.count(m_batch.size(), QStringLiteral("The CW Skimmer %1:%2").arg(m_host.trimmed()).arg(m_port),
                 store->maximum());
    store->append(std::move(m_batch));
    // A moved-from list has no promised content, so it is emptied explicitly before the next
    // batch.
    m_batch.clear();
}

void TelnetClient::report(const QString& text, qint64 more)
{
    emit message(text);
    log(text, more);
}

QString TelnetClient::logForm(const QString& line, qint64 more)
{
    if (line.size() <= LogLineChars && more <= 0)
        return line;
    // A line of 65536 characters that lost 10 more in the cutter is reported as 64512 + 10 = 64522
    // more characters.
    const qint64 beyond = more + std::max(0, int(line.size()) - LogLineChars);
    return line.left(LogLineChars) + tr(" ... %1 more characters").arg(beyond);
}

void TelnetClient::log(const QString& line, qint64 more)
{
    const QString kept = logForm(line, more);
    bool first = false;
    {
        QMutexLocker lock(&m_logLock);
        first = m_log.isEmpty() && m_logDropped == 0;
        m_log.append(kept);
        if (m_log.size() > LogKept) {
            m_log.removeFirst();
            ++m_logDropped;
        }
    }
    // The signal goes out after the lock is released, since a directly connected slot calling
    // takeLog() would otherwise deadlock on m_logLock. It fires once per batch, until takeLog()
    // empties the queue again.
    if (first)
        emit logWaiting();
}

QStringList TelnetClient::takeLog()
{
    QMutexLocker lock(&m_logLock);
    QStringList lines;
    lines.swap(m_log);
    if (m_logDropped > 0) {
        // The dropped lines were older than all the kept ones, so their notice goes first.
        lines.prepend(tr("(%1 lines not shown: the server sent them faster than the log shows them)")
                          .arg(m_logDropped));
        m_logDropped = 0;
    }
    return lines;
}

void TelnetClient::answer(const QString& text)
{
    if (m_telnet)
        m_telnet->sendData(text);
}

void TelnetClient::onMessage(const QString& data)
{
    readLine(data);
    flushSpots();
}

void TelnetClient::readLine(const QString& data, qint64 more)
{
    // Lines before the prompt break out to handle() and are logged as usual. The lines answered in
    // steps 0 and 1 return early and do not reach the log.
    switch (m_step) {
    case 0:
        if (SDR::holdsLoginPrompt(data)) {
            if (m_prompt)
                m_prompt->stop();
            answer(m_callsign.trimmed());
            m_step = 1;
            return;
        }
        break;
    case 1:
        // A repeated prompt means the callsign is asked for again, so it is resent and the step
        // stays at 1.
        if (SDR::holdsLoginPrompt(data)) {
            answer(m_callsign.trimmed());
            return;
        }
        m_step = 2;
        if (data.contains(QLatin1String("password"), Qt::CaseInsensitive)) {
            // Taken once the server answers the password.
            answer(m_password.trimmed());
        } else {
            // The server answered the callsign with no other prompt.
            answer(QStringLiteral("SKIMMER/START"));
            setState(State::LoggedIn);
            // Held texts follow SKIMMER/START, so the start command is the first thing sent after
            // the callsign.
            sendHeld();
        }
        emit authorized();
        return;
    case 2:
        if (m_state != State::LoggedIn) {
            setState(State::LoggedIn);
            sendHeld();
        }
        // This first line after the login is logged without being parsed; parsing resumes with
        // step 3.
        report(data, more);
        m_step = 3;
        return;
    default:
        break;
    }
    handle(data, more);
}

void TelnetClient::handle(const QString& data, qint64 more)
{
    const Line line = parse(data);
    switch (line.kind) {
    case Line::Dropped:
        return;
    case Line::Spot:
        // The spot only joins m_batch here. Whoever called readLine() must call flushSpots()
        // afterwards, as onData(), takeRest() and onMessage() do.
        m_batch.append(Spot(QString(line.callsign), QStringLiteral("LSB"), line.frequency,
                            SpotServer::instance()->defaultColor(), QStringLiteral("Telnet")));
        break;
    case Line::Retune:
        emit freq(line.hz);
        break;
    case Line::Text:
        break;
    }
    report(data, more);
}
