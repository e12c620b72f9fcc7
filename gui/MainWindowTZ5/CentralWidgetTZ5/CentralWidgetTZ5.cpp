#include "CentralWidgetTZ5.h"

#include "AntSaver.h"
#include "AntSwitcher.h"
#include "CheckedConnect.h"
#include "DeviceManagerAbstract.h"

#include <QButtonGroup>
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace {

// The item data role through which a combo box's item model takes the
// item flags, and the flags of a selectable, enabled item.
constexpr int kFlagsRole = Qt::UserRole - 1;
constexpr int kEnabledFlags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;

// The HF antennas A1..A4 in a row, then back to A1.
int nextHf(int id) { return id <= 2 ? id + 1 : 0; }
// The VHF antennas A1 and A2 in turn.
int nextVhf(int id) { return id <= 0 ? id + 1 : 0; }

template <typename T>
T* required(QWidget* form, const char* name)
{
    T* widget = form ? form->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    Q_CHECK_PTR(widget);
    return widget;
}

} // namespace

AntSwitchControl::AntSwitchControl(DeviceManagerAbstract* manager, QWidget* form, QObject* parent)
    : QObject(parent)
    , m_manager(manager)
{
    Q_CHECK_PTR(m_manager);
    m_lbRxAnt = required<QLabel>(form, "lbRxAnt");
    m_lbTxAnt = required<QLabel>(form, "lbTxAnt");
    m_cbHfRx = required<QComboBox>(form, "cbAntHfRx");
    m_cbHfTx = required<QComboBox>(form, "cbAntHfTx");
    m_cbVhfRx = required<QComboBox>(form, "cbAntVhfRx");
    m_cbVhfTx = required<QComboBox>(form, "cbAntVhfTx");
    m_cbVhfRx->hide();
    m_cbVhfTx->hide();

    m_hfRx = new QButtonGroup(this);
    m_hfTx = new QButtonGroup(this);
    m_vhfRx = new QButtonGroup(this);
    m_vhfTx = new QButtonGroup(this);
    for (QButtonGroup* group : {m_hfRx, m_hfTx, m_vhfRx, m_vhfTx})
        group->setExclusive(true);

    for (const char* name : {"pbHfA1RxOnly", "pbHfA2RxOnly", "pbHfA3RxOnly", "pbHfA4RxOnly"})
        m_rxOnly.append(required<QPushButton>(form, name));

    const struct
    {
        QButtonGroup* group;
        const char* name;
        int id;
    } buttons[] = {
        {m_hfRx, "pbHfA1Rx", 0},   {m_hfRx, "pbHfA2Rx", 1},   {m_hfRx, "pbHfA3Rx", 2},   {m_hfRx, "pbHfA4Rx", 3},
        {m_hfRx, "pbHfAdcIn", 4},  {m_hfTx, "pbHfA1Tx", 0},   {m_hfTx, "pbHfA2Tx", 1},   {m_hfTx, "pbHfA3Tx", 2},
        {m_hfTx, "pbHfA4Tx", 3},   {m_hfTx, "pbHfDacOut", 4}, {m_vhfRx, "pbVhfA1Rx", 0}, {m_vhfRx, "pbVhfA2Rx", 1},
        {m_vhfRx, "pbVhfAdcIn", 2}, {m_vhfTx, "pbVhfA1Tx", 0}, {m_vhfTx, "pbVhfA2Tx", 1}, {m_vhfTx, "pbVhfDacOut", 2},
    };
    for (const auto& b : buttons)
        b.group->addButton(required<QPushButton>(form, b.name), b.id);

    CHECKED_CONNECT(m_hfRx, SIGNAL(buttonReleased(int)), this, SLOT(setRxAntSw(int)));
    CHECKED_CONNECT(m_hfTx, SIGNAL(buttonReleased(int)), this, SLOT(setTxAntSw(int)));
    CHECKED_CONNECT(m_vhfRx, SIGNAL(buttonReleased(int)), this, SLOT(setRxVhfAntSw(int)));
    CHECKED_CONNECT(m_vhfTx, SIGNAL(buttonReleased(int)), this, SLOT(setTxVhfAntSw(int)));
    AntSwitcher* switcher = AntSwitcher::instance();
    CHECKED_CONNECT(switcher, &AntSwitcher::rxVhfMode, this, &AntSwitchControl::onRxVhfMode);
    CHECKED_CONNECT(switcher, &AntSwitcher::txVhfMode, this, &AntSwitchControl::onTxVhfMode);
}

