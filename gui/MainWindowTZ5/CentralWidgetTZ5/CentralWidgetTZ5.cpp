/*
 * Runs the central form of the TZ5 window and, in a helper object, its antenna controls. An
 * antenna choice from a button, key or box goes through one combo box on the form; that box's
 * change signal then checks the matching button and carries the choice to the outside box mirrored
 * with it. The other controls are tied in pairs or to the device manager, and the two-way links
 * come to rest because Qt signals a change only when a value differs. The order of calls matters:
 * the form is set up before widgets are looked up by name, and initAntSwitch() must run before
 * antenna choices spread.
 */
#include "CentralWidgetTZ5.h"

#include "AntSaver.h"
#include "AntSwitcher.h"
#include "CheckedConnect.h"
#include "CtcssTones.h"
#include "DeviceManagerAbstract.h"
#include "NumPadTZ5.h"
#include "TZ5UtilityClient.h"

#include <QButtonGroup>
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <QKeyEvent>
#include <QSettings>
#include <QSlider>
#include <QTableWidget>
#include <QLineEdit>
#include <QDoubleSpinBox>
#include <QStackedWidget>

namespace {

// The item data role through which a combo box's item model takes the
// item flags, and the flags of a selectable, enabled item.
constexpr int kFlagsRole = Qt::UserRole - 1;
constexpr int kEnabledFlags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;

// The HF antennas A1..A4 in a row, then back to A1.
int nextHf(int id) { return id <= 2 ? id + 1 : 0; }
// The VHF antennas A1 and A2 in turn.
int nextVhf(int id) { return id <= 0 ? id + 1 : 0; }

// Searches the whole widget tree under the form by object name and type, so a widget with the
// right name but another class counts as missing too. Renaming a widget in the designer form
// breaks the lookup at run time, not at compile time.
template <typename T>
T* required(QWidget* form, const char* name)
{
    T* widget = form ? form->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    Q_CHECK_PTR(widget);
    return widget;
}

} // namespace

// Only the button groups and the switcher's mode signals are connected here. The combo boxes stay
// unconnected until initAntSwitch(), so until then a button moves its box but nothing goes
// further.
AntSwitchControl::AntSwitchControl(DeviceManagerAbstract* manager, QWidget* form, QObject* parent)
    : QObject(parent)
    , m_manager(manager)
{
    Q_CHECK_PTR(m_manager);
    m_lbRxAnt = required<QLabel>(form, "lbRxAnt");
    m_lbTxAnt = required<QLabel>(form, "lbTxAnt");
    m_cbHfRx = required<QComboBox>(form, "cbAntHfRx");
    m_cbHfTx = required<QComboBox>(form, "cbAntHfTx");
    m_cbVhfRx = required<QComboBox>(form, "cbAntVhfRx");
    m_cbVhfTx = required<QComboBox>(form, "cbAntVhfTx");
    // The form starts in its HF view; onRxVhfMode() and onTxVhfMode() bring the VHF boxes up.
    m_cbVhfRx->hide();
    m_cbVhfTx->hide();

    m_hfRx = new QButtonGroup(this);
    m_hfTx = new QButtonGroup(this);
    m_vhfRx = new QButtonGroup(this);
    m_vhfTx = new QButtonGroup(this);
    for (QButtonGroup* group : {m_hfRx, m_hfTx, m_vhfRx, m_vhfTx})
        group->setExclusive(true);

    // The order of the names is the index by which the switcher's receive-only buttons and
    // rxAntEnable are matched: A1 is 0, A4 is 3.
    for (const char* name : {"pbHfA1RxOnly", "pbHfA2RxOnly", "pbHfA3RxOnly", "pbHfA4RxOnly"})
        m_rxOnly.append(required<QPushButton>(form, name));

    const struct
    {
        QButtonGroup* group;
        const char* name;
        int id;
    } buttons[] = {
        {m_hfRx, "pbHfA1Rx", 0},   {m_hfRx, "pbHfA2Rx", 1},   {m_hfRx, "pbHfA3Rx", 2},   {m_hfRx, "pbHfA4Rx", 3},
        {m_hfRx, "pbHfAdcIn", 4},  {m_hfTx, "pbHfA1Tx", 0},   {m_hfTx, "pbHfA2Tx", 1},   {m_hfTx, "pbHfA3Tx", 2},
        {m_hfTx, "pbHfA4Tx", 3},   {m_hfTx, "pbHfDacOut", 4}, {m_vhfRx, "pbVhfA1Rx", 0}, {m_vhfRx, "pbVhfA2Rx", 1},
        {m_vhfRx, "pbVhfAdcIn", 2}, {m_vhfTx, "pbVhfA1Tx", 0}, {m_vhfTx, "pbVhfA2Tx", 1}, {m_vhfTx, "pbVhfDacOut", 2},
    };
    for (const auto& b : buttons)
        b.group->addButton(required<QPushButton>(form, b.name), b.id);

    // buttonReleased comes from a user's release or from click(), but not from setChecked(). That
    // lets selectAnt() check a button without starting these slots again, and it is why update()
    // has to click.
    CHECKED_CONNECT(m_hfRx, SIGNAL(buttonReleased(int)), this, SLOT(setRxAntSw(int)));
    CHECKED_CONNECT(m_hfTx, SIGNAL(buttonReleased(int)), this, SLOT(setTxAntSw(int)));
    CHECKED_CONNECT(m_vhfRx, SIGNAL(buttonReleased(int)), this, SLOT(setRxVhfAntSw(int)));
    CHECKED_CONNECT(m_vhfTx, SIGNAL(buttonReleased(int)), this, SLOT(setTxVhfAntSw(int)));
    AntSwitcher* switcher = AntSwitcher::instance();
    CHECKED_CONNECT(switcher, &AntSwitcher::rxVhfMode, this, &AntSwitchControl::onRxVhfMode);
    CHECKED_CONNECT(switcher, &AntSwitcher::txVhfMode, this, &AntSwitchControl::onTxVhfMode);
}

