/*
 * Names the widgets of a CAT channel's options page, so that Control can read the port settings
 * from them and connect to their signals. The pointers start as null, and the struct has no
 * destructor that would delete the widgets.
 */
#pragma once

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QTextBrowser;
class QVBoxLayout;
class QWidget;

// The CAT channel page's form: the CAT port group, the PTT and foot-switch
// ports, and the traffic log. Built once; its texts are translated when it is
// built (context "BrevoV1Options").
struct Ui_BrevoV1Options
{
    QGridLayout* gridLayout_3 = nullptr;
    QGridLayout* gridLayout = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QWidget* widget = nullptr;
    QGridLayout* gridLayout_4 = nullptr;
    QWidget* widget_2 = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;

    QCheckBox* chbEnable = nullptr;
    QLabel* lbPortName = nullptr;
    QComboBox* cbPortName = nullptr;
    QLabel* lbParity = nullptr;
    // By item index: 1 odd, 2 even, 3 mark, 4 space, any other none.
    QComboBox* cbParity = nullptr;
    QLabel* lbData = nullptr;
    // Items 0 to 2 mean 5 to 7 data bits, any other 8.
    QComboBox* cbData = nullptr;
    QLabel* lbStopBit = nullptr;
    // Item 1 means one and a half stop bits, 2 two, any other one.
    QComboBox* cbStopBit = nullptr;
    QLabel* lbBoudRate = nullptr;
    // The item's text itself is read as the number.
    QComboBox* cbBoudRate = nullptr;
    QLabel* lbPttLine = nullptr;
    // Item 0 keys nothing, 1 follows DTR, 2 follows RTS; the same holds for cbKeyLine.
    QComboBox* cbPttLine = nullptr;
    QLabel* lbKeyLine = nullptr;
    QComboBox* cbKeyLine = nullptr;
    QCheckBox* chbFR = nullptr;
    QCheckBox* chbAntSw = nullptr;
    QCheckBox* chbGlobalVolumeControl = nullptr;

    QCheckBox* chbEnablePtt = nullptr;
    QLabel* lbPortNamePtt = nullptr;
    QComboBox* cbPortNamePTT = nullptr;
    QLabel* lbDtr = nullptr;
    QCheckBox* chbDTR = nullptr;
    QLabel* lbRts = nullptr;
    QCheckBox* chbRTS = nullptr;
    QCheckBox* chbEnableFootswitch = nullptr;
    QLabel* lbPortNamePtt_2 = nullptr;
    QComboBox* cbPortNameFootSwitch = nullptr;
    QLabel* lbDtr_2 = nullptr;
    QCheckBox* chbDTR_FootSwitch = nullptr;
    QLabel* lbRts_2 = nullptr;
    QCheckBox* chbRTS_FootSwitch = nullptr;

    QCheckBox* chbLog = nullptr;
    QPushButton* pbClear = nullptr;
    QTextBrowser* tbLog = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};
