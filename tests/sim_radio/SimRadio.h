#pragma once

#include "SimRc6.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QThread>

#include <memory>
#include <optional>

class QUdpSocket;

// A simulated transceiver for tests and for trying the program without
// hardware. It answers discovery, the application command set (storing what
// it is told) and the boot-loader command set (erase, write with decryption,
// revision, CRC check of the written image, return to the application). It
// can be told to drop, delay or corrupt replies and to answer from a wrong
// address, and it logs every datagram it receives. Every public function is
// safe to call from any thread; the sockets live on the radio's own thread.
class SimRadio : public QObject
{
    Q_OBJECT
public:
    static constexpr int flashBytes = 0x70000;
    static constexpr int calibrationBytes = 468;

    struct Config
    {
        QHostAddress address{QStringLiteral("127.0.0.2")}; // command socket (and reply source)
        quint16 port = 50001;
        QHostAddress discoveryAddress;        // extra socket for broadcasts (null: none)
        QHostAddress reportedAddress;         // address in the discovery reply (null: address)
        QHostAddress wrongAddress{QStringLiteral("127.0.0.3")}; // source of "wrong sender" replies
        quint32 serial = 345;
        quint16 model = 0x12;                 // discovery model number
        quint16 versionMajor = 72;
        quint16 versionMinor = 8;
        quint32 hwCode = 0x00120000;          // information block, most significant byte first
        quint32 pllStatus = 0x1DF;            // information block status bits
        quint32 pcbRevision = 3;
        quint16 bootRevision = 5;
        bool startInBoot = false;
        bool discoveryBusy = false;           // report "in use" in the discovery reply
        int discoveryRepeats = 1;             // replies per discovery request
        bool acceptAddressChange = true;      // status of the 0x12 reply
        std::optional<simrc6::RoundKeys> keys; // boot-loader round keys
    };

    // A change applied to the replies of matching requests.
    struct Fault
    {
        // OtherPort: from the radio's own address, another port; Twice: the
        // reply goes twice, the second copy after delayMs. Lose: the request
        // itself is lost on its way, as on a lossy link: the radio neither
        // logs, nor takes, nor answers it.
        enum Kind { Drop, Delay, Corrupt, WrongSender, FailStatus, OtherPort, Twice, Lose };
        enum Corruption { Truncate, Extend, WrongCode, WrongTarget, BadMarker, PayloadOverrun };
        Kind kind = Drop;
        int target = -1;      // -1: any
        int command = -1;     // -1: any
        qint64 argument = -1; // -1: any
        int count = -1;       // replies it applies to; -1: all
        int delayMs = 0;      // Delay
        Corruption corruption = Truncate;
    };

    // One received datagram.
    struct Request
    {
        qint64 timeUs = 0; // steady clock, microseconds
        // When the kernel received it (command socket), steady clock,
        // microseconds; 0 when the kernel told none.
        qint64 arrivedUs = 0;
        QHostAddress sender;
        quint16 senderPort = 0;
        QByteArray datagram;
        bool discovery = false;
        bool boot = false;  // the radio was in its boot loader when it arrived
        // Header fields (valid when the datagram holds 18 bytes)
        bool hasHeader = false;
        quint8 target = 0;
        quint16 command = 0;
        quint16 payloadLength = 0;
        quint32 argument = 0;
        quint32 status = 0;
        quint32 parameter = 0;
    };

    // A band-scope command (0x22) as the radio reads it: the switch, the
    // decimation exponent and the centre in Hz (sent in 0.1 Hz).
    struct BandScope
    {
        bool enable = false;
        int decimation = 0;
        quint64 centreHz = 0;
    };
    // The band-scope command a request carries; none for another request or
    // a payload shorter than the command's 12 bytes.
    static std::optional<BandScope> bandScopeOf(const Request& request);
    // Every band-scope command received, in arrival order.
    QList<BandScope> bandScopes() const;

    explicit SimRadio(const Config& config, QObject* parent = nullptr);
    ~SimRadio() override;

    // Binds the sockets; call on the radio's thread (SimRadioHost does).
    Q_INVOKABLE bool startListening();
    Q_INVOKABLE void stopListening();

    Config config() const;
    void setVersion(quint16 major, quint16 minor);
    // The serial number the information block reports from now on (a unit
    // swapped for another while the program runs).
    void setSerial(quint32 serial);
    void setBootRevision(int revision); // -1: 0x04 is not answered

    // Sends `datagram` from the radio's address (or its wrong address) to
    // `to`:`port`, as if the radio had sent it on its own.
    void inject(const QByteArray& datagram, const QHostAddress& to, quint16 port, bool wrongSender = false);

    void addFault(const Fault& fault);
    void clearFaults();
    // Every command datagram that arrives in the next `ms` is lost, as on a
    // link that drops everything for that long (0 ends it).
    void loseFor(int ms);

