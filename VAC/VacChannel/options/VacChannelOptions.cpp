/*
 * Builds the settings page of one cable channel and holds the choices made there. The two device
 * lists run parallel to their combo boxes, with the TX box shifted by one for its Unused entry,
 * and a changed device, buffer or rate goes out as deviceChanged. restoreState() keeps the name of
 * a stored device that is not listed; while that name is set, the matching current device is null,
 * until reloadDevices() finds it. The info label gives a problem text precedence over the stream
 * details.
 */
#include "VacChannelOptions.h"

#include "ListItemAt.h"

#include "AudioDeviceInfo.h"
#include "Bridge.h"
#include "RenderArea.h"
#include "SonovexControlAbstract.h"
#include "SonovexManagerAbstract.h"

#include <QEvent>
#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// Indexed by the position in the sample rate box, so order and count must match rateTexts in
// retranslateUi() and the limit in sampleRate(). Index 4, for example, is 44100.
const unsigned rates[] = {8000, 12000, 22050, 24000, 44100, 48000};

QLabel* rightLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QComboBox* vacDeviceBox(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setMaximumWidth(430);
    box->setMaxVisibleItems(30);
    return box;
}

// Starts with the failure picture because no stream is open when the page is built; onOpen() and
// onClose() change it later. The picture is scaled to the fixed 20 x 20 size.
QLabel* statusIcon(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFixedSize(20, 20);
    label->setScaledContents(true);
    label->setPixmap(QPixmap(QStringLiteral(":/resource/SoundCard/open_failure.png")));
    return label;
}

QSpinBox* gainBox(QWidget* parent, const char* name)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // restoreState() checks stored gains against the same -40 to 40, so the two places must change
    // together.
    box->setRange(-40, 40);
    box->setSuffix(QStringLiteral(" dB"));
    box->setValue(0);
    return box;
}

// An integer setting in [low, high], else `fallback`.
int readInt(QSettings& settings, const QString& key, int current, int low, int high, int fallback)
{
    // An absent key yields `current`, so the page keeps what it shows. Only a stored value that is
    // no number or out of range gives the fallback: with limits 0 to 3 and fallback 2, a stored 7
    // becomes 2.
    const QVariant value = settings.value(key, current);
    bool ok = false;
    const int v = value.toInt(&ok);
    if (!ok || v < low || v > high)
        return fallback;
    return v;
}

} // namespace

