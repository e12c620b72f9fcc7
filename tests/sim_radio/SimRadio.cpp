/*
 * Plays a radio on UDP: a datagram comes in through readPending(), may be swallowed by lost(), is
 * logged, and is answered by handleDiscovery(), applicationReply() or bootReply(), depending on
 * its form and on whether the boot loader runs. Command replies then pass through sendReply(),
 * which applies the faults a test has queued. The sockets live on the radio's thread while tests
 * call setters and getters from their own, so the state both touch is guarded by m_lock.
 * SimRadioHost supplies the thread, and SimRadioNode a link with its addresses.
 */
#include "SimRadio.h"

#include "NetTestTools.h"

#include "Control/driver/Kalyx2Codes.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <chrono>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <time.h>

namespace {

quint16 le16(const QByteArray& d, int at)
{
    // The cast to quint8 comes first because char may be signed: a byte of 0x80 would otherwise
    // widen to a negative number and spoil the upper bits. Callers check that the bytes exist.
    return quint16(quint8(d[at])) | quint16(quint16(quint8(d[at + 1])) << 8);
}

quint32 le32(const QByteArray& d, int at)
{
    return quint32(quint8(d[at])) | (quint32(quint8(d[at + 1])) << 8) | (quint32(quint8(d[at + 2])) << 16)
        | (quint32(quint8(d[at + 3])) << 24);
}

void put16(QByteArray& d, int at, quint16 v)
{
    d[at] = char(v & 0xFF);
    d[at + 1] = char(v >> 8);
}

void put32(QByteArray& d, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        d[at + i] = char((v >> (8 * i)) & 0xFF);
}

void put32be(QByteArray& d, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        d[at + i] = char((v >> (8 * (3 - i))) & 0xFF);
}

quint32 zcrc(const char* data, int n)
{
    return static_cast<quint32>(crc32(0L, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(n)));
}

// A 468-byte calibration block of zeros with a correct CRC in front.
QByteArray emptyCalibration()
{
    QByteArray block(SimRadio::calibrationBytes, '\0');
    // The sum covers the 464 bytes behind the first four, which hold the sum itself.
    put32(block, 0, zcrc(block.constData() + 4, block.size() - 4));
    return block;
}

qint64 nowUs()
{
    // On Linux the steady clock is CLOCK_MONOTONIC, the clock arrivalUs() converts to, so the two
    // times of a request can be subtracted from each other.
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Asks the kernel to note the arrival time of every datagram of the socket
// (the first SIOCGSTAMPNS does; it has no time to tell yet).
void noteArrivals(QUdpSocket* socket)
{
    timespec ts{};
    ::ioctl(static_cast<int>(socket->socketDescriptor()), SIOCGSTAMPNS, &ts);
}

// When the kernel received the datagram last read from the socket, on the
// steady clock in microseconds; 0 when it tells none. The kernel notes it on
// the realtime clock, as the datagram arrives, however late this thread
// reads it.
qint64 arrivalUs(QUdpSocket* socket)
{
    timespec ts{};
    if (::ioctl(static_cast<int>(socket->socketDescriptor()), SIOCGSTAMPNS, &ts) != 0)
        return 0;
    timespec real{};
    timespec mono{};
    clock_gettime(CLOCK_REALTIME, &real);
    clock_gettime(CLOCK_MONOTONIC, &mono);
    // The age of the datagram carries it from one clock to the other: stamped at 100.0002 s and
    // looked at when the realtime clock shows 100.0005 s, it is 300000 ns old, which is taken off
    // the monotonic time. The nanosecond difference may be negative; the seconds make up for it.
    const qint64 ageNs = (qint64(real.tv_sec) - qint64(ts.tv_sec)) * 1000000000LL + (real.tv_nsec - ts.tv_nsec);
    const qint64 monoNs = qint64(mono.tv_sec) * 1000000000LL + mono.tv_nsec;
    // A realtime clock set back in the meantime would give a negative age and an arrival in the
    // future; it counts as 0 instead.
    return (monoNs - std::max<qint64>(ageNs, 0)) / 1000;
}

// Layout of the header: target at 0, marker 0xFF at 1, command at 2, payload length at 4, argument
// at 6, status at 10, parameter at 14. The payload follows at 18.
constexpr int headerBytes = 18;

namespace code = kalyx2::code;

// Codes of the application command set the radio knows.
bool knownApplicationCode(quint16 c)
{
    switch (c) {
    case code::start: case code::stop: case code::audioOff: case code::preamp: case code::transmit:
    case code::extCtrl: case code::rxFrequency: case code::txFrequency: case code::writeAdminCalibration:
    case code::readAdminCalibration: case code::writeUserCalibration: case code::readUserCalibration:
    case code::setAddress: case code::antennaSwitch: case code::drive: case code::monitor:
    case code::monitorLevel: case code::information: case code::wideFilter: case code::goToBoot:
    case code::reference: case code::adcDac: case code::adcMode: case code::cwParameters:
    case code::microphone: case code::bandScope: case code::keyer: case code::pa: case code::voxEnable:
    case code::voxThreshold: case code::thermostat:
        return true;
    default:
        return false;
    }
}

} // namespace

SimRadio::SimRadio(const Config& config, QObject* parent)
    : QObject(parent)
    , m_config(config)
    , m_boot(config.startInBoot)
    , m_bootRevision(config.bootRevision)
    , m_adminBlock(emptyCalibration())
    , m_userBlock(emptyCalibration())
    , m_flash(flashBytes, '\xFF')
{
    // Lets signals carry a Request through a queued connection, as they must when the receiver
    // lives on another thread than the radio.
    qRegisterMetaType<SimRadio::Request>("SimRadio::Request");
    // The flash holds the firmware the radio runs: an image whose check sum
    // is right, so a boot loader left without an erase returns to it.
    put32(m_flash, flashBytes - 4, zcrc(m_flash.constData(), flashBytes - 4));
}

SimRadio::~SimRadio() = default;

// Has to run on the thread the radio lives on, since the sockets become its children and deliver
// their datagrams there. After a failure the sockets made so far stay until stopListening().
bool SimRadio::startListening()
{
    const Config c = config();
    m_command = new QUdpSocket(this);
    if (!m_command->bind(c.address, c.port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
        return false;
    // Comes after bind(), which creates the native socket the request to the kernel needs.
    noteArrivals(m_command);
    connect(m_command, &QUdpSocket::readyRead, this, [this] { readPending(m_command); });
    if (!c.discoveryAddress.isNull()) {
        m_discovery = new QUdpSocket(this);
        if (!m_discovery->bind(c.discoveryAddress, c.port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
            return false;
        connect(m_discovery, &QUdpSocket::readyRead, this, [this] { readPending(m_discovery); });
    }
    if (!c.wrongAddress.isNull()) {
        m_wrong = new QUdpSocket(this);
        // Any free port: only the source address matters to the plug-in.
        if (!m_wrong->bind(c.wrongAddress, 0))
            return false;
    }
    // Replies from another port of the radio's address; without it such a
    // fault sends nothing.
    m_otherPort = new QUdpSocket(this);
    if (!m_otherPort->bind(c.address, 0)) {
        delete m_otherPort;
        m_otherPort = nullptr;
    }
    return true;
}

// Runs on the radio's thread as well. Deleting a socket also cancels the delayed replies waiting
// on it, because it is the context object of their timers.
void SimRadio::stopListening()
{
    delete m_command;
    delete m_discovery;
    delete m_wrong;
    delete m_otherPort;
    m_command = m_discovery = m_wrong = m_otherPort = nullptr;
}

SimRadio::Config SimRadio::config() const
{
    // Hands out a copy, so the caller can read several fields that belong together without holding
    // the lock.
    QMutexLocker lock(&m_lock);
    return m_config;
}

void SimRadio::setVersion(quint16 major, quint16 minor)
{
    QMutexLocker lock(&m_lock);
    m_config.versionMajor = major;
    m_config.versionMinor = minor;
}

void SimRadio::setSerial(quint32 serial)
{
    QMutexLocker lock(&m_lock);
    m_config.serial = serial;
}

void SimRadio::setBootRevision(int revision)
{
    QMutexLocker lock(&m_lock);
    // Kept apart from m_config; a negative value makes the boot loader leave the revision request
    // unanswered.
    m_bootRevision = revision;
}

void SimRadio::inject(const QByteArray& datagram, const QHostAddress& to, quint16 port, bool wrongSender)
{
    // A call from another thread is queued to the radio's thread, where the sockets may be used,
    // so it returns before the datagram is sent. Nothing is sent when the chosen socket is null.
    QMetaObject::invokeMethod(this, [this, datagram, to, port, wrongSender] {
        if (QUdpSocket* from = wrongSender ? m_wrong : m_command)
            from->writeDatagram(datagram, to, port);
    });
}

void SimRadio::addFault(const Fault& fault)
{
    QMutexLocker lock(&m_lock);
    // Order matters: the first fault in the list that matches is the one applied. A positive count
    // is used up match by match, 0 means spent, and a negative count lasts until clearFaults().
    m_faults.append(fault);
}

void SimRadio::clearFaults()
{
    QMutexLocker lock(&m_lock);
    m_faults.clear();
}

QList<SimRadio::Request> SimRadio::requests() const
{
    QMutexLocker lock(&m_lock);
    return m_log;
}

QList<SimRadio::Request> SimRadio::requests(int target, int command) const
{
    QMutexLocker lock(&m_lock);
    QList<Request> out;
    for (const Request& r : m_log) {
        // A negative target or command matches everything. Discovery requests are excluded by
        // name, because with 24 bytes they are long enough to be given header fields too.
        if (r.hasHeader && !r.discovery && (target < 0 || r.target == target) && (command < 0 || r.command == command))
            out.append(r);
    }
    return out;
}

std::optional<SimRadio::BandScope> SimRadio::bandScopeOf(const Request& request)
{
    constexpr int payloadBytes = 12;
    // Both the length the header claims and the bytes that really came are checked, so the reads
    // below stay within the datagram.
    if (!request.hasHeader || request.discovery || request.boot || request.target != 1
        || request.command != code::bandScope || request.payloadLength < payloadBytes
        || request.datagram.size() < headerBytes + payloadBytes)
        return std::nullopt;
    const QByteArray& d = request.datagram;
    BandScope b;
    b.enable = quint8(d[headerBytes]) != 0;
    b.decimation = quint8(d[headerBytes + 1]);
    quint64 tenths = 0;
    // Gathers the 64-bit little-endian number at payload bytes 4 to 11, starting from the highest
    // byte. It counts tenths of a hertz, and the division drops the fraction: 71000005 becomes
    // 7100000 Hz.
    for (int i = 7; i >= 0; --i)
        tenths = (tenths << 8) | quint8(d[headerBytes + 4 + i]);
    b.centreHz = tenths / 10;
    return b;
}

QList<SimRadio::BandScope> SimRadio::bandScopes() const
{
    QList<BandScope> out;
    // requests() takes the lock and returns a copy, so this method takes no lock of its own.
    for (const Request& r : requests(1, code::bandScope)) {
        if (const auto b = bandScopeOf(r))
            out.append(*b);
    }
    return out;
}

void SimRadio::clearRequests()
{
    QMutexLocker lock(&m_lock);
    m_log.clear();
}

bool SimRadio::inBootLoader() const
{
    QMutexLocker lock(&m_lock);
    return m_boot;
}

bool SimRadio::started() const
{
    QMutexLocker lock(&m_lock);
    return m_started;
}

QByteArray SimRadio::lastPayload(quint16 command, quint32 argument) const
{
    QMutexLocker lock(&m_lock);
    // The key must be formed as applicationReply() forms it: the command in the upper 16 bits, the
    // receiver in the lower 16 for rxFrequency and 0 for other commands. A command not stored yet
    // gives an empty array.
    return m_payloads.value((quint32(command) << 16) | (argument & 0xFFFF));
}

namespace {

// The first 8 (or 4) bytes of a stored payload as a little-endian number.
std::optional<quint64> storedNumber(const QByteArray& payload)
{
    if (payload.size() >= 8)
        return qFromLittleEndian<quint64>(payload.constData());
    if (payload.size() >= 4)
        return qFromLittleEndian<quint32>(payload.constData());
    // Reached with an empty or too short payload, which the getters pass on as "no value" rather
    // than as zero.
    return std::nullopt;
}

} // namespace

std::optional<double> SimRadio::rxFrequencyHz(quint32 receiver) const
{
    // The receiver's word is 32 bits wide; the rest of the payload is zero.
    const QByteArray payload = lastPayload(code::rxFrequency, receiver);
    if (payload.size() < 4)
        return std::nullopt;
    // The word is in tenths of a hertz: 70740000 reads as 7074000.0 Hz.
    return qFromLittleEndian<quint32>(payload.constData()) / 10.0;
}

std::optional<double> SimRadio::txFrequencyHz() const
{
    const std::optional<quint64> tenths = storedNumber(lastPayload(code::txFrequency));
    return tenths ? std::optional<double>(double(*tenths) / 10.0) : std::nullopt;
}

std::optional<quint32> SimRadio::drive() const
{
    const std::optional<quint64> word = storedNumber(lastPayload(code::drive));
    return word ? std::optional<quint32>(quint32(*word)) : std::nullopt;
}

std::optional<quint32> SimRadio::microphone() const
{
    const std::optional<quint64> word = storedNumber(lastPayload(code::microphone));
    return word ? std::optional<quint32>(quint32(*word)) : std::nullopt;
}

QByteArray SimRadio::calibration(bool admin) const
{
    QMutexLocker lock(&m_lock);
    return admin ? m_adminBlock : m_userBlock;
}

quint32 SimRadio::adcMode() const
{
    QMutexLocker lock(&m_lock);
    return m_adcMode;
}

QHostAddress SimRadio::changedAddress() const
{
    QMutexLocker lock(&m_lock);
    // Recorded when the command arrives, even if the configuration makes the radio refuse the
    // change; the sockets stay where they are.
    return m_newAddress;
}

quint16 SimRadio::changedPort() const
{
    QMutexLocker lock(&m_lock);
    return m_newPort;
}

QByteArray SimRadio::flash() const
{
    QMutexLocker lock(&m_lock);
    return m_flash;
}

int SimRadio::eraseCount() const
{
    QMutexLocker lock(&m_lock);
    return m_eraseCount;
}

int SimRadio::blocksWritten() const
{
    QMutexLocker lock(&m_lock);
    return m_blocksWritten;
}

std::optional<bool> SimRadio::imageCrcOk() const
{
    QMutexLocker lock(&m_lock);
    // Holds the outcome of the latest quit command, not a check of the flash as it is now.
    return m_crcOk;
}

void SimRadio::readPending(QUdpSocket* socket)
{
    // Reads until nothing is left, as one readyRead may stand for several datagrams.
    while (socket && socket->hasPendingDatagrams()) {
        const QNetworkDatagram d = socket->receiveDatagram();
        // Must follow the read directly, since the kernel tells the time of the datagram last read
        // from the socket. Arrival times were requested for the command socket alone; others
        // report 0.
        const qint64 arrived = socket == m_command ? arrivalUs(socket) : 0;
        handle(socket, d.data(), d.senderAddress(), static_cast<quint16>(d.senderPort()), arrived);
    }
}

void SimRadio::loseFor(int ms)
{
    QMutexLocker lock(&m_lock);
    // A new call replaces the period of the one before, and 0 or less ends it at once.
    m_loseUntilUs = ms > 0 ? nowUs() + qint64(ms) * 1000 : 0;
}

// Decides whether a datagram vanishes before it is logged or answered. The timed loss is tested
// first and uses up no fault; datagrams shorter than a header can be lost that way only.
bool SimRadio::lost(const QByteArray& datagram)
{
    QMutexLocker lock(&m_lock);
    if (m_loseUntilUs != 0 && nowUs() < m_loseUntilUs)
        return true;
    if (datagram.size() < headerBytes)
        return false;
    const int target = quint8(datagram[0]);
    const int command = le16(datagram, 2);
    const quint32 argument = le32(datagram, 6);
    for (Fault& f : m_faults) {
        // A Lose fault with target, command and argument all negative matches discovery requests
        // as well.
        if (f.kind != Fault::Lose || f.count == 0 || (f.target >= 0 && f.target != target)
            || (f.command >= 0 && f.command != command) || (f.argument >= 0 && quint32(f.argument) != argument))
            continue;
        if (f.count > 0)
            --f.count;
        return true;
    }
    return false;
}

// The order here matters. The request is logged before it is answered, so a test that has seen the
// reply finds the request in the log. The mode noted in r.boot at that moment decides the rest,
// even if the reply changes m_boot.
void SimRadio::handle(QUdpSocket*, const QByteArray& datagram, const QHostAddress& sender, quint16 port,
                      qint64 arrivedUs)
{
    if (lost(datagram))
        return;
    Request r;
    r.timeUs = nowUs();
    r.arrivedUs = arrivedUs;
    r.sender = sender;
    r.senderPort = port;
    r.datagram = datagram;
    // The length is given because the pattern contains a zero byte, at which a plain C string
    // would end.
    r.discovery = datagram.size() == 24 && datagram.startsWith(QByteArray("\x01\xFF\x00\x1A", 4));
    if (datagram.size() >= headerBytes) {
        r.hasHeader = true;
        r.target = quint8(datagram[0]);
        r.command = le16(datagram, 2);
        r.payloadLength = le16(datagram, 4);
        r.argument = le32(datagram, 6);
        r.status = le32(datagram, 10);
        r.parameter = le32(datagram, 14);
    }
    QByteArray reply;
    {
        QMutexLocker lock(&m_lock);
        r.boot = m_boot;
        m_log.append(r);
    }
    emit requestLogged(r);

    if (r.discovery) {
        handleDiscovery(datagram, sender, port);
        return;
    }
    if (!r.hasHeader || quint8(datagram[1]) != 0xFF)
        return;
    // The application answers target 1 only, the boot loader target 0 only.
    if (r.boot && r.target == 0)
        reply = bootReply(r);
    else if (!r.boot && r.target == 1)
        reply = applicationReply(r);
    if (!reply.isEmpty())
        sendReply(r, reply);
    // The two words lie at payload bytes 36 and 38, hence the least size of 18 + 40 = 58 bytes.
    // The signal goes out even when a fault has dropped the reply, as with a radio that obeys but
    // is not heard.
    if (!r.boot && r.target == 1 && r.command == code::start && datagram.size() >= 58)
        emit streamCommand(true, le16(datagram, 56), le16(datagram, 54), sender);
    if (!r.boot && r.target == 1 && r.command == code::stop)
        emit streamCommand(false, 0, 0, sender);
    announceTransmit(r);
    // Switched last, so that goToBoot is still answered by the application; the next request meets
    // the boot loader.
    if (!r.boot && r.target == 1 && r.command == code::goToBoot) {
        QMutexLocker lock(&m_lock);
        m_boot = true;
    }
}

void SimRadio::announceTransmit(const Request& r)
{
    if (r.boot || r.target != 1 || r.command != code::transmit || r.payloadLength < 4 || r.datagram.size() < headerBytes + 4)
        return;
    emit transmitCommand(le32(r.datagram, headerBytes) != 0);
}

void SimRadio::handleDiscovery(const QByteArray& datagram, const QHostAddress& sender, quint16 port)
{
    // The request's checksum must hold: the ones'-complement sum over all
    // twelve words, checksum included, is 0xFFFF.
    quint32 sum = 0;
    for (int at = 0; at < 24; at += 2)
        sum += le16(datagram, at);
    // Folds the carries back into the low 16 bits: 0x2FFFD becomes 0xFFFD + 2 = 0xFFFF, which is a
    // correct sum.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    if (sum != 0xFFFF)
        return;
    const Config c = config();
    bool started;
    {
        QMutexLocker lock(&m_lock);
        started = m_started;
    }
    QByteArray reply(24, '\0');
    reply[0] = '\x01';
    reply[1] = '\xFF';
    reply[2] = '\x01';
    reply[3] = '\x1A';
    put32(reply, 4, c.serial);
    reply[8] = char(c.model >> 8);
    reply[9] = char(c.model & 0xFF);
    // A radio bound to all addresses has to report a real one, since the bound address would tell
    // the client nothing it can send to.
    const QHostAddress own = c.reportedAddress.isNull() ? c.address : c.reportedAddress;
    put32be(reply, 10, own.toIPv4Address());
    put16(reply, 18, c.port);
    put16(reply, 20, (c.discoveryBusy || started) ? 1 : 0);
    // Replies leave from the command socket even if the request came in on the discovery socket,
    // and they bypass sendReply(), so its faults do not touch them. A repeat count of 0 keeps the
    // radio silent.
    for (int i = 0; i < c.discoveryRepeats; ++i)
        m_command->writeDatagram(reply, sender, port);
}

// Echoes target, command, argument and parameter, so the client can match the reply to its
// request. The payload length and the buffer size are separate because the calibration replies
// append their block afterwards; space beyond the header starts as zeros.
QByteArray SimRadio::replyHeader(const Request& r, quint16 payloadLength, quint32 status, int size) const
{
    QByteArray h(qMax(size, headerBytes), '\0');
    h[0] = char(r.target);
    h[1] = '\xFF';
    put16(h, 2, r.command);
    put16(h, 4, payloadLength);
    put32(h, 6, r.argument);
    put32(h, 10, status);
    put32(h, 14, r.parameter);
    return h;
}

// Carries out a command and builds its reply; an empty result means no answer. Status 1 is success
// here, while the boot loader uses 0.
QByteArray SimRadio::applicationReply(const Request& r)
{
    if (!knownApplicationCode(r.command))
        return QByteArray();
    const QByteArray& d = r.datagram;
    // The payload ends at the claimed length or at the end of the datagram, whichever comes first:
    // a claim of 40 bytes in a 30-byte datagram yields 12.
    const int payloadEnd = qMin(d.size(), headerBytes + r.payloadLength);
    const QByteArray payload = d.mid(headerBytes, payloadEnd - headerBytes);
    QMutexLocker lock(&m_lock);
    switch (r.command) {
    case code::information: {
        QByteArray reply = replyHeader(r, 32, 1, headerBytes + 32);
        put16(reply, headerBytes + 4, m_config.versionMajor);
        put16(reply, headerBytes + 6, m_config.versionMinor);
        put32be(reply, headerBytes + 8, m_config.hwCode);
        put32(reply, headerBytes + 20, m_config.serial);
        put32(reply, headerBytes + 24, m_config.pllStatus);
        put32(reply, headerBytes + 28, m_config.pcbRevision);
        return reply;
    }
    case code::readAdminCalibration:
    case code::readUserCalibration:
        return replyHeader(r, calibrationBytes, 1, headerBytes) + (r.command == code::readAdminCalibration ? m_adminBlock : m_userBlock);
    case code::writeAdminCalibration:
    case code::writeUserCalibration:
        // A block of another size leaves the stored one as it was.
        if (payload.size() == calibrationBytes)
            (r.command == code::writeAdminCalibration ? m_adminBlock : m_userBlock) = payload;
        return replyHeader(r, 0, 1, headerBytes);
    // One command serves both directions: a payload of four bytes or more sets the mode, a shorter
    // one asks for it.
    case code::adcMode:
        if (r.payloadLength >= 4) {
            m_adcMode = le32(d, headerBytes);
            return replyHeader(r, 0, 1, headerBytes);
        } else {
            QByteArray reply = replyHeader(r, 4, 1, headerBytes + 4);
            put32(reply, headerBytes, m_adcMode);
            return reply;
        }
    case code::setAddress:
        if (payload.size() >= 8) {
            // The address comes highest byte first, the port behind it lowest byte first.
            m_newAddress = QHostAddress((quint32(quint8(payload[0])) << 24) | (quint32(quint8(payload[1])) << 16)
                                        | (quint32(quint8(payload[2])) << 8) | quint32(quint8(payload[3])));
            m_newPort = le16(payload, 4);
        }
        return replyHeader(r, 0, m_config.acceptAddressChange ? 1 : 0, headerBytes);
    case code::start:
        // Makes discovery replies report the radio as busy until a stop arrives.
        m_started = true;
        break;
    case code::stop:
        m_started = false;
        break;
    default:
        break;
    }
    // Reached by the commands that did not return above. The receiver's number goes into the key
    // for rxFrequency, so each receiver keeps its own frequency.
    m_payloads[(quint32(r.command) << 16) | (r.command == code::rxFrequency ? (r.argument & 0xFFFF) : 0)] = payload;
    return replyHeader(r, 0, 1, headerBytes);
}

QByteArray SimRadio::bootReply(const Request& r)
{
    const QByteArray& d = r.datagram;
    QMutexLocker lock(&m_lock);
    switch (r.command) {
    case code::boot::erase:
        m_flash.fill('\xFF');
        ++m_eraseCount;
        // The block count therefore tells the blocks written since the last erase.
        m_blocksWritten = 0;
        return replyHeader(r, 0, 0, headerBytes);
    case code::boot::writeFlash: {
        // The argument is the byte offset in the flash. It must be a multiple of 1024 and leave
        // room for a whole block, so the replacement below cannot make the flash grow. Without
        // keys the block cannot be decrypted and is refused.
        const bool fits = r.payloadLength == 1024 && d.size() >= headerBytes + 1024 && r.argument % 1024 == 0
            && r.argument <= quint32(flashBytes - 1024) && m_config.keys.has_value();
        if (!fits)
            return replyHeader(r, 0, 1, headerBytes);
        QByteArray block = d.mid(headerBytes, 1024);
        // Works in place on a copy, so the logged request keeps the encrypted bytes.
        simrc6::decrypt(*m_config.keys, reinterpret_cast<unsigned char*>(block.data()), block.size());
        m_flash.replace(static_cast<int>(r.argument), 1024, block);
        ++m_blocksWritten;
        return replyHeader(r, 0, 0, headerBytes);
    }
    case code::boot::writeAt45d:
        // Judged by its length alone; nothing is stored.
        return replyHeader(r, 0, r.payloadLength == 1056 ? 0 : 1, headerBytes);
    case code::boot::readRevision: {
        if (m_bootRevision < 0)
            return QByteArray();
        QByteArray reply = replyHeader(r, 2, 0, headerBytes + 2);
        put16(reply, headerBytes, static_cast<quint16>(m_bootRevision));
        return reply;
    }
    case code::boot::readSerial:
        return replyHeader(r, 0, 0, headerBytes);
    case code::boot::quit: {
        // Leaving the boot loader checks the image: the CRC-32 of everything
        // but the last four bytes must equal those bytes.
        const quint32 stored = le32(m_flash, flashBytes - 4);
        const bool ok = zcrc(m_flash.constData(), flashBytes - 4) == stored;
        m_crcOk = ok;
        // With a wrong sum the radio stays in the boot loader, so the client can erase and write
        // again.
        if (ok)
            m_boot = false;
        return replyHeader(r, 0, ok ? 0 : 1, headerBytes);
    }
    default:
        return QByteArray();
    }
}

// Sends a reply, bent by the first matching fault that is not a Lose. The reply is taken by value
// because a fault may change its bytes.
void SimRadio::sendReply(const Request& r, QByteArray reply)
{
    QUdpSocket* from = m_command;
    int delay = 0;
    int copyDelay = -1; // the second copy of a Twice fault
    {
        QMutexLocker lock(&m_lock);
        for (Fault& f : m_faults) {
            if (f.kind == Fault::Lose || f.count == 0 || (f.target >= 0 && f.target != r.target) || (f.command >= 0 && f.command != r.command)
                || (f.argument >= 0 && quint32(f.argument) != r.argument))
                continue;
            if (f.count > 0)
                --f.count;
            switch (f.kind) {
            case Fault::Drop:
                // The request has been logged and carried out by now; the client just hears
                // nothing.
                return;
            case Fault::Delay:
                delay = f.delayMs;
                break;
            case Fault::WrongSender:
                from = m_wrong;
                break;
            case Fault::OtherPort:
                from = m_otherPort;
                break;
            case Fault::Twice:
                copyDelay = f.delayMs;
                break;
            case Fault::FailStatus:
                // Success is 0 in the boot loader and 1 in the application, so failure is the
                // opposite value for each.
                put32(reply, 10, r.target == 0 ? 1 : 0);
                break;
            case Fault::Corrupt:
                switch (f.corruption) {
                case Fault::Truncate:
                    // Shorter than the 18-byte header, so the client cannot read a whole header
                    // from it.
                    reply.truncate(10);
                    break;
                case Fault::Extend:
                    reply.append(QByteArray(1300, '\0'));
                    break;
                case Fault::WrongCode:
                    put16(reply, 2, quint16(r.command + 1));
                    break;
                case Fault::WrongTarget:
                    // Swaps target 0 and target 1.
                    reply[0] = char(r.target ^ 1);
                    break;
                case Fault::BadMarker:
                    reply[1] = '\x00';
                    break;
                case Fault::PayloadOverrun:
                    // Claims more payload than the reply carries; the longest one, a calibration
                    // block, has 468 bytes.
                    put16(reply, 4, 2000);
                    break;
                }
                break;
            case Fault::Lose:
                break; // skipped above: it loses the request where it arrives
            }
            break; // one fault per reply
        }
    }
    if (!from)
        return;
    const QHostAddress to = r.sender;
    const quint16 port = r.senderPort;
    // The copy of a Twice fault goes out besides the regular reply below: at once for a delay of
    // 0, otherwise by timer. The start value -1 means no copy.
    if (copyDelay == 0)
        from->writeDatagram(reply, to, port);
    else if (copyDelay > 0)
        QTimer::singleShot(copyDelay, from, [from, reply, to, port] { from->writeDatagram(reply, to, port); });
    if (delay <= 0) {
        from->writeDatagram(reply, to, port);
        return;
    }
    // The lambda owns copies of the reply and the address, as this call has long returned when the
    // timer fires.
    QTimer::singleShot(delay, from, [from, reply, to, port] { from->writeDatagram(reply, to, port); });
}

SimRadioHost::SimRadioHost(const SimRadio::Config& config, nettest::TapLink* link)
    : m_radio(new SimRadio(config))
{
    // Works because the radio was created without a parent; Qt refuses to move an object that has
    // one.
    m_radio->moveToThread(&m_thread);
    m_thread.start();
    SimRadio* radio = m_radio;
    // Blocks until the radio's thread has finished, so m_listening is final when the constructor
    // returns.
    QMetaObject::invokeMethod(
        m_radio,
        [radio, link] {
            nettest::answerAtOnce();
            // On Linux a network namespace belongs to a thread and a socket stays in the one it
            // was created in, so this step has to come before startListening().
            if (link && !link->enterNewNamespace())
                return false;
            return radio->startListening();
        },
        Qt::BlockingQueuedConnection, &m_listening);
}

SimRadioHost::~SimRadioHost()
{
    // The sockets are deleted on their own thread while its event loop still runs. The radio
    // itself can be deleted from here once wait() has shown that the thread is over.
    QMetaObject::invokeMethod(m_radio, "stopListening", Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_radio;
}

SimRadioNode::SimRadioNode(int subnet, SimRadio::Config config)
    : m_subnet(subnet)
{
    const QString net = QStringLiteral("10.77.%1.").arg(subnet);
    m_link = std::make_unique<nettest::TapLink>(QStringLiteral("tl%1h").arg(subnet), net + "1/24",
                                                QStringLiteral("tl%1r").arg(subnet),
                                                QStringList{net + "2/24", net + "3/24"});
    // Leaves m_host null, which isUp() reports as false.
    if (!m_link->hostIsUp())
        return;
    config.address = QHostAddress(QHostAddress::AnyIPv4);
    config.reportedAddress = radioAddress();
    config.wrongAddress = QHostAddress(net + "3");
    m_host = std::make_unique<SimRadioHost>(config, m_link.get());
}

SimRadioNode::~SimRadioNode()
{
    // The host goes first, as its radio uses sockets on the link.
    m_host.reset();
    m_link.reset();
}

bool SimRadioNode::isUp() const
{
    return m_host && m_host->isListening();
}

QString SimRadioNode::error() const
{
    return m_link->error();
}

QHostAddress SimRadioNode::radioAddress() const
{
    return QHostAddress(QStringLiteral("10.77.%1.2").arg(m_subnet));
}

QHostAddress SimRadioNode::hostAddress() const
{
    return QHostAddress(QStringLiteral("10.77.%1.1").arg(m_subnet));
}

nettest::TapLink& SimRadioNode::link() const
{
    return *m_link;
}

SimRadio* SimRadioNode::operator->() const
{
    // Needs a host, so check isUp() before the first use.
    return m_host->radio();
}
