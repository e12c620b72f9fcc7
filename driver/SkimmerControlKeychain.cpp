#include "SkimmerControlKeychain.h"

#include "TestSeam.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <qt5keychain/keychain.h>

#include <mutex>
#include <thread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

// The bus names of the stores the library can use: the Secret Service
// (GNOME Keyring, KeePassXC, newer KWallet) and KWallet's own.
const char* const storeServices[] = {"org.freedesktop.secrets", "org.kde.kwalletd5", "org.kde.kwalletd6"};

// How a knock at the bus's socket went.
enum class Knock {
    Answered, // the daemon said something
    Nobody,   // no socket there, or it was closed on us: Qt's connection finds out at once
    Silent    // connected, but not a word within the bound
};

#ifdef Q_OS_UNIX
// Connects to the socket and opens the authentication as every D-Bus client
// does (a zero byte, then "AUTH" with no mechanism, which a daemon answers
// with the mechanisms it offers); any answer will do.
Knock knock(const SkimmerControlKeychain::BusSocket& socket, int boundMs)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t room = sizeof(address.sun_path) - (socket.abstract ? 1 : 0) - 1;
    if (socket.name.isEmpty() || size_t(socket.name.size()) > room)
        return Knock::Nobody;
    char* const path = address.sun_path + (socket.abstract ? 1 : 0);
    std::memcpy(path, socket.name.constData(), size_t(socket.name.size()));
    const auto length =
        socklen_t(offsetof(sockaddr_un, sun_path) + (socket.abstract ? 1 : 0) + size_t(socket.name.size()) +
                  (socket.abstract ? 0 : 1));

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return Knock::Nobody;
    const QDeadlineTimer deadline(boundMs);
    const auto wait = [&](short events) {
        for (;;) {
            pollfd one{fd, events, 0};
            const int ready = ::poll(&one, 1, int(qMax<qint64>(0, deadline.remainingTime())));
            if (ready < 0 && errno == EINTR)
                continue;
            return ready > 0;
        }
    };
    Knock result = Knock::Silent;
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0)
            break;
        if (errno == EINTR)
            continue;
        // A full backlog: the daemon takes no one in; try again a little later.
        if (errno == EAGAIN && !deadline.hasExpired()) {
            ::usleep(50 * 1000);
            continue;
        }
        result = errno == EAGAIN ? Knock::Silent : Knock::Nobody;
        ::close(fd);
        return result;
    }
    static const char hello[] = "\0AUTH\r\n";
    const ssize_t sent = ::send(fd, hello, sizeof(hello) - 1, MSG_NOSIGNAL);
    if (sent != ssize_t(sizeof(hello) - 1)) {
        // The little there is to send fits an empty socket buffer; anything
        // else means the peer is gone.
        ::close(fd);
        return Knock::Nobody;
    }
    if (wait(POLLIN)) {
        char byte = 0;
        const ssize_t got = ::recv(fd, &byte, 1, 0);
        result = got > 0 ? Knock::Answered : Knock::Nobody;
    }
    ::close(fd);
    return result;
}
#else
Knock knock(const SkimmerControlKeychain::BusSocket&, int)
{
    return Knock::Nobody;
}
#endif

// The socket Qt's (libdbus') session bus connection would go to: the
// address in the environment, or without one the user's runtime folder's
// "bus". Nothing for other ways to a bus.
std::optional<SkimmerControlKeychain::BusSocket> sessionBusSocket()
{
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty())
        return SkimmerControlKeychain::localSocketOf(address);
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return std::nullopt;
    const QString bus = runtime + QStringLiteral("/bus");
    if (!QFileInfo::exists(bus))
        return std::nullopt;
    return SkimmerControlKeychain::BusSocket{QFile::encodeName(bus), false};
}

// Set once, before any other thread runs: the session bus of the
// environment was silent at the start and taken out of it.
bool busSetAside = false;

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A D-Bus address value with its %XX escapes undone; nothing for a broken
// escape.
std::optional<QByteArray> unescaped(const QByteArray& value)
{
    QByteArray out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        if (i + 2 >= value.size())
            return std::nullopt;
        const int high = hexDigit(value[i + 1]);
        const int low = hexDigit(value[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += char(high * 16 + low);
        i += 2;
    }
    return out;
}

// The questions that have gone to Qt's session bus connection and not come
// back. Once the program's end has begun none goes there any more. Never
// destroyed: a question's thread may come back after the exit has begun.
struct QtBusQuestions {
    std::mutex mutex;
    int out = 0;
    bool ended = false;
};

QtBusQuestions& qtBusQuestions()
{
    static auto* const questions = new QtBusQuestions;
    return *questions;
}

// One question to Qt's connection, counted while it is out; none when the
// program's end has begun.
class QtBusQuestion
{
public:
    QtBusQuestion()
    {
        QtBusQuestions& all = qtBusQuestions();
        const std::lock_guard<std::mutex> lock(all.mutex);
        m_asked = !all.ended;
        if (m_asked)
            ++all.out;
    }
    ~QtBusQuestion()
    {
        if (!m_asked)
            return;
        QtBusQuestions& all = qtBusQuestions();
        const std::lock_guard<std::mutex> lock(all.mutex);
        --all.out;
    }
    QtBusQuestion(const QtBusQuestion&) = delete;
    QtBusQuestion& operator=(const QtBusQuestion&) = delete;

    bool asked() const { return m_asked; }

private:
    bool m_asked = false;
};

// The test seam's hold between the knock and Qt's connection (see
// TestSeam.h).
void holdAfterTheKnock()
{
    const QString gate = TestSeam::busGateFile();
    if (gate.isEmpty())
        return;
    TestSeam::report(QStringLiteral("password store: the session bus answered its knock"));
    const QDeadlineTimer deadline(120000);
    while (!QFileInfo::exists(gate) && !deadline.hasExpired())
        QThread::msleep(20);
    TestSeam::report(QStringLiteral("password store: asking the session bus through Qt"));
}

} // namespace