// Puts everything on one grid: labels in columns 0 and 1, inputs from column 2, status icons in
// column 4. Items must exist before retranslateUi() runs at the end, since it sets their texts by
// index.
void Ui_VacChannelOptions::setupUi(QWidget* form)
{
    form->setObjectName(QStringLiteral("VacChannelOptions"));
    form->resize(487, 402);
    horizontalLayout = new QHBoxLayout(form);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    groupBox = new QGroupBox(form);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    gridLayout = new QGridLayout(groupBox);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(5, 30, 5, 5);

    chbEnable = new QCheckBox(groupBox);
    chbEnable->setObjectName(QStringLiteral("chbEnable"));
    gridLayout->addWidget(chbEnable, 0, 0, 1, 5);
    auto* spacing = new QWidget(groupBox);
    spacing->setMinimumHeight(10);
    gridLayout->addWidget(spacing, 1, 2);

    lbStatusIn = rightLabel(groupBox, "lbStatusIn");
    gridLayout->addWidget(lbStatusIn, 2, 0, 1, 2);
    cbDevicesRx = vacDeviceBox(groupBox, "cbDevicesRx");
    gridLayout->addWidget(cbDevicesRx, 2, 2, 1, 2);
    lbStatusRx = statusIcon(groupBox, "lbStatusRx");
    gridLayout->addWidget(lbStatusRx, 2, 4);
    // Left empty here; the page's constructor adds the level meter.
    pLayoutRxLevel = new QVBoxLayout();
    pLayoutRxLevel->setObjectName(QStringLiteral("pLayoutRxLevel"));
    gridLayout->addLayout(pLayoutRxLevel, 3, 2, 1, 2);

    lbStatus = rightLabel(groupBox, "lbStatus");
    gridLayout->addWidget(lbStatus, 4, 0, 1, 2);
    cbDevicesTx = vacDeviceBox(groupBox, "cbDevicesTx");
    gridLayout->addWidget(cbDevicesTx, 4, 2, 1, 2);
    lbStatusTx = statusIcon(groupBox, "lbStatusTx");
    gridLayout->addWidget(lbStatusTx, 4, 4);
    gridLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 4, 5);
    pLayoutTxLevel = new QVBoxLayout();
    pLayoutTxLevel->setObjectName(QStringLiteral("pLayoutTxLevel"));
    gridLayout->addLayout(pLayoutTxLevel, 5, 2, 1, 2);

    lbSampleRate = rightLabel(groupBox, "lbSampleRate");
    gridLayout->addWidget(lbSampleRate, 6, 0, 1, 2);
    cbSampleRate = new QComboBox(groupBox);
    cbSampleRate->setObjectName(QStringLiteral("cbSampleRate"));
    cbSampleRate->setMinimumWidth(90);
    // Blank entries that only fix the count. Because the texts are filled in by position, a
    // language change keeps the selected rate.
    for (int i = 0; i < 6; ++i)
        cbSampleRate->addItem(QString());
    gridLayout->addWidget(cbSampleRate, 6, 2);
    gridLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 6, 3, 2, 1);
    lbBuffer = rightLabel(groupBox, "lbBuffer");
    gridLayout->addWidget(lbBuffer, 7, 0, 1, 2);
    cbBufferSize = new QComboBox(groupBox);
    cbBufferSize->setObjectName(QStringLiteral("cbBufferSize"));
    cbBufferSize->setMinimumWidth(90);
    // Its items are words ("samples") a language may make longer after it was shown.
    cbBufferSize->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (int i = 0; i < 4; ++i)
        cbBufferSize->addItem(QString());
    gridLayout->addWidget(cbBufferSize, 7, 2);

    lbRxGain = rightLabel(groupBox, "lbRxGain");
    gridLayout->addWidget(lbRxGain, 8, 0, 1, 2);
    sbRxGain = gainBox(groupBox, "sbRxGain");
    gridLayout->addWidget(sbRxGain, 8, 2);
    lbTxGain = rightLabel(groupBox, "lbTxGain");
    gridLayout->addWidget(lbTxGain, 9, 0, 1, 2);
    sbTxGain = gainBox(groupBox, "sbTxGain");
    gridLayout->addWidget(sbTxGain, 9, 2);
    gridLayout->addWidget(new QWidget(groupBox), 10, 2);

    lbInfo = new QLabel(groupBox);
    lbInfo->setObjectName(QStringLiteral("lbInfo"));
    lbInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbInfo->setWordWrap(true);
    lbInfo->setMargin(4);
    gridLayout->addWidget(lbInfo, 12, 1, 1, 3);
    gridLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 13, 2);
    lbInfo_2 = new QLabel(groupBox);
    lbInfo_2->setObjectName(QStringLiteral("lbInfo_2"));
    lbInfo_2->setWordWrap(true);
    gridLayout->addWidget(lbInfo_2, 14, 0, 1, 6);
    horizontalLayout->addWidget(groupBox);

    retranslateUi(form);
    // The defaults are 256 samples and 48 kHz. The page connects its signals only after setupUi(),
    // so these calls send no deviceChanged.
    cbBufferSize->setCurrentIndex(0);
    cbSampleRate->setCurrentIndex(5);
}