    QList<Request> requests() const;
    // Requests of one target and code (-1 for any), in arrival order.
    QList<Request> requests(int target, int command) const;
    void clearRequests();

    bool inBootLoader() const;
    bool started() const;
    // The last payload stored for an application setter (code, and for 0x08
    // the receiver argument).
    QByteArray lastPayload(quint16 command, quint32 argument = 0) const;
    // The stored settings as the radio reads them (little-endian); none
    // before the first command of its kind: a receiver's centre frequency
    // and the transmit frequency in Hz (sent in 0.1 Hz), the drive word
    // 0..255 and the microphone input.
    std::optional<double> rxFrequencyHz(quint32 receiver) const;
    std::optional<double> txFrequencyHz() const;
    std::optional<quint32> drive() const;
    std::optional<quint32> microphone() const;
    QByteArray calibration(bool admin) const;
    quint32 adcMode() const;
    QHostAddress changedAddress() const;
    quint16 changedPort() const;

    // Boot-loader flash: decrypted contents, how often it was erased, blocks
    // written since the last erase, and the result of the CRC check made
    // when the host left the boot loader (none before the first).
    QByteArray flash() const;
    int eraseCount() const;
    int blocksWritten() const;
    std::optional<bool> imageCrcOk() const;

signals:
    void requestLogged(const SimRadio::Request& request);
    // The application's start (started, with the rate index and receiver
    // count of the start command, towards the sender) or stop command.
    void streamCommand(bool started, int rateIndex, int receivers, const QHostAddress& host);
    // The application's transmit command (0x06): true to transmit, as the
    // radio switches its stream to transmit requests.
    void transmitCommand(bool on);

private:
    void readPending(QUdpSocket* socket);
    // Whether a datagram that arrives now is lost on its way (a Lose fault, loseFor()).
    bool lost(const QByteArray& datagram);
    void handle(QUdpSocket* socket, const QByteArray& datagram, const QHostAddress& sender, quint16 port,
                qint64 arrivedUs = 0);
    void handleDiscovery(const QByteArray& datagram, const QHostAddress& sender, quint16 port);
    void announceTransmit(const Request& r);
    // Builds the reply (empty: none) for an application or boot request.
    QByteArray applicationReply(const Request& r);
    QByteArray bootReply(const Request& r);
    void sendReply(const Request& r, QByteArray reply);
    QByteArray replyHeader(const Request& r, quint16 payloadLength, quint32 status, int size) const;

    mutable QMutex m_lock;
    Config m_config;
    QList<Fault> m_faults;
    qint64 m_loseUntilUs = 0; // steady clock: commands lost until then
    QList<Request> m_log;
    QUdpSocket* m_command = nullptr;
    QUdpSocket* m_discovery = nullptr;
    QUdpSocket* m_wrong = nullptr;
    QUdpSocket* m_otherPort = nullptr; // the radio's address, a port of its own

    bool m_boot = false;
    bool m_started = false;
    int m_bootRevision = 5;
    QMap<quint32, QByteArray> m_payloads;
    QByteArray m_adminBlock;
    QByteArray m_userBlock;
    quint32 m_adcMode = 0;
    QHostAddress m_newAddress;
    quint16 m_newPort = 0;
    QByteArray m_flash;
    int m_eraseCount = 0;
    int m_blocksWritten = 0;
    std::optional<bool> m_crcOk;
};

Q_DECLARE_METATYPE(SimRadio::Request)

namespace nettest {
class TapLink;
}

// Runs a SimRadio on a thread of its own for the lifetime of the host. With
// a link, that thread first becomes a host of its own in a new network
// namespace behind the link.
class SimRadioHost
{
public:
    explicit SimRadioHost(const SimRadio::Config& config, nettest::TapLink* link = nullptr);
    ~SimRadioHost();
    bool isListening() const { return m_listening; }
    SimRadio* operator->() const { return m_radio; }
    SimRadio* radio() const { return m_radio; }

private:
    QThread m_thread;
    SimRadio* m_radio;
    bool m_listening = false;
};

// A simulated radio as a host of its own on the private network
// 10.77.<subnet>.0/24: this side is .1, the radio .2, and .3 is the radio's
// second address from which "wrong sender" replies come.
class SimRadioNode
{
public:
    SimRadioNode(int subnet, SimRadio::Config config);
    ~SimRadioNode();
    bool isUp() const;
    QString error() const;
    QHostAddress radioAddress() const;
    QHostAddress hostAddress() const;
    SimRadio* operator->() const;
    // The link to the radio's host (its impairments, see nettest::LinkImpairment).
    nettest::TapLink& link() const;

private:
    int m_subnet;
    std::unique_ptr<nettest::TapLink> m_link;
    std::unique_ptr<SimRadioHost> m_host;
};
