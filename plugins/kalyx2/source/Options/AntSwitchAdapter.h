#pragma once

#include <QObject>

class Options;
class QComboBox;

// Turns the two HF antenna-switch combos of the device options page
// (cbRxHfAntSw: "A2", "A3", "ADC IN"; cbTxHfAntSw: "A2", "A3", "DAC OUT")
// into typed signals and takes antenna settings back from elsewhere. An
// antenna is reported as its index (0 A2, 1 A3); the third position (the
// ADC input or the DAC output) is a separate on/off state. The last HF
// antenna set from outside is kept, so leaving the third position returns
// to it. The page owns the combos and must outlive the adapter.
//
// The VHF setters and signals are declared for owners that wire both bands
// alike; the VHF side has no switch to drive yet, so the setters leave
// everything alone and the VHF signals are never emitted.
class AntSwitchAdapter : public QObject
{
    Q_OBJECT
public:
    // Throws std::bad_alloc for a null page.
    AntSwitchAdapter(Options* page, QObject* parent);

signals:
    void rxHfChanged(unsigned index);
    void txHfChanged(unsigned index);
    void rxVhfChanged(unsigned index);
    void txVhfChanged(unsigned index);
    void adcInChanged(bool state);
    void dacOutChanged(bool state);

public slots:
    // Reports the present choice of both combos (receive first), for a
    // listener connected late.
    void emitStates();
    // HF antenna 0 or 1; anything else, or the stored antenna, is ignored.
    // While the third position is on, only the stored antenna changes.
    void setRxHfSw(unsigned antenna);
    void setTxHfSw(unsigned antenna);
    void setRxVhfSw(unsigned antenna);
    void setTxVhfSw(unsigned antenna);
    // Moves the combo to its third position, or back to the stored antenna.
    void setAdcIn(bool state);
    void setDacOut(bool state);
    // Reactions to an index change of either combo.
    void onRx(int index);
    void onTx(int index);

private:
    QComboBox* m_rx = nullptr;
    QComboBox* m_tx = nullptr;
    unsigned m_rxHf = 0;
    unsigned m_txHf = 0;
    bool m_adcIn = false;
    bool m_dacOut = false;
};
