/*
 * Builds the antenna panel, a few buttons with drop-down menus of combo boxes, and turns the
 * choices made there into signals. The name lists and the transceiver count are just stored until
 * build() makes the boxes and buttons from them, so settings can be read usefully only after it.
 * The widgets themselves hold the state: the getters ask them, and a change made by code takes the
 * same handlers as a click. HF receive changes pass through RxAntControl, whose antChanged is
 * forwarded as rxHfChanged. The RX ANT button, the antenna box and the RX ONLY buttons keep each
 * other in step, and the chain ends because setting an unchanged value emits nothing.
 */
#include "AntSwitcher.h"

#include "CheckedConnect.h"
#include "RxAntControl.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSpacerItem>
#include <QTimer>
#include <QWidgetAction>

namespace {

AntSwitcher* g_switcher = nullptr;

const QString kGroup = QStringLiteral("AntSwitcher");

// The item-flags role of the standard item model (Qt::UserRole - 1).
constexpr int kFlagsRole = Qt::UserRole - 1;

} // namespace

// The shared switcher has no parent, so whoever uses it last has to delete it. The destructor
// clears the pointer, and the next call then makes a new one.
AntSwitcher* AntSwitcher::instance()
{
    if (!g_switcher)
        g_switcher = new AntSwitcher(nullptr);
    return g_switcher;
}

// A switcher constructed directly does not become the shared one; instance() alone sets that.
AntSwitcher::AntSwitcher(QObject* parent)
    : AntennaSwitcherAbstract(parent)
    , m_rxAntControl(new RxAntControl(this))
{
    createWidgets();
    connect(m_rxAntControl, &RxAntControl::antChanged, this, &AntennaSwitcherAbstract::rxHfChanged);
    connect(m_rxAntControl, &RxAntControl::antRestore, this, &AntSwitcher::restoreHfAnt);
}

// The transmit boxes can outlive the switcher inside a placed panel, so their connections are cut
// before this object goes.
AntSwitcher::~AntSwitcher()
{
    if (g_switcher == this)
        g_switcher = nullptr;
    for (const QMetaObject::Connection& c : qAsConst(m_txConnections))
        disconnect(c);
    // The panel stays with the layout that took it; one never placed goes
    // with the switcher.
    if (m_widget && !m_widget->parent()) {
        // The menus' panels go with their actions, before the menus, which
        // would otherwise hand each back as a window of its own (styled again
        // under the application's style sheet) for the action to delete.
        qDeleteAll(m_widget->findChildren<QWidgetAction*>());
        delete m_widget.data();
    }
}

// The row is made without a parent; the QWidgetAction that gets it as default widget takes
// ownership, and the box goes with the row. labelOut may be null.
QWidget* AntSwitcher::makeRow(const QString& label, QComboBox* box, const QMargins& margins, QLabel** labelOut)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(margins);
    layout->setSpacing(4);
    auto* text = new QLabel(label, row);
    box->setParent(row);
    layout->addWidget(text);
    layout->addWidget(box);
    if (labelOut)
        *labelOut = text;
    return row;
}