// Copies the present state first and connects afterwards, so the start values neither echo to the
// outside boxes nor enter the receive history. Call it once: a second call would add every
// connection again. A null box is allowed and just leaves its form box without a partner.
void AntSwitchControl::initAntSwitch(QComboBox* hfRx, QComboBox* hfTx, QComboBox* vhfRx, QComboBox* vhfTx)
{
    m_outHfRx = hfRx;
    m_outHfTx = hfTx;
    m_outVhfRx = vhfRx;
    m_outVhfTx = vhfTx;

    const struct
    {
        QComboBox* outside;
        QComboBox* form;
        QButtonGroup* group;
    } pairs[] = {{hfRx, m_cbHfRx, m_hfRx}, {hfTx, m_cbHfTx, m_hfTx}, {vhfRx, m_cbVhfRx, m_vhfRx}, {vhfTx, m_cbVhfTx, m_vhfTx}};
    for (const auto& pair : pairs) {
        // A missing outside box, or one with no current item, gives -1: the form box is then
        // cleared, while the button group still shows its first button as checked.
        const int index = pair.outside ? pair.outside->currentIndex() : -1;
        pair.form->setCurrentIndex(index);
        if (QAbstractButton* button = pair.group->button(index < 0 ? 0 : index))
            button->setChecked(true);
    }

    connectMirror();

    // Connected after the mirror, so a change from outside also arrives here: the outside box sets
    // the form box, and the form box calls the slot that checks the button.
    CHECKED_CONNECT(m_cbHfRx, SIGNAL(currentIndexChanged(int)), this, SLOT(setRxAntSw(int)));
    CHECKED_CONNECT(m_cbHfTx, SIGNAL(currentIndexChanged(int)), this, SLOT(setTxAntSw(int)));
    CHECKED_CONNECT(m_cbVhfRx, SIGNAL(currentIndexChanged(int)), this, SLOT(setRxVhfAntSw(int)));
    CHECKED_CONNECT(m_cbVhfTx, SIGNAL(currentIndexChanged(int)), this, SLOT(setTxVhfAntSw(int)));

    AntSwitcher* switcher = AntSwitcher::instance();
    for (int i = 0; i < m_rxOnly.size(); ++i) {
        QPushButton* theirs = switcher->getRxAntButton(uint(i));
        if (!theirs)
            continue;
        QPushButton* ours = m_rxOnly.at(i);
        // The two states are made equal before the links are made, since toggled reports changes
        // only. Later changes of the enabled state come through onRxAntEnable().
        ours->setEnabled(theirs->isEnabled());
        ours->setChecked(theirs->isChecked());
        CHECKED_CONNECT(ours, &QPushButton::toggled, theirs, &QPushButton::setChecked);
        CHECKED_CONNECT(theirs, &QPushButton::toggled, ours, &QPushButton::setChecked);
    }
    CHECKED_CONNECT(switcher, &AntSwitcher::rxAntEnable, this, &AntSwitchControl::onRxAntEnable);
    CHECKED_CONNECT(switcher, &AntSwitcher::txHfEnableChanged, this, &AntSwitchControl::onTxHfEnableChanged);
}

// Links each pair in both directions. If the outside box goes to 2, the form box is set to 2 and
// signals back, but the outside box already stands at 2 and the round ends. No index is copied
// here.
void AntSwitchControl::connectMirror()
{
    const struct
    {
        QComboBox* outside;
        QComboBox* form;
    } pairs[] = {{m_outHfRx, m_cbHfRx}, {m_outHfTx, m_cbHfTx}, {m_outVhfRx, m_cbVhfRx}, {m_outVhfTx, m_cbVhfTx}};
    for (const auto& pair : pairs) {
        if (!pair.outside)
            continue;
        const auto changed = qOverload<int>(&QComboBox::currentIndexChanged);
        QMetaObject::Connection in = QObject::connect(pair.outside, changed, pair.form, &QComboBox::setCurrentIndex);
        if (!in)
            qFatal("%s: CHECKED_CONNECT failed (%s:%d)", Q_FUNC_INFO, __FILE__, __LINE__);
        QMetaObject::Connection out = QObject::connect(pair.form, changed, pair.outside, &QComboBox::setCurrentIndex);
        if (!out)
            qFatal("%s: CHECKED_CONNECT failed (%s:%d)", Q_FUNC_INFO, __FILE__, __LINE__);
        // Both handles are kept because setDisconnectSignals() must cut exactly these links and
        // leave the slots on the form boxes connected.
        m_mirror << in << out;
    }
}

