/*
 * Builds the widget tree of the device options page and stores the widgets that other code needs
 * in the public members of Options. build() puts a device column beside a tab widget, creates the
 * tab pages and then lets one builder fill each of them, so a builder can rely on its tab being
 * there. Small helpers create, name and preset single widgets, while tables of pointers to members
 * drive the repeated rows. Widgets belong to the Qt parent they are created with, so nothing is
 * deleted by hand. retranslateUi() runs once the pages are filled, and the DSP mode combo is
 * connected after that.
 */
#include "OptionsForm.h"

#include "Kalyx2Rates.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace optionsform {

// Turns the row list into strings: 160 becomes "160" and the last row "Gen". The same list
// generates the member tables below, so index 0 is the 160 row and index 12 the Gen row in each of
// them.
#define KALYX2_ROW_NAME(band) #band,
const char* const extCtrlRows[extCtrlRowCount] = {KALYX2_EXT_CTRL_ROWS(KALYX2_ROW_NAME)};
#undef KALYX2_ROW_NAME

namespace {

using BoxMember = QCheckBox* Options::*;

// Pastes one row of seven pointers to members. With dir Rx and band 160 the first entry is
// &Options::chbExtCtrlRx160_1 and the last &Options::chbExtCtrlRx160_7. A row or line without a
// matching member in Options fails to compile.
#define KALYX2_ROW_MEMBERS(dir, band)                                                             \
    {&Options::chbExtCtrl##dir##band##_1, &Options::chbExtCtrl##dir##band##_2,                    \
     &Options::chbExtCtrl##dir##band##_3, &Options::chbExtCtrl##dir##band##_4,                    \
     &Options::chbExtCtrl##dir##band##_5, &Options::chbExtCtrl##dir##band##_6,                    \
     &Options::chbExtCtrl##dir##band##_7},
// The row list passes one argument to the macro it is given, so the direction is fixed by these
// two wrappers.
#define KALYX2_RX_ROW(band) KALYX2_ROW_MEMBERS(Rx, band)
#define KALYX2_TX_ROW(band) KALYX2_ROW_MEMBERS(Tx, band)
// Indexed [row][line - 1]. The tables hold pointers to members, not widgets, so they are constant,
// serve any Options object and can be used before the boxes exist.
const BoxMember rxBoxes[extCtrlRowCount][extCtrlLineCount] = {KALYX2_EXT_CTRL_ROWS(KALYX2_RX_ROW)};
const BoxMember txBoxes[extCtrlRowCount][extCtrlLineCount] = {KALYX2_EXT_CTRL_ROWS(KALYX2_TX_ROW)};
#undef KALYX2_RX_ROW
#undef KALYX2_TX_ROW
#undef KALYX2_ROW_MEMBERS

// Creates a widget of type W under `parent` into `member`, named `name`.
template <typename W>
W* make(QWidget* parent, W*& member, const char* name)
{
    // The member is null until this point; it is passed by reference so that the page itself gets
    // the pointer. The parent owns the widget and deletes it, the member merely refers to it.
    member = new W(parent);
    // The name is copied into a QString, so the caller's buffer may be a temporary, as in the
    // dsbOF loop of buildAdminPage().
    member->setObjectName(QLatin1String(name));
    return member;
}

// A page member named after itself.
#define MAKE(parent, member) make(parent, page->member, #member)

// For widgets that no member of the page points to, such as captions and spacers. After the build
// they can be reached through their object name or the widget tree, so the name should stay unique
// on the page.
template <typename W>
W* makeLocal(QWidget* parent, const char* name)
{
    W* widget = new W(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Creates a caption that the page keeps no pointer to. The default alignment sets it right-aligned
// against the field in the next grid column; captions that stand alone or lead a row pass a left
// alignment instead.
QLabel* label(QWidget* parent, const char* name, const QString& text,
              Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter)
{
    auto* l = makeLocal<QLabel>(parent, name);
    l->setText(text);
    l->setAlignment(alignment);
    return l;
}

// The same for a caption that is also a page member: the const char* overload creates it and the
// pointer is then stored through the reference.
QLabel* label(QWidget* parent, QLabel*& member, const char* name, const QString& text,
              Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter)
{
    member = label(parent, name, text, alignment);
    return member;
}

// An IPv4 address field: four numbers of 0..255 as typed. An input mask
// would pad the short ones with blanks ("192.168.16 .200").
void takeAddress(QLineEdit* edit)
{
    static const QRegularExpression address(
        QStringLiteral("^((25[0-5]|2[0-4]\\d|1?\\d?\\d)\\.){3}(25[0-5]|2[0-4]\\d|1?\\d?\\d)$"));
    // The edit is the validator's parent and so frees it. The validator filters typing; text set
    // by setText() is not checked by it.
    edit->setValidator(new QRegularExpressionValidator(address, edit));
}

// The argument order differs from the overload for double boxes below: here the value comes third
// and the step fourth, there decimals, step and value follow the range. The type of the box picks
// the overload, so check it before changing the numbers of a call.
void setupSpin(QSpinBox* box, int min, int max, int value, int step = 1, const QString& suffix = {})
{
    // The range has to come before the value. A new QSpinBox spans 0..99, so a port of 50001 set
    // first would be cut to 99 and stay there.
    box->setRange(min, max);
    box->setSingleStep(step);
    box->setValue(value);
    box->setSuffix(suffix);
}

// Decimals first: the range and the value are rounded to them.
void setupSpin(QDoubleSpinBox* box, double min, double max, int decimals, double step, double value,
               const QString& suffix = {})
{
    // A new QDoubleSpinBox has two decimals. Setting the range first would turn a minimum of
    // 0.000001 into 0.00, and a value of 0.0007 would be rounded to 0.00 as well.
    box->setDecimals(decimals);
    box->setRange(min, max);
    box->setSingleStep(step);
    box->setValue(value);
    box->setSuffix(suffix);
}

// Sets the start state while the page is being built. Code that connects to the box after build()
// sees no toggled signal for it and has to read the state itself.
void setupCheck(QCheckBox* box, const QString& text, bool checked)
{
    box->setText(text);
    box->setChecked(checked);
}

// The default size is QSize(), which is -1 by -1 and therefore not valid, so a button without a
// size argument keeps the minimum its style gives it.
void setupButton(QPushButton* button, const QString& text, QSize minimum = {})
{
    button->setText(text);
    if (minimum.isValid())
        button->setMinimumSize(minimum);
}

// Takes a box that exists already, which is how group boxes that are page members get their title:
// the caller creates them with MAKE and nests the call. The box is returned so that the result can
// go straight into a builder or a layout.
QGroupBox* group(QWidget* parent, QGroupBox* box, const QString& title)
{
    // The box got its parent when it was created, so the parent is not applied again; the argument
    // keeps the two overloads alike.
    Q_UNUSED(parent)
    box->setTitle(title);
    return box;
}

// Creates the group box as well, for groups that the page keeps no pointer to.
QGroupBox* group(QWidget* parent, const char* name, const QString& title)
{
    return group(parent, makeLocal<QGroupBox>(parent, name), title);
}

// Installs a grid as the layout of the box and returns it for filling. The top margin of 30 keeps
// the first row below the title, the other sides get 9. A widget takes one layout, so call this
// once for a box.
QGridLayout* groupGrid(QGroupBox* box)
{
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(9, 30, 9, 9);
    return grid;
}

// Shared by the PTT and key line combos of both key sets. The position is the combo index: 0 is
// "None", 1 "DTR" and 2 "RTS", and build() starts the four combos at 0.
const QStringList lineItems{QStringLiteral("None"), QStringLiteral("DTR"), QStringLiteral("RTS")};

// Fills the column left of the tabs from top to bottom: address, port and sample rate, two
// buttons, the antenna switches, then the check boxes. It adds itself to the top layout at its
// end, before build() adds the tabs, and that order puts it on the left.
void buildDeviceColumn(Options* page, QHBoxLayout* top)
{
    QWidget* column = MAKE(page, widget);
    auto* box = new QVBoxLayout(column);
    box->setSpacing(3);
    box->setContentsMargins(0, 1, 0, 0);

    // Created without a parent; addLayout() below hands it to the column's box layout, which then
    // owns it. The fields in it already have the column as their parent.
    auto* grid = new QGridLayout;
    grid->addWidget(label(column, page->label_84, "label_84", QStringLiteral("SDR Address:")), 0, 0);
    takeAddress(MAKE(column, leDevAddr));
    page->leDevAddr->setText(QStringLiteral("192.168.16.200"));
    grid->addWidget(page->leDevAddr, 0, 1);
    grid->addWidget(label(column, page->label_85, "label_85", QStringLiteral("SDR Port:")), 1, 0);
    // The range covers every 16-bit port number.
    setupSpin(MAKE(column, sbPort), 0, 65535, 50001);
    grid->addWidget(page->sbPort, 1, 1);
    grid->addWidget(label(column, page->label_91, "label_91", QStringLiteral("Sample Rate:")), 2, 0);
    // The combo index follows the order of listSampleRate, so reordering that list changes which
    // rate an index stands for.
    MAKE(column, cbSampleRate)->addItems(kalyx2::listSampleRate);
    grid->addWidget(page->cbSampleRate, 2, 1);
    box->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    setupButton(MAKE(column, pbSearch), QString(), QSize(60, 20));
    setupButton(MAKE(column, pbKalyx2Info), QStringLiteral("SDR Info"), QSize(60, 20));
    buttons->addWidget(page->pbSearch);
    buttons->addWidget(page->pbKalyx2Info);
    box->addLayout(buttons);

    QWidget* ant = MAKE(column, wgtAntSwitch);
    auto* antGrid = new QGridLayout(ant);
    antGrid->setContentsMargins(0, 0, 0, 0);
    // One antenna selector: which members get the combo and its caption, their object names, the
    // choices, and the grid cell of the caption. The combo goes into the cell to the right of it.
    struct Antenna
    {
        QComboBox* Options::*combo;
        const char* name;
        QLabel* Options::*caption;
        const char* labelName;
        QStringList items;
        int row, column;
    };
    // The HF pair is in row 0 and the VHF pair in row 1, receive at column 0 and transmit at
    // column 2. For cbTxHfAntSw the caption lands in column 2 and the combo in column 3.
    const Antenna antennas[] = {
        {&Options::cbRxHfAntSw, "cbRxHfAntSw", &Options::label_30, "label_30",
         {QStringLiteral("A2"), QStringLiteral("A3"), QStringLiteral("ADC IN")}, 0, 0},
        {&Options::cbTxHfAntSw, "cbTxHfAntSw", &Options::label_31, "label_31",
         {QStringLiteral("A2"), QStringLiteral("A3"), QStringLiteral("DAC OUT")}, 0, 2},
        {&Options::cbRxVhfAntSw, "cbRxVhfAntSw", &Options::label_32, "label_32",
         {QStringLiteral("A1"), QStringLiteral("ADC IN")}, 1, 0},
        {&Options::cbTxVhfAntSw, "cbTxVhfAntSw", &Options::label_33, "label_33",
         {QStringLiteral("A1"), QStringLiteral("DAC OUT")}, 1, 2},
    };
    for (const Antenna& a : antennas) {
        // The dot binds tighter than ->*, so this reads page->*(a.combo): the member chosen by the
        // table entry, which make() fills.
        QComboBox* combo = make(ant, page->*a.combo, a.name);
        combo->addItems(a.items);
        // The combos start disabled, and nothing in build() enables them; selecting their first
        // item there works on a disabled combo too.
        combo->setEnabled(false);
        combo->setMinimumWidth(61);
        // These combos are outside the tab widget and do not inherit the 8-point font that build()
        // sets there, so they get that size themselves.
        QFont font = combo->font();
        font.setPointSize(8);
        combo->setFont(font);
        antGrid->addWidget(label(ant, page->*a.caption, a.labelName, QString()), a.row, a.column);
        antGrid->addWidget(combo, a.row, a.column + 1);
    }
    box->addWidget(ant);

    setupCheck(MAKE(column, chbSoundOut), QStringLiteral("Disable audio output"), false);
    box->addWidget(page->chbSoundOut);
    auto* lpfRow = new QHBoxLayout;
    setupCheck(MAKE(column, chbLpf), QStringLiteral("Use wide RX filter"), true);
    setupCheck(MAKE(column, chbAuto), QStringLiteral("Auto enable"), false);
    lpfRow->addWidget(page->chbLpf);
    lpfRow->addWidget(page->chbAuto);
    box->addLayout(lpfRow);
    setupCheck(MAKE(column, cbVhfLna), QStringLiteral("Use VHF LNA"), false);
    setupCheck(MAKE(column, chbPll), QStringLiteral("Use external reference"), false);
    box->addWidget(page->cbVhfLna);
    box->addWidget(page->chbPll);
    // Takes up the spare height, so the rows above stay together at the top when the page grows.
    box->addStretch();
    top->addWidget(column);
}

// Lays out the enable box, the time before returning to receive, and three microphone groups side
// by side. Each group pairs a spin box with a slider for the same threshold.
void buildVoxPage(Options* page)
{
    QWidget* tab = page->tabVOX_3;
    auto* grid = new QGridLayout(tab);
    setupCheck(MAKE(tab, chbVoxEnable), QStringLiteral("VOX enable"), false);
    grid->addWidget(page->chbVoxEnable, 0, 0, 1, 3);
    grid->addWidget(label(tab, "label_314", QStringLiteral("Timeout to RX:")), 1, 0);
    setupSpin(MAKE(tab, sbVoxTimeouToRX), 10, 1000, 50, 1, QString());
    grid->addWidget(page->sbVoxTimeouToRX, 1, 1);

    auto* mics = makeLocal<QWidget>(tab, "widget_4");
    auto* micBox = new QHBoxLayout(mics);
    micBox->setSpacing(2);
    micBox->setContentsMargins(2, 2, 2, 2);
    struct Mic
    {
        const char* group;
        const char* labelName;
        QDoubleSpinBox* Options::*spin;
        const char* spinName;
        QSlider* Options::*slider;
        const char* sliderName;
        double value;
    };
    // The order is the order on screen, left to right. Index 0 also matters in the loop, which
    // gives the first entry its fixed texts.
    const Mic mic[] = {
        {"groupBox_55", "label_315", &Options::sbVoxThresholdMic1, "sbVoxThresholdMic1",
         &Options::hsVoxThresholdMic1, "hsVoxThresholdMic1", -30},
        {"groupBox_56", "label_316", &Options::sbVoxThresholdMic2, "sbVoxThresholdMic2",
         &Options::hsVoxThresholdMic2, "hsVoxThresholdMic2", -40},
        {"groupBox_57", "label_317", &Options::sbVoxThresholdMicPC, "sbVoxThresholdMicPC",
         &Options::hsVoxThresholdMicPC, "hsVoxThresholdMicPC", -55},
    };
    for (int i = 0; i < 3; ++i) {
        const Mic& m = mic[i];
        // The first group's title and label are fixed texts, the others translated.
        QGroupBox* box = group(mics, m.group, i == 0 ? QStringLiteral("Mic 1") : QString());
        box->setMinimumWidth(180);
        auto* g = groupGrid(box);
        g->addWidget(label(box, m.labelName, i == 0 ? QStringLiteral("Threshold:") : QString()), 0, 0);
        QDoubleSpinBox* spin = make(box, page->*m.spin, m.spinName);
        // Range -70 to -5 with one decimal. The slider below has the same limits in whole numbers,
        // so a threshold from either control fits the other; change both ranges together.
        setupSpin(spin, -70, -5, 1, 0.1, m.value, QString());
        g->addWidget(spin, 0, 1);
        QSlider* slider = make(box, page->*m.slider, m.sliderName);
        slider->setOrientation(Qt::Horizontal);
        slider->setRange(-70, -5);
        // No signal links the two controls in this function, so the slider gets its start value
        // separately. The cast drops a fraction toward zero: -55 stays -55, but -30.5 would give
        // -30.
        slider->setValue(static_cast<int>(m.value));
        g->addWidget(slider, 1, 0, 1, 2);
        micBox->addWidget(box);
    }
    grid->addWidget(mics, 2, 0, 1, 3);
    // Column 3 and row 3 are empty. Giving the stretch to empty cells keeps the fields packed at
    // the top left, and the other pages use the same pattern.
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(3, 1);
}

// One AGC speed: attack, decay and hang time, and its "Default" button.
struct AgcTab
{
    // The entries below are filled by position, so the order of these members is part of the table
    // format. The button may be null, and then the speed gets no "Default" button.
    const char* tab;
    const char* group;
    const char* labels[3]; // attack, decay, hang time
    QDoubleSpinBox* Options::*attack;
    const char* attackName;
    QDoubleSpinBox* Options::*decay;
    const char* decayName;
    QSpinBox* Options::*hang;
    const char* hangName;
    QPushButton* Options::*button;
    const char* buttonName;
};

// Builds one table entry from the speed suffix: Long yields &Options::sbDspRxAgcAttackLong
// together with "sbDspRxAgcAttackLong", and likewise for decay, hang time and button. Member and
// object name therefore cannot drift apart.
#define KALYX2_AGC(tab, group, labels, speed)                                                     \
    {tab, group, labels, &Options::sbDspRxAgcAttack##speed, "sbDspRxAgcAttack" #speed,             \
     &Options::sbDspRxAgcDecay##speed, "sbDspRxAgcDecay" #speed, &Options::sbDspRxAgcHangTime##speed, \
     "sbDspRxAgcHangTime" #speed, &Options::pbDspRxAgcDefault##speed, "pbDspRxAgcDefault" #speed}

// Builds two pages on a stacked widget, the AGC speeds first and the receive processing second.
// The mode combo above them picks the visible page by index; build() makes that connection.
void buildDspPage(Options* page)
{
    QWidget* tab = page->tabDSP_3;
    auto* box = new QVBoxLayout(tab);
    box->setSpacing(2);
    box->setContentsMargins(4, 4, 4, 4);
    auto* topRow = new QHBoxLayout;
    topRow->addWidget(makeLocal<QLabel>(tab, "label_318"));
    // One item for each stacked page: item 0 belongs to AGC_3 and item 1 to DSP_3. The items must
    // keep the order in which addWidget() is called on swDsp below.
    MAKE(tab, cbDspMode)->addItems({QString(), QString()});
    page->cbDspMode->setMinimumWidth(150);
    topRow->addWidget(page->cbDspMode);
    topRow->addStretch();
    box->addLayout(topRow);
    MAKE(tab, swDsp);
    box->addWidget(page->swDsp);

    QWidget* agc = MAKE(page->swDsp, AGC_3);
    auto* agcBox = new QVBoxLayout(agc);
    agcBox->setContentsMargins(0, 0, 0, 0);
    MAKE(agc, tabWidget_6);
    agcBox->addWidget(page->tabWidget_6);
// The braces hold commas, and a bare {a, b, c} would reach KALYX2_AGC as three arguments. Inside
// the parentheses of this macro they count as one, and the list appears when the argument is
// expanded.
#define KALYX2_LABELS(a, d, h) {a, d, h}
    // One entry for each tab, in tab order. The last one is written out because the page has no
    // button member for it, while the macro would name one.
    const AgcTab speeds[] = {
        KALYX2_AGC("tab_19", "groupBox_58", KALYX2_LABELS("label_320", "label_321", "label_322"), Long),
        KALYX2_AGC("tab_20", "groupBox_59", KALYX2_LABELS("label_324", "label_325", "label_326"), Slow),
        KALYX2_AGC("tab_21", "groupBox_60", KALYX2_LABELS("label_328", "label_329", "label_330"), Med),
        KALYX2_AGC("tab_22", "groupBox_61", KALYX2_LABELS("label_332", "label_333", "label_334"), Fast),
        {"tab_23", "groupBox_62", {"label_336", "label_337", "label_338"}, &Options::sbDspRxAgcAttack_User, "sbDspRxAgcAttack_User",
         &Options::sbDspRxAgcDecay_User, "sbDspRxAgcDecay_User", &Options::sbDspRxAgcHangTime_User,
         "sbDspRxAgcHangTime_User", nullptr, nullptr},
    };
#undef KALYX2_LABELS
    for (const AgcTab& s : speeds) {
        auto* speedTab = makeLocal<QWidget>(page->tabWidget_6, s.tab);
        auto* v = new QVBoxLayout(speedTab);
        QGroupBox* gb = group(speedTab, s.group, QString());
        // A plain grid rather than groupGrid(), so these groups keep the layout margins of the
        // style.
        auto* g = new QGridLayout(gb);
        g->addWidget(label(gb, s.labels[0], QString()), 0, 0);
        // For this double box the numbers after the range are decimals, step and value: 0.1 to
        // 2.5, one decimal, steps of 0.1, starting at 1.0.
        setupSpin(make(gb, page->*s.attack, s.attackName), 0.1, 2.5, 1, 0.1, 1.0, QString());
        g->addWidget(page->*s.attack, 0, 1);
        g->addWidget(label(gb, s.labels[1], QString()), 1, 0);
        // Decay is a double box shown without decimals: 0 decimals, step 1, value 500. The hang
        // time below has the same range and start value, but it is an integer box, so there 500
        // comes first and the step follows.
        setupSpin(make(gb, page->*s.decay, s.decayName), 10, 5000, 0, 1, 500, QString());
        g->addWidget(page->*s.decay, 1, 1);
        g->addWidget(label(gb, s.labels[2], QString()), 2, 0);
        setupSpin(make(gb, page->*s.hang, s.hangName), 10, 5000, 500, 1, QString());
        g->addWidget(page->*s.hang, 2, 1);
        v->addWidget(gb);
        // The last speed has a null button pointer, and applying a null pointer to member to the
        // page would be undefined behaviour.
        if (s.button) {
            setupButton(make(speedTab, page->*s.button, s.buttonName), QString());
            v->addWidget(page->*s.button, 0, Qt::AlignLeft);
        }
        v->addStretch();
        page->tabWidget_6->addTab(speedTab, QString());
    }
    // The first widget added becomes index 0 of the stack, so this call has to stay before the one
    // for DSP_3.
    page->swDsp->addWidget(agc);

    QWidget* dsp = MAKE(page->swDsp, DSP_3);
    auto* dspGrid = new QGridLayout(dsp);
    // Puts a caption in column 0 and its field in column 1 of the given row. The caption is
    // created under the same group box as the field.
    auto field = [](QGridLayout* g, int row, QWidget* parent, const char* labelName, QWidget* w) {
        g->addWidget(label(parent, labelName, QString()), row, 0);
        g->addWidget(w, row, 1);
    };

    QGroupBox* nr = group(dsp, "groupBox_64", QString());
    // This variable is reused and points to the grid of the group being filled. Each group has to
    // assign it before its first field() call, or its rows end up in the previous group.
    auto* g = groupGrid(nr);
    setupSpin(MAKE(nr, sbDspRxNrTaps), 1, 257, 45);
    setupSpin(MAKE(nr, sbDspRxNrDelay), 1, 257, 64);
    setupSpin(MAKE(nr, sbDspRxNrGain), 0.000001, 1, 6, 0.000001, 0.00001);
    // The leak may be exactly 0 here, whereas the matching field of the next group starts at
    // 0.000001. Both have six decimals, so one step changes the last digit.
    setupSpin(MAKE(nr, sbDspRxNrLeak), 0, 1, 6, 0.000001, 0.0001);
    field(g, 0, nr, "label_343", page->sbDspRxNrTaps);
    field(g, 1, nr, "label_344", page->sbDspRxNrDelay);
    field(g, 2, nr, "label_345", page->sbDspRxNrGain);
    field(g, 3, nr, "label_346", page->sbDspRxNrLeak);
    setupButton(MAKE(nr, pbDefaultNR), QString());
    g->addWidget(page->pbDefaultNR, 4, 0, 1, 2);
    dspGrid->addWidget(nr, 0, 0);

    QGroupBox* anf = group(dsp, "groupBox_63", QString());
    g = groupGrid(anf);
    setupSpin(MAKE(anf, sbDspRxAnfTaps), 1, 257, 60);
    setupSpin(MAKE(anf, sbDspRxAnfDelay), 1, 257, 64);
    setupSpin(MAKE(anf, sbDspRxAnfGain), 0.000001, 1, 6, 0.000001, 0.0007);
    setupSpin(MAKE(anf, sbDspRxAnfLeak), 0.000001, 1, 6, 0.000001, 0.00001);
    field(g, 0, anf, "label_339", page->sbDspRxAnfTaps);
    field(g, 1, anf, "label_340", page->sbDspRxAnfDelay);
    field(g, 2, anf, "label_341", page->sbDspRxAnfGain);
    field(g, 3, anf, "label_342", page->sbDspRxAnfLeak);
    setupButton(MAKE(anf, pbDefaultANF), QString());
    g->addWidget(page->pbDefaultANF, 4, 0, 1, 2);
    dspGrid->addWidget(anf, 0, 1);

    QGroupBox* apf = group(dsp, "groupBox_67", QString());
    apf->setMinimumSize(128, 151);
    g = groupGrid(apf);
    setupSpin(MAKE(apf, sbDspApfSupression), 6, 60, 30, 1, QString());
    setupSpin(MAKE(apf, sbDspApfQuality), 1, 20, 5);
    field(g, 0, apf, "label_353", page->sbDspApfSupression);
    field(g, 1, apf, "label_354", page->sbDspApfQuality);
    // The spare height goes to the empty row 2, which moves the button in row 3 to the bottom edge
    // of the group.
    g->setRowStretch(2, 1);
    setupButton(MAKE(apf, pbDefaultAPF), QString());
    g->addWidget(page->pbDefaultAPF, 3, 0, 1, 2);
    dspGrid->addWidget(apf, 0, 2);

    QGroupBox* ssbApf = group(dsp, "groupBox_69", QString());
    ssbApf->setMinimumSize(140, 151);
    g = groupGrid(ssbApf);
    setupSpin(MAKE(ssbApf, sbDspSsbApfSupression), 3, 60, 20, 1, QString());
    // A double box with one decimal, 0.1 to 10, while the quality field of the group before it is
    // an integer box of 1 to 20. Code that binds to both needs the matching signal types.
    setupSpin(MAKE(ssbApf, sbDspSsbApfQuality), 0.1, 10, 1, 0.1, 1.0);
    setupSpin(MAKE(ssbApf, sbDspSsbApfFreq), 200, 2000, 700, 10, QString());
    field(g, 0, ssbApf, "label_355", page->sbDspSsbApfSupression);
    field(g, 1, ssbApf, "label_357", page->sbDspSsbApfQuality);
    field(g, 2, ssbApf, "label_358", page->sbDspSsbApfFreq);
    setupButton(MAKE(ssbApf, pbDefaultAPF_2), QString());
    g->addWidget(page->pbDefaultAPF_2, 4, 0, 1, 2);
    dspGrid->addWidget(ssbApf, 0, 3);

    QGroupBox* taps = group(dsp, "groupBox_66", QString());
    taps->setMinimumSize(140, 151);
    g = groupGrid(taps);
    setupSpin(MAKE(taps, sbDsp39kHzFilterTapsSSB), 500, 7681, 1537);
    setupSpin(MAKE(taps, sbDsp39kHzFilterTapsAM), 500, 7681, 1537);
    setupSpin(MAKE(taps, sbDsp39kHzFilterTapsDIG), 500, 7681, 1537);
    setupSpin(MAKE(taps, sbDsp39kHzFilterTapsCW), 500, 7681, 1537);
    field(g, 0, taps, "label_349", page->sbDsp39kHzFilterTapsSSB);
    field(g, 1, taps, "label_350", page->sbDsp39kHzFilterTapsAM);
    field(g, 2, taps, "label_351", page->sbDsp39kHzFilterTapsDIG);
    field(g, 3, taps, "label_352", page->sbDsp39kHzFilterTapsCW);
    setupButton(MAKE(taps, pbDspRxFilterTaps39khz), QString());
    g->addWidget(page->pbDspRxFilterTaps39khz, 4, 0, 1, 2);
    dspGrid->addWidget(taps, 0, 4);

    QGroupBox* nb = group(dsp, "groupBox_65", QString());
    nb->setMinimumHeight(121);
    g = groupGrid(nb);
    setupSpin(MAKE(nb, sbDspRxNb1Threshold), 0.01, 20, 2, 0.01, 2.65);
    setupSpin(MAKE(nb, sbDspRxNb2Threshold), 0.01, 20, 2, 0.01, 2.48);
    field(g, 0, nb, "label_347", page->sbDspRxNb1Threshold);
    field(g, 1, nb, "label_348", page->sbDspRxNb2Threshold);
    setupButton(MAKE(nb, pbDefaultNB1), QString());
    setupButton(MAKE(nb, pbDefaultNB2), QString());
    // The two buttons stand in column 2, each beside its own threshold, instead of in a common row
    // below the fields.
    g->addWidget(page->pbDefaultNB1, 0, 2);
    g->addWidget(page->pbDefaultNB2, 1, 2);
    // Spans columns 0 and 1, so this group is as wide as the first two groups of the row above
    // together.
    dspGrid->addWidget(nb, 1, 0, 1, 2);

    QGroupBox* dse = group(dsp, "groupBox_68", QString());
    dse->setMinimumSize(128, 121);
    g = groupGrid(dse);
    setupSpin(MAKE(dse, sbDspDseQuality), 20, 200, 140, 10);
    field(g, 1, dse, "label_356", page->sbDspDseQuality);
    setupCheck(MAKE(dse, chbDspDseSwap), QString(), false);
    g->addWidget(page->chbDspDseSwap, 2, 0, 1, 2);
    g->setRowStretch(3, 1);
    setupButton(MAKE(dse, pbDefaultDSE), QString());
    g->addWidget(page->pbDefaultDSE, 4, 0, 1, 2);
    dspGrid->addWidget(dse, 1, 2);

    QGroupBox* wfm = group(dsp, "groupBox_80", QString());
    wfm->setMinimumSize(140, 121);
    g = groupGrid(wfm);
    setupCheck(MAKE(wfm, chbDspWfmUsa), QString(), false);
    g->addWidget(page->chbDspWfmUsa, 0, 0, 1, 2);
    dspGrid->addWidget(wfm, 1, 3);
    // Row 0 has its groups in columns 0 to 4 and row 1 ends at column 3, so column 5 and row 2 are
    // free to take the spare space.
    dspGrid->setColumnStretch(5, 1);
    dspGrid->setRowStretch(2, 1);
    page->swDsp->addWidget(dsp);
}

#undef KALYX2_AGC

// Arranges the transmit groups in a grid of four columns. Tall groups span two rows next to pairs
// of short ones: rows 0 and 1 form one band, rows 2 and 3 the next, row 4 holds two short groups
// and row 5 a note.
void buildTxPage(Options* page)
{
    QWidget* tab = page->tabRxTx_3;
    auto* grid = new QGridLayout(tab);
    const QString hz = QString();
    // The counterpart of the field helper on the DSP page. It gives captions the default right
    // alignment, which is why the delay group further down creates its captions directly.
    auto row = [](QGridLayout* g, int r, QWidget* parent, const char* name, QWidget* w) {
        g->addWidget(label(parent, name, QString()), r, 0);
        g->addWidget(w, r, 1);
    };

    QGroupBox* ssb = group(tab, "groupBox_72", QString());
    auto* g = groupGrid(ssb);
    // The lower limit may go down to 10 here, while the low fields of the two digital groups begin
    // at 60.
    setupSpin(MAKE(ssb, sbDspTxSsbFreqLow), 10, 10000, 60, 1, hz);
    setupSpin(MAKE(ssb, sbDspTxSsbFreqHigh), 60, 18000, 2700, 1, hz);
    row(g, 0, ssb, "label_367", page->sbDspTxSsbFreqLow);
    row(g, 1, ssb, "label_368", page->sbDspTxSsbFreqHigh);
    grid->addWidget(ssb, 0, 0);

    QGroupBox* digl = group(tab, "groupBox_73", QString());
    g = groupGrid(digl);
    setupSpin(MAKE(digl, sbDspTxDiglFreqLow), 60, 10000, 60, 1, hz);
    setupSpin(MAKE(digl, sbDspTxDiglFreqHigh), 60, 10000, 3000, 1, hz);
    setupSpin(MAKE(digl, sbDspDiglOffset), 0, 10000, 2200, 1, hz);
    row(g, 0, digl, "label_369", page->sbDspTxDiglFreqLow);
    row(g, 1, digl, "label_370", page->sbDspTxDiglFreqHigh);
    row(g, 2, digl, "label_464", page->sbDspDiglOffset);
    setupCheck(MAKE(digl, chbSynchDigl), QString(), true);
    g->addWidget(page->chbSynchDigl, 3, 0, 1, 2);
    // Spans rows 0 and 1, because column 0 holds two groups one above the other at that height.
    grid->addWidget(digl, 0, 1, 2, 1);

    QGroupBox* digu = group(tab, "groupBox_74", QString());
    g = groupGrid(digu);
    setupSpin(MAKE(digu, sbDspTxDiguFreqLow), 60, 10000, 60, 1, hz);
    setupSpin(MAKE(digu, sbDspTxDiguFreqHigh), 60, 10000, 3000, 1, hz);
    setupSpin(MAKE(digu, sbDspDiguOffset), 0, 10000, 1500, 1, hz);
    row(g, 0, digu, "label_371", page->sbDspTxDiguFreqLow);
    row(g, 1, digu, "label_372", page->sbDspTxDiguFreqHigh);
    row(g, 2, digu, "label_465", page->sbDspDiguOffset);
    setupCheck(MAKE(digu, chbSynchDigu), QString(), true);
    g->addWidget(page->chbSynchDigu, 3, 0, 1, 2);
    grid->addWidget(digu, 0, 2, 2, 1);

    // This group box is a page member, so MAKE creates it and the group() overload for existing
    // boxes sets the title.
    QGroupBox* tone = group(tab, MAKE(tab, gbTone_4), QString());
    g = groupGrid(tone);
    setupCheck(MAKE(tone, chbToneEnable), QString(), false);
    g->addWidget(page->chbToneEnable, 1, 0, 1, 2);
    // The step is 100, so one click moves 1000 to 1100; values in between can be typed.
    setupSpin(MAKE(tone, sbTone1Freq), 0, 5000, 1000, 100, hz);
    row(g, 2, tone, "label_470", page->sbTone1Freq);
    setupCheck(MAKE(tone, chbTone2Enable), QString(), true);
    g->addWidget(page->chbTone2Enable, 3, 0, 1, 2);
    setupSpin(MAKE(tone, sbTone2Freq), 0, 5000, 1200, 100, hz);
    row(g, 4, tone, "label_471", page->sbTone2Freq);
    grid->addWidget(tone, 0, 3, 2, 1);

    QGroupBox* am = group(tab, "groupBox_70", QString());
    g = groupGrid(am);
    setupSpin(MAKE(am, sbDspTxAmDsbFreqBand), 100, 18000, 2700, 1, hz);
    row(g, 0, am, "label_365", page->sbDspTxAmDsbFreqBand);
    grid->addWidget(am, 1, 0);

    QGroupBox* nfm = group(tab, "groupBox_71", QString());
    g = groupGrid(nfm);
    setupSpin(MAKE(nfm, sbDspTxNfmFreqDiviation), 2000, 12500, 6250, 500, hz);
    setupSpin(MAKE(nfm, sbDspTxNfmFreqBand), 1500, 13000, 8500, 1, hz);
    row(g, 0, nfm, "label_366", page->sbDspTxNfmFreqDiviation);
    row(g, 1, nfm, "label_469", page->sbDspTxNfmFreqBand);
    // Spans rows 2 and 3, beside the voice group in row 2 and the PA group in row 3 of column 1.
    grid->addWidget(nfm, 2, 0, 2, 1);

    QGroupBox* voice = group(tab, "groupBox_76", QString());
    g = groupGrid(voice);
    setupSpin(MAKE(voice, sbVoiceVolumeInTx), -60, 30, 0, 1, QString());
    row(g, 0, voice, "label_94", page->sbVoiceVolumeInTx);
    grid->addWidget(voice, 2, 1);

    QGroupBox* txTaps = group(tab, "groupBox_78", QString());
    g = groupGrid(txTaps);
    setupSpin(MAKE(txTaps, sbDspTxFilterTapsSSB), 500, 7681, 1537);
    setupSpin(MAKE(txTaps, sbDspTxFilterTapsAM), 500, 7681, 1537);
    setupSpin(MAKE(txTaps, sbDspTxFilterTapsDIG), 500, 7681, 1537);
    row(g, 0, txTaps, "label_466", page->sbDspTxFilterTapsSSB);
    row(g, 1, txTaps, "label_467", page->sbDspTxFilterTapsAM);
    row(g, 2, txTaps, "label_468", page->sbDspTxFilterTapsDIG);
    grid->addWidget(txTaps, 2, 2, 2, 1);

    QGroupBox* tone2 = group(tab, MAKE(tab, gbTone_3), QString());
    g = groupGrid(tone2);
    setupSpin(MAKE(tone2, sbTone1Freq_5), 0, 5000, 1000, 100, hz);
    row(g, 1, tone2, "label_375", page->sbTone1Freq_5);
    setupCheck(MAKE(tone2, chb2ToneEnable_3), QString(), false);
    g->addWidget(page->chb2ToneEnable_3, 2, 0);
    setupSpin(MAKE(tone2, sbTone1Freq_6), 0, 5000, 1200, 100, hz);
    row(g, 3, tone2, "label_376", page->sbTone1Freq_6);
    grid->addWidget(tone2, 2, 3, 2, 1);

    QGroupBox* pa = group(tab, "groupBox_77", QString());
    g = groupGrid(pa);
    setupCheck(MAKE(pa, chbEnablePaInTone), QString(), true);
    g->addWidget(page->chbEnablePaInTone, 0, 0);
    grid->addWidget(pa, 3, 1);

    QGroupBox* delay = group(tab, "groupBox_75", QString());
    g = groupGrid(delay);
    setupSpin(MAKE(delay, sbTxTimeDelayRxToTx), 0, 1000, 0, 1, QString());
    setupSpin(MAKE(delay, sbTxTimeDelayTxToRx), 0, 1000, 0, 1, QString());
    g->addWidget(label(delay, "label_373", QString(), Qt::AlignLeft | Qt::AlignVCenter), 0, 0);
    g->addWidget(page->sbTxTimeDelayRxToTx, 0, 1);
    g->addWidget(label(delay, "label_374", QString(), Qt::AlignLeft | Qt::AlignVCenter), 1, 0);
    g->addWidget(page->sbTxTimeDelayTxToRx, 1, 1);
    grid->addWidget(delay, 4, 0);

    QGroupBox* mon = group(tab, "groupBox_79", QString());
    g = groupGrid(mon);
    setupCheck(MAKE(mon, chbLowLatencyMon), QString(), true);
    g->addWidget(page->chbLowLatencyMon, 0, 0, 1, 2);
    grid->addWidget(mon, 4, 1);

    auto* note = label(tab, "label_4",
                       QString(),
                       Qt::AlignLeft | Qt::AlignVCenter);
    // Spans all five columns, including the empty column 4 that takes the spare width, so the note
    // can run past the groups.
    grid->addWidget(note, 5, 0, 1, 5);
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(6, 1);
}

// One key set of the "CW" page.
struct KeySet
{
    // The members follow the order of the names array passed to buildKeySet(): names[0] belongs to
    // enableAdd, names[1] to portAdd, and so on up to names[6] for keyLine.
    QCheckBox* Options::*enableAdd;
    QComboBox* Options::*portAdd;
    QComboBox* Options::*dashDot;
    QCheckBox* Options::*enableSecond;
    QComboBox* Options::*portSecond;
    QComboBox* Options::*pttLine;
    QComboBox* Options::*keyLine;
};

// Builds one key set into an existing group box; both sets share this code and differ in members,
// names and span. The span is the number of grid columns: check boxes take the full width, and
// fields beside a caption take one column less. The four captions belong to the additional port,
// the secondary port, the PTT line and the key line, in that order.
void buildKeySet(Options* page, QGroupBox* box, const KeySet& set, const char* const names[7],
                 const char* const labels[4], int span)
{
    auto* g = new QGridLayout(box);
    g->setContentsMargins(9, 30, 9, 9);
    setupCheck(make(box, page->*set.enableAdd, names[0]), QString(), false);
    g->addWidget(page->*set.enableAdd, 0, 0, 1, span);
    // Both port combos stay empty here; Options::setPortNames() fills them when the names are
    // known.
    QComboBox* portAdd = make(box, page->*set.portAdd, names[1]);
    g->addWidget(label(box, labels[0], QString()), 1, 0);
    g->addWidget(portAdd, 1, 1, 1, span - 1);
    QComboBox* dashDot = make(box, page->*set.dashDot, names[2]);
    dashDot->addItems({QStringLiteral("Dash: DTR    Dot: RTS"), QStringLiteral("Dot: RTS       Dash: DTR")});
    dashDot->setMinimumWidth(150);
    g->addWidget(dashDot, 2, 0, 1, span);
    // The span also picks the object name of the spacer: 2 gives "widget_7", any other value
    // "widget_8". Two sets built with the same span would share a name.
    auto* gap = makeLocal<QWidget>(box, span == 2 ? "widget_7" : "widget_8");
    gap->setMinimumHeight(10);
    g->addWidget(gap, 3, 0);
    setupCheck(make(box, page->*set.enableSecond, names[3]), QString(), false);
    g->addWidget(page->*set.enableSecond, 4, 0, 1, span);
    QComboBox* portSecond = make(box, page->*set.portSecond, names[4]);
    g->addWidget(label(box, labels[1], QString()), 5, 0);
    g->addWidget(portSecond, 5, 1, 1, span - 1);
    QComboBox* ptt = make(box, page->*set.pttLine, names[5]);
    ptt->addItems(lineItems);
    g->addWidget(label(box, labels[2], QString()), 6, 0);
    g->addWidget(ptt, 6, 1, 1, span - 1);
    QComboBox* key = make(box, page->*set.keyLine, names[6]);
    key->addItems(lineItems);
    g->addWidget(label(box, labels[3], QString()), 7, 0);
    g->addWidget(key, 7, 1, 1, span - 1);
    for (QComboBox* c : {portAdd, dashDot, portSecond, ptt, key})
        c->setMaxVisibleItems(30);
    portAdd->setMinimumWidth(80);
    portSecond->setMinimumWidth(80);
    g->setRowStretch(8, 1);
}

void buildCwPage(Options* page)
{
    QWidget* tab = page->tabCW_3;
    auto* box = new QHBoxLayout(tab);
    // Names, captions and members are separate lists that correspond by position. A control added
    // to KeySet has to be added at the same place in both name lists, and the array sizes follow.
    static const char* const names1[7] = {"chbEnableAddKey", "cbPortNameAdd", "cbDashDotMode",
                                          "chbEnableSecondKey", "cbPortNameSecond", "cbPttLine", "cbKeyLine"};
    static const char* const names2[7] = {"chbEnableAddKey_2", "cbPortNameAdd_2", "cbDashDotMode_2",
                                          "chbEnableSecondKey_2", "cbPortNameSecond_2", "cbPttLine_2",
                                          "cbKeyLine_2"};
    static const char* const labels1[4] = {"lbPortNamePtt_3", "lbPortName_3", "lbPttLine_3", "lbKeyLine_3"};
    static const char* const labels2[4] = {"lbPortNamePtt_4", "lbPortName_4", "lbPttLine_4", "lbKeyLine_4"};
    const KeySet set1{&Options::chbEnableAddKey, &Options::cbPortNameAdd, &Options::cbDashDotMode,
                      &Options::chbEnableSecondKey, &Options::cbPortNameSecond, &Options::cbPttLine,
                      &Options::cbKeyLine};
    const KeySet set2{&Options::chbEnableAddKey_2, &Options::cbPortNameAdd_2, &Options::cbDashDotMode_2,
                      &Options::chbEnableSecondKey_2, &Options::cbPortNameSecond_2, &Options::cbPttLine_2,
                      &Options::cbKeyLine_2};
    // The spans 2 and 3 keep the spacer names of the two sets apart.
    buildKeySet(page, group(tab, MAKE(tab, groupBox), QString()), set1, names1, labels1, 2);
    buildKeySet(page, group(tab, MAKE(tab, groupBox_2), QString()), set2, names2, labels2, 3);
    box->addWidget(page->groupBox);
    box->addWidget(page->groupBox_2);
    box->addStretch();
}

// Fills one grid of check boxes, a row for each band and a column for each line, and stores every
// box in its page member. The flag tx selects the members, the captions and the cell positions
// together.
void buildLineGrid(Options* page, QGroupBox* box, bool tx)
{
    // Caption names in row order, matching extCtrlRows: the first belongs to the 160 row and the
    // last to Gen. The numbers in the names follow no order, so go by position.
    static const char* const rxRowLabels[extCtrlRowCount] = {
        "label_400", "label_398", "label_401", "label_402", "label_404", "label_396", "label_397",
        "label_410", "label_411", "label_403", "label_399", "label_414", "label_462"};
    static const char* const txRowLabels[extCtrlRowCount] = {
        "label_385", "label_386", "label_387", "label_383", "label_380", "label_388", "label_378",
        "label_384", "label_381", "label_382", "label_379", "label_395", "label_463"};
    static const char* const rxColumnLabels[extCtrlLineCount] = {"label_409", "label_413", "label_408", "label_406",
                                                                 "label_405", "label_407", "label_412"};
    static const char* const txColumnLabels[extCtrlLineCount] = {"label_392", "label_393", "label_391", "label_377",
                                                                 "label_389", "label_390", "label_394"};
    auto* g = new QGridLayout(box);
    g->setSpacing(1);
    g->setContentsMargins(9, 30, 9, 9);
    // The receive grid leaves column 8 empty and puts line 7 in column 9.
    auto column = [tx](int line) { return tx ? line : (line < 7 ? line + 1 : 9); };
    for (int line = 1; line <= extCtrlLineCount; ++line) {
        QLabel* head = label(box, (tx ? txColumnLabels : rxColumnLabels)[line - 1], QString(),
                             Qt::AlignCenter);
        // Limits the heading to about the width of a check box, so the captions do not widen the
        // line columns.
        head->setMaximumWidth(12);
        QFont font = head->font();
        font.setPointSize(7);
        head->setFont(font);
        g->addWidget(head, 0, column(line));
    }
    for (int row = 0; row < extCtrlRowCount; ++row) {
        const QString band = QLatin1String(extCtrlRows[row]);
        // Transmit rows start right below the heading in grid row 1, receive rows in grid row 2.
        // Index 12 therefore lands in grid row 13 of the transmit grid and in row 14 of the
        // receive grid.
        const int gridRow = tx ? row + 1 : row + 2;
        g->addWidget(label(box, (tx ? txRowLabels : rxRowLabels)[row], QString()), gridRow, 0);
        for (int line = 1; line <= extCtrlLineCount; ++line) {
            const QString name = QStringLiteral("chbExtCtrl%1%2_%3").arg(QLatin1String(tx ? "Tx" : "Rx"), band, QString::number(line));
            // A reference to the page's pointer, so the assignment below fills the member itself
            // and not a copy.
            QCheckBox*& member = page->*extCtrlMember(tx, row, line);
            member = new QCheckBox(box);
            member->setObjectName(name);
            g->addWidget(member, gridRow, column(line));
        }
    }
    // Row 14 is free in the transmit grid and can take the spare height. In the receive grid it
    // holds the last band row.
    if (tx)
        g->setRowStretch(14, 1);
}

// Puts the master switch and the thermostat fields in a row across the top, with the receive grid
// below on the left and the transmit grid on the right.
void buildExtCtrlPage(Options* page)
{
    QWidget* tab = page->tabExtCtrl_3;
    auto* grid = new QGridLayout(tab);
    grid->setSpacing(6);
    grid->setContentsMargins(0, 3, 0, 0);

    auto* topRow = makeLocal<QWidget>(tab, "widget_2");
    auto* h = new QHBoxLayout(topRow);
    h->setSpacing(3);
    h->setContentsMargins(0, 0, 0, 0);
    setupCheck(MAKE(topRow, chbExtCtrlEnable), QString(), false);
    h->addWidget(page->chbExtCtrlEnable);
    h->addStretch();
    setupCheck(MAKE(topRow, chbTermostat), QString(), false);
    h->addWidget(page->chbTermostat);
    // Bare widgets with a minimum width serve as fixed gaps between the thermostat fields.
    auto* gap3 = makeLocal<QWidget>(topRow, "widget_3");
    gap3->setMinimumWidth(15);
    h->addWidget(gap3);
    h->addWidget(label(topRow, "label_2", QString(), Qt::AlignLeft | Qt::AlignVCenter));
    // The start temperature reaches 75 and the stop temperature 70, both from 25 up; they begin at
    // 40 and 30.
    setupSpin(MAKE(topRow, sbTermostatStart), 25, 75, 40);
    h->addWidget(page->sbTermostatStart);
    auto* gap = makeLocal<QWidget>(topRow, "widget_5");
    gap->setMinimumWidth(15);
    h->addWidget(gap);
    h->addWidget(label(topRow, "label", QString(), Qt::AlignLeft | Qt::AlignVCenter));
    setupSpin(MAKE(topRow, sbTermostatStop), 25, 70, 30);
    h->addWidget(page->sbTermostatStop);
    grid->addWidget(topRow, 0, 0, 1, 2);

    // The flag decides what a box receives, not the name of the box: false for gbExtCtrlTx selects
    // the receive members and captions, true for gbExtCtrlRx the transmit ones.
    buildLineGrid(page, group(tab, MAKE(tab, gbExtCtrlTx), QString()), false);
    buildLineGrid(page, group(tab, MAKE(tab, gbExtCtrlRx), QString()), true);
    grid->addWidget(page->gbExtCtrlTx, 1, 0);
    grid->addWidget(page->gbExtCtrlRx, 1, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);
}

// The twelve band fields of a calibration grid, column by column
// (160..40 m, 30..15 m, 12..2 m), each with its label.
struct BandField
{
    // One band field: the page member to fill and the object name it gets.
    QDoubleSpinBox* Options::*field;
    const char* name;
};

// Lays out twelve fields in four rows and three column pairs, with the same range and start value
// for all. Callers adjust single bands afterwards. The fields are taken by reference to an array
// of exactly 12, so another count does not compile; the captions arrive as a plain pointer and are
// not checked that way.
void bandGrid(Options* page, QWidget* parent, QGridLayout* g, const BandField (&fields)[12],
              const char* const labels[12], double min, double max, int decimals, double step, double value)
{
    for (int i = 0; i < 12; ++i) {
        // Fields run down the columns. Index 5, the 20 m field, gives row 1 and column 2, so its
        // caption is in column 2 and its box in column 3.
        const int row = i % 4;
        const int column = (i / 4) * 2;
        QDoubleSpinBox* box = make(parent, page->*fields[i].field, fields[i].name);
        setupSpin(box, min, max, decimals, step, value);
        box->setAlignment(Qt::AlignRight);
        // Labels are listed row by row.
        g->addWidget(label(parent, labels[row * 3 + i / 4], QString()), row, column);
        // The caption index runs along the rows instead: for field 5 it is 1 * 3 + 1 = 4. Keep the
        // two orders in mind when changing a caption list.
        g->addWidget(box, row, column + 1);
    }
}

// Twelve entries in the order bandGrid() expects. The prefix dsb gives &Options::dsb160 with the
// name "dsb160", since adjacent string literals join. The bands are listed by hand here, so a
// change to the band list in Options.h also needs a change here and in the sizes of bandGrid().
#define KALYX2_BAND_FIELDS(prefix)                                                                \
    {{&Options::prefix##160, #prefix "160"}, {&Options::prefix##80, #prefix "80"},    \
     {&Options::prefix##60, #prefix "60"},    {&Options::prefix##40, #prefix "40"},    \
     {&Options::prefix##30, #prefix "30"},    {&Options::prefix##20, #prefix "20"},    \
     {&Options::prefix##17, #prefix "17"},    {&Options::prefix##15, #prefix "15"},    \
     {&Options::prefix##12, #prefix "12"},    {&Options::prefix##10, #prefix "10"},    \
     {&Options::prefix##6, #prefix "6"},       {&Options::prefix##2, #prefix "2"}}

// Fills tabCalibration_3; the page member tabKestrova_3 belongs to buildAdminPage(). The group box
// takes the whole tab and holds the new address, the user power grid, the frequency coefficient,
// the tools row and the read and write buttons.
void buildKestrovaPage(Options* page)
{
    QWidget* tab = page->tabCalibration_3;
    auto* outer = new QHBoxLayout(tab);
    outer->setSpacing(2);
    outer->setContentsMargins(2, 4, 2, 2);
    QGroupBox* gb = group(tab, "gbKestrova_3", QString());
    outer->addWidget(gb);
    auto* v = new QVBoxLayout(gb);
    v->setSpacing(4);
    v->setContentsMargins(4, 4, 4, 4);
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;

    auto* addr = new QHBoxLayout;
    addr->addWidget(label(gb, "label_415", QString(), left));
    MAKE(gb, leDevWrAddr)->setText(QStringLiteral("192.168.16.200"));
    // The validator may follow the text, because setText() does not pass through it.
    takeAddress(page->leDevWrAddr);
    addr->addWidget(page->leDevWrAddr);
    addr->addWidget(label(gb, "label_416", QString(), left));
    setupSpin(MAKE(gb, sbWrPort), 0, 65535, 50001);
    addr->addWidget(page->sbWrPort);
    setupButton(MAKE(gb, pbWrIpAddr), QString());
    page->pbWrIpAddr->setMinimumHeight(20);
    addr->addWidget(page->pbWrIpAddr);
    addr->addStretch();
    v->addLayout(addr);

    auto* powerTitle = label(gb, "label_417", QString(), left);
    powerTitle->setMaximumHeight(15);
    v->addWidget(powerTitle);
    auto* power = new QGridLayout;
    power->setHorizontalSpacing(7);
    power->setVerticalSpacing(5);
    power->setContentsMargins(2, 2, 2, 2);
    static const char* const userLabels[12] = {"label_418", "label_429", "label_425", "label_419",
                                               "label_428", "label_424", "label_420", "label_427",
                                               "label_423", "label_421", "label_426", "label_422"};
    const BandField userFields[12] = KALYX2_BAND_FIELDS(dsb);
    // One decimal, steps of 0.1, and a start at the upper limit of 20 for each band.
    bandGrid(page, gb, power, userFields, userLabels, 0.1, 20, 1, 0.1, 20);
    // The 2 m band has a lower ceiling than the grid gave it. Lowering the maximum already cuts
    // the current 20 to 10; the next line states the start value outright.
    page->dsb2->setMaximum(10);
    page->dsb2->setValue(10);
    // The band grid uses columns 0 to 5. The empty column 6 stretches and pushes the four check
    // boxes in column 7 to the right edge.
    power->setColumnStretch(6, 1);
    setupCheck(MAKE(gb, chbDITH), QString(), false);
    setupCheck(MAKE(gb, chbRand), QString(), false);
    setupCheck(MAKE(gb, chbPga), QString(), false);
    setupCheck(MAKE(gb, chbBps), QString(), false);
    power->addWidget(page->chbDITH, 0, 7);
    power->addWidget(page->chbRand, 1, 7);
    power->addWidget(page->chbPga, 2, 7);
    power->addWidget(page->chbBps, 3, 7);
    v->addLayout(power);

    auto* coeff = new QHBoxLayout;
    coeff->addWidget(label(gb, "label_430", QString()));
    setupSpin(MAKE(gb, dsbFreqCoeffUser), -1, 1, 6, 0.000001, 0);
    coeff->addWidget(page->dsbFreqCoeffUser);
    coeff->addStretch();
    v->addLayout(coeff);

    auto* tools = new QHBoxLayout;
    setupButton(MAKE(gb, pbUpdate), QString(), QSize(100, 20));
    tools->addWidget(page->pbUpdate);
    tools->addStretch();
    setupCheck(MAKE(gb, chbPredistorter), QString(), false);
    tools->addWidget(page->chbPredistorter);
    tools->addWidget(label(gb, page->lbPredistorterAlpha, "lbPredistorterAlpha", QString(), left));
    MAKE(gb, hsPredistorterAlpha)->setOrientation(Qt::Horizontal);
    // The range comes before the value, as with the spin boxes: a new slider ends at 99 and would
    // cut 5200 to that.
    page->hsPredistorterAlpha->setRange(3000, 6000);
    // A page step of 1 makes a click beside the handle or a page key move the slider as finely as
    // an arrow key.
    page->hsPredistorterAlpha->setPageStep(1);
    page->hsPredistorterAlpha->setValue(5200);
    tools->addWidget(page->hsPredistorterAlpha);
    tools->addWidget(label(gb, page->label_3, "label_3", QString(), left));
    setupSpin(MAKE(gb, sbPredistorterPow), 3, 101, 19);
    tools->addWidget(page->sbPredistorterPow);
    tools->addStretch();
    setupButton(MAKE(gb, pbButtons), QString(), QSize(100, 20));
    tools->addWidget(page->pbButtons);
    v->addLayout(tools);
    v->addStretch();

    v->addWidget(label(gb, page->pLabelKestrovaMessage, "pLabelKestrovaMessage",
                       QString(), left));
    auto* rw = new QHBoxLayout;
    setupButton(MAKE(gb, pbDefault), QStringLiteral("Default"), QSize(40, 20));
    setupButton(MAKE(gb, pbCoeRead), QStringLiteral("Read"), QSize(40, 20));
    setupButton(MAKE(gb, pbCoeWrite), QStringLiteral("Write"), QSize(40, 20));
    rw->addWidget(page->pbDefault);
    rw->addWidget(page->pbCoeRead);
    rw->addWidget(page->pbCoeWrite);
    v->addLayout(rw);
}

// Creates a horizontal separator; buildAdminPage() sets one between its sections.
QFrame* line(QWidget* parent, const char* name)
{
    auto* f = makeLocal<QFrame>(parent, name);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

// Fills tabKestrova_3 with the administrator calibration: power values and the dsbOF fields, the
// power meter factors, the frequency correction, the preamplifier table and the command buttons,
// with lines between the sections.
void buildAdminPage(Options* page)
{
    QWidget* tab = page->tabKestrova_3;
    auto* v = new QVBoxLayout(tab);
    v->setSpacing(4);
    v->setContentsMargins(4, 4, 4, 4);
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;

    auto* powerTitle = label(tab, "label_431", QString(), left);
    powerTitle->setMaximumHeight(15);
    v->addWidget(powerTitle);
    auto* power = new QGridLayout;
    power->setHorizontalSpacing(4);
    power->setVerticalSpacing(2);
    static const char* const manufLabels[12] = {"label_444", "label_439", "label_435", "label_445",
                                                "label_438", "label_434", "label_446", "label_437",
                                                "label_433", "label_447", "label_436", "label_432"};
    const BandField manufFields[12] = KALYX2_BAND_FIELDS(dsbManuf);
    bandGrid(page, tab, power, manufFields, manufLabels, 0, 0.9, 2, 0.01, 0.4);
    // Two bands depart from the common start value of 0.4: the 12 m field starts at 0.45, and the
    // 2 m field at 0.65 with its maximum raised from 0.9 to 1.0.
    page->dsbManuf12->setValue(0.45);
    page->dsbManuf2->setMaximum(1.0);
    page->dsbManuf2->setValue(0.65);
    static const char* const ofLabels[4] = {"label_440", "label_441", "label_442", "label_443"};
    QDoubleSpinBox* Options::*const of[4] = {&Options::dsbOF0, &Options::dsbOF1, &Options::dsbOF2, &Options::dsbOF3};
    for (int i = 0; i < 4; ++i) {
        // Builds "dsbOF0" to "dsbOF3", the names of the members in the table above. The byte array
        // lives until the end of the loop body, and the object name is a copy of it.
        const QByteArray name = "dsbOF" + QByteArray::number(i);
        QDoubleSpinBox* box = make(tab, page->*of[i], name.constData());
        setupSpin(box, 2.5, 7.5, 2, 0.05, 2.5);
        box->setAlignment(Qt::AlignRight);
        // Columns 6 and 7 continue the rows of the band grid, which occupies columns 0 to 5 and
        // has four rows as well.
        power->addWidget(label(tab, ofLabels[i], QString()), i, 6);
        power->addWidget(box, i, 7);
    }
    power->setColumnStretch(8, 1);
    v->addLayout(power);
    v->addWidget(line(tab, "line_5"));

    v->addWidget(label(tab, "label_484", QString(), left));
    auto* meter = new QGridLayout;
    meter->setHorizontalSpacing(7);
    meter->setVerticalSpacing(5);
    meter->setContentsMargins(2, 2, 2, 2);
    static const char* const meterLabels[12] = {"label_472", "label_483", "label_479", "label_473",
                                                "label_482", "label_478", "label_474", "label_481",
                                                "label_477", "label_475", "label_480", "label_476"};
    const BandField meterFields[12] = KALYX2_BAND_FIELDS(dsbPowerMeter);
    bandGrid(page, tab, meter, meterFields, meterLabels, 0.1, 2.0, 2, 0.01, 1.0);
    meter->setColumnStretch(6, 1);
    v->addLayout(meter);
    v->addWidget(line(tab, "line_6"));

    auto* freq = new QHBoxLayout;
    QLabel* freqLabel = label(tab, "label_448", QString());
    QFont font = freqLabel->font();
    font.setPointSize(9);
    freqLabel->setFont(font);
    freq->addWidget(freqLabel);
    // Ten decimals with a step of 0.000001: the arrows change the sixth decimal, and finer
    // corrections have to be typed. The user coefficient on the other calibration page stops at
    // six decimals.
    setupSpin(MAKE(tab, dsbAdminFreqCorrect), -1, 1, 10, 0.000001, 0);
    page->dsbAdminFreqCorrect->setMaximumWidth(110);
    page->dsbAdminFreqCorrect->setAlignment(Qt::AlignRight);
    freq->addWidget(page->dsbAdminFreqCorrect);
    freq->addStretch();
    v->addLayout(freq);
    v->addWidget(line(tab, "line_7"));

    v->addWidget(label(tab, "label_449", QString(), left));
    auto* preamp = new QGridLayout;
    preamp->setHorizontalSpacing(4);
    preamp->setVerticalSpacing(2);
    struct Preamp
    {
        QDoubleSpinBox* Options::*field;
        const char* name;
        double value;
    };
    // Each row holds the HF, VHF and VHF LNA field of one preamplifier step. The start values fall
    // by 10 from row to row, HF from 30 to 0 and VHF from 40 to 10, while the LNA column is -20
    // throughout.
    const Preamp steps[4][3] = {
        {{&Options::dsbHfPreampM20, "dsbHfPreampM20", 30},
         {&Options::dsbVhfPreampM20, "dsbVhfPreampM20", 40},
         {&Options::dsbVhfPreampLNAM20, "dsbVhfPreampLNAM20", -20}},
        {{&Options::dsbHfPreampM10, "dsbHfPreampM10", 20},
         {&Options::dsbVhfPreampM10, "dsbVhfPreampM10", 30},
         {&Options::dsbVhfPreampLNAM10, "dsbVhfPreampLNAM10", -20}},
        {{&Options::dsbHfPreampM0, "dsbHfPreampM0", 10},
         {&Options::dsbVhfPreampM0, "dsbVhfPreampM0", 20},
         {&Options::dsbVhfPreampLNAM0, "dsbVhfPreampLNAM0", -20}},
        {{&Options::dsbHfPreampP10, "dsbHfPreampP10", 0},
         {&Options::dsbVhfPreampP10, "dsbVhfPreampP10", 10},
         {&Options::dsbVhfPreampLNAP10, "dsbVhfPreampLNAP10", -20}},
    };
    static const char* const preampLabels[12] = {"label_456", "label_458", "label_451", "label_454",
                                                 "label_453", "label_452", "label_455", "label_460",
                                                 "label_450", "label_459", "label_457", "label_461"};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            const Preamp& p = steps[r][c];
            QDoubleSpinBox* box = make(tab, page->*p.field, p.name);
            setupSpin(box, -60, 60, 1, 0.1, p.value);
            box->setAlignment(Qt::AlignRight);
            // Grid row 0 stays empty, and each table column takes two grid columns. For r = 2 and
            // c = 1 the caption is entry 7, placed in row 3, column 2, with dsbVhfPreampM0 beside
            // it in column 3.
            preamp->addWidget(label(tab, preampLabels[r * 3 + c], QString()), r + 1, c * 2);
            preamp->addWidget(box, r + 1, c * 2 + 1);
        }
    }
    v->addLayout(preamp);
    v->addStretch();

    auto* buttons = new QHBoxLayout;
    setupButton(MAKE(tab, pbSaveAdmin), QString(), QSize(70, 20));
    setupButton(MAKE(tab, pbLoadAdmin), QString(), QSize(70, 20));
    setupButton(MAKE(tab, pbCoeDefaultMan), QString(), QSize(70, 20));
    setupButton(MAKE(tab, pbCoeReadMan), QString(), QSize(70, 20));
    setupButton(MAKE(tab, pbCoeWriteMan), QString(), QSize(70, 20));
    buttons->addWidget(page->pbSaveAdmin);
    buttons->addWidget(page->pbLoadAdmin);
    // The stretch separates the save and load buttons on the left from the default, read and write
    // buttons on the right.
    buttons->addStretch();
    buttons->addWidget(page->pbCoeDefaultMan);
    auto* gap = makeLocal<QWidget>(tab, "widget_6");
    gap->setMinimumWidth(20);
    buttons->addWidget(gap);
    buttons->addWidget(page->pbCoeReadMan);
    buttons->addWidget(page->pbCoeWriteMan);
    v->addLayout(buttons);
}

#undef KALYX2_BAND_FIELDS

} // namespace

// Tells which page member holds an external-control box, so callers can read it or, as
// buildLineGrid() does, fill it. The row runs from 0 to 12 and the line from 1 to 7; the caller
// has to keep within these ranges, because both index the table directly.
QCheckBox* Options::*extCtrlMember(bool tx, int row, int line)
{
    return (tx ? txBoxes : rxBoxes)[row][line - 1];
}

// Entry point, to be called once on a page that has no layout yet. A second call would create
// another set of widgets and redirect the members to it. Before it runs the widget members are
// null, so nothing may bind to them earlier.
void build(Options* page)
{
    // A name the page already carries is kept.
    if (page->objectName().isEmpty())
        page->setObjectName(QStringLiteral("Options"));
    page->resize(954, 583);
    auto* top = new QHBoxLayout(page);
    top->setSpacing(4);
    top->setContentsMargins(0, 0, 0, 0);
    buildDeviceColumn(page, top);

    QTabWidget* tabs = MAKE(page, tabWidget);
    QFont font = tabs->font();
    font.setPointSize(8);
    // Widgets inside the tabs inherit this size unless they set their own, as the line headings do
    // with 7 points.
    tabs->setFont(font);
    struct Page
    {
        QWidget* Options::*member;
        const char* name;
        const char* title;
    };
    // The order of the entries is the tab order. Each tab member is filled from here, and the
    // builders below start by reading it.
    const Page pages[] = {
        {&Options::tabVOX_3, "tabVOX_3", "VOX"},          {&Options::tabDSP_3, "tabDSP_3", "DSP"},
        {&Options::tabRxTx_3, "tabRxTx_3", "TX"},         {&Options::tabCW_3, "tabCW_3", "CW"},
        {&Options::tabExtCtrl_3, "tabExtCtrl_3", "Ext Ctrl"},
        {&Options::tabCalibration_3, "tabCalibration_3", "Kestrova"},
        {&Options::tabKestrova_3, "tabKestrova_3", "Admin"},
    };
    for (const Page& p : pages)
        tabs->addTab(make(tabs, page->*p.member, p.name), QString());
    // These calls need the tab pages from the loop above. Each builder fills a different tab.
    buildVoxPage(page);
    buildDspPage(page);
    buildTxPage(page);
    buildCwPage(page);
    buildExtCtrlPage(page);
    buildKestrovaPage(page);
    buildAdminPage(page);
    top->addWidget(tabs);

    // Runs after the last builder because it works on the page's members, which are null until
    // they are built.
    retranslateUi(page);

    // The mode combo chooses the visible stacked page.
    QObject::connect(page->cbDspMode, qOverload<int>(&QComboBox::currentIndexChanged), page->swDsp,
                     &QStackedWidget::setCurrentIndex);

    for (QComboBox* combo : {page->cbRxHfAntSw, page->cbTxHfAntSw, page->cbRxVhfAntSw, page->cbTxVhfAntSw})
        combo->setCurrentIndex(0);
    // Opens the page on the first tab, the VOX page.
    tabs->setCurrentIndex(0);
    // The combo signals changes only, so the stack has to start where the combo does. The combo
    // has been on item 0 since its items were added, and the stack is set to the same index here.
    page->swDsp->setCurrentIndex(0);
    page->tabWidget_6->setCurrentIndex(0);
    // Index 0 is "None", so both key sets start without a PTT or key line.
    for (QComboBox* combo : {page->cbKeyLine, page->cbPttLine, page->cbPttLine_2, page->cbKeyLine_2})
        combo->setCurrentIndex(0);
}

#undef MAKE

} // namespace optionsform
