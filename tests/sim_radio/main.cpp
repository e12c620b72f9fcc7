// The simulated transceiver as a program of its own: for trying the plug-in
// without hardware, and for tests that run the radio as a separate host.
// Every received datagram is printed as one line on standard output:
//   REQ <time us> <sender>:<port> <size> discovery|target=<t> cmd=0x<c> len=<n> arg=<a> status=<s> payload=<hex> [freq=<f>]
// (freq: the frequency of a receive (0x08) or transmit (0x09) frequency
// command in 0.1 Hz, as sent: 32 bits for 0x08, 64 bits for 0x09)
// (the payload: the bytes after the 18-byte header, as far as its length says)
// and a band-scope command also as
//   BANDSCOPE enable=<0|1> decimation=<d> centre=<Hz>
// and a keyer command (0x23, the way the program keys CW on this radio) also
// as the state of its key-down bit (bit 3), and while its paddle bits (dash
// bit 0, dot bit 1) are or were just set, as those:
//   KEY <time us> <0|1>
//   PADDLE <time us> <dash 0|1> <dot 0|1>
// (the time on the REQ line's clock, but the kernel's arrival time of the
// datagram where it tells one: the key's timing as it was on the wire,
// whenever this radio's thread got round to reading it).
// Lines on standard input change its behaviour while it runs:
//   drop <target|-1> <cmd|-1> <count|-1>       drop replies
//   delay <target|-1> <cmd|-1> <ms>            delay replies
//   wrongsender <target|-1> <cmd|-1> <count|-1> answer from the wrong address
//   version <major> <minor>                    firmware version of the information block
//   clear                                      forget all faults
//   transmit on|off                            stream side: send transmit requests or not
//   buttons <word>                             stream side: one button packet
//   pause <ms>                                 stream side: sends nothing for that long, then
//                                              goes on; prints "PAUSE <ms>" when it begins
//   stats                                      stream side: prints a STREAM line of counts (the
//                                              replies, and those that carried audio or IQ: Full;
//                                              txLoud: transmit IQ that was not all zero) and
//                                              whether the radio is keyed (transmit=0|1)
//   lose <ms>                                  every command datagram is lost for that long
//   blackhole <ms>                             nothing passes either way for that long: commands
//                                              are lost, the stream pauses, the radio stays keyed
//   enddown <ms>                               with --link: the radio's own interface down for
//                                              that long (it keeps its state); prints "ENDDOWN
//                                              <ms>" (or "ENDDOWN failed"), and "ENDUP" once it
//                                              is up again
//   tone <level> <noise>                       stream side: the receive tone's level and the
//                                              noise's RMS from now on (0..1 of full scale; the
//                                              microphone's tone keeps its level); prints
//                                              "TONE <level> <noise>"
//   capture <rx.wav|-> <tx.wav|->              stream side: captures the receive audio and the
//                                              transmit IQ of the replies ("-": not that one) as
//                                              24-bit WAVE files; prints "CAPTURE on" or
//                                              "CAPTURE failed"
//   capture off                                ends the captures; prints "CAPTURE off" once the
//                                              files are complete
//   quit
// With --stream the radio also streams on port + 1 after its start command
// (to the sender of that command), sends transmit requests while its
// transmit command (0x06) says so, and checks every reply it gets.
// With --band FILE the stream carries that band (see SimBand and
// band/default.band) instead of the tone: each receiver hears what lies
// around the frequency its 0x08 command set, and band-scope frames carry the
// band around the 0x22 command's centre. A bad band file is refused with its
// line number and reason, and the program ends with status 2.
// With --link the radio becomes a host of its own: a new network namespace
// joined to the caller's by a tap pair (see nettest::TapLink), and the
// --link-* options impair what the radio sends over it (loss, duplication,
// delay with its jitter keeping the order, reordering; see
// nettest::LinkImpairment). --clock-scale runs the stream's sample clock
// that much fast (above 1) or slow against this host's.
#include "NetTestTools.h"
#include "SimRadio.h"
#include "SimStream.h"

#include <cstdlib>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QTextStream>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

// " freq=<0.1 Hz>" for the two frequency commands; empty for the others and
// for a payload too short to hold one.
QByteArray frequencyField(const SimRadio::Request& r)
{
    const QByteArray payload = r.datagram.mid(18, r.payloadLength);
    const auto* bytes = reinterpret_cast<const uchar*>(payload.constData());
    if (r.command == 0x08 && payload.size() >= 4)
        return " freq=" + QByteArray::number(qFromLittleEndian<quint32>(bytes));
    if (r.command == 0x09 && payload.size() >= 8)
        return " freq=" + QByteArray::number(qFromLittleEndian<quint64>(bytes));
    return {};
}

