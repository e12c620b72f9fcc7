#pragma once

#include "eSyncDatagram.h"

#include <QByteArray>
#include <QList>

// Cuts what the service sends into its 53-byte records. TCP may split a
// record over several reads or join several in one, so the bytes of an
// unfinished record wait here for the rest. A whole record without the
// marker means the stream is out of step: everything buffered is dropped,
// and reading goes on with the bytes that come next. Records of a kind
// other than state and "resend all" are skipped. The owner serialises.
class SyncReader
{
public:
    static constexpr int RecordSize = int(sizeof(eSyncDatagram));

    // The whole records that `bytes` completes, in order.
    QList<eSyncDatagram> append(const QByteArray& bytes);
    // Bytes of an unfinished record (fewer than 53).
    int buffered() const { return m_buffer.size(); }
    void clear() { m_buffer.clear(); }

private:
    QByteArray m_buffer;
};