// Makes the fixed part of the panel once. The menu runs from the title over Save per band and RX
// HF to the RX ONLY grid, RX VHF and TX VHF; the transmit rows and the grid's buttons come from
// build().
void AntSwitcher::createWidgets()
{
    m_widget = new QWidget(nullptr);
    auto* layout = new QHBoxLayout(m_widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_antButton = new QPushButton(tr("ANT"), m_widget);
    m_antButton->setObjectName(QStringLiteral("ButtonAntSw"));
    m_antButton->setToolTip(tr("Antenna switch"));
    m_antButton->setCheckable(true);
    m_rxAntButton = new QPushButton(tr("RX ANT"), m_widget);
    m_rxAntButton->setObjectName(QStringLiteral("ButtonRxAnt"));
    m_rxAntButton->setToolTip(tr("Receive on RX antenna"));
    m_rxAntButton->setCheckable(true);
    m_rxAntMenuButton = new QPushButton(m_widget);
    m_rxAntMenuButton->setObjectName(QStringLiteral("ButtonRxAntMenu"));
    layout->addWidget(m_antButton);
    layout->addSpacing(2);
    layout->addWidget(m_rxAntButton);
    layout->addWidget(m_rxAntMenuButton);

    m_menu = new QMenu(m_antButton);
    m_menu->setObjectName(QStringLiteral("MenuRxAnt"));
    m_antButton->setMenu(m_menu);
    m_title = new QLabel(QStringLiteral("Antenna switch"));
    m_title->setObjectName(QStringLiteral("LabelAntSwitchTitle"));
    auto* titleAction = new QWidgetAction(m_menu);
    titleAction->setDefaultWidget(m_title);
    m_menu->addAction(titleAction);
    m_menu->addSeparator();
    m_savePerBand = new QCheckBox(QStringLiteral("Save per band"));
    auto* saveAction = new QWidgetAction(m_menu);
    saveAction->setDefaultWidget(m_savePerBand);
    m_menu->addAction(saveAction);
    m_menu->addSeparator();

    auto comboBox = [] {
        auto* box = new QComboBox;
        box->setObjectName(QStringLiteral("cbAntSwitcher"));
        return box;
    };
    m_rxHf = comboBox();
    m_rxVhf = comboBox();
    m_txVhf = comboBox();
    m_antenna = comboBox();
    auto* rxHfAction = new QWidgetAction(m_menu);
    rxHfAction->setDefaultWidget(makeRow(QStringLiteral("RX HF:"), m_rxHf, QMargins(4, 4, 4, 0)));
    m_menu->addAction(rxHfAction);

    m_rxOnlyWidget = new QWidget;
    m_rxOnlyGrid = new QGridLayout(m_rxOnlyWidget);
    m_rxOnlyGrid->setContentsMargins(4, 4, 4, 4);
    m_rxOnlyGrid->setSpacing(4);
    // This action is kept because build() inserts the transmit rows in front of it.
    m_rxOnlyAction = new QWidgetAction(m_menu);
    m_rxOnlyAction->setDefaultWidget(m_rxOnlyWidget);
    m_menu->addAction(m_rxOnlyAction);
    m_menu->addSeparator();
    auto* rxVhfAction = new QWidgetAction(m_menu);
    rxVhfAction->setDefaultWidget(makeRow(QStringLiteral("RX VHF:"), m_rxVhf, QMargins(4, 4, 4, 0)));
    m_menu->addAction(rxVhfAction);
    auto* txVhfAction = new QWidgetAction(m_menu);
    txVhfAction->setDefaultWidget(makeRow(QStringLiteral("TX VHF:"), m_txVhf, QMargins(4, 4, 4, 0)));
    m_menu->addAction(txVhfAction);

    // The receive-only antenna is chosen in a menu of its own, opened by the small button beside
    // RX ANT.
    m_rxAntMenu = new QMenu(m_rxAntMenuButton);
    auto* antennaAction = new QWidgetAction(m_rxAntMenu);
    antennaAction->setDefaultWidget(makeRow(QStringLiteral("Antenna:"), m_antenna, QMargins(4, 4, 4, 4)));
    m_rxAntMenu->addAction(antennaAction);
    m_rxAntMenuButton->setMenu(m_rxAntMenu);

    // currentIndexChanged also fires for changes made by code, so reading settings or AntSaver
    // setting an index is announced like a choice by hand.
    CHECKED_CONNECT(m_rxHf, qOverload<int>(&QComboBox::currentIndexChanged), this, &AntSwitcher::onRxHfIndex);
    CHECKED_CONNECT(m_rxVhf, qOverload<int>(&QComboBox::currentIndexChanged), this, &AntSwitcher::onRxVhfIndex);
    CHECKED_CONNECT(m_txVhf, qOverload<int>(&QComboBox::currentIndexChanged), this, &AntSwitcher::onTxVhfIndex);
    CHECKED_CONNECT(m_antenna, qOverload<int>(&QComboBox::currentIndexChanged), this, &AntSwitcher::onRxAntChanged);
    CHECKED_CONNECT(m_rxAntButton, &QPushButton::toggled, this, &AntSwitcher::onRxAnt);
    // The menu button is locked while the receive-only antenna is in use.
    CHECKED_CONNECT(m_rxAntButton, &QPushButton::toggled, m_rxAntMenuButton, &QWidget::setDisabled);
    // Slots run in the order they were connected: onSavePerBand has brought the transmit boxes in
    // line before savePerBandChanged goes out.
    CHECKED_CONNECT(m_savePerBand, &QCheckBox::toggled, this, &AntSwitcher::onSavePerBand);
    CHECKED_CONNECT(m_savePerBand, &QCheckBox::toggled, this, &AntSwitcher::savePerBandChanged);
}

// Null once the panel has been deleted together with the layout that took it.
QWidget* AntSwitcher::widget() const
{
    return m_widget.data();
}

// isVisible is also false while a parent is hidden, so a panel in a hidden window counts as not
// enabled.
bool AntSwitcher::isEnable() const
{
    return m_widget && m_widget->isVisible();
}

// Guards the writers and readProfile: without any names there is nothing to store, and what is
// already stored stays untouched.
bool AntSwitcher::holdsAntennas() const
{
    for (QComboBox* box : allBoxes()) {
        if (box->count() > 0)
            return true;
    }
    return false;
}

QList<QComboBox*> AntSwitcher::allBoxes() const
{
    QList<QComboBox*> boxes{m_rxHf, m_rxVhf, m_txVhf, m_antenna};
    boxes.append(m_txHf);
    return boxes;
}

// Like the name setters below, this takes effect at the next build().
void AntSwitcher::setTrxCount(uint count)
{
    m_trxCount = count;
}

void AntSwitcher::setRxHf(const QStringList& names)
{
    m_rxHfNames = names;
}

void AntSwitcher::setTxHf(const QStringList& names)
{
    m_txHfNames = names;
}

void AntSwitcher::setRxVhf(const QStringList& names)
{
    m_rxVhfNames = names;
}

void AntSwitcher::setTxVhf(const QStringList& names)
{
    m_txVhfNames = names;
}

// trx counts from 0, while the row labels count from 1: trx 0 is the row TRX1. Beyond the last row
// the result is null.
QComboBox* AntSwitcher::txHfBox(uint trx) const
{
    return trx < uint(m_txHf.size()) ? m_txHf.at(int(trx)) : nullptr;
}

// Can be called again with new names or another count; the earlier rows and buttons are removed
// first. The selections are not carried over: filled boxes start at index 0.
void AntSwitcher::build()
{
    // 1. The rows of the previous build.
    for (const QMetaObject::Connection& c : qAsConst(m_txConnections))
        disconnect(c);
    m_txConnections.clear();
    for (QWidgetAction* action : qAsConst(m_txActions)) {
        // removeAction just takes the entry out of the menu. Deleting the action later also
        // deletes its row and the box in it, while the lists below are emptied at once so that no
        // lookup finds the old ones.
        m_menu->removeAction(action);
        action->deleteLater();
    }
    m_txActions.clear();
    m_txRows.clear();
    m_txLabels.clear();
    m_txHf.clear();
    // 3. first: the buttons of the previous build go before the combo boxes
    // are cleared, so no handler finds a button of the old build.
    for (QPushButton* button : qAsConst(m_rxOnlyButtons)) {
        m_rxOnlyGrid->removeWidget(button);
        delete button;
    }
    m_rxOnlyButtons.clear();
    for (QSpacerItem* spacer : qAsConst(m_spacers)) {
        // The layout gives up a removed item without deleting it, so the delete is needed here.
        m_rxOnlyGrid->removeItem(spacer);
        delete spacer;
    }
    m_spacers.clear();
    // 2. The shared combo boxes; their index -1 on the way changes nothing.
    m_rxHf->clear();
    m_rxVhf->clear();
    m_txVhf->clear();
    m_antenna->clear();

    // 4. One transmit row per transceiver, before the RX ONLY grid.
    for (uint trx = 0; trx < m_trxCount; ++trx) {
        // The names are added before the box is connected, so its move from -1 to 0 does not reach
        // onTxHfIndex.
        auto* box = new QComboBox;
        box->setObjectName(QStringLiteral("cbAntSwitcher"));
        box->addItems(m_txHfNames);
        QLabel* label = nullptr;
        QWidget* row = makeRow(QStringLiteral("TRX%1 HF:").arg(trx + 1), box, QMargins(4, 4, 4, 0), &label);
        auto* action = new QWidgetAction(m_menu);
        action->setDefaultWidget(row);
        m_menu->insertAction(m_rxOnlyAction, action);
        m_txHf.append(box);
        m_txLabels.append(label);
        m_txRows.append(row);
        m_txActions.append(action);
        m_txConnections.append(connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this,
                                       &AntSwitcher::onTxHfIndex));
    }
    // 5. The shared lists; the last RX HF name is never a receive-only one.
    m_rxHf->addItems(m_rxHfNames);
    // These boxes are already connected, so filling an empty one moves it to index 0 and announces
    // that antenna.
    m_rxVhf->addItems(m_rxVhfNames);
    m_txVhf->addItems(m_txVhfNames);
    // From the names A, B and C the candidates are A and B; a single name is kept. Candidate k has
    // the same index in the RX HF list.
    QStringList candidates = m_rxHfNames;
    if (candidates.size() >= 2)
        candidates.removeLast();
    // The buttons do not exist yet, so onRxAntChanged returns without doing anything for this
    // first index.
    m_antenna->addItems(candidates);

    // 6. One RX ONLY button per candidate.
    for (const QString& name : qAsConst(candidates)) {
        // The button's place in the list is its antenna index; the handlers and the antenna box
        // rely on that.
        auto* button = new QPushButton(QStringLiteral(" ") + name + QStringLiteral(" RX ONLY "), m_rxOnlyWidget);
        button->setObjectName(QStringLiteral("ButtonRxOnly"));
        button->setCheckable(true);
        CHECKED_CONNECT(button, &QPushButton::toggled, this, &AntSwitcher::onRxOnly);
        auto* spacer = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
        const int row = m_rxOnlyButtons.size();
        m_rxOnlyGrid->addItem(spacer, row, 0);
        m_rxOnlyGrid->addWidget(button, row, 1);
        m_rxOnlyButtons.append(button);
        m_spacers.append(spacer);
    }

    // 7. A panel not yet placed is only marked: shown, it would open as a
    // window of its own.
    const bool show = !m_txHf.isEmpty() || !m_txHfNames.isEmpty() || !m_rxVhfNames.isEmpty()
        || !m_txVhfNames.isEmpty();
    if (m_widget && (m_widget->parentWidget() || !show))
        m_widget->setVisible(show);
    // 8.
    setDisableRxOnlyButton(0);
}

