// Simulated first-generation control panels as a program of their own, for
// the program (or a test that starts it) to reach over a local socket: start
// the program with TARVOS_PULTEX_SIM set to the same socket path.
//   sim_pultex --socket <path> [--panels <n>]
// The panels' paths are /sim/pultex/0 to /sim/pultex/<n - 1> (n is 1 by
// default). Prints on standard output
//   READY <socket path>            once it listens
//   OPEN <panel>                   when a panel is opened
//   CLOSED <panel>                 when the program closes it
//   WRITE <panel> <hex>            every LED report, as written
// Lines on standard input:
//   input <panel> <bits> [dial0 dial1 dial2 dial3]
//                                  one input report: the 24 input bits (keys
//                                  1-14 are bits 1-14, dial pushes 15-18,
//                                  PTT 19, dash 20, dot 21) and the turns
//   unplug <panel>                 prints "UNPLUGGED <panel>"
//   plug <panel>                   prints "PLUGGED <panel>"
//   stall                          the open panels read no more of what
//                                  the program writes (its writes then
//                                  stop once the socket is full); prints
//                                  "STALLED"
//   hang list|open                 list or open requests from now on get
//                                  no answer; prints "HUNG list|open"
//   quit
// Numbers may be decimal or 0x-prefixed hexadecimal.
#include "PultexHidSocket.h"
#include "SimPultex.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSocketNotifier>

#include <algorithm>
#include <cstdio>
#include <map>
#include <unistd.h>
#include <vector>

namespace {

using pultex_hid::frames::Frame;

void print(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string pathOf(int panel)
{
    return "/sim/pultex/" + std::to_string(panel);
}

class Server : public QObject
{
public:
    explicit Server(int panels) : m_plugged(std::size_t(panels), true) {}
    // The sockets go after the maps: their last signals find nobody.
    ~Server() override
    {
        for (const auto& [socket, panel] : m_panelOf)
            socket->disconnect(this);
    }

    bool listen(const QString& path)
    {
        QLocalServer::removeServer(path);
        if (!m_server.listen(path))
            return false;
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* s = m_server.nextPendingConnection()) {
                m_panelOf[s] = -1;
                m_buffers[s].clear();
                connect(s, &QLocalSocket::readyRead, this, [this, s] { read(s); });
                connect(s, &QLocalSocket::disconnected, this, [this, s] { drop(s); });
            }
        });
        return true;
    }

    void input(int panel, std::uint32_t bits, const std::int8_t dials[4])
    {
        const QByteArray report = SimPultex::inputReport(bits, dials[0], dials[1], dials[2], dials[3]);
        for (const auto& [socket, p] : m_panelOf) {
            if (p == panel)
                send(socket, 'R', report.toStdString());
        }
    }

    void unplug(int panel)
    {
        if (panel < 0 || panel >= int(m_plugged.size()))
            return;
        m_plugged[std::size_t(panel)] = false;
        std::vector<QLocalSocket*> gone;
        for (const auto& [socket, p] : m_panelOf) {
            if (p == panel)
                gone.push_back(socket);
        }
        for (QLocalSocket* s : gone) {
            m_panelOf[s] = -2;
            s->disconnectFromServer();
        }
        print("UNPLUGGED " + QByteArray::number(panel));
    }

    // Every opened panel stops reading: Qt's own buffer takes one byte, so
    // the rest stays in the socket.
    void stall()
    {
        m_stalled = true;
        for (const auto& [socket, p] : m_panelOf) {
            if (p >= 0)
                socket->setReadBufferSize(1);
        }
        print("STALLED");
    }

    void hang(char request)
    {
        m_hung.push_back(request);
        print(QByteArray("HUNG ") + (request == 'L' ? "list" : "open"));
    }

    void plug(int panel)
    {
        if (panel < 0 || panel >= int(m_plugged.size()))
            return;
        m_plugged[std::size_t(panel)] = true;
        print("PLUGGED " + QByteArray::number(panel));
    }

