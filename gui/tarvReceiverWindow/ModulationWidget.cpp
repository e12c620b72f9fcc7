/*
 * Keeps a row of mode buttons, a compact panel and a combo box on one mode. Input from any of them
 * ends in select(), which stores the mode, moves the other forms and emits modulationChanged once.
 * Moving them triggers their own signals, which come back to select() and stop there because the
 * mode is already stored. The row doubles as the content of the panel's menu, which makes the
 * teardown order matter.
 */
#include "ModulationWidget.h"

#include "AllClickButton.h"
#include "ui_ModulationWidget.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QWidgetAction>

namespace {

// A mode's value serves as button id, combo box index and position in modeTips, so the modes must
// start at 0 without gaps, and the lists in init() must keep the same order.
constexpr int firstMode = DeviceFunctionsAbstract::AM;
constexpr int lastMode = DeviceFunctionsAbstract::DRM;
constexpr int modeCount = lastMode + 1;

// The mode buttons' tool tips, in the context of the row.
const char* const modeTips[modeCount] = {
    QT_TRANSLATE_NOOP("ModulationWidget", "Amplitude modulation"),
    QT_TRANSLATE_NOOP("ModulationWidget", "Synchronous amplitude modulation"),
    QT_TRANSLATE_NOOP("ModulationWidget", "Amplitude modulation with reduced carrier"),
    QT_TRANSLATE_NOOP("ModulationWidget", "Low side band"),
    QT_TRANSLATE_NOOP("ModulationWidget", "Up side band"),
    QT_TRANSLATE_NOOP("ModulationWidget", "Carrier wave"),
    QT_TRANSLATE_NOOP("ModulationWidget", "Narrow Frequency Modulation"),
    QT_TRANSLATE_NOOP("ModulationWidget", "Digital modes with LSB"),
    QT_TRANSLATE_NOOP("ModulationWidget", "Digital modes with USB"),
    QT_TRANSLATE_NOOP("ModulationWidget", "Wide Frequency Modulation"),
    QT_TRANSLATE_NOOP("ModulationWidget", "Digital Radio Mondiale")};

} // namespace

ModulationWidget::ModulationWidget(QWidget* parent)
    : QWidget(parent), m_ui(new Ui::ModulationWidget)
{
    m_ui->setupUi(this);
    setObjectName("WidgetMode");
    init();
    m_panel->hide();
    m_combo->hide();
}

ModulationWidget::~ModulationWidget()
{
    // The menu action holds this row as its default widget and deletes that
    // widget with itself; it goes once this row is gone.
    m_menu->removeAction(m_menuAction);
    m_menuAction->deleteLater();
    // The menu shows the row as its child while the action is in it, so the action must be out
    // before this, or the menu would delete the row again.
    delete m_menu;
    // The panel and the combo box belong to the window that placed them.
    if (m_combo && !m_combo->parent())
        delete m_combo.data();
    // The pointer is null if the window has already deleted the panel. An unplaced panel goes here
    // and takes its two buttons along.
    if (m_panel && !m_panel->parent())
        delete m_panel.data();
    delete m_ui;
}

