#include "KeySequence.h"

#include "DeviceManagerAbstract.h"
#include "Shortcuts.h"
#include "ui_KeySequence.h"

#include <QHeaderView>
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
// 2 from id 101); "Filter Up" and "Filter Down" are entries 63 and 64.
constexpr int kReceiverBlock[2] = {25, 101};
constexpr int kFilterUp = 63;
constexpr int kFilterDown = 64;

// Table columns: the function name, the common shortcut, receiver 1's and
// receiver 2's.
constexpr int kNameColumn = 0;
constexpr int kCommonColumn = 1;
constexpr int kReceiverColumn[2] = {2, 3};

// The rows of the common ids 0..24.
constexpr int kCommonRows[25] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  12, 13, 18,
                                 19, 20, 22, 21, 43, 38, 39, 40, 25, 26, 27, 28};

// The rows of a receiver block's 76 entries: runs of consecutive rows, each
// starting at an entry, up to an end mark.
constexpr int kReceiverEntries = 76;
struct Run
{
    int firstEntry;
    int firstRow;
};
constexpr Run kReceiverRuns[] = {{0, 9},   {1, 10},  {3, 14},  {7, 23},  {9, 29},
                                 {18, 41}, {20, 44}, {34, 70}, {72, 25}, {kReceiverEntries, -1}};
static_assert(kReceiverBlock[1] - kReceiverBlock[0] == kReceiverEntries, "one block per receiver");

// The raising row of each tuning and zoom pair; the lowering row follows it.
constexpr int kTuningRows[7] = {58, 60, 62, 64, 66, 68, 108};

} // namespace

const QStringList KeySequence::functionsList = {
    "Start Software", "Options", "RX2", "Bandscope", "Memory Panel", "Increase Sample Rate",
    "Decrease Sample Rate", "Set RX Antenna", "Set TX Antenna", "Mute", "RF Gain Up", "RF Gain Down",
    "Volume Up", "Volume Down", "VFOA Volume Up", "VFOA Volume Down", "VFOB Volume Up", "VFOB Volume Down",
    "MON", "MON Volume Up", "MON Volume Down", "Set Preamp", "PA", "MOX", "Tune", "Drive Up", "Drive Down",
    "Tone Drive Up", "Tone Drive Down", "Voice Play", "Voice Play with TX", "Voice Rec", "Show Equalizer",
    "RX EQ", "TX EQ", "Show Mixer", "SQL", "VOX", "COMP", "CTCSS", "RPTR", "Burst Tone", "Show EiBi",
    "Select Mic", "Sub RX", "A -> B", "B -> A", "A <-> B", "Split", "RIT", "RIT 0", "XIT", "XIT 0", "BIN",
    "NR", "NB1", "NB2", "ANF", "Frequecy Up (Fine)", "Frequecy Down (Fine)", "VFOA Up (Fine)",
    "VFOA Down (Fine)", "VFOB Up (Fine)", "VFOB Down (Fine)", "Frequecy Up (Coarse)", "Frequecy Down (Coarse)",
    "VFOA Up (Coarse)", "VFOA Down (Coarse)", "VFOB Up (Coarse)", "VFOB Down (Coarse)", "Band Up",
    "Band Down", "Band 160M", "Band 80M", "Band 60M", "Band 40M", "Band 30M", "Band 20M", "Band 17M",
    "Band 15M", "Band 12M", "Band 11M", "Band 10M", "Band 6M", "Band 2M", "Band 0.7M", "Mode Up",
    "Mode Down", "Mode AM", "Mode SAM", "Mode DSB", "Mode LSB", "Mode USB", "Mode CW", "Mode NFM",
    "Mode WFM", "Mode DIGL", "Mode DIGU", "Mode DRM", "Filter Up", "Filter Down", "AGC Up", "AGC Down",
    "Increase Step", "Decrease Step", "Lock", "Save to MEM", "Rec IQ", "Zoom In", "Zoom Out",
};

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
        while ((run + 1)->firstEntry <= k)
            ++run;
        return {run->firstRow + (k - run->firstEntry), kReceiverColumn[receiver]};
    }
    const int offset = id - kTuningFirstId;
    return {kTuningRows[offset / 4] + offset % 2, kReceiverColumn[(offset % 4) / 2]};
}

KeySequence* KeySequence::INSTANCE = nullptr;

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
}