void AntSwitchControl::initAntSwitch(QComboBox* hfRx, QComboBox* hfTx, QComboBox* vhfRx, QComboBox* vhfTx)
{
    m_outHfRx = hfRx;
    m_outHfTx = hfTx;
    m_outVhfRx = vhfRx;
    m_outVhfTx = vhfTx;

    const struct
    {
        QComboBox* outside;
        QComboBox* form;
        QButtonGroup* group;
    } pairs[] = {{hfRx, m_cbHfRx, m_hfRx}, {hfTx, m_cbHfTx, m_hfTx}, {vhfRx, m_cbVhfRx, m_vhfRx}, {vhfTx, m_cbVhfTx, m_vhfTx}};
    for (const auto& pair : pairs) {
        const int index = pair.outside ? pair.outside->currentIndex() : -1;
        pair.form->setCurrentIndex(index);
        if (QAbstractButton* button = pair.group->button(index < 0 ? 0 : index))
            button->setChecked(true);
    }

    connectMirror();

    CHECKED_CONNECT(m_cbHfRx, SIGNAL(currentIndexChanged(int)), this, SLOT(setRxAntSw(int)));
    CHECKED_CONNECT(m_cbHfTx, SIGNAL(currentIndexChanged(int)), this, SLOT(setTxAntSw(int)));
    CHECKED_CONNECT(m_cbVhfRx, SIGNAL(currentIndexChanged(int)), this, SLOT(setRxVhfAntSw(int)));
    CHECKED_CONNECT(m_cbVhfTx, SIGNAL(currentIndexChanged(int)), this, SLOT(setTxVhfAntSw(int)));

    AntSwitcher* switcher = AntSwitcher::instance();
    for (int i = 0; i < m_rxOnly.size(); ++i) {
        QPushButton* theirs = switcher->getRxAntButton(uint(i));
        if (!theirs)
            continue;
        QPushButton* ours = m_rxOnly.at(i);
        ours->setEnabled(theirs->isEnabled());
        ours->setChecked(theirs->isChecked());
        CHECKED_CONNECT(ours, &QPushButton::toggled, theirs, &QPushButton::setChecked);
        CHECKED_CONNECT(theirs, &QPushButton::toggled, ours, &QPushButton::setChecked);
    }
    CHECKED_CONNECT(switcher, &AntSwitcher::rxAntEnable, this, &AntSwitchControl::onRxAntEnable);
    CHECKED_CONNECT(switcher, &AntSwitcher::txHfEnableChanged, this, &AntSwitchControl::onTxHfEnableChanged);
}

void AntSwitchControl::connectMirror()
{
    const struct
    {
        QComboBox* outside;
        QComboBox* form;
    } pairs[] = {{m_outHfRx, m_cbHfRx}, {m_outHfTx, m_cbHfTx}, {m_outVhfRx, m_cbVhfRx}, {m_outVhfTx, m_cbVhfTx}};
    for (const auto& pair : pairs) {
        if (!pair.outside)
            continue;
        const auto changed = qOverload<int>(&QComboBox::currentIndexChanged);
        QMetaObject::Connection in = QObject::connect(pair.outside, changed, pair.form, &QComboBox::setCurrentIndex);
        if (!in)
            qFatal("%s: CHECKED_CONNECT failed (%s:%d)", Q_FUNC_INFO, __FILE__, __LINE__);
        QMetaObject::Connection out = QObject::connect(pair.form, changed, pair.outside, &QComboBox::setCurrentIndex);
        if (!out)
            qFatal("%s: CHECKED_CONNECT failed (%s:%d)", Q_FUNC_INFO, __FILE__, __LINE__);
        m_mirror << in << out;
    }
}

void AntSwitchControl::setDisconnectSignals()
{
    for (const QMetaObject::Connection& c : qAsConst(m_mirror))
        QObject::disconnect(c);
    m_mirror.clear();
}

void AntSwitchControl::setConnectSignals()
{
    // A second set would pass every change on twice.
    if (!m_mirror.isEmpty())
        return;
    connectMirror();
}

void AntSwitchControl::update()
{
    const int band = m_manager->band(0);
    const uint index = AntSaver::instance()->getTxIndex(uint(band));
    if (QAbstractButton* button = m_hfTx->button(int(index)))
        button->click();
}

void AntSwitchControl::setVhf(bool vhf)
{
    m_rxBand = vhf ? 1 : 0;
    m_txBand = vhf ? 1 : 0;
}

void AntSwitchControl::selectAnt(QComboBox* box, QButtonGroup* group, int index)
{
    if (sender() == box) {
        if (QAbstractButton* button = group->button(index))
            button->setChecked(true);
    } else {
        box->setCurrentIndex(index);
    }
}

void AntSwitchControl::setRxAntSw(int index)
{
    if (index < 0)
        return;
    selectAnt(m_cbHfRx, m_hfRx, index);
    if (m_rxBand == 0)
        insertStack(AntID(index));
}

void AntSwitchControl::setTxAntSw(int index)
{
    if (index < 0)
        return;
    selectAnt(m_cbHfTx, m_hfTx, index);
}

void AntSwitchControl::setRxVhfAntSw(int index)
{
    if (index < 0)
        return;
    selectAnt(m_cbVhfRx, m_vhfRx, index);
    if (m_rxBand == 1)
        insertStack(AntID(index));
}

