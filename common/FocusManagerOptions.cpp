/*
 * Fills the options page from its generated form class.
 */
#include "FocusManagerOptions.h"

#include "ui_FocusManagerOptions.h"

FocusManagerOptions::FocusManagerOptions(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::FocusManagerOptions)
{
    ui->setupUi(this);
}

// Defined here, where the form class is complete, as unique_ptr needs.
FocusManagerOptions::~FocusManagerOptions() = default;
