/*
 * Keeps a table of keyboard shortcuts that the user can edit, and carries out a function when its
 * shortcut fires. The function id ties the parts together: it indexes the editor, the live
 * shortcut, the applied key and the editing flag, cellOf turns it into a table cell, and execute
 * turns it into a signal of this widget or a call on the device manager. Typed keys wait in their
 * editors until apply copies them to the live shortcuts, and revert copies the applied keys back.
 * Keys set by code or read from the settings take effect at once.
 */
#include "KeySequence.h"

#include "DeviceManagerAbstract.h"
#include "SeamedMessage.h"
#include "Shortcuts.h"
#include "StyleSheetControl.h"
#include "ui_KeySequence.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QSettings>
#include <QShortcut>
#include <QSignalMapper>
#include <QTableWidgetItem>

#include <algorithm>
#include <array>

namespace {

using HubSignal = void (DeviceManagerAbstract::*)(uint);

// Tuning and zoom ids come in groups of four from id 177: the first signal
// for receiver 1, the second for receiver 1, the first for receiver 2, the
// second for receiver 2.
constexpr int kTuningFirstId = 177;
// Id 182 has offset 5: 5 / 4 picks group 1, 5 % 2 the second signal and (5 % 4) / 2 receiver index
// 0, so vfoaDown(0) is emitted. The groups must stay in the order of kTuningRows, because cellOf
// places the editors with the same division.
const std::array<std::pair<HubSignal, HubSignal>, 7> kTuningGroups = {{
    {&DeviceManagerAbstract::freqUp, &DeviceManagerAbstract::freqDown},
    {&DeviceManagerAbstract::vfoaUp, &DeviceManagerAbstract::vfoaDown},
    {&DeviceManagerAbstract::vfobUp, &DeviceManagerAbstract::vfobDown},
    {&DeviceManagerAbstract::freqUpx100, &DeviceManagerAbstract::freqDownx100},
    {&DeviceManagerAbstract::vfoaUpx100, &DeviceManagerAbstract::vfoaDownx100},
    {&DeviceManagerAbstract::vfobUpx100, &DeviceManagerAbstract::vfobDownx100},
    {&DeviceManagerAbstract::zoomAddChanged, &DeviceManagerAbstract::zoomSubChanged},
}};

// Each receiver has a block of 76 functions (receiver 1 from id 25, receiver
// 2 from id 101).
constexpr int kReceiverBlock[2] = {25, 101};

// The band and mode names of the receiver block's "Band 160M" .. "Band 0.7M"
// (entries 36..49) and "Mode AM" .. "Mode DRM" (entries 52..62), as the
// transceiver windows know them.
constexpr int kFirstBandEntry = 36;
// Indexed by entry - 36, so the order is that of the "Band" rows: entry 40 is "30M". The 14 names
// fill entries 36..49; one more would swallow entry 50, which is "Mode Up".
const char* const kBandNames[] = {"160M", "80M", "60M", "40M", "30M", "20M", "17M",
                                  "15M",  "12M", "11M", "10M", "6M",  "2M",  "0.7M"};
constexpr int kFirstModeEntry = 52;
// The 11 names fill entries 52..62 and end right before entry 63, "Filter Up".
const char* const kModeNames[] = {"AM", "SAM", "DSB", "LSB", "USB", "CW", "NFM", "WFM", "DIGL", "DIGU", "DRM"};

// Steps of the levels: volumes and RF gain in dB, the monitor volume and the
// drives as fractions of 0..1.
constexpr double kVolumeStep = 2.0;
constexpr double kMonitorStep = 0.05;
constexpr double kDriveStep = 0.01;
// The tuning steps the windows offer: ids 0..17.
constexpr uint kLastVfoStep = 17;

// Table columns: the function name, the common shortcut, receiver 1's and
// receiver 2's.
constexpr int kNameColumn = 0;
constexpr int kCommonColumn = 1;
// Indexed by the transceiver index, 0 or 1, like kReceiverBlock.
constexpr int kReceiverColumn[2] = {2, 3};

// The rows of the common ids 0..24.
constexpr int kCommonRows[25] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  12, 13, 18,
                                 19, 20, 22, 21, 43, 38, 39, 40, 25, 26, 27, 28};

