/*
 * Shows one row per transceiver in a modal dialog and passes on the one picked. The rows live only
 * from the start of setList to its end; a click on one reaches chooseTransceiver while exec is
 * still running.
 */
#include "dialogs/SearchDialog.h"

#include "dialogs/SearchDialogItem.h"

#include "ui_SearchDialog.h"

SearchDialog::SearchDialog(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::SearchDialog>())
{
    registerTransceiverKalyx2MetaType();
    ui->setupUi(this);
    setWindowFlags(Qt::Drawer);
}

SearchDialog::~SearchDialog() = default;

void SearchDialog::initList(const QList<TransceiverKalyx2>& list)
{
    for (SearchDialogItem* item : qAsConst(m_items)) {
        ui->rxLayout->removeWidget(item);
        delete item;
    }
    m_items.clear();
    for (const TransceiverKalyx2& transceiver : list) {
        auto* item = new SearchDialogItem(transceiver, ui->scrollAreaWidgetContents);
        m_items.append(item);
        ui->rxLayout->insertWidget(0, item);
        connect(item, &SearchDialogItem::transceiver, this, &SearchDialog::chooseTransceiver);
    }
}

void SearchDialog::setList(QList<TransceiverKalyx2> list)
{
    initList(list);
    exec();
    // The rows go with the dialog, not at the next search.
    initList({});
}

QList<SearchDialogItem*> SearchDialog::rows() const
{
    // Read from the layout because m_items is in the order of the search, the reverse of the
    // screen. Layout items that are not rows, such as spacers, are left out.
    QList<SearchDialogItem*> rows;
    for (int i = 0; i < ui->rxLayout->count(); ++i) {
        if (auto* item = qobject_cast<SearchDialogItem*>(ui->rxLayout->itemAt(i)->widget()))
            rows.append(item);
    }
    return rows;
}

void SearchDialog::chooseTransceiver(TransceiverKalyx2 chosen)
{
    // Hiding ends the modal loop, but exec returns only after this slot, so receivers of the
    // signal run while the rows still exist.
    hide();
    emit transceiver(chosen);
}
