/*
 * Plays the radio's end of the UDP stream: it sends numbered receive and transmit packets,
 * band-scope frames, sensor values and button words to the host, and checks and times the host's
 * replies. bind() opens the socket and starts a thread that runs loop(), which paces the packets
 * and passes incoming datagrams to handleReply(). sendPacket() records a packet under its sequence
 * number, and handleReply() finds it there again. Settings, counters and these records are shared
 * under m_lock, while the run, transmit, pause and quit states are atomics. A separate socket and
 * thread can send forged packets from another port.
 */
#include "SimStream.h"

#include "SimCapture.h"
#include "NetTestTools.h"

#include <QtDebug>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

constexpr quint16 typeReceive = 0xFFFE;
constexpr quint16 typeTransmit = 0xFFFD;
constexpr quint16 typeBandScope = 0xFFFC;
constexpr quint16 typeSensors = 0x1F00;
constexpr quint16 typeButtons = 0x1F01;
constexpr int headerBytes = 10;
// 10 header bytes and 200 sample pairs of 6 bytes.
constexpr int packetBytes = 1210;
// Indexed by rateIndex. The audio pacing in loop() relies on each rate being twice the one before.
constexpr double rates[4] = {39062.5, 78125.0, 156250.0, 312500.0};
constexpr double txRate = 39062.5;
constexpr double twoPi = 6.283185307179586;

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

quint16 le16(const char* d, int at)
{
    // The casts to quint8 keep a negative char from spreading its sign into the high byte: FE FF
    // reads as 0xFFFE.
    return quint16(quint8(d[at])) | quint16(quint16(quint8(d[at + 1])) << 8);
}

void put16(quint8* d, int at, quint16 v)
{
    d[at] = quint8(v & 0xFF);
    d[at + 1] = quint8(v >> 8);
}

void put24(quint8* d, double x)
{
    // Clamping comes first, so an overdriven sample saturates instead of wrapping round. 0.5
    // becomes 4194304, stored as 00 00 40.
    const qint32 v = qint32(std::lround(std::max(-1.0, std::min(1.0, x)) * 8388607.0));
    d[0] = quint8(v & 0xFF);
    d[1] = quint8((v >> 8) & 0xFF);
    d[2] = quint8((v >> 16) & 0xFF);
}

sockaddr_in toAddress(const QHostAddress& a, quint16 port)
{
    sockaddr_in s{};
    s.sin_family = AF_INET;
    s.sin_port = htons(port);
    s.sin_addr.s_addr = htonl(a.toIPv4Address());
    return s;
}

} // namespace

SimStream::SimStream(const Config& config, QObject* parent)
    : QObject(parent), m_config(config), m_rxToneLevel(config.toneLevel), m_rxNoiseLevel(config.noiseLevel),
      m_rxSent(65536), m_txSent(65536), m_random(config.seed)
{
    // The capacity doubles as a limit: handleReply() stops recording latencies when it is reached,
    // so the vector does not reallocate while the stream runs.
    m_latencyUs.reserve(1 << 21);
    makeBandReceivers();
}

// Takes no lock itself, since setConfig() calls it with m_lock held. The two receivers get
// different seeds: a configured seed of 7 gives 14 and 15. Without a band both pointers are null.
void SimStream::makeBandReceivers()
{
    for (int r = 0; r < 2; ++r)
        m_bandRx[r] = m_config.band ? std::make_unique<SimBand::Receiver>(m_config.band, m_config.seed * 2 + quint32(r))
                                    : nullptr;
}

void SimStream::setReceiverFrequency(int rx, double hz)
{
    QMutexLocker lock(&m_lock);
    if (rx == 0 || rx == 1)
        m_centreHz[rx] = hz;
}

double SimStream::receiverFrequency(int rx) const
{
    QMutexLocker lock(&m_lock);
    return rx == 0 || rx == 1 ? m_centreHz[rx] : 0.0;
}

void SimStream::setBandScope(double centreHz, int decimation)
{
    QMutexLocker lock(&m_lock);
    m_bandScopeCentreHz = centreHz;
    // The limit keeps the shift in makeBandScopeFrame() in range; 12 gives the narrowest span, 160
    // MHz / 4096 = 39062.5 Hz.
    m_bandScopeDecimation = std::max(0, std::min(12, decimation));
}

double SimStream::streamTime(int rx) const
{
    QMutexLocker lock(&m_lock);
    return (rx == 0 || rx == 1) && m_bandRx[rx] ? m_bandRx[rx]->streamTime() : 0.0;
}