// The rows of a receiver block's 76 entries: runs of consecutive rows, each
// starting at an entry, up to an end mark.
constexpr int kReceiverEntries = 76;
// A run ends where the next one begins, so only its start is stored. Entries must rise from run to
// run for the search in cellOf.
struct Run
{
    int firstEntry;
    int firstRow;
};
// Entries 3..6, for example, take rows 14..17, the VFOA and VFOB volumes. The last run sends
// entries 72..75 back up to rows 25..28, where the drive levels share their rows with the common
// ids 21..24.
constexpr Run kReceiverRuns[] = {{0, 9},   {1, 10},  {3, 14},  {7, 23},  {9, 29},
                                 {18, 41}, {20, 44}, {34, 70}, {72, 25}, {kReceiverEntries, -1}};
// Fails the build when a block changes size without the other, since receiver 2's entries are
// found by subtracting its own block start.
static_assert(kReceiverBlock[1] - kReceiverBlock[0] == kReceiverEntries, "one block per receiver");

// The raising row of each tuning and zoom pair; the lowering row follows it.
constexpr int kTuningRows[7] = {58, 60, 62, 64, 66, 68, 108};

} // namespace

// The position of a name is its table row, and the row tables above count on it: a name inserted
// in the middle shifts the later rows and needs those tables adjusted. The settings are keyed by
// id and do not depend on this order.
const QStringList KeySequence::functionsList = {
    "Start Software", "Options", "RX2", "Bandscope", "Memory Panel", "Increase Sample Rate",
    "Decrease Sample Rate", "Set RX Antenna", "Set TX Antenna", "Mute", "RF Gain Up", "RF Gain Down",
    "Volume Up", "Volume Down", "VFOA Volume Up", "VFOA Volume Down", "VFOB Volume Up", "VFOB Volume Down",
    "MON", "MON Volume Up", "MON Volume Down", "Set Preamp", "PA", "MOX", "Tune", "Drive Up", "Drive Down",
    "Tone Drive Up", "Tone Drive Down", "Voice Play", "Voice Play with TX", "Voice Rec", "Show Equalizer",
    "RX EQ", "TX EQ", "Show Mixer", "SQL", "VOX", "COMP", "CTCSS", "RPTR", "Burst Tone", "Show EiBi",
    "Select Mic", "Sub RX", "A -> B", "B -> A", "A <-> B", "Split", "RIT", "RIT 0", "XIT", "XIT 0", "BIN",
    "NR", "NB1", "NB2", "ANF", "Frequency Up (Fine)", "Frequency Down (Fine)", "VFOA Up (Fine)",
    "VFOA Down (Fine)", "VFOB Up (Fine)", "VFOB Down (Fine)", "Frequency Up (Coarse)", "Frequency Down (Coarse)",
    "VFOA Up (Coarse)", "VFOA Down (Coarse)", "VFOB Up (Coarse)", "VFOB Down (Coarse)", "Band Up",
    "Band Down", "Band 160M", "Band 80M", "Band 60M", "Band 40M", "Band 30M", "Band 20M", "Band 17M",
    "Band 15M", "Band 12M", "Band 11M", "Band 10M", "Band 6M", "Band 2M", "Band 0.7M", "Mode Up",
    "Mode Down", "Mode AM", "Mode SAM", "Mode DSB", "Mode LSB", "Mode USB", "Mode CW", "Mode NFM",
    "Mode WFM", "Mode DIGL", "Mode DIGU", "Mode DRM", "Filter Up", "Filter Down", "AGC Up", "AGC Down",
    "Increase Step", "Decrease Step", "Lock", "Save to MEM", "Rec IQ", "Zoom In", "Zoom Out",
};