// Locks one RX ONLY button and frees the others. build() calls it with 0 because the new transmit
// boxes stand at index 0; an index without a button changes nothing.
void AntSwitcher::setDisableRxOnlyButton(int index)
{
    if (index < 0 || index >= m_rxOnlyButtons.size())
        return;
    for (int k = 0; k < m_rxOnlyButtons.size(); ++k)
        m_rxOnlyButtons.at(k)->setEnabled(k != index);
    followRxOnlyButton();
}

// The RX ANT button is enabled exactly when the RX ONLY button of the chosen
// receive-only antenna is.
void AntSwitcher::followRxOnlyButton()
{
    const int current = m_antenna->currentIndex();
    if (current >= 0 && current < m_rxOnlyButtons.size())
        m_rxAntButton->setEnabled(m_rxOnlyButtons.at(current)->isEnabled());
}

// An antenna in use for transmitting cannot be receive-only. Index k is taken as the same antenna
// in both lists: with four buttons and transmit boxes at 0 and 2, buttons 0 and 2 are locked and 1
// and 3 are free. rxAntEnable goes out for each button, changed or not.
void AntSwitcher::updateRxAnt()
{
    if (m_rxOnlyButtons.isEmpty())
        return;
    for (QPushButton* button : qAsConst(m_rxOnlyButtons))
        button->setEnabled(true);
    for (int k = 0; k < m_rxOnlyButtons.size(); ++k) {
        bool enabled = true;
        for (QComboBox* box : qAsConst(m_txHf)) {
            if (box->currentIndex() == k)
                enabled = false;
        }
        m_rxOnlyButtons.at(k)->setEnabled(enabled);
        emit rxAntEnable(k, enabled);
    }
    followRxOnlyButton();
}

