#pragma once

#include <QObject>

// A member of the mediator family with no rules of its own yet.
class MediatorDIGI : public QObject
{
    Q_OBJECT
public:
    explicit MediatorDIGI(QObject* parent = nullptr);
};
