/*
 * Gives the process one object for discovery and for the currently chosen radio. A lookup runs a
 * complete new search through the SdrSearcher held here and picks from its result, so no list is
 * kept between calls.
 */
#include "dialogs/Kalyx2Searcher.h"

#include "dialogs/SdrSearcher.h"

#include <QHostInfo>
#include <QPointer>

Kalyx2Searcher* Kalyx2Searcher::instance()
{
    // The owner (the plug-in object) may delete it; a later call makes a new one.
    static QPointer<Kalyx2Searcher> searcher;
    if (!searcher)
        searcher = new Kalyx2Searcher;
    return searcher;
}

Kalyx2Searcher::Kalyx2Searcher(QObject* parent)
    : QObject(parent)
    , m_searcher(new SdrSearcher)
{
}

Kalyx2Searcher::~Kalyx2Searcher()
{
    // Created without a parent, so no other object frees it.
    delete m_searcher;
}

SdrSearcher* Kalyx2Searcher::searcher() const
{
    return m_searcher;
}

QList<TransceiverKalyx2> Kalyx2Searcher::search(quint16 port)
{
    return m_searcher->search(port);
}

TransceiverKalyx2 Kalyx2Searcher::searchCurrent(QString serialText, quint16 port)
{
    // The list is also empty when another search is still waiting, so an empty record does not
    // prove that the radio is absent.
    for (const TransceiverKalyx2& found : search(port)) {
        if (found.serial == serialText)
            return found;
    }
    return TransceiverKalyx2();
}

TransceiverKalyx2 Kalyx2Searcher::searchCurrent(QHostAddress address, quint16 port)
{
    for (const TransceiverKalyx2& found : search(port)) {
        if (found.address == address && found.port == port)
            return found;
    }
    TransceiverKalyx2 missing;
    missing.address = address;
    missing.port = port;
    return missing;
}

QStringList Kalyx2Searcher::localhostIP() const
{
    QStringList list;
    // Blocks until the name is resolved; a failed lookup has no addresses and gives an empty list.
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    for (const QHostAddress& address : info.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            list.append(address.toString());
    }
    return list;
}

void Kalyx2Searcher::setCurrentReceiver(TransceiverKalyx2 receiver)
{
    m_current = receiver;
}

TransceiverKalyx2 Kalyx2Searcher::currentReceiver() const
{
    return m_current;
}

void Kalyx2Searcher::setUpdate(TransceiverKalyx2 receiver)
{
    // Stored before the signal, which carries no record: a receiver of it can read the new one
    // through currentReceiver.
    m_current = receiver;
    emit update();
}