// Index -1 means all entries; any other index outside the box is ignored, as is a null box.
void AntSwitcher::setItemEnable(QComboBox* box, int index, bool enable)
{
    if (!box)
        return;
    auto apply = [box, enable](int k) {
        // Flags of 0 leave the entry neither enabled nor selectable, so it cannot be picked from
        // the list, though setCurrentIndex still reaches it. The colour just makes this visible.
        box->setItemData(k, enable ? 33 : 0, kFlagsRole);
        box->setItemData(k, enable ? QColor(Qt::white) : QColor(Qt::gray), Qt::ForegroundRole);
    };
    if (index == -1) {
        for (int k = 0; k < box->count(); ++k)
            apply(k);
    } else if (index >= 0 && index < box->count()) {
        apply(index);
    }
}

int AntSwitcher::rxHfIndex() const
{
    return m_rxHf->currentIndex();
}

// An unknown transceiver reports 0, while an existing but empty box reports -1.
int AntSwitcher::txHfIndex(uint trx) const
{
    QComboBox* box = txHfBox(trx);
    return box ? box->currentIndex() : 0;
}

int AntSwitcher::rxVhfIndex() const
{
    return m_rxVhf->currentIndex();
}

int AntSwitcher::txVhfIndex() const
{
    return m_txVhf->currentIndex();
}