// Uncouples the form from the outside boxes; buttons and form boxes still follow each other. The
// list has to be emptied, because setConnectSignals() takes a non-empty list to mean that the
// links stand.
void AntSwitchControl::setDisconnectSignals()
{
    for (const QMetaObject::Connection& c : qAsConst(m_mirror))
        QObject::disconnect(c);
    m_mirror.clear();
}

// Boxes that moved apart while uncoupled are not aligned here; they meet again at the next change
// of either one.
void AntSwitchControl::setConnectSignals()
{
    // A second set would pass every change on twice.
    if (!m_mirror.isEmpty())
        return;
    connectMirror();
}

// Clicks the button instead of checking it, so the choice runs through setTxAntSw() to the box and
// its mirror. An index without a button is ignored, and Qt ignores a click on a disabled button.
void AntSwitchControl::update()
{
    const int band = m_manager->band(0);
    const uint index = AntSaver::instance()->getTxIndex(uint(band));
    if (QAbstractButton* button = m_hfTx->button(int(index)))
        button->click();
}

// Sets which band the antenna keys act on and which receive choices enter the history: 0 is HF, 1
// is VHF. onRxVhfMode() and onTxVhfMode() change only what is shown, not these two fields.
void AntSwitchControl::setVhf(bool vhf)
{
    m_rxBand = vhf ? 1 : 0;
    m_txBand = vhf ? 1 : 0;
}

// Keeps a box and its group equal with the box as the leading side. With button 2 released, the
// box is set to 2, its signal enters the same slot again with the box as sender, and that inner
// call checks button 2. Setting the box in both cases would never update the group for a choice
// made in the box.
void AntSwitchControl::selectAnt(QComboBox* box, QButtonGroup* group, int index)
{
    if (sender() == box) {
        if (QAbstractButton* button = group->button(index))
            button->setChecked(true);
    } else {
        box->setCurrentIndex(index);
    }
}

void AntSwitchControl::setRxAntSw(int index)
{
    // A combo box reports -1 when it has no current item; the last checked button then stays as it
    // is.
    if (index < 0)
        return;
    selectAnt(m_cbHfRx, m_hfRx, index);
    // Only the band in use feeds the history. A button release gets here twice, in the inner call
    // from the box and in the outer one, and the second is harmless because insertStack() skips an
    // id that is already in front.
    if (m_rxBand == 0)
        insertStack(AntID(index));
}

void AntSwitchControl::setTxAntSw(int index)
{
    if (index < 0)
        return;
    selectAnt(m_cbHfTx, m_hfTx, index);
}

void AntSwitchControl::setRxVhfAntSw(int index)
{
    if (index < 0)
        return;
    selectAnt(m_cbVhfRx, m_vhfRx, index);
    if (m_rxBand == 1)
        insertStack(AntID(index));
}

void AntSwitchControl::setTxVhfAntSw(int index)
{
    if (index < 0)
        return;
    selectAnt(m_cbVhfTx, m_vhfTx, index);
}

// Keeps at most two entries, newest first and never the same id twice in a row. With [A2, A1],
// inserting A3 gives [A3, A2, A1] and then [A3, A2]; inserting A2 changes nothing.
void AntSwitchControl::insertStack(AntID id)
{
    if (m_stack.isEmpty()) {
        m_stack.append(id);
        return;
    }
    if (m_stack.first() == id)
        return;
    m_stack.prepend(id);
    if (m_stack.size() >= 3)
        m_stack.removeLast();
}

// Records an antenna key and returns the antenna to select, which on a repeated key is the
// previous one. With [A2, A1], key A2 returns A1 and leaves [A1, A2]; pressing A2 once more finds
// A1 in front, returns A2 and leaves [A2, A1].
AntSwitchControl::AntID AntSwitchControl::stackAnt(AntID id, bool toggle)
{
    if (m_stack.isEmpty()) {
        m_stack.append(id);
        return id;
    }
    // With a single entry there is no previous antenna to go back to, so a repeated key just
    // returns its own id.
    if (m_stack.size() == 1) {
        if (m_stack.first() != id)
            m_stack.prepend(id);
        return id;
    }
    if (m_stack.first() != id) {
        m_stack.prepend(id);
        m_stack.removeLast();
        return id;
    }
    if (!toggle)
        return id;
    // The list holds two different ids here, so putting the last one in front and dropping the end
    // swaps them.
    const AntID previous = m_stack.last();
    m_stack.prepend(previous);
    m_stack.removeLast();
    return previous;
}

