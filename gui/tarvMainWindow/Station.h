#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One labelled frequency drawn on the panoramas: a broadcast station of the
// schedule or a memory channel.
struct Station
{
    double frequency = 0.0; // Hz
    QString name;
};

Q_DECLARE_METATYPE(Station)
Q_DECLARE_METATYPE(QList<Station>)
