/*
 * Builds the widgets and layouts of the page on the owner and returns plain pointers to them. The
 * owner keeps the objects alive, so the returned struct can be copied freely but must not be used
 * after the owner is gone.
 */
#include "HostChooser.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

HostChooser HostChooser::build(QWidget* owner, const QString& namePrefix, const QString& labelText,
                               int chooserMinimumWidth)
{
    HostChooser ui;
    ui.chooser = new QComboBox(owner);
    ui.chooser->setObjectName(namePrefix + QStringLiteral("ComboBoxDevice"));
    ui.chooser->setMaxVisibleItems(20);
    ui.chooser->setMinimumWidth(chooserMinimumWidth);
    ui.label = new QLabel(labelText, owner);
    ui.label->setObjectName(namePrefix + QStringLiteral("LabelDevice"));
    ui.stack = new QStackedWidget(owner);
    ui.stack->setObjectName(namePrefix + QStringLiteral("StackWidget"));

    ui.layoutDevice = new QHBoxLayout();
    ui.layoutDevice->setObjectName(namePrefix + QStringLiteral("LayoutDevice"));
    ui.layoutDevice->setContentsMargins(4, 4, 4, 4);
    ui.layoutDevice->setSpacing(4);
    ui.layoutDevice->addWidget(ui.label);
    ui.layoutDevice->addWidget(ui.chooser);
    // Takes up the spare width, which keeps the label and chooser together at the start of the
    // row.
    ui.layoutDevice->addItem(new QSpacerItem(0, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Maximum));

    // Installs itself as the owner's layout, so the owner must not have one yet.
    ui.layoutMain = new QVBoxLayout(owner);
    ui.layoutMain->setObjectName(namePrefix + QStringLiteral("LayoutMain"));
    ui.layoutMain->setContentsMargins(0, 0, 0, 0);
    ui.layoutMain->setSpacing(0);
    // Gives the row, made without a parent, its place in the object tree.
    ui.layoutMain->addLayout(ui.layoutDevice);
    ui.layoutMain->addWidget(ui.stack);
    return ui;
}
