/*
 * Holds three inputs and the visibilities last derived from them, so that a window can read the
 * present state through the getters and follow later changes through the signals. The setters feed
 * update(), which does the deriving.
 */
#pragma once

#include "DeviceFunctionsAbstract.h"

#include <QObject>

// Decides which noise and DSP controls a transceiver window shows for its mode,
// transmitter and local or remote device. Each output is stored and announced
// only when it changes.
class MediatorDSP : public QObject
{
    Q_OBJECT
public:
    using Mode = DeviceFunctionsAbstract::Mode;

    explicit MediatorDSP(QObject* parent = nullptr);

    Mode modulation() const { return m_modulation; }
    bool txAvalible() const { return m_txAvalible; }
    bool remote() const { return m_remote; }
    bool binVisible() const { return m_bin; }
    bool nrVisible() const { return m_nr; }
    bool nb1Visible() const { return m_nb1; }
    bool nb2Visible() const { return m_nb2; }
    bool anfVisible() const { return m_anf; }
    bool apfVisible() const { return m_apf; }
    bool dseVisible() const { return m_dse; }
    bool rxEqVisible() const { return m_rxEq; }
    bool txEqVisible() const { return m_txEq; }

public slots:
    void setModulation(DeviceFunctionsAbstract::Mode mode);
    void setTxAvalible(bool available);
    void setRemote(bool remote);
    // Can be called at any time: with unchanged inputs the results match the stored flags and no
    // signal is sent.
    void update();

signals:
    void txAvalibleChanged(bool available);
    // The three input signals go out before update() runs, so a slot on them that reads a
    // visibility still gets the one for the previous input.
    void modulationChanged(DeviceFunctionsAbstract::Mode mode);
    void remoteChanged(bool remote);
    void binVisibleChanged(bool visible);
    void nrVisibleChanged(bool visible);
    void nb1VisibleChanged(bool visible);
    void nb2VisibleChanged(bool visible);
    void anfVisibleChanged(bool visible);
    void apfVisibleChanged(bool visible);
    void dseVisibleChanged(bool visible);
    void rxEqVisibleChanged(bool visible);
    void txEqVisibleChanged(bool visible);

private:
    Mode m_modulation = DeviceFunctionsAbstract::AM;
    bool m_txAvalible = false;
    bool m_remote = false;
    // From here on the fields are outputs, each the value to compare the next result with.
    bool m_bin = false;
    bool m_nr = false;
    bool m_nb1 = true;
    bool m_nb2 = true;
    bool m_anf = false;
    bool m_apf = false;
    bool m_dse = false;
    bool m_rxEq = false;
    bool m_txEq = false;
};
