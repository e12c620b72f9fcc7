#pragma once

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QShortcut>

class QWidget;

// One keyboard shortcut id of the shortcut page: a QShortcut in whichever
// window currently holds the shortcuts, rebuilt there on every move. Its
// activation is announced as execute(); an ambiguous key (one that another
// shortcut of the same window shares) triggers nothing. GUI thread only.
class Shortcuts : public QObject
{
    Q_OBJECT
public:
    Shortcuts() = default;
    ~Shortcuts() override;

    // Rebuilds the shortcut in `window`, with the key it had; nullptr drops
    // it, so that no key reaches it until the next window.
    void setParentWidget(QWidget* window);
    // The key of the shortcut; nothing while there is none.
    void setKeySequence(const QKeySequence& key);

    // Null until the first window; also when its window was destroyed.
    QShortcut* shortcut() const { return m_shortcut; }

signals:
    void execute();

private:
    // Owned by its window; a window destroyed first takes it along.
    QPointer<QShortcut> m_shortcut;
};