// An index outside the list is ignored instead of clearing the selection. Setting the current
// index again emits nothing.
void AntSwitcher::setRxHfIndex(int index)
{
    if (index >= 0 && index < m_rxHf->count())
        m_rxHf->setCurrentIndex(index);
}

// Does nothing: the transmit antenna is set per transceiver, by the overload that takes trx.
void AntSwitcher::setTxHfIndex(int)
{
}

// While Save per band is off, onTxHfIndex passes the new index on to the other transceivers' boxes
// too.
void AntSwitcher::setTxHfIndex(uint trx, uint index)
{
    if (QComboBox* box = txHfBox(trx))
        box->setCurrentIndex(int(index));
}

void AntSwitcher::setRxVhfIndex(int index)
{
    if (index >= 0 && index < m_rxVhf->count())
        m_rxVhf->setCurrentIndex(index);
}

void AntSwitcher::setTxVhfIndex(int index)
{
    if (index >= 0 && index < m_txVhf->count())
        m_txVhf->setCurrentIndex(index);
}

bool AntSwitcher::isRxOnlyEnable() const
{
    return m_rxAntButton->isChecked();
}

bool AntSwitcher::savePerBand() const
{
    return m_savePerBand->isChecked();
}

// Here i is an antenna index, not a transceiver. An antenna without an RX ONLY button, such as the
// last RX HF name, is free for transmitting.
bool AntSwitcher::isTxHfOutEnable(uint i) const
{
    if (i >= uint(m_rxOnlyButtons.size()))
        return true;
    return !m_rxOnlyButtons.at(int(i))->isChecked();
}

// Several buttons can be checked at once; the lowest index is returned, or -1 for none.
int AntSwitcher::rxOnly() const
{
    for (int k = 0; k < m_rxOnlyButtons.size(); ++k) {
        if (m_rxOnlyButtons.at(k)->isChecked())
            return k;
    }
    return -1;
}

// The button's toggled signal runs onRxOnly, which brings the RX ANT button and the transmit lists
// in line.
void AntSwitcher::setRxOnlyAnt(int index, bool on)
{
    if (index >= 0 && index < m_rxOnlyButtons.size())
        m_rxOnlyButtons.at(index)->setChecked(on);
}

QPushButton* AntSwitcher::getRxAntButton(uint i) const
{
    return i < uint(m_rxOnlyButtons.size()) ? m_rxOnlyButtons.at(int(i)) : nullptr;
}