void AntSwitchControl::setTxVhfAntSw(int index)
{
    if (index < 0)
        return;
    selectAnt(m_cbVhfTx, m_vhfTx, index);
}

void AntSwitchControl::insertStack(AntID id)
{
    if (m_stack.isEmpty()) {
        m_stack.append(id);
        return;
    }
    if (m_stack.first() == id)
        return;
    m_stack.prepend(id);
    if (m_stack.size() >= 3)
        m_stack.removeLast();
}

AntSwitchControl::AntID AntSwitchControl::stackAnt(AntID id, bool toggle)
{
    if (m_stack.isEmpty()) {
        m_stack.append(id);
        return id;
    }
    if (m_stack.size() == 1) {
        if (m_stack.first() != id)
            m_stack.prepend(id);
        return id;
    }
    if (m_stack.first() != id) {
        m_stack.prepend(id);
        m_stack.removeLast();
        return id;
    }
    if (!toggle)
        return id;
    const AntID previous = m_stack.last();
    m_stack.prepend(previous);
    m_stack.removeLast();
    return previous;
}

void AntSwitchControl::setRxA1() { m_cbHfRx->setCurrentIndex(stackAnt(A1, true)); }

void AntSwitchControl::setRxA2() { m_cbHfRx->setCurrentIndex(stackAnt(A2, true)); }

void AntSwitchControl::setRxA3()
{
    if (m_rxBand == 1)
        return;
    m_cbHfRx->setCurrentIndex(stackAnt(A3, true));
}

void AntSwitchControl::setRxA4()
{
    if (m_rxBand == 1)
        return;
    m_cbHfRx->setCurrentIndex(stackAnt(A4, true));
}

void AntSwitchControl::switchRxAnt()
{
    if (m_rxBand == 1)
        setRxVhfAntSw(nextVhf(m_vhfRx->checkedId()));
    else if (m_rxBand == 0)
        setRxAntSw(nextHf(m_hfRx->checkedId()));
}

int AntSwitchControl::enabledTxCandidate(int candidate) const
{
    bool anyEnabled = false;
    for (int id = A1; id <= A4; ++id) {
        QAbstractButton* button = m_hfTx->button(id);
        anyEnabled = anyEnabled || (button && button->isEnabled());
    }
    if (!anyEnabled)
        return -1;
    const int limit = m_hfTx->buttons().size() + 1;
    for (int failed = 0; failed < limit; ++failed) {
        QAbstractButton* button = m_hfTx->button(candidate);
        if (button && button->isEnabled())
            return candidate;
        candidate = nextHf(candidate);
    }
    return candidate;
}

void AntSwitchControl::switchTxAnt()
{
    if (m_txBand == 1) {
        setTxVhfAntSw(nextVhf(m_vhfTx->checkedId()));
        return;
    }
    if (m_txBand != 0)
        return;
    int start = m_hfRx->checkedId();
    if (start < 0)
        return;
    if (start > 3)
        start = 0;
    setTxAntSw(enabledTxCandidate(start));
}

void AntSwitchControl::switchNextTxAnt()
{
    if (m_txBand == 1) {
        setTxVhfAntSw(nextVhf(m_vhfTx->checkedId()));
        return;
    }
    if (m_txBand != 0)
        return;
    setTxAntSw(enabledTxCandidate(nextHf(m_hfTx->checkedId())));
}

void AntSwitchControl::switchAnt()
{
    switchRxAnt();
    switchTxAnt();
}

void AntSwitchControl::onRxVhfMode(quint32 trx, bool state)
{
    if (trx != 0)
        return;
    m_cbHfRx->setVisible(!state);
    m_cbVhfRx->setVisible(state);
    m_lbRxAnt->setText(state ? QStringLiteral("VHF RX") : QStringLiteral("HF RX"));
}

void AntSwitchControl::onTxVhfMode(quint32 trx, bool state)
{
    if (trx != 0)
        return;
    m_cbHfTx->setVisible(!state);
    m_cbVhfTx->setVisible(state);
    m_lbTxAnt->setText(state ? QStringLiteral("VHF TX") : QStringLiteral("HF TX"));
}

void AntSwitchControl::onRxAntEnable(int index, bool enable)
{
    if (index >= 0 && index < m_rxOnly.size())
        m_rxOnly.at(index)->setEnabled(enable);
}

void AntSwitchControl::onTxHfEnableChanged(int index, bool state)
{
    if (index < 0 || index < m_cbHfTx->count())
        setItemEnable(m_cbHfTx, index, state);
}

void AntSwitchControl::setItemEnable(QComboBox* box, int index, bool enable)
{
    if (!box || index >= box->count())
        return;
    const int first = index < 0 ? 0 : index;
    const int last = index < 0 ? box->count() - 1 : index;
    for (int k = first; k <= last; ++k) {
        box->setItemData(k, enable ? kEnabledFlags : 0, kFlagsRole);
        box->setItemData(k, enable ? QColor(Qt::white) : QColor(Qt::gray), Qt::ForegroundRole);
    }
}
