/*
 * Shows stored radio channels in a table of frequency, mode and comment, and loads and saves them
 * as an ini file. The table's texts are the live copy: new rows pass through appendEntries, and
 * readers turn the texts back into numbers with frequencyOf and modeFromString. Current values
 * come in through the getParams signal, and a chosen row goes out through sendParams. The
 * constructor builds the widgets and then reads the file; saveBase has to be called to write it.
 * Stored groups that fail the checks wait in m_unshown and are written back with the rest.
 */
#include "MemoryPanel.h"

#include "Bridge.h"
#include "CheckedConnect.h"
#include "Common.h"
#include "NumPad.h"
#include "SafeSave.h"
#include "StyleSheetControl.h"
#include "TableFreqItem.h"
#include "TarvConverter.h"

#include <QComboBox>
#include <QDir>
#include <QEasingCurve>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QWidgetAction>

#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace {

// The position is the mode number that getParams and sendParams carry, while the file stores the
// name. Moving a name would change its number, so a new one belongs at the end.
const char* const kModes[] = {"AM", "SAM", "DSB", "LSB", "USB", "CW", "NFM", "DIGL", "DIGU", "WFM", "DRM"};
constexpr quint32 kModeCount = sizeof(kModes) / sizeof(kModes[0]);
// Position of "LSB" in kModes and the answer of modeFromString for an unknown name; it has to
// follow if the table is reordered.
constexpr quint32 kLsb = 3;

void (*g_beforeRename)(const QString&) = nullptr;

MemoryPanel* g_panel = nullptr;

// What this returns is stored in the table as the frequency itself, so it must stay readable for
// frequencyOf, which keeps digits and points and drops the rest.
QString frequencyText(double hz)
{
    return TarvConverter::freqToStr(hz, true, false) + QStringLiteral(" Hz");
}

// The frequency and mode columns at least as wide as their headers and the
// widest entry they can hold; the comment takes the rest. Computed from the
// fonts alone (not laid out on screen), so the saved header state is the same
// at every close whether or not the panel was ever shown.
void widenColumns(QTableWidget* table)
{
    const QFontMetrics header(table->horizontalHeader()->font());
    const QFontMetrics cells(table->font());
    const QString widest[] = {frequencyText(1.3e9), QStringLiteral("DIGU")};
    for (int column = 0; column < 2; ++column) {
        const QTableWidgetItem* title = table->horizontalHeaderItem(column);
        // With a title 70 pixels wide and an entry 90 wide, need is the larger of 94 and 102, so a
        // 100 pixel column grows to 102. A wider column is left alone, which keeps a width the
        // user chose.
        const int need = qMax(header.horizontalAdvance(title ? title->text() : QString()) + 24,
                              cells.horizontalAdvance(widest[column]) + 12);
        if (table->columnWidth(column) < need)
            table->setColumnWidth(column, need);
    }
}

} // namespace

// Makes the panel at the first call, without a parent. The destructor clears the pointer, so after
// a deletion the next call makes a new panel.
MemoryPanel* MemoryPanel::instance()
{
    if (!g_panel)
        g_panel = new MemoryPanel(nullptr);
    return g_panel;
}

MemoryPanel::MemoryPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MemoryPanel"));
    createWidgets();
    setReceivers(1);
    resize(300, 700);
    // Fills the table, so it has to follow createWidgets. A listener connected after construction
    // misses any changedListStations this load emits and has to read stations() or entries()
    // itself.
    restoreBase();
    m_table->installEventFilter(this);
    CHECKED_CONNECT(Bridge::instance(), &BridgeAbstract::switchedDisplayDpi, this, &MemoryPanel::refreshComboBoxes);
}

MemoryPanel::~MemoryPanel()
{
    if (g_panel == this)
        g_panel = nullptr;
}

QString MemoryPanel::modeToString(quint32 mode)
{
    // Number 4 gives "USB"; a number past the table gives an empty string instead of reading
    // beyond the array.
    return mode < kModeCount ? QString::fromLatin1(kModes[mode]) : QString();
}

quint32 MemoryPanel::modeFromString(const QString& text)
{
    // Compares with exact case, which fits texts written by modeToString. An unknown or empty text
    // gives LSB and no error, so readBase does its own check.
    for (quint32 m = 0; m < kModeCount; ++m) {
        if (text == QLatin1String(kModes[m]))
            return m;
    }
    return kLsb;
}