std::vector<std::pair<qint16, qint16>> SimStream::makeBandScopeFrame()
{
    QMutexLocker lock(&m_lock);
    if (!m_config.band)
        return {};
    // 16 fragments of 256 pairs, 16-bit full scale; the engine scales the
    // frame by 0.1, so it carries ten times the receivers' amplitudes. In
    // the second zone (above 80 MHz) the radio delivers the spectrum
    // mirrored: in-phase and quadrature swapped.
    constexpr int pairs = 4096;
    std::vector<std::complex<double>> frame(pairs);
    const double rate = 160e6 / double(1 << m_bandScopeDecimation);
    // Receiver 0's clock is used, so the scope shows the band at the moment that receiver has
    // reached.
    const double t = m_bandRx[0] ? m_bandRx[0]->streamTime() : 0.0;
    m_config.band->renderBandScope(m_bandScopeCentreHz, rate, t, frame.data(), pairs, m_bandScopeRandom);
    const bool mirrored = m_bandScopeCentreHz > 80e6;
    // Applies the factor of ten and saturates: 0.05 becomes 16384. The upper limit lies one step
    // below 1.0, because 32768 does not fit in 16 bits.
    const auto to16 = [](double x) {
        return qint16(std::lround(std::max(-1.0, std::min(32767.0 / 32768.0, 10.0 * x)) * 32768.0));
    };
    std::vector<std::pair<qint16, qint16>> out(pairs);
    for (int i = 0; i < pairs; ++i) {
        const qint16 re = to16(frame[size_t(i)].real()), im = to16(frame[size_t(i)].imag());
        out[size_t(i)] = mirrored ? std::make_pair(im, re) : std::make_pair(re, im);
    }
    return out;
}

SimStream::~SimStream()
{
    // The order matters: both threads use the descriptors, so they are told to quit and joined
    // before the sockets are closed. The captures go last, when loop() can no longer append to
    // them.
    m_quit.store(true);
    if (m_thread.joinable())
        m_thread.join();
    if (m_forgeThread.joinable())
        m_forgeThread.join();
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_forgeFd >= 0)
        ::close(m_forgeFd);
    stopCapture();
}

double SimStream::toneOffset(const Config& config, int rx)
{
    // NaN in toneOffset1Hz means that receiver 1 uses the same offset as receiver 0.
    return rx == 1 && !std::isnan(config.toneOffset1Hz) ? config.toneOffset1Hz : config.toneOffsetHz;
}

// Opens both files before touching the members, so a failure leaves the captures in use as they
// were. An empty path means no capture in that direction.
bool SimStream::startCapture(const QString& rxAudioPath, const QString& txIqPath)
{
    auto rx = std::make_unique<SimCapture>();
    auto tx = std::make_unique<SimCapture>();
    if ((!rxAudioPath.isEmpty() && !rx->open(rxAudioPath)) || (!txIqPath.isEmpty() && !tx->open(txIqPath)))
        return false;
    QMutexLocker lock(&m_lock);
    m_rxCapture = rxAudioPath.isEmpty() ? nullptr : std::move(rx);
    m_txCapture = txIqPath.isEmpty() ? nullptr : std::move(tx);
    return true;
}

void SimStream::stopCapture()
{
    // The captures are taken out under the lock and closed after it is released, so finishing the
    // files does not hold up loop().
    std::unique_ptr<SimCapture> rx, tx;
    {
        QMutexLocker lock(&m_lock);
        rx.swap(m_rxCapture);
        tx.swap(m_txCapture);
    }
    if (rx)
        rx->close();
    if (tx)
        tx->close();
}

// Opens the stream socket and starts the thread; a repeated call returns true without starting a
// second one. A forge port that cannot be bound does not make the call fail: m_forgeFd stays -1
// and sendForged() then returns -1.
bool SimStream::bind()
{
    if (m_fd >= 0)
        return true;
    const Config c = config();
    m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (m_fd < 0)
        return false;
    const int on = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Asks for 1 MiB, so that replies arriving while loop() is busy sending can queue in the
    // kernel.
    const int buffer = 1 << 20;
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    const sockaddr_in self = toAddress(c.address, c.port);
    if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&self), sizeof self) != 0) {
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    if (c.forgePort != 0 && c.forgePort != c.port) {
        // Made here, in the radio's namespace, beside the stream socket.
        m_forgeFd = ::socket(AF_INET, SOCK_DGRAM, 0);
        const sockaddr_in forge = toAddress(c.address, c.forgePort);
        if (m_forgeFd >= 0 && ::bind(m_forgeFd, reinterpret_cast<const sockaddr*>(&forge), sizeof forge) != 0) {
            ::close(m_forgeFd);
            m_forgeFd = -1;
        }
    }
    m_thread = std::thread([this] { loop(); });
    return true;
}

// Sends to the same host and port as the real stream, but from the forge port, so the source port
// is what tells the two apart. Returns the sendto() result, or -1 without a forge socket; a
// datagram sent whole is counted in m_forged.
int SimStream::sendForged(const char* data, int size)
{
    if (m_forgeFd < 0)
        return -1;
    sockaddr_in to;
    {
        QMutexLocker lock(&m_lock);
        to = toAddress(m_config.host, m_config.port);
    }
    const int n = int(::sendto(m_forgeFd, data, size_t(size), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to));
    if (n == size)
        m_forged.fetch_add(1);
    return n;
}

