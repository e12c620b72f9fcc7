/*
 * Builds the profile menu and keeps its entries in step with the profiles held by a
 * ProfileAbstract client. A profile is one Item with three actions of the same text: one recalls
 * it from the main menu, the others sit in the Update and Remove submenus. Menu actions and the
 * onProfile slots both end in calls to the client followed by signals, and changes that overwrite
 * or remove a profile are confirmed first. The entry for the default profile is created before the
 * others and anchors their position.
 */
#include "ProfileManager.h"

#include "CheckedConnect.h"
#include "Common.h"
#include "ProfileAbstract.h"
#include "SafeSave.h"
#include "TestSeam.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QWidgetAction>

namespace {

// Left untranslated because it is compared with stored names and, as the entry's text, is passed
// to the client.
const QString defaultName = QStringLiteral("Default");

} // namespace

// The menu has to exist before names are added, since insertItem places an entry above the last
// one in m_items. A null client gives an empty list here, leaving just the default entry.
ProfileManager::ProfileManager(ProfileAbstract* client, QWidget* widget, QObject* parent)
    : QObject(parent), m_widget(widget), m_client(client)
{
    const QString folder = Common::settingsPath() + "/profiles";
    if (!QDir(folder).exists())
        SafeSave::makeFolder(folder);

    createMenu();
    const QStringList names = m_client ? m_client->list() : QStringList();
    for (const QString& name : names)
        addProfile(name);

    CHECKED_CONNECT(m_add, SIGNAL(clicked()), this, SLOT(addProfile()));
}

// The menus, the group and the actions have no parent, so they are deleted by hand. Items go first
// because deleteItem still uses the menus and the group. m_rowAction owns its default widget and
// takes the name field and the Add button with it.
ProfileManager::~ProfileManager()
{
    for (Item* item : qAsConst(m_items))
        deleteItem(item);
    m_items.clear();
    delete m_menu;
    delete m_updateMenu;
    delete m_removeMenu;
    delete m_rowAction;
    delete m_group;
}

void ProfileManager::createMenu()
{
    m_row = new QWidget;
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(4, 4, 4, 4);
    m_rowLayout->setSpacing(4);
    m_name = new QLineEdit(m_row);
    m_name->setObjectName("LineEditProfile");
    m_name->setPlaceholderText(tr("Profile name"));
    m_name->setFixedWidth(120);
    m_name->installEventFilter(this);
    m_add = new QPushButton(tr("Add"), m_row);
    m_add->setObjectName("ButtonProfileAdd");
    m_add->setFixedSize(40, 20);
    m_rowLayout->addWidget(m_name);
    m_rowLayout->addWidget(m_add);
    m_rowAction = new QWidgetAction(nullptr);
    m_rowAction->setDefaultWidget(m_row);

    m_menu = new QMenu;
    m_menu->setObjectName("MenuProfile");
    m_menu->addAction(m_rowAction);
    m_menu->addSeparator();
    m_updateMenu = new QMenu(tr("Update"));
    m_removeMenu = new QMenu(tr("Remove"));
    m_group = new QActionGroup(nullptr);
    // At most one entry is checked at a time, which current() relies on.
    m_group->setExclusive(true);

    // The default entry has to be the first in m_items: insertItem needs an existing entry to
    // insert above. Its remove action is disabled, which onProfileRemove also tests.
    Item* item = createItem(defaultName);
    item->remove->setEnabled(false);
    m_menu->addAction(item->select);
    m_updateMenu->addAction(item->update);
    m_removeMenu->addAction(item->remove);
    m_items.append(item);

    m_menu->addSeparator();
    m_menu->addMenu(m_updateMenu);
    m_menu->addMenu(m_removeMenu);
    CHECKED_CONNECT(m_group, SIGNAL(triggered(QAction*)), this, SLOT(select(QAction*)));
}

// Creates the three actions without placing them in a menu; the caller does that and appends the
// item to m_items. Recall is not connected per action, since the group reports it for all entries.
ProfileManager::Item* ProfileManager::createItem(const QString& name)
{
    auto* item = new Item;
    item->name = name;
    item->select = new QAction(name, nullptr);
    item->update = new QAction(name, nullptr);
    item->remove = new QAction(name, nullptr);
    for (QAction* action : {item->select, item->update, item->remove})
        action->setObjectName("actProfile");
    item->select->setCheckable(true);
    m_group->addAction(item->select);
    CHECKED_CONNECT(item->update, SIGNAL(triggered()), this, SLOT(updateProfile()));
    // The condition fails just for the default entry made while m_items is still empty, so its
    // remove action stays unconnected.
    if (name != defaultName || !m_items.isEmpty())
        CHECKED_CONNECT(item->remove, SIGNAL(triggered()), this, SLOT(removeProfile()));
    return item;
}