KeySequence::~KeySequence() = default;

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
        i->setFlags(Qt::NoItemFlags);
        return i;
    };
    for (int r = 0; r < functionsList.size(); ++r) {
        table->setVerticalHeaderItem(r, new QTableWidgetItem());
        table->setItem(r, kNameColumn, item(functionsList.at(r)));
        for (int c = kCommonColumn; c < 4; ++c)
            table->setItem(r, c, item(QString()));
    }

    m_mapper = new QSignalMapper(this);
    connect(m_mapper, &QSignalMapper::mappedInt, this, &KeySequence::execute);
    for (int id = 0; id < ShortcutCount; ++id) {
        m_shortcuts[size_t(id)] = std::make_unique<Shortcuts>();
        Shortcuts* shortcut = m_shortcuts[size_t(id)].get();
        connect(shortcut, &Shortcuts::execute, m_mapper, qOverload<>(&QSignalMapper::map));
        m_mapper->setMapping(shortcut, id);

        auto* editor = new QKeySequenceEdit();
        editor->setToolTip(tr("Press Delete or Backspce to clear the field"));
        m_editors[size_t(id)] = editor;
    }
    table->setColumnWidth(kNameColumn, 200);
    for (int id = 0; id < ShortcutCount; ++id) {
        const auto [row, column] = cellOf(id);
        table->setCellWidget(row, column, m_editors[size_t(id)]);
        connect(m_editors[size_t(id)], &QKeySequenceEdit::keySequenceChanged, this, &KeySequence::keySequenceChanged);
    }
    on4k(false);
}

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

QKeySequenceEdit* KeySequence::editor(int id) const
{
    return id >= 0 && id < ShortcutCount ? m_editors[size_t(id)] : nullptr;
}

QShortcut* KeySequence::shortcut(int id) const
{
    return id >= 0 && id < ShortcutCount ? m_shortcuts[size_t(id)]->shortcut() : nullptr;
}

void KeySequence::keySequenceChanged(const QKeySequence& sequence)
{
    const auto found = std::find(m_editors.begin(), m_editors.end(), sender());
    if (found == m_editors.end())
        return;
    const size_t id = size_t(found - m_editors.begin());
    const QString text = sequence.toString(QKeySequence::PortableText).toLower();
    if (text.contains(QLatin1String("del")) || text.contains(QLatin1String("backspace"))) {
        (*found)->clear();
        m_shortcuts[id]->setKeySequence(QKeySequence());
        return;
    }
    m_shortcuts[id]->setKeySequence(sequence);
}

void KeySequence::writeSettings(QSettings* settings) const
{
    if (!settings)
        return;
    settings->beginGroup(QStringLiteral("KeySequence"));
    settings->setValue(QStringLiteral("Enable"), m_ui->chbEnable->isChecked());
    for (int id = 0; id < ShortcutCount; ++id)
        settings->setValue(QStringLiteral("ID_%1").arg(id),
                           m_editors[size_t(id)]->keySequence().toString(QKeySequence::PortableText));
    settings->endGroup();
}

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
        m_editors[size_t(id)]->setKeySequence(sequence);
    }
    settings->endGroup();
    for (int id = 0; id < ShortcutCount; ++id)
        m_shortcuts[size_t(id)]->setKeySequence(m_editors[size_t(id)]->keySequence());
}

void KeySequence::setManager(DeviceManagerAbstract* manager)
{
    m_manager = manager;
    if (manager)
        showReceiver2(manager->tranceivers() != 1);
}

void KeySequence::showReceiver2(bool show)
{
    m_ui->twKeySequence->setColumnHidden(kReceiverColumn[1], !show);
}

DeviceManagerAbstract* KeySequence::manager() const
{
    return m_manager;
}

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
    if (!m_manager || index < 0 || index >= ShortcutCount)
        return;

    if (index >= kTuningFirstId) {
        const int offset = index - kTuningFirstId;
        const auto& group = kTuningGroups[static_cast<size_t>(offset / 4)];
        const uint trx = (offset % 4) / 2;
        const HubSignal signal = (offset % 2) == 0 ? group.first : group.second;
        emit(m_manager->*signal)(trx);
        return;
    }

    for (uint trx = 0; trx < 2; ++trx) {
        if (index == kReceiverBlock[trx] + kFilterUp)
            emit m_manager->filterUpChanged(trx);
        else if (index == kReceiverBlock[trx] + kFilterDown)
            emit m_manager->filterDownChanged(trx);
    }
}

void KeySequence::setMainWindow(QWidget* window)
{
    if (window == m_mainWindow)
        return;
    m_mainWindow = window;
    for (int id = 0; id < ShortcutCount; ++id) {
        m_shortcuts[size_t(id)]->setParentWidget(window);
        if (window)
            m_shortcuts[size_t(id)]->setKeySequence(m_editors[size_t(id)]->keySequence());
    }
}

QWidget* KeySequence::mainWindow() const
{
    return m_mainWindow;
}

void KeySequence::setReceivers(unsigned int receivers)
{
    m_receivers = receivers;
    showReceiver2(receivers != 1);
}

unsigned int KeySequence::receivers() const
{
    return m_receivers;
}
