/*
 * Calls the listed items from a timer that lives on the pool's own thread. open() stores the
 * interval before it starts the thread, because run() reads it once; close() asks the event loop
 * to quit and waits for the thread.
 */
#include "ThreadPool.h"

#include <QTimer>

#include <algorithm>

ThreadPool::ThreadPool(QObject* parent) : QThread(parent) {}

ThreadPool::~ThreadPool()
{
    // The thread has to end before the items it walks are released.
    close();
    m_items.clear();
}

void ThreadPool::append(std::shared_ptr<ThreadPoolItemAbstract> item)
{
    if (!item)
        return;
    if (std::find(m_items.begin(), m_items.end(), item) == m_items.end())
        m_items.push_back(std::move(item));
}

void ThreadPool::remove(std::shared_ptr<ThreadPoolItemAbstract> item)
{
    // The running thread walks the list without a lock.
    if (m_open)
        return;
    m_items.erase(std::remove(m_items.begin(), m_items.end(), item), m_items.end());
}

void ThreadPool::open(unsigned int ms, QThread::Priority priority)
{
    if (m_open)
        return;
    m_interval = static_cast<int>(ms);
    m_open = true;
    start(priority);
}

void ThreadPool::close()
{
    if (!m_open)
        return;
    m_open = false;
    quit();
    wait();
}

void ThreadPool::run()
{
    QTimer timer;
    connect(
        &timer, &QTimer::timeout, &timer,
        [this] {
            // Items run one after another, so a slow process() delays those behind it.
            for (const auto& item : m_items)
                item->process();
        },
        Qt::DirectConnection);
    timer.start(m_interval);
    exec();
}
