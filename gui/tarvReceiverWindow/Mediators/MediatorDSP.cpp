/*
 * Works out eight visibilities from the mode, the transmitter flag and the remote flag. A setter
 * drops a repeated value, stores and announces a new one, then calls update(), which computes the
 * whole set before apply() compares and stores the results one by one.
 */
#include "MediatorDSP.h"

namespace {

using D = DeviceFunctionsAbstract;

bool isDigitalOrDrm(D::Mode m)
{
    return m == D::DIGL || m == D::DIGU || m == D::DRM;
}

// Stores a recomputed output and announces it when it changed.
template <typename Signal>
void apply(MediatorDSP* mediator, bool& stored, bool value, Signal signal)
{
    if (stored == value)
        return;
    stored = value;
    emit(mediator->*signal)(value);
}

} // namespace

MediatorDSP::MediatorDSP(QObject* parent) : QObject(parent)
{
    // Brings the stored flags in line with the default inputs: for AM on a local device this turns
    // m_bin and m_rxEq on. Nothing can be connected yet, so no slot hears it.
    update();
}

void MediatorDSP::setModulation(DeviceFunctionsAbstract::Mode mode)
{
    if (mode == m_modulation)
        return;
    m_modulation = mode;
    emit modulationChanged(mode);
    update();
}

void MediatorDSP::setTxAvalible(bool available)
{
    if (available == m_txAvalible)
        return;
    m_txAvalible = available;
    emit txAvalibleChanged(available);
    update();
}

void MediatorDSP::setRemote(bool remote)
{
    if (remote == m_remote)
        return;
    m_remote = remote;
    emit remoteChanged(remote);
    update();
}

void MediatorDSP::update()
{
    const Mode m = m_modulation;
    const bool bin = !isDigitalOrDrm(m) && (m != D::WFM || m_remote);
    // A remote device has this in AM too, a local one only in the four modes listed.
    const bool nr = m_remote ? !isDigitalOrDrm(m) : (m == D::DSB || m == D::LSB || m == D::USB || m == D::CW);
    const bool nb2 = !m_remote;
    const bool anf = m == D::DSB || m == D::LSB || m == D::USB;
    const bool apf = m == D::LSB || m == D::USB || m == D::CW;
    const bool dse = m == D::CW;
    const bool rxEq = !m_remote && !isDigitalOrDrm(m);
    const bool txEq = m_txAvalible && !isDigitalOrDrm(m) && m != D::WFM;

    // The outputs are stored in turn: a slot on binVisibleChanged that reads nrVisible() still
    // gets the previous value, as m_nr comes last.
    apply(this, m_bin, bin, &MediatorDSP::binVisibleChanged);
    apply(this, m_nb2, nb2, &MediatorDSP::nb2VisibleChanged);
    apply(this, m_anf, anf, &MediatorDSP::anfVisibleChanged);
    apply(this, m_apf, apf, &MediatorDSP::apfVisibleChanged);
    apply(this, m_dse, dse, &MediatorDSP::dseVisibleChanged);
    apply(this, m_rxEq, rxEq, &MediatorDSP::rxEqVisibleChanged);
    apply(this, m_txEq, txEq, &MediatorDSP::txEqVisibleChanged);
    apply(this, m_nr, nr, &MediatorDSP::nrVisibleChanged);
}
