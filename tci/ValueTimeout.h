#pragma once

#include <QBasicTimer>
#include <QObject>
#include <QVariant>

namespace Kestrova {

// A coalescing cell between a TCI setter command and the state: every
// arriving value is stored, and at most once per period the latest one is
// handed on (valueChanged, valueChanged2 with id, valueChanged3 with id and
// id2), after which the cell is empty again. A fresh cell is empty, so the
// first value stored, 0 and false included, is always handed on.
//
// The cell belongs to the thread it was made on; its timer runs there from
// construction to destruction. Copyable (so cells can live by value in
// containers): a copy takes the source's parent, values and period and runs
// its own timer.
class ValueTimeout : public QObject
{
    Q_OBJECT
public:
    // Period limits in ms.
    static constexpr int MinPeriod = 10;
    static constexpr int MaxPeriod = 1000;

    explicit ValueTimeout(QObject* parent = nullptr);
    ValueTimeout(const ValueTimeout& other);
    ValueTimeout& operator=(const ValueTimeout& other);
    ~ValueTimeout() override;

    // Free for the owner: the commands keep the transceiver and channel here.
    unsigned int id = 0;
    unsigned int id2 = 0;

    int period() const;
    bool isPending() const;
    // Hands the stored value on now, as the next tick would (nothing when
    // none is stored), and empties the cell.
    void flush();
    // Empties the cell without handing its value on.
    void clear();

public slots:
    // Stores val and marks the cell, unless it equals the stored value.
    void setValue(const QVariant& val);
    // The period in ms, limited to MinPeriod..MaxPeriod; a change restarts
    // the timer.
    void setTimeout(unsigned int val);
    QVariant value() const;

signals:
    void valueChanged(const QVariant& value);
    void valueChanged2(uint id, const QVariant& value);
    void valueChanged3(uint id, uint id2, const QVariant& value);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    bool m_changed = false;
    int m_period = 50;
    QVariant m_value;
    QBasicTimer m_timer;
};

} // namespace Kestrova

Q_DECLARE_METATYPE(Kestrova::ValueTimeout)