QStringList MemoryPanel::modulationsList()
{
    // The order for the user's list, which differs from kModes: WFM stands before DIGL here. An
    // index in the combo box is therefore no mode number; go through modeFromString with the text.
    return {QStringLiteral("AM"), QStringLiteral("SAM"), QStringLiteral("DSB"), QStringLiteral("LSB"),
            QStringLiteral("USB"), QStringLiteral("CW"), QStringLiteral("NFM"), QStringLiteral("WFM"),
            QStringLiteral("DIGL"), QStringLiteral("DIGU"), QStringLiteral("DRM")};
}

QString MemoryPanel::basePath()
{
    return Common::settingsPath() + QStringLiteral("/mem_base.ini");
}

void MemoryPanel::createWidgets()
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(4);

    m_commentLabel = new QLabel(this);
    m_comment = new QLineEdit(this);
    m_comment->setObjectName(QStringLiteral("MemComment"));
    m_comment->installEventFilter(this);
    m_currentAdd = new QPushButton(this);
    m_currentAdd->setObjectName(QStringLiteral("MemCurrentAdd"));
    grid->addWidget(m_commentLabel, 0, 0);
    grid->addWidget(m_comment, 0, 1);
    grid->addWidget(m_currentAdd, 0, 2);

    auto* receiverRow = new QHBoxLayout;
    receiverRow->setContentsMargins(0, 0, 0, 0);
    receiverRow->setSpacing(4);
    m_receiverLabel = new QLabel(this);
    m_receivers = new QComboBox(this);
    m_receivers->setObjectName(QStringLiteral("CbMemRxSwitch"));
    receiverRow->addStretch();
    receiverRow->addWidget(m_receiverLabel);
    receiverRow->addWidget(m_receivers);
    grid->addLayout(receiverRow, 1, 0, 1, 3);

    m_table = new QTableWidget(0, 3, this);
    m_table->setAlternatingRowColors(true);
    // Sorting stays on between insertions, so a row number is good only until the next change;
    // appendEntries turns it off while it fills rows.
    m_table->setSortingEnabled(true);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->horizontalHeader()->setStretchLastSection(true);
    grid->addWidget(m_table, 2, 0, 1, 3);

    m_newEntry = new QWidget(this);
    m_newEntry->setObjectName(QStringLiteral("WidgetNewEntry"));
    auto* form = new QGridLayout(m_newEntry);
    form->setContentsMargins(4, 4, 4, 4);
    form->setSpacing(4);
    m_newEntryTitle = new QLabel(m_newEntry);
    m_newEntryTitle->setObjectName(QStringLiteral("LabelNewEntryTitle"));
    m_newEntryTitle->setAlignment(Qt::AlignCenter);
    m_newEntryTitle->setMinimumHeight(12);
    auto* titleRow = new QHBoxLayout(m_newEntryTitle);
    titleRow->setContentsMargins(0, 0, 0, 0);
    m_newEntryHide = new QPushButton(m_newEntryTitle);
    m_newEntryHide->setObjectName(QStringLiteral("NewEntryDialogHide"));
    titleRow->addStretch();
    titleRow->addWidget(m_newEntryHide);
    form->addWidget(m_newEntryTitle, 0, 0, 1, 3);

    m_freqLabel = new QLabel(m_newEntry);
    m_freqLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_freqEdit = new QLineEdit(m_newEntry);
    m_freqEdit->setObjectName(QStringLiteral("FreqNewEntry"));
    // Checks typing only: setText, as setVfo uses it, is not held back, so a text with a decimal
    // point can stand here.
    m_freqEdit->setValidator(new QIntValidator(0, int(maxFrequency), m_freqEdit));
    auto* freqRow = new QHBoxLayout(m_freqEdit);
    freqRow->setContentsMargins(0, 0, 0, 0);
    m_padButton = new QPushButton(m_freqEdit);
    m_padButton->setObjectName(QStringLiteral("MemShowFreqPad"));
    m_padButton->setCursor(Qt::PointingHandCursor);
    freqRow->addStretch();
    freqRow->addWidget(m_padButton);
    m_padMenu = new QMenu(m_padButton);
    m_pad = new NumPad(m_padMenu);
    m_pad->setVfoABMode(false);
    m_pad->setMinimum(0.0);
    m_pad->setMaximum(10000000000.0);
    auto* padAction = new QWidgetAction(m_padMenu);
    padAction->setDefaultWidget(m_pad);
    m_padMenu->addAction(padAction);
    m_padButton->setMenu(m_padMenu);
    form->addWidget(m_freqLabel, 1, 0);
    form->addWidget(m_freqEdit, 1, 1, 1, 2);

    m_modeLabel = new QLabel(m_newEntry);
    m_modeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_modes = new QComboBox(m_newEntry);
    m_modes->setObjectName(QStringLiteral("ComboBoxModeNewEntry"));
    m_modes->addItems(modulationsList());
    m_modes->setMaxVisibleItems(20);
    form->addWidget(m_modeLabel, 2, 0);
    form->addWidget(m_modes, 2, 1);

    m_newCommentLabel = new QLabel(m_newEntry);
    m_newCommentLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_newComment = new QLineEdit(m_newEntry);
    m_newComment->setObjectName(QStringLiteral("CommentNewEntry"));
    form->addWidget(m_newCommentLabel, 3, 0);
    form->addWidget(m_newComment, 3, 1, 1, 2);
    form->setRowStretch(4, 1);

    auto* formButtons = new QHBoxLayout;
    formButtons->setContentsMargins(4, 4, 4, 4);
    formButtons->setSpacing(4);
    m_newAddButton = new QPushButton(m_newEntry);
    m_newAddButton->setObjectName(QStringLiteral("ButtonMemNewAntryAdd"));
    m_newCancelButton = new QPushButton(m_newEntry);
    m_newCancelButton->setObjectName(QStringLiteral("ButtonMemNewAntryCancel"));
    m_warning = new QLabel(m_newEntry);
    m_warning->setObjectName(QStringLiteral("MemLabelWarning"));
    formButtons->addWidget(m_newAddButton);
    formButtons->addWidget(m_newCancelButton);
    formButtons->addStretch();
    formButtons->addWidget(m_warning);
    form->addLayout(formButtons, 5, 0, 1, 3);
    m_newEntry->setMinimumHeight(0);
    m_newEntry->setMaximumHeight(140);
    // Height 0 is the closed state: showNewEntryPanel tests for it, and the animations grow from
    // it or shrink to it.
    m_newEntry->setFixedHeight(0);
    grid->addWidget(m_newEntry, 3, 0, 1, 3);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(4, 4, 4, 4);
    bottom->setSpacing(4);
    m_newAdd = new QPushButton(this);
    m_newAdd->setObjectName(QStringLiteral("MemNewAdd"));
    m_remove = new QPushButton(this);
    m_remove->setObjectName(QStringLiteral("MemRemove"));
    m_edit = new QPushButton(this);
    m_edit->setObjectName(QStringLiteral("MemEdit"));
    bottom->addWidget(m_newAdd);
    bottom->addWidget(m_remove);
    bottom->addStretch();
    bottom->addWidget(m_edit);
    grid->addLayout(bottom, 4, 0, 1, 3);

    retranslate();

    CHECKED_CONNECT(m_currentAdd, &QPushButton::clicked, this, qOverload<>(&MemoryPanel::appendEntry));
    CHECKED_CONNECT(m_remove, &QPushButton::clicked, this, &MemoryPanel::removeCurrentItem);
    CHECKED_CONNECT(m_edit, &QPushButton::clicked, this, &MemoryPanel::editSelected);
    CHECKED_CONNECT(m_newAdd, &QPushButton::clicked, this, &MemoryPanel::showNewEntryPanel);
    CHECKED_CONNECT(m_newEntryHide, &QPushButton::clicked, this, &MemoryPanel::hideNewEntryPanel);
    CHECKED_CONNECT(m_newEntryHide, &QPushButton::clicked, this, &MemoryPanel::cancelNewEntryDialog);
    CHECKED_CONNECT(m_newCancelButton, &QPushButton::clicked, this, &MemoryPanel::hideNewEntryPanel);
    CHECKED_CONNECT(m_newCancelButton, &QPushButton::clicked, this, &MemoryPanel::cancelNewEntryDialog);
    CHECKED_CONNECT(m_newAddButton, &QPushButton::clicked, this, &MemoryPanel::addNewEntryFromDialog);
    CHECKED_CONNECT(m_table, &QTableWidget::cellDoubleClicked, this, &MemoryPanel::onCellDoubleClicked);
    // appendEntries takes this connection and the one above off and puts them back, so a change to
    // either has to be made there too.
    CHECKED_CONNECT(m_table, &QTableWidget::cellChanged, this, &MemoryPanel::onCellEntered);
    CHECKED_CONNECT(m_pad, &NumPad::changeVFO, this, &MemoryPanel::setVfo);
}