// stackAnt() updates the history before the box changes. The setRxAntSw() call caused by the box
// then finds the id already in front and does not record it again.
void AntSwitchControl::setRxA1() { m_cbHfRx->setCurrentIndex(stackAnt(A1, true)); }

void AntSwitchControl::setRxA2() { m_cbHfRx->setCurrentIndex(stackAnt(A2, true)); }

void AntSwitchControl::setRxA3()
{
    // Returns before stackAnt(), so a key for an antenna that VHF lacks leaves the history
    // untouched as well.
    if (m_rxBand == 1)
        return;
    m_cbHfRx->setCurrentIndex(stackAnt(A3, true));
}

void AntSwitchControl::setRxA4()
{
    if (m_rxBand == 1)
        return;
    m_cbHfRx->setCurrentIndex(stackAnt(A4, true));
}

// Steps on from the checked button. From the converter position (HF 4, VHF 2), or with no button
// checked (-1), the next antenna is A1.
void AntSwitchControl::switchRxAnt()
{
    if (m_rxBand == 1)
        setRxVhfAntSw(nextVhf(m_vhfRx->checkedId()));
    else if (m_rxBand == 0)
        setRxAntSw(nextHf(m_hfRx->checkedId()));
}

// Returns -1 when A1 to A4 are all disabled; setTxAntSw() ignores that value, so the present
// antenna stays selected. Otherwise it walks the ring from the candidate: with A3 and A4 disabled,
// candidate 2 goes to 3, then 0, and A1 is returned.
int AntSwitchControl::enabledTxCandidate(int candidate) const
{
    bool anyEnabled = false;
    for (int id = A1; id <= A4; ++id) {
        QAbstractButton* button = m_hfTx->button(id);
        anyEnabled = anyEnabled || (button && button->isEnabled());
    }
    if (!anyEnabled)
        return -1;
    // Five buttons give six tries, more than the four steps needed to visit every antenna, so the
    // walk ends whatever the start.
    const int limit = m_hfTx->buttons().size() + 1;
    for (int failed = 0; failed < limit; ++failed) {
        QAbstractButton* button = m_hfTx->button(candidate);
        if (button && button->isEnabled())
            return candidate;
        candidate = nextHf(candidate);
    }
    return candidate;
}

// On HF the search starts at the checked receive antenna itself, so the same antenna is taken for
// transmitting if it is enabled. On VHF nothing is followed: the transmit antenna simply steps on.
void AntSwitchControl::switchTxAnt()
{
    if (m_txBand == 1) {
        setTxVhfAntSw(nextVhf(m_vhfTx->checkedId()));
        return;
    }
    if (m_txBand != 0)
        return;
    int start = m_hfRx->checkedId();
    if (start < 0)
        return;
    // The receive converter input has id 4 and no transmit antenna to match it, so the search
    // starts at A1.
    if (start > 3)
        start = 0;
    setTxAntSw(enabledTxCandidate(start));
}

// Starts the HF search one past the present transmit antenna, whatever is used for receiving: from
// A4 it tries A1 first.
void AntSwitchControl::switchNextTxAnt()
{
    if (m_txBand == 1) {
        setTxVhfAntSw(nextVhf(m_vhfTx->checkedId()));
        return;
    }
    if (m_txBand != 0)
        return;
    setTxAntSw(enabledTxCandidate(nextHf(m_hfTx->checkedId())));
}

// Receive goes first: on HF switchTxAnt() reads the checked receive button, which must already be
// the new one.
void AntSwitchControl::switchAnt()
{
    switchRxAnt();
    switchTxAnt();
}

// Only transceiver 0 is shown on this form. Both boxes keep their index while hidden, so switching
// back shows the earlier choice.
void AntSwitchControl::onRxVhfMode(quint32 trx, bool state)
{
    if (trx != 0)
        return;
    m_cbHfRx->setVisible(!state);
    m_cbVhfRx->setVisible(state);
    m_lbRxAnt->setText(state ? QStringLiteral("VHF RX") : QStringLiteral("HF RX"));
}

void AntSwitchControl::onTxVhfMode(quint32 trx, bool state)
{
    if (trx != 0)
        return;
    m_cbHfTx->setVisible(!state);
    m_cbVhfTx->setVisible(state);
    m_lbTxAnt->setText(state ? QStringLiteral("VHF TX") : QStringLiteral("HF TX"));
}

void AntSwitchControl::onRxAntEnable(int index, bool enable)
{
    if (index >= 0 && index < m_rxOnly.size())
        m_rxOnly.at(index)->setEnabled(enable);
}

// A negative index stands for all items and is passed on. This greys the items of the box only;
// the buttons, whose state enabledTxCandidate() reads, are handled by
// CentralWidgetTZ5::onTxHfEnableChanged().
void AntSwitchControl::onTxHfEnableChanged(int index, bool state)
{
    if (index < 0 || index < m_cbHfTx->count())
        setItemEnable(m_cbHfTx, index, state);
}

