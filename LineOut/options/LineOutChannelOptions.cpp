/*
 * Builds one channel's settings page, turns its two Enable boxes into request signals, and moves
 * its fields to and from QSettings. A change of a box goes out as openedSC, closedSC, openedWave
 * or closedWave; the answer comes back through setCheckedSC or setCheckedWave, which block the
 * box's signal so that the answer is not taken for a new request. setupUi has to run first, since
 * the rest of the page uses the pointers it fills. A stored device that is not listed stays in
 * m_missingDevice, which saveState prefers to the box's text.
 */
#include "LineOutChannelOptions.h"

#include <QEvent>

#include "Common.h"
#include "RenderArea.h"
#include "ToMP3.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Text stored as UTF-8 bytes; read up to the first zero byte.
QString readText(QSettings& settings, const QString& key, const QString& fallback)
{
    // The fallback serves a missing key only: a key stored with empty text gives empty text, so a
    // title the user cleared stays cleared.
    if (!settings.contains(key))
        return fallback;
    QByteArray bytes = settings.value(key).toByteArray();
    // The bytes 'a', 'b', 0, 'c' give "ab"; without the cut, the zero and what follows it would
    // become part of the text.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromUtf8(bytes);
}

} // namespace

// Creates the widgets under the form, so Qt deletes them with it. The texts are left to
// retranslateUi, which can run again without building anything anew.
void Ui_LineOutChannelOptions::setupUi(QWidget* form)
{
    form->setObjectName(QStringLiteral("LineOutChannelOptions"));
    form->resize(742, 552);
    verticalLayout_2 = new QVBoxLayout(form);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(6);
    verticalLayout_2->setContentsMargins(12, 12, 12, 12);

    groupBox = new QGroupBox(form);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    verticalLayout = new QVBoxLayout(groupBox);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(9, 30, 9, 9);
    chbEnableSoundCard = new QCheckBox(groupBox);
    chbEnableSoundCard->setObjectName(QStringLiteral("chbEnableSoundCard"));
    verticalLayout->addWidget(chbEnableSoundCard);
    cbDevicesOut = new QComboBox(groupBox);
    cbDevicesOut->setObjectName(QStringLiteral("cbDevicesOut"));
    cbDevicesOut->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cbDevicesOut->setMinimumWidth(10);
    cbDevicesOut->setMaxVisibleItems(30);
    cbDevicesOut->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    verticalLayout->addWidget(cbDevicesOut);
    pLayoutOutputLevel = new QVBoxLayout();
    pLayoutOutputLevel->setObjectName(QStringLiteral("pLayoutOutputLevel"));
    verticalLayout->addLayout(pLayoutOutputLevel);
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    verticalLayout_2->addWidget(groupBox);

    groupBox_2 = new QGroupBox(form);
    groupBox_2->setObjectName(QStringLiteral("groupBox_2"));
    gridLayout = new QGridLayout(groupBox_2);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(9, 30, 9, 9);
    chbEnableWave = new QCheckBox(groupBox_2);
    chbEnableWave->setObjectName(QStringLiteral("chbEnableWave"));
    gridLayout->addWidget(chbEnableWave, 0, 0, 1, 3);
    lePath = new QLineEdit(groupBox_2);
    lePath->setObjectName(QStringLiteral("lePath"));
    lePath->setReadOnly(true);
    lePath->setInputMask(QString());
    gridLayout->addWidget(lePath, 1, 0, 1, 3);
    pbWaveOpen = new QToolButton(groupBox_2);
    pbWaveOpen->setObjectName(QStringLiteral("pbWaveOpen"));
    gridLayout->addWidget(pbWaveOpen, 1, 3);
    leTitle = new QLineEdit(groupBox_2);
    leTitle->setObjectName(QStringLiteral("leTitle"));
    gridLayout->addWidget(leTitle, 2, 0);
    label = new QLabel(groupBox_2);
    label->setObjectName(QStringLiteral("label"));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gridLayout->addWidget(label, 2, 1);
    sbTime = new QSpinBox(groupBox_2);
    sbTime->setObjectName(QStringLiteral("sbTime"));
    sbTime->setRange(1, 59);
    // The 5 here and the checked MP3 switch below equal the defaults restoreState takes for absent
    // keys; change them together.
    sbTime->setValue(5);
    gridLayout->addWidget(sbTime, 2, 2);
    chbConvertToMp3 = new QCheckBox(groupBox_2);
    chbConvertToMp3->setObjectName(QStringLiteral("chbConvertToMp3"));
    chbConvertToMp3->setChecked(true);
    gridLayout->addWidget(chbConvertToMp3, 3, 0, 1, 4);
    gridLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 4, 0);
    lbFileInfo = new QLabel(groupBox_2);
    lbFileInfo->setObjectName(QStringLiteral("lbFileInfo"));
    lbFileInfo->setTextFormat(Qt::RichText);
    gridLayout->addWidget(lbFileInfo, 5, 0, 1, 4);
    verticalLayout_2->addWidget(groupBox_2);
    verticalLayout_2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    retranslateUi(form);

    // A checked box locks the settings beside it and unchecking releases them. These connections
    // run on toggled, so code that blocks the signal has to set the state by hand.
    QObject::connect(chbEnableSoundCard, &QCheckBox::toggled, cbDevicesOut, &QWidget::setDisabled);
    for (QWidget* w : {static_cast<QWidget*>(lePath), static_cast<QWidget*>(pbWaveOpen),
                       static_cast<QWidget*>(leTitle), static_cast<QWidget*>(sbTime),
                       static_cast<QWidget*>(chbConvertToMp3)})
        QObject::connect(chbEnableWave, &QCheckBox::toggled, w, &QWidget::setDisabled);
}

