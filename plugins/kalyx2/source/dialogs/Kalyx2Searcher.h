#pragma once

#include "dialogs/TransceiverKalyx2.h"

#include <QList>
#include <QObject>
#include <QStringList>

class SdrSearcher;

// The process-wide front of the discovery search; the plug-in object takes
// it into its ownership.
class Kalyx2Searcher : public QObject
{
    Q_OBJECT
public:
    static Kalyx2Searcher* instance();
    ~Kalyx2Searcher() override;

    QList<TransceiverKalyx2> search(quint16 port);

    // The first radio found with that serial text, else an empty record.
    TransceiverKalyx2 searchCurrent(QString serialText, quint16 port);
    // The first radio found with that address and port, else an unavailable
    // record with empty texts and the given address and port.
    TransceiverKalyx2 searchCurrent(QHostAddress address, quint16 port);
    // Every IPv4, non-loopback address of the local host name, as text.
    QStringList localhostIP() const;

    void setCurrentReceiver(TransceiverKalyx2 receiver);
    TransceiverKalyx2 currentReceiver() const;
    void setUpdate(TransceiverKalyx2 receiver);

    SdrSearcher* searcher() const;

signals:
    void update();

private:
    explicit Kalyx2Searcher(QObject* parent = nullptr);

    TransceiverKalyx2 m_current;
    SdrSearcher* m_searcher;
};
