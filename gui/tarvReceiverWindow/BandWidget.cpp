/*
 * Shows the bands as a row of exclusive buttons and mirrors them in a combo box that is placed
 * elsewhere. init(bands) gives button ids, combo rows and m_bands the same order, so one index
 * serves all three. A button press or combo choice first emits stopScanningMode() and then reaches
 * setBand(), which updates both controls and emits bandChanged(); pressing the button of the band
 * already in use emits switchStack() instead. m_updating keeps the two controls from answering
 * each other.
 */
#include "BandWidget.h"

#include "ui_BandWidget.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>

BandWidget::BandWidget(QWidget* parent) : QWidget(parent), m_ui(new Ui::BandWidget)
{
    m_ui->setupUi(this);
    setObjectName("WidgetBand");
    init();
    m_combo->hide();
}

BandWidget::~BandWidget()
{
    // The combo box belongs to the window that placed it.
    if (m_combo) {
        m_combo->removeEventFilter(this);
        // A parent would delete it; without one that is up to this destructor.
        if (!m_combo->parent())
            delete m_combo.data();
    }
    delete m_ui;
}

void BandWidget::init()
{
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(1, 1, 1, 1);
    m_layout->setSpacing(1);

    m_combo = new QComboBox;
    m_combo->setObjectName("ComboBoxTrxBand");
    m_combo->setMaxVisibleItems(100);
    m_combo->setLayoutDirection(Qt::RightToLeft);
    m_combo->installEventFilter(this);

    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);

    connect(m_group, &QButtonGroup::idPressed, this, &BandWidget::onButtonGroup);
    m_comboConnection = connect(m_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                                &BandWidget::onComboIndex);
}

void BandWidget::init(const QList<DeviceFunctionsAbstract::AmatureBand>& bands)
{
    m_bands = bands;
    const QList<QAbstractButton*> old = m_group->buttons();
    for (QAbstractButton* button : old) {
        m_group->removeButton(button);
        button->setParent(nullptr);
        delete button;
    }
    // With no buttons left, lastId() is -1 and setBand() and clickBand() do nothing.
    if (bands.isEmpty())
        return;

    DeviceFunctionsAbstract::AmatureBand general;
    general.begin = 0;
    general.end = 1000000000ULL;
    general.name = "GEN";
    m_bands.append(general);

    for (int i = 0; i < m_bands.size(); ++i) {
        auto* button = new QPushButton(m_bands.at(i).name, this);
        button->setCheckable(true);
        m_group->addButton(button, i);
    }
    m_group->button(0)->setChecked(true);
    for (int i = 0; i < m_bands.size(); ++i)
        m_layout->addWidget(m_group->button(i));

    // Clearing and refilling change the current index, which would otherwise emit
    // stopScanningMode() as if the user had chosen a band.
    disconnect(m_comboConnection);
    m_combo->clear();
    for (int i = 0; i < m_bands.size(); ++i)
        m_combo->addItem(m_group->button(i)->text());
    m_combo->setCurrentIndex(m_group->checkedId());
    m_comboConnection = connect(m_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                                &BandWidget::onComboIndex);
}

int BandWidget::band() const
{
    return m_group->checkedId();
}

int BandWidget::indefOf(const QString& text) const
{
    for (int id = 0; id <= lastId(); ++id) {
        if (m_group->button(id) && m_group->button(id)->text() == text)
            return id;
    }
    return -1;
}

QWidget* BandWidget::comboBox() const
{
    return m_combo;
}

void BandWidget::setLock(bool lock)
{
    setDisabled(lock);
    // The combo box is created without this widget as its parent, so it has to be disabled
    // separately.
    m_combo->setDisabled(lock);
}

int BandWidget::lastId() const
{
    // Ids run from 0 without gaps; -1 means no buttons.
    return m_group->buttons().size() - 1;
}

void BandWidget::setBand(int index)
{
    if (index < 0 || lastId() < 0)
        return;
    // With 12 buttons, 20 becomes 11; negative values were dropped above.
    index = qMin(index, lastId());
    if (index == m_group->checkedId())
        return;
    // setCurrentIndex() calls onComboIndex() at once, which must return early, or it would signal
    // a scan stop and a second band change.
    m_updating = true;
    m_combo->setCurrentIndex(index);
    m_group->button(index)->setChecked(true);
    m_updating = false;
    emit bandChanged(index);
}

void BandWidget::clickBand(int index)
{
    if (lastId() < 0)
        return;
    // Unlike in setBand(), a negative index becomes 0.
    index = qBound(0, index, lastId());
    if (index == m_combo->currentIndex())
        emit switchStack();
    else
        setBand(index);
}

void BandWidget::onButtonGroup(int id)
{
    if (m_updating)
        return;
    emit stopScanningMode();
    clickBand(id);
}

void BandWidget::onComboIndex(int index)
{
    if (m_updating)
        return;
    emit stopScanningMode();
    setBand(index);
}

void BandWidget::set4K(bool enable)
{
    Q_UNUSED(enable)
    for (int i = 0; i < m_combo->count(); ++i) {
        const QString text = m_combo->itemText(i);
        // Setting the same text at once would change nothing, so a blank goes in between; the
        // texts end as they were.
        m_combo->setItemText(i, "  ");
        m_combo->setItemText(i, text);
    }
}

bool BandWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: the combo box passes its own destruction through here.
    if (event->type() == QEvent::MouseButtonPress && watched == m_combo) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The press is not consumed: the combo box still gets it after the signal.
        if (mouse->buttons() & Qt::RightButton)
            emit switchStack();
        else if (mouse->buttons() & Qt::MiddleButton)
            emit showBandsWindow();
    }
    return QWidget::eventFilter(watched, event);
}