// Sets texts alone, so the path, title, length and checks the user has entered survive a change of
// language.
void Ui_LineOutChannelOptions::retranslateUi(QWidget* form)
{
    const char* c = "LineOutChannelOptions";
    form->setWindowTitle(QCoreApplication::translate(c, "Form"));
    groupBox->setTitle(QCoreApplication::translate(c, "Sound card"));
    chbEnableSoundCard->setText(QCoreApplication::translate(c, "Enable"));
    groupBox_2->setTitle(QCoreApplication::translate(c, "Wave file"));
    chbEnableWave->setText(QCoreApplication::translate(c, "Enable"));
    lePath->setPlaceholderText(QCoreApplication::translate(c, "Path to save record"));
    pbWaveOpen->setText(QCoreApplication::translate(c, "..."));
    leTitle->setPlaceholderText(QCoreApplication::translate(c, "Title (default: Tarvos2_line_out_)"));
    label->setText(QCoreApplication::translate(c, "File length:"));
    sbTime->setSuffix(QCoreApplication::translate(c, " min"));
    chbConvertToMp3->setText(QCoreApplication::translate(c, "Convert output file to MP3"));
    lbFileInfo->setText(QStringLiteral("<html><head/><body><p><span style=\" color:#ffff00;\">") +
                        QCoreApplication::translate(c, "To save an MP3 file from line out you should install ffmpeg.") +
                        QStringLiteral("</span></p></body></html>"));
}

void LineOutChannelOptions::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        m_ui.retranslateUi(this);
    QWidget::changeEvent(event);
}

LineOutChannelOptions::LineOutChannelOptions(QWidget* parent) : QWidget(parent)
{
    m_ui.setupUi(this);
    initSoundCardResources();
    m_level = new RenderArea(this);
    m_level->setMinimumWidth(1);
    m_ui.pLayoutOutputLevel->addWidget(m_level);
    // With m_level as the context object the connection ends when the meter is deleted, so the
    // lambda does not run on a dead pointer.
    connect(this, &LineOutChannelOptions::signalLevel, m_level, [this](float dB) { m_level->setLevel(dB); });

    connect(m_ui.chbEnableSoundCard, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            emit openedSC();
        else
            emit closedSC();
    });
    connect(m_ui.chbEnableWave, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            emit openedWave();
        else
            emit closedWave();
    });
    connect(m_ui.pbWaveOpen, &QToolButton::clicked, this, &LineOutChannelOptions::onOpen);
    // A device the user picks replaces a stored one that was missing.
    connect(m_ui.cbDevicesOut, qOverload<int>(&QComboBox::activated), this, [this] { m_missingDevice.clear(); });
    m_ui.lePath->setText(Common::docsPath());

    // Whether the switch or the hint about ffmpeg is shown is settled once, here; setCheckedWave
    // asks haveFfmpeg again for the enabled state.
    const bool ffmpeg = ToMP3::haveFfmpeg();
    m_ui.chbConvertToMp3->setEnabled(ffmpeg);
    m_ui.chbConvertToMp3->setVisible(ffmpeg);
    m_ui.lbFileInfo->setVisible(!ffmpeg);
}

LineOutChannelOptions::~LineOutChannelOptions() = default;

// Blocking toggled also silences the connection from setupUi that locks the device list, so the
// list is locked or released here by hand.
void LineOutChannelOptions::setCheckedSC(bool checked)
{
    const QSignalBlocker blocker(m_ui.chbEnableSoundCard);
    m_ui.chbEnableSoundCard->setChecked(checked);
    m_ui.cbDevicesOut->setDisabled(checked);
}