// Runs again on each language change, so it only replaces texts and must not add items or move a
// selection.
void Ui_VacChannelOptions::retranslateUi(QWidget* form)
{
    // Names the translation context explicitly, so that it matches the one given to
    // QT_TRANSLATE_NOOP below.
    auto tr = [](const char* text) { return QCoreApplication::translate("VacChannelOptions", text); };
    form->setWindowTitle(tr("Form"));
    chbEnable->setText(tr("Enable"));
    lbStatusIn->setText(tr("RX:"));
    lbStatus->setText(tr("TX:"));
    lbSampleRate->setText(tr("Sample rate:"));
    lbBuffer->setText(tr("Buffer:"));
    lbRxGain->setText(tr("RX gain:"));
    lbTxGain->setText(tr("TX gain:"));
    // QT_TRANSLATE_NOOP only marks the literals for the translation tools; the lookup happens in
    // the loop, which is why a language change takes effect on the next call.
    const char* const rateTexts[] = {QT_TRANSLATE_NOOP("VacChannelOptions", "8 kHz"),
                                     QT_TRANSLATE_NOOP("VacChannelOptions", "12 kHz"),
                                     QT_TRANSLATE_NOOP("VacChannelOptions", "22.050 kHz"),
                                     QT_TRANSLATE_NOOP("VacChannelOptions", "24 kHz"),
                                     QT_TRANSLATE_NOOP("VacChannelOptions", "44.1 kHz"),
                                     QT_TRANSLATE_NOOP("VacChannelOptions", "48 kHz")};
    for (int i = 0; i < 6; ++i)
        cbSampleRate->setItemText(i, tr(rateTexts[i]));
    // Entry i must stand for 256 << i samples, because bufferSize() computes the size from the
    // index and does not read the text.
    const char* const bufferTexts[] = {QT_TRANSLATE_NOOP("VacChannelOptions", "256 samples"),
                                       QT_TRANSLATE_NOOP("VacChannelOptions", "512 samples"),
                                       QT_TRANSLATE_NOOP("VacChannelOptions", "1024 samples"),
                                       QT_TRANSLATE_NOOP("VacChannelOptions", "2048 samples")};
    for (int i = 0; i < 4; ++i)
        cbBufferSize->setItemText(i, tr(bufferTexts[i]));
    lbInfo_2->setText(tr("<html><head/><body><p><span style=\" font-size:10pt; color:#ffff00;\">TX input and RX "
                         "output must have the same driver!</span></p></body></html>"));
}

// Setting an item to the text it already has is no change to Qt's item model. Each text therefore
// goes to blanks and back, which makes the model report a change to the box. The selected index
// stays the same.
void updateVacComboBoxItems(QComboBox* box)
{
    for (int i = 0; i < box->count(); ++i) {
        const QString text = box->itemText(i);
        box->setItemText(i, QStringLiteral("  "));
        box->setItemText(i, text);
    }
}

void VacChannelOptions::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        m_ui.retranslateUi(this);
    QWidget::changeEvent(event);
}

