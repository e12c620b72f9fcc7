#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// Helpers for tests that need more than the loopback interface. They act
// only inside the fresh, private network namespace that the test runner
// gives every test (scripts/netns-run), and only with private addresses.
namespace nettest {

// Gives this process a network namespace of its own (with only loopback,
// up), so tests that ctest runs side by side inside the runner's namespace
// cannot see each other's links, ports or broadcasts. Acts only inside the
// test runner (scripts/netns-run); call first thing in main().
bool enterOwnNamespace();

// True when this process runs inside the test runner's own namespace and
// that namespace had nothing but loopback when the test started.
bool insidePrivateNamespace(QString* why = nullptr);

// Runs `ip` with the arguments; true when it succeeds.
bool ip(const QStringList& arguments, QString* output = nullptr);

// What the link does to the frames the far host sends towards this one, as
// a real network might: each is lost, sent twice, held back behind later
// ones, or delayed (a fixed delay and a random part on top, the frames kept
// in order), each by its own chance. Frames towards the far host cross as
// they are.
struct LinkImpairment
{
    double lossPercent = 0.0;
    double duplicatePercent = 0.0;
    double delayMs = 0.0;
    double jitterMs = 0.0;    // uniform 0 .. jitterMs on top of delayMs, order kept
    double reorderPercent = 0.0;
    double reorderHoldMs = 12.0; // a reordered frame arrives this much later than it would have
    std::uint32_t seed = 1;

    bool none() const
    {
        return lossPercent <= 0 && duplicatePercent <= 0 && delayMs <= 0 && jitterMs <= 0 && reorderPercent <= 0;
    }
};

// What the relay did to the far host's frames so far.
struct LinkCounts
{
    std::uint64_t frames = 0, lost = 0, duplicated = 0, reordered = 0;
};

// A point-to-point Ethernet link between this namespace and a new one, for
// running a simulated radio as a host of its own: a tap interface on each
// side and a relay thread that copies every frame from one to the other.
// The host side is made by the constructor (in the calling thread's
// namespace); enterNewNamespace(), called on the thread that is to become
// the other host, moves that thread into a fresh network namespace and makes
// the far side there. Both sides and the far namespace vanish with the link
// (and the far thread).
class TapLink
{
public:
    // `hostCidr` and `farCidrs` are private addresses with prefix
    // ("10.77.1.1/24"); the first of each side gets its broadcast address.
    TapLink(const QString& hostInterface, const QString& hostCidr, const QString& farInterface,
            const QStringList& farCidrs);
    ~TapLink();
    TapLink(const TapLink&) = delete;
    TapLink& operator=(const TapLink&) = delete;

    bool hostIsUp() const { return m_hostFd >= 0 && m_error.isEmpty(); }
    // Call once, on the far host's own thread (or in a single-threaded
    // process). Starts the relay when it succeeds.
    bool enterNewNamespace();
    QString error() const { return m_error; }
    // From now on (any thread).
    void setImpairment(const LinkImpairment& impairment);
    // The far host's own interface down or up again (its addresses stay;
    // its neighbours are learnt again), as a radio whose end of the cable
    // went. From the far host's namespace.
    bool setFarUp(bool up);
    LinkCounts counts() const;

private:
    void relay();

    QString m_hostInterface;
    QString m_farInterface;
    QString m_hostCidr;
    QStringList m_farCidrs;
    int m_hostFd = -1;
    int m_farFd = -1;
    int m_stopPipe[2] = {-1, -1};
    void* m_thread = nullptr; // std::thread, kept out of the header
    void* m_shaper = nullptr;  // the impairment's state, kept out of the header
    QString m_error;
};

// Opens a tap interface in the calling thread's namespace; -1 on failure.
int openTap(const QString& name, QString* error = nullptr);

// A simulated device answers as hardware does, at once however loaded the
// machine that runs the tests is: the calling thread gets the lowest
// real-time priority where the system grants it (root, or RLIMIT_RTPRIO),
// below every real-time thread of the program. Elsewhere it keeps normal
// scheduling. Threads it starts inherit the policy; one that does the
// simulator's heavy work (a band's synthesis) calls normalScheduling().
void answerAtOnce();
void normalScheduling();

} // namespace nettest

// The main function of a test that talks to simulated radios: the test moves
// into a network namespace of its own before any thread exists, so tests that
// run side by side can each make the same private network. App is the
// application class (QApplication, or QCoreApplication without widgets).
#define NETTEST_MAIN_OF(App, TestObject)                                                           \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        nettest::enterOwnNamespace();                                                              \
        App app(argc, argv);                                                                       \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
#define NETTEST_MAIN(TestObject) NETTEST_MAIN_OF(QApplication, TestObject)
#define NETTEST_GUILESS_MAIN(TestObject) NETTEST_MAIN_OF(QCoreApplication, TestObject)