struct SkimmerControlKeychain::Answer {
    std::mutex mutex;
    QObject* target = nullptr;
};

SkimmerControlCredentials* SkimmerControlCredentials::platform()
{
    static SkimmerControlKeychain store;
    return &store;
}

SkimmerControlKeychain::SkimmerControlKeychain(QString service, int boundMs)
    : m_service(std::move(service))
    , m_boundMs(boundMs)
    , m_answer(std::make_shared<Answer>())
{
    m_answer->target = &m_context;
    m_bound = new QTimer(&m_context);
    m_bound->setSingleShot(true);
    m_bound->setInterval(m_boundMs);
    QObject::connect(m_bound, &QTimer::timeout, &m_context, [this] {
        if (!m_reach)
            settle(Reach::NoAnswer);
    });
}

SkimmerControlKeychain::~SkimmerControlKeychain()
{
    // The asking thread may still wait for its bus: its answer goes nowhere.
    const std::lock_guard<std::mutex> lock(m_answer->mutex);
    m_answer->target = nullptr;
    m_bound->stop();
}

QString SkimmerControlKeychain::service() const
{
    return m_service.isEmpty() ? QCoreApplication::applicationName() : m_service;
}

std::optional<SkimmerControlKeychain::BusSocket> SkimmerControlKeychain::localSocketOf(const QByteArray& address)
{
    const QByteArray entry = address.left(address.indexOf(';') < 0 ? address.size() : address.indexOf(';'));
    const int colon = entry.indexOf(':');
    if (colon < 0 || entry.left(colon) != "unix")
        return std::nullopt;
    const QList<QByteArray> pairs = entry.mid(colon + 1).split(',');
    for (const QByteArray& pair : pairs) {
        const int equals = pair.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArray key = pair.left(equals);
        if (key != "path" && key != "abstract")
            continue;
        const std::optional<QByteArray> value = unescaped(pair.mid(equals + 1));
        if (!value || value->isEmpty())
            return std::nullopt;
        return BusSocket{*value, key == "abstract"};
    }
    return std::nullopt;
}

bool SkimmerControlKeychain::setAsideSilentSessionBus(int boundMs)
{
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty())
        return false;
    const std::optional<BusSocket> socket = localSocketOf(address);
    if (!socket || knock(*socket, boundMs) != Knock::Silent)
        return false;
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    busSetAside = true;
    return true;
}

SkimmerControlKeychain::Reach SkimmerControlKeychain::askSessionBus(int boundMs)
{
    if (busSetAside)
        return Reach::NoAnswer;
    if (const std::optional<BusSocket> socket = sessionBusSocket()) {
        const Knock answer = knock(*socket, boundMs);
        if (answer == Knock::Silent)
            return Reach::NoAnswer;
        if (answer == Knock::Answered)
            holdAfterTheKnock();
    }
    // A bus that answered the knock may still go silent before Qt's
    // connection is through, or while it asks: this thread and Qt's D-Bus
    // thread then wait for good (see endQtBusQuestions()).
    const QtBusQuestion question;
    if (!question.asked())
        return Reach::NoAnswer;
    const bool store = storeReachable(QDBusConnection::sessionBus());
    if (!TestSeam::busGateFile().isEmpty())
        TestSeam::report(QStringLiteral("password store: the session bus answered through Qt"));
    return store ? Reach::Store : Reach::NoStore;
}

bool SkimmerControlKeychain::endQtBusQuestions()
{
    QtBusQuestions& all = qtBusQuestions();
    const std::lock_guard<std::mutex> lock(all.mutex);
    all.ended = true;
    return all.out > 0;
}

bool SkimmerControlKeychain::storeReachable()
{
    return askSessionBus(answerBoundMs) == Reach::Store;
}