VacChannelOptions::VacChannelOptions(QWidget* parent) : QWidget(parent)
{
    // Comes before setupUi(), which already loads the status pictures from resource paths.
    initSoundCardResources();
    m_ui.setupUi(this);
    m_rxLevel = new RenderArea(this);
    m_rxLevel->setMinimumWidth(1);
    m_ui.pLayoutRxLevel->addWidget(m_rxLevel);
    // The channel emits this signal on the page's behalf; the page only hands the level on to its
    // meter.
    connect(this, &VacChannelOptions::rxSignalLevel, m_rxLevel, &RenderArea::setLevel);
    m_txLevel = new RenderArea(this);
    m_txLevel->setMinimumWidth(1);
    m_ui.pLayoutTxLevel->addWidget(m_txLevel);
    connect(this, &VacChannelOptions::txSignalLevel, m_txLevel, &RenderArea::setLevel);

    // Entry 0 stands for no TX device. Device n of m_inputDevices therefore sits at box index n +
    // 1, which currentTx() undoes.
    m_ui.cbDevicesTx->addItem(tr("Unused"));
    if (const std::shared_ptr<SonovexControlAbstract> control = Bridge::instance()->sonovexManager().control()) {
        m_inputDevices = control->availableDevices(AudioInput);
        m_outputDevices = control->availableDevices(AudioOutput);
    }
    for (const auto& device : m_inputDevices)
        m_ui.cbDevicesTx->addItem(device->name());
    for (const auto& device : m_outputDevices)
        m_ui.cbDevicesRx->addItem(device->name());
    if (m_ui.cbDevicesRx->count() > 0)
        m_ui.cbDevicesRx->setCurrentIndex(0);
    m_ui.cbDevicesTx->setCurrentIndex(0);

    // Connected after the boxes are filled, so building the page sends no deviceChanged. Buffer
    // and rate share the slot with the devices because a change of either also needs the stream
    // reopened.
    for (QComboBox* box : {m_ui.cbDevicesRx, m_ui.cbDevicesTx, m_ui.cbBufferSize, m_ui.cbSampleRate})
        connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this, &VacChannelOptions::onDevice);
    connect(m_ui.chbEnable, &QCheckBox::toggled, this, &VacChannelOptions::vacEnableChanged);
    // A switch by hand (or the delayed one) ends the wait for the delayed one.
    connect(m_ui.chbEnable, &QCheckBox::toggled, this, [this] { m_enablePending = false; });
    // Unlike toggled, clicked is not emitted by setChecked(). The channel can thus tick and untick
    // the box, after a failed open for example, without altering the user's own choice.
    connect(m_ui.chbEnable, &QCheckBox::clicked, this, [this](bool on) { m_userEnable = on; });
    // A device the user picks replaces a stored one that was missing.
    connect(m_ui.cbDevicesRx, qOverload<int>(&QComboBox::activated), this, [this] { m_missingRx.clear(); });
    connect(m_ui.cbDevicesTx, qOverload<int>(&QComboBox::activated), this, [this] { m_missingTx.clear(); });
    connect(m_ui.sbRxGain, qOverload<int>(&QSpinBox::valueChanged), this, &VacChannelOptions::rxGainChanged);
    connect(m_ui.sbTxGain, qOverload<int>(&QSpinBox::valueChanged), this, &VacChannelOptions::txGainChanged);
}

VacChannelOptions::~VacChannelOptions() = default;

// Null when there are no output devices and also while a stored device is missing. The box shows
// some other device in that case, and the channel must not play into one that was not chosen.
std::shared_ptr<AudioDeviceInfo> VacChannelOptions::currentRx() const
{
    if (m_outputDevices.empty() || !m_missingRx.isEmpty())
        return {};
    return itemAt(m_outputDevices, m_ui.cbDevicesRx->currentIndex());
}

// Also null for Unused and for no selection. Box index 3 is the device at position 2 of
// m_inputDevices.
std::shared_ptr<AudioDeviceInfo> VacChannelOptions::currentTx() const
{
    if (m_inputDevices.empty() || m_ui.cbDevicesTx->currentIndex() <= 0 || !m_missingTx.isEmpty())
        return {};
    return itemAt(m_inputDevices, m_ui.cbDevicesTx->currentIndex() - 1);
}

// The choices double from 256: index 0 gives 256 and index 2 gives 256 << 2 = 1024. Without a
// selection the index is -1, which max() raises to 0, as a negative shift is undefined.
unsigned VacChannelOptions::bufferSize() const
{
    return 256u << std::max(0, m_ui.cbBufferSize->currentIndex());
}

unsigned VacChannelOptions::sampleRate() const
{
    const int index = m_ui.cbSampleRate->currentIndex();
    // No selection, index -1, falls back to 48000.
    return index >= 0 && index < 6 ? rates[index] : 48000;
}

int VacChannelOptions::rxGain() const
{
    return m_ui.sbRxGain->value();
}

int VacChannelOptions::txGain() const
{
    return m_ui.sbTxGain->value();
}

bool VacChannelOptions::isOpen() const
{
    return m_ui.chbEnable->isChecked();
}

// Ticking a box that is already ticked emits nothing. When the user's own tick opened the channel,
// this call from VacChannel::open() therefore ends the exchange instead of starting another round.
void VacChannelOptions::open()
{
    m_ui.chbEnable->setChecked(true);
}

void VacChannelOptions::close()
{
    m_ui.chbEnable->setChecked(false);
}

// Counts as the user's choice: unlike open() and close(), it also sets m_userEnable and so decides
// what saveState() stores.
void VacChannelOptions::setVacEnable(bool state)
{
    m_userEnable = state;
    m_ui.chbEnable->setChecked(state);
}

