#include "QGarbageCollectors.h"

QGarbageCollectors& QGarbageCollectors::instance()
{
    // Function-local static: constructed once even under concurrent first calls.
    static QGarbageCollectors collector;
    return collector;
}

void QGarbageCollectors::attach(QObject* object)
{
    if (!object || m_objects.contains(object))
        return;
    m_objects.append(object);
    connect(object, &QObject::destroyed, this, &QGarbageCollectors::onDestroyed);
}

void QGarbageCollectors::onDestroyed(QObject* object)
{
    m_objects.removeAll(object);
}

QGarbageCollectors::~QGarbageCollectors()
{
    const QList<QObject*> copy = m_objects;
    for (QObject* object : copy) {
        // Deleting one object may delete others through their destroyed
        // signal handlers: only touch what is still listed as alive.
        if (m_objects.contains(object) && !object->parent())
            delete object;
    }
}
