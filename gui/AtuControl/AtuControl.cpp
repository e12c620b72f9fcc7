/*
 * Holds the tuner mode as one number that the switch button steps through, the menu picks directly
 * and setMode() sets from code. Each of these paths stores the mode and refreshes the button text
 * before it emits modeChanged, so listeners already read the new value from mode(). The panel and
 * the menu start without a parent, which is why the destructor has to deal with both.
 */
#include "AtuControl.h"

#include "CheckedConnect.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

AtuControl* AtuControl::instance()
{
    static QPointer<AtuControl> control;
    // The QPointer turns null once the application object has deleted the control, so a later call
    // never returns a dangling pointer.
    if (!control)
        control = new AtuControl(QCoreApplication::instance());
    return control;
}

AtuControl::AtuControl(QObject* parent) : QObject(parent)
{
    m_panel = new QWidget;
    auto* layout = new QHBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_switch = new QPushButton(m_panel);
    m_switch->setObjectName("AtuBtSwitch");
    m_menuButton = new QPushButton(m_panel);
    m_menuButton->setObjectName("AtuBtMenu");
    layout->addWidget(m_switch);
    layout->addWidget(m_menuButton);

    m_menu = new QMenu;
    m_group = new QActionGroup(m_menu);
    m_group->setExclusive(true);
    const char* const texts[3] = {"ATU: Bypass", "ATU: TX", "ATU: RX"};
    for (int i = 0; i < 3; ++i) {
        m_modes[i] = m_menu->addAction(texts[i]);
        m_modes[i]->setCheckable(true);
        m_group->addAction(m_modes[i]);
    }
    m_modes[0]->setChecked(true);
    m_menu->addSeparator();
    m_rxAfterTuned = m_menu->addAction("RX after tuned");
    m_rxAfterTuned->setCheckable(true);
    m_menuButton->setMenu(m_menu);
    updateText();
    m_panel->hide();

    CHECKED_CONNECT(m_switch, SIGNAL(clicked()), this, SLOT(onSwitch()));
    CHECKED_CONNECT(m_group, SIGNAL(triggered(QAction*)), this, SLOT(onMode(QAction*)));
    CHECKED_CONNECT(m_rxAfterTuned, SIGNAL(toggled(bool)), this, SIGNAL(rxAfterTunedChanged(bool)));
}

AtuControl::~AtuControl()
{
    // A panel placed in a window belongs to its parent and is left alone here; the pointer is null
    // if that parent is already gone. setMenu() takes no ownership, so the menu is deleted
    // separately, along with its actions and group.
    if (m_panel && !m_panel->parent())
        delete m_panel.data();
    delete m_menu;
}

bool AtuControl::rxAfterTuned() const
{
    return m_rxAfterTuned->isChecked();
}

void AtuControl::updateText()
{
    static const char* const texts[3] = {"ATU: BPS", "ATU: TX", "ATU: RX"};
    m_switch->setText(texts[qBound(0, m_mode, 2)]);
}

void AtuControl::setMode(int mode)
{
    // Ends the echo when a listener of modeChanged sets the same mode back.
    if (mode == m_mode)
        return;
    m_mode = qBound(0, mode, 2);
    updateText();
    emit modeChanged(m_mode);
}

void AtuControl::setRxAfterTuned(bool enable)
{
    m_rxAfterTuned->setChecked(enable);
}

void AtuControl::onSwitch()
{
    m_mode = (m_mode + 1) % 3;
    // setChecked() does not make the group emit triggered, so onMode() stays out and modeChanged
    // goes out once per click.
    m_modes[m_mode]->setChecked(true);
    updateText();
    emit modeChanged(m_mode);
}

void AtuControl::onMode(QAction* action)
{
    // The position in the group equals the mode because the constructor added the entries in mode
    // order.
    const int index = m_group->actions().indexOf(action);
    if (index < 0)
        return;
    m_mode = qMin(index, 2);
    updateText();
    emit modeChanged(m_mode);
}
