/*
 * Keeps the per-transceiver state that callers set and read, and links it to the TCI state, the
 * key service, the mixer and the test stand. Frequency and transmit calls pass straight through to
 * the shared state and are read back from it, while filter edges and S-meter readings sit in two
 * stores here with one entry per transceiver. The constructor wires the signals that carry changes
 * back. The stores follow the transceiver count, so setTranceivers() builds them anew and their
 * sizes serve as the index limits.
 */
#include "Manager.h"

#include "HidControl.h"
#include "KeyControl.h"
#include "MixerControl.h"
#include "Stend.h"
#include "SyncControl.h"
#include "TciManager.h"
#include "TciTrxState.h"

#include <cmath>
#include <limits>

namespace {

// Whether a frequency or level can be truncated to a whole number of type T
// without leaving T's range; a NaN or an infinity cannot.
template <typename T>
bool fitsWhole(double value)
{
    // The value is truncated before the comparison, so for a 32-bit int 2147483647.9 still fits
    // (it becomes 2147483647) and 2147483648.0 does not. The upper bound is written as the negated
    // minimum because that is a power of two, which a double holds exactly; the maximum of a
    // 64-bit type would be rounded up to a value outside the range. T has to be a signed type for
    // this.
    return std::isfinite(value)
        && std::trunc(value) >= double(std::numeric_limits<T>::min())
        && std::trunc(value) < -double(std::numeric_limits<T>::min());
}

} // namespace

// Builds the hub for the initial transceiver count. The stand is given the HID link, so the link
// is created first, and m_tci has to be set before the connections that use it.
Manager::Manager(QObject* parent)
    : DeviceManagerAbstract(parent)
{
    m_hid = new HidControl(nullptr);
    m_stend = new Stend(m_hid);

    // one transceiver with the values of a new entry
    buildStores();
    m_filter = QVector<BandFilter>(int(m_tranceivers));
    m_sMeter = QVector<QVector<double>>(int(m_tranceivers), QVector<double>(2, 0.0));

    // The shared state belongs to TciManager; the destructor leaves it alone.
    m_tci = &TciManager::instance().trxState();

    // Direct connections run the preamplifier bridges inside the emitting call, so the value has
    // gone across and its echo has come back before the emitter continues.
    connect(m_tci, &Kestrova::TciTrxState::preampChanged, this, &Manager::preampFromTci,
            Qt::DirectConnection);
    connect(this, &DeviceManagerAbstract::preampChanged, this, &Manager::preampIndexToTci,
            Qt::DirectConnection);
    connect(this, &DeviceManagerAbstract::preampValueChanged, this, &Manager::preampValueToTci,
            Qt::DirectConnection);
    // A frequency or transmit change that the shared state signals on another
    // thread reaches the hub's subscribers queued on the hub's thread.
    connect(m_tci, &Kestrova::TciTrxState::vfoChanged, this, &DeviceManagerAbstract::vfoChanged);
    connect(m_tci, &Kestrova::TciTrxState::trxChanged, this, &DeviceManagerAbstract::moxChanged);
}

Manager::~Manager()
{
    // The stand goes before the link it was built on. Neither has a parent object that would
    // delete it.
    delete m_stend;
    delete m_hid;
}

void Manager::setMixerControl(MixerControl* mixer)
{
    // The pointer is borrowed, and null is allowed: setMixerMode() then does nothing.
    m_mixerControl = mixer;
}

// ------------------------------------------------------------ test stand

void Manager::onRemoteDeviceChanged(bool state)
{
    emit remoteDeviceChanged(state);
}

QStringList Manager::devices()
{
    // Asks the HID link anew on each call and signals only a list that differs from the last one.
    // The new list is stored before the signal, so a slot that calls devices() again finds it
    // equal and starts no endless round.
    const QStringList found = m_hid->devices();
    if (found != m_standDevices) {
        m_standDevices = found;
        emit deviceChanged();
    }
    return found;
}

bool Manager::hidOpen(bool open, uint index)
{
    return m_hid->hidOpen(open, index);
}

StendAbstract* Manager::stand()
{
    return m_stend;
}

// ------------------------------------------------------- service pointers

void Manager::setMixerMode(int index)
{
    if (m_mixerControl)
        m_mixerControl->setMode(MixerControl::MixerMode(index));
}

void Manager::setKeyControl(KeyControl* key)
{
    // A key service that arrives late is brought up to date at once with the RIT and XIT switches
    // of each transceiver; later changes reach it through passRitToKeys() and passXitToKeys().
    // Null detaches the service.
    m_keyControl = key;
    if (!m_keyControl)
        return;
    for (uint i = 0; i < m_tranceivers; ++i) {
        m_keyControl->setRit(i, rit(i));
        m_keyControl->setXit(i, xit(i));
    }
}

