/*
 * Shows a frequency as nine painted digits that the mouse can step, with a quick memory of earlier
 * tunings. A ScaleItem merely signals a step; Scale finds the digit's place from the sender, adds
 * that power of ten and has setNumber() spread the sum over the digits again. setNumber() also
 * restarts a timer, and once the number has rested for two seconds the panorama's tuning becomes
 * the newest memory entry. m_memory and m_actions run in parallel, newest first, so one index must
 * fit both.
 */
#include "Scale.h"
#include "DecimalPower.h"

#include "CheckedConnect.h"
#include "FontManager.h"
#include "Panorama.h"

#include <QAction>
#include <QLocale>
#include <QActionGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

namespace {
const QString DigitFamily = QStringLiteral("DS-Digital");

} // namespace

ScaleItem::ScaleItem(MODE mode, QWidget* parent) : QWidget(parent), m_mode(mode), m_fade(new QTimer(this))
{
    m_font = font();
    m_font.setFamily(DigitFamily);
    m_font.setPointSize(100);
    m_font.setStyleStrategy(QFont::PreferQuality);
    m_fade->setInterval(20);
    CHECKED_CONNECT(m_fade, &QTimer::timeout, this, &ScaleItem::colorUpdate);
}

void ScaleItem::setFontSize(int px)
{
    m_font.setPixelSize(px);
    const QFontMetrics metrics(m_font);
    // Digits get the width of a zero whatever they show, so the row does not shift while tuning.
    int width = metrics.horizontalAdvance(m_mode == Digit ? QStringLiteral("0") : QStringLiteral("."));
    // The digits' face gives its point no advance: the point's own ink.
    if (m_mode == Point)
        width = qMax(width, metrics.boundingRect(QLatin1Char('.')).width() + 2);
    setFixedWidth(width);
    update();
}

void ScaleItem::setLock(bool state)
{
    m_lock = state;
    update();
}

void ScaleItem::setUse(bool state)
{
    m_use = state;
    update();
}

void ScaleItem::setNumber(int value)
{
    m_number = value;
    update();
}

void ScaleItem::setBottomMargin(int px)
{
    m_bottomMargin = px;
    update();
}

int ScaleItem::Number() const
{
    return m_number;
}

// One tick of the hover fade, up to 255 or down to 180. The limits 246 and 189 catch the step that
// would overshoot: from 180, seven ticks reach 250 and the eighth sets 255 and stops the timer,
// about 160 ms in all.
void ScaleItem::colorUpdate()
{
    if (m_hover) {
        if (m_alpha >= 246) {
            m_alpha = 255;
            m_fade->stop();
        } else {
            m_alpha += 10;
        }
    } else {
        if (m_alpha <= 189) {
            m_alpha = 180;
            m_fade->stop();
        } else {
            m_alpha -= 10;
        }
    }
    m_color.setAlpha(m_alpha);
    update();
}

// Builds the glyph outline in the item's coordinates. Painting and inkRect() both use it, so the
// measured ink is what appears on screen.
QPainterPath ScaleItem::digitPath() const
{
    QFont font = m_font;
    font.setStyleStrategy(QFont::PreferQuality);
    QPainterPath path;
    const int baseline = height() - m_bottomMargin;
    if (m_mode == Point) {
        path.addText(0, baseline, font, QStringLiteral("."));
        // Centred in the item (the face may draw it left of its origin).
        const QRectF ink = path.boundingRect();
        path.translate((width() - ink.width()) / 2 - ink.left(), 0);
        return path;
    }
    // The digits stand on the baseline: a font taller than the room above
    // it is made as small as fits ("Display 4K" sizes in a lower row).
    const int ink = QFontMetrics(font).tightBoundingRect(QStringLiteral("0")).height();
    // With 30 pixels above the baseline and ink 40 high, a 60 pixel font becomes 60 * 30 / 40 =
    // 45. pixelSize() is -1 while the font is set in points, as in the constructor, and then
    // nothing is scaled.
    if (baseline > 0 && ink > baseline && font.pixelSize() > 0)
        font.setPixelSize(qMax(1, font.pixelSize() * baseline / ink));
    const QString text = QString::number(m_number);
    const QFontMetrics metrics(font);
    // Right-aligned, so a text wider than the item runs out on the left.
    int x = width() - metrics.horizontalAdvance(text);
    if (m_number == 1)
        x += 2;
    path.addText(x, baseline, font, text);
    return path;
}

QRectF ScaleItem::inkRect() const
{
    return digitPath().boundingRect();
}

void ScaleItem::paintEvent(QPaintEvent*)
{
    const QPainterPath path = digitPath();
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    // Digits not in use, such as leading zeros, are painted as a faint white and ignore the hover
    // colour.
    painter.fillPath(path, m_use ? m_color : QColor(255, 255, 255, 60));
}

