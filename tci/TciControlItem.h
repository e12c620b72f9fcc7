#pragma once

#include "TciParser.h"
#include "TciTrxState.h"

#include "zq_thread_safe_ptr.h"

#include <QList>
#include <QMetaObject>
#include <QObject>

#include <mutex>

class QWebSocket;

namespace Kestrova {

// One accepted TCI connection: its command table, its parser and its private
// state (the connection's own stream settings). Received text goes to the
// parser; every report, answer and notification of the commands leaves as
// one text message. Built and used on the server thread.
class TciControlItem : public QObject
{
    Q_OBJECT
public:
    // A client that leaves more than this unsent (it does not read) is cut.
    static constexpr qint64 MaxUnsentBytes = 16 * 1024 * 1024;

    // Takes ownership of socket; sends the status dump at once.
    TciControlItem(TciTrxState& state, QWebSocket* socket, QObject* parent = nullptr);
    ~TciControlItem() override;

    // Breaks every connection and closes the socket with code 1000; harmless
    // when repeated.
    void close();

    TciParser& parser();
    TciTrxState& privateState();

signals:
    // Every received text message, unchanged.
    void log(const QString& text);

public slots:
    void onDisconnected();
    void onSendMessage(const QString& message);

private:
    TciTrxState& m_trxState;
    TciTrxState m_privateState;
    zq::memory::safe_ptr<QWebSocket, std::mutex> m_socket;
    TciParser m_parser;
    QList<QMetaObject::Connection> m_connections;
    bool m_cut = false;
};

} // namespace Kestrova