// Uses the layout of sendButtons(), with the word least significant byte first from byte 18:
// 0x0102 puts 02 in byte 18 and 01 in byte 19.
bool SimStream::forgeButtons(quint32 word)
{
    quint8 d[34] = {};
    put16(d, 2, typeButtons);
    for (int i = 0; i < 4; ++i)
        d[18 + i] = quint8((word >> (8 * i)) & 0xFF);
    return sendForged(reinterpret_cast<const char*>(d), int(sizeof d)) == int(sizeof d);
}

// Returns at once and sends from a thread of its own. A run still in progress is joined first, so
// a second call waits until the earlier one has ended.
bool SimStream::forgeReceive(int perSecond, int ms)
{
    if (m_forgeFd < 0 || perSecond <= 0 || ms <= 0)
        return false;
    if (m_forgeThread.joinable())
        m_forgeThread.join();
    // 1000 per second for 500 ms makes 500 packets; the cap bounds how long a mistaken argument
    // can keep the thread busy.
    const qint64 count = std::min<qint64>(200000, qint64(perSecond) * ms / 1000);
    const QByteArray packet = makePacket(0xFFFE, 0, 1, 0);
    m_forgeThread = std::thread([this, count, perSecond, packet] {
        QByteArray p = packet;
        const auto begin = std::chrono::steady_clock::now();
        for (qint64 k = 0; k < count && !m_quit.load(); ++k) {
            // One prebuilt packet is reused with a new number. Numbers start at 20000 and wrap in
            // 16 bits, so k = 45536 gives 0.
            put16(reinterpret_cast<quint8*>(p.data()), 6, quint16(20000 + k));
            sendForged(p.constData(), p.size());
            // Deadlines are counted from the beginning rather than from the last send, so a late
            // wake-up does not slow the average rate.
            std::this_thread::sleep_until(begin + std::chrono::microseconds((k + 1) * 1000000 / perSecond));
        }
    });
    return true;
}

// The lock is released before sendSensors(), which takes it again through config(). The datagram
// goes out at once, whatever the sensor interval.
void SimStream::setSensorValues(float temperature, float powerRms, float swr, float powerPeak)
{
    {
        QMutexLocker lock(&m_lock);
        m_config.temperature = temperature;
        m_config.powerRms = powerRms;
        m_config.swr = swr;
        m_config.powerPeak = powerPeak;
    }
    sendSensors();
}

SimStream::Config SimStream::config() const
{
    QMutexLocker lock(&m_lock);
    return m_config;
}

// Changes the levels of the receive tone and noise without the lock, from the next packet built.
// config() does not show them, the transmit signal does not use them, and setConfig() or a
// rendered band overrides them.
void SimStream::setReceiveLevels(double tone, double noise)
{
    m_rxToneLevel = tone;
    m_rxNoiseLevel = noise;
}

void SimStream::setConfig(const Config& config)
{
    QMutexLocker lock(&m_lock);
    // The band receivers are rebuilt for a different band object alone, so changing another
    // setting in mid-stream keeps their stream time.
    const bool newBand = config.band != m_config.band;
    m_config = config;
    m_rxToneLevel = config.toneLevel;
    m_rxNoiseLevel = config.noiseLevel;
    m_random.seed(config.seed);
    if (newBand)
        makeBandReceivers();
}

void SimStream::setContentCheck(ContentCheck check)
{
    QMutexLocker lock(&m_lock);
    m_check = std::move(check);
}

// Begins a new run with sequence numbers from 0. The rate index is limited to 0..3, and a receiver
// count other than 2 becomes 1.
void SimStream::start(int rateIndex, int receivers)
{
    QMutexLocker lock(&m_lock);
    m_config.rateIndex = std::max(0, std::min(3, rateIndex));
    m_config.receivers = receivers == 2 ? 2 : 1;
    m_rxSeq = 0;
    m_txSeq = 0;
    m_outstanding = 0;
    // timeNs is kept, so a late reply to a packet of the previous run counts as repeated rather
    // than as never sent.
    for (Sent& s : m_rxSent)
        s.waiting = false;
    // The counters go on across runs, so audio pacing measures from their values at the start.
    m_audioBase[0] = m_stats.rxSent;
    m_audioBase[1] = m_stats.rxFull;
    for (auto& r : m_bandRx)
        if (r)
            r->restart(); // the band's stream time starts again
    m_running.store(true);
}

