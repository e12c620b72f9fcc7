/*
 * Slider moves, resets, presets and stored settings all end in updateRxEq, which refreshes the
 * value labels and emits the 18 levels together. m_presets and the entries of the preset box run
 * in parallel, with the custom preset at index 0 in both, so the two must change together.
 * Selecting an entry runs through setRxPreset and setAllBands, while other level changes run
 * through updateCustomPreset, which copies the sliders into entry 0. Connections are cut around
 * changes made by code so that these two paths do not set each other off.
 */
#include "Equalizer.h"

#include "CheckedConnect.h"
#include "ui_Equalizer.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QSettings>
#include <QTimer>

#include <limits>

namespace {
const QString customName = QStringLiteral("Custom");
const QString group = QStringLiteral("RxEqPresets");
const QString presetPrefix = QStringLiteral("preset");
} // namespace

// The pictures live in a static library: register them before first use.
static void initEqualizerPictures()
{
    // The macro declares a function of its own and cannot be used inside a namespace, so this
    // helper stands outside the unnamed one.
    Q_INIT_RESOURCE(equalizer);
}

Equalizer::Equalizer(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::Equalizer)
{
    initEqualizerPictures();
    setObjectName(QStringLiteral("DialogEqualizer"));
    ui->setupUi(this);
    // Entry 0 must exist before a slider can signal, because updateCustomPreset writes
    // m_presets[0] without checking.
    m_presets.append(Preset{customName, QVector<int>(bandCount, 0)});
    ui->cbRxEqProfile->clear();
    ui->cbRxEqProfile->addItem(customName);
    ui->cbRxEqProfile->setCurrentIndex(0);

    // The position in this list is the band index everywhere: in the label array of updateRxEq, in
    // the emitted levels and in the stored keys Level0 to Level17. Reordering it would move saved
    // levels to other bands.
    m_bands = {ui->slRx31Hz,  ui->slRx63Hz,   ui->slRx87Hz,   ui->slRx125Hz,  ui->slRx175Hz,  ui->slRx250Hz,
               ui->slRx350Hz, ui->slRx500Hz,  ui->slRx700Hz,  ui->slRx1kHz,   ui->slRx1_4kHz, ui->slRxk2kHz,
               ui->slRx2_8kHz, ui->slRx4kHz,  ui->slRx5_6kHz, ui->slRx8kHz,   ui->slRx11_2kHz, ui->slRx16kHz};
    connectSliders();
    CHECKED_CONNECT(ui->chbRxEnable, &QCheckBox::toggled, this, &Equalizer::changedEnableRxEq);
    CHECKED_CONNECT(ui->pbEqRxReset, &QPushButton::clicked, this, &Equalizer::resetRx);
    for (QSlider* slider : qAsConst(m_bands))
        slider->installEventFilter(this);
    CHECKED_CONNECT(ui->pbRxEqRemove, &QPushButton::clicked, this, &Equalizer::removeRxPreset);
    // Connected after entry 0 was added and selected, so filling the box does not run setRxPreset.
    CHECKED_CONNECT(ui->cbRxEqProfile, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                    &Equalizer::setRxPreset);
}

Equalizer::~Equalizer() { delete ui; }

void Equalizer::connectSliders()
{
    for (QSlider* slider : qAsConst(m_bands))
        CHECKED_CONNECT(slider, &QSlider::valueChanged, this, &Equalizer::updateRxEq);
}

void Equalizer::disconnectSliders()
{
    for (QSlider* slider : qAsConst(m_bands))
        disconnect(slider, &QSlider::valueChanged, this, &Equalizer::updateRxEq);
}

QVector<int> Equalizer::currentLevels() const
{
    QVector<int> levels;
    levels.reserve(bandCount);
    for (QSlider* slider : m_bands)
        levels.append(slider->value());
    return levels;
}

void Equalizer::setAllBands(const QVector<int>& levels)
{
    // With the sliders connected, each setValue would announce a half-applied set and, with the
    // slider as sender, switch the box back to the custom preset. Cut off, the whole set is
    // announced once by the call at the end. A list shorter than 18 leaves the remaining bands as
    // they are.
    disconnectSliders();
    for (int i = 0; i < bandCount && i < levels.size(); ++i)
        m_bands[i]->setValue(levels[i]);
    connectSliders();
    updateRxEq(0);
}

bool Equalizer::isRxEqEnable() const { return ui->chbRxEnable->isChecked(); }

QList<int> Equalizer::rxEqValue() const
{
    const QVector<int> levels = currentLevels();
    return QList<int>(levels.begin(), levels.end());
}

void Equalizer::emitState() { updateRxEq(0); }

void Equalizer::setRxEqEnable(bool value) { ui->chbRxEnable->setChecked(value); }

