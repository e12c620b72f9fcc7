#pragma once

#include "SkimmerControlCredentials.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDBusConnection;
class QTimer;

// The skimmer passwords in the desktop's Secret Service (through QtKeychain),
// under the application's name as the service. There is no fallback: a
// desktop whose session bus has no secret service (none running and none to
// be started) answers NoStore without asking the library; a store that is
// there and fails says why.
//
// Whether the session bus has a store is asked once, on a thread of its own,
// when the first request comes: connecting to a bus blocks until its daemon
// answers, and a daemon that never answers must hold up neither the GUI nor
// the program's end. Requests wait for that answer, at most `boundMs`; a bus
// that has not answered by then is told as a failure ("the session bus does
// not answer"), and the requests after it go by the answer when it comes.
// A bus that answers the knock and falls silent then holds Qt's D-Bus
// thread for good: the program's end asks endQtBusQuestions() whether it
// may leave Qt's clean-up of its connections to run.
// GUI thread.
class SkimmerControlKeychain : public SkimmerControlCredentials
{
public:
    // How long requests wait for the session bus to tell whether it has a
    // store, ms.
    static constexpr int answerBoundMs = 15000;

    // `service` names the entries' owner; empty means the application name.
    explicit SkimmerControlKeychain(QString service = QString(), int boundMs = answerBoundMs);
    ~SkimmerControlKeychain() override;

    void store(const QString& key, const QString& secret, Stored done) override;
    void fetch(const QString& key, Fetched done) override;

    // Requests not answered yet (those waiting for the bus among them).
    int pending() const { return m_pending.load(); }

    // What the session bus says about a password store.
    enum class Reach {
        Store,    // one of the services the library talks to, running or to be started
        NoStore,  // no bus, or a bus without such a service
        NoAnswer  // the bus's daemon does not answer
    };
    // Asks the session bus. A bus whose address leads to a local socket is
    // first knocked at, waiting at most `boundMs` for its daemon to say
    // anything; only a daemon that answers is then asked through Qt's
    // session bus connection (which, once it hangs, would hang the
    // program's end as well). Blocks: never on the GUI thread.
    static Reach askSessionBus(int boundMs);
    // The same, true for Store; blocks as askSessionBus().
    static bool storeReachable();
    // For the program's end, once its tear-down is done: from now on no
    // question goes to Qt's session bus connection (a question still at the
    // knock is answered NoAnswer). True when one is out there still: the bus
    // answered the knock and then fell silent, before Qt's connection was
    // through or while it asked. Qt's D-Bus thread may then wait for that
    // bus for good, and so would the clean-up of Qt's D-Bus connections at
    // the exit, which waits for that thread.
    static bool endQtBusQuestions();
    // Before the application object is made: knocks at the session bus of
    // the environment's address, waiting at most `boundMs`. A bus that takes
    // the connection and says nothing is taken out of the environment
    // (DBUS_SESSION_BUS_ADDRESS), so that nothing of Qt waits for it (the
    // X11 platform's accessibility bridge asks it on the GUI thread when the
    // first window shows). True when it was; the password store then counts
    // the bus as not answering, without asking it again.
    static bool setAsideSilentSessionBus(int boundMs);
    // Whether `bus` has a password store.
    static bool storeReachable(const QDBusConnection& bus);
    // The reasons given with NoStore and with a bus that does not answer.
    static QString noStoreReason();
    static QString noAnswerReason();

    // The local socket a D-Bus address leads to first: its first entry when
    // that is "unix:" with a "path=" or an "abstract=" value (unescaped).
    // Nothing for any other address.
    struct BusSocket {
        QByteArray name;
        bool abstract = false;
    };
    static std::optional<BusSocket> localSocketOf(const QByteArray& address);

private:
    // The asking thread's way back: it posts its answer to `target` while
    // holding `mutex`; the store clears `target` when it goes.
    struct Answer;

    QString service() const;
    // Runs `go` once the bus's reach is known: at once when it is, else
    // when the answer (or the bound) comes, starting the question first.
    void whenKnown(std::function<void(Reach)> go);
    void settle(Reach reach);
    void startWrite(const QString& key, const QString& secret, Stored done);
    void startRead(const QString& key, Fetched done);

    QString m_service;
    const int m_boundMs;
    std::atomic<int> m_pending{0};
    std::optional<Reach> m_reach;
    bool m_asking = false;
    std::vector<std::function<void(Reach)>> m_waiting;
    std::shared_ptr<Answer> m_answer;
    // Parent of the requests on their way and of the bound's timer: they go
    // with this store (the platform's at the program's end), and no answer
    // comes after it.
    QObject m_context;
    QTimer* m_bound = nullptr;
};