// Requires a non-empty m_items. After adding A and then B the menu reads B, A, Default, while
// m_items holds Default, A, B.
void ProfileManager::insertItem(Item* item)
{
    // Newest first: above the entry created before it.
    Item* previous = m_items.last();
    m_menu->insertAction(previous->select, item->select);
    m_updateMenu->insertAction(previous->update, item->update);
    m_removeMenu->insertAction(previous->remove, item->remove);
    m_items.append(item);
}

// Frees the item and its actions but does not touch m_items; the caller has to take the pointer
// out of the list.
void ProfileManager::deleteItem(Item* item)
{
    m_menu->removeAction(item->select);
    m_updateMenu->removeAction(item->update);
    m_removeMenu->removeAction(item->remove);
    m_group->removeAction(item->select);
    delete item->select;
    delete item->update;
    delete item->remove;
    delete item;
}

// Accepts "40m CW" but not "40m/CW", ".cw", a name of spaces or one with a tab. An empty name
// fails too.
bool ProfileManager::isValidName(const QString& name)
{
    if (name.trimmed().isEmpty() || name.startsWith('.'))
        return false;
    for (const QChar c : name) {
        if (c == '/' || c == '\\' || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

void ProfileManager::refuseName(const QString& name)
{
    const QString text = tr("The profile name \"%1\" cannot be used: it must not be blank, begin with "
                            "a dot or contain \"/\", \"\\\" or control characters.")
                             .arg(name);
    // With this switch on, the text is reported and no modal box waits for a user.
    if (TestSeam::printMessages()) {
        TestSeam::report("message " + text);
        return;
    }
    QMessageBox::warning(nullptr, tr("Profile name"), text);
}

// Confirms actions started from the menu. Anything but Yes, including closing the box, counts as
// no; critical changes just the kind of box shown.
bool ProfileManager::ask(const QString& title, const QString& text, bool critical)
{
    bool yes = false;
    if (TestSeam::confirmAnswer(&yes)) {
        TestSeam::report(QString("question %1 | %2 -> %3").arg(title, text, yes ? "yes" : "no"));
        return yes;
    }
    const auto buttons = QMessageBox::Yes | QMessageBox::No;
    const auto answer = critical ? QMessageBox::critical(nullptr, title, text, buttons)
                                 : QMessageBox::question(nullptr, title, text, buttons);
    return answer == QMessageBox::Yes;
}

// Larger variant of ask() for the onProfile slots, shown over m_widget. No is the default button,
// so pressing Enter at once does not confirm.
bool ProfileManager::askLarge(const QString& text)
{
    bool yes = false;
    if (TestSeam::confirmAnswer(&yes)) {
        TestSeam::report(QString("question %1 -> %2").arg(text, yes ? "yes" : "no"));
        return yes;
    }
    auto* box = new QMessageBox(m_widget);
    box->setText(text);
    box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box->setDefaultButton(QMessageBox::No);
    box->setStyleSheet(" font-size: 26px; font-family: \"Roboto\";");
    const int answer = box->exec();
    box->deleteLater();
    return answer == QMessageBox::Yes;
}

// Adds an entry for a name that is already stored, so the client is not called. Any spelling of
// the default name, such as "DEFAULT", is skipped because createMenu has made that entry; unusable
// names are dropped without a message.
void ProfileManager::addProfile(QString name)
{
    if (name.isEmpty() || name.compare(defaultName, Qt::CaseInsensitive) == 0 || !isValidName(name))
        return;
    insertItem(createItem(name));
    emit profileChanged();
}

// Handles the name in the field, from the Add button, the Return key or onProfileAdd. A new name
// gets an entry, is checked and is stored by the client; a known one leads to an update after
// confirmation.
void ProfileManager::addProfile()
{
    const QString name = m_name->text();
    if (name.isEmpty())
        return;
    // A refused name stays in the field, where it can be corrected.
    if (!isValidName(name)) {
        refuseName(name);
        return;
    }
    for (const Item* item : qAsConst(m_items)) {
        // The comparison is exact, so "CW" and "cw" are two profiles.
        if (item->select->text() == name) {
            if (ask(tr("Update profile"), tr("Do you really want update") + " \"" + name + "\"?", false))
                m_client->updateProfile(name);
            return;
        }
    }
    Item* item = createItem(name);
    insertItem(item);
    // Checking the new entry must not recall it.
    disconnect(m_group, SIGNAL(triggered(QAction*)), this, SLOT(select(QAction*)));
    item->select->setChecked(true);
    CHECKED_CONNECT(m_group, SIGNAL(triggered(QAction*)), this, SLOT(select(QAction*)));
    m_client->addProfile(name);
    m_name->clear();
}

// Finds the profile through sender(), so it has to be started by an entry's signal. profileChanged
// is emitted even when the question is answered with no.
void ProfileManager::updateProfile()
{
    if (auto* action = qobject_cast<QAction*>(sender())) {
        if (ask(tr("Update profile"), tr("Do you really want update") + " " + action->text() + "?", false))
            m_client->updateProfile(action->text());
    }
    emit profileChanged();
}

void ProfileManager::removeProfile()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    // The remove action identifies the entry by pointer rather than by its text.
    int position = -1;
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i)->remove == action) {
            position = i;
            break;
        }
    }
    if (!ask(tr("Remove profile"), tr("Do you really want remove") + " " + action->text() + "?", true))
        return;
    m_client->removeProfile(action->text());
    if (position < 0)
        return;
    Item* item = m_items.takeAt(position);
    // The name is copied because deleteItem frees the item, and profileRemoved still needs it.
    const QString name = item->name;
    deleteItem(item);
    emit profileChanged();
    emit profileRemoved(name);
}