// Gives row and column of an id's editor, or {-1, -1} for an id out of range. It has to split the
// ids at the same borders as execute, or a key would be shown beside a function it does not run.
std::pair<int, int> KeySequence::cellOf(int id)
{
    if (id < 0 || id >= ShortcutCount)
        return {-1, -1};
    if (id < kReceiverBlock[0])
        return {kCommonRows[id], kCommonColumn};
    if (id < kTuningFirstId) {
        const int receiver = id < kReceiverBlock[1] ? 0 : 1;
        const int k = id - kReceiverBlock[receiver];
        const Run* run = std::begin(kReceiverRuns);
        // Stops at the last run that starts at or before k. The end mark at 76 bounds the search,
        // as k is at most 75. Entry 40 stops at {34, 70} and gives row 70 + 6 = 76, "Band 30M".
        while ((run + 1)->firstEntry <= k)
            ++run;
        return {run->firstRow + (k - run->firstEntry), kReceiverColumn[receiver]};
    }
    // Id 179 has offset 2: row 58 + 0, "Frequency Up (Fine)", in column 3 for receiver 2.
    const int offset = id - kTuningFirstId;
    return {kTuningRows[offset / 4] + offset % 2, kReceiverColumn[(offset % 4) / 2]};
}

KeySequence* KeySequence::INSTANCE = nullptr;

// Built at the first call, which must come after the QApplication exists because this is a widget.
KeySequence* KeySequence::instance()
{
    if (!INSTANCE)
        INSTANCE = new KeySequence();
    return INSTANCE;
}

KeySequence::KeySequence(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::KeySequence>())
{
    m_ui->setupUi(this);
    createObjects();
    connect(StyleSheetControl::instance(), &StyleSheetControl::switched4kMode, this, &KeySequence::on4k);
}

// Defined here, where ui_KeySequence.h makes the form a complete type, which the unique_ptr needs
// to delete it.
KeySequence::~KeySequence() = default;

// Needs the form set up first, since it fills the table in it. Rows come first, then one shortcut
// and one editor per id, and last the editors go into their cells.
void KeySequence::createObjects()
{
    QTableWidget* table = m_ui->twKeySequence;
    table->setColumnCount(4);
    table->setRowCount(int(functionsList.size()));
    const QStringList headers = {"Function", "Common shortcut", "RX1 shortcut", "RX2 shortcut"};
    for (int c = 0; c < headers.size(); ++c)
        table->setHorizontalHeaderItem(c, new QTableWidgetItem(headers.at(c)));
    const auto item = [](const QString& text) {
        auto* i = new QTableWidgetItem(text);
        // Read-only, but drawn in the normal text colour (a disabled item
        // is mid-grey on the dark skins).
        i->setFlags(Qt::ItemIsEnabled);
        return i;
    };
    for (int r = 0; r < functionsList.size(); ++r) {
        table->setVerticalHeaderItem(r, new QTableWidgetItem());
        table->setItem(r, kNameColumn, item(functionsList.at(r)));
        // Every cell gets a read-only item, so those without an editor, such as the receiver cells
        // of "Options", cannot be typed into.
        for (int c = kCommonColumn; c < 4; ++c)
            table->setItem(r, c, item(QString()));
    }

    // One mapper serves all shortcuts: a shortcut's execute signal carries no id, and the mapper
    // adds the one set by setMapping before it calls execute(int).
    m_mapper = new QSignalMapper(this);
    connect(m_mapper, &QSignalMapper::mappedInt, this, &KeySequence::execute);
    for (int id = 0; id < ShortcutCount; ++id) {
        m_shortcuts[size_t(id)] = std::make_unique<Shortcuts>();
        Shortcuts* shortcut = m_shortcuts[size_t(id)].get();
        connect(shortcut, &Shortcuts::execute, m_mapper, qOverload<>(&QSignalMapper::map));
        m_mapper->setMapping(shortcut, id);

        auto* editor = new QKeySequenceEdit();
        editor->setToolTip(tr("Press Delete or Backspace to clear the field"));
        m_editors[size_t(id)] = editor;
    }
    table->setColumnWidth(kNameColumn, 200);
    for (int id = 0; id < ShortcutCount; ++id) {
        const auto [row, column] = cellOf(id);
        QKeySequenceEdit* editor = m_editors[size_t(id)];
        // The table takes ownership of the editor here; m_editors keeps a plain pointer for access
        // by id.
        table->setCellWidget(row, column, editor);
        connect(editor, &QKeySequenceEdit::keySequenceChanged, this, &KeySequence::keySequenceChanged);
        // The id is captured here, so accept gets it directly, while keySequenceChanged has to
        // find it through sender().
        connect(editor, &QKeySequenceEdit::editingFinished, this,
                [this, id, editor] { accept(id, editor->keySequence()); });
        // The filter sees a key press before the editor does, which is what lets it note the old
        // key in time.
        editor->installEventFilter(this);
    }
    // Sets the initial sizes; later changes come through switched4kMode.
    on4k(false);
}

