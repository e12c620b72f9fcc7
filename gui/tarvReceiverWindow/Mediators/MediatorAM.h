#pragma once

#include <QObject>

// A member of the mediator family with no rules of its own yet.
class MediatorAM : public QObject
{
    Q_OBJECT
public:
    explicit MediatorAM(QObject* parent = nullptr);
};