// Index 2 changes item 2 alone, while -1 covers 0 to count - 1, which is no item at all in an
// empty box. The flags keep the user from picking an item; setCurrentIndex() from code can still
// select it.
void AntSwitchControl::setItemEnable(QComboBox* box, int index, bool enable)
{
    if (!box || index >= box->count())
        return;
    const int first = index < 0 ? 0 : index;
    const int last = index < 0 ? box->count() - 1 : index;
    for (int k = first; k <= last; ++k) {
        box->setItemData(k, enable ? kEnabledFlags : 0, kFlagsRole);
        box->setItemData(k, enable ? QColor(Qt::white) : QColor(Qt::gray), Qt::ForegroundRole);
    }
}

// ---------------------------------------------------------------------------
// CentralWidgetTZ5

const QString CentralWidgetTZ5::kActiveMark = QStringLiteral("* ");

CentralWidgetTZ5::CentralWidgetTZ5(DeviceManagerAbstract* manager, QWidget* parent)
    : QMainWindow(parent)
{
    // Must come first: it creates the form's widgets, which the name lookups and connections below
    // need.
    setupUi(this);
    m_manager = manager;
    pbAudioOff->hide();

    m_numPad = new NumPadTZ5(this, this);

    // The order fixes the index that setVoxThreshold() of the manager gets: 0 for Mic1, 1 for
    // Mic2, 2 for the PC microphone. m_micSwitches below uses the same order, with a fourth switch
    // that has no slider.
    for (const char* name : {"slVoxThrMic1", "slVoxThrMic2", "slVoxThrMicPc"}) {
        QSlider* slider = required<QSlider>(this, name);
        m_voxThresholds.append(slider);
        CHECKED_CONNECT(slider, SIGNAL(valueChanged(int)), this, SLOT(onVoxThreshold(int)));
    }
    m_voxTimeout = required<QSlider>(this, "slVoxTimeout");
    // The slider and the manager both end in onVoxTimeout(int), which tells them apart by
    // sender().
    CHECKED_CONNECT(m_voxTimeout, SIGNAL(valueChanged(int)), this, SLOT(onVoxTimeout(int)));
    CHECKED_CONNECT(m_manager, SIGNAL(voxThresholdChanged(uint, int)), this, SLOT(onVoxThreshold(uint, int)));
    CHECKED_CONNECT(m_manager, SIGNAL(voxTimeoutChanged(int)), this, SLOT(onVoxTimeout(int)));

    for (const char* name : {"pbMic1Sw", "pbMic2Sw", "pbMicPCSw", "pbMicPultexSw"})
        m_micSwitches.append(required<QPushButton>(this, name));

    CHECKED_CONNECT(pbMicAgc, SIGNAL(toggled(bool)), m_manager, SLOT(setMicAgc(bool)));
    CHECKED_CONNECT(m_manager, SIGNAL(micAgcChanged(bool)), pbMicAgc, SLOT(setChecked(bool)));

    const QList<QPair<QPushButton*, QPushButton*>> mirrors = {
        {pbRxBin, pbBin}, {pbRxNr, pbNr},   {pbRxAnf, pbAnf},       {pbRxApf, pbApf},         {pbRxDse, pbDse},
        {pbRxNb1, pbNb1}, {pbRxNb2, pbNb2}, {pbRxWfmStereo, pbStereo}, {pbCwBreakIn, pbBreakIn}, {pbCtcssSw, pbCtcss},
    };
    for (const auto& pair : mirrors)
        CHECKED_CONNECT(pair.first, SIGNAL(toggled(bool)), pair.second, SLOT(setChecked(bool)));
    for (const auto& pair : mirrors)
        CHECKED_CONNECT(pair.second, SIGNAL(toggled(bool)), pair.first, SLOT(setChecked(bool)));

    // All three buttons lead to onTrx(), which looks at pbRXMode and not at the state it is
    // passed.
    for (QPushButton* button : {pbRXMode, pbTXMode, pbTXTune})
        CHECKED_CONNECT(button, SIGNAL(toggled(bool)), this, SLOT(onTrx(bool)));
    CHECKED_CONNECT(slTunePower, SIGNAL(valueChanged(int)), this, SLOT(onTuneDrive(int)));
    pbTunerTune->hide();

    m_utility = std::make_unique<TZ5UtilityClient>();
    // Has no Qt parent because the unique_ptr owns it. Its constructor looks up the antenna
    // widgets in this form.
    m_antSwitch = std::make_unique<AntSwitchControl>(m_manager, this, nullptr);

    TZ5UtilityClient* link = m_utility.get();
    CHECKED_CONNECT(link, SIGNAL(soundSDR(bool)), pbSdrSound, SLOT(setChecked(bool)));
    CHECKED_CONNECT(link, SIGNAL(soundPC(bool)), pbPcSound, SLOT(setChecked(bool)));
    CHECKED_CONNECT(link, SIGNAL(speaker(bool)), pbSpeaker, SLOT(setChecked(bool)));
    CHECKED_CONNECT(pbSdrSound, SIGNAL(toggled(bool)), link, SLOT(setSoundSDR(bool)));
    CHECKED_CONNECT(pbPcSound, SIGNAL(toggled(bool)), link, SLOT(setSoundPC(bool)));
    CHECKED_CONNECT(pbSpeaker, SIGNAL(toggled(bool)), link, SLOT(setSpeaker(bool)));
    // The three sound buttons can be used only while the link reports a connection; the same
    // signal is passed on as speakersEnableChanged.
    CHECKED_CONNECT(link, SIGNAL(connect(bool)), pbSdrSound, SLOT(setEnabled(bool)));
    CHECKED_CONNECT(link, SIGNAL(connect(bool)), pbPcSound, SLOT(setEnabled(bool)));
    CHECKED_CONNECT(link, SIGNAL(connect(bool)), pbSpeaker, SLOT(setEnabled(bool)));
    CHECKED_CONNECT(link, SIGNAL(connect(bool)), this, SIGNAL(speakersEnableChanged(bool)));

    CHECKED_CONNECT(sbCompress, SIGNAL(valueChanged(double)), this, SLOT(setCompress(double)));
    CHECKED_CONNECT(slCompress, SIGNAL(valueChanged(int)), this, SLOT(setCompress(int)));
    CHECKED_CONNECT(slCtcssRxTone, SIGNAL(valueChanged(int)), this, SLOT(onCtcssRxTone(int)));
    CHECKED_CONNECT(slCtcssTxTone, SIGNAL(valueChanged(int)), this, SLOT(onCtcssTxTone(int)));
    CHECKED_CONNECT(m_numPad, SIGNAL(changeVFOA(double)), this, SLOT(onNumPad(double)));
    CHECKED_CONNECT(m_numPad, SIGNAL(changeVFOB(double)), this, SLOT(onNumPad(double)));

    pbRxWfmStereo->hide();
    // The sliders signal changes only, so the tones for their start positions are filled in by
    // hand.
    sbCtcssRxTone->setValue(ctcssTone(slCtcssRxTone->value()));
    sbCtcssTxTone->setValue(ctcssTone(slCtcssTxTone->value()));

    CHECKED_CONNECT(tbProfiles, SIGNAL(cellDoubleClicked(int, int)), this, SLOT(onProfile(int, int)));
    CHECKED_CONNECT(pbProfileAdd, SIGNAL(clicked()), this, SLOT(onProfileAdd()));
    CHECKED_CONNECT(pbProfileUpdate, SIGNAL(clicked()), this, SLOT(onProfileUpdate()));
    CHECKED_CONNECT(pbProfileDelete, SIGNAL(clicked()), this, SLOT(onProfileDelete()));
    CHECKED_CONNECT(pbProfileApply, SIGNAL(clicked()), this, SLOT(onProfileApply()));
    CHECKED_CONNECT(AntSwitcher::instance(), SIGNAL(txHfEnableChanged(int, bool)), this,
                    SLOT(onTxHfEnableChanged(int, bool)));
    leProfileNameTZ5->installEventFilter(this);
}