void MemoryPanel::retranslate()
{
    m_commentLabel->setText(tr("Comment:"));
    m_comment->setPlaceholderText(tr("Write the comment and press ENTER"));
    // The field as wide as its hint, inside the frame and the text margins.
    m_comment->setMinimumWidth(m_comment->fontMetrics().horizontalAdvance(m_comment->placeholderText()) + 16);
    m_currentAdd->setToolTip(tr("Add current state to database. \nKey: ENTER"));
    m_receiverLabel->setText(tr("Receiver:"));
    m_newAdd->setToolTip(tr("Add new entry to database."));
    m_remove->setToolTip(tr("Remove selected entry from database."));
    m_edit->setToolTip(tr("Edit selected entry."));
    m_newEntryTitle->setText(tr("NEW ENTRY"));
    m_freqLabel->setText(tr("Frequency:"));
    m_freqEdit->setPlaceholderText(tr("Enter frequency in Hz"));
    m_modeLabel->setText(tr("Modulation:"));
    m_newCommentLabel->setText(tr("Comment:"));
    m_newComment->setPlaceholderText(tr("Enter comment"));
    m_newAddButton->setText(tr("Add"));
    m_newCancelButton->setText(tr("Cancel"));
    // Labels come first: widenColumns measures the header texts set here, and a language with
    // longer words needs wider columns.
    m_table->setHorizontalHeaderLabels({tr("Frequency"), tr("Mode"), tr("Comment")});
    widenColumns(m_table);
    m_table->verticalHeader()->setToolTip(tr("Click on Memory Number to recall\na memory channel."));
    m_pad->retranslate();
}

void MemoryPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_table->setColumnWidth(0, 120);
    m_table->setColumnWidth(1, 50);
}

// Keeps only digits and points, so "7 100 000.5 Hz" is read as 7100000.5. A text without digits or
// with two points fails, and *hz is then left as it was, so the result has to be checked before
// the value is used.
bool MemoryPanel::frequencyOf(const QString& text, double* hz)
{
    QString digits;
    for (const QChar c : text) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.'))
            digits += c;
    }
    bool ok = false;
    const double value = digits.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    *hz = value;
    return true;
}

quint32 MemoryPanel::chosenReceiver() const
{
    // With a single receiver the box is hidden and the answer is 0. isHidden tells about the box
    // alone, while isVisible would also be false with the whole panel closed. The shown number 2
    // is index 1.
    if (m_receivers->isHidden() || m_receivers->currentIndex() < 0)
        return 0;
    return quint32(m_receivers->currentIndex());
}

void MemoryPanel::selectRow(int row)
{
    if (row < 0 || row >= m_table->rowCount())
        return;
    m_table->setCurrentCell(row, 0);
    m_table->selectRow(row);
}

void MemoryPanel::appendEntry(double freq, quint32 mode, const QString& comment)
{
    Entry entry;
    entry.frequency = freq;
    entry.mode = mode;
    entry.comment = comment;
    appendEntries({entry});
}

void MemoryPanel::appendEntries(const QList<Entry>& entries)
{
    if (entries.isEmpty())
        return;
    // Each setItem below would fire cellChanged and with it changedListStations; with the slots
    // off, a batch gives one signal at the end.
    disconnect(m_table, &QTableWidget::cellDoubleClicked, this, &MemoryPanel::onCellDoubleClicked);
    disconnect(m_table, &QTableWidget::cellChanged, this, &MemoryPanel::onCellEntered);
    // With sorting on, the first setItem could move the row, and the next items would land in
    // another one.
    m_table->setSortingEnabled(false);

    int row = m_table->rowCount();
    // With 10 rows and 3 entries the count goes to 13 at once, and the loop fills rows 10, 11 and
    // 12.
    m_table->setRowCount(row + entries.size());
    QTableWidgetItem* last = nullptr;
    for (const Entry& entry : entries) {
        auto* freqItem = new TableFreqItem(frequencyText(entry.frequency));
        freqItem->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        auto* modeItem = new QTableWidgetItem(modeToString(entry.mode));
        modeItem->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        auto* commentItem = new QTableWidgetItem(entry.comment);
        commentItem->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
        m_table->setItem(row, 0, freqItem);
        m_table->setItem(row, 1, modeItem);
        m_table->setItem(row, 2, commentItem);
        last = freqItem;
        ++row;
    }

    // Sorted once; the last entry added stays the current one.
    m_table->setSortingEnabled(true);
    // Sorting may have moved the rows, so the new place is asked of the item; the row counter no
    // longer fits.
    selectRow(m_table->row(last));
    CHECKED_CONNECT(m_table, &QTableWidget::cellDoubleClicked, this, &MemoryPanel::onCellDoubleClicked);
    CHECKED_CONNECT(m_table, &QTableWidget::cellChanged, this, &MemoryPanel::onCellEntered);
    emit changedListStations();
}

