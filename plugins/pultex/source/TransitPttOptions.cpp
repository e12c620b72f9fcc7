#include "TransitPttOptions.h"

TransitPttOptions::TransitPttOptions(QWidget* parent) : QWidget(parent)
{
    ui.setupUi(this);
    connect(ui.chbEnable, &QCheckBox::toggled, this, &TransitPttOptions::openChanged);
}

TransitPttOptions::~TransitPttOptions() = default;

void TransitPttOptions::setDevices(const QStringList& devices)
{
    ui.cbPortName->clear();
    ui.cbPortName->addItems(devices);
}

void TransitPttOptions::setPortName(const QString& name)
{
    const int index = ui.cbPortName->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        ui.cbPortName->setCurrentIndex(index);
}

QString TransitPttOptions::portName() const
{
    return ui.cbPortName->currentText();
}

void TransitPttOptions::setOpen(bool on)
{
    ui.chbEnable->setChecked(on);
}

bool TransitPttOptions::opened() const
{
    return ui.chbEnable->isChecked();
}

void TransitPttOptions::setDtr(bool on)
{
    ui.chbDTR->setChecked(on);
}

bool TransitPttOptions::dtr() const
{
    return ui.chbDTR->isChecked();
}

void TransitPttOptions::setRts(bool on)
{
    ui.chbRTS->setChecked(on);
}

bool TransitPttOptions::rts() const
{
    return ui.chbRTS->isChecked();
}
