#include "Shortcuts.h"

#include <QShortcut>
#include <QWidget>

Shortcuts::~Shortcuts()
{
    delete m_shortcut.data();
}

void Shortcuts::setParentWidget(QWidget* window)
{
    QKeySequence key;
    if (m_shortcut) {
        if (window)
            key = m_shortcut->key();
        disconnect(m_shortcut.data(), &QShortcut::activated, this, &Shortcuts::execute);
        delete m_shortcut.data();
    }
    // Without a window there is nothing a shortcut could answer in: none is
    // kept, and the next window starts from an empty key.
    if (!window)
        return;
    auto* shortcut = new QShortcut(key, window, static_cast<const char*>(nullptr), static_cast<const char*>(nullptr),
                                   Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &Shortcuts::execute);
    m_shortcut = shortcut;
}

void Shortcuts::setKeySequence(const QKeySequence& key)
{
    if (m_shortcut)
        m_shortcut->setKey(key);
}