void MemoryPanel::save(quint32 receiver)
{
    double freq = 0.0;
    quint32 mode = 0;
    // The slot fills freq and mode through references, so it has to run before emit returns: the
    // values are read right below. Without an answer freq stays 0.
    emit getParams(receiver, freq, mode);
    // No window answered: there is nothing to store.
    if (!(freq > 0.0))
        return;
    appendEntry(freq, mode, QStringLiteral("Comment"));
    m_table->setFocus();
    for (int row = 0; row < m_table->rowCount(); ++row) {
        double hz = 0.0;
        // Whole hertz are compared because the table holds a text, which may show fewer decimals
        // than freq has: 7100000.4 and 7100000 match.
        if (frequencyOf(m_table->item(row, 0)->text(), &hz) && std::trunc(hz) == std::trunc(freq)) {
            selectRow(row);
            break;
        }
    }
    if (m_table->rowCount() > 0 && m_table->currentRow() >= 0)
        m_table->editItem(m_table->item(m_table->currentRow(), 2));
    emit changedListStations();
}

void MemoryPanel::appendEntry()
{
    appendEntry(chosenReceiver(), m_comment->text());
    m_comment->clear();
}

void MemoryPanel::appendEntry(quint32 receiver, const QString& comment)
{
    double freq = 0.0;
    quint32 mode = 0;
    emit getParams(receiver, freq, mode);
    if (!(freq > 0.0))
        return;
    appendEntry(freq, mode, comment);
    m_table->setFocus();
    selectRow(m_table->rowCount() - 1);
}

void MemoryPanel::removeCurrentItem()
{
    const int row = m_table->currentRow();
    if (row < 0)
        return;
    m_table->removeRow(row);
    emit changedListStations();
}

void MemoryPanel::editSelected()
{
    const int row = m_table->currentRow();
    if (row >= 0)
        m_table->editItem(m_table->item(row, 2));
}

// The single way out for a stored channel, used by double click, ENTER and restoreEntry. A row out
// of range or a frequency that cannot be read sends nothing; an unknown mode is sent as LSB,
// number 3.
void MemoryPanel::recall(int row, quint32 receiver)
{
    if (row < 0 || row >= m_table->rowCount())
        return;
    double hz = 0.0;
    if (!frequencyOf(m_table->item(row, 0)->text(), &hz))
        return;
    emit sendParams(receiver, hz, modeFromString(m_table->item(row, 1)->text()));
}

void MemoryPanel::onCellDoubleClicked(int row, int column)
{
    // A double click on the comment, column 2, starts editing there, so it does not recall.
    if (column == 0 || column == 1)
        recall(row, chosenReceiver());
}

// Reached when a comment is edited in place. Rows being added do not come here, as appendEntries
// disconnects this slot meanwhile.
void MemoryPanel::onCellEntered(int, int)
{
    emit changedListStations();
}

void MemoryPanel::restoreEntry(quint32 receiver)
{
    const QList<QTableWidgetItem*> selected = m_table->selectedItems();
    if (selected.isEmpty())
        return;
    recall(selected.first()->row(), receiver);
}

void MemoryPanel::selectNext()
{
    const int rows = m_table->rowCount();
    if (rows == 0)
        return;
    const QList<QTableWidgetItem*> selected = m_table->selectedItems();
    if (selected.isEmpty()) {
        selectRow(0);
        return;
    }
    // Stops at the end without wrapping: in 5 rows, row 4 gives min(5, 4) = 4. The table allows
    // one selected row, so the first selected item tells which it is.
    selectRow(qMin(selected.first()->row() + 1, rows - 1));
}

void MemoryPanel::selectPrev()
{
    const int rows = m_table->rowCount();
    if (rows == 0)
        return;
    const QList<QTableWidgetItem*> selected = m_table->selectedItems();
    if (selected.isEmpty()) {
        selectRow(0);
        return;
    }
    selectRow(qMax(selected.first()->row() - 1, 0));
}

