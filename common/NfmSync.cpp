/*
 * Keeps one parameter record per receiver and generates the setter and getter of each field from
 * two macros. A setter stores the value before it emits, so a slot that calls the getter sees the
 * new value. A slot that sets the same value again ends at the comparison, which keeps two linked
 * controls from calling each other endlessly.
 */
#include "NfmSync.h"

#include <QCoreApplication>

NfmSync* NfmSync::INSTANCE = nullptr;

NfmSync* NfmSync::instance()
{
    // The application object becomes the parent and deletes this one, so it should exist before
    // the first call.
    if (!INSTANCE)
        INSTANCE = new NfmSync(QCoreApplication::instance());
    return INSTANCE;
}

NfmSync::NfmSync(QObject* parent)
    : QObject(parent)
    , m_params(channels)
{
}

NfmSync::~NfmSync()
{
    // Cleared only for the shared object; a later instance() call then builds a new one with
    // default records.
    if (INSTANCE == this)
        INSTANCE = nullptr;
}

bool NfmSync::valid(int receiver) const
{
    // With 10 records, 9 is accepted while 10 and -1 are not.
    return receiver >= 0 && receiver < static_cast<int>(m_params.size());
}

// Stores a changed value of one receiver's record and announces it.
#define NFM_SETTER(name, field, signal, Type)                                        \
    void NfmSync::name(int receiver, Type value)                                     \
    {                                                                                \
        if (!valid(receiver))                                                        \
            return;                                                                  \
        Param& p = m_params[static_cast<std::size_t>(receiver)];                     \
        if (p.field == value)                                                        \
            return;                                                                  \
        p.field = value;                                                             \
        emit signal(receiver, p.field);                                              \
    }

// The fallback answers for an invalid receiver and is not the field's default: burstToneFreq(10)
// gives 0, a fresh record 1750.
#define NFM_GETTER(name, field, Type, fallback)                                      \
    Type NfmSync::name(int receiver)                                                 \
    {                                                                                \
        return valid(receiver) ? m_params[static_cast<std::size_t>(receiver)].field : fallback; \
    }

// Values are stored without a range check. On a fresh record setRptrShift(3, -600) emits nothing,
// as -600 is already there; -7600 is stored and announced.
NFM_SETTER(setBurstTone, burstTone, burstToneChanged, bool)
NFM_GETTER(burstTone, burstTone, bool, false)
NFM_SETTER(setRptr, rptr, rptrChanged, bool)
NFM_GETTER(rptr, rptr, bool, false)
NFM_SETTER(setCtcss, ctcss, ctcssChanged, bool)
NFM_GETTER(ctcss, ctcss, bool, false)
NFM_SETTER(setCtcssMode, ctcssMode, ctcssModeChanged, NfmSync::CtcssTone)
NFM_GETTER(ctcssMode, ctcssMode, NfmSync::CtcssTone, RxTx)
NFM_SETTER(setBurstToneFreq, burstToneFreq, burstToneFreqChanged, int)
NFM_GETTER(burstToneFreq, burstToneFreq, int, 0)
NFM_SETTER(setBurstToneTimeout, burstToneTimeout, burstToneTimeoutChanged, int)
NFM_GETTER(burstToneTimeout, burstToneTimeout, int, 0)
NFM_SETTER(setRptrShift, rptrShift, rptrShiftChanged, int)
NFM_GETTER(rptrShift, rptrShift, int, 0)
NFM_SETTER(setCtcssRxId, ctcssRxId, ctcssRxIdChanged, int)
NFM_GETTER(ctcssRxId, ctcssRxId, int, 0)
NFM_SETTER(setCtcssTxId, ctcssTxId, ctcssTxIdChanged, int)
NFM_GETTER(ctcssTxId, ctcssTxId, int, 0)
NFM_SETTER(setCtcssLevel, ctcssLevel, ctcssLevelChanged, int)
NFM_GETTER(ctcssTxLevel, ctcssLevel, int, 0)
