/*
 * Builds the options page in code: three side-by-side panes for the CAT port, the PTT and
 * foot-switch ports, and the log. setupUi creates each widget through the small helpers, places it
 * in a grid, then has retranslateUi fill in the captions and finally wires the signals. The wiring
 * is purely between widgets: a check box locks its port's settings or shows the log. Nothing here
 * opens a port or stores a setting. The Options constructor runs setupUi first, since it sets the
 * ui pointers used afterwards.
 */
#include "Options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// The first argument is the context under which translations are looked up, so it has to match the
// one in the translation files; a caption without a match shows its source text. Code inside a
// QObject subclass, Options included, would reach the inherited tr and its own context instead of
// this function.
QString tr(const char* text)
{
    return QCoreApplication::translate("BrevoV1Options", text);
}

// Makes a right-aligned caption for the column left of a field. It has no text until retranslateUi
// sets it.
QLabel* label(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setFrameShape(QFrame::NoFrame);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// The parent owns the combo box, so nobody deletes it by hand. A minWidth of 0 sets no lower limit
// and leaves the width to the layout.
QComboBox* combo(QWidget* parent, const char* name, int minWidth)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setMinimumWidth(minWidth);
    c->setMaxVisibleItems(30);
    return c;
}

// Object names passed here equal the member names, which lets findChild and style sheets address a
// widget by the name used in the code.
QCheckBox* check(QWidget* parent, const char* name)
{
    auto* c = new QCheckBox(parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

} // namespace

// `form` must not be null and becomes the parent, direct or indirect, of every widget made here,
// so destroying it frees them all. The steps run in a fixed order: create, caption, connect, set
// tab order; the later ones dereference pointers that the first one sets.
void Ui_BrevoV1Options::setupUi(QWidget* form)
{
    // A name the caller has already given the form is kept.
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("BrevoV1Options"));
    form->resize(787, 398);
    // The outer grid: column 0 takes the CAT pane, column 1 the PTT and foot-switch pane, column 2
    // the log. Passing `form` installs it as the form's layout.
    gridLayout_3 = new QGridLayout(form);
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));

    // The CAT port.
    gridLayout = new QGridLayout();
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setHorizontalSpacing(5);
    gridLayout->setVerticalSpacing(8);
    chbEnable = check(form, "chbEnable");
    gridLayout->addWidget(chbEnable, 0, 0);
    lbPortName = label(form, "lbPortName");
    gridLayout->addWidget(lbPortName, 1, 0);
    // Gets no entries here, and neither do the other two port-name boxes; the lists with fixed
    // choices are filled on the spot.
    cbPortName = combo(form, "cbPortName", 80);
    gridLayout->addWidget(cbPortName, 1, 1);
    lbParity = label(form, "lbParity");
    gridLayout->addWidget(lbParity, 2, 0);
    cbParity = combo(form, "cbParity", 0);
    cbParity->addItems({QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even"), QStringLiteral("Mark"),
                        QStringLiteral("Space")});
    gridLayout->addWidget(cbParity, 2, 1);
    lbData = label(form, "lbData");
    gridLayout->addWidget(lbData, 3, 0);
    cbData = combo(form, "cbData", 0);
    cbData->addItems({QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")});
    // Index 3 is "8". Without this the box would start on its first entry, "5", so the index has
    // to follow any change to the list.
    cbData->setCurrentIndex(3);
    gridLayout->addWidget(cbData, 3, 1);
    lbStopBit = label(form, "lbStopBit");
    gridLayout->addWidget(lbStopBit, 4, 0);
    cbStopBit = combo(form, "cbStopBit", 0);
    cbStopBit->addItems({QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")});
    gridLayout->addWidget(cbStopBit, 4, 1);
    lbBoudRate = label(form, "lbBoudRate");
    gridLayout->addWidget(lbBoudRate, 5, 0);
    cbBoudRate = combo(form, "cbBoudRate", 0);
    cbBoudRate->addItems({QStringLiteral("1200"), QStringLiteral("2400"), QStringLiteral("4800"),
                          QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400"),
                          QStringLiteral("57600"), QStringLiteral("115200")});
    gridLayout->addWidget(cbBoudRate, 5, 1);
    lbPttLine = label(form, "lbPttLine");
    gridLayout->addWidget(lbPttLine, 6, 0);
    cbPttLine = combo(form, "cbPttLine", 0);
    cbPttLine->addItems({QStringLiteral("None"), QStringLiteral("DTR"), QStringLiteral("RTS")});
    gridLayout->addWidget(cbPttLine, 6, 1);
    lbKeyLine = label(form, "lbKeyLine");
    gridLayout->addWidget(lbKeyLine, 7, 0);
    cbKeyLine = combo(form, "cbKeyLine", 0);
    cbKeyLine->addItems({QStringLiteral("None"), QStringLiteral("DTR"), QStringLiteral("RTS")});
    gridLayout->addWidget(cbKeyLine, 7, 1);
    chbFR = check(form, "chbFR");
    // Spans both columns, so the long caption doesn't widen the label column.
    gridLayout->addWidget(chbFR, 8, 0, 1, 2);
    chbAntSw = check(form, "chbAntSw");
    gridLayout->addWidget(chbAntSw, 9, 0, 1, 2);
    chbGlobalVolumeControl = check(form, "chbGlobalVolumeControl");
    gridLayout->addWidget(chbGlobalVolumeControl, 10, 0, 1, 2);
    // The stretching row below the last field soaks up spare height and keeps the rows above
    // packed at the top.
    gridLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 11, 1);
    // The inner grid was made without a parent; adding it here hands its ownership to the outer
    // grid.
    gridLayout_3->addLayout(gridLayout, 0, 0);

    // The PTT and foot-switch ports.
    gridLayout_2 = new QGridLayout();
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    chbEnablePtt = check(form, "chbEnablePtt");
    gridLayout_2->addWidget(chbEnablePtt, 0, 0);
    lbPortNamePtt = label(form, "lbPortNamePtt");
    gridLayout_2->addWidget(lbPortNamePtt, 1, 0);
    cbPortNamePTT = combo(form, "cbPortNamePTT", 100);
    gridLayout_2->addWidget(cbPortNamePTT, 1, 1);
    lbDtr = label(form, "lbDtr");
    gridLayout_2->addWidget(lbDtr, 2, 0);
    // The box carries no text of its own: its caption is the separate label in column 0, in line
    // with the other fields.
    chbDTR = check(form, "chbDTR");
    gridLayout_2->addWidget(chbDTR, 2, 1);
    lbRts = label(form, "lbRts");
    gridLayout_2->addWidget(lbRts, 3, 0);
    chbRTS = check(form, "chbRTS");
    gridLayout_2->addWidget(chbRTS, 3, 1);
    chbEnableFootswitch = check(form, "chbEnableFootswitch");
    gridLayout_2->addWidget(chbEnableFootswitch, 4, 0, 1, 2);
    lbPortNamePtt_2 = label(form, "lbPortNamePtt_2");
    gridLayout_2->addWidget(lbPortNamePtt_2, 5, 0);
    cbPortNameFootSwitch = combo(form, "cbPortNameFootSwitch", 100);
    gridLayout_2->addWidget(cbPortNameFootSwitch, 5, 1);
    lbDtr_2 = label(form, "lbDtr_2");
    gridLayout_2->addWidget(lbDtr_2, 6, 0);
    chbDTR_FootSwitch = check(form, "chbDTR_FootSwitch");
    gridLayout_2->addWidget(chbDTR_FootSwitch, 6, 1);
    lbRts_2 = label(form, "lbRts_2");
    gridLayout_2->addWidget(lbRts_2, 7, 0);
    chbRTS_FootSwitch = check(form, "chbRTS_FootSwitch");
    gridLayout_2->addWidget(chbRTS_FootSwitch, 7, 1);
    gridLayout_2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 8, 1);
    gridLayout_3->addLayout(gridLayout_2, 0, 1);

    // The log.
    widget = new QWidget(form);
    widget->setObjectName(QStringLiteral("widget"));
    gridLayout_4 = new QGridLayout(widget);
    gridLayout_4->setObjectName(QStringLiteral("gridLayout_4"));
    gridLayout_4->setContentsMargins(0, 0, 0, 0);
    // Parented to `widget`, not to the form, because it sits in that widget's own grid.
    chbLog = check(widget, "chbLog");
    gridLayout_4->addWidget(chbLog, 0, 0);
    pbClear = new QPushButton(widget);
    pbClear->setObjectName(QStringLiteral("pbClear"));
    pbClear->setFixedSize(50, 20);
    gridLayout_4->addWidget(pbClear, 0, 1);
    widget_2 = new QWidget(widget);
    widget_2->setObjectName(QStringLiteral("widget_2"));
    verticalLayout_2 = new QVBoxLayout(widget_2);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    tbLog = new QTextBrowser(widget_2);
    tbLog->setObjectName(QStringLiteral("tbLog"));
    tbLog->setFrameShape(QFrame::Box);
    tbLog->setFrameShadow(QFrame::Plain);
    verticalLayout_2->addWidget(tbLog);
    verticalLayout_2->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
    gridLayout_4->addWidget(widget_2, 1, 0, 1, 2);
    gridLayout_3->addWidget(widget, 0, 2);
    // Lets column 2 claim the spare width even while the log is hidden, so the two settings panes
    // don't spread out.
    gridLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);

    // Has to follow the creation of the widgets, as it dereferences the captioned ones without a
    // check.
    retranslateUi(form);

    // toggled fires on a change only, not for the initial unchecked state, so the matching start
    // state (both hidden) is set in the Options constructor.
    QObject::connect(chbLog, &QCheckBox::toggled, tbLog, &QWidget::setVisible);
    QObject::connect(chbLog, &QCheckBox::toggled, pbClear, &QWidget::setVisible);
    QObject::connect(pbClear, &QPushButton::clicked, tbLog, &QTextBrowser::clear);
    // setDisabled receives the checked state: ticking the box greys out the port settings and
    // clearing it frees them, so they can be changed only while the port is off. The casts give
    // the list one element type.
    for (QWidget* w : {static_cast<QWidget*>(cbPortName), static_cast<QWidget*>(cbParity),
                       static_cast<QWidget*>(cbData), static_cast<QWidget*>(cbStopBit),
                       static_cast<QWidget*>(cbBoudRate), static_cast<QWidget*>(cbPttLine),
                       static_cast<QWidget*>(cbKeyLine)})
        QObject::connect(chbEnable, &QCheckBox::toggled, w, &QWidget::setDisabled);
    for (QWidget* w : {static_cast<QWidget*>(cbPortNamePTT), static_cast<QWidget*>(chbDTR),
                       static_cast<QWidget*>(chbRTS)})
        QObject::connect(chbEnablePtt, &QCheckBox::toggled, w, &QWidget::setDisabled);
    for (QWidget* w : {static_cast<QWidget*>(cbPortNameFootSwitch), static_cast<QWidget*>(chbDTR_FootSwitch),
                       static_cast<QWidget*>(chbRTS_FootSwitch)})
        QObject::connect(chbEnableFootswitch, &QCheckBox::toggled, w, &QWidget::setDisabled);

    // Each call puts its second widget directly after its first, so the chain depends on the order
    // of the calls; a new field is inserted by splitting the pair around it.
    QWidget::setTabOrder(chbEnable, cbPortName);
    QWidget::setTabOrder(cbPortName, cbParity);
    QWidget::setTabOrder(cbParity, cbData);
    QWidget::setTabOrder(cbData, cbStopBit);
    QWidget::setTabOrder(cbStopBit, cbBoudRate);
    QWidget::setTabOrder(cbBoudRate, cbPttLine);
    QWidget::setTabOrder(cbPttLine, cbKeyLine);
    QWidget::setTabOrder(cbKeyLine, chbFR);
    QWidget::setTabOrder(chbFR, chbAntSw);
    QWidget::setTabOrder(chbAntSw, chbEnablePtt);
    QWidget::setTabOrder(chbEnablePtt, cbPortNamePTT);
    QWidget::setTabOrder(cbPortNamePTT, chbDTR);
    QWidget::setTabOrder(chbDTR, chbRTS);
    QWidget::setTabOrder(chbRTS, chbEnableFootswitch);
    QWidget::setTabOrder(chbEnableFootswitch, cbPortNameFootSwitch);
    QWidget::setTabOrder(cbPortNameFootSwitch, chbDTR_FootSwitch);
    QWidget::setTabOrder(chbDTR_FootSwitch, chbRTS_FootSwitch);
    QWidget::setTabOrder(chbRTS_FootSwitch, chbLog);
    QWidget::setTabOrder(chbLog, pbClear);
    QWidget::setTabOrder(pbClear, tbLog);
}

