#pragma once

#include <QObject>

// An object of the plug-in without members; the plug-in creates none.
class Sonovex : public QObject
{
    Q_OBJECT
public:
    explicit Sonovex(QObject* parent = nullptr);
};