// Runs when the user picks an entry; the client recalls the profile by the action's text.
void ProfileManager::select(QAction* action)
{
    if (action)
        m_client->selectProfile(action->text());
    emit profileChanged();
}

// Moves the check mark only: setChecked does not emit triggered, so the client is not asked to
// recall anything. An empty or unknown name leaves the mark where it is.
void ProfileManager::setCurrent(const QString& name)
{
    if (name.isEmpty())
        return;
    for (const Item* item : qAsConst(m_items)) {
        if (item->select->text() == name) {
            item->select->setChecked(true);
            return;
        }
    }
}

// Empty while no entry is checked, as after construction, when the default entry is merely
// checkable.
QString ProfileManager::current() const
{
    QAction* checked = m_group->checkedAction();
    return checked ? checked->text() : QString();
}

// Takes a name, not an index, and drops the matching entries without calling the client or
// emitting a signal.
void ProfileManager::removeAt(const QString& name)
{
    // The index advances only when nothing was removed, since takeAt moves the next entry into
    // place. With Default, A, A, B both A entries go at index 1.
    for (int i = 0; i < m_items.size();) {
        if (m_items.at(i)->name == name)
            deleteItem(m_items.takeAt(i));
        else
            ++i;
    }
}

void ProfileManager::onProfileChanged(const QString& name)
{
    if (!isValidName(name)) {
        refuseName(name);
        return;
    }
    // The mark is set separately because this recall does not come from a click in the menu.
    setCurrent(name);
    m_client->selectProfile(name);
    emit profileChanged();
}

// Passes the name through the field so that it gets the same checks and questions as a typed one.
void ProfileManager::onProfileAdd(const QString& name)
{
    m_name->setText(name);
    addProfile();
    // addProfile() without arguments does not emit this signal, so it is sent here, also after a
    // refused name.
    emit profileChanged();
}

void ProfileManager::onProfileUpdate(const QString& name)
{
    if (!isValidName(name)) {
        refuseName(name);
        return;
    }
    if (!askLarge(tr("Do you really want update") + " \"" + name + "\"?"))
        return;
    m_client->updateProfile(name);
    emit profileChanged();
}

// The question comes before the search, so an unknown name is asked about but changes nothing.
void ProfileManager::onProfileRemove(const QString& name)
{
    if (!askLarge(tr("Do you really want remove") + " \"" + name + "\"?"))
        return;
    for (int i = 0; i < m_items.size(); ++i) {
        Item* item = m_items.at(i);
        // A disabled remove action marks the default entry, which is therefore kept even after a
        // Yes.
        if (item->remove->text() != name || !item->remove->isEnabled())
            continue;
        m_client->removeProfile(name);
        m_items.removeAt(i);
        deleteItem(item);
        emit profileChanged();
        emit profileRemoved(name);
        return;
    }
}

// Lets Return or the number block's Enter act like the Add button when the field has text. The
// event is not consumed, so the line edit still receives the key.
bool ProfileManager::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_name && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !m_name->text().isEmpty()) {
            addProfile();
            m_add->setFocus(Qt::OtherFocusReason);
        }
    }
    return QObject::eventFilter(watched, event);
}

// Entry texts are left alone because they are the names passed to the client.
void ProfileManager::retranslate()
{
    m_add->setText(tr("Add"));
    m_name->setPlaceholderText(tr("Profile name"));
    m_updateMenu->setTitle(tr("Update"));
    m_removeMenu->setTitle(tr("Remove"));
    // The button is refitted to the translated text: a text 26 pixels wide gives 26 + 14 = 40.
    m_add->setFixedSize(m_add->fontMetrics().horizontalAdvance(m_add->text()) + 14, 20);
}