void MemoryPanel::selectFirst()
{
    if (m_table->rowCount() > 0)
        selectRow(0);
}

// Rows whose frequency cannot be read are left out, so an index in this list need not be a row
// number.
QList<Station> MemoryPanel::stations() const
{
    QList<Station> list;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        double hz = 0.0;
        if (m_table->item(row, 0) && frequencyOf(m_table->item(row, 0)->text(), &hz))
            list.append(Station{hz, m_table->item(row, 2) ? m_table->item(row, 2)->text() : QString()});
    }
    return list;
}

QList<MemoryPanel::Entry> MemoryPanel::entries() const
{
    QList<Entry> list;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        Entry entry;
        if (!m_table->item(row, 0) || !frequencyOf(m_table->item(row, 0)->text(), &entry.frequency))
            continue;
        entry.mode = modeFromString(m_table->item(row, 1) ? m_table->item(row, 1)->text() : QString());
        entry.comment = m_table->item(row, 2) ? m_table->item(row, 2)->text() : QString();
        list.append(entry);
    }
    return list;
}

void MemoryPanel::setReceivers(uint count)
{
    // Clearing drops the choice, and the first item added becomes current: after each call
    // receiver 0 is chosen.
    m_receivers->clear();
    // A count of 0 is treated as 1, so the box still gets an item; 3 gives "1", "2", "3" and shows
    // the box.
    const uint items = qMax(count, 1u);
    for (uint n = 0; n < items; ++n)
        m_receivers->addItem(QString::number(n + 1));
    const bool many = count > 1;
    m_receivers->setVisible(many);
    m_receiverLabel->setVisible(many);
}

void MemoryPanel::setNewEntryH(int h)
{
    m_newEntryH = h;
    m_newEntry->setFixedHeight(h);
}