void ScaleItem::mousePressEvent(QMouseEvent* event)
{
    if (m_lock)
        return;
    // With several buttons held, left wins over right and right over middle.
    const Qt::MouseButtons buttons = event->buttons() | event->button();
    if (buttons & Qt::LeftButton)
        emit changedNumber(+1);
    else if (buttons & Qt::RightButton)
        emit changedNumber(-1);
    else if (buttons & Qt::MiddleButton)
        emit emptyLowNumber();
    update();
}

void ScaleItem::wheelEvent(QWheelEvent* event)
{
    if (m_mode == Point || m_lock)
        return;
    emit changedNumber(event->angleDelta().y() > 0 ? +1 : -1);
}

void ScaleItem::enterEvent(QEvent*)
{
    if (m_mode != Digit || m_lock)
        return;
    m_hover = true;
    // A fade already running just turns round, since colorUpdate() reads m_hover on each tick.
    if (!m_fade->isActive())
        m_fade->start();
    update();
}

void ScaleItem::leaveEvent(QEvent*)
{
    // The lock is not checked here, so a digit locked under the pointer still fades back when the
    // pointer leaves.
    if (m_mode != Digit)
        return;
    m_hover = false;
    if (!m_fade->isActive())
        m_fade->start();
    update();
}

Scale::Scale(bool, QWidget* parent) : QWidget(parent)
{
    init();
    // Also starts the record timer; if no panorama is set when it runs out, nothing is recorded.
    setNumber(0);
}

Scale::~Scale()
{
    // The menu has no parent, so it is deleted by hand.
    delete m_menu;
}

void Scale::init()
{
    m_font = font();
    m_font.setFamily(DigitFamily);
    m_font.setPixelSize(37);
    // The index is the power of ten: m_digits[0] shows the units, m_digits[8] the hundreds of
    // millions. updateNumber(), emptyLowNumber() and getNumber() rely on this.
    for (int k = 0; k < 9; ++k) {
        auto* item = new ScaleItem(ScaleItem::Digit, this);
        CHECKED_CONNECT(item, &ScaleItem::changedNumber, this, &Scale::updateNumber);
        CHECKED_CONNECT(item, &ScaleItem::emptyLowNumber, this, &Scale::emptyLowNumber);
        m_digits << item;
    }
    for (int k = 0; k < 2; ++k)
        m_points << new ScaleItem(ScaleItem::Point, this);
    setFontSize(37);

    const char* names[] = {"ButtonQuickMemPrev", "ButtonQuickMemSw", "ButtonQuickMemNext"};
    const QString tips[] = {tr("Move to previous station."), tr("Quick memory list."), tr("Move to next station.")};
    m_quickMem = new QWidget(this);
    m_quickMem->setObjectName(QStringLiteral("WidgetQuickMem"));
    auto* row = new QHBoxLayout(m_quickMem);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(1);
    for (int i = 0; i < 3; ++i) {
        auto* button = new QPushButton(m_quickMem);
        button->setObjectName(QLatin1String(names[i]));
        button->setToolTip(tips[i]);
        row->addWidget(button);
        m_buttons << button;
    }

    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(0);
    m_grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0, 2, 1);
    // Placed from the highest digit down. The last three sit in the lower row in a smaller font,
    // which leaves the space above them for the quick memory buttons.
    m_grid->addWidget(m_digits[8], 0, 2, 2, 1);
    m_grid->addWidget(m_digits[7], 0, 3, 2, 1);
    m_grid->addWidget(m_digits[6], 0, 4, 2, 1);
    m_grid->addWidget(m_points[1], 0, 5, 2, 1);
    m_grid->addWidget(m_digits[5], 0, 6, 2, 1);
    m_grid->addWidget(m_digits[4], 0, 7, 2, 1);
    m_grid->addWidget(m_digits[3], 0, 8, 2, 1);
    m_grid->addWidget(m_points[0], 1, 9, 1, 1);
    m_grid->addWidget(m_digits[2], 1, 10, 1, 1);
    m_grid->addWidget(m_digits[1], 1, 11, 1, 1);
    m_grid->addWidget(m_digits[0], 1, 12, 1, 1);
    m_grid->addWidget(m_quickMem, 0, 9, 1, 6);
    m_grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 15, 1, 1);
    m_grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 15, 2, 1);

    m_menu = new QMenu();
    m_buttons[1]->setMenu(m_menu);
    m_menu->setFont(FontManager::instance()->getWindowFont(m_menu->font()));
    m_group = new QActionGroup(this);
    m_group->setExclusive(true);
    // triggered comes from a user's choice and not from setChecked(), so ticking an entry in code
    // does not restore it a second time.
    CHECKED_CONNECT(m_group, &QActionGroup::triggered, this, &Scale::changedCurrentMem);

    m_record = new QTimer(this);
    m_record->setInterval(2000);
    CHECKED_CONNECT(m_record, &QTimer::timeout, this, &Scale::addFreqToMenu);
    CHECKED_CONNECT(m_buttons[0], &QPushButton::clicked, this, &Scale::quickMemPrev);
    CHECKED_CONNECT(m_buttons[2], &QPushButton::clicked, this, &Scale::quickMemNext);
}