void Equalizer::setRxEqValue(QList<int>& list)
{
    if (list.size() != bandCount)
        return;
    // The sliders are set first because updateCustomPreset reads the levels back from them.
    setAllBands(QVector<int>(list.begin(), list.end()));
    updateCustomPreset();
}

void Equalizer::setRxLevel(unsigned int index, int value)
{
    if (index < unsigned(bandCount))
        m_bands[int(index)]->setValue(value);
    updateCustomPreset();
    // The slider signals only when its value changes; this call announces the levels in the other
    // cases too, even for an index out of range.
    updateRxEq(0);
}

int Equalizer::rxLevel(int index)
{
    if (index < 0 || index >= bandCount)
        return 0;
    return m_bands[index]->value();
}

void Equalizer::set4K(bool)
{
    for (int i = 0; i < ui->tbEqualizer->count(); ++i) {
        const QString caption = ui->tbEqualizer->tabText(i);
        ui->tbEqualizer->setTabText(i, QString());
        ui->tbEqualizer->setTabText(i, caption);
    }
}

void Equalizer::updateRxEq(int)
{
    // Only a slider as sender means a level was changed by hand. When setRxPreset leads here the
    // sender is the preset box, and with no sender the cast gives null, which is not in m_bands;
    // the custom preset then stays untouched.
    if (m_bands.contains(qobject_cast<QSlider*>(sender())))
        updateCustomPreset();
    const QVector<int> levels = currentLevels();
    QLabel* labels[bandCount] = {
        ui->lbRxValue31,   ui->lbRxValue63,  ui->lbRxValue87,   ui->lbRxValue125, ui->lbRxValue175,
        ui->lbRxValue250,  ui->lbRxValue350, ui->lbRxValue500,  ui->lbRxValue700, ui->lbRxValue1k,
        ui->lbRxValue1_4k, ui->lbRxValue2k,  ui->lbRxValue2_8k, ui->lbRxValue4k,  ui->lbRxValue5_6k,
        ui->lbRxValue8k,   ui->lbRxValue11_2k, ui->lbRxValue16k};
    for (int i = 0; i < bandCount; ++i)
        labels[i]->setText(QString::number(levels[i]));
    emit changedValueRxEq(QList<int>(levels.begin(), levels.end()));
}

void Equalizer::resetRx()
{
    setAllBands(QVector<int>(bandCount, 0));
    updateCustomPreset();
}

void Equalizer::updateCustomPreset()
{
    // Still connected, moving the box to entry 0 would run setRxPreset, which would load the old
    // custom levels over the ones about to be saved.
    disconnect(ui->cbRxEqProfile, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
               &Equalizer::setRxPreset);
    ui->cbRxEqProfile->setCurrentIndex(0);
    CHECKED_CONNECT(ui->cbRxEqProfile, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                    &Equalizer::setRxPreset);
    m_presets[0] = Preset{ui->cbRxEqProfile->itemText(0), currentLevels()};
}

void Equalizer::setRxPreset(int index)
{
    const QString text = ui->cbRxEqProfile->itemText(index);
    bool found = false;
    for (const Preset& preset : qAsConst(m_presets)) {
        if (preset.name == text) {
            found = true;
            break;
        }
    }
    // An entry whose text has no preset yet gets one with the levels now on the sliders; nothing
    // needs announcing, since no level changes.
    if (!found) {
        m_presets.append(Preset{text, currentLevels()});
        return;
    }
    if (index >= 0 && index < m_presets.size())
        setAllBands(m_presets.at(index).levels);
}

void Equalizer::updateStates() { setRxPreset(ui->cbRxEqProfile->currentIndex()); }

void Equalizer::removeRxPreset()
{
    const int current = ui->cbRxEqProfile->currentIndex();
    // Entry 0, the custom preset, cannot be removed.
    if (current <= 0 || ui->cbRxEqProfile->count() <= 1)
        return;
    // The preset goes before its entry: removeItem can change the current index and so run
    // setRxPreset, which needs both lists to match by then.
    if (current < m_presets.size())
        m_presets.removeAt(current);
    ui->cbRxEqProfile->removeItem(current);
    ui->cbRxEqProfile->setCurrentIndex(0);
}

bool Equalizer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* slider = qobject_cast<QSlider*>(watched);
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The band resets on release, and only inside the slider, so dragging the pointer off it
        // first cancels the reset. The event still reaches the base class.
        if (slider && m_bands.contains(slider) && mouse->button() == Qt::RightButton
            && slider->rect().contains(mouse->pos()))
            slider->setValue(0);
    }
    return QDialog::eventFilter(watched, event);
}

void Equalizer::closeEvent(QCloseEvent* event)
{
    emit sClose(false);
    QDialog::closeEvent(event);
}