// Acts like a click, so it does nothing while the chosen antenna is locked by a transmit box.
void AntSwitcher::switchRxAnt()
{
    if (m_rxAntButton->isEnabled())
        m_rxAntButton->toggle();
}

void AntSwitcher::onTxVhfMode(quint32 trx, bool state)
{
    emit txVhfMode(trx, state);
}

void AntSwitcher::onRxVhfMode(quint32 trx, bool state)
{
    emit rxVhfMode(trx, state);
}

void AntSwitcher::onRxHfIndex(int index)
{
    // A cleared combo box reports -1: no antenna to announce.
    if (index < 0)
        return;
    // rxHfChanged is not emitted here; it comes when the control reports the antenna through
    // antChanged.
    m_rxAntControl->setAnt(index);
}

// While Save per band is off, the boxes move together. Each box that changes here calls this slot
// again, and that inner call finds the rest already at the index or sets them, so the recursion
// ends. With two boxes at 0 and the first set to 2, the inner call emits txHfChanged(1, 2), then
// the outer one emits txHfChanged(0, 2).
void AntSwitcher::onTxHfIndex(int index)
{
    if (index < 0)
        return;
    // A box that is no longer in the list, as after a rebuild, gives -1 and is ignored.
    const int c = m_txHf.indexOf(qobject_cast<QComboBox*>(sender()));
    if (c < 0)
        return;
    if (!m_savePerBand->isChecked()) {
        for (QComboBox* box : qAsConst(m_txHf))
            box->setCurrentIndex(index);
    }
    updateRxAnt();
    emit txHfChanged(uint(c), uint(index));
}

void AntSwitcher::onRxVhfIndex(int index)
{
    if (index >= 0)
        emit rxVhfChanged(index);
}

void AntSwitcher::onTxVhfIndex(int index)
{
    if (index >= 0)
        emit txVhfChanged(index);
}

// Runs for a change of any RX ONLY button. The RX ANT button takes the state of the chosen
// antenna's button, and the transmit boxes lose the entries that are now receive-only.
void AntSwitcher::onRxOnly(bool on)
{
    const int c = m_rxOnlyButtons.indexOf(qobject_cast<QPushButton*>(sender()));
    if (c < 0)
        return;
    emit rxAntChanged(c, on);
    const int current = m_antenna->currentIndex();
    if (current >= 0 && current < m_rxOnlyButtons.size())
        m_rxAntButton->setChecked(m_rxOnlyButtons.at(current)->isChecked());
    // Everything is freed first and then the checked ones are locked, so an antenna just released
    // needs no case of its own. Receivers see the same order: with button 1 checked they get (-1,
    // true) and then (1, false).
    for (QComboBox* box : qAsConst(m_txHf))
        setItemEnable(box, -1, true);
    emit txHfEnableChanged(-1, true);
    for (int k = 0; k < m_rxOnlyButtons.size(); ++k) {
        if (!m_rxOnlyButtons.at(k)->isChecked())
            continue;
        for (QComboBox* box : qAsConst(m_txHf))
            setItemEnable(box, k, false);
        emit txHfEnableChanged(k, false);
    }
}

// The counterpart of onRxOnly: the RX ANT button sets the chosen antenna's button, whose handler
// sets RX ANT to the value it already has, and there the chain stops.
void AntSwitcher::onRxAnt(bool on)
{
    if (m_rxOnlyButtons.isEmpty())
        return;
    const int current = m_antenna->currentIndex();
    if (current >= 0 && current < m_rxOnlyButtons.size())
        m_rxOnlyButtons.at(current)->setChecked(on);
    m_rxAntControl->setEnableRxAnt(on);
    emit rxOnlyChanged(on);
}

void AntSwitcher::onRxAntChanged(int index)
{
    // Index -1 (a cleared box) or one past the buttons names no button.
    if (m_rxOnlyButtons.isEmpty() || index < 0 || index >= m_rxOnlyButtons.size())
        return;
    // The RX ANT button now stands for the new antenna, so it takes over that button's lock and
    // state. If this toggles it, onRxAnt already finds the new index in the antenna box.
    QPushButton* button = m_rxOnlyButtons.at(index);
    m_rxAntButton->setEnabled(button->isEnabled());
    m_rxAntButton->setChecked(button->isChecked());
    m_rxAntControl->setRxAnt(index);
}

