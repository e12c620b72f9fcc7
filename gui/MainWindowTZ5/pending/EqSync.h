#pragma once
// Stand-in until the equalizer synchroniser's signals land.
#include <QList>
#include <QObject>
class EqSync : public QObject
{
    Q_OBJECT
public:
    static EqSync* instance() { static EqSync sync; return &sync; }
signals:
    void txEqEnable(int trx, bool state);
    void txEqValues(int trx, QList<int> values);
};