void Equalizer::writeSettings(QSettings* settings)
{
    // Presets removed since the last save leave no groups behind.
    settings->remove(group);
    settings->beginGroup(group);
    settings->setValue(QStringLiteral("Presets"), m_presets.size());
    settings->setValue(QStringLiteral("CurrentPresets"), ui->cbRxEqProfile->currentIndex());
    for (int i = 0; i < m_presets.size(); ++i) {
        settings->beginGroup(presetPrefix + QString::number(i));
        // The name is stored as bytes in the local 8-bit encoding; readStoredPresets decodes it
        // the same way, so both must change together.
        settings->setValue(QStringLiteral("Name"), m_presets[i].name.toLocal8Bit());
        for (int j = 0; j < bandCount; ++j)
            settings->setValue(QStringLiteral("Level") + QString::number(j), m_presets[i].levels.value(j));
        settings->endGroup();
    }
    settings->endGroup();
}

namespace {
// A stored non-negative integer; anything else gives 0.
int storedCount(const QVariant& value)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    return ok && n > 0 ? n : 0;
}
} // namespace

Equalizer::StoredPresets Equalizer::readStoredPresets(QSettings* settings)
{
    StoredPresets stored;
    settings->beginGroup(group);
    int count = storedCount(settings->value(QStringLiteral("Presets")));
    // A damaged count cannot run past the preset groups the file holds
    // (groups at or past the count are never read, so they do not count:
    // one numbered as high as an int goes cannot overflow the bound), nor
    // past maxStoredPresets, more than anybody keeps: a damaged file that
    // numbers a group in the millions would otherwise make that many presets.
    constexpr int maxStoredPresets = 1024;
    count = qMin(count, maxStoredPresets);
    // Example: with a count of 5 and the groups preset0, preset1 and preset7, group 7 is not below
    // 5, highest becomes 1 and two presets are read. With no usable group it stays -1 and the
    // count becomes 0.
    int highest = -1;
    const QStringList groups = settings->childGroups();
    for (const QString& name : groups) {
        if (!name.startsWith(presetPrefix))
            continue;
        bool ok = false;
        const int i = name.midRef(presetPrefix.size()).toInt(&ok);
        // Comparing the number's text with the name accepts only the spelling writeSettings
        // produces, so "preset01" does not pass for preset1.
        if (ok && i >= 0 && i < count && QString::number(i) == name.mid(presetPrefix.size()))
            highest = qMax(highest, i);
    }
    count = highest + 1;

    for (int i = 0; i < count; ++i) {
        settings->beginGroup(presetPrefix + QString::number(i));
        const QByteArray raw = settings->value(QStringLiteral("Name")).toByteArray();
        const QString name = raw.isEmpty() ? QString() : QString::fromLocal8Bit(raw.constData());
        QVector<int> levels(bandCount, 0);
        for (int j = 0; j < bandCount; ++j) {
            bool ok = false;
            const int level = settings->value(QStringLiteral("Level") + QString::number(j), 0).toInt(&ok);
            // A level out of range becomes 0 and is not clamped: 20 reads as 0, not 15.
            levels[j] = ok && level >= -15 && level <= 15 ? level : 0;
        }
        settings->endGroup();
        if (i == 0)
            stored.customLevels = levels;
        else
            stored.named.append(Preset{name, levels});
    }
    bool ok = false;
    const int current = settings->value(QStringLiteral("CurrentPresets")).toInt(&ok);
    stored.current = ok && current >= 0 ? current : -1;
    settings->endGroup();
    return stored;
}

void Equalizer::readSettings(QSettings* settings)
{
    const StoredPresets stored = readStoredPresets(settings);
    // The custom preset keeps its name "Custom" whatever was stored.
    if (!stored.customLevels.isEmpty())
        m_presets[0].levels = stored.customLevels;
    for (const Preset& preset : stored.named) {
        // A name the list already holds takes the stored levels instead of
        // a second entry (reading twice must not list a preset twice).
        int existing = -1;
        for (int k = 0; k < m_presets.size(); ++k) {
            if (m_presets[k].name == preset.name) {
                existing = k;
                break;
            }
        }
        // A named preset stored as "Custom" is skipped, so it cannot overwrite the custom levels
        // set above.
        if (existing == 0)
            continue;
        if (existing > 0) {
            m_presets[existing].levels = preset.levels;
            continue;
        }
        m_presets.append(preset);
        ui->cbRxEqProfile->addItem(preset.name);
    }
    // With three entries a stored 2 is kept, while 3 or -1 selects entry 0.
    const int current = stored.current < ui->cbRxEqProfile->count() ? qMax(stored.current, 0) : 0;
    ui->cbRxEqProfile->setCurrentIndex(current);
    // The box signals nothing when its index stays the same, so this call applies the selected
    // preset in that case as well. The timer is tied to this object and does not fire after its
    // destruction.
    QTimer::singleShot(300, this, &Equalizer::updateStates);
}