// Only the visibility of the TX widgets changes. Their values stay, and saveState() still writes
// them.
void VacChannelOptions::setReceiveOnly(bool on)
{
    // The list type is spelled out because the pointers are of different classes, from which no
    // common element type can be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{m_ui.cbDevicesTx, m_ui.lbStatus, m_ui.lbStatusTx, m_ui.lbTxGain,
                                                      m_ui.sbTxGain, m_txLevel})
        w->setVisible(!on);
}

void VacChannelOptions::switchedDisplayDpi()
{
    updateVacComboBoxItems(m_ui.cbDevicesRx);
    updateVacComboBoxItems(m_ui.cbDevicesTx);
    updateVacComboBoxItems(m_ui.cbBufferSize);
    updateVacComboBoxItems(m_ui.cbSampleRate);
}

void VacChannelOptions::saveState(QSettings& settings)
{
    // A missing device is saved under its own name and not under the entry the box happens to
    // show, so the choice survives sessions in which the device is away.
    settings.setValue(QStringLiteral("RX"), (m_missingRx.isEmpty() ? m_ui.cbDevicesRx->currentText() : m_missingRx).toUtf8());
    settings.setValue(QStringLiteral("TX"), (m_missingTx.isEmpty() ? m_ui.cbDevicesTx->currentText() : m_missingTx).toUtf8());
    settings.setValue(QStringLiteral("BufferSize"), m_ui.cbBufferSize->currentIndex());
    settings.setValue(QStringLiteral("SampleRate"), m_ui.cbSampleRate->currentIndex());
    // The user's choice, whatever the stream did with the box meanwhile (a
    // failed open unchecks it), and read as on but not switched on yet:
    // still on.
    settings.setValue(QStringLiteral("Enable"), m_userEnable || m_enablePending);
    settings.setValue(QStringLiteral("RxGain"), m_ui.sbRxGain->value());
    settings.setValue(QStringLiteral("TxGain"), m_ui.sbTxGain->value());
}

// Signals are not blocked, so each box whose index changes sends deviceChanged at once. Enable
// comes last and with a delay, when the other settings are in place.
void VacChannelOptions::restoreState(QSettings& settings)
{
    const QString rx = QString::fromUtf8(settings.value(QStringLiteral("RX"), m_ui.cbDevicesRx->currentText().toUtf8())
                                             .toByteArray());
    setCurrent(m_ui.cbDevicesRx, rx);
    m_missingRx.clear();
    // setCurrent() leaves the box alone when it cannot find the name, so a different text
    // afterwards means the device is not listed. With "A" stored and only "B" in the box,
    // m_missingRx becomes "A".
    if (!rx.isEmpty() && m_ui.cbDevicesRx->currentText() != rx) {
        m_missingRx = rx;
        qWarning("VAC: the chosen RX device %s is not there; nothing is used meanwhile, the choice is kept",
                 qUtf8Printable(rx));
    }
    const QString tx = QString::fromUtf8(settings.value(QStringLiteral("TX"), m_ui.cbDevicesTx->currentText().toUtf8())
                                             .toByteArray());
    setCurrent(m_ui.cbDevicesTx, tx);
    m_missingTx.clear();
    // "Unused" (the box's first entry, as saved in any language) is no device.
    if (!tx.isEmpty() && m_ui.cbDevicesTx->currentText() != tx && tx != QLatin1String("Unused")
        && tx != m_ui.cbDevicesTx->itemText(0)) {
        m_missingTx = tx;
        qWarning("VAC: the chosen TX device %s is not there; nothing is used meanwhile, the choice is kept",
                 qUtf8Printable(tx));
    }
    // A stored index outside 0 to 3 becomes 2, which is 1024 samples.
    m_ui.cbBufferSize->setCurrentIndex(readInt(settings, QStringLiteral("BufferSize"), m_ui.cbBufferSize->currentIndex(),
                                               0, m_ui.cbBufferSize->count() - 1, 2));
    m_ui.cbSampleRate->setCurrentIndex(readInt(settings, QStringLiteral("SampleRate"), m_ui.cbSampleRate->currentIndex(),
                                               0, m_ui.cbSampleRate->count() - 1, 2));
    m_ui.sbRxGain->setValue(readInt(settings, QStringLiteral("RxGain"), m_ui.sbRxGain->value(), -40, 40, 0));
    m_ui.sbTxGain->setValue(readInt(settings, QStringLiteral("TxGain"), m_ui.sbTxGain->value(), -40, 40, 0));
    m_enablePending = settings.value(QStringLiteral("Enable"), m_ui.chbEnable->isChecked()).toBool();
    m_userEnable = m_enablePending;
    if (m_enablePending) {
        // Any toggle of the box within this second clears m_enablePending, and the timer then does
        // nothing, so a user who switches the channel off meanwhile is not overruled. With `this`
        // as context, the call is dropped if the page is deleted first.
        QTimer::singleShot(1000, this, [this] {
            if (!m_enablePending)
                return;
            m_enablePending = false;
            m_ui.chbEnable->setChecked(true);
        });
    }
}