void printRequest(const SimRadio::Request& r)
{
    // The kernel's arrival time where it told one, as the KEY lines give.
    QByteArray line = "REQ " + QByteArray::number(r.arrivedUs != 0 ? r.arrivedUs : r.timeUs) + ' ' + r.sender.toString().toLatin1() + ':'
        + QByteArray::number(r.senderPort) + ' ' + QByteArray::number(r.datagram.size());
    if (r.discovery)
        line += " discovery";
    else if (r.hasHeader)
        line += " target=" + QByteArray::number(r.target) + " cmd=0x" + QByteArray::number(r.command, 16)
            + " len=" + QByteArray::number(r.payloadLength) + " arg=" + QByteArray::number(r.argument)
            + " status=" + QByteArray::number(r.status)
            + " payload=" + r.datagram.mid(18, r.payloadLength).toHex() + frequencyField(r);
    line += '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}

void printBandScope(const SimRadio::Request& r)
{
    const auto b = SimRadio::bandScopeOf(r);
    if (!b)
        return;
    std::printf("BANDSCOPE enable=%d decimation=%d centre=%llu\n", b->enable ? 1 : 0, b->decimation,
                static_cast<unsigned long long>(b->centreHz));
    std::fflush(stdout);
}

// The keyer word of a 0x23 command as KEY (and PADDLE) lines.
void printKeyer(const SimRadio::Request& r)
{
    static bool paddles = false;
    if (r.boot || !r.hasHeader || r.target != 1 || r.command != 0x23 || r.payloadLength < 4 || r.datagram.size() < 22)
        return;
    const quint32 word = qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(r.datagram.constData()) + 18);
    const long long at = static_cast<long long>(r.arrivedUs != 0 ? r.arrivedUs : r.timeUs);
    std::printf("KEY %lld %d\n", at, (word >> 3) & 1 ? 1 : 0);
    const bool now = (word & 3u) != 0;
    if (now || paddles)
        std::printf("PADDLE %lld %d %d\n", at, word & 1u ? 1 : 0, word & 2u ? 1 : 0);
    paddles = now;
    std::fflush(stdout);
}