private:
    void send(QLocalSocket* s, char type, const std::string& payload)
    {
        const std::string bytes = pultex_hid::frames::encode(type, payload);
        s->write(bytes.data(), qint64(bytes.size()));
        s->flush();
    }

    void read(QLocalSocket* s)
    {
        if (m_stalled && m_panelOf[s] >= 0)
            return;
        std::string& buffer = m_buffers[s];
        const QByteArray got = s->readAll();
        buffer.append(got.constData(), std::size_t(got.size()));
        Frame f;
        for (;;) {
            const int r = pultex_hid::frames::take(buffer, f);
            if (r < 0) {
                s->disconnectFromServer();
                return;
            }
            if (r == 0)
                return;
            handle(s, f);
        }
    }

    void handle(QLocalSocket* s, const Frame& f)
    {
        int& panel = m_panelOf[s];
        if (std::find(m_hung.begin(), m_hung.end(), f.type) != m_hung.end())
            return; // the connection stays, unanswered
        switch (f.type) {
        case 'L': {
            std::string list;
            for (std::size_t i = 0; i < m_plugged.size(); ++i) {
                if (!m_plugged[i])
                    continue;
                const std::string path = pathOf(int(i));
                list.push_back(char(path.size()));
                list += path;
            }
            send(s, 'l', list);
            break;
        }
        case 'O': {
            int found = -1;
            for (std::size_t i = 0; i < m_plugged.size(); ++i) {
                if (m_plugged[i] && pathOf(int(i)) == f.payload)
                    found = int(i);
            }
            if (panel == -1 && found >= 0) {
                panel = found;
                print("OPEN " + QByteArray::number(found));
            }
            send(s, 'o', std::string(1, found >= 0 ? '\1' : '\0'));
            break;
        }
        case 'W':
            if (panel >= 0)
                print("WRITE " + QByteArray::number(panel) + ' '
                      + QByteArray::fromStdString(f.payload).toHex());
            break;
        default:
            break;
        }
    }

    void drop(QLocalSocket* s)
    {
        const int panel = m_panelOf[s];
        if (panel >= 0)
            print("CLOSED " + QByteArray::number(panel));
        m_panelOf.erase(s);
        m_buffers.erase(s);
        s->deleteLater();
    }

    QLocalServer m_server;
    std::vector<bool> m_plugged;
    // -1: not opened yet; -2: unplugged.
    std::map<QLocalSocket*, int> m_panelOf;
    std::map<QLocalSocket*, std::string> m_buffers;
    bool m_stalled = false;
    std::vector<char> m_hung;
};

long number(const QByteArray& text, bool* ok)
{
    return text.toLong(ok, 0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"socket", "The local socket to listen on.", "path"});
    parser.addOption({"panels", "How many panels are attached.", "count", "1"});
    parser.process(app);
    const QString socket = parser.value("socket");
    bool ok = false;
    const int panels = parser.value("panels").toInt(&ok);
    if (socket.isEmpty() || !ok || panels < 0 || panels > 16) {
        std::fprintf(stderr, "sim_pultex: --socket <path> and --panels 0 to 16 are needed\n");
        return 2;
    }
    Server server(panels);
    if (!server.listen(socket)) {
        std::fprintf(stderr, "sim_pultex: cannot listen on %s\n", qPrintable(socket));
        return 2;
    }

    QByteArray pending;
    QSocketNotifier in(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&in, &QSocketNotifier::activated, &app, [&] {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof(chunk));
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(chunk, int(n));
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> words = pending.left(end).simplified().split(' ');
            pending.remove(0, end + 1);
            const QByteArray& verb = words.value(0);
            bool good = true;
            const int panel = int(number(words.value(1), &good));
            if (verb == "quit") {
                app.quit();
            } else if (verb == "input" && good && words.size() >= 3) {
                bool bitsOk = false;
                const auto bits = std::uint32_t(number(words.at(2), &bitsOk));
                std::int8_t dials[4] = {0, 0, 0, 0};
                for (int d = 0; d < 4 && 3 + d < words.size(); ++d)
                    dials[d] = std::int8_t(number(words.at(3 + d), &good));
                if (bitsOk && good)
                    server.input(panel, bits, dials);
                else
                    print("ERROR " + words.join(' '));
            } else if (verb == "unplug" && good) {
                server.unplug(panel);
            } else if (verb == "plug" && good) {
                server.plug(panel);
            } else if (verb == "stall") {
                server.stall();
            } else if (verb == "hang" && (words.value(1) == "list" || words.value(1) == "open")) {
                server.hang(words.value(1) == "list" ? 'L' : 'O');
            } else if (!verb.isEmpty()) {
                print("ERROR " + words.join(' '));
            }
        }
    });
    print("READY " + socket.toUtf8());
    return app.exec();
}
