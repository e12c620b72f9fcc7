/*
 * Builds the profile menu and turns clicks in it into signals that carry a profile name. Each name
 * is held as one record of three actions, and the slots learn the name from the text of the action
 * that fired. A newly typed name goes through onAdd() to a signal only; the list itself changes
 * when the owner calls setList(), append() or remove(). The last record in m_items is the topmost
 * entry of its menus, and add() relies on that to place the next one.
 */
#include "TxGuiProfileControl.h"

#include "CheckedConnect.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <QWidgetAction>

TxGuiProfileControl::TxGuiProfileControl(QObject* parent) : QObject(parent)
{
    init();
}

// The menus and entries go with the control (the panel); a push button that
// shows the menu keeps only a guarded pointer to it.
TxGuiProfileControl::~TxGuiProfileControl()
{
    for (const Item& item : qAsConst(m_items)) {
        delete item.select;
        delete item.update;
        delete item.remove;
    }
    delete m_menu;
    // addMenu() does not take ownership of a submenu, so deleting the main menu leaves these two
    // to be deleted here.
    delete m_updateMenu;
    delete m_removeMenu;
    delete m_selectGroup;
    delete m_widgetAction; // and the line edit's container with it
}

void TxGuiProfileControl::init()
{
    m_widget = new QWidget;
    auto* layout = new QHBoxLayout(m_widget);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    m_lineEdit = new QLineEdit(m_widget);
    m_lineEdit->setObjectName(QStringLiteral("LineEditProfile"));
    m_lineEdit->setPlaceholderText(tr("Profile name"));
    m_lineEdit->setFixedWidth(120);
    // The filter sees keys before the line edit does, which lets eventFilter() make Return act as
    // the Add button.
    m_lineEdit->installEventFilter(this);
    layout->addWidget(m_lineEdit);

    m_addButton = new QPushButton(m_widget);
    m_addButton->setObjectName(QStringLiteral("ButtonProfileAdd"));
    m_addButton->setFixedSize(40, 20);
    m_addButton->setText(tr("Add"));
    layout->addWidget(m_addButton);

    m_widgetAction = new QWidgetAction(nullptr);
    m_widgetAction->setDefaultWidget(m_widget);

    m_menu = new QMenu;
    m_menu->setObjectName(QStringLiteral("MenuProfile"));
    m_menu->addAction(m_widgetAction);
    // Fixed anchor below the profile entries: the first name, or the first after the list has
    // become empty, is inserted before it.
    m_listSeparator = m_menu->addSeparator();

    m_updateMenu = new QMenu(tr("Update"));
    m_removeMenu = new QMenu(tr("Remove"));
    m_selectGroup = new QActionGroup(nullptr);
    m_selectGroup->setExclusive(true);

    m_menu->addSeparator();
    m_menu->addMenu(m_updateMenu);
    m_menu->addMenu(m_removeMenu);

    CHECKED_CONNECT(m_addButton, SIGNAL(clicked()), this, SLOT(onAdd()));
}

void TxGuiProfileControl::add(const QString& name)
{
    auto make = [&name] {
        auto* action = new QAction(nullptr);
        action->setObjectName(QStringLiteral("actProfile"));
        action->setText(name);
        return action;
    };
    Item item;
    item.name = name;
    item.select = make();
    item.update = make();
    item.remove = make();
    item.select->setCheckable(true);
    m_selectGroup->addAction(item.select);

    if (m_items.isEmpty()) {
        m_menu->insertAction(m_listSeparator, item.select);
        m_updateMenu->addAction(item.update);
        m_removeMenu->addAction(item.remove);
    } else {
        // Inserting before the previous record's entries puts the newest on top: A, B, C added in
        // turn show as C, B, A. The reference must not be used after m_items.append(), which may
        // move the records.
        const Item& last = m_items.last();
        m_menu->insertAction(last.select, item.select);
        m_updateMenu->insertAction(last.update, item.update);
        m_removeMenu->insertAction(last.remove, item.remove);
    }

    CHECKED_CONNECT(item.remove, SIGNAL(triggered()), this, SLOT(onRemove()));
    CHECKED_CONNECT(item.update, SIGNAL(triggered()), this, SLOT(onUpdate()));
    // triggered() comes from a click and not from setChecked(), so append() and setSelect() cause
    // no profileChanged.
    CHECKED_CONNECT(item.select, SIGNAL(triggered()), this, SLOT(onSelect()));
    m_items.append(item);
}

void TxGuiProfileControl::setList(const QStringList& names)
{
    for (const QString& name : names)
        add(name);
}

void TxGuiProfileControl::append(const QString& name)
{
    add(name);
    m_items.last().select->setChecked(true);
}

void TxGuiProfileControl::remove(const QString& name)
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).name != name)
            continue;
        // Taken out of the list first, so m_items never holds pointers to deleted actions. If the
        // checked entry goes, no other one is checked in its place.
        const Item item = m_items.takeAt(i);
        // Deleting an action takes it out of every menu and of the group.
        delete item.select;
        delete item.update;
        delete item.remove;
        return;
    }
}

void TxGuiProfileControl::setSelect(const QString& name)
{
    for (const Item& item : qAsConst(m_items))
        if (item.name == name)
            item.select->setChecked(true);
}

void TxGuiProfileControl::onSelect()
{
    if (auto* action = qobject_cast<QAction*>(sender()))
        emit profileChanged(action->text());
}

void TxGuiProfileControl::onUpdate()
{
    if (auto* action = qobject_cast<QAction*>(sender()))
        emit profileUpdated(action->text());
}

void TxGuiProfileControl::onRemove()
{
    // The entries stay in the menus until the owner calls remove() with this name.
    if (auto* action = qobject_cast<QAction*>(sender()))
        emit profileRemoved(action->text());
}

void TxGuiProfileControl::onAdd()
{
    const QString text = m_lineEdit->text();
    if (text.isEmpty())
        return;
    emit profileAdded(text);
    // Cleared whether or not a receiver accepted the name.
    m_lineEdit->clear();
}

bool TxGuiProfileControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_lineEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return is the main key and Enter the one on the keypad. With an empty edit the key
        // passes on unhandled.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !m_lineEdit->text().isEmpty()) {
            m_addButton->setFocus();
            m_addButton->click();
            // Consumes the key, so neither the line edit nor the menu around it acts on it as
            // well.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
