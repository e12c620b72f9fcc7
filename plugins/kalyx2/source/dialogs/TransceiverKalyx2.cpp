/*
 * Compares records field by field and makes the type known to Qt.
 */
#include "dialogs/TransceiverKalyx2.h"

bool TransceiverKalyx2::operator==(const TransceiverKalyx2& other) const
{
    return available == other.available && name == other.name && serial == other.serial
        && address == other.address && port == other.port;
}

void registerTransceiverKalyx2MetaType()
{
    // The static initialiser registers on the first call; later calls do nothing.
    static const int id = qRegisterMetaType<TransceiverKalyx2>("TransceiverKalyx2");
    Q_UNUSED(id)
}