void command(SimRadio& radio, SimStream* stream, nettest::TapLink* link, const QByteArray& text)
{
    const QList<QByteArray> w = text.simplified().split(' ');
    const auto num = [&w](int i) { return i < w.size() ? w.at(i).toInt(nullptr, 0) : -1; };
    SimRadio::Fault f;
    f.target = num(1);
    f.command = num(2);
    if (w.value(0) == "drop") {
        f.kind = SimRadio::Fault::Drop;
        f.count = num(3);
        radio.addFault(f);
    } else if (w.value(0) == "delay") {
        f.kind = SimRadio::Fault::Delay;
        f.delayMs = num(3);
        radio.addFault(f);
    } else if (w.value(0) == "wrongsender") {
        f.kind = SimRadio::Fault::WrongSender;
        f.count = num(3);
        radio.addFault(f);
    } else if (w.value(0) == "version") {
        radio.setVersion(static_cast<quint16>(num(1)), static_cast<quint16>(num(2)));
    } else if (w.value(0) == "clear") {
        radio.clearFaults();
    } else if (stream && w.value(0) == "transmit") {
        stream->setTransmit(w.value(1) == "on");
    } else if (stream && w.value(0) == "buttons") {
        stream->sendButtons(static_cast<quint32>(w.value(1).toUInt(nullptr, 0)));
    } else if (stream && w.value(0) == "sensor" && w.size() >= 5) {
        // sensor TEMPERATURE RMS SWR PEAK (nan and inf are taken)
        const auto f = [&w](int i) { return std::strtof(w.value(i).constData(), nullptr); };
        stream->setSensorValues(f(1), f(2), f(3), f(4));
        std::printf("SENSOR %s %s %s %s\n", w.value(1).constData(), w.value(2).constData(), w.value(3).constData(),
                    w.value(4).constData());
        std::fflush(stdout);
    } else if (stream && w.value(0) == "forge" && w.value(1) == "buttons") {
        const bool sent = stream->forgeButtons(static_cast<quint32>(w.value(2).toUInt(nullptr, 0)));
        std::printf("FORGED buttons %s\n", sent ? "sent" : "failed");
        std::fflush(stdout);
    } else if (stream && w.value(0) == "forge" && w.value(1) == "receive") {
        // forge receive PER_SECOND MS
        const bool started = stream->forgeReceive(num(2), num(3));
        std::printf("FORGED receive %s\n", started ? "started" : "failed");
        std::fflush(stdout);
    } else if (stream && w.value(0) == "pause") {
        const int ms = std::max(0, num(1));
        stream->pause(ms);
        std::printf("PAUSE %d\n", ms);
        std::fflush(stdout);
    } else if (stream && w.value(0) == "stats") {
        const SimStream::Stats st = stream->stats();
        std::printf("STREAM rxSent=%llu rxAnswered=%llu txSent=%llu txAnswered=%llu problems=%llu rxFull=%llu "
                    "txFull=%llu txLoud=%llu transmit=%d\n",
                    static_cast<unsigned long long>(st.rxSent), static_cast<unsigned long long>(st.rxAnswered),
                    static_cast<unsigned long long>(st.txSent), static_cast<unsigned long long>(st.txAnswered),
                    static_cast<unsigned long long>(st.badLength + st.badHeader + st.unknownSequence
                                                    + st.repeatedReply + st.badContent + st.otherType),
                    static_cast<unsigned long long>(st.rxFull), static_cast<unsigned long long>(st.txFull),
                    static_cast<unsigned long long>(st.txLoud), stream->transmitting() ? 1 : 0);
        std::fflush(stdout);
    } else if (stream && w.value(0) == "tone" && w.size() >= 3) {
        const double tone = std::clamp(w.value(1).toDouble(), 0.0, 1.0);
        const double noise = std::clamp(w.value(2).toDouble(), 0.0, 1.0);
        stream->setReceiveLevels(tone, noise);
        std::printf("TONE %g %g\n", tone, noise);
        std::fflush(stdout);
    } else if (stream && w.value(0) == "capture") {
        if (w.value(1) == "off") {
            stream->stopCapture();
            std::printf("CAPTURE off\n");
        } else {
            const auto path = [&w](int i) {
                return w.value(i) == "-" ? QString() : QString::fromLocal8Bit(w.value(i));
            };
            const bool on = (!path(1).isEmpty() || !path(2).isEmpty()) && stream->startCapture(path(1), path(2));
            std::printf(on ? "CAPTURE on\n" : "CAPTURE failed\n");
        }
        std::fflush(stdout);
    } else if (w.value(0) == "lose") {
        // lose MS: every command datagram is lost for MS (the stream flows)
        const int ms = std::max(0, num(1));
        radio.loseFor(ms);
        std::printf("LOSE %d\n", ms);
        std::fflush(stdout);
    } else if (w.value(0) == "blackhole") {
        // blackhole MS: nothing passes either way for MS, the radio keeps
        // its state (a keyed radio stays keyed)
        const int ms = std::max(0, num(1));
        radio.loseFor(ms);
        if (stream)
            stream->pause(ms);
        std::printf("BLACKHOLE %d\n", ms);
        std::fflush(stdout);
    } else if (w.value(0) == "enddown") {
        const int ms = std::max(0, num(1));
        if (!link || !link->setFarUp(false)) {
            std::printf("ENDDOWN failed\n");
        } else {
            std::printf("ENDDOWN %d\n", ms);
            QTimer::singleShot(ms, [link] {
                std::printf(link->setFarUp(true) ? "ENDUP\n" : "ENDUP failed\n");
                std::fflush(stdout);
            });
        }
        std::fflush(stdout);
    } else if (w.value(0) == "quit") {
        QCoreApplication::quit();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Simulated network transceiver");
    parser.addHelpOption();
    const QCommandLineOption address("address", "Command socket address.", "ip", "127.0.0.2");
    const QCommandLineOption port("port", "Command port.", "port", "50001");
    const QCommandLineOption discovery("discovery-address", "Address that receives discovery broadcasts.", "ip");
    const QCommandLineOption reported("reported-address", "Address given in the discovery reply.", "ip");
    const QCommandLineOption wrong("wrong-address", "Source address of wrong-sender replies.", "ip", "127.0.0.3");
    const QCommandLineOption serial("serial", "Serial number.", "n", "345");
    const QCommandLineOption model("model", "Model number (hexadecimal).", "hex", "12");
    const QCommandLineOption version("version", "Firmware version major.minor.", "v", "72.8");
    const QCommandLineOption bootRev("boot-revision", "Boot-loader revision.", "n", "5");
    const QCommandLineOption boot("boot", "Start in the boot loader.");
    const QCommandLineOption keyFile("key-file", "Boot-loader round keys (44 hexadecimal words).", "path");
    const QCommandLineOption busy("busy", "Report the radio as in use.");
    const QCommandLineOption link("link", "Own host behind a tap pair: hostIf,hostCidr,farIf,farCidr[,farCidr].",
                                  "list");
    const QCommandLineOption stream("stream", "Stream on port + 1 after the start command.");
    const QCommandLineOption toneOffset("tone-offset", "Receive tone offset, Hz.", "hz", "1000");
    const QCommandLineOption toneLevel("tone-level", "Receive tone level, 0..1.", "level", "0.5");
    const QCommandLineOption noiseLevel("noise-level", "Receive noise RMS, 0..1.", "level", "0.001");
    const QCommandLineOption bandScopeMs("bandscope-ms", "Band-scope frame interval, ms (0: none).", "ms", "0");
    const QCommandLineOption sensorMs("sensor-ms", "Sensor packet interval, ms (0: none).", "ms", "0");
    const QCommandLineOption bandFile("band", "Stations and noise the receivers hear (a band file).", "file");
    const QCommandLineOption clockScale("clock-scale", "The stream's sample clock against this host's.", "factor",
                                        "1");
    const QCommandLineOption linkLoss("link-loss", "Frames from the radio lost over the link, %.", "percent", "0");
    const QCommandLineOption linkDuplicate("link-duplicate", "Frames from the radio sent twice, %.", "percent", "0");
    const QCommandLineOption linkDelay("link-delay", "Delay of the frames from the radio, ms.", "ms", "0");
    const QCommandLineOption linkJitter("link-jitter", "Random delay on top, 0 .. ms, order kept.", "ms", "0");
    const QCommandLineOption linkReorder("link-reorder", "Frames from the radio held back behind later ones, %.",
                                         "percent", "0");
    const QCommandLineOption linkReorderHold("link-reorder-hold", "How long a reordered frame is held, ms.", "ms",
                                             "12");
    const QCommandLineOption linkSeed("link-seed", "Seed of the link's chances.", "n", "1");
    parser.addOptions({address, port, discovery, reported, wrong, serial, model, version, bootRev, boot, keyFile, busy,
                       link, stream, toneOffset, toneLevel, noiseLevel, bandScopeMs, sensorMs, bandFile, clockScale,
                       linkLoss, linkDuplicate, linkDelay, linkJitter, linkReorder, linkReorderHold, linkSeed});
    parser.process(app);

    // Every number option is checked before anything starts.
    const auto number = [&parser](const QCommandLineOption& o, double low, double high, double* value) {
        bool ok = false;
        *value = parser.value(o).toDouble(&ok);
        if (ok && *value >= low && *value <= high)
            return true;
        std::fprintf(stderr, "sim_radio: --%s needs a number from %g to %g, not \"%s\"\n",
                     qPrintable(o.names().first()), low, high, qPrintable(parser.value(o)));
        return false;
    };
    double scale = 1.0, seed = 1.0;
    nettest::LinkImpairment impairment;
    if (!number(clockScale, 0.5, 2.0, &scale) || !number(linkLoss, 0, 100, &impairment.lossPercent)
        || !number(linkDuplicate, 0, 100, &impairment.duplicatePercent)
        || !number(linkDelay, 0, 10000, &impairment.delayMs) || !number(linkJitter, 0, 10000, &impairment.jitterMs)
        || !number(linkReorder, 0, 100, &impairment.reorderPercent)
        || !number(linkReorderHold, 0, 10000, &impairment.reorderHoldMs) || !number(linkSeed, 0, 4294967295.0, &seed))
        return 2;
    impairment.seed = static_cast<std::uint32_t>(seed);
    if (!impairment.none() && !parser.isSet(link)) {
        std::fprintf(stderr, "sim_radio: the --link-* options need --link\n");
        return 2;
    }

    SimRadio::Config c;
    c.address = QHostAddress(parser.value(address));
    c.port = static_cast<quint16>(parser.value(port).toUInt());
    if (parser.isSet(discovery))
        c.discoveryAddress = QHostAddress(parser.value(discovery));
    if (parser.isSet(reported))
        c.reportedAddress = QHostAddress(parser.value(reported));
    c.wrongAddress = QHostAddress(parser.value(wrong));
    c.serial = parser.value(serial).toUInt();
    c.model = static_cast<quint16>(parser.value(model).toUInt(nullptr, 16));
    const QStringList v = parser.value(version).split('.');
    c.versionMajor = static_cast<quint16>(v.value(0).toUInt());
    c.versionMinor = static_cast<quint16>(v.value(1).toUInt());
    c.bootRevision = static_cast<quint16>(parser.value(bootRev).toUInt());
    c.startInBoot = parser.isSet(boot);
    c.discoveryBusy = parser.isSet(busy);
    if (parser.isSet(keyFile)) {
        c.keys = simrc6::readKeyFile(parser.value(keyFile));
        if (!c.keys) {
            std::fprintf(stderr, "sim_radio: cannot read key file\n");
            return 2;
        }
    }

    std::shared_ptr<const SimBand> band;
    if (parser.isSet(bandFile)) {
        QString error;
        band = SimBand::load(parser.value(bandFile), &error);
        if (!band) {
            std::fprintf(stderr, "sim_radio: %s\n", qPrintable(error));
            return 2;
        }
    }

    std::unique_ptr<nettest::TapLink> tapLink;
    if (parser.isSet(link)) {
        const QStringList l = parser.value(link).split(',');
        if (l.size() < 4) {
            std::fprintf(stderr, "sim_radio: --link needs hostIf,hostCidr,farIf,farCidr\n");
            return 2;
        }
        tapLink = std::make_unique<nettest::TapLink>(l.at(0), l.at(1), l.at(2), l.mid(3));
        tapLink->setImpairment(impairment);
        if (!tapLink->enterNewNamespace()) {
            std::fprintf(stderr, "sim_radio: %s\n", qPrintable(tapLink->error()));
            return 1;
        }
    }

    SimRadio radio(c);
    QObject::connect(&radio, &SimRadio::requestLogged, &printRequest);
    QObject::connect(&radio, &SimRadio::requestLogged, &printBandScope);
    QObject::connect(&radio, &SimRadio::requestLogged, &printKeyer);
    if (!radio.startListening()) {
        std::fprintf(stderr, "sim_radio: cannot bind its sockets\n");
        return 1;
    }
    std::unique_ptr<SimStream> streamSide;
    if (parser.isSet(stream)) {
        SimStream::Config sc;
        sc.address = c.address;
        sc.port = static_cast<quint16>(c.port + 1);
        sc.toneOffsetHz = parser.value(toneOffset).toDouble();
        sc.toneLevel = parser.value(toneLevel).toDouble();
        sc.noiseLevel = parser.value(noiseLevel).toDouble();
        sc.bandScopeIntervalMs = parser.value(bandScopeMs).toInt();
        sc.sensorIntervalMs = parser.value(sensorMs).toInt();
        sc.band = band;
        sc.clockScale = scale;
        streamSide = std::make_unique<SimStream>(sc);
        if (!streamSide->bind()) {
            std::fprintf(stderr, "sim_radio: cannot bind the stream socket\n");
            return 1;
        }
        QObject::connect(&radio, &SimRadio::streamCommand, streamSide.get(), &SimStream::onRadioStream,
                         Qt::DirectConnection);
        // The band follows the receivers' and the band scope's tuning.
        SimStream* to = streamSide.get();
        QObject::connect(&radio, &SimRadio::requestLogged, to, [to](const SimRadio::Request& r) {
            if (r.boot || !r.hasHeader || r.target != 1)
                return;
            const auto* payload = reinterpret_cast<const uchar*>(r.datagram.constData()) + 18;
            if (r.command == 0x08 && r.payloadLength >= 4 && r.datagram.size() >= 22)
                to->setReceiverFrequency(int(r.argument), qFromLittleEndian<quint32>(payload) / 10.0);
            if (const auto b = SimRadio::bandScopeOf(r))
                to->setBandScope(double(b->centreHz), b->decimation);
        }, Qt::DirectConnection);
        // As the radio does: transmit requests from the transmit command on.
        QObject::connect(&radio, &SimRadio::transmitCommand, streamSide.get(), &SimStream::setTransmit,
                         Qt::DirectConnection);
    }
    std::printf("READY %u\n", c.port);
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    SimStream* streamPtr = streamSide.get();
    nettest::TapLink* linkPtr = tapLink.get();
    QObject::connect(&input, &QSocketNotifier::activated, [&radio, &input, streamPtr, linkPtr] {
        char buffer[512];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false); // standard input closed: keep running
            return;
        }
        static QByteArray pending;
        pending.append(buffer, static_cast<int>(n));
        int nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            command(radio, streamPtr, linkPtr, pending.left(nl));
            pending.remove(0, nl + 1);
        }
    });
    return app.exec();
}
