#pragma once

#include <QObject>

// A member of the mediator family with no rules of its own yet.
class MediatorCW : public QObject
{
    Q_OBJECT
public:
    explicit MediatorCW(QObject* parent = nullptr);
};