// Sets captions only, so it can run again after a language change without touching selections or
// check states. The combo entries are not translated; they are fixed in setupUi.
void Ui_BrevoV1Options::retranslateUi(QWidget* form)
{
    form->setWindowTitle(tr("Form"));
    chbEnable->setText(tr("Enable CAT"));
    lbPortName->setText(tr("Port name:"));
    lbParity->setText(tr("Parity:"));
    lbData->setText(tr("Data:"));
    lbStopBit->setText(tr("Stop bit:"));
    lbBoudRate->setText(tr("Baud rate:"));
    lbPttLine->setText(tr("PTT line:"));
    lbKeyLine->setText(tr("Key line:"));
    chbFR->setText(tr("Enable SubRX control (FR command)"));
    chbAntSw->setText(tr("Antenna switch control"));
    chbGlobalVolumeControl->setText(tr("Global volume control"));
    chbEnablePtt->setText(tr("Enable PTT"));
    lbPortNamePtt->setText(tr("Port name:"));
    lbDtr->setText(tr("DTR"));
    lbRts->setText(tr("RTS"));
    chbEnableFootswitch->setText(tr("Enable Footswitch"));
    lbPortNamePtt_2->setText(tr("Port name:"));
    lbDtr_2->setText(tr("DTR"));
    lbRts_2->setText(tr("RTS"));
    chbLog->setText(tr("View log"));
    // The surrounding spaces belong to the lookup text, so a translation must be keyed with them.
    pbClear->setText(tr("  Clear  "));
}

Options::Options(QWidget* parent)
    : QWidget(parent)
{
    ui.setupUi(this);
    // The log box starts unticked without emitting toggled, so the view and its button are hidden
    // by hand; ticking the box later shows both.
    ui.tbLog->hide();
    ui.pbClear->hide();
}
