#pragma once

#include <QList>
#include <QObject>

// Process-wide keeper of parentless Qt objects: whatever is still alive and
// still without a parent when the process ends is deleted then.
class QGarbageCollectors : public QObject
{
    Q_OBJECT
public:
    static QGarbageCollectors& instance();

    // Ignores null and objects already attached.
    void attach(QObject* object);

    // The objects currently kept (for inspection).
    QList<QObject*> objects() const { return m_objects; }

    ~QGarbageCollectors() override;

public slots:
    void onDestroyed(QObject* object);

protected:
    QGarbageCollectors() = default;

private:
    QList<QObject*> m_objects;
};