// Looks for the whole name, case included. An unknown name leaves the selection unchanged, which
// restoreState() relies on to notice a missing device.
void VacChannelOptions::setCurrent(QComboBox* box, const QString& text)
{
    Q_ASSERT_X(box != nullptr, "VAC/VacChannel/options/VacChannelOptions", "p != nullptr");
    const int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        box->setCurrentIndex(index);
}

// VacChannel::open() calls this before it opens the stream, so the details that onOpen() shows
// already carry the right size.
void VacChannelOptions::setBufferSamples(uint value)
{
    m_bufferSamples = value;
    updateInfo();
}

// Runs on the channel's opened signal and directly after a successful retry. The TX icon turns to
// ok only if an entry other than Unused is selected.
void VacChannelOptions::onOpen()
{
    m_ui.lbStatusRx->setPixmap(QPixmap(QStringLiteral("://resource/SoundCard/open_ok.png")));
    m_ui.lbStatusTx->setPixmap(QPixmap(m_ui.cbDevicesTx->currentIndex() != 0
                                           ? QStringLiteral("://resource/SoundCard/open_ok.png")
                                           : QStringLiteral("://resource/SoundCard/open_failure.png")));
    const std::shared_ptr<AudioDeviceInfo> rx = itemAt(m_outputDevices, m_ui.cbDevicesRx->currentIndex());
    // updateInfo() shows the first part as the driver and the last as the device: "X:Y" gives X
    // and Y, while a name without a colon appears in both places.
    m_infoParts = rx ? rx->name().split(QLatin1Char(':'), Qt::SkipEmptyParts) : QStringList();
    updateInfo();
}

void VacChannelOptions::onClose()
{
    m_ui.lbStatusRx->setPixmap(QPixmap(QStringLiteral("://resource/SoundCard/open_failure.png")));
    m_ui.lbStatusTx->setPixmap(QPixmap(QStringLiteral("://resource/SoundCard/open_failure.png")));
    m_ui.lbInfo->clear();
}