// Resizes the shortcut columns and all rows; the name column keeps its width of 200.
void KeySequence::on4k(bool state)
{
    QTableWidget* table = m_ui->twKeySequence;
    for (int c = kCommonColumn; c < 4; ++c)
        table->setColumnWidth(c, state ? 165 : 114);
    for (int r = 0; r < table->rowCount(); ++r)
        table->setRowHeight(r, state ? 40 : 30);
}

void KeySequence::retranslate()
{
    m_ui->retranslateUi(this);
}

// Null for an id out of range, as for shortcut() below.
QKeySequenceEdit* KeySequence::editor(int id) const
{
    return id >= 0 && id < ShortcutCount ? m_editors[size_t(id)] : nullptr;
}

QShortcut* KeySequence::shortcut(int id) const
{
    return id >= 0 && id < ShortcutCount ? m_shortcuts[size_t(id)]->shortcut() : nullptr;
}

// Compares addresses only, so any object may be passed, null included; one that is not an editor
// gives -1.
int KeySequence::idOf(const QObject* editor) const
{
    const auto found = std::find(m_editors.begin(), m_editors.end(), editor);
    return found == m_editors.end() ? -1 : int(found - m_editors.begin());
}

// Compares with what the editors show, not with the applied keys, so a key typed elsewhere and
// still waiting for Apply counts as taken. An id of -1 excludes no field.
bool KeySequence::heldByAnother(int id, const QKeySequence& sequence) const
{
    for (int other = 0; other < ShortcutCount; ++other)
        if (other != id && m_editors[size_t(other)]->keySequence() == sequence)
            return true;
    return false;
}

void KeySequence::keySequenceChanged(const QKeySequence& sequence)
{
    const int id = idOf(sender());
    if (id < 0)
        return;
    // The portable text names keys the same way in any language, so the search for "del" and
    // "backspace" works under a translated interface too.
    const QString text = sequence.toString(QKeySequence::PortableText).toLower();
    if (text.contains(QLatin1String("del")) || text.contains(QLatin1String("backspace"))) {
        // Clearing emits the change signal again with an empty sequence. That nested call applies
        // the empty key if the field is not being edited, so nothing is left to do here.
        m_editors[size_t(id)]->clear();
        return;
    }
    // What the user types waits for Apply.
    if (!m_editing[size_t(id)])
        setApplied(id, sequence);
}

// Watches key presses on the editors and keeps the start and end of an editing. Escape and plain
// Enter never reach an editor, so they cannot be assigned as shortcuts by typing.
bool KeySequence::eventFilter(QObject* watched, QEvent* event)
{
    const int id = event->type() == QEvent::KeyPress ? idOf(watched) : -1;
    if (id < 0)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is ignored so that the keypad's Enter counts as plain. Enter with Ctrl or
    // another modifier is captured as a shortcut, whereas Escape is taken with any modifiers.
    const bool plain = !(key->modifiers() & ~Qt::KeypadModifier);
    const bool escape = key->key() == Qt::Key_Escape;
    const bool enter = plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
    if (escape || enter) {
        QKeySequenceEdit* editor = m_editors[size_t(id)];
        if (m_editing[size_t(id)]) {
            // Ends the capture: the field holds what it held before.
            m_editing[size_t(id)] = false;
            // The flag is already false, so an unblocked change signal would apply the restored
            // key at once. That key may itself be an earlier entry still waiting for Apply.
            const QSignalBlocker quiet(editor);
            editor->setKeySequence(m_beforeEdit[size_t(id)]);
        } else if (QWidget* top = editor->window(); top && top != editor) {
            // The dialog's own key: it closes, or takes its OK.
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
            QCoreApplication::sendEvent(top, &copy);
        }
        return true;
    }
    // An editor clears itself at the first key of an editing, before the
    // new combination is complete.
    if (!m_editing[size_t(id)]) {
        m_editing[size_t(id)] = true;
        // Noted only at the first press of an editing; a later press would store the half-typed
        // combination instead.
        m_beforeEdit[size_t(id)] = m_editors[size_t(id)]->keySequence();
    }
    return QWidget::eventFilter(watched, event);
}

