#pragma once

#include <QByteArray>
#include <QLocalSocket>
#include <QObject>

#include <memory>

class Parser;
class QTimer;

// The link to the TZ5 model's utility program, which switches its three
// audio paths (SDR sound, PC sound, speaker). A local-socket client of the
// server "TZ5Utility": it tries to connect at once and again 2 s after every
// failed attempt or lost connection, for as long as it exists; each change
// of a path made here is sent once (a repeated state sends nothing, and
// nothing is queued while unconnected); the program's reports come back as
// signals. GUI thread only.
class TZ5UtilityClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int kRetryMs = 2000;
    static const char* const kServerName;

    explicit TZ5UtilityClient(QObject* parent = nullptr);
    ~TZ5UtilityClient() override;

    QLocalSocket* socket() const { return m_socket; }
    Parser* parser() const { return m_parser.get(); }

signals:
    void soundSDR(bool state);
    void soundPC(bool state);
    void speaker(bool state);
    // True when the socket has become connected, false on every other
    // change of its state.
    void connect(bool state);

public slots:
    void write(QByteArray data);
    void setSoundSDR(bool state);
    void setSoundPC(bool state);
    void setSpeaker(bool state);

private slots:
    void readyRead();
    void connect();
    void stateChanged(QLocalSocket::LocalSocketState socketState);

private:
    bool m_soundSdr = false;
    bool m_soundPc = false;
    bool m_speaker = false;
    QLocalSocket* m_socket = nullptr;
    std::unique_ptr<Parser> m_parser;
    bool m_closing = false;
};
