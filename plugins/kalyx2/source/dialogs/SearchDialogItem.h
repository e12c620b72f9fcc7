#pragma once

#include "dialogs/TransceiverKalyx2.h"

#include <QWidget>

#include <memory>

namespace Ui {
class SearchDialogItem;
}

// One found transceiver in the search dialog: name, serial text, address and
// port, and a "Use" button that hands the record on.
class SearchDialogItem : public QWidget
{
    Q_OBJECT
public:
    explicit SearchDialogItem(TransceiverKalyx2 transceiver, QWidget* parent = nullptr);
    ~SearchDialogItem() override;

    TransceiverKalyx2 record() const;
    // The row's rich text.
    static QString labelText(const TransceiverKalyx2& transceiver);

public slots:
    void use();

signals:
    void transceiver(TransceiverKalyx2 transceiver);

private:
    std::unique_ptr<Ui::SearchDialogItem> ui;
    TransceiverKalyx2 m_transceiver;
};
