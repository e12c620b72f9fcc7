#include "ComboBoxItems.h"

#include <QComboBox>

void updateComboBoxItems(QComboBox* box)
{
    for (int i = 0; i < box->count(); ++i) {
        const QString text = box->itemText(i);
        box->setItemText(i, QStringLiteral("  "));
        box->setItemText(i, text);
    }
}
