// The function menus of a panel's keys and dials on the page buttons, and
// how the choices and the page are kept: the program's settings, profiles
// and the plug-in's own "options.ini".

#include "PultexControl.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QMenu>
#include <QSettings>

namespace {

// The submenus of a key menu and the functions each lists, in menu order.
struct SubMenu
{
    const char* title;
    // Function numbers, which are also the positions of the actions in the key's full menu.
    // Together the four lists hold 1 to 62 once each; 0 is in none because it stays at the top
    // level. A function left out here could not be chosen from the menu, since buildMenus() takes
    // all but action 0 off the top level.
    QList<int> functions;
};

const QList<SubMenu>& subMenus()
{
    // QT_TRANSLATE_NOOP only marks the titles for translation, so the list keeps the source text
    // and buildMenus() translates it when it creates the submenus.
    static const QList<SubMenu> menus = {
        {QT_TRANSLATE_NOOP("PultexControl", "Main"),
         {17, 18, 1, 2, 13, 14, 3, 4, 25, 16, 28, 19, 20, 41, 21, 22, 26, 27, 23, 24}},
        {QT_TRANSLATE_NOOP("PultexControl", "VFO/RX2"),
         {43, 44, 45, 31, 35, 42, 53, 33, 34, 32, 38, 29, 30, 36, 37, 61, 62}},
        {QT_TRANSLATE_NOOP("PultexControl", "Audio"),
         {47, 48, 49, 50, 51, 54, 55, 56, 57, 58, 7, 52, 39, 40, 5, 6, 59}},
        {QT_TRANSLATE_NOOP("PultexControl", "DSP"), {10, 46, 8, 9, 11, 12, 15, 60}},
    };
    return menus;
}

// A broken precondition stops the program, as Q_ASSERT_X would in every build.
void require(bool holds, const char* where, const char* what)
{
    if (!holds)
        qFatal("ASSERT failure in %s: \"%s\"", where, what);
}

// The panel number counts from 0 and the stored name from 1: panel 0 uses the group "Pultex1".
QString groupName(int panel)
{
    return QStringLiteral("Pultex") + QString::number(panel + 1);
}

// The stored index, or `fallback` when missing or not a number.
int storedIndex(QSettings* s, const QString& key, int fallback)
{
    const QVariant v = s->value(key);
    if (!v.isValid())
        return fallback;
    bool ok = false;
    const int index = v.toInt(&ok);
    return ok ? index : 0;
}

// The position of the checked action within its group is the function number. No group, or a group
// with nothing checked, gives -1.
int checkedIndex(const QActionGroup* group)
{
    return group ? group->actions().indexOf(group->checkedAction()) : -1;
}

} // namespace

// The order of the captions fixes the function numbers, and those numbers are what is stored.
// Moving a caption would change the meaning of saved choices and of the submenu lists.
void PultexControl::createActionsButton(QMenu* menu)
{
    require(menu != nullptr, "PultexControl::createActionsButton", "menu != nullptr");
    for (const QString& caption : ButtonsNames)
        menu->addAction(caption);
}

void PultexControl::createActionsDial(QMenu* menu)
{
    require(menu != nullptr, "PultexControl::createActionsDial", "menu != nullptr");
    for (const QString& caption : DialsNames)
        menu->addAction(caption);
}