void KeySequence::keySequenceAccepted(const QKeySequence& sequence)
{
    accept(idOf(sender()), sequence);
}

// Ends an editing and settles clashes. A typed key without a clash stays in its field until Apply,
// and a key that was set by code is applied here. An id of -1 can only lead to the message box.
void KeySequence::accept(int id, const QKeySequence& sequence)
{
    // Read before the flag is cleared below, as the rest of the method depends on it.
    const bool typed = id >= 0 && m_editing[size_t(id)];
    if (id >= 0)
        m_editing[size_t(id)] = false;
    // Empty sequences are exempt, since many fields may be empty together.
    if (!sequence.isEmpty() && heldByAnother(id, sequence)) {
        if (id >= 0) {
            // Back to what the field held, before the box: while it is up the
            // clashing key must not sit on two shortcuts.
            const QKeySequence previous = typed ? m_beforeEdit[size_t(id)] : QKeySequence();
            // Blocked because the editing flag is already cleared, and the change signal would
            // otherwise apply the old field content.
            const QSignalBlocker quiet(m_editors[size_t(id)]);
            m_editors[size_t(id)]->setKeySequence(previous);
            // A key set by code was already applied by its change signal, and the blocked signal
            // cannot undo that, so the shortcut is emptied directly.
            if (!typed)
                setApplied(id, previous);
        }
        static SeamedMessage box(QMessageBox::Information);
        box.show(nullptr, QStringLiteral("Tarvos2"), tr("The key combination already exists."));
        return;
    }
    if (id < 0 || typed)
        return;
    setApplied(id, sequence);
}

// Stores the key and activates it in one step, so m_applied and the live shortcut stay equal. The
// id must be in range.
void KeySequence::setApplied(int id, const QKeySequence& sequence)
{
    m_applied[size_t(id)] = sequence;
    m_shortcuts[size_t(id)]->setKeySequence(sequence);
}

// Makes the content of all fields live, including one still being edited, whose capture ends here.
void KeySequence::apply()
{
    for (int id = 0; id < ShortcutCount; ++id) {
        m_editing[size_t(id)] = false;
        setApplied(id, m_editors[size_t(id)]->keySequence());
    }
}

// The reverse of apply: fields go back to the applied keys. Signals are blocked because the live
// shortcuts already hold these keys.
void KeySequence::revert()
{
    for (int id = 0; id < ShortcutCount; ++id) {
        m_editing[size_t(id)] = false;
        const QSignalBlocker quiet(m_editors[size_t(id)]);
        m_editors[size_t(id)]->setKeySequence(m_applied[size_t(id)]);
    }
}

void KeySequence::writeSettings(QSettings* settings) const
{
    if (!settings)
        return;
    settings->beginGroup(QStringLiteral("KeySequence"));
    settings->setValue(QStringLiteral("Enable"), m_ui->chbEnable->isChecked());
    // Writes the applied keys, so entries waiting for Apply are not saved. The name contains the
    // id: renumbering ids would hand saved keys to other functions.
    for (int id = 0; id < ShortcutCount; ++id)
        settings->setValue(QStringLiteral("ID_%1").arg(id), m_applied[size_t(id)].toString(QKeySequence::PortableText));
    settings->endGroup();
}

