/*
 * Shows the notches of one band as rows of a check box and two spin boxes and keeps them in step
 * with the shared store. A user's edit runs from the control's signal through writeRow into the
 * store; a change in the store comes back through onParam into loadRow, which fills the row with
 * the controls' signals blocked. The circle ends because the store ignores values it already holds
 * and loadRow writes back only what the controls had to alter.
 */
#include "RadioNotchFilterWidget.h"

#include "CheckedConnect.h"
#include "RadioNotchFilterControl.h"
#include "ui_RadioNotchFilterWidget.h"

#include <QSignalBlocker>

#include <cmath>

namespace {
int roundHalfUp(double value)
{
    // Halves go towards the larger number: 2.5 gives 3 and -2.5 gives -2.
    return static_cast<int>(std::floor(value + 0.5));
}
} // namespace

RadioNotchFilterWidget::RadioNotchFilterWidget(QWidget* parent)
    : QWidget(parent), ui(new Ui::RadioNotchFilterWidget)
{
    ui->setupUi(this);
    // A control's position in its list is the filter id in the store, so the three lists must keep
    // the same order.
    m_enables = {ui->chbFilter_0, ui->chbFilter_1, ui->chbFilter_2, ui->chbFilter_3,
                 ui->chbFilter_4, ui->chbFilter_5, ui->chbFilter_6, ui->chbFilter_7};
    m_freqs = {ui->sbFreq_0, ui->sbFreq_1, ui->sbFreq_2, ui->sbFreq_3,
               ui->sbFreq_4, ui->sbFreq_5, ui->sbFreq_6, ui->sbFreq_7};
    m_widths = {ui->sbWidth_0, ui->sbWidth_1, ui->sbWidth_2, ui->sbWidth_3,
                ui->sbWidth_4, ui->sbWidth_5, ui->sbWidth_6, ui->sbWidth_7};
    RadioNotchFilterControl* store = RadioNotchFilterControl::instance();
    CHECKED_CONNECT(store, &RadioNotchFilterControlAbstract::paramChanged, this, &RadioNotchFilterWidget::onParam);
    CHECKED_CONNECT(store, &RadioNotchFilterControlAbstract::enableFiltersChanged, this,
                    &RadioNotchFilterWidget::onBandSwitch);
    // Connected after setupUi, so values the form sets while it is built do not reach the store.
    for (int i = 0; i < m_enables.size(); ++i) {
        CHECKED_CONNECT(m_enables[i], &QCheckBox::toggled, this, &RadioNotchFilterWidget::onEnable);
        CHECKED_CONNECT(m_freqs[i], qOverload<int>(&QSpinBox::valueChanged), this,
                        &RadioNotchFilterWidget::onFrequency);
        CHECKED_CONNECT(m_widths[i], qOverload<int>(&QSpinBox::valueChanged), this, &RadioNotchFilterWidget::onWidth);
    }
    keepUnitsVisible();
}

// A spin box's least size leaves its unit out, and the editor opens at its
// least size: each box keeps the width its whole text needs.
void RadioNotchFilterWidget::keepUnitsVisible()
{
    for (QSpinBox* box : m_freqs + m_widths)
        box->setMinimumWidth(box->sizeHint().width());
}

RadioNotchFilterWidget::~RadioNotchFilterWidget()
{
    // Frees only the struct of pointers; the controls are children of this widget and go with it.
    delete ui;
}

void RadioNotchFilterWidget::setFrequencyLimits(double min, double max)
{
    // setRange moves a value outside the new limits to the nearest one. Signals are not blocked
    // here, so such a move runs onFrequency and is stored for the shown band.
    for (QSpinBox* box : m_freqs)
        box->setRange(static_cast<int>(min), static_cast<int>(max));
    // The size hint depends on the longest text in the range, so new limits need new minimum
    // widths.
    keepUnitsVisible();
}

void RadioNotchFilterWidget::setBand(size_t band)
{
    if (band == m_band)
        return;
    // Set before the rows load, because loadRow may write a rounded value back through writeRow,
    // which stores under m_band; otherwise it would land in the previous band.
    m_band = band;
    RadioNotchFilterControl* store = RadioNotchFilterControl::instance();
    for (size_t i = 0; i < filters(); ++i) {
        const auto p = store->param(band, i);
        loadRow(i, std::get<0>(p), std::get<1>(p), std::get<2>(p));
    }
    const bool state = store->enableFilters(band);
    if (state != m_enable) {
        m_enable = state;
        store->setEnableFilters(band, m_enable);
        emit enableFiltersChanged(m_enable);
    }
}

void RadioNotchFilterWidget::setParam(size_t band, size_t id, bool enable, double freq, double width)
{
    if (band != m_band)
        return;
    // The controls are not touched here; they follow through the store's paramChanged signal.
    RadioNotchFilterControl::instance()->setParam(band, id, enable, freq, width);
}