void MemoryPanel::showNewEntryPanel()
{
    // Any height other than 0 means open or moving, and the click is then ignored.
    if (m_newEntry->height() != 0)
        return;
    // The property is found by its name at run time, so this text must equal the declared one; a
    // wrong name still compiles.
    auto* animation = new QPropertyAnimation(this, "getNewEntryH", this);
    animation->setStartValue(0);
    animation->setEndValue(StyleSheetControl::instance()->is4K() ? 210 : 140);
    animation->setDuration(300);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void MemoryPanel::hideNewEntryPanel()
{
    auto* animation = new QPropertyAnimation(this, "getNewEntryH", this);
    animation->setStartValue(StyleSheetControl::instance()->is4K() ? 210 : 140);
    animation->setEndValue(0);
    animation->setDuration(300);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void MemoryPanel::addNewEntryFromDialog()
{
    // Both fields are required. On success the form stays open and empty, ready for the next
    // entry.
    if (m_freqEdit->text().isEmpty() || m_newComment->text().isEmpty())
        return;
    bool ok = false;
    const double hz = m_freqEdit->text().toDouble(&ok);
    if (!ok)
        return;
    appendEntry(hz, modeFromString(m_modes->currentText()), m_newComment->text());
    m_freqEdit->clear();
    m_newComment->clear();
}

void MemoryPanel::cancelNewEntryDialog()
{
    m_freqEdit->clear();
    m_newComment->clear();
}

void MemoryPanel::setVfo(double hz)
{
    m_padMenu->hide();
    // Format 'f' with one decimal gives "7100000.0"; the default format would turn to "7.1e+06".
    m_freqEdit->setText(QString::number(hz, 'f', 1));
}

void MemoryPanel::setBigMode(bool on)
{
    if (on == m_bigMode)
        return;
    m_bigMode = on;
    if (on) {
        m_table->setStyleSheet(QStringLiteral(
            "QWidget { background-color: rgb(10, 10, 10); }"
            "QTableWidget { background-color: rgb(55, 55, 55); alternate-background-color: rgb(70, 70, 70);"
            " color: white; font: bold 18px \"Roboto\"; }"
            "QHeaderView::section { color: white; font: bold 18px \"Roboto\"; }"
            "QScrollBar:vertical { width: 30px; }"
            "QTableWidget::item:selected { background-color: white; color: black; }"
            "QTableWidget QLineEdit { background-color: white; color: black; }"
            "QTableCornerButton::section { border-image: url(://resource/MemoryPanel/corner2.png); }"));
    } else {
        // The cast fits because createWidgets gave the panel a QGridLayout. Adding the table to
        // its old cell brings it back if another layout took it meanwhile.
        auto* grid = static_cast<QGridLayout*>(layout());
        grid->addWidget(m_table, 2, 0, 1, 3);
        m_table->setStyleSheet(QString());
    }
}

// Changes each text and puts it back, as an equal text would cause no change signal in the model.
// Selection and order stay as they were.
void MemoryPanel::refreshComboBoxes()
{
    for (QComboBox* box : {m_receivers, m_modes}) {
        for (int k = 0; k < box->count(); ++k) {
            const QString text = box->itemText(k);
            box->setItemText(k, QStringLiteral("  "));
            box->setItemText(k, text);
        }
    }
}

bool MemoryPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true swallows the key. On the table ENTER is swallowed even with no current row;
    // in the comment field an ENTER with no text goes on to the base class.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (watched == m_table) {
            if (enter) {
                if (m_table->currentRow() >= 0)
                    onCellDoubleClicked(m_table->currentRow(), 0);
                return true;
            }
            if (key == Qt::Key_Delete) {
                removeCurrentItem();
                return true;
            }
        } else if (watched == m_comment && enter && !m_comment->text().isEmpty()) {
            appendEntry(chosenReceiver(), m_comment->text());
            m_comment->clear();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MemoryPanel::writeSettings(QSettings* settings)
{
    settings->beginGroup(QStringLiteral("MemoryPanel"));
    // The key's spelling is what readSettings looks for; a different one would no longer find the
    // states already stored.
    settings->setValue(QStringLiteral("TableSate"), m_table->horizontalHeader()->saveState());
    settings->endGroup();
}

void MemoryPanel::readSettings(QSettings* settings)
{
    settings->beginGroup(QStringLiteral("MemoryPanel"));
    const QByteArray state = settings->value(QStringLiteral("TableSate")).toByteArray();
    settings->endGroup();
    if (!state.isEmpty())
        m_table->horizontalHeader()->restoreState(state);
    // A state saved with narrower columns does not cut their texts.
    widenColumns(m_table);
}

// Sorts the stored groups in two: those that pass go to the returned list, the rest to unshown
// with their raw keys and values. With a null unshown the rest is dropped from the result. The
// file itself is not changed.
QList<MemoryPanel::Entry> MemoryPanel::readBase(QSettings& settings, QList<Unshown>* unshown)
{
    QList<Entry> list;
    const QStringList groups = settings.childGroups();
    for (const QString& group : groups) {
        settings.beginGroup(group);
        bool ok = false;
        // The -1 stands for a missing FREQ and fails the range test below, so an absent key is
        // refused like a bad one, while 0 is accepted.
        const double freq = settings.value(QStringLiteral("FREQ"), -1).toDouble(&ok);
        const QString modeText = settings.value(QStringLiteral("MODE")).toString();
        // kModeCount, one past the last valid number, marks a name not found. Case is ignored
        // here: "usb" gives 4 and is written as "USB" at the next save.
        quint32 mode = kModeCount;
        for (quint32 m = 0; m < kModeCount; ++m) {
            if (modeText.compare(QLatin1String(kModes[m]), Qt::CaseInsensitive) == 0)
                mode = m;
        }
        QString why;
        if (!ok || !std::isfinite(freq) || freq < 0.0 || freq > maxFrequency)
            why = tr("the frequency is no number from 0 to %1 Hz").arg(qint64(maxFrequency));
        else if (mode == kModeCount)
            why = tr("the mode is none of %1").arg(modulationsList().join(QStringLiteral(", ")));
        if (why.isEmpty()) {
            Entry entry;
            entry.frequency = freq;
            entry.mode = mode;
            entry.comment = settings.value(QStringLiteral("COMMENT"), QString()).toString();
            list.append(entry);
        } else if (unshown) {
            Unshown kept;
            // What QSettings cannot write again (an empty key) is no part
            // of a channel.
            for (const QString& key : settings.allKeys()) {
                if (!key.isEmpty() && !key.endsWith(QLatin1Char('/'))) {
                    kept.keys << key;
                    kept.values << settings.value(key);
                }
            }
            // One arg call with four texts fills the places in a single pass, so a %1 inside a
            // stored text is not taken for a place to fill.
            kept.why = QStringLiteral("[%1] %2 %3: %4")
                           .arg(group, settings.value(QStringLiteral("FREQ")).toString(), modeText, why);
            if (!kept.keys.isEmpty())
                unshown->append(kept);
        }
        settings.endGroup();
    }
    return list;
}

void MemoryPanel::restoreBase()
{
    // The rows are added to those in the table, so this is meant to run once, on an empty one;
    // only m_unshown is reset.
    m_unshown.clear();
    // Only a regular file is opened: a FIFO in its place would hold the
    // start, and it is not replaced at the close either.
    const QString odd = SafeSave::notRegular(basePath());
    if (!odd.isEmpty()) {
        qWarning("Memory channels not read: %s", qPrintable(odd));
        return;
    }
    QSettings settings(basePath(), QSettings::IniFormat);
    SafeSave::useFileEncoding(settings);
    appendEntries(readBase(settings, &m_unshown));
    for (const Unshown& kept : std::as_const(m_unshown))
        qWarning("Memory channel not shown, kept in %s as it is: %s", qPrintable(basePath()), qPrintable(kept.why));
}

QStringList MemoryPanel::unshown() const
{
    QStringList texts;
    for (const Unshown& kept : m_unshown)
        texts << kept.why;
    return texts;
}

// The hook is shared by all panels; null takes it off. writeBase calls it with the prepared file's
// path.
void MemoryPanel::setBeforeRenameHook(void (*hook)(const QString&))
{
    g_beforeRename = hook;
}

// The steps are: folder, a copy of what was damaged, the prepared new file, the hook, the rename.
// On a failure the result is false, and reason, if not null, tells why; on success reason is left
// untouched.
bool MemoryPanel::writeBase(const QString& path, const QList<Entry>& entries, QString* reason,
                            const QList<Unshown>& unshown)
{
    QString why;
    const QFileInfo target(path);
    if (!SafeSave::makeFolder(target.absolutePath())) {
        if (reason)
            *reason = tr("the folder %1 cannot be created").arg(target.absolutePath());
        return false;
    }
    // Three entries and two unshown groups are numbered 0 to 2 and 3 to 4. Unshown groups get new
    // numbers, so they cannot collide with a row's group.
    const auto fill = [&entries, &unshown](QSettings& settings) {
        for (int k = 0; k < entries.size(); ++k) {
            settings.beginGroup(QString::number(k));
            settings.setValue(QStringLiteral("FREQ"), entries.at(k).frequency);
            settings.setValue(QStringLiteral("MODE"), modeToString(entries.at(k).mode));
            settings.setValue(QStringLiteral("COMMENT"), entries.at(k).comment);
            settings.endGroup();
        }
        for (int k = 0; k < unshown.size(); ++k) {
            settings.beginGroup(QString::number(entries.size() + k));
            for (int i = 0; i < unshown.at(k).keys.size(); ++i)
                settings.setValue(unshown.at(k).keys.at(i), unshown.at(k).values.value(i));
            settings.endGroup();
        }
    };
    // What of the old file could not be read stays, beside it.
    SafeSave::keepDamaged(target.absoluteFilePath());
    // The new file is checked and on the disk before it takes the old one's
    // name; the old file stays whole until then.
    QString prepared, step;
    QByteArray bytes;
    bool written = SafeSave::prepareSettings(target.absoluteFilePath(), QByteArray(), fill, &prepared, &bytes, &step, &why, true);
    if (written && g_beforeRename)
        g_beforeRename(prepared);
    // A failed rename leaves the prepared file behind, so it is removed before the failure is
    // reported.
    if (written && !SafeSave::renameOver(prepared, target.absoluteFilePath(), &why)) {
        QFile::remove(prepared);
        written = false;
    }
    if (!written) {
        qWarning("Memory channels not saved to %s: %s", qPrintable(path), qPrintable(why));
        if (reason)
            *reason = why;
    }
    return written;
}

// Writes the rows in the order the table shows them, so the group numbers follow the current
// sorting. Rows with an unreadable frequency are left out.
bool MemoryPanel::saveBase(QString* reason)
{
    QList<Entry> list;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        Entry entry;
        if (!m_table->item(row, 0) || !frequencyOf(m_table->item(row, 0)->text(), &entry.frequency))
            continue;
        // The mode is written as the table shows it.
        entry.mode = modeFromString(m_table->item(row, 1)->text());
        entry.comment = m_table->item(row, 2) ? m_table->item(row, 2)->text() : QString();
        list.append(entry);
    }
    // m_unshown goes along so that channels refused at the load are still in the new file.
    return writeBase(basePath(), list, reason, m_unshown);
}
