/*
 * Declares a QObject, reached through a static pointer, that holds an options page and a timer.
 */
#pragma once

#include <QBasicTimer>
#include <QObject>

class FocusManagerOptions;

// The focus manager and its options page.
class FocusManager : public QObject
{
    Q_OBJECT
public:
    static FocusManager* instance();
    static FocusManager* INSTANCE;

    explicit FocusManager(QObject* parent = nullptr);
    ~FocusManager() override;

    FocusManagerOptions* options() const;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // Owned: made without a parent and deleted in the destructor.
    FocusManagerOptions* m_options;
    QBasicTimer m_timer;
};