// A missing group leaves the shortcuts enabled and all fields empty.
void KeySequence::readSettings(QSettings* settings)
{
    if (!settings)
        return;
    settings->beginGroup(QStringLiteral("KeySequence"));
    m_ui->chbEnable->setChecked(settings->value(QStringLiteral("Enable"), true).toBool());
    for (int id = 0; id < ShortcutCount; ++id) {
        const QString text = settings->value(QStringLiteral("ID_%1").arg(id), QString()).toString();
        QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::NativeText);
        // A text that names no key (an unknown one, or modifiers alone)
        // gives an empty field, as it is written.
        for (int k = 0; k < sequence.count(); ++k) {
            const int key = sequence[uint(k)] & ~Qt::KeyboardModifierMask;
            if (key == Qt::Key_unknown || key == 0) {
                sequence = QKeySequence();
                break;
            }
        }
        // Cleared before the field is set, so that the change signal applies the key instead of
        // treating it as typed.
        m_editing[size_t(id)] = false;
        m_editors[size_t(id)]->setKeySequence(sequence);
    }
    settings->endGroup();
    // An editor whose content does not change emits no signal, yet its applied key may differ
    // after an unapplied entry. This pass brings all of them in line.
    for (int id = 0; id < ShortcutCount; ++id)
        setApplied(id, m_editors[size_t(id)]->keySequence());
}

// Replaces the manager; null detaches it. The old recording connection is cut first and the
// recording flags are reset, so no state of the previous manager steers the "Rec IQ" toggle.
void KeySequence::setManager(DeviceManagerAbstract* manager)
{
    disconnect(m_recordingConnection);
    m_recordingIq.fill(false);
    m_manager = manager;
    if (!manager)
        return;
    showReceiver2(manager->tranceivers() != 1);
    // The windows tell the hub when their IQ recording starts and stops.
    m_recordingConnection = connect(manager, &DeviceManagerAbstract::recIQ, this, [this](uint trx, bool on) {
        if (trx < m_recordingIq.size())
            m_recordingIq[trx] = on;
    });
}

// Hides the column only; receiver 2's shortcuts keep their keys and still reach execute.
void KeySequence::showReceiver2(bool show)
{
    m_ui->twKeySequence->setColumnHidden(kReceiverColumn[1], !show);
}

DeviceManagerAbstract* KeySequence::manager() const
{
    return m_manager;
}

// Entry point of the shortcuts. The check box switches all of them off, including ids 0..4, which
// are signals of this widget and work without a manager.
void KeySequence::execute(int index)
{
    if (!m_ui->chbEnable->isChecked())
        return;
    switch (index) {
    case 0:
        emit start();
        return;
    case 1:
        emit options();
        return;
    case 2:
        emit showRx2();
        return;
    case 3:
        emit showBandScope();
        return;
    case 4:
        emit showMemoryPanel();
        return;
    default:
        break;
    }
    // From here on a manager is needed, so without one ids from 5 up do nothing.
    if (!m_manager || index < 0 || index >= ShortcutCount)
        return;

    if (index < kReceiverBlock[0]) {
        executeCommon(index);
    } else if (index < kTuningFirstId) {
        const uint trx = index < kReceiverBlock[1] ? 0 : 1;
        // Ids 65 and 141 both become entry 40, for transceiver 0 and 1.
        executeReceiver(trx, index - kReceiverBlock[trx]);
    } else {
        const int offset = index - kTuningFirstId;
        const auto& group = kTuningGroups[static_cast<size_t>(offset / 4)];
        const uint trx = (offset % 4) / 2;
        const HubSignal signal = (offset % 2) == 0 ? group.first : group.second;
        emit(m_manager->*signal)(trx);
    }
}

