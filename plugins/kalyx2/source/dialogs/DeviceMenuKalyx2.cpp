/*
 * Keeps seven values of a radio in step with the widgets that show them. A call from outside and a
 * change made by the user end in the same setters, which return when the value is unchanged and
 * otherwise store it, update the widget and emit one signal. The store has to come before the
 * widget update: the widget's own change signal calls the setter again, and that second call must
 * find the value already equal. The two buttons are passed on as bare signals.
 */
#include "DeviceMenuKalyx2.h"

#include "ui_DeviceMenuKalyx2.h"

#include <QEvent>

#include <algorithm>

namespace {

// One left-aligned rich-text paragraph, as both labels show their value.
QString paragraph(const QString& text)
{
    return QStringLiteral("<html><head/><body><p align=\"left\">") + text
        + QStringLiteral("</p></body></html>");
}

} // namespace

DeviceMenuKalyx2::DeviceMenuKalyx2(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::DeviceMenuKalyx2>())
{
    // The signal carries the alias name; queued connections and spies need it known.
    qRegisterMetaType<SampleRateId>("SampleRateId");
    ui->setupUi(this);

    // Connected after setupUi, so changes made while the form is being built do not reach the
    // setters.
    connect(ui->cbSampleRate, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &DeviceMenuKalyx2::setSampleRate);
    connect(ui->chbLpf, &QCheckBox::toggled, this, &DeviceMenuKalyx2::setLpf);
    connect(ui->chbLpfAuto, &QCheckBox::toggled, this, &DeviceMenuKalyx2::setLpfAuto);
    connect(ui->chbVhfLna, &QCheckBox::toggled, this, &DeviceMenuKalyx2::setVhfLna);
    connect(ui->chbPll, &QCheckBox::toggled, this, &DeviceMenuKalyx2::setPll);
    connect(ui->pbInfo, &QPushButton::clicked, this, &DeviceMenuKalyx2::info);
    connect(ui->pbDiscover, &QPushButton::clicked, this, &DeviceMenuKalyx2::discover);
    ui->cbSampleRate->installEventFilter(this);
    // The model's name is shown with a serial number, not as a lone "Kalyx2:".
    ui->label->setVisible(false);
    ui->lbSerial->setVisible(false);
}

DeviceMenuKalyx2::~DeviceMenuKalyx2() = default;

void DeviceMenuKalyx2::setSerial(QStringView str)
{
    if (str == m_serial)
        return;
    m_serial = str.toString();
    ui->lbSerial->setText(paragraph(m_serial));
    ui->label->setVisible(!m_serial.isEmpty());
    ui->lbSerial->setVisible(!m_serial.isEmpty());
    emit serialChanged(m_serial);
}

void DeviceMenuKalyx2::setAddress(QStringView str)
{
    if (str == m_address)
        return;
    m_address = str.toString();
    ui->lbAddress->setText(paragraph(m_address));
    emit addressChanged(m_address);
}

void DeviceMenuKalyx2::setSampleRate(SampleRateId index)
{
    // A combo box without a selection reports -1, which becomes 0 here; 7 would become 3.
    index = std::clamp(index, 0, 3);
    if (index == m_sampleRate)
        return;
    m_sampleRate = index;
    ui->cbSampleRate->setCurrentIndex(index);
    emit sampleRateChanged(index);
}

void DeviceMenuKalyx2::setLpf(bool enable)
{
    if (enable == m_lpf)
        return;
    m_lpf = enable;
    ui->chbLpf->setChecked(enable);
    emit lpfChanged(enable);
}

void DeviceMenuKalyx2::setLpfAuto(bool enable)
{
    if (enable == m_lpfAuto)
        return;
    m_lpfAuto = enable;
    ui->chbLpfAuto->setChecked(enable);
    emit lpfAutoChanged(enable);
}

void DeviceMenuKalyx2::setVhfLna(bool enable)
{
    if (enable == m_vhfLna)
        return;
    m_vhfLna = enable;
    ui->chbVhfLna->setChecked(enable);
    emit vhfLnaChanged(enable);
}

void DeviceMenuKalyx2::setPll(bool enable)
{
    if (enable == m_pll)
        return;
    m_pll = enable;
    ui->chbPll->setChecked(enable);
    emit pllChanged(enable);
}

void DeviceMenuKalyx2::switchDpi()
{
    // Swapping each text for blanks and back makes the box see changed item data. The current
    // index does not move, so no sample-rate change is signalled.
    for (int i = 0; i < ui->cbSampleRate->count(); ++i) {
        const QString text = ui->cbSampleRate->itemText(i);
        ui->cbSampleRate->setItemText(i, QStringLiteral("  "));
        ui->cbSampleRate->setItemText(i, text);
    }
}

bool DeviceMenuKalyx2::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->cbSampleRate && event->type() == QEvent::Wheel) {
        // Both steps are needed: returning true keeps the event from the box, and accepting it
        // keeps Qt from offering it to the parent widget.
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