bool SkimmerControlKeychain::storeReachable(const QDBusConnection& bus)
{
    if (!bus.isConnected())
        return false;
    QDBusConnectionInterface* names = bus.interface();
    if (!names)
        return false;
    const QDBusReply<QStringList> startable = names->activatableServiceNames();
    for (const char* service : storeServices) {
        const QString name = QString::fromLatin1(service);
        if (names->isServiceRegistered(name).value() || (startable.isValid() && startable.value().contains(name)))
            return true;
    }
    return false;
}

QString SkimmerControlKeychain::noStoreReason()
{
    return QStringLiteral("no Secret Service on the session bus");
}

QString SkimmerControlKeychain::noAnswerReason()
{
    return QStringLiteral("the session bus does not answer");
}

void SkimmerControlKeychain::whenKnown(std::function<void(Reach)> go)
{
    if (m_reach) {
        go(*m_reach);
        return;
    }
    m_waiting.push_back(std::move(go));
    if (m_asking)
        return;
    m_asking = true;
    m_bound->start();
    // The thread holds the way back only: `self` is used by the event it
    // posts, which is delivered while the store lives or goes with its
    // context.
    std::thread([answer = m_answer, boundMs = m_boundMs, self = this] {
        const Reach reach = askSessionBus(boundMs);
        const std::lock_guard<std::mutex> lock(answer->mutex);
        if (answer->target)
            QMetaObject::invokeMethod(answer->target, [self, reach] { self->settle(reach); }, Qt::QueuedConnection);
    }).detach();
}

void SkimmerControlKeychain::settle(Reach reach)
{
    m_asking = false;
    m_bound->stop();
    // A late answer stands for the requests after it.
    m_reach = reach;
    std::vector<std::function<void(Reach)>> waiting;
    waiting.swap(m_waiting);
    for (const auto& go : waiting)
        go(reach);
}

void SkimmerControlKeychain::store(const QString& key, const QString& secret, Stored done)
{
    ++m_pending;
    whenKnown([this, key, secret, done = std::move(done)](Reach reach) mutable {
        if (reach == Reach::Store) {
            startWrite(key, secret, std::move(done));
            return;
        }
        QTimer::singleShot(0, &m_context, [this, reach, done = std::move(done)] {
            --m_pending;
            if (!done)
                return;
            if (reach == Reach::NoStore)
                done(Kept::NoStore, noStoreReason());
            else
                done(Kept::Failed, noAnswerReason());
        });
    });
}

void SkimmerControlKeychain::startWrite(const QString& key, const QString& secret, Stored done)
{
    QKeychain::Job* job = nullptr;
    if (secret.isEmpty()) {
        auto* remove = new QKeychain::DeletePasswordJob(service(), &m_context);
        remove->setKey(key);
        job = remove;
    } else {
        auto* write = new QKeychain::WritePasswordJob(service(), &m_context);
        write->setKey(key);
        write->setTextData(secret);
        job = write;
    }
    // Never the library's plain-file fallback.
    job->setInsecureFallback(false);
    QObject::connect(job, &QKeychain::Job::finished, &m_context, [this, done = std::move(done)](QKeychain::Job* j) {
        --m_pending;
        if (!done)
            return;
        // Removing what was never there leaves the store as wanted.
        if (j->error() == QKeychain::NoError
            || (qobject_cast<QKeychain::DeletePasswordJob*>(j) && j->error() == QKeychain::EntryNotFound))
            done(Kept::Yes, QString());
        else if (j->error() == QKeychain::NoBackendAvailable)
            done(Kept::NoStore, j->errorString());
        else
            done(Kept::Failed, j->errorString());
    });
    job->start();
}

void SkimmerControlKeychain::fetch(const QString& key, Fetched done)
{
    ++m_pending;
    whenKnown([this, key, done = std::move(done)](Reach reach) mutable {
        if (reach == Reach::Store) {
            startRead(key, std::move(done));
            return;
        }
        QTimer::singleShot(0, &m_context, [this, reach, done = std::move(done)] {
            --m_pending;
            if (!done)
                return;
            if (reach == Reach::NoStore)
                done(Found::NoStore, QString(), noStoreReason());
            else
                done(Found::Failed, QString(), noAnswerReason());
        });
    });
}

void SkimmerControlKeychain::startRead(const QString& key, Fetched done)
{
    auto* job = new QKeychain::ReadPasswordJob(service(), &m_context);
    job->setKey(key);
    job->setInsecureFallback(false);
    QObject::connect(job, &QKeychain::Job::finished, &m_context, [this, done = std::move(done)](QKeychain::Job* j) {
        --m_pending;
        if (!done)
            return;
        switch (j->error()) {
        case QKeychain::NoError:
            done(Found::Secret, static_cast<QKeychain::ReadPasswordJob*>(j)->textData(), QString());
            break;
        case QKeychain::EntryNotFound:
            done(Found::Nothing, QString(), QString());
            break;
        case QKeychain::NoBackendAvailable:
            done(Found::NoStore, QString(), j->errorString());
            break;
        default:
            done(Found::Failed, QString(), j->errorString());
            break;
        }
    });
    job->start();
}