KeyControl* Manager::getKeyControl()
{
    return m_keyControl;
}

void Manager::setKnobControl(KnobControl* p)
{
    m_knobControl = p;
}

KnobControl* Manager::getKnobControl()
{
    return m_knobControl;
}

// ----------------------------------------------------------- capabilities

void Manager::setTranceivers(uint value)
{
    // Changing the count discards what was held: both vectors are replaced, not resized, so filter
    // edges and meter readings start over for the remaining transceivers too. The active count is
    // only lowered: with 2 active, a new count of 1 makes it 1, while a new count of 4 leaves it
    // at 2.
    m_tranceivers = value;
    if (m_activeTranceivers > value)
        m_activeTranceivers = value;
    rebuildStoresForTranceivers();
    m_filter = QVector<BandFilter>(int(value));
    m_sMeter = QVector<QVector<double>>(int(value), QVector<double>(2, 0.0));
}

uint Manager::tranceivers()
{
    return m_tranceivers;
}

void Manager::setBands(uint value)
{
    m_bands = value;
    rebuildStoresForBands();
}

uint Manager::bands()
{
    return m_bands;
}

void Manager::setSampleRateList(QList<double> list)
{
    m_sampleRateList = list;
}

double Manager::sampleRateValue(uint index)
{
    // An empty list takes this way out for each index, since 0 >= 0 holds.
    if (index >= uint(m_sampleRateList.size()))
        return 0.0;
    return m_sampleRateList[int(index)];
}

void Manager::setExtCtrlBitCount(uint value)
{
    m_extCtrlBitCount = value;
    rebuildStoresForBitCount();
}

uint Manager::extCtrlBitCount()
{
    return m_extCtrlBitCount;
}

uint Manager::modes()
{
    return 12;
}

void Manager::setMicCount(uint value)
{
    m_micCount = value;
    // A microphone choice that the new count no longer covers falls back to 0: with a count of 2,
    // a held 2 becomes 0 and a held 1 stays.
    for (uint i = 0; i < m_tranceivers; ++i) {
        if (micId(i) >= value)
            setMicId(i, 0);
    }
}

uint Manager::micCount()
{
    return m_micCount;
}

// ------------------------------------------------------ filter, VFO, MOX

void Manager::setFilter(uint tranceiver, double low, double high)
{
    if (tranceiver >= uint(m_filter.size()))
        return;
    // Both edges must match the held ones for the call to be dropped; the relative comparison
    // keeps rounding noise from raising a signal. The edges are stored before the signal, so a
    // slot that reads lowFilter() gets the new value.
    BandFilter& held = m_filter[int(tranceiver)];
    if (StateHub::relativeEqual(held.low, low) && StateHub::relativeEqual(held.high, high))
        return;
    held.low = low;
    held.high = high;
    emit bandFilterChanged(tranceiver, low, high);
}

double Manager::lowFilter(uint tranceiver)
{
    if (tranceiver >= uint(m_filter.size()))
        return 0.0;
    return m_filter[int(tranceiver)].low;
}

double Manager::highFilter(uint tranceiver)
{
    if (tranceiver >= uint(m_filter.size()))
        return 0.0;
    return m_filter[int(tranceiver)].high;
}

void Manager::setVfo(uint tranceiver, uint channel, double value)
{
    // The shared state keeps whole hertz and applies its own limits. A value
    // that has no whole-hertz form (not a number, or beyond 64 bits) cannot
    // be a frequency and is dropped here.
    if (!fitsWhole<qint64>(value))
        return;
    // The cast cuts toward zero: 14074000.9 goes on as 14074000.
    m_tci->setVfo(tranceiver, channel, static_cast<long long>(value));
}

double Manager::vfo(uint tranceiver, uint channel)
{
    return double(m_tci->vfo(tranceiver, channel));
}

void Manager::setMox(uint tranceiver, bool state)
{
    if (tranceiver >= m_tranceivers)
        return;
    m_tci->setTrx(tranceiver, state);
}

bool Manager::mox(uint tranceiver)
{
    if (tranceiver >= m_tranceivers)
        return false;
    return m_tci->trx(tranceiver);
}

// ------------------------------------------------------ keys and meters

bool Manager::pbPTT()
{
    return false;
}

bool Manager::pbMH31()
{
    return false;
}

bool Manager::pbDASH()
{
    return false;
}

bool Manager::pbDOT()
{
    return false;
}

double Manager::sensorTemperature()
{
    return 0.0;
}

double Manager::sensorUpit()
{
    return 0.0;
}

