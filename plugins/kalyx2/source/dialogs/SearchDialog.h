#pragma once

#include "dialogs/TransceiverKalyx2.h"

#include <QDialog>
#include <QList>

#include <memory>

class SearchDialogItem;

namespace Ui {
class SearchDialog;
}

// Shows the transceivers a discovery search found, the last one found on
// top, and lets the user pick one.
class SearchDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SearchDialog(QWidget* parent = nullptr);
    ~SearchDialog() override;

    // Fills the dialog and runs it modally; returns when it is closed.
    void setList(QList<TransceiverKalyx2> list);
    // The current rows, top to bottom.
    QList<SearchDialogItem*> rows() const;

public slots:
    void chooseTransceiver(TransceiverKalyx2 transceiver);

signals:
    void transceiver(TransceiverKalyx2 transceiver);

private:
    void initList(const QList<TransceiverKalyx2>& list);

    std::unique_ptr<Ui::SearchDialog> ui;
    QList<SearchDialogItem*> m_items;
};