// Each key gets one flat menu first, so that an action's position equals its function number, and
// is then rearranged into submenus. The exclusive group keeps the flat order, which
// buttonFunction() and the readers rely on.
void PultexControl::buildMenus()
{
    for (int i = 0; i < AssignableKeys; ++i) {
        auto* menu = new QMenu;
        createActionsButton(menu);
        m_buttonMenus << menu;
        // A copy of the list, so the positions stay valid while actions are removed from the menu
        // below.
        const QList<QAction*> actions = menu->actions();

        QList<QMenu*> subs;
        for (const SubMenu& sub : subMenus()) {
            auto* submenu = new QMenu(QCoreApplication::translate("PultexControl", sub.title));
            // The submenu shows the same QAction object and does not own it; the key's menu
            // remains its parent.
            for (int function : sub.functions)
                submenu->addAction(actions.at(function));
            subs << submenu;
            m_subMenus << submenu;
        }

        auto* group = new QActionGroup(this);
        group->setExclusive(true);
        for (QAction* action : actions) {
            action->setCheckable(true);
            group->addAction(action);
        }
        // setChecked() does not make the group emit triggered(), so the tool tip for function 0 is
        // set by hand below.
        actions.first()->setChecked(true);
        connect(group, &QActionGroup::triggered, this, &PultexControl::changedFunctionButton);
        m_buttonGroups << group;

        // Page buttons for keys are named from 1 (group 0 belongs to "pbFunc1"), those for dials
        // from 0.
        QPushButton* button = pageButton(QStringLiteral("pbFunc") + QString::number(i + 1));
        require(button != nullptr, "PultexControl::PultexControl", "button != nullptr");
        button->setMenu(menu);
        button->setToolTip(ButtonsNames.first());

        // removeAction() takes the action off the top level without deleting it, so it lives on in
        // its submenu and in the group. Action 0 stays, followed by the four submenus.
        for (int a = 1; a < actions.size(); ++a)
            menu->removeAction(actions.at(a));
        for (QMenu* submenu : subs)
            menu->addMenu(submenu);
    }

    for (int d = 0; d < Dials; ++d) {
        auto* menu = new QMenu;
        createActionsDial(menu);
        m_dialMenus << menu;
        auto* group = new QActionGroup(this);
        group->setExclusive(true);
        for (QAction* action : menu->actions()) {
            action->setCheckable(true);
            group->addAction(action);
        }
        menu->actions().first()->setChecked(true);
        connect(group, &QActionGroup::triggered, this, &PultexControl::changedFunctionDial);
        m_dialGroups << group;

        QPushButton* button = pageButton(QStringLiteral("pbDial") + QString::number(d));
        require(button != nullptr, "PultexControl::PultexControl", "button != nullptr");
        button->setMenu(menu);
        button->setToolTip(DialsNames.first());
        // Dial 0 has its menu and group like the others, which keeps list positions equal to dial
        // numbers, but its button is hidden.
        button->setVisible(d != 0);
    }
}

// QList::value() yields a null group for a number outside the list, so the result is then -1
// instead of a failed access.
int PultexControl::buttonFunction(int group) const
{
    return checkedIndex(m_buttonGroups.value(group));
}

int PultexControl::dialFunction(int dial) const
{
    return checkedIndex(m_dialGroups.value(dial));
}

// Finds the key through sender(), so it works only when called by a group's triggered() signal; a
// direct call finds no group and changes nothing.
void PultexControl::changedFunctionButton(QAction* action)
{
    Q_UNUSED(action)
    const int i = m_buttonGroups.indexOf(qobject_cast<QActionGroup*>(sender()));
    if (i < 0)
        return;
    QPushButton* button = pageButton(QStringLiteral("pbFunc") + QString::number(i + 1));
    const int k = buttonFunction(i);
    if (!button || k < 0)
        return;
    button->setText(ButtonsShortNames.at(k));
    button->setToolTip(ButtonsNames.at(k));
}

void PultexControl::changedFunctionDial(QAction* action)
{
    Q_UNUSED(action)
    const int d = m_dialGroups.indexOf(qobject_cast<QActionGroup*>(sender()));
    if (d < 0)
        return;
    QPushButton* button = pageButton(QStringLiteral("pbDial") + QString::number(d));
    const int k = dialFunction(d);
    if (!button || k < 0)
        return;
    button->setText(DialsShortNames.at(k));
    button->setToolTip(DialsNames.at(k));
}