void KeySequence::executeCommon(int id)
{
    DeviceManagerAbstract& h = *m_manager;
    switch (id) {
    case 5: {
        const uint i = h.sampleRateIndex();
        const uint count = h.sampleRateCount();
        // Stops at the last index instead of wrapping: with 4 rates, index 3 stays 3. A count of 0
        // gives 0.
        h.setSampleRateIndex(i + 1 < count ? i + 1 : (count > 0 ? count - 1 : 0));
        break;
    }
    case 6: {
        const uint i = h.sampleRateIndex();
        h.setSampleRateIndex(i > 0 ? i - 1 : 0);
        break;
    }
    case 7:
        h.increaseRxAnt();
        break;
    case 8:
        h.increaseTxAnt();
        break;
    case 9:
        h.setMainMute(!h.mainMute());
        break;
    case 10:
        h.setMainVolume(h.mainVolume() + kVolumeStep);
        break;
    case 11:
        h.setMainVolume(h.mainVolume() - kVolumeStep);
        break;
    case 12:
        h.setMon(!h.mon());
        break;
    case 13:
        h.setMonVolume(h.monVolume() + kMonitorStep);
        break;
    case 14:
        h.setMonVolume(h.monVolume() - kMonitorStep);
        break;
    case 15:
        h.setPA(!h.pa());
        break;
    case 16: {
        // Wraps round: with 3 settings, 2 is followed by 0. The sum is formed in 64 bits so that
        // it cannot overflow.
        const qint64 next = qint64(h.preamp()) + 1;
        h.setPreamp(next < qint64(h.preampCount()) ? uint(next) : 0);
        break;
    }
    case 17:
        h.setMicSw();
        break;
    case 18:
        h.setComp(!h.comp());
        break;
    case 19:
        h.switchCtcss(0);
        break;
    case 20:
        h.switchRptr(0);
        break;
    case 21:
    case 22:
        // Moves both transceivers, each from its own level, so their difference stays: 0.30 and
        // 0.50 become 0.31 and 0.51.
        for (uint trx = 0; trx < 2; ++trx)
            h.setDrive(trx, h.drive(trx) + (id == 21 ? kDriveStep : -kDriveStep));
        break;
    case 23:
    case 24:
        for (uint trx = 0; trx < 2; ++trx)
            h.setToneDrive(trx, h.toneDrive(trx) + (id == 23 ? kDriveStep : -kDriveStep));
        break;
    default:
        break;
    }
}

