#pragma once

#include <QObject>

// A unit of work that a task pool (or a timer-driven pool thread) calls
// again and again: one pure operation, process().
class ThreadPoolItemAbstract : public QObject
{
    Q_OBJECT

public:
    explicit ThreadPoolItemAbstract(QObject* parent = nullptr);
    ~ThreadPoolItemAbstract() override;

    virtual void process() = 0;
};
