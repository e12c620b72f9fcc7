#pragma once

#include "BrevoV1OptionsForm.h"

#include <QWidget>

// One CAT channel's options page: the CAT port, the PTT and foot-switch
// ports, and the traffic log. The channel (Control) reads and drives the
// widgets; the page itself only builds them.
class Options : public QWidget
{
public:
    explicit Options(QWidget* parent = nullptr);

    Ui_BrevoV1Options ui;
};