void PultexControl::writeGroup(QSettings* s, bool profile)
{
    s->beginGroup(groupName(m_panel));
    for (int i = 0; i < m_buttonGroups.size(); ++i)
        s->setValue(QStringLiteral("FunctionButton") + QString::number(i), buttonFunction(i));
    // Profiles number the dial keys from 0, settings from -1: dial 1 is "FunctionDial1" in a
    // profile and "FunctionDial0" in the settings. The two readers use the same numbering, so
    // change both sides together.
    for (int d = 0; d < m_dialGroups.size(); ++d)
        s->setValue(QStringLiteral("FunctionDial") + QString::number(profile ? d : d - 1), dialFunction(d));
    // Runs before endGroup(), so the options land in this panel's group.
    if (profile)
        m_options->writeProfile(s);
    else
        m_options->writeSettings(s);
    s->endGroup();
}

void PultexControl::writeSettings(QSettings* settings)
{
    require(settings != nullptr, "PultexControl::writeSettings", "pS != nullptr");
    writeGroup(settings, false);
}

void PultexControl::writeProfile(QSettings* settings)
{
    require(settings != nullptr, "PultexControl::writeProfile", "pS != nullptr");
    writeGroup(settings, true);
}

// Sets every key and dial: a missing or out-of-range entry selects function 0, unlike
// readProfile(), which leaves the present choice.
void PultexControl::readSettings(QSettings* settings)
{
    require(settings != nullptr, "PultexControl::readSettings", "pS != nullptr");
    QSettings* s = settings;
    s->beginGroup(groupName(m_panel));
    for (int i = 0; i < m_buttonGroups.size(); ++i) {
        int k = storedIndex(s, QStringLiteral("FunctionButton") + QString::number(i), 0);
        if (k < 0 || k >= ButtonFunctions)
            k = 0;
        QActionGroup* group = m_buttonGroups.at(i);
        QAction* action = group->actions().at(k);
        action->setChecked(true);
        // setChecked() alone does not emit triggered(). Emitting it from the group updates the
        // text and tool tip and gives the handler the sender it needs.
        emit group->triggered(action);
    }
    for (int d = 0; d < m_dialGroups.size(); ++d) {
        int k = storedIndex(s, QStringLiteral("FunctionDial") + QString::number(d - 1), 0);
        if (k < 0 || k >= DialFunctions)
            k = 0;
        QActionGroup* group = m_dialGroups.at(d);
        QAction* action = group->actions().at(k);
        action->setChecked(true);
        emit group->triggered(action);
    }
    m_options->readSettings(s);
    s->endGroup();
    // Sent after each settings read, even if the values are unchanged; readProfile() sends
    // neither.
    emit currentRxChanged(currentRx());
    emit currentRxChannelChanged(currentRxChannel());
}

void PultexControl::readProfile(QSettings* settings)
{
    require(settings != nullptr, "PultexControl::readProfile", "pS != nullptr");
    QSettings* s = settings;
    s->beginGroup(groupName(m_panel));
    // A choice read from a profile shows on its page button as well.
    for (int i = 0; i < m_buttonGroups.size(); ++i) {
        // The fallback -1 marks a missing entry, which the range check skips, so a profile without
        // this key keeps the current function.
        const int k = storedIndex(s, QStringLiteral("FunctionButton") + QString::number(i), -1);
        if (k < 0 || k >= ButtonFunctions)
            continue;
        QActionGroup* group = m_buttonGroups.at(i);
        QAction* action = group->actions().at(k);
        action->setChecked(true);
        emit group->triggered(action);
    }
    for (int d = 0; d < m_dialGroups.size(); ++d) {
        const int k = storedIndex(s, QStringLiteral("FunctionDial") + QString::number(d), -1);
        if (k < 0 || k >= DialFunctions)
            continue;
        QActionGroup* group = m_dialGroups.at(d);
        QAction* action = group->actions().at(k);
        action->setChecked(true);
        emit group->triggered(action);
    }
    m_options->readProfile(s);
    s->endGroup();
}

// The file lies beside the program's executable and is shared by the panels, each in its own
// group.
QString PultexControl::ownSettingsFile()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/options.ini");
}

void PultexControl::writeSettings()
{
    QSettings s(ownSettingsFile(), QSettings::IniFormat);
    writeSettings(&s);
}

void PultexControl::readSettings()
{
    QSettings s(ownSettingsFile(), QSettings::IniFormat);
    readSettings(&s);
}
