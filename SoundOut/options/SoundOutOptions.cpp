/*
 * Builds the sound-card page and keeps its device lists, its boxes and the stored choices in step.
 * The boxes are filled from the lists, and a box index is turned back into a device by its
 * position in the list, so lists and boxes have to change together. A change in a device or buffer
 * box goes through onDevice() to deviceChanged, while the Enable box is passed on as
 * soundOutEnableChanged. Two kinds of state outlive what the boxes show: the names of stored
 * devices that were not found, and the user's own Enable choice; saveState() prefers both over the
 * visible selection.
 */
#include "SoundOutOptions.h"

#include <QEvent>

#include "ListItemAt.h"

#include "AudioDeviceInfo.h"
#include "Bridge.h"
#include "RenderArea.h"
#include "SonovexControlAbstract.h"
#include "SonovexManagerAbstract.h"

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
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

QLabel* statusIcon(QWidget* parent, const char* name, const QString& picture)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFixedSize(24, 24);
    label->setPixmap(QPixmap(picture));
    label->setScaledContents(true);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QComboBox* deviceBox(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // The Ignored policy keeps long device names from widening the page; the box takes whatever
    // width the layout gives it.
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    box->setMinimumWidth(10);
    box->setMaxVisibleItems(30);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    return box;
}

// Recomputes a combo box's item sizes after a display-density switch: every
// item's text is set to two blanks and back.
void updateComboBoxItems(QComboBox* box)
{
    // The current index does not move, so onDevice() is not called and the route is left alone.
    for (int i = 0; i < box->count(); ++i) {
        const QString text = box->itemText(i);
        box->setItemText(i, QStringLiteral("  "));
        box->setItemText(i, text);
    }
}

} // namespace

// Creates the widgets without connecting anything, so the index changes made here reach no slot.
// The texts come last, from retranslateUi(), which needs the widgets to exist.
void Ui_SoundOutOptions::setupUi(QWidget* form)
{
    form->setObjectName(QStringLiteral("SoundOutOptions"));
    form->resize(666, 443);
    horizontalLayout = new QHBoxLayout(form);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));

    groupBox = new QGroupBox(form);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    gridLayout = new QGridLayout(groupBox);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(5, 45, 5, 5);

    chbEnable = new QCheckBox(groupBox);
    chbEnable->setObjectName(QStringLiteral("chbEnable"));
    gridLayout->addWidget(chbEnable, 0, 0, 1, 5);
    widget = new QWidget(groupBox);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setMinimumHeight(10);
    gridLayout->addWidget(widget, 1, 2, 1, 1);
    widget_3 = new QWidget(groupBox);
    widget_3->setObjectName(QStringLiteral("widget_3"));
    gridLayout->addWidget(widget_3, 2, 0, 2, 1);
    lbStatusIn = statusIcon(groupBox, "lbStatusIn", QStringLiteral(":/resource/SoundCard/mic_disable.png"));
    gridLayout->addWidget(lbStatusIn, 2, 1, 1, 1);
    cbDevicesIn = deviceBox(groupBox, "cbDevicesIn");
    gridLayout->addWidget(cbDevicesIn, 2, 2, 1, 2);
    pLayoutInputLevel = new QVBoxLayout();
    pLayoutInputLevel->setObjectName(QStringLiteral("pLayoutInputLevel"));
    gridLayout->addLayout(pLayoutInputLevel, 4, 2, 1, 2);
    lbStatus = statusIcon(groupBox, "lbStatus", QStringLiteral(":/resource/SoundCard/headphone_disable.png"));
    gridLayout->addWidget(lbStatus, 5, 1, 1, 1);
    cbDevicesOut = deviceBox(groupBox, "cbDevicesOut");
    gridLayout->addWidget(cbDevicesOut, 5, 2, 1, 2);
    pLayoutOutputLevel = new QVBoxLayout();
    pLayoutOutputLevel->setObjectName(QStringLiteral("pLayoutOutputLevel"));
    gridLayout->addLayout(pLayoutOutputLevel, 6, 2, 1, 2);
    label_2 = new QLabel(groupBox);
    label_2->setObjectName(QStringLiteral("label_2"));
    label_2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gridLayout->addWidget(label_2, 8, 0, 1, 2);
    cbBufferSize = new QComboBox(groupBox);
    cbBufferSize->setObjectName(QStringLiteral("cbBufferSize"));
    cbBufferSize->setMinimumWidth(100);
    // Its items are words ("samples") a language may make longer after it was shown.
    cbBufferSize->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Placeholders that retranslateUi() fills by index. Their number and order have to match its
    // size table and the shift in bufferSize(), and the stored "BufferSize" is an index into them
    // too.
    for (int i = 0; i < 6; ++i)
        cbBufferSize->addItem(QString());
    gridLayout->addWidget(cbBufferSize, 8, 2, 1, 1);
    gridLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 8, 3, 1, 1);
    widget_2 = new QWidget(groupBox);
    widget_2->setObjectName(QStringLiteral("widget_2"));
    gridLayout->addWidget(widget_2, 9, 2, 1, 1);
    lbInfo = new QLabel(groupBox);
    lbInfo->setObjectName(QStringLiteral("lbInfo"));
    lbInfo->setWordWrap(true);
    lbInfo->setMargin(4);
    lbInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    gridLayout->addWidget(lbInfo, 11, 0, 1, 4);
    gridLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 12, 2, 1, 1);
    horizontalLayout->addWidget(groupBox);

    groupBox_2 = new QGroupBox(form);
    groupBox_2->setObjectName(QStringLiteral("groupBox_2"));
    groupBox_2->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    vlLineOutMain = new QVBoxLayout(groupBox_2);
    vlLineOutMain->setObjectName(QStringLiteral("vlLineOutMain"));
    vlLineOutMain->setContentsMargins(5, 30, 5, 5);
    horizontalLayout->addWidget(groupBox_2);

    retranslateUi(form);
    cbBufferSize->setCurrentIndex(0);
}