// Switching the option off brings the transmit boxes to the first transceiver's antenna. Switching
// it on moves nothing, and a single box has nothing to follow.
void AntSwitcher::onSavePerBand(bool on)
{
    if (on || m_txHf.size() < 2)
        return;
    const int first = m_txHf.first()->currentIndex();
    for (QComboBox* box : qAsConst(m_txHf))
        box->setCurrentIndex(first);
}

// Announces the present choices for receivers that were connected after the boxes were filled. It
// emits directly, without passing through RxAntControl, and leaves the HF transmit boxes out.
void AntSwitcher::postInit()
{
    if (m_rxHf->count() > 0)
        emit rxHfChanged(m_rxHf->currentIndex());
    if (m_rxVhf->count() > 0)
        emit rxVhfChanged(m_rxVhf->currentIndex());
    if (m_txVhf->count() > 0)
        emit txVhfChanged(m_txVhf->currentIndex());
}

// The argument is not used. Each text is replaced and put back because setting the same text again
// would not count as a change of the item.
void AntSwitcher::set4K(bool)
{
    for (QComboBox* box : allBoxes()) {
        for (int k = 0; k < box->count(); ++k) {
            const QString text = box->itemText(k);
            box->setItemText(k, QStringLiteral("  "));
            box->setItemText(k, text);
        }
    }
}

// Anything unusable falls back to 0: a stored 5 in a box of three antennas selects the first.
// Callers check that the box is not empty.
void AntSwitcher::selectStored(QComboBox* box, const QVariant& value)
{
    bool ok = false;
    const int index = value.toInt(&ok);
    box->setCurrentIndex(ok && index >= 0 && index < box->count() ? index : 0);
}

void AntSwitcher::writeSettings(QSettings* settings)
{
    if (!holdsAntennas())
        return;
    // The RX ANT state and the chosen antenna are taken before the button is released below. With
    // RX ANT on, receivers of rxOnlyChanged therefore see false and then true during a save.
    const bool rxAnt = m_rxAntButton->isChecked();
    settings->beginGroup(kGroup);
    if (m_rxHf->count() > 0)
        settings->setValue(QStringLiteral("RX_ANT"), m_antenna->currentIndex());
    settings->setValue(QStringLiteral("RxOnly"), rxAnt);
    // The normal HF receive antenna is the one stored.
    m_rxAntButton->setChecked(false);
    if (m_rxHf->count() > 0)
        settings->setValue(QStringLiteral("RX_HF"), m_rxHf->currentIndex());
    for (int k = 0; k < m_txHf.size(); ++k) {
        if (m_txHf.at(k)->count() > 0)
            settings->setValue(QStringLiteral("TX_HF%1").arg(k), m_txHf.at(k)->currentIndex());
    }
    if (m_rxVhf->count() > 0)
        settings->setValue(QStringLiteral("RX_VHF"), m_rxVhf->currentIndex());
    if (m_txVhf->count() > 0)
        settings->setValue(QStringLiteral("TX_VHF"), m_txVhf->currentIndex());
    for (int k = 0; k < m_rxOnlyButtons.size(); ++k)
        settings->setValue(QStringLiteral("RX_ONLY%1").arg(k), m_rxOnlyButtons.at(k)->isChecked());
    settings->setValue(QStringLiteral("SavePerBand"), m_savePerBand->isChecked());
    settings->endGroup();
    // Puts the mode back as it was; if RX ANT was off, this and the release above change nothing.
    m_rxAntButton->setChecked(rxAnt);
}