void ModulationWidget::init()
{
    m_combo = new QComboBox;
    m_combo->setObjectName("ComboBoxTrxModulation");
    m_combo->setMaxVisibleItems(100);
    m_combo->setLayoutDirection(Qt::RightToLeft);

    m_panel = new QWidget;
    m_panelLayout = new QHBoxLayout(m_panel);
    m_panelLayout->setContentsMargins(0, 0, 0, 0);
    m_panelLayout->setSpacing(0);
    m_modeButton = new AllClickButton(m_panel);
    m_modeButton->setObjectName("ButtonModulation");
    m_menuButton = new QPushButton(m_panel);
    m_menuButton->setObjectName("ButtonModulationMenu");
    m_panelLayout->addWidget(m_modeButton);
    m_panelLayout->addWidget(m_menuButton);

    m_group = new QButtonGroup(this);
    QPushButton* const buttons[modeCount] = {m_ui->pbAM, m_ui->pbSAM, m_ui->pbDSB, m_ui->pbLSB,
                                             m_ui->pbUSB, m_ui->pbCW, m_ui->pbNFM, m_ui->pbDIGL,
                                             m_ui->pbDIGU, m_ui->pbWFM, m_ui->pbDRM};
    for (int id = 0; id < modeCount; ++id)
        m_group->addButton(buttons[id], id);

    m_combo->addItems({"AM", "SAM", "DSB", "LSB", "USB", "CW", "NFM", "DIGL", "DIGU", "WFM", "DRM"});
    // Set before the connections below, so the starting mode is not reported as a change.
    m_combo->setCurrentIndex(m_mode);

    retranslate();

    m_group->setExclusive(true);
    m_menu = new QMenu;
    m_menu->setObjectName("MenuModulation");
    m_menuAction = new QWidgetAction(nullptr);
    m_menuAction->setDefaultWidget(this);
    m_menu->addAction(m_menuAction);
    m_menuButton->setMenu(m_menu);

    connect(m_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { select(index); });
    // click() in select() emits this signal too, so a change made by code also passes through
    // onModulation().
    connect(m_group, &QButtonGroup::idPressed, this, &ModulationWidget::onModulation);
    connect(this, &ModulationWidget::modulationChanged, this, &ModulationWidget::showMode);
    // The steps wrap round: left on DRM goes to AM, right on AM goes to DRM.
    connect(m_modeButton, &AllClickButton::leftClicked, this,
            [this] { select(m_mode == lastMode ? firstMode : m_mode + 1); });
    connect(m_modeButton, &AllClickButton::rightClicked, this,
            [this] { select(m_mode == firstMode ? lastMode : m_mode - 1); });

    showMode(m_mode);
}

QWidget* ModulationWidget::widget() const
{
    return m_panel;
}

QWidget* ModulationWidget::comboBox() const
{
    return m_combo;
}

QString ModulationWidget::name(Mode mode) const
{
    QAbstractButton* button = m_group->button(mode);
    return button ? button->text() : QString();
}

void ModulationWidget::setLock(bool lock)
{
    // This stops the user only: setModulation() still changes the mode while locked.
    m_modeButton->setDisabled(lock);
    m_menuButton->setDisabled(lock);
    m_panel->setDisabled(lock);
    m_combo->setDisabled(lock);
}

void ModulationWidget::setModulation(DeviceFunctionsAbstract::Mode mode)
{
    select(mode);
}

void ModulationWidget::set4K(bool enable)
{
    Q_UNUSED(enable)
    for (int i = 0; i < m_combo->count(); ++i) {
        const QString text = m_combo->itemText(i);
        // The item model ignores a write of the same text, so blanks go in between to make the box
        // refresh its entries. The current index stays as it is.
        m_combo->setItemText(i, "  ");
        m_combo->setItemText(i, text);
    }
}

void ModulationWidget::onModulation(int id)
{
    // On a press of a new mode this line already runs the full change, through the combo box's
    // signal; select() below then finds the mode stored and just hides the menu.
    m_combo->setCurrentIndex(id);
    select(id);
}

void ModulationWidget::select(int requested)
{
    const int mode = qBound(firstMode, requested, lastMode);
    if (mode != m_mode) {
        // Stored before click() and setCurrentIndex(), whose signals re-enter this method.
        // Otherwise the nested call would see a change again and recurse.
        m_mode = Mode(mode);
        m_group->button(mode)->click();
        m_combo->setCurrentIndex(mode);
        emit modulationChanged(m_mode);
    }
    // Outside the condition, so that picking the current mode also closes the menu.
    m_menu->hide();
}

void ModulationWidget::retranslate()
{
    for (int id = 0; id < modeCount; ++id)
        if (QAbstractButton* button = m_group->button(id))
            button->setToolTip(tr(modeTips[id]));
    // The compact button holds a copy of the tool tip, which has to be taken again.
    showMode(m_mode);
}

void ModulationWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void ModulationWidget::showMode(Mode mode)
{
    QAbstractButton* button = m_group->button(mode);
    if (!button)
        return;
    m_modeButton->setText(button->text());
    m_modeButton->setToolTip(button->toolTip());
}