size_t RadioNotchFilterWidget::filters() const
{
    return RadioNotchFilterControl::instance()->filters();
}

bool RadioNotchFilterWidget::isEnable(size_t id) const
{
    return id < static_cast<size_t>(m_enables.size()) && m_enables[int(id)]->isChecked();
}

int RadioNotchFilterWidget::indexEnable(QCheckBox* box) const
{
    // Gives -1 for a box that is not in the list, as do the two lookups below.
    return m_enables.indexOf(box);
}

int RadioNotchFilterWidget::indexFrequency(QSpinBox* box) const
{
    return m_freqs.indexOf(box);
}

int RadioNotchFilterWidget::indexWidth(QSpinBox* box) const
{
    return m_widths.indexOf(box);
}

void RadioNotchFilterWidget::setEnableFilters(bool state)
{
    if (state == m_enable)
        return;
    // Changed before the store is called, so that onBandSwitch finds the state already equal when
    // the store's signal returns, and the owner is told once.
    m_enable = state;
    RadioNotchFilterControl::instance()->setEnableFilters(m_band, state);
    emit enableFiltersChanged(state);
}

void RadioNotchFilterWidget::onBandSwitch(size_t band, bool state)
{
    // The store repeats the band's switch after every stored notch, so most calls may carry no
    // change and end here.
    if (band != m_band || state == m_enable)
        return;
    m_enable = state;
    RadioNotchFilterControl::instance()->setEnableFilters(band, state);
    emit enableFiltersChanged(state);
}

void RadioNotchFilterWidget::onParam(size_t band, size_t id, bool enable, double freq, double width)
{
    if (band != m_band || id >= static_cast<size_t>(m_enables.size()))
        return;
    loadRow(id, enable, freq, width);
}

// The row's controls take the filter silently, so no half-loaded row reaches
// the store; the row goes back to the store once, and only when a field had to
// round or limit a value. The owner hears of every control that changed.
void RadioNotchFilterWidget::loadRow(size_t id, bool enable, double freq, double width)
{
    const int row = static_cast<int>(id);
    QCheckBox* check = m_enables[row];
    QSpinBox* f = m_freqs[row];
    QSpinBox* w = m_widths[row];
    // Taken before loading, as the blocked controls cannot report by themselves what changed.
    const bool oldEnable = check->isChecked();
    const int oldFreq = f->value();
    const int oldWidth = w->value();
    {
        const QSignalBlocker b1(check);
        const QSignalBlocker b2(f);
        const QSignalBlocker b3(w);
        check->setChecked(enable);
        f->setValue(roundHalfUp(freq));
        w->setValue(roundHalfUp(width));
    }
    // Compares what the controls accepted with what was asked. A frequency of 7100.4 shows as
    // 7100, so 7100 is written to the store; its signal enters loadRow again, where everything
    // matches and nothing more is written or emitted.
    if (check->isChecked() != enable || double(f->value()) != freq || double(w->value()) != width)
        writeRow(id);
    if (check->isChecked() != oldEnable)
        emit enableChanged(id, check->isChecked());
    if (f->value() != oldFreq)
        emit frequencyChanged(id, f->value());
    if (w->value() != oldWidth)
        emit widthChanged(id, w->value());
}

void RadioNotchFilterWidget::writeRow(size_t id)
{
    const int row = static_cast<int>(id);
    // The store takes a notch as a whole, so one edited field sends the other two along as the
    // controls show them.
    RadioNotchFilterControl::instance()->setParam(m_band, id, m_enables[row]->isChecked(),
                                                  double(m_freqs[row]->value()), double(m_widths[row]->value()));
}

void RadioNotchFilterWidget::onEnable(bool state)
{
    // sender() is null when the slot is called directly rather than by a signal; the lookup then
    // gives -1 and nothing is stored.
    const int row = m_enables.indexOf(qobject_cast<QCheckBox*>(sender()));
    if (row < 0)
        return;
    // Stored before the owner is told, so a handler that asks the store finds the new state.
    writeRow(size_t(row));
    emit enableChanged(size_t(row), state);
}

void RadioNotchFilterWidget::onFrequency(int Hz)
{
    const int row = m_freqs.indexOf(qobject_cast<QSpinBox*>(sender()));
    if (row < 0)
        return;
    // The store's answer finds the box already at Hz, so loadRow emits nothing and the owner hears
    // of the edit from the line below.
    writeRow(size_t(row));
    emit frequencyChanged(size_t(row), Hz);
}

void RadioNotchFilterWidget::onWidth(int Hz)
{
    const int row = m_widths.indexOf(qobject_cast<QSpinBox*>(sender()));
    if (row < 0)
        return;
    // The width is limited by the box's own range; the store's setParam takes it as given, and the
    // 50 to 5000 Hz limit applies in readSettings.
    writeRow(size_t(row));
    emit widthChanged(size_t(row), Hz);
}