// Rebuilds both boxes from the control's present lists and keeps the selection where it can.
// Returns true if a missing device was found, in which case deviceChanged has already been
// delivered to direct receivers. The control must have refreshed its lists beforehand, as
// lookForDevices() sees to.
bool VacChannelOptions::reloadDevices()
{
    const std::shared_ptr<SonovexControlAbstract> control = Bridge::instance()->sonovexManager().control();
    if (!control)
        return false;
    std::list<std::shared_ptr<AudioDeviceInfo>> outputs = control->availableDevices(AudioOutput);
    std::list<std::shared_ptr<AudioDeviceInfo>> inputs = control->availableDevices(AudioInput);
    // The selection is remembered by name, since clear() loses it and an index may point to
    // another device in the new list.
    const QString rx = m_ui.cbDevicesRx->currentText();
    const QString tx = m_ui.cbDevicesTx->currentText();
    // The devices in use stay listed (and chosen) while they are away.
    const auto keep = [](std::list<std::shared_ptr<AudioDeviceInfo>>& list, const std::shared_ptr<AudioDeviceInfo>& used) {
        // Compared by name and not by pointer, so the new list's own entry is used when it has the
        // device and no name is added twice.
        if (used && std::none_of(list.begin(), list.end(), [&](const auto& d) { return d->name() == used->name(); }))
            list.push_back(used);
    };
    // Must run before the lists are replaced, because currentRx() and currentTx() apply the box
    // index to the old ones. Both return null for a missing device, and then nothing is added.
    keep(outputs, currentRx());
    keep(inputs, currentTx());
    {
        // Clearing and refilling moves the current index. With signals on, each poll could send
        // deviceChanged and make a running channel close and reopen.
        const QSignalBlocker blockRx(m_ui.cbDevicesRx);
        const QSignalBlocker blockTx(m_ui.cbDevicesTx);
        m_outputDevices = std::move(outputs);
        m_inputDevices = std::move(inputs);
        m_ui.cbDevicesRx->clear();
        m_ui.cbDevicesTx->clear();
        m_ui.cbDevicesTx->addItem(tr("Unused"));
        for (const auto& device : m_inputDevices)
            m_ui.cbDevicesTx->addItem(device->name());
        for (const auto& device : m_outputDevices)
            m_ui.cbDevicesRx->addItem(device->name());
        setCurrent(m_ui.cbDevicesRx, rx);
        setCurrent(m_ui.cbDevicesTx, tx);
    }
    // A missing device that is listed now is taken up.
    bool taken = false;
    const auto takeUp = [&taken](QComboBox* box, QString& missing, const char* which) {
        if (missing.isEmpty() || box->findText(missing, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            return;
        // The stored name is emptied before deviceChanged goes out. While it is set, the current
        // device is null, and the channel would go on as if the device were still away.
        const QString chosen = std::exchange(missing, QString());
        qInfo("VAC: the chosen %s device %s is there now and used", which, qUtf8Printable(chosen));
        // Blocked so that RX and TX devices turning up together cause the single deviceChanged
        // below, and one reopening instead of two.
        const QSignalBlocker block(box);
        setCurrent(box, chosen);
        taken = true;
    };
    takeUp(m_ui.cbDevicesRx, m_missingRx, "RX");
    takeUp(m_ui.cbDevicesTx, m_missingTx, "TX");
    if (taken)
        emit deviceChanged();
    return taken;
}

void VacChannelOptions::onDevice(int)
{
    emit deviceChanged();
}

// An empty text removes only the message. The icons keep the failure picture until onOpen() sets
// them again.
void VacChannelOptions::showProblem(const QString& text)
{
    m_problem = text;
    if (!text.isEmpty()) {
        m_ui.lbStatusRx->setPixmap(QPixmap(QStringLiteral("://resource/SoundCard/open_failure.png")));
        m_ui.lbStatusTx->setPixmap(QPixmap(QStringLiteral("://resource/SoundCard/open_failure.png")));
    }
    updateInfo();
}

void VacChannelOptions::updateInfo()
{
    if (!m_problem.isEmpty()) {
        // A device name in the message may contain characters such as < or &, which the rich-text
        // label would otherwise read as markup.
        m_ui.lbInfo->setText(QStringLiteral("<span style=\" color:#e0a040;\">") + m_problem.toHtmlEscaped() +
                             QStringLiteral("</span>"));
        return;
    }
    // No details exist before the first onOpen(), or if that found no RX device.
    if (m_infoParts.isEmpty()) {
        m_ui.lbInfo->setText(QString());
        return;
    }
    // The buffer size is the one last given to setBufferSamples(), while the rate is read from the
    // box each time the text is built.
    const QString text = QStringLiteral("<span style=\" color:#a7a7a7;\">") + "<p>Driver: " + m_infoParts.first() +
                         "</p>" + "<p>RX: " + m_infoParts.last() + "</p>" + "<p>Buffer size: " +
                         QString::number(m_bufferSamples) + " samples</p>" + "<p>Sample rate: " +
                         QString::number(sampleRate()) + " Hz</p>" + "<p>Sample format: float 32 bit</p></span>";
    m_ui.lbInfo->setText(text);
}