double Manager::sensorSMeter(uint tranceiver, uint channel)
{
    // Each transceiver has two meter channels, 0 and 1; setSMeter() applies the same limits, so a
    // reading for another channel is dropped there.
    if (tranceiver >= uint(m_sMeter.size()) || channel >= 2)
        return 0.0;
    return m_sMeter[int(tranceiver)][int(channel)];
}

double Manager::sensorPower()
{
    return 0.0;
}

double Manager::sensorSWR()
{
    return 0.0;
}

double Manager::sensorMicMeter()
{
    return 0.0;
}

void Manager::setSMeter(uint tranceiver, uint channel, double value)
{
    if (tranceiver >= uint(m_sMeter.size()) || channel >= 2)
        return;
    m_sMeter[int(tranceiver)][int(channel)] = value;
}

void Manager::setPowerMeter(uint tranceiver, uint channel, double value)
{
    // every output-power reading goes to the test stand, whatever the indexes
    Q_UNUSED(tranceiver)
    Q_UNUSED(channel)
    m_stend->setPwr(value);
}

void Manager::setSwrMeter(uint tranceiver, uint channel, double value)
{
    Q_UNUSED(tranceiver)
    Q_UNUSED(channel)
    Q_UNUSED(value)
}

void Manager::setMicMeter(uint tranceiver, uint channel, double value)
{
    Q_UNUSED(tranceiver)
    Q_UNUSED(channel)
    Q_UNUSED(value)
}

void Manager::ritReset(uint tranceiver)
{
    Q_UNUSED(tranceiver)
}

void Manager::xitReset()
{
}

// ------------------------------------------------------------ calibration
// The user calibration lives in the device; the hub keeps none of it.

void Manager::userCalibrationRead()
{
}

void Manager::userCalibrationWrite()
{
}

void Manager::userCalibrationDefault()
{
}

void Manager::setUserPowerCorrection(uint band, double value)
{
    Q_UNUSED(band)
    Q_UNUSED(value)
}

double Manager::userPowerCorrection(uint band)
{
    Q_UNUSED(band)
    return 0.0;
}

void Manager::setUserFreqCorrection(double value)
{
    Q_UNUSED(value)
}

double Manager::userFreqCorrection()
{
    return 0.0;
}

void Manager::rootCalibrationDefault()
{
}

// ------------------------------------------------------- spectrum maximum

QVector<double> Manager::getFreqVector()
{
    return m_freqVector;
}

QVector<double> Manager::getAmplitudeVector()
{
    return m_amplitudeVector;
}

void Manager::setSpectrumMaxVector(QVector<float>& x, QVector<float>& y)
{
    // Replaces both curves and widens the values to double. The two lists are copied
    // independently, so a frequency pairs with an amplitude only as far as the caller's lists have
    // equal lengths.
    m_freqVector.clear();
    m_amplitudeVector.clear();
    for (float f : x)
        m_freqVector.append(double(f));
    for (float a : y)
        m_amplitudeVector.append(double(a));
}

// ----------------------------------------------- hooks of the properties

void Manager::shareModulation(uint tranceiver, uint index)
{
    // the sync client hears every mode request first and applies its own checks
    SyncControl::instance()->setModulation(tranceiver, int(index));
}

void Manager::passRitToKeys(uint tranceiver, bool state)
{
    // Without a key service the change is dropped here; setKeyControl() hands over the state held
    // at the time one is set.
    if (m_keyControl)
        m_keyControl->setRit(tranceiver, state);
}

void Manager::passXitToKeys(uint tranceiver, bool state)
{
    if (m_keyControl)
        m_keyControl->setXit(tranceiver, state);
}

// ------------------------------------------------ preamplifier bridges
// Each side stores and announces only a changed value, so an exchange ends
// after one echo.

void Manager::preampFromTci(int value)
{
    // With a variable preamplifier the value is passed on as a level and m_preamp stays as it is.
    // Otherwise it is an index: with 0 held, a 2 is stored first and then signalled, and
    // preampIndexToTci() sends the same 2 back, where it changes nothing.
    if (m_variablePreamp) {
        emit preampValueChanged(float(value));
        return;
    }
    if (value < 0 || value == m_preamp)
        return;
    m_preamp = value;
    emit preampChanged(uint(m_preamp));
}

void Manager::preampIndexToTci(uint index)
{
    // Of the two outgoing bridges one is at work at a time: this one for indexes,
    // preampValueToTci() for levels. m_variablePreamp decides.
    if (!m_variablePreamp)
        m_tci->setPreamp(int(index));
}

void Manager::preampValueToTci(float value)
{
    if (!m_variablePreamp)
        return;
    // the shared state keeps whole steps: the fraction is dropped
    if (!fitsWhole<int>(double(value)))
        return;
    // A level of 10.7 arrives as 10, and -10.7 as -10.
    m_tci->setPreamp(int(value));
}