void Scale::setFreq(double hz)
{
    // Bounded before the cast: a value beyond the range (or no number at
    // all) has no integer.
    if (std::isnan(hz))
        return;
    qint64 n = hz >= double(m_max) ? m_max : hz <= double(m_min) ? m_min : static_cast<qint64>(hz);
    // Limits that crossed each other: the least one wins, as it always did.
    n = qMax(qMin(n, m_max), m_min);
    setNumber(n);
    // Only changedFreq2 is sent here; changedFreq is kept for changes made on the digits. It goes
    // out even if the number is the same as before.
    emit changedFreq2(static_cast<double>(n));
}

double Scale::getFreq() const
{
    return static_cast<double>(m_number);
}

void Scale::setFreqMin(double hz)
{
    // The number shown is not adjusted to a new limit; the limit counts from the next setFreq() or
    // digit step.
    m_min = static_cast<qint64>(hz);
}

void Scale::setFreqMax(double hz)
{
    m_max = static_cast<qint64>(hz);
}

// Takes the value as it is: keeping to the limits is up to the caller.
void Scale::setNumber(qint64 value)
{
    m_number = value;
    // The top digit keeps the whole rest instead of one decimal place: 1234567890 gives 12 here,
    // and getNumber() still adds up to the full value.
    m_digitValues[8] = value / 100000000;
    for (int k = 0; k < 8; ++k)
        m_digitValues[k] = (value / power10(k)) % 10;
    // Lights everything from the first non-zero digit down: for 7100000 the top two zeros stay
    // faint and the later ones are lit. For 0 the whole row is faint.
    bool lit = false;
    for (int k = 8; k >= 0; --k) {
        m_digits[k]->setNumber(static_cast<int>(m_digitValues[k]));
        lit = lit || m_digitValues[k] != 0;
        m_digits[k]->setUse(lit);
    }
    // Only the shown digit is cleared. For 7100005 getFreq() still returns 7100005, while
    // getNumber() returns 7100000.
    if (!m_dec)
        m_digits[0]->setNumber(0);
    // start() begins the interval anew, so frequencies passed over while tuning are not recorded.
    m_record->start();
}

// Adds up what the digits show, which can differ from m_number in the units.
qint64 Scale::getNumber() const
{
    qint64 sum = 0;
    for (int k = 0; k < 9; ++k)
        sum += static_cast<qint64>(m_digits[k]->Number()) * power10(k);
    return sum;
}

void Scale::setFontSize(int px, bool, bool)
{
    m_font.setPixelSize(px);
    // Truncated: 37 gives 24.
    const int small = static_cast<int>(px * 0.67);
    for (int k = 0; k < 9; ++k)
        m_digits[k]->setFontSize(k < 3 ? small : px);
    for (ScaleItem* point : m_points)
        point->setFontSize(small);
}

void Scale::setLock(bool state)
{
    // Blocks the mouse on the digits; setFreq() still works.
    m_locked = state;
    for (ScaleItem* digit : m_digits)
        digit->setLock(state);
}

void Scale::setBottomMargin(int px)
{
    for (ScaleItem* item : m_digits)
        item->setBottomMargin(px);
    for (ScaleItem* item : m_points)
        item->setBottomMargin(px);
}

void Scale::setVisibleQuickMenu(bool state)
{
    m_quickMem->setVisible(state);
}

void Scale::setPanorama(Panorama* panorama)
{
    // Without a panorama the quick memory neither records nor restores.
    m_panorama = panorama;
}

void Scale::setEnableDec(bool state)
{
    m_dec = state;
    m_digits[0]->setVisible(state);
    m_points[0]->setVisible(state);
    m_digits[0]->setNumber(0);
}

void Scale::setEnableTZ5(bool state)
{
    m_tz5 = state;
    // The hidden digit keeps its value and still counts in getNumber().
    m_digits[8]->setVisible(!state);
}

void Scale::retranslate()
{
    m_buttons[0]->setToolTip(tr("Quick Memory. Go back to previous frequency"));
    m_buttons[1]->setToolTip(tr("Quick Memory. Last 16 frequencies"));
    m_buttons[2]->setToolTip(tr("Quick Memory. Go to next frequency"));
}

