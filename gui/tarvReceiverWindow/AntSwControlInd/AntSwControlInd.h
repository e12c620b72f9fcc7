#pragma once

#include <QObject>
#include <QStringList>

class AntSwitcher;

// A transceiver window's view of the antenna switch: the device's four
// antenna name lists, whether it offers a selectable ADC input or DAC
// output, the last antenna indexes the switcher announced, the window's VFO
// frequencies and its split state. GUI thread only.
class AntSwControlInd : public QObject
{
    Q_OBJECT
public:
    // Follows the given switcher, the program's one when null.
    explicit AntSwControlInd(QObject* parent = nullptr, AntSwitcher* switcher = nullptr);

    // Whether antenna switching exists for the device at all.
    bool isEnable() const;
    void setRxHf(const QStringList& names) { m_rxHf = names; }
    void setTxHf(const QStringList& names) { m_txHf = names; }
    void setRxVhf(const QStringList& names) { m_rxVhf = names; }
    void setTxVhf(const QStringList& names) { m_txVhf = names; }
    void setEnableAdcIn(bool state) { m_enableAdcIn = state; }
    void setEnableDacIn(bool state) { m_enableDacOut = state; }
    // vfo 0 is A, 1 is B; others are ignored. Hz.
    void setVfo(uint vfo, double hz);
    void setSplit(bool state) { m_split = state; }
    void update() {}

    int rxHfIndex() const { return m_rxHfIndex; }
    int txHfIndex() const { return m_txHfIndex; }
    int rxVhfIndex() const { return m_rxVhfIndex; }
    int txVhfIndex() const { return m_txVhfIndex; }
    bool adcIn() const { return m_adcIn; }
    bool dacOut() const { return m_dacOut; }
    double vfo(uint vfo) const { return vfo == 1 ? m_vfoB : m_vfoA; }
    bool split() const { return m_split; }

public slots:
    // Each stores the index limited to the matching list, when the list is
    // not empty.
    void setRxHfIndex(int index);
    void setTxHfIndex(int index);
    void setRxVhfIndex(int index);
    void setTxVhfIndex(int index);
    // Stored only while the device offers the input (output).
    void setAdcIn(bool state);
    void setDacOut(bool state);

signals:
    void rxChanged(QString, QString);
    void txChanged(QString, QString);

private:
    static void store(int* stored, int index, const QStringList& names);

    QStringList m_rxHf;
    QStringList m_txHf;
    QStringList m_rxVhf;
    QStringList m_txVhf;
    bool m_enableAdcIn = false;
    bool m_enableDacOut = false;
    double m_vfoA = 1800000.0;
    double m_vfoB = 1800000.0;
    bool m_split = false;
    int m_rxHfIndex = 0;
    int m_txHfIndex = 0;
    int m_rxVhfIndex = 0;
    int m_txVhfIndex = 0;
    bool m_adcIn = false;
    bool m_dacOut = false;
};