// Same pattern as setCheckedSC: with toggled blocked, the fields are locked here one by one. The
// MP3 switch is not in the loop because it depends on ffmpeg too: unchecked with ffmpeg enables
// it, any other case disables it.
void LineOutChannelOptions::setCheckedWave(bool checked)
{
    const QSignalBlocker blocker(m_ui.chbEnableWave);
    m_ui.chbEnableWave->setChecked(checked);
    for (QWidget* w : {static_cast<QWidget*>(m_ui.lePath), static_cast<QWidget*>(m_ui.pbWaveOpen),
                       static_cast<QWidget*>(m_ui.leTitle), static_cast<QWidget*>(m_ui.sbTime)})
        w->setDisabled(checked);
    // Without ffmpeg the switch stays disabled and hidden.
    m_ui.chbConvertToMp3->setEnabled(!checked && ToMP3::haveFfmpeg());
}

// Texts are stored as UTF-8 bytes, which readText turns back. The WAV box's own state has no key,
// so a restore leaves that box as it is.
void LineOutChannelOptions::saveState(QSettings& settings) const
{
    // While a stored device is missing, its name is written again instead of the one the box
    // happens to show; otherwise one save with the device unplugged would lose the choice.
    settings.setValue(QStringLiteral("soundcard"),
                      (m_missingDevice.isEmpty() ? m_ui.cbDevicesOut->currentText() : m_missingDevice).toUtf8());
    settings.setValue(QStringLiteral("wavefilepath"), m_ui.lePath->text().toUtf8());
    settings.setValue(QStringLiteral("title"), m_ui.leTitle->text().toUtf8());
    settings.setValue(QStringLiteral("wavetime"), static_cast<uint>(m_ui.sbTime->value()));
    settings.setValue(QStringLiteral("toMp3"), m_ui.chbConvertToMp3->isChecked());
    settings.setValue(QStringLiteral("soundcard_enable"), m_ui.chbEnableSoundCard->isChecked());
}

// The order matters: device, folder, title and length are set before the sound-card box, since
// checking that box emits openedSC at once and a listener then finds the values in place.
void LineOutChannelOptions::restoreState(QSettings& settings)
{
    m_missingDevice.clear();
    if (settings.contains(QStringLiteral("soundcard"))) {
        const QString chosen = readText(settings, QStringLiteral("soundcard"), QString());
        setCurrent(m_ui.cbDevicesOut, chosen);
        // setCurrent leaves the box alone when it finds nothing, so a differing text afterwards
        // means the device is not listed. An empty stored name does not count as a missing device.
        if (!chosen.isEmpty() && m_ui.cbDevicesOut->currentText() != chosen) {
            m_missingDevice = chosen;
            qWarning("line out: the chosen device %s is not there; nothing is used meanwhile, the choice is kept",
                     qUtf8Printable(chosen));
        }
    }
    m_ui.lePath->setText(readText(settings, QStringLiteral("wavefilepath"), m_ui.lePath->text()));
    m_ui.leTitle->setText(readText(settings, QStringLiteral("title"), m_ui.leTitle->text()));
    // Two limits work here: qMin keeps the cast to int in range, and the spin box then clamps to
    // its own 1 to 59. A stored 4000000000 becomes 1000 and then 59; a stored 0 becomes 1.
    m_ui.sbTime->setValue(static_cast<int>(qMin(settings.value(QStringLiteral("wavetime"), 5u).toUInt(), 1000u)));
    m_ui.chbConvertToMp3->setChecked(settings.value(QStringLiteral("toMp3"), true).toBool());
    m_ui.chbEnableSoundCard->setChecked(settings.value(QStringLiteral("soundcard_enable"), false).toBool());
}

void LineOutChannelOptions::setCurrent(QComboBox* combo, const QString& text)
{
    Q_ASSERT_X(combo, "LineOutChannelOptions::setCurrent", "combo != nullptr");
    if (!combo)
        return;
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

// Each text is changed and put back, because setting an equal text would make the model report no
// change. Texts, order and the selected index end as they began.
void LineOutChannelOptions::switchDpi()
{
    for (int i = 0; i < m_ui.cbDevicesOut->count(); ++i) {
        const QString text = m_ui.cbDevicesOut->itemText(i);
        m_ui.cbDevicesOut->setItemText(i, QStringLiteral("  "));
        m_ui.cbDevicesOut->setItemText(i, text);
    }
}

void LineOutChannelOptions::onOpen()
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, tr("Open Directory"), m_ui.lePath->text(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (!folder.isEmpty())
        m_ui.lePath->setText(folder);
}
