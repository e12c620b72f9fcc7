/*
 * Shows one list of filters as buttons and as a combo box, where a button's id, its place in
 * m_buttons and its combo index are the same number. A click on a button moves the combo box, and
 * onComboIndex announces the filter and clicks the matching button. That second click sets the
 * index the combo box already has, which signals nothing, so the loop ends there. Rebuilding
 * blocks the combo box and announces filter 0 once.
 */
#include "FiltersWidgets.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

FiltersWidgets::FiltersWidgets(QObject* parent)
    : QObject(parent), m_buttons(new QList<QPushButton*>)
{
    m_panel = new QWidget;
    m_layout = new QHBoxLayout(m_panel);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);
    m_label = new QLabel(tr("Filter:"), m_panel);
    m_combo = new QComboBox(m_panel);
    m_combo->setObjectName("ComboBoxFilters");
    m_combo->setMaxVisibleItems(20);
    m_layout->addWidget(m_label);
    m_layout->addWidget(m_combo);
    m_group = new QButtonGroup(m_panel);
    m_group->setExclusive(true);
    m_label->hide();
    m_combo->hide();

    connect(m_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &FiltersWidgets::onComboIndex);
    connect(m_group, &QButtonGroup::idClicked, this,
            &FiltersWidgets::onButtonClicked);
}

FiltersWidgets::~FiltersWidgets()
{
    // The buttons belong to the panel.
    delete m_buttons;
}

void FiltersWidgets::init(DeviceFunctionsAbstract* device)
{
    if (device == m_device)
        return;
    m_device = device;
    // A null device leaves the existing buttons in place, but setFilter and updateText then do
    // nothing.
    initControls();
}

QString FiltersWidgets::entryText(const QString& preset)
{
    if (preset.contains('K')) {
        QString text = preset;
        return text.replace("K", " kHz");
    }
    return preset + tr(" Hz");
}

void FiltersWidgets::initControls()
{
    if (!m_device)
        return;
    // While the combo box is emptied and refilled its index passes through -1
    // and 0; the receivers hear about the new presets once, below.
    const QSignalBlocker blocker(m_combo);
    for (QPushButton* button : qAsConst(*m_buttons)) {
        m_layout->removeWidget(button);
        m_group->removeButton(button);
        delete button;
    }
    m_buttons->clear();
    m_combo->clear();

    // With maxFilterNum() at 3 the loop makes ids 0 to 2 for presets and id 3 for "User". A
    // negative number counts as 0, so "User" is there in any case and first() below has a button
    // to return.
    const int presets = qMax(0, m_device->maxFilterNum());
    for (int i = 0; i <= presets; ++i) {
        auto* button = new QPushButton(m_panel);
        button->setObjectName(QString("ReceiverWindowButtonFilter%1").arg(i));
        const bool user = i == presets;
        const QString preset = user ? QString() : m_device->filterName(m_mode, uint(i));
        // The buttons name the width as the drop-down list does, unit and all.
        button->setText(user ? tr("User") : entryText(preset));
        button->setCheckable(true);
        button->setVisible(!m_compact);
        m_layout->addWidget(button);
        m_group->addButton(button, i);
        m_buttons->append(button);
        m_combo->addItem(user ? tr("User") : entryText(preset));
    }
    m_filter = 0;
    // setChecked does not raise idClicked and the combo box is blocked, so the emit below is the
    // only announcement.
    m_buttons->first()->setChecked(true);
    m_combo->setCurrentIndex(0);
    emit filterChanged(0);
}

void FiltersWidgets::updateText()
{
    if (!m_device || m_buttons->size() < 2)
        return;
    // The last button is "User", which keeps its text in every mode.
    for (int i = 0; i < m_buttons->size() - 1; ++i) {
        const QString preset = m_device->filterName(m_mode, uint(i));
        m_buttons->at(i)->setText(entryText(preset));
        m_combo->setItemText(i, entryText(preset));
    }
}

void FiltersWidgets::setModulation(DeviceFunctionsAbstract::Mode mode)
{
    if (mode == m_mode)
        return;
    // The mode is stored before updateText, which asks the device for names by m_mode, and
    // receivers of modulationChanged find the new texts in place.
    m_mode = mode;
    m_panel->setVisible(mode != DeviceFunctionsAbstract::DRM);
    updateText();
    emit modulationChanged(mode);
}

void FiltersWidgets::setFilter(unsigned int index)
{
    if (!m_device || index >= filters() || index == m_filter)
        return;
    m_filter = index;
    m_buttons->at(int(index))->setChecked(true);
    // The button above is checked silently; filterChanged comes from this index change by way of
    // onComboIndex.
    m_combo->setCurrentIndex(int(index));
}

int FiltersWidgets::fullWidth() const
{
    int width = 0;
    for (QPushButton* button : qAsConst(*m_buttons))
        width += button->sizeHint().width();
    // Three buttons 40, 40 and 50 wide with a spacing of 2 give 130 + 2 * 2 = 134. The lower bound
    // of 0 keeps an empty row from getting a negative gap.
    return width + qMax(0, int(m_buttons->size()) - 1) * m_layout->spacing();
}

void FiltersWidgets::setCompactMode(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    for (QPushButton* button : qAsConst(*m_buttons))
        button->setVisible(!compact);
    m_label->setVisible(compact);
    m_combo->setVisible(compact);
}

void FiltersWidgets::set4K(bool enable)
{
    Q_UNUSED(enable)
    for (int i = 0; i < m_combo->count(); ++i) {
        const QString text = m_combo->itemText(i);
        // The item model reports a change only when the text differs, so the text is replaced and
        // then restored.
        m_combo->setItemText(i, "  ");
        m_combo->setItemText(i, text);
    }
}

void FiltersWidgets::onComboIndex(int index)
{
    // An emptied combo box reports -1, which is no filter.
    if (index < 0 || index >= m_buttons->size())
        return;
    emit filterChanged(unsigned(index));
    if (QAbstractButton* button = m_group->button(index))
        button->click();
}

void FiltersWidgets::onButtonClicked(int id)
{
    m_combo->setCurrentIndex(id);
}