void SimStream::stop()
{
    m_running.store(false);
    m_transmit.store(false);
    // The loop may be half-way through a turn that saw the stream running;
    // wait until a whole new turn has begun, so nothing is sent after this
    // returns and the counters the caller reads next are final.
    if (!m_thread.joinable() || std::this_thread::get_id() == m_thread.get_id())
        return;
    // If 41 is read, turn 41 may still be sending. At 43, turns 41 and 42 are both over, and turn
    // 42 began after the flags were cleared. The check above keeps loop()'s own thread from
    // waiting for itself, and m_quit ends the wait when the loop has been told to finish.
    const quint64 turn = m_turns.load();
    while (m_turns.load() < turn + 2 && !m_quit.load())
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void SimStream::pause(int ms)
{
    // Stores an absolute end time, so a new call replaces the remaining pause instead of adding to
    // it; 0 or less ends it.
    m_pausedUntilNs.store(ms > 0 ? nowNs() + qint64(ms) * 1000000 : 0);
}

bool SimStream::paused() const
{
    return nowNs() < m_pausedUntilNs.load();
}

void SimStream::setTransmit(bool on)
{
    // loop() sends transmit packets while this is set, whether or not start() was called; stop()
    // clears it.
    m_transmit.store(on);
}

// Lets a test reach the wrap quickly: 65534 is followed by 65535 and then 0. start() resets both
// numbers, so call this after it.
void SimStream::setSequence(quint16 rx, quint16 tx)
{
    QMutexLocker lock(&m_lock);
    m_rxSeq = rx;
    m_txSeq = tx;
}

// Takes the arguments of SimRadio::streamCommand. The host is stored before start(), so the first
// packet already goes to the sender of the command; a null host keeps the configured one.
void SimStream::onRadioStream(bool started, int rateIndex, int receivers, const QHostAddress& host)
{
    if (!started) {
        stop();
        return;
    }
    {
        QMutexLocker lock(&m_lock);
        if (!host.isNull())
            m_config.host = host;
    }
    start(rateIndex, receivers);
}

int SimStream::sendRaw(const char* data, int size)
{
    if (m_fd < 0)
        return -1;
    // The destination is read for each datagram, so a change of host applies from the next one.
    // The lock is not held during sendto().
    sockaddr_in to;
    {
        QMutexLocker lock(&m_lock);
        to = toAddress(m_config.host, m_config.port);
    }
    return int(::sendto(m_fd, data, size_t(size), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to));
}

void SimStream::send(const QByteArray& datagram)
{
    sendRaw(datagram.constData(), datagram.size());
}

// Sends one datagram and waits for whatever arrives next on the stream socket, returning an empty
// array on timeout. Call it from a thread other than loop()'s, which has to receive the reply.
// While it waits, handleReply() hands datagrams over unchecked and uncounted, including answers to
// stream packets.
QByteArray SimStream::exchange(const QByteArray& datagram, int timeoutMs)
{
    QMutexLocker lock(&m_lock);
    // Set before sending, or a quick reply would be treated as a stream reply and missed here.
    m_exchangePending = true;
    m_replyReady = false;
    lock.unlock();
    send(datagram);
    lock.relock();
    const qint64 deadline = nowNs() + qint64(timeoutMs) * 1000000;
    while (!m_replyReady) {
        // Recomputed on each pass, so an early wake-up does not lengthen the timeout.
        const qint64 left = (deadline - nowNs()) / 1000000;
        if (left <= 0 || !m_replyCond.wait(&m_lock, static_cast<unsigned long>(left)))
            if (nowNs() >= deadline)
                break;
    }
    m_exchangePending = false;
    return m_replyReady ? m_lastReply : QByteArray();
}

// Writes 200 sample pairs, continuing where the last packet ended. The stream is recognised by the
// address of `phase`, so a caller must pass the member itself, not a copy. With a band, `hz` is
// ignored and the receiver's tuned frequency is used instead. The caller holds m_lock.
void SimStream::fillSignal(quint8* payload, double& phase, double hz, double rate)
{
    if (&phase == &m_micPhase) {
        fillTransmit(payload);
        return;
    }
    if (m_config.band) {
        const int rx = &phase == &m_phase[1] ? 1 : 0;
        m_bandSamples.resize(200);
        m_bandRx[rx]->render(m_centreHz[rx], rate, m_bandSamples.data(), 200);
        for (int i = 0; i < 200; ++i, payload += 6) {
            put24(payload, m_bandSamples[size_t(i)].real());
            put24(payload + 3, m_bandSamples[size_t(i)].imag());
        }
        return;
    }
    // Radians per sample: 1000 Hz at 39062.5 samples per second gives about 0.161.
    const double step = twoPi * hz / rate;
    const double tone = m_rxToneLevel.load(), noise = m_rxNoiseLevel.load();
    for (int i = 0; i < 200; ++i, payload += 6) {
        const double re = tone * std::cos(phase) + noise * m_noise(m_random);
        const double im = tone * std::sin(phase) + noise * m_noise(m_random);
        put24(payload, re);
        put24(payload + 3, im);
        // Kept within one turn, so the phase does not lose precision in a long run.
        phase = std::fmod(phase + step, twoPi);
    }
}

void SimStream::fillTransmit(quint8* payload)
{
    // A negative microphone level means the general tone level. The same value goes into both
    // halves of a pair.
    const double level = m_config.micToneLevel >= 0.0 ? m_config.micToneLevel : m_config.toneLevel;
    const double step = twoPi * m_config.micToneHz / txRate;
    for (int i = 0; i < 200; ++i, payload += 6) {
        const double v = level * std::cos(m_micPhase) + m_config.noiseLevel * m_noise(m_random);
        put24(payload, v);
        put24(payload + 3, v);
        m_micPhase = std::fmod(m_micPhase + step, twoPi);
    }
}

// Builds a packet and advances the phase of its signal, so two calls with the same number carry
// different samples. The lock covers the settings, phases and random generator that fillSignal()
// uses. For receive packet 1 the changing bytes hold 0x5AA5 ^ 0x9E37 = 0xC492, stored as 92 C4.
QByteArray SimStream::makePacket(quint16 type, quint16 seq, quint8 channels, quint8 rx)
{
    QByteArray p(packetBytes, '\0');
    auto* d = reinterpret_cast<quint8*>(p.data());
    QMutexLocker lock(&m_lock);
    // Bytes 0-1 change with the number, so the host must echo them rather
    // than assume them; a repeated number repeats them, as a resend would.
    put16(d, 0, quint16(0x5AA5u ^ (quint32(seq) * 0x9E37u) ^ (type == typeTransmit ? 0x0F0Fu : 0u)));
    put16(d, 2, type);
    put16(d, 4, 1200);
    put16(d, 6, seq);
    d[8] = channels;
    d[9] = rx;
    if (type == typeTransmit)
        fillSignal(d + headerBytes, m_micPhase, m_config.micToneHz, txRate);
    else
        fillSignal(d + headerBytes, m_phase[rx & 1], toneOffset(m_config, rx & 1), rates[m_config.rateIndex]);
    return p;
}

// Takes the next number, builds the packet, records it and then sends it. The lock is dropped
// between the steps because makePacket() and sendRaw() take it themselves. The record has to exist
// before the send, or a fast reply would find nothing to match.
void SimStream::sendPacket(quint16 type, quint8 channels, quint8 rx)
{
    quint16 seq;
    {
        QMutexLocker lock(&m_lock);
        seq = type == typeTransmit ? m_txSeq++ : m_rxSeq++;
    }
    const QByteArray p = makePacket(type, seq, channels, rx);
    {
        QMutexLocker lock(&m_lock);
        Sent& s = (type == typeTransmit ? m_txSent : m_rxSent)[seq];
        // This entry's packet of 65536 numbers ago was not answered. It moves to the lasting
        // count, and m_outstanding stays the same because the new packet takes its place.
        if (s.waiting)
            ++m_stats.outstanding; // the number came round again unanswered
        else
            ++m_outstanding;
        std::memcpy(s.header, p.constData(), headerBytes);
        s.waiting = true;
        // The full packet is kept just for the content check; the other checks need no more than
        // the header.
        if (m_check)
            s.packet = p;
        ++(type == typeTransmit ? m_stats.txSent : m_stats.rxSent);
        s.timeNs = nowNs();
    }
    sendRaw(p.constData(), p.size());
}

void SimStream::sendButtons(quint32 word)
{
    quint8 d[34] = {};
    put16(d, 2, typeButtons);
    for (int i = 0; i < 4; ++i)
        d[18 + i] = quint8((word >> (8 * i)) & 0xFF);
    sendRaw(reinterpret_cast<const char*>(d), int(sizeof d));
}

void SimStream::sendSensors()
{
    const Config c = config();
    // Two 16-bit values at bytes 14 and 16, then four 4-byte floats that fill bytes 18 to 33, the
    // end of the datagram.
    quint8 d[34] = {};
    put16(d, 2, typeSensors);
    put16(d, 14, c.current);
    put16(d, 16, c.voltage);
    std::memcpy(d + 18, &c.temperature, 4);
    std::memcpy(d + 22, &c.powerRms, 4);
    std::memcpy(d + 26, &c.swr, 4);
    std::memcpy(d + 30, &c.powerPeak, 4);
    sendRaw(reinterpret_cast<const char*>(d), int(sizeof d));
}

// An empty list sends the whole frame; a list can leave out, repeat or reorder fragments. The
// pauses make a whole frame take at least 4.8 ms, during which a call from loop() sends and
// receives nothing else.
void SimStream::sendBandScopeFrame(const std::vector<int>& fragments)
{
    std::vector<int> list = fragments;
    if (list.empty())
        for (int k = 0; k < 16; ++k)
            list.push_back(k);
    // Sample j of the frame carries j in-phase and -j in quadrature, or
    // with a band, the band.
    const std::vector<std::pair<qint16, qint16>> band = makeBandScopeFrame();
    for (int k : list) {
        QByteArray p(headerBytes + 1024, '\0');
        auto* d = reinterpret_cast<quint8*>(p.data());
        put16(d, 2, typeBandScope);
        put16(d, 6, quint16(k));
        for (int i = 0; i < 256; ++i) {
            // Fragment 3 carries samples 768 to 1023. Without a band the vector is empty, so each
            // sample takes the counting pattern, as does a fragment outside the frame.
            const int j = k * 256 + i;
            const std::pair<qint16, qint16> v = j < 0 || j >= int(band.size())
                ? std::make_pair(qint16(j), qint16(-j))
                : band[size_t(j)];
            put16(d, headerBytes + 4 * i, quint16(v.first));
            put16(d, headerBytes + 4 * i + 2, quint16(v.second));
        }
        send(p);
        // Spaced as the radio spaces them, so that a loaded test machine's
        // socket buffers do not drop fragments of a burst.
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
}

// Keeps and prints the first 50 texts, so a stream that fails throughout does not flood the log;
// the counters still go on. The caller holds m_lock.
void SimStream::problem(const QString& text)
{
    if (m_problems.size() < 50) {
        m_problems.append(text);
        qWarning().noquote() << "SimStream:" << text;
    }
}

// Matches a datagram to the packet it answers. Length, type and sequence are checked first, and a
// failure there ends the work before the reply counts as answered. A wrong header echo or content
// is counted in addition to the answer. Runs on loop()'s thread with m_lock held throughout.
void SimStream::handleReply(const char* data, int size, qint64 now)
{
    QMutexLocker lock(&m_lock);
    m_lastReplyNs = now;
    if (m_exchangePending) {
        m_lastReply = QByteArray(data, size);
        m_replyReady = true;
        m_replyCond.wakeAll();
        return;
    }
    if (size < headerBytes) {
        ++m_stats.badLength;
        problem(QStringLiteral("reply of %1 bytes").arg(size));
        return;
    }
    const quint16 type = le16(data, 2);
    const quint16 len = le16(data, 4);
    const quint16 seq = le16(data, 6);
    if (type != typeReceive && type != typeTransmit) {
        ++m_stats.otherType;
        problem(QStringLiteral("reply of type 0x%1").arg(type, 0, 16));
        return;
    }
    const bool tx = type == typeTransmit;
    // Two forms pass: 10 bytes with length field 0, and 1210 bytes with length field 1200. A bare
    // header that still says 1200 is refused.
    if ((size != headerBytes && size != packetBytes) || (size == headerBytes) != (len == 0)
        || (size == packetBytes && len != 1200)) {
        ++m_stats.badLength;
        problem(QStringLiteral("%1 reply %2: %3 bytes, length field %4").arg(tx ? "tx" : "rx").arg(seq).arg(size).arg(len));
        return;
    }
    Sent& s = (tx ? m_txSent : m_rxSent)[seq];
    if (!s.waiting) {
        // A zero time means that no packet with this number was recorded since construction or
        // resetStats().
        if (s.timeNs == 0) {
            ++m_stats.unknownSequence;
            problem(QStringLiteral("%1 reply to %2, never sent").arg(tx ? "tx" : "rx").arg(seq));
        } else {
            ++m_stats.repeatedReply;
            problem(QStringLiteral("%1 reply to %2 again").arg(tx ? "tx" : "rx").arg(seq));
        }
        return;
    }
    s.waiting = false;
    if (m_outstanding > 0)
        --m_outstanding;
    ++(tx ? m_stats.txAnswered : m_stats.rxAnswered);
    if (size == packetBytes)
        ++(tx ? m_stats.txFull : m_stats.rxFull);
    else
        ++(tx ? m_stats.txHeaderOnly : m_stats.rxHeaderOnly);
    // Bytes 4 and 5 are left out, because a header-only reply holds length 0 where the packet had
    // 1200.
    if (std::memcmp(s.header, data, 4) != 0 || std::memcmp(s.header + 6, data + 6, 4) != 0) {
        ++m_stats.badHeader;
        problem(QStringLiteral("%1 reply %2 does not echo the header").arg(tx ? "tx" : "rx").arg(seq));
    }
    // Counts transmit replies with at least one non-zero sample byte, which tells audio from
    // digital silence.
    if (tx && size == packetBytes
        && std::any_of(data + headerBytes, data + packetBytes, [](char b) { return b != 0; }))
        ++m_stats.txLoud;
    if (size == packetBytes) {
        SimCapture* capture = (tx ? m_txCapture : m_rxCapture).get();
        if (capture)
            capture->append(data + headerBytes, packetBytes - headerBytes);
    }
    // The reply is passed without copying, so the check must copy what it wants to keep. It runs
    // under m_lock and must not call functions here that take it. The packet is empty if it was
    // sent before a check was set.
    if (m_check && !m_check(s.packet, QByteArray::fromRawData(data, size))) {
        ++m_stats.badContent;
        problem(QStringLiteral("%1 reply %2: content check failed").arg(tx ? "tx" : "rx").arg(seq));
    }
    if (m_latencyUs.size() < m_latencyUs.capacity())
        m_latencyUs.push_back(double(now - s.timeNs) / 1000.0);
}

// Runs one turn after another until m_quit: copy the shared state under the lock, send what is
// due, then sleep until the next deadline or reply and read what has arrived. Sending and waiting
// happen without the lock, so other threads can change settings in between.
void SimStream::loop()
{
    // Opened on a simulated radio's own thread, which answers at real-time
    // priority. Paced by the rate, the stream is the radio's clock, which
    // does not pause when the machine is busy: the lowest real-time
    // priority where granted, as the radio's answers have (the tone's
    // synthesis is light). Paced by the host, or rendering a band (heavy),
    // it keeps normal scheduling.
    int realTime = -1;
    // Large enough for the biggest UDP datagram, so handleReply() sees the true size of an
    // overlong reply.
    std::vector<char> buffer(65536);
    qint64 nextRx = 0, nextTx = 0;
    // Audio pacing: while held, one packet set now and then finds out
    // whether audio is waiting at the host (only a reply brings it back);
    // the spacing doubles while the probes come back without audio.
    qint64 probeNs = 1000000, lastProbe = 0;
    quint64 fullAtProbe = 0;
    bool held = false;
    while (!m_quit.load()) {
        m_turns.fetch_add(1);
        const qint64 now = nowNs();
        Config c;
        quint64 outstanding, rxSent, rxFull;
        qint64 lastReply;
        bool started;
        {
            // With the configuration: start() sets both under the lock, so a
            // turn never sends by a start's flag with the settings before it
            // (one receiver's packet where two were asked for).
            QMutexLocker lock(&m_lock);
            started = m_running.load();
            c = m_config;
            outstanding = m_outstanding;
            lastReply = m_lastReplyNs;
            rxSent = m_stats.rxSent - m_audioBase[0];
            rxFull = m_stats.rxFull - m_audioBase[1];
        }
        const int wanted = c.pacing == Pacing::Rate && !c.band ? 1 : 0;
        // Scheduling is changed when the need changes, not on each turn; the initial -1 matches
        // neither value, so the first turn sets it.
        if (wanted != realTime) {
            realTime = wanted;
            if (realTime)
                nettest::answerAtOnce();
            else
                nettest::normalScheduling();
        }
        // The time that 200 samples last: 5.12 ms at rate index 0 and 0.64 ms at index 3. A
        // clockScale above 1 makes the radio run fast.
        const qint64 rxPeriod = qint64(200.0 / (rates[c.rateIndex] * c.clockScale) * 1e9);
        const qint64 txPeriod = qint64(200.0 / txRate * 1e9);
        // A pause holds everything back, as if the radio were not running.
        const bool silent = now < m_pausedUntilNs.load();
        const bool running = started && !silent;
        const bool transmit = m_transmit.load() && !silent;
        // Zero means no schedule, so after a stop or pause the stream resumes from the current
        // time without making up for the gap.
        if (!running)
            nextRx = 0;
        if (!transmit)
            nextTx = 0;

        if (running) {
            bool due;
            if (c.pacing == Pacing::Rate) {
                if (nextRx == 0)
                    nextRx = now;
                due = now >= nextRx;
            } else if (c.pacing == Pacing::Audio) {
                // One full reply pays for this many receive packets: 8 for two receivers at rate
                // index 2. With 10 full replies and a window of 16, the stream is held from 8 * 10
                // + 16 = 96 packets sent.
                const quint64 perReply = quint64(c.receivers) << c.rateIndex;
                const bool ahead = rxSent >= rxFull * perReply + quint64(std::max(1, c.window));
                if (nextRx == 0 || (held && !ahead))
                    nextRx = now; // from a hold on at the rate, without a burst
                held = ahead;
                due = now >= nextRx;
                if (ahead) {
                    due = due && now - lastProbe >= probeNs;
                    if (due) {
                        // Without new audio the spacing goes 1, 2, 4 ms and so on up to 100 ms; a
                        // full reply since the last probe sets it back to 1 ms.
                        probeNs = rxFull > fullAtProbe ? 1000000 : std::min<qint64>(2 * probeNs, 100000000);
                        fullAtProbe = rxFull;
                        lastProbe = now;
                    }
                } else {
                    probeNs = 1000000;
                }
            } else {
                // With a window of 4 and two receivers, a new pair goes out at 6 or fewer
                // unanswered packets, which makes at most 8. The second condition sends again
                // after 100 ms without a reply or a send.
                due = outstanding <= quint64(std::max(0, c.window - 1) * c.receivers)
                    || now - std::max(lastReply, nextRx) > 100000000; // a lost reply does not stall
                // With this pacing nextRx holds the time of the last send, not of the next one.
                if (due)
                    nextRx = now;
            }
            if (due) {
                for (int r = 0; r < c.receivers; ++r)
                    sendPacket(typeReceive, quint8(c.receivers), quint8(r));
                if (c.pacing != Pacing::Replies) {
                    // Added to the planned time, not to the current one, so small delays do not
                    // add up.
                    nextRx += rxPeriod;
                    // The radio's clock runs on however busy this machine
                    // is: at the rate, a packet the thread sends late goes
                    // out late but keeps its place on the time line (the
                    // next ones follow at once). Paced by the audio, the
                    // host holds the pace: no burst after a hold.
                    if (c.pacing == Pacing::Audio && now - nextRx > 50 * rxPeriod)
                        nextRx = now;
                }
            }
        }
        // Transmit packets have a schedule of their own, one per 5.12 ms whatever the receive
        // rate.
        if (transmit) {
            if (nextTx == 0)
                nextTx = now;
            if (now >= nextTx) {
                sendPacket(typeTransmit, quint8(c.receivers), 0);
                nextTx += txPeriod;
            }
        }
        if (running && c.bandScopeIntervalMs > 0 && now >= m_nextBandScopeNs) {
            // Counted from now, so frames missed during a delay are not made up for.
            m_nextBandScopeNs = now + qint64(c.bandScopeIntervalMs) * 1000000;
            sendBandScopeFrame();
        }
        if (running && c.sensorIntervalMs > 0 && now >= m_nextSensorNs) {
            m_nextSensorNs = now + qint64(c.sensorIntervalMs) * 1000000;
            sendSensors();
        }

        // Wait for replies until the next packet is due.
        qint64 waitNs = 5000000;
        // The 5 ms ceiling bounds how long a start or quit can go unnoticed. An overdue packet
        // gives a wait of 0, so late packets follow at once, one set per turn.
        if (running && c.pacing == Pacing::Rate)
            waitNs = std::min(waitNs, std::max<qint64>(0, nextRx - nowNs()));
        if (running && c.pacing == Pacing::Replies)
            waitNs = std::min<qint64>(waitNs, 1000000);
        // While held, waking before both the packet time and the next probe would achieve nothing.
        if (running && c.pacing == Pacing::Audio) // a reply wakes the wait early
            waitNs = std::min(waitNs, std::max<qint64>(0, (held ? std::max(nextRx, lastProbe + probeNs) : nextRx) - nowNs()));
        if (transmit)
            waitNs = std::min(waitNs, std::max<qint64>(0, nextTx - nowNs()));
        pollfd p{m_fd, POLLIN, 0};
        timespec ts{time_t(waitNs / 1000000000), long(waitNs % 1000000000)};
        if (::ppoll(&p, 1, &ts, nullptr) <= 0)
            continue;
        // Empties the socket before the next turn, so a burst of replies is counted before pacing
        // decides again.
        for (;;) {
            const ssize_t n = ::recv(m_fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (n < 0)
                break;
            handleReply(buffer.data(), int(n), nowNs());
        }
    }
}

SimStream::Stats SimStream::stats() const
{
    QMutexLocker lock(&m_lock);
    Stats s = m_stats;
    // Adds the packets still waiting to those whose number came round again unanswered.
    s.outstanding += m_outstanding;
    return s;
}

SimStream::Latency SimStream::latency() const
{
    std::vector<double> v;
    {
        QMutexLocker lock(&m_lock);
        // Copied under the lock and sorted outside it, so that sorting up to two million values
        // does not stall the stream.
        v = m_latencyUs;
    }
    Latency l;
    l.count = v.size();
    if (v.empty())
        return l;
    std::sort(v.begin(), v.end());
    // Of 1000 sorted values these are numbers 500 and 990, counted from 0; with a single value,
    // all three results are that value.
    l.p50Us = v[v.size() / 2];
    l.p99Us = v[std::min(v.size() - 1, v.size() * 99 / 100)];
    l.maxUs = v.back();
    return l;
}

// Clears the sent records as well, so a reply still on its way counts as never sent. The sequence
// numbers go on from where they are, and clearing the latencies keeps their capacity, which is the
// recording limit.
void SimStream::resetStats()
{
    QMutexLocker lock(&m_lock);
    m_stats = Stats();
    m_audioBase[0] = m_audioBase[1] = 0;
    m_latencyUs.clear();
    m_problems.clear();
    m_outstanding = 0;
    for (Sent& s : m_rxSent)
        s = Sent();
    for (Sent& s : m_txSent)
        s = Sent();
}

QStringList SimStream::problems() const
{
    QMutexLocker lock(&m_lock);
    return m_problems;
}