// The form's widgets are children that the base class deletes later, so the antenna control and
// its button groups go while the buttons they refer to still exist.
CentralWidgetTZ5::~CentralWidgetTZ5()
{
    m_voxThresholds.clear();
    m_micSwitches.clear();
    m_antSwitch.reset();
    m_utility.reset();
}

double CentralWidgetTZ5::ctcssTone(int index)
{
    return double(Kestrova::CTCSS[qBound(0, index, Kestrova::CTCSSCount - 1)]);
}

void CentralWidgetTZ5::initAntSwitch(QComboBox* hfRx, QComboBox* hfTx, QComboBox* vhfRx, QComboBox* vhfTx)
{
    m_antSwitch->initAntSwitch(hfRx, hfTx, vhfRx, vhfTx);
}

void CentralWidgetTZ5::setConnectSignals() { m_antSwitch->setConnectSignals(); }
void CentralWidgetTZ5::setDisconnectSignals() { m_antSwitch->setDisconnectSignals(); }
void CentralWidgetTZ5::switchAnt() { m_antSwitch->switchAnt(); }
void CentralWidgetTZ5::switchRxAnt() { m_antSwitch->switchRxAnt(); }
// The transmit key steps the transmit antenna on; switchAnt() is the one
// that makes it follow the receive antenna.
void CentralWidgetTZ5::switchTxAnt() { m_antSwitch->switchNextTxAnt(); }
void CentralWidgetTZ5::setRxA1() { m_antSwitch->setRxA1(); }
void CentralWidgetTZ5::setRxA2() { m_antSwitch->setRxA2(); }
void CentralWidgetTZ5::setRxA3() { m_antSwitch->setRxA3(); }
void CentralWidgetTZ5::setRxA4() { m_antSwitch->setRxA4(); }

// The group of pbHfA1Tx is the one AntSwitchControl put it in, so the click takes the same way
// through setTxAntSw() as a click by the user.
void CentralWidgetTZ5::antSwUpdate()
{
    const int band = m_manager->band(0);
    const int id = int(AntSaver::instance()->getTxIndex(uint(band)));
    QButtonGroup* group = pbHfA1Tx->group();
    if (QAbstractButton* button = group ? group->button(id) : nullptr)
        button->click();
}

