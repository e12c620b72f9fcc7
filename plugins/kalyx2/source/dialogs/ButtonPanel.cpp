/*
 * Picks single bits out of a radio's button word and shows them as check marks in a fixed-size
 * tool window.
 */
#include "dialogs/ButtonPanel.h"

#include "ui_ButtonPanel.h"

#include <QtEndian>

ButtonPanel::ButtonPanel(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::ButtonPanel>())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::Tool);
    setFixedSize(196, 175);
    setWindowTitle(tr("Kalyx2 buttons"));
}

ButtonPanel::~ButtonPanel() = default;

void ButtonPanel::setButtons(const QByteArray& data)
{
    constexpr int wordOffset = 18;
    if (data.size() < wordOffset + 4)
        return;
    // The read works at any alignment and host byte order. A word of 0x0209, for example, has bits
    // 0, 3 and 9 set and ticks both PTT boxes and IN0.
    const quint32 word = qFromLittleEndian<quint32>(data.constData() + wordOffset);
    const auto bit = [word](int n) { return (word >> n) & 1u; };
    ui->chbKalyx2PTT->setChecked(bit(0));
    ui->chbTangentaPTT->setChecked(bit(3));
    ui->chbKalyx2DASH->setChecked(bit(1));
    ui->chbKalyx2DOT->setChecked(bit(2));
    ui->chbKalyx2IN0->setChecked(bit(9));
    ui->chbKalyx2IN1->setChecked(bit(10));
}