void Ui_SoundOutOptions::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("SoundOutOptions", "Form"));
    groupBox->setTitle(QCoreApplication::translate("SoundOutOptions", "Sound card"));
    chbEnable->setText(QCoreApplication::translate("SoundOutOptions", "Enable"));
    lbStatus->setText(QString());
    label_2->setText(QCoreApplication::translate("SoundOutOptions", "Buffer:"));
    const char* const sizes[] = {"64 samples", "128 samples", "256 samples", "512 samples", "1024 samples",
                                 "2048 samples"};
    // Item texts are replaced in place, so a language change keeps the selected buffer size.
    for (int i = 0; i < 6; ++i)
        cbBufferSize->setItemText(i, QCoreApplication::translate("SoundOutOptions", sizes[i]));
    groupBox_2->setTitle(QCoreApplication::translate("SoundOutOptions", "Line out"));
}

void SoundOutOptions::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The status line says what the device does, not a text of the page.
        const QString status = m_ui.lbStatus->text();
        m_ui.retranslateUi(this);
        m_ui.lbStatus->setText(status);
    }
    QWidget::changeEvent(event);
}

SoundOutOptions::SoundOutOptions(QWidget* parent) : QWidget(parent)
{
    // Has to come before setupUi(), which already loads the icons from these resources.
    initSoundCardResources();
    m_ui.setupUi(this);
    // Lets deviceChanged carry its shared pointer through queued connections, which need the
    // argument type registered.
    qRegisterMetaType<std::shared_ptr<AudioDeviceInfo>>("std::shared_ptr<AudioDeviceInfo>");

    m_outputLevel = new RenderArea(this);
    m_outputLevel->setMinimumWidth(1);
    m_ui.pLayoutOutputLevel->addWidget(m_outputLevel);
    connect(this, &SoundOutOptions::outputSignalLevel, m_outputLevel, &RenderArea::setLevel);
    m_inputLevel = new RenderArea(this);
    m_inputLevel->setMinimumWidth(1);
    m_ui.pLayoutInputLevel->addWidget(m_inputLevel);
    connect(this, &SoundOutOptions::inputSignalLevel, m_inputLevel, &RenderArea::setLevel);

    // Without a sound-device plug-in both lists stay empty.
    if (const std::shared_ptr<SonovexControlAbstract> control = Bridge::instance()->sonovexManager().control()) {
        m_outputDevices = control->availableDevices(AudioOutput);
        m_inputDevices = control->availableDevices(AudioInput);
    }
    // Filled before the boxes are connected: Qt selects the first item added to an empty box, and
    // that would otherwise emit deviceChanged from the constructor.
    fillBoxes();

    connect(m_ui.cbDevicesIn, qOverload<int>(&QComboBox::currentIndexChanged), this, &SoundOutOptions::onDevice);
    connect(m_ui.cbDevicesOut, qOverload<int>(&QComboBox::currentIndexChanged), this, &SoundOutOptions::onDevice);
    connect(m_ui.cbBufferSize, qOverload<int>(&QComboBox::currentIndexChanged), this, &SoundOutOptions::onDevice);
    // toggled also fires when code changes the box, so open(), close() and the delayed switch are
    // reported just like a click.
    connect(m_ui.chbEnable, &QCheckBox::toggled, this, &SoundOutOptions::soundOutEnableChanged);
    // A switch by hand (or the delayed one) ends the wait for the delayed one.
    connect(m_ui.chbEnable, &QCheckBox::toggled, this, [this] { m_enablePending = false; });
    // clicked does not fire for setChecked(), so a close() by the route leaves the remembered user
    // choice as it was.
    connect(m_ui.chbEnable, &QCheckBox::clicked, this, [this](bool on) { m_userEnable = on; });
    // A device the user picks replaces a stored one that was missing.
    connect(m_ui.cbDevicesIn, qOverload<int>(&QComboBox::activated), this, [this] { m_missingIn.clear(); });
    // activated comes from user picks alone; with currentIndexChanged, a selection made by code
    // would also wipe the missing names.
    connect(m_ui.cbDevicesOut, qOverload<int>(&QComboBox::activated), this, [this] { m_missingOut.clear(); });
}