void CentralWidgetTZ5::onMode(unsigned int trx, unsigned int mode)
{
    if (trx == 0)
        pbRxWfmStereo->setVisible(mode == 9);
}

// Moving the slider is enough: its valueChanged signal runs onVoxThreshold(int), which tells the
// manager. QSlider holds the sum within its range, so a step past the end stops there.
void CentralWidgetTZ5::setStepVoxThreshold(int step)
{
    for (int i = 0; i < 3; ++i) {
        if (m_micSwitches.at(i)->isChecked()) {
            QSlider* slider = m_voxThresholds.at(i);
            slider->setValue(slider->value() + step);
            return;
        }
    }
}

void CentralWidgetTZ5::writeSettings(QSettings*) {}

void CentralWidgetTZ5::readSettings(QSettings* settings)
{
    if (!settings)
        return;
    const QList<QPair<QPushButton*, QPushButton*>> mirrors = {
        {pbRxBin, pbBin}, {pbRxNr, pbNr},   {pbRxAnf, pbAnf},          {pbRxApf, pbApf},        {pbRxDse, pbDse},
        {pbRxNb1, pbNb1}, {pbRxNb2, pbNb2}, {pbRxWfmStereo, pbStereo}, {pbCwBreakIn, pbBreakIn},
    };
    // The toggled links carry changes only; this evens out pairs whose states differed from the
    // start.
    for (const auto& pair : mirrors)
        pair.second->setChecked(pair.first->isChecked());
}

// The slider counts tenths: 25 shows as 2.5, and the overload below turns 2.5 back into 25. The
// equal value then raises no new signal, which ends the exchange.
void CentralWidgetTZ5::setCompress(int value) { sbCompress->setValue(value / 10.0); }

// The cast cuts off whatever is finer than a tenth.
void CentralWidgetTZ5::setCompress(double value) { slCompress->setValue(int(value * 10)); }

void CentralWidgetTZ5::onCtcssRxTone(int index) { sbCtcssRxTone->setValue(ctcssTone(index)); }

void CentralWidgetTZ5::onCtcssTxTone(int index) { sbCtcssTxTone->setValue(ctcssTone(index)); }

// Finds the microphone from the slider that sent the signal. Called directly there is no sender,
// the index is -1 and nothing is sent.
void CentralWidgetTZ5::onVoxThreshold(int value)
{
    const int index = m_voxThresholds.indexOf(qobject_cast<QSlider*>(sender()));
    if (index >= 0)
        m_manager->setVoxThreshold(uint(index), value);
}

// Takes the manager's report. If the slider moves, the other overload hands the value back to the
// manager; a report that matches the slider ends there.
void CentralWidgetTZ5::onVoxThreshold(uint tranceiver, int value)
{
    if (tranceiver < 3)
        m_voxThresholds.at(int(tranceiver))->setValue(value);
}

void CentralWidgetTZ5::onVoxTimeout(int value)
{
    QObject* from = sender();
    if (from == m_voxTimeout) {
        m_manager->setVoxTimeout(value);
        return;
    }
    m_voxTimeout->setValue(value);
    // A direct call passes the value on itself, because a slider already at that value would send
    // no signal.
    if (from != m_manager)
        m_manager->setVoxTimeout(value);
}

void CentralWidgetTZ5::onNumPad(double) { swFunctions->hide(); }

void CentralWidgetTZ5::onTrx(bool)
{
    const bool rx = pbRXMode->isChecked();
    // The antenna boxes are in the list, so the user cannot change them while pbRXMode is off;
    // changes made from code still get through.
    const QList<QWidget*> widgets = {pbBin,  pbNr,  pbAnf,   pbApf,    pbDse,     pbNb1,     pbNb2,      pbStereo,
                                     pbBreakIn, pbCtcss, pbRit, pbXit, pbComp,  pbSql,    pbVox,     pbMute,
                                     pbRXEQ, pbSubRX, pbSplit, cbAntHfRx, cbAntHfTx, cbAntVhfRx, cbAntVhfTx};
    for (QWidget* widget : widgets)
        widget->setEnabled(rx);
}

void CentralWidgetTZ5::onTuneDrive(int value)
{
    lbTunePower->setText(QStringLiteral("T.PWR: ") + QString::number(value) + QStringLiteral("%"));
}

QString CentralWidgetTZ5::rowText(int row) const
{
    const QTableWidgetItem* it = tbProfiles->item(row, 0);
    return it ? it->text() : QString();
}

// A table cell may have no item yet; rowText() reads such a cell as empty, and this creates the
// item, which the table then owns.
void CentralWidgetTZ5::setRowText(int row, const QString& text)
{
    QTableWidgetItem* it = tbProfiles->item(row, 0);
    if (!it) {
        it = new QTableWidgetItem;
        tbProfiles->setItem(row, 0, it);
    }
    it->setText(text);
}

