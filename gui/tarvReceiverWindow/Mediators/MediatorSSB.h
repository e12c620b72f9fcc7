#pragma once

#include <QObject>

// A member of the mediator family with no rules of its own yet.
class MediatorSSB : public QObject
{
    Q_OBJECT
public:
    explicit MediatorSSB(QObject* parent = nullptr);
};
