#pragma once

#include <QObject>

// Book-keeping of the receive-only antenna mode: which HF receive antenna is
// chosen, which receive-only antenna is chosen, and whether the mode is on.
// antChanged always carries the antenna in use: the receive-only one while
// the mode is on, the HF receive antenna otherwise.
class RxAntControl : public QObject
{
    Q_OBJECT
public:
    explicit RxAntControl(QObject* parent = nullptr);

    int ant() const { return m_ant; }
    int rxAnt() const { return m_rxAnt; }
    bool enableRxAnt() const { return m_enableRxAnt; }

    // The HF receive antenna; ignored while the mode is on.
    void setAnt(int index);
    // The receive-only antenna; sent on while the mode is on.
    void setRxAnt(int index);
    // On: the receive-only antenna is sent; off: antRestore(ant).
    void setEnableRxAnt(bool enable);

signals:
    void antChanged(int index);
    void antRestore(int index);

private:
    int m_ant = 0;
    int m_rxAnt = 0;
    bool m_enableRxAnt = false;
};
