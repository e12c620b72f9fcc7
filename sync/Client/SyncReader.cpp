/*
 * Joins each read to the bytes kept before, copies whole records from the front and keeps the
 * remainder for the next call.
 */
#include "SyncReader.h"

#include <cstring>

QList<eSyncDatagram> SyncReader::append(const QByteArray& bytes)
{
    QList<eSyncDatagram> records;
    m_buffer.append(bytes);
    int at = 0;
    while (m_buffer.size() - at >= RecordSize) {
        eSyncDatagram record;
        std::memcpy(static_cast<void*>(&record), m_buffer.constData() + at, RecordSize);
        if (record.marker != eSyncDatagram::Marker) {
            // Records cut before this one are still returned to the caller.
            m_buffer.clear();
            return records;
        }
        at += RecordSize;
        if (record.kind == eSyncDatagram::State || record.kind == eSyncDatagram::ResendAll)
            records.append(record);
    }
    m_buffer.remove(0, at);
    return records;
}