// The first marked row counts. "* Home" gives "Home"; a row with the mark alone is passed over,
// and without a marked row the result is empty.
QString CentralWidgetTZ5::currentProfile() const
{
    for (int row = 0; row < tbProfiles->rowCount(); ++row) {
        const QString text = rowText(row);
        if (text.size() > 2 && text.startsWith(kActiveMark))
            return text.mid(2);
    }
    return QString();
}

void CentralWidgetTZ5::setActiveProfile(const QString& name)
{
    // This return is needed for correctness: for an active "B" the loop would meet "* B", find it
    // unequal to "B" and take its mark away.
    if (currentProfile() == name)
        return;
    // Marks and unmarks in one pass: with "* A" and "B", activating "B" leaves "A" and "* B". A
    // name found in no row just clears the old mark.
    for (int row = 0; row < tbProfiles->rowCount(); ++row) {
        QString text = rowText(row);
        if (text == name)
            text = kActiveMark + text;
        else if (text.startsWith(kActiveMark))
            text = text.mid(2);
        // Comes before the scrolling because it makes sure that the row has an item to scroll to.
        setRowText(row, text);
        tbProfiles->scrollToItem(tbProfiles->item(row, 0), QAbstractItemView::EnsureVisible);
    }
}

void CentralWidgetTZ5::selectProfile(const QString& name) { setActiveProfile(name); }

// The new row is unmarked and goes to the end without a check for an equal name. Of two equal rows
// removeProfile() takes only the first.
void CentralWidgetTZ5::addProfile(const QString& name)
{
    const int row = tbProfiles->rowCount();
    tbProfiles->insertRow(row);
    tbProfiles->setItem(row, 0, new QTableWidgetItem(name));
    leProfileNameTZ5->clear();
}

void CentralWidgetTZ5::removeProfile(const QString& name)
{
    // The active profile's row carries the mark: a deleted active profile
    // leaves the list as well.
    for (int row = 0; row < tbProfiles->rowCount(); ++row) {
        const QString text = rowText(row);
        if (text == name || text == kActiveMark + name) {
            tbProfiles->removeRow(row);
            return;
        }
    }
}

QString CentralWidgetTZ5::selectedProfile() const
{
    if (tbProfiles->rowCount() == 0 || tbProfiles->currentRow() < 0)
        return QString();
    // A name of one or two characters is a name; only a row that holds
    // nothing but the mark names no profile.
    const QString text = rowText(tbProfiles->currentRow());
    return text.startsWith(kActiveMark) ? text.mid(kActiveMark.size()) : text;
}

// Strips the mark so that listeners get the bare name. The table itself does not change until
// setActiveProfile() is called.
void CentralWidgetTZ5::onProfile(int row, int)
{
    QString text = rowText(row);
    if (text.startsWith(kActiveMark))
        text = text.mid(2);
    if (!text.isEmpty())
        emit profileChanged(text);
}

void CentralWidgetTZ5::onProfileApply()
{
    const QString name = selectedProfile();
    if (!name.isEmpty())
        emit profileChanged(name);
}

// The name field is not cleared here but in addProfile(), so a name that is not added stays there
// for editing.
void CentralWidgetTZ5::onProfileAdd()
{
    const QString name = leProfileNameTZ5->text();
    if (!name.isEmpty())
        emit profileAdded(name);
}

void CentralWidgetTZ5::onProfileUpdate()
{
    const QString name = selectedProfile();
    if (!name.isEmpty())
        emit profileUpdated(name);
}

void CentralWidgetTZ5::onProfileDelete()
{
    const QString name = selectedProfile();
    if (!name.isEmpty())
        emit profileRemoved(name);
}

// Moves the selection only and emits no profile signal; onProfileApply() does that. With three
// rows, row 2 stays at row 2, and with no current row the first is taken.
void CentralWidgetTZ5::onNextProfileSelected()
{
    const int rows = tbProfiles->rowCount();
    if (rows == 0)
        return;
    const int current = tbProfiles->currentRow();
    tbProfiles->selectRow(current < 0 ? 0 : qMin(current + 1, rows - 1));
}

void CentralWidgetTZ5::onPrevProfileSelected()
{
    if (tbProfiles->rowCount() == 0)
        return;
    const int current = tbProfiles->currentRow();
    tbProfiles->selectRow(current <= 0 ? 0 : current - 1);
}

// Sets the button states that the antenna stepping skips by. Disabling a button does not uncheck
// it, so a selected antenna stays selected until the next choice.
void CentralWidgetTZ5::onTxHfEnableChanged(int index, bool state)
{
    const QList<QPushButton*> buttons = {pbHfA1Tx, pbHfA2Tx, pbHfA3Tx, pbHfA4Tx};
    if (index < 0) {
        for (QPushButton* button : buttons)
            button->setEnabled(true);
    } else if (index < buttons.size()) {
        buttons.at(index)->setEnabled(state);
    }
}

bool CentralWidgetTZ5::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == leProfileNameTZ5 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !leProfileNameTZ5->text().isEmpty())
            onProfileAdd();
        // False lets the key go on to the line edit, so typing works as usual and Return is seen
        // there too.
        return false;
    }
    return QMainWindow::eventFilter(watched, event);
}