void Scale::updateNumber(int step)
{
    // Works only as a slot of a digit: with another sender, or none, the index is -1 and nothing
    // happens.
    const int k = m_digits.indexOf(qobject_cast<ScaleItem*>(sender()));
    if (k < 0)
        return;
    // Stepping the sum instead of the digit carries over: +1 on the thousands of 7099000 gives
    // 7100000. A step beyond a limit is dropped whole, not cut to the limit.
    const qint64 v = getNumber() + power10(k) * step;
    if (v < m_min || v > m_max)
        return;
    setNumber(v);
    emit changedFreq(static_cast<double>(v));
    emit changedFreq2(static_cast<double>(v));
}

void Scale::emptyLowNumber()
{
    const int k = m_digits.indexOf(qobject_cast<ScaleItem*>(sender()));
    if (k < 0)
        return;
    // Clears the places below the clicked digit and keeps that digit: on the thousands, 7123456
    // becomes 7123000. setNumber() then takes over the sum read back from the digits.
    for (int i = 0; i < k; ++i)
        m_digits[i]->setNumber(0);
    const qint64 v = getNumber();
    setNumber(v);
    emit changedFreq(static_cast<double>(v));
    emit changedFreq2(static_cast<double>(v));
}

// Index of the ticked entry in both lists, or -1 before the first one is recorded.
int Scale::checkedPosition() const
{
    for (int i = 0; i < m_actions.size(); ++i)
        if (m_actions[i]->isChecked())
            return i;
    return -1;
}

void Scale::addFreqToMenu()
{
    // Makes the repeating timer fire once per change of number.
    m_record->stop();
    if (!m_panorama)
        return;
    const double c = m_panorama->centerFreq();
    const double f = m_panorama->filterAFreq();
    if (!m_memory.isEmpty()) {
        // Neither the newest entry nor the ticked one is recorded again. The second check keeps
        // stepping through the memory from adding the restored tuning as a new entry.
        if (m_memory.first().center == c && m_memory.first().filterA == f)
            return;
        const int checked = checkedPosition();
        if (checked >= 0 && m_memory[checked].center == c && m_memory[checked].filterA == f)
            return;
    }
    // Makes room first, so the lists hold at most 17 entries. The last ones are the oldest and
    // must leave both lists together.
    if (m_memory.size() >= 17) {
        m_memory.removeLast();
        QAction* oldest = m_actions.takeLast();
        m_group->removeAction(oldest);
        m_menu->removeAction(oldest);
        delete oldest;
    }
    const qint64 n = getNumber();
    // The panorama's number form, whatever the locale.
    QLocale grouping = QLocale::c();
    // The C locale leaves out group separators by default; clearing the options brings them back,
    // as in "7,100,000.0 Hz".
    grouping.setNumberOptions(QLocale::DefaultNumberOptions);
    auto* action = new QAction(grouping.toString(n) + QStringLiteral(".0 Hz"), this);
    action->setCheckable(true);
    m_memory.prepend(MemItem{c, f, m_panorama->sampleRate(), QTime::currentTime()});
    m_actions.prepend(action);
    m_group->addAction(action);
    // The exclusive group unticks the previous entry, so quickMemPrev() now starts from this one.
    action->setChecked(true);
    // Refilled to put the new entry on top. The actions belong to this Scale, so clear() takes
    // them out without deleting them.
    m_menu->clear();
    m_menu->addActions(m_actions);
}

void Scale::restore(const MemItem& item)
{
    if (!m_panorama)
        return;
    // At a lower sample rate than the stored one the filter offset may lie outside the visible
    // span. The centre then moves onto the tuned frequency: centre 7100000 with offset 30000
    // becomes centre 7130000 with offset 0.
    if (m_panorama->sampleRate() >= item.sampleRate) {
        m_panorama->setCenterFreq(item.center, false);
        m_panorama->setFilterAFreq(item.filterA, false);
    } else {
        m_panorama->setCenterFreq(item.center + item.filterA, false);
        m_panorama->setFilterAFreq(0.0, false);
    }
}

void Scale::changedCurrentMem(QAction* action)
{
    // The position is looked up on each call because entries move down as new ones are put in
    // front.
    const int k = m_actions.indexOf(action);
    if (!m_panorama || k < 0)
        return;
    restore(m_memory[k]);
}

void Scale::quickMemPrev()
{
    const int k = checkedPosition();
    // Previous means older, a higher index. At the oldest entry, or with none ticked, nothing
    // happens.
    if (k < 0 || k >= m_actions.size() - 1)
        return;
    m_actions[k + 1]->setChecked(true);
    restore(m_memory[k + 1]);
}

void Scale::quickMemNext()
{
    const int k = checkedPosition();
    // Covers both the newest entry and no ticked one; the steps do not wrap round.
    if (k <= 0)
        return;
    m_actions[k - 1]->setChecked(true);
    restore(m_memory[k - 1]);
}