// Needs the boxes of build(), since empty ones are skipped. A missing key selects antenna 0,
// unlike readProfile, which keeps the current choice.
void AntSwitcher::readSettings(QSettings* settings)
{
    settings->beginGroup(kGroup);
    if (m_rxHf->count() > 0)
        selectStored(m_rxHf, settings->value(QStringLiteral("RX_HF"), 0));
    for (int k = 0; k < m_txHf.size(); ++k) {
        if (m_txHf.at(k)->count() > 0)
            selectStored(m_txHf.at(k), settings->value(QStringLiteral("TX_HF%1").arg(k), 0));
    }
    if (m_rxVhf->count() > 0)
        selectStored(m_rxVhf, settings->value(QStringLiteral("RX_VHF"), 0));
    if (m_txVhf->count() > 0)
        selectStored(m_txVhf, settings->value(QStringLiteral("TX_VHF"), 0));
    if (m_antenna->count() > 0)
        selectStored(m_antenna, settings->value(QStringLiteral("RX_ANT"), 0));
    m_savePerBand->setChecked(settings->value(QStringLiteral("SavePerBand"), true).toBool());
    m_pendingRxAnt = settings->value(QStringLiteral("RxOnly"), false).toBool();
    settings->endGroup();
    // RX ANT is switched on 800 ms later, so isRxOnlyEnable does not show the stored state until
    // then. The timer is dropped with the switcher, and the guarded pointer covers a panel deleted
    // before it. The state is read when the timer fires, so after two quick reads the later one
    // counts.
    QPointer<QPushButton> button(m_rxAntButton);
    QTimer::singleShot(800, this, [this, button] {
        if (button)
            button->setChecked(m_pendingRxAnt);
    });
}

// Stores the antennas as they stand, without releasing RX ANT first; the RX ANT state and Save per
// band are not part of a profile.
void AntSwitcher::writeProfile(QSettings* settings)
{
    if (!holdsAntennas())
        return;
    settings->beginGroup(kGroup);
    if (m_rxHf->count() > 0)
        settings->setValue(QStringLiteral("RX_HF"), m_rxHf->currentIndex());
    for (int k = 0; k < m_txHf.size(); ++k) {
        if (m_txHf.at(k)->count() > 0)
            settings->setValue(QStringLiteral("TX_HF%1").arg(k), m_txHf.at(k)->currentIndex());
    }
    if (m_rxVhf->count() > 0)
        settings->setValue(QStringLiteral("RX_VHF"), m_rxVhf->currentIndex());
    if (m_txVhf->count() > 0)
        settings->setValue(QStringLiteral("TX_VHF"), m_txVhf->currentIndex());
    for (int k = 0; k < m_rxOnlyButtons.size(); ++k)
        settings->setValue(QStringLiteral("RX_ONLY%1").arg(k), m_rxOnlyButtons.at(k)->isChecked());
    if (m_rxHf->count() > 0)
        settings->setValue(QStringLiteral("RX_ANT"), m_antenna->currentIndex());
    settings->endGroup();
}

// The current index is the default for each value, so a key missing from the profile leaves its
// box alone.
void AntSwitcher::readProfile(QSettings* settings)
{
    if (!holdsAntennas())
        return;
    settings->beginGroup(kGroup);
    if (m_rxHf->count() > 0)
        selectStored(m_rxHf, settings->value(QStringLiteral("RX_HF"), m_rxHf->currentIndex()));
    for (int k = 0; k < m_txHf.size(); ++k) {
        // With Save per band off, setting the first box moves the others along. Reading TX_HF1 as
        // well would pull the first box to that value.
        if (k > 0 && !m_savePerBand->isChecked())
            break;
        if (m_txHf.at(k)->count() > 0)
            selectStored(m_txHf.at(k), settings->value(QStringLiteral("TX_HF%1").arg(k), m_txHf.at(k)->currentIndex()));
    }
    if (m_rxVhf->count() > 0)
        selectStored(m_rxVhf, settings->value(QStringLiteral("RX_VHF"), m_rxVhf->currentIndex()));
    if (m_txVhf->count() > 0)
        selectStored(m_txVhf, settings->value(QStringLiteral("TX_VHF"), m_txVhf->currentIndex()));
    if (m_antenna->count() > 0)
        selectStored(m_antenna, settings->value(QStringLiteral("RX_ANT"), m_antenna->currentIndex()));
    settings->endGroup();
}