SoundOutOptions::~SoundOutOptions() = default;

// The input box has "Unused" in front, so its item n is device n - 1 of the list, while the output
// box matches its list one to one. Adding to an empty box makes Qt select item 0, so the callers
// block the signals or fill before connecting.
void SoundOutOptions::fillBoxes()
{
    for (const auto& device : m_outputDevices)
        m_ui.cbDevicesOut->addItem(device->name());
    m_ui.cbDevicesIn->addItem(tr("Unused"));
    for (const auto& device : m_inputDevices)
        m_ui.cbDevicesIn->addItem(device->name());
}

// Works in three steps: remember the selections, swap lists and boxes with signals blocked, then
// select stored choices that have turned up, with signals on. Without a control the old lists
// stay.
void SoundOutOptions::reloadDevices()
{
    const std::shared_ptr<SonovexControlAbstract> control = Bridge::instance()->sonovexManager().control();
    if (!control)
        return;
    const int inIndex = m_ui.cbDevicesIn->currentIndex();
    const QString in = m_ui.cbDevicesIn->currentText();
    const QString out = m_ui.cbDevicesOut->currentText();
    // Taken before the lists are replaced, as both calls look up the box index in the current
    // lists.
    const std::shared_ptr<AudioDeviceInfo> usedIn = currentIn();
    const std::shared_ptr<AudioDeviceInfo> usedOut = currentOut();
    std::list<std::shared_ptr<AudioDeviceInfo>> outputs = control->availableDevices(AudioOutput);
    std::list<std::shared_ptr<AudioDeviceInfo>> inputs = control->availableDevices(AudioInput);
    // The device in use stays listed (and chosen) while it is away.
    const auto keep = [](std::list<std::shared_ptr<AudioDeviceInfo>>& list,
                         const std::shared_ptr<AudioDeviceInfo>& used) {
        // Compared by name, not by pointer, so a device listed again as a new object is not added
        // twice.
        if (used && std::none_of(list.begin(), list.end(), [&](const auto& d) { return d->name() == used->name(); }))
            list.push_back(used);
    };
    keep(outputs, usedOut);
    keep(inputs, usedIn);
    {
        // Clearing, refilling and reselecting would each emit deviceChanged for a selection that
        // in the end may be the same. The blockers end with this scope, before the stored choices
        // are looked up.
        const QSignalBlocker blockIn(m_ui.cbDevicesIn);
        const QSignalBlocker blockOut(m_ui.cbDevicesOut);
        // The new lists go in first, because fillBoxes() reads the members.
        m_outputDevices = std::move(outputs);
        m_inputDevices = std::move(inputs);
        m_ui.cbDevicesOut->clear();
        m_ui.cbDevicesIn->clear();
        fillBoxes();
        setCurrent(m_ui.cbDevicesOut, out);
        // Index 0 needs no search: the refill has already selected "Unused".
        if (inIndex > 0)
            setCurrent(m_ui.cbDevicesIn, in);
    }
    // A stored choice that is there now takes the place of the stand-in
    // (the box's signal reopens the route on it).
    bool found = false;
    if (!m_missingOut.isEmpty() && m_ui.cbDevicesOut->findText(m_missingOut, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) {
        // The missing name is cleared before the selection, because setCurrent() emits
        // deviceChanged at once and a receiver that asks for missingOut() or saves the state
        // should find the choice settled.
        const QString chosen = std::exchange(m_missingOut, QString());
        qInfo("sound: the chosen headphones %s are there now and used", qUtf8Printable(chosen));
        setCurrent(m_ui.cbDevicesOut, chosen);
        found = true;
    }
    // In receive-only mode the microphone box is hidden and stays on "Unused", so a microphone
    // that turns up is not selected.
    if (!m_receiveOnly && !m_missingIn.isEmpty() &&
        m_ui.cbDevicesIn->findText(m_missingIn, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) {
        const QString chosen = std::exchange(m_missingIn, QString());
        qInfo("sound: the chosen microphone %s is there now and used", qUtf8Printable(chosen));
        setCurrent(m_ui.cbDevicesIn, chosen);
        found = true;
    }
    // The empty text withdraws the earlier message, so it waits for both: if the headphones are
    // back but the microphone is still missing, nothing is emitted.
    if (found && m_missingOut.isEmpty() && m_missingIn.isEmpty())
        emit missingDevice(QString());
}

std::shared_ptr<AudioDeviceInfo> SoundOutOptions::currentIn() const
{
    // Covers "Unused" (0) and no selection (-1). Item 3 of the box is position 2 of the list.
    if (m_inputDevices.empty() || m_ui.cbDevicesIn->currentIndex() <= 0)
        return {};
    return itemAt(m_inputDevices, m_ui.cbDevicesIn->currentIndex() - 1);
}

std::shared_ptr<AudioDeviceInfo> SoundOutOptions::currentOut() const
{
    if (m_outputDevices.empty())
        return {};
    return itemAt(m_outputDevices, m_ui.cbDevicesOut->currentIndex());
}

unsigned SoundOutOptions::bufferSize() const
{
    // Index 0 gives 64, index 2 gives 256 and index 5 gives 2048; with nothing selected (-1) it is
    // 64 as well, since a negative shift is undefined.
    return 64u << std::max(0, m_ui.cbBufferSize->currentIndex());
}

void SoundOutOptions::open()
{
    // Set before the box, so a receiver of the toggle that saves the state already writes the new
    // choice. If the box is checked already, no signal follows.
    m_userEnable = true;
    m_ui.chbEnable->setChecked(true);
}

void SoundOutOptions::close()
{
    // m_userEnable is left alone on purpose of saving: after a close() by the route, a choice of
    // on is still stored as on.
    m_ui.chbEnable->setChecked(false);
}

bool SoundOutOptions::isOpen() const
{
    return m_ui.chbEnable->isChecked();
}

void SoundOutOptions::setSoundOutEnable(bool state)
{
    m_userEnable = state;
    m_ui.chbEnable->setChecked(state);
}

void SoundOutOptions::setLineOutOptions(QWidget* widget)
{
    // Adding to the layout makes the widget a child of the line-out group, which then deletes it
    // with the page. Null is ignored.
    if (widget)
        m_ui.vlLineOutMain->addWidget(widget);
}

void SoundOutOptions::setReceiveOnly(bool on)
{
    // Set before the selection below changes, since that may emit deviceChanged: a save made from
    // there must already skip "Input", or "Unused" would overwrite the stored microphone.
    m_receiveOnly = on;
    m_ui.cbDevicesIn->setVisible(!on);
    m_ui.lbStatusIn->setVisible(!on);
    m_inputLevel->setVisible(!on);
    m_ui.cbDevicesIn->setCurrentIndex(0);
}

void SoundOutOptions::switchedDisplayDpi()
{
    updateComboBoxItems(m_ui.cbDevicesIn);
    updateComboBoxItems(m_ui.cbDevicesOut);
    updateComboBoxItems(m_ui.cbBufferSize);
}

void SoundOutOptions::saveState(QSettings& settings)
{
    // In receive-only mode the key is not written, so the microphone stored earlier survives.
    if (!m_receiveOnly)
        settings.setValue(QStringLiteral("Input"),
                          (m_missingIn.isEmpty() ? m_ui.cbDevicesIn->currentText() : m_missingIn).toUtf8());
    // A missing choice wins over its substitute: with "Card A" stored but absent and "Card B"
    // shown, "Card A" is written again.
    settings.setValue(QStringLiteral("Output"),
                      (m_missingOut.isEmpty() ? m_ui.cbDevicesOut->currentText() : m_missingOut).toUtf8());
    settings.setValue(QStringLiteral("BufferSize"), m_ui.cbBufferSize->currentIndex());
    // The user's choice, whatever the route did with the box meanwhile (a
    // device that was missing or blocked its open unchecks it), and read
    // as on but not switched on yet: still on.
    settings.setValue(QStringLiteral("Enable"), m_userEnable || m_enablePending);
}

// Runs with the boxes connected, so each selection that really changes may emit deviceChanged.
// Enable is handled last and later, when the devices and the buffer size are in place.
void SoundOutOptions::restoreState(QSettings& settings)
{
    const QString input = QString::fromUtf8(settings.value(QStringLiteral("Input")).toByteArray());
    const QString output = QString::fromUtf8(settings.value(QStringLiteral("Output")).toByteArray());
    // Forgets what an earlier restore missed, so that just the names read now count.
    m_missingIn.clear();
    m_missingOut.clear();
    // "Unused" stored under another language is no device.
    if (!m_receiveOnly && !setCurrent(m_ui.cbDevicesIn, input) && !input.isEmpty() &&
        input != QLatin1String("Unused")) {
        // Reached when setCurrent() found no such item and left the box as it was; the box's text
        // is therefore the device used meanwhile.
        m_missingIn = input;
        qWarning("sound: the chosen microphone %s is not there; %s is used meanwhile, the choice is kept",
                 qUtf8Printable(input), qUtf8Printable(m_ui.cbDevicesIn->currentText()));
        emit missingDevice(tr("The chosen microphone %1 is not there; %2 is used meanwhile")
                               .arg(input, m_ui.cbDevicesIn->currentText()));
    }
    // setCurrent() does the selecting inside the condition. An empty stored name, as on a first
    // start, is not reported as missing.
    if (!setCurrent(m_ui.cbDevicesOut, output) && !output.isEmpty()) {
        m_missingOut = output;
        const QString used = m_ui.cbDevicesOut->currentText();
        qWarning("sound: the chosen headphones %s are not there; %s is used meanwhile, the choice is kept",
                 qUtf8Printable(output), used.isEmpty() ? "nothing" : qUtf8Printable(used));
        emit missingDevice(tr("The chosen headphones %1 are not there; %2 is used meanwhile")
                               .arg(output, used.isEmpty() ? tr("nothing") : used));
    }
    bool ok = false;
    int index = settings.value(QStringLiteral("BufferSize"), 2).toInt(&ok);
    // Text that is no number, or an index outside the box such as 6, falls back to item 2, which
    // is 256 samples.
    if (!ok || index < 0 || index >= m_ui.cbBufferSize->count())
        index = 2;
    m_ui.cbBufferSize->setCurrentIndex(index);
    m_enablePending = settings.value(QStringLiteral("Enable"), false).toBool();
    // The user's choice is known at once, though the box follows later; a save during the wait
    // therefore still writes on.
    m_userEnable = m_enablePending;
    if (m_enablePending) {
        // With the page as context object, the call is dropped if the page is destroyed within the
        // 500 ms.
        QTimer::singleShot(500, this, [this] {
            // The flag is cleared by any toggle during the wait, so a box switched on and off
            // again by hand is not switched on here.
            if (!m_enablePending)
                return;
            // Cleared here as well, because a box that is already checked emits no toggled signal
            // to do it.
            m_enablePending = false;
            m_ui.chbEnable->setChecked(true);
        });
    }
}

// True means the item exists, even when it was selected already and no signal was emitted. Of
// items with the same text the first is taken.
bool SoundOutOptions::setCurrent(QComboBox* box, const QString& text)
{
    const int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        box->setCurrentIndex(index);
    return index >= 0;
}

void SoundOutOptions::setBufferSamples(uint value)
{
    // The number shown is the one reported by the caller, not bufferSize(), so it can differ from
    // the selected item.
    m_bufferSamples = value;
    updateInfo();
}

void SoundOutOptions::onOpen()
{
    m_ui.lbStatus->setPixmap(QPixmap(QStringLiteral("://resource/SoundCard/headphone_enable.png")));
    m_ui.lbStatusIn->setPixmap(QPixmap(m_ui.cbDevicesIn->currentIndex() != 0
                                           ? QStringLiteral("://resource/SoundCard/mic_enable.png")
                                           : QStringLiteral("://resource/SoundCard/mic_disable.png")));
    const std::shared_ptr<AudioDeviceInfo> out = itemAt(m_outputDevices, m_ui.cbDevicesOut->currentIndex());
    // A name such as "Driver:Card" becomes two parts, shown as driver and device. Empty parts are
    // skipped, so "Driver::Card" gives the same two. Without a device the list is empty, which
    // updateInfo() treats as nothing open.
    m_infoParts = out ? out->name().split(QLatin1Char(':'), Qt::SkipEmptyParts) : QStringList();
    updateInfo();
}

void SoundOutOptions::onClose()
{
    m_ui.lbStatus->setPixmap(QPixmap(QStringLiteral("://resource/SoundCard/headphone_disable.png")));
    m_ui.lbStatusIn->setPixmap(QPixmap(QStringLiteral("://resource/SoundCard/mic_disable.png")));
    // Clears the details of the open device but not m_problem, so a problem text stays visible
    // until showProblem() is called with an empty one.
    m_infoParts.clear();
    updateInfo();
}

void SoundOutOptions::onDevice(int index)
{
    // Shared by the three boxes, so the index serves just to ignore a box left without a
    // selection. The signal carries the output device even when the microphone or the buffer size
    // changed; a receiver reads those through currentIn() and bufferSize().
    if (index < 0 || m_ui.cbDevicesOut->currentIndex() < 0 || m_outputDevices.empty())
        return;
    emit deviceChanged(itemAt(m_outputDevices, m_ui.cbDevicesOut->currentIndex()));
}

void SoundOutOptions::showProblem(const QString& text)
{
    m_problem = text;
    updateInfo();
}

void SoundOutOptions::updateInfo()
{
    // A problem takes precedence over the device details, which come back once the text is empty.
    // It is escaped because the label shows it as rich text and a "<" in it would be read as a
    // tag.
    if (!m_problem.isEmpty()) {
        m_ui.lbInfo->setText(QStringLiteral("<span style=\" color:#e0a040;\">") + m_problem.toHtmlEscaped() +
                             QStringLiteral("</span>"));
        return;
    }
    if (m_infoParts.isEmpty()) {
        m_ui.lbInfo->setText(QString());
        return;
    }
    // value() gives an empty string past the end, so a name without a colon leaves the device line
    // blank.
    const QString text = QStringLiteral("<span style=\" color:#a7a7a7;\">") + "<p>Driver: " + m_infoParts.value(0) +
                         "</p>" + "<p>Device: " + m_infoParts.value(1) + "</p>" + "<p>Buffer size: " +
                         QString::number(m_bufferSamples) + " samples</p>" + "<p>Sample rate: " + "48000" + " Hz</p>" +
                         "<p>Sample format: float 32 bit</p></span>";
    m_ui.lbInfo->setText(text);
}
