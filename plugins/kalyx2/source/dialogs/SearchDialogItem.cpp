/*
 * Shows one transceiver as a row of rich text and, on a click, emits the copy of the record it was
 * built with.
 */
#include "dialogs/SearchDialogItem.h"

#include "dialogs/StringColor.h"

#include "ui_SearchDialogItem.h"

SearchDialogItem::SearchDialogItem(TransceiverKalyx2 transceiver, QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::SearchDialogItem>())
    , m_transceiver(transceiver)
{
    ui->setupUi(this);
    ui->label->setText(labelText(m_transceiver));
    connect(ui->pushButton, &QPushButton::clicked, this, &SearchDialogItem::use);
}

SearchDialogItem::~SearchDialogItem() = default;

TransceiverKalyx2 SearchDialogItem::record() const
{
    return m_transceiver;
}

// Joins three snippets: name and serial text in bold white ending in a line break, then address
// and port in smaller grey on the second line. Rich text runs plain spaces together, so the gaps
// that must stay are written as &nbsp;.
QString SearchDialogItem::labelText(const TransceiverKalyx2& t)
{
    const QColor grey(200, 200, 200);
    return StringColor::string(t.name + QStringLiteral("&nbsp;&nbsp;SN:&nbsp;") + t.serial,
                               QColor(255, 255, 255), 10, true, true)
        + StringColor::string(QStringLiteral("Address:") + t.address.toString() + QStringLiteral("   "),
                              grey, 8, false, false)
        + StringColor::string(QStringLiteral("&nbsp;&nbsp;Port:") + QString::number(t.port), grey, 8, false,
                              false);
}

void SearchDialogItem::use()
{
    emit transceiver(m_transceiver);
}
