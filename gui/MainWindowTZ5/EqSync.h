#pragma once

#include <QList>
#include <QObject>

// Relays the transmit equalizer's state between the windows that show it: a
// component that switches the transmit equalizer or changes its band values
// calls a setter, every listener gets the change as a signal. GUI thread
// only: instance() takes no lock and the signals are delivered directly.
class EqSync : public QObject
{
    Q_OBJECT
public:
    // Built without a parent on the first call; start-up deletes it after the
    // main window.
    static EqSync* instance();

    explicit EqSync(QObject* parent = nullptr);
    ~EqSync() override;

    // Announces a new enable state. The flag is one for all transceivers: a
    // state equal to the last one relayed (false at the start) is dropped,
    // whichever transceiver it names.
    void setTxEqEnable(int tranceiver, bool state);
    // Relays a copy of the band values every time, an unchanged or empty list
    // too; the values are not kept.
    void setTxEqValue(int tranceiver, QList<int>& values);

signals:
    void txEqEnable(int tranceiver, bool state);
    void txEqValues(int tranceiver, QList<int> values);

private:
    // The last enable state relayed.
    bool m_enable = false;
};