void KeySequence::executeReceiver(uint t, int entry)
{
    DeviceManagerAbstract& h = *m_manager;
    // Bands and modes are looked up by range before the switch, which is why the switch has no
    // cases 36..49 and 52..62.
    if (entry >= kFirstBandEntry && entry < kFirstBandEntry + int(std::size(kBandNames))) {
        h.setCurrentBand(t, QString::fromLatin1(kBandNames[entry - kFirstBandEntry]));
        return;
    }
    if (entry >= kFirstModeEntry && entry < kFirstModeEntry + int(std::size(kModeNames))) {
        h.setCurrentMode(t, QString::fromLatin1(kModeNames[entry - kFirstModeEntry]));
        return;
    }
    switch (entry) {
    case 0:
        h.setMute(t, !h.mute(t));
        break;
    case 1:
        h.setRf(t, h.rf(t) + kVolumeStep);
        break;
    case 2:
        h.setRf(t, h.rf(t) - kVolumeStep);
        break;
    case 3:
        // The second argument selects the VFO: 0 for A, 1 for B, matching the volume rows.
        h.setVolume(t, 0, h.volume(t, 0) + kVolumeStep);
        break;
    case 4:
        h.setVolume(t, 0, h.volume(t, 0) - kVolumeStep);
        break;
    case 5:
        h.setVolume(t, 1, h.volume(t, 1) + kVolumeStep);
        break;
    case 6:
        h.setVolume(t, 1, h.volume(t, 1) - kVolumeStep);
        break;
    case 7:
        h.setMox(t, !h.mox(t));
        break;
    case 8:
        h.setTone(t, !h.tone(t));
        break;
    case 9:
        h.switchVoicePlay(t);
        break;
    case 10:
        h.switchVoicePlayTx(t);
        break;
    case 11:
        h.switchVoiceRec(t);
        break;
    case 12:
        h.setShowEq(t);
        break;
    case 13:
        h.setRxEq(t, !h.rxEq(t));
        break;
    case 14:
        h.setTxEq(t, !h.txEq(t));
        break;
    case 15:
        h.setShowMixer(t);
        break;
    case 16:
        h.setSql(t, !h.sql(t));
        break;
    case 17:
        h.setVox(t, !h.vox(t));
        break;
    case 18:
        h.switchBurstTone(t);
        break;
    case 19:
        h.switchEiBi(t);
        break;
    case 20:
        h.setSubRx(t, !h.subRx(t));
        break;
    case 21:
        h.setVfoaToVfob(t);
        break;
    case 22:
        h.setVfobToVfoa(t);
        break;
    case 23:
        h.setVfoaSwapVfob(t);
        break;
    case 24:
        h.setSplit(t, !h.split(t));
        break;
    case 25:
        h.setRit(t, !h.rit(t));
        break;
    case 26:
        // Resets the offset only; the call that turns RIT on or off is entry 25.
        h.setRitOffset(t, 0.0);
        break;
    case 27:
        h.setXit(t, !h.xit(t));
        break;
    case 28:
        h.setXitOffset(t, 0.0);
        break;
    case 29:
        h.setBin(t, !h.bin(t));
        break;
    case 30:
        h.setNr(t, !h.nr(t));
        break;
    case 31:
        h.setNb1(t, !h.nb1(t));
        break;
    case 32:
        h.setNb2(t, !h.nb2(t));
        break;
    case 33:
        h.setAnf(t, !h.anf(t));
        break;
    case 34:
        h.setBandUp(t);
        break;
    case 35:
        h.setBandDown(t);
        break;
    case 50:
        h.setModeUp(t);
        break;
    case 51:
        h.setModeDown(t);
        break;
    case 63:
        emit h.filterUpChanged(t);
        break;
    case 64:
        emit h.filterDownChanged(t);
        break;
    case 65: {
        // Index 0 is never chosen: up from the last goes to 1.
        const qint64 next = qint64(h.agc(t)) + 1;
        h.setAgc(t, next < qint64(h.agcCount()) ? uint(next) : 1);
        break;
    }
    case 66: {
        const int a = h.agc(t);
        const uint count = h.agcCount();
        // Counts down to 1 and then jumps to the last index, mirroring the upward case: with 5
        // modes, 1 is followed by 4.
        h.setAgc(t, a > 1 ? uint(a - 1) : (count > 0 ? count - 1 : 0));
        break;
    }
    case 67: {
        const uint s = h.vfoStepId(t);
        // Wraps from 17 to 0.
        h.setVfoStepId(t, s >= kLastVfoStep ? 0 : s + 1);
        break;
    }
    case 68: {
        const uint s = h.vfoStepId(t);
        h.setVfoStepId(t, s >= 2 ? s - 1 : kLastVfoStep);
        break;
    }
    case 69:
        h.setLock(t, !h.lock(t));
        break;
    case 70:
        h.setSaveToMem(t);
        break;
    case 71:
        // The window takes the state asked for: the opposite of the one it
        // last reported keeps the shortcut a toggle.
        h.setRecIQtoGUI(t, !m_recordingIq[t]);
        break;
    case 72:
        h.setDrive(t, h.drive(t) + kDriveStep);
        break;
    case 73:
        h.setDrive(t, h.drive(t) - kDriveStep);
        break;
    case 74:
        h.setToneDrive(t, h.toneDrive(t) + kDriveStep);
        break;
    case 75:
        h.setToneDrive(t, h.toneDrive(t) - kDriveStep);
        break;
    default:
        break;
    }
}

// Moves all shortcuts to a new window; the same window again changes nothing. With null no keys
// are set, but m_applied keeps them for the next window.
void KeySequence::setMainWindow(QWidget* window)
{
    if (window == m_mainWindow)
        return;
    m_mainWindow = window;
    for (int id = 0; id < ShortcutCount; ++id) {
        m_shortcuts[size_t(id)]->setParentWidget(window);
        if (window)
            m_shortcuts[size_t(id)]->setKeySequence(m_applied[size_t(id)]);
    }
}

QWidget* KeySequence::mainWindow() const
{
    return m_mainWindow;
}

// Any count other than 1 shows receiver 2's column. setManager also sets the column, from the
// manager's own count, so the later call decides.
void KeySequence::setReceivers(unsigned int receivers)
{
    m_receivers = receivers;
    showReceiver2(receivers != 1);
}

unsigned int KeySequence::receivers() const
{
    return m_receivers;
}
