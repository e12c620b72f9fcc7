#pragma once

#include "ThreadPoolItemAbstract.h"

#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

// The older timer-driven pool: one thread that, every `interval` ms, calls
// process() of each listed item in list order. Items are added and removed
// while the pool is closed (the list takes no lock).
class ThreadPool : public QThread
{
    Q_OBJECT

public:
    explicit ThreadPool(QObject* parent = nullptr);
    // Closes a running pool and releases the items.
    ~ThreadPool() override;

    bool isOpen() const { return m_open; }
    int interval() const { return m_interval; }
    // Adds an item unless the same object is listed already.
    void append(std::shared_ptr<ThreadPoolItemAbstract> item);
    // Takes an item off the list while the pool is closed.
    void remove(std::shared_ptr<ThreadPoolItemAbstract> item);
    std::size_t count() const { return m_items.size(); }

public slots:
    void open(unsigned int ms, QThread::Priority priority);
    void close();

protected:
    void run() override;

private:
    std::atomic<bool> m_open{false};
    std::atomic<int> m_interval{10};
    std::vector<std::shared_ptr<ThreadPoolItemAbstract>> m_items;
};
