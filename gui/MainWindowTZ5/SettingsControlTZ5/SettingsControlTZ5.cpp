// Construction, widget lookup, connections, focus, knob, closing and the
// persisted tuner mode of the TZ5 settings pages. The pages' handlers are in
// SettingsControlTZ5Pages.cpp.
#include "SettingsControlTZ5.h"

#include "CheckedConnect.h"
#include "CwSync.h"
#include "DeviceManagerAbstract.h"
#include "KnobControl.h"
#include "ManagerLoader.h"
#include "MemoryPanel.h"
#include "MicSync.h"
#include "TouchSlider.h"
#include "ZQAudioServer.h"

#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>

#include <new>

namespace {

// The key that writeSettings and readSettings share; changing it makes modes stored earlier
// unreadable, and readSettings then falls back to 0.
const QString kAtuMode = QStringLiteral("AtuMode");

// A widget of the form by class and object name, searched recursively; a
// missing one ends the construction.
template <typename T>
T* required(QWidget* root, const char* name)
{
    // findChild matches class and name together, so a widget of the right name but another class
    // counts as missing too. Callers use the result without a null test.
    T* widget = root->findChild<T*>(QLatin1String(name));
    if (!widget)
        throw std::bad_alloc();
    return widget;
}

// Gives null when the form lacks the widget, so each use of the result needs a test.
template <typename T>
T* optional(QWidget* root, const char* name)
{
    return root->findChild<T*>(QLatin1String(name));
}

// Keeps the order of the names: entry i of the result belongs to names[i], which the code that
// works by index relies on. One missing widget throws for the whole list.
template <typename T>
QVector<T*> requiredList(QWidget* root, const QVector<const char*>& names)
{
    QVector<T*> out;
    out.reserve(names.size());
    for (const char* name : names)
        out << required<T>(root, name);
    return out;
}

} // namespace

// The widgets are found and set up before the manager and the sync objects are connected, so a
// notice from those cannot meet a widget pointer that is not yet set. If a lookup throws, this
// destructor does not run, but the finished members and the QObject base are still destroyed, and
// with them the button groups parented to this object.
SettingsControlTZ5::SettingsControlTZ5(QWidget* central, ManagerLoader* loader, QObject* parent)
    : QObject(parent)
    , m_loader(loader)
{
    if (!m_loader || !central)
        throw std::bad_alloc();
    m_manager = m_loader->getManager();
    if (!m_manager)
        throw std::bad_alloc();
    m_pages = required<QStackedWidget>(central, "swFunctions");
    initialize(central);
    connectModel();
    connectSyncs();
    // Starts the interval that setMultiStep measures, so a knob step that comes within
    // KnobIntervalMs of construction is dropped.
    m_knobTimer.start();
}

SettingsControlTZ5::~SettingsControlTZ5() = default;

// The order matters: findWidgets fills m_focus and the widget pointers that the rest reads, and
// the CW values are shown last, when the handlers are already connected.
void SettingsControlTZ5::initialize(QWidget* central)
{
    m_touch = std::make_unique<TouchSlider>();
    findWidgets(central);

    // All listed frames start unlit, although buildFocus has already checked the first button of
    // each list; the highlight appears once focusItem runs. Pages without a focus list simply have
    // no frames to visit.
    for (const FocusList& list : m_focus) {
        for (QFrame* frame : list.frames)
            frame->setStyleSheet(QLatin1String(frameStyleOff));
    }
    // This frame is not in the page's list, which holds "frameCwWidth" at the ramp's place, so the
    // loop above does not reach it.
    m_frameCwRamp->setStyleSheet(QLatin1String(frameStyleOff));

    for (int page : {PageMixer, PageRxEqualizer, PageTransmitter, PageMicCw, PageVoxComp}) {
        for (QSlider* slider : m_focus[page].sliders)
            slider->installEventFilter(m_touch.get());
    }
    // After the touch filter, so that this one sees the right button first.
    for (int page : {PageRxEqualizer, PageMixer}) {
        // Qt calls the filter installed last first. The mixer's volume sliders get this filter
        // too, but eventFilter leaves their value alone.
        for (QSlider* slider : m_focus[page].sliders)
            slider->installEventFilter(this);
    }

    // The control panel's headset microphone exists while the bridge audio
    // carries it; the bridge starts disabled.
    const bool bridge = zq::tarv2::ZQAudioServer::instance()->enable();
    // The switch button is optional on the form and may be null; the frame is a required widget
    // and needs no test.
    if (m_micPultexSw)
        m_micPultexSw->setVisible(bridge);
    m_micPultexFrame->setVisible(bridge);

    connectWidgets();

    // A local copy, read once: connectWidgets has already run, so a setChecked that changes a
    // button also calls cwFlagToggled, and the lines after it still use the values read here.
    const SDR::CwParam cw = CwSync::instance()->cwParam();
    m_cwBreakIn->setChecked(cw.breakIn);
    m_cwIambic->setChecked(cw.iambic);
    m_cwRevPaddle->setChecked(cw.reversePaddle);
    showCwValues(cw);
}

// Fills m_focus and the widget members. In each buildFocus call the three name lists run in
// parallel: position i names the button, the slider and the frame of one item. That position
// becomes the button's id and is the index that highlightStyle, knobStep and changeValue work
// with, so inserting or moving an item means adapting those as well.
void SettingsControlTZ5::findWidgets(QWidget* central)
{
    buildFocus(central, PageMixer, {"pbMixerVolumeA", "pbMixerBalanceA", "pbMixerVolumeB", "pbMixerBalanceB"},
               {"slMixerVolumeA", "slMixerBalanceA", "slMixerVolumeB", "slMixerBalanceB"},
               {"wgtMixerVolumeA", "wgtMixerBalanceA", "wgtMixerVolumeB", "wgtMixerBalanceB"}, false);
    // Eighteen bands. Only the position pairs the widgets, as the names differ for the same band:
    // "pbRxEqMarker31" goes with "slRx32Hz", and "pbRxEqMarker11k" with "slRx11_2kHz".
    buildFocus(central, PageRxEqualizer,
               {"pbRxEqMarker31", "pbRxEqMarker63", "pbRxEqMarker87", "pbRxEqMarker125", "pbRxEqMarker175",
                "pbRxEqMarker250", "pbRxEqMarker350", "pbRxEqMarker500", "pbRxEqMarker700", "pbRxEqMarker1k",
                "pbRxEqMarker1_4k", "pbRxEqMarker2k", "pbRxEqMarker2_8k", "pbRxEqMarker4k", "pbRxEqMarker5_6k",
                "pbRxEqMarker8k", "pbRxEqMarker11k", "pbRxEqMarker16k"},
               {"slRx32Hz", "slRx63Hz", "slRx87Hz", "slRx125Hz", "slRx175Hz", "slRx250Hz", "slRx350Hz",
                "slRx500Hz", "slRx700Hz", "slRx1kHz", "slRx1_4kHz", "slRx2kHz", "slRx2_8kHz", "slRx4kHz",
                "slRx5_6kHz", "slRx8kHz", "slRx11_2kHz", "slRx16kHz"},
               {"wgtRxEq31", "wgtRxEq63", "wgtRxEq87", "wgtRxEq125", "wgtRxEq175", "wgtRxEq250", "wgtRxEq350",
                "wgtRxEq500", "wgtRxEq700", "wgtRxEq1k", "wgtRxEq1_4k", "wgtRxEq2k", "wgtRxEq2_8k", "wgtRxEq4k",
                "wgtRxEq5_6k", "wgtRxEq8k", "wgtRxEq11k", "wgtRxEq16k"},
               false);
    m_rxEqTitle = required<QLabel>(central, "lbRxEqTitle");

    // Ten items whose widget names differ only in the prefix: "SsbLow" gives "pbTxSsbLow",
    // "slTxSsbLow", "wgtTxSsbLow" and "sbTxSsbLow".
    const QVector<const char*> tx = {"SsbLow", "SsbHigh", "AmHigh", "FmDeviation", "DiglLow",
                                     "DiglHigh", "DiglOffset", "DiguLow", "DiguHigh", "DiguOffset"};
    QVector<QByteArray> txNames[4];
    for (const char* item : tx) {
        txNames[0] << QByteArray("pbTx") + item;
        txNames[1] << QByteArray("slTx") + item;
        txNames[2] << QByteArray("wgtTx") + item;
        txNames[3] << QByteArray("sbTx") + item;
    }
    // These lists only point into the byte arrays of txNames, so they are filled after the names
    // are complete, and txNames must stay unchanged until the last lookup below.
    QVector<const char*> txLists[4];
    for (int i = 0; i < 4; ++i) {
        for (const QByteArray& name : txNames[i])
            txLists[i] << name.constData();
    }
    buildFocus(central, PageTransmitter, txLists[0], txLists[1], txLists[2], true);
    m_txBoxes = requiredList<QSpinBox>(central, txLists[3]);
    m_diglSync = required<QPushButton>(central, "pbDiglSync");
    m_diguSync = required<QPushButton>(central, "pbDiguSync");

    buildFocus(central, PageDsp, {"pbLabelNb1Threshold", "pbLabelNb2Threshold"},
               {"slNb1Threshold", "slNb2Threshold"}, {"frNb1Threshold", "frNb2Threshold"}, true);
    m_nbBoxes = requiredList<QDoubleSpinBox>(central, {"sbNb1Threshold", "sbNb2Threshold"});

    // Positions 0 to 3 are the microphone gains, 4 to 9 the CW values. That split at 4 is repeated
    // in connectWidgets and highlightStyle, and knobStep singles out 4 and 5.
    buildFocus(central, PageMicCw,
               {"pbMic1GainSW", "pbMic2GainSW", "pbMicPcGainSW", "pbMicPultexGainSW", "pbCwBreakInSw",
                "pbCwPitchSw", "pbCwRampSw", "pbCwDash", "pbCwDot", "pbCwPause"},
               {"slMic1Gain", "slMic2Gain", "slMicPCGain", "slMicPultexGain", "slCwBreakIn", "slCwPitch",
                "slCwRamp", "slCwDash", "slCwDot", "slCwPause"},
               {"frameMic1Gain", "frameMic2Gain", "frameMicPCGain", "frameMicPultexGain", "frameCwBreakIN",
                "frameCwPitch", "frameCwWidth", "frameCwDash", "frameCwDot", "frameCwPause"},
               false);
    m_frameCwRamp = required<QFrame>(central, "frameCwRamp");
    m_micCwLabels = requiredList<QLabel>(central, {"lbMic1Gain", "lbMic2Gain", "lbMicPCGain", "lbMicPultexGain",
                                                   "lbCwBreakIn", "lbCwPitch", "lbCwRamp", "lbCwDash",
                                                   "lbCwDot", "lbCwPause"});
    // Position 3 of the frame list is "frameMicPultexGain", so this line has to follow the
    // buildFocus call for the page.
    m_micPultexFrame = m_focus[PageMicCw].frames.at(3);
    m_micSelect = new QButtonGroup(this);
    m_micSelect->setExclusive(true);
    // The id counts on even when a button is missing, so an id means the same microphone on every
    // form: without "pbMic2Sw", "pbMicPCSw" still gets 2.
    int micId = 0;
    for (const char* name : {"pbMic1Sw", "pbMic2Sw", "pbMicPCSw", "pbMicPultexSw"}) {
        if (auto* button = optional<QPushButton>(central, name)) {
            button->setCheckable(true);
            m_micSelect->addButton(button, micId);
        }
        ++micId;
    }
    // button(0) is null when the form has no "pbMic1Sw"; then no microphone is selected at first.
    if (QAbstractButton* first = m_micSelect->button(0))
        first->setChecked(true);
    m_micPultexSw = optional<QPushButton>(central, "pbMicPultexSw");
    m_cwBreakIn = required<QPushButton>(central, "pbCwBreakIn");
    m_cwIambic = required<QPushButton>(central, "pbCwIambic");
    m_cwRevPaddle = required<QPushButton>(central, "pbCwRevPaddle");
    m_cwTypeB = required<QPushButton>(central, "pbCwTypeB");
    // connectWidgets listens to toggled, which a button that is not checkable does not emit.
    for (QPushButton* button : {m_cwBreakIn, m_cwIambic, m_cwRevPaddle, m_cwTypeB})
        button->setCheckable(true);
    m_wpm = required<QLabel>(central, "lbWpm");

    // Five items but four integer boxes: the compressor at position 4 has a box for fractional
    // values, kept in m_compress. Positions 0 to 3 match between m_voxBoxes and the sliders.
    buildFocus(central, PageVoxComp, {"pbVoxThrMic1", "pbVoxThrMic2", "pbVoxThrMicPc", "pbVoxTimeout", "pbCompress"},
               {"slVoxThrMic1", "slVoxThrMic2", "slVoxThrMicPc", "slVoxTimeout", "slCompress"},
               {"wgtVoxThrMic1", "wgtVoxThrMic2", "wgtVoxThrMicPc", "wgtVoxTimeout", "wgtCompress"}, true);
    m_voxBoxes = requiredList<QSpinBox>(central, {"sbVoxThrMic1", "sbVoxThrMic2", "sbVoxThrMicPc", "sbVoxTimeout"});
    m_compress = required<QDoubleSpinBox>(central, "sbCompress");

    // The order is burst tone frequency, repeater shift, CTCSS receive tone, CTCSS transmit tone,
    // burst tone timeout, CTCSS level. The table nfmSlots in connectWidgets picks its handlers by
    // the same positions.
    buildFocus(central, PageNfm,
               {"pbLabelBurstToneFreq", "pbLabelRptrShift", "pbLabelCtcssRxTone", "pbLabelCtcssTxTone",
                "pbLabelBurstToneTimeout", "pbLabelCtcssLevel"},
               {"slBurstToneFreq", "slRptrShift", "slCtcssRxTone", "slCtcssTxTone", "slBurstToneTimeout",
                "slCtcssLevel"},
               {"frBurstToneFreq", "frRptrShift", "frCtcssRxTone", "frCtcssTxTone", "frBurstToneTimeout",
                "frCtcssLevel"},
               true);

    m_tunePower = required<QSlider>(central, "slTunePower");
    // One button for each settings page that can be closed this way; connectWidgets joins all
    // fourteen to closeSettings.
    m_closeButtons = requiredList<QPushButton>(
        central, {"pcSettingsClose1", "pcSettingsClose2", "pcSettingsClose3", "pcSettingsClose4",
                  "pcSettingsClose5", "pcSettingsClose6", "pcSettingsClose7", "pcSettingsClose8",
                  "pcSettingsClose9", "pcSettingsClose10", "pcSettingsClose11", "pcSettingsClose12",
                  "pcSettingsClose13", "pcSettingsClose14"});

    m_mixerRx = makeGroup({required<QPushButton>(central, "pbMixerRx1SW"),
                           required<QPushButton>(central, "pbMixerRx2SW")});

    m_rxWf = required<QPushButton>(central, "pbRxWf");
    m_wfAuto = required<QPushButton>(central, "pbWfAuto");
    m_vhfLna = required<QPushButton>(central, "pbVhfLna");
    m_extRef = required<QPushButton>(central, "pbExtRef");
    m_audioOff = required<QPushButton>(central, "pbAudioOff");
    for (QPushButton* button : {m_rxWf, m_wfAuto, m_vhfLna, m_extRef, m_audioOff})
        button->setCheckable(true);
    // The ids are 0 for 39 kHz, 1 for 78, 2 for 156 and 3 for 312; changedSampleRate receives the
    // id, not the rate.
    m_sampleRate = makeGroup({required<QPushButton>(central, "pbSr39kHz"), required<QPushButton>(central, "pbSr78kHz"),
                              required<QPushButton>(central, "pbSr156kHz"),
                              required<QPushButton>(central, "pbSr312kHz")});

    // The ids are 0 bypass, 1 transmit, 2 receive. readSettings takes the stored number as such an
    // id, so a new order here would change the meaning of settings already saved.
    m_tuner = makeGroup({required<QPushButton>(central, "pbTunerBypass"), required<QPushButton>(central, "pbTunerTx"),
                         required<QPushButton>(central, "pbTunerRx")});
    m_tunerTune = required<QPushButton>(central, "pbTunerTune");
    m_tunerTune->setCheckable(true);

    m_burstToneSw = required<QPushButton>(central, "pbBurstToneSw");
    m_rptrSw = required<QPushButton>(central, "pbRtprSw");
    m_ctcssSw = required<QPushButton>(central, "pbCtcssSw");
    for (QPushButton* button : {m_burstToneSw, m_rptrSw, m_ctcssSw})
        button->setCheckable(true);
    m_ctcssMode = makeGroup({required<QPushButton>(central, "pbCtcssRxTx"), required<QPushButton>(central, "pbCtcssRx"),
                             required<QPushButton>(central, "pbCtcssTx")});
}

// Builds the focus list of one page. The exclusive group holds the focus: its checked id is the
// position of the item the knob works on. The button list must not be empty, as its first entry
// gets checked, and the group belongs to this object.
void SettingsControlTZ5::buildFocus(QWidget* central, int page, const QVector<const char*>& buttons,
                                    const QVector<const char*>& sliders, const QVector<const char*>& frames,
                                    bool enabled)
{
    FocusList& list = m_focus[page];
    list.buttons = requiredList<QPushButton>(central, buttons);
    list.sliders = requiredList<QSlider>(central, sliders);
    list.frames = requiredList<QFrame>(central, frames);
    list.group = new QButtonGroup(this);
    list.group->setExclusive(true);
    for (int i = 0; i < list.buttons.size(); ++i) {
        QPushButton* button = list.buttons.at(i);
        button->setCheckable(true);
        // A disabled button cannot be clicked but still takes setChecked, so on pages built with
        // false the focus moves by code only, as focusItem does for the knob.
        button->setEnabled(enabled);
        list.group->addButton(button, i);
    }
    list.buttons.first()->setChecked(true);
}

// Numbers the buttons 0, 1, 2 and so on in the given order. Unlike buildFocus it checks none of
// them, so checkedId() is -1 until one is selected. The group is owned by this object.
QButtonGroup* SettingsControlTZ5::makeGroup(const QVector<QAbstractButton*>& buttons)
{
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (int i = 0; i < buttons.size(); ++i) {
        buttons.at(i)->setCheckable(true);
        group->addButton(buttons.at(i), i);
    }
    return group;
}

// The direction from the form to the handlers and the manager. It needs the pointers and lists of
// findWidgets; connectModel and connectSyncs add the way back.
void SettingsControlTZ5::connectWidgets()
{
    for (QPushButton* close : m_closeButtons)
        CHECKED_CONNECT(close, &QPushButton::clicked, this, &SettingsControlTZ5::closeSettings);

    // Mixer.
    connectMixerSliders();
    // A second slot on the same four sliders. changedMixerRx takes off only the volume and balance
    // slots, so this one also runs for the values loaded there.
    for (QSlider* slider : m_focus[PageMixer].sliders)
        CHECKED_CONNECT(slider, &QSlider::valueChanged, this, &SettingsControlTZ5::mixerValueChanged);
    // idReleased comes from a button being released, not from setChecked, so a selection made by
    // code does not call the handler.
    CHECKED_CONNECT(m_mixerRx, &QButtonGroup::idReleased, this, &SettingsControlTZ5::changedMixerRx);

    // Microphones and CW.
    CHECKED_CONNECT(m_micSelect, &QButtonGroup::idReleased, this, &SettingsControlTZ5::changedMicId);
    for (QSlider* slider : m_focus[PageMicCw].sliders)
        CHECKED_CONNECT(slider, &QSlider::valueChanged, this, &SettingsControlTZ5::changedMicCwParam);
    for (QPushButton* button : {m_cwBreakIn, m_cwIambic, m_cwRevPaddle, m_cwTypeB})
        CHECKED_CONNECT(button, &QPushButton::toggled, this, &SettingsControlTZ5::cwFlagToggled);
    // The CW sliders, 4 to 9, get this slot in addition to changedMicCwParam, which serves all
    // ten.
    for (int i = 4; i < m_focus[PageMicCw].sliders.size(); ++i)
        CHECKED_CONNECT(m_focus[PageMicCw].sliders.at(i), &QSlider::valueChanged, this,
                        &SettingsControlTZ5::cwValueChanged);

    // Receive equalizer.
    for (QSlider* slider : m_focus[PageRxEqualizer].sliders)
        CHECKED_CONNECT(slider, &QSlider::valueChanged, this, &SettingsControlTZ5::onRxEqualizerValue);

    // Front end.
    CHECKED_CONNECT(m_rxWf, &QPushButton::toggled, m_manager, &DeviceManagerAbstract::setWideFilter);
    // toggled is emitted only when the state really changes, also when code changes it. Showing a
    // state the button already has therefore sends nothing to the manager.
    CHECKED_CONNECT(m_wfAuto, &QPushButton::toggled, m_manager, &DeviceManagerAbstract::setWideFilterAuto);
    CHECKED_CONNECT(m_vhfLna, &QPushButton::toggled, m_manager, &DeviceManagerAbstract::setVhfLna);
    CHECKED_CONNECT(m_extRef, &QPushButton::toggled, m_manager, &DeviceManagerAbstract::setExternalReference);
    CHECKED_CONNECT(m_audioOff, &QPushButton::toggled, m_manager, &DeviceManagerAbstract::setDisableAudio);
    CHECKED_CONNECT(m_sampleRate, &QButtonGroup::idReleased, this, &SettingsControlTZ5::changedSampleRate);

    // Noise blankers.
    const FocusList& dsp = m_focus[PageDsp];
    // The handlers exist once for the slider's int and once for the box's double; qOverload
    // selects the one that fits the signal, since the bare name would be ambiguous.
    CHECKED_CONNECT(dsp.sliders.at(0), &QSlider::valueChanged, this,
                    qOverload<int>(&SettingsControlTZ5::onNb1Threshold));
    CHECKED_CONNECT(dsp.sliders.at(1), &QSlider::valueChanged, this,
                    qOverload<int>(&SettingsControlTZ5::onNb2Threshold));
    CHECKED_CONNECT(m_nbBoxes.at(0), qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                    qOverload<double>(&SettingsControlTZ5::onNb1Threshold));
    CHECKED_CONNECT(m_nbBoxes.at(1), qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                    qOverload<double>(&SettingsControlTZ5::onNb2Threshold));

    // Compressor.
    CHECKED_CONNECT(m_compress, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                    &SettingsControlTZ5::setCompLevel2);

    // Tuner.
    CHECKED_CONNECT(m_tuner, &QButtonGroup::idClicked, this, &SettingsControlTZ5::setTunerMode);
    // This one uses toggled, so setting the button by code calls setTunerTune as well, while the
    // mode buttons report through idClicked only when clicked.
    CHECKED_CONNECT(m_tunerTune, &QPushButton::toggled, this, &SettingsControlTZ5::setTunerTune);

    // NFM.
    CHECKED_CONNECT(m_burstToneSw, &QPushButton::toggled, this, qOverload<bool>(&SettingsControlTZ5::onBurstTone));
    CHECKED_CONNECT(m_rptrSw, &QPushButton::toggled, this, qOverload<bool>(&SettingsControlTZ5::onRptr));
    CHECKED_CONNECT(m_ctcssSw, &QPushButton::toggled, this, qOverload<bool>(&SettingsControlTZ5::onCtcss));
    CHECKED_CONNECT(m_ctcssMode, &QButtonGroup::idReleased, this, qOverload<int>(&SettingsControlTZ5::onCtcssMode));
    const FocusList& nfm = m_focus[PageNfm];
    using Slot = void (SettingsControlTZ5::*)(int);
    // The Slot type selects the overloads with one int, the user's side; connectSyncs joins those
    // with two ints. The entries must follow the slider order of PageNfm and be as many as the
    // sliders, because the loop indexes the table by slider position.
    const Slot nfmSlots[] = {&SettingsControlTZ5::onBurstToneFreq, &SettingsControlTZ5::onRptrShift,
                             &SettingsControlTZ5::onCtcssRxId,     &SettingsControlTZ5::onCtcssTxId,
                             &SettingsControlTZ5::onBurstToneTimeout, &SettingsControlTZ5::onCtcssLevel};
    for (int i = 0; i < nfm.sliders.size(); ++i)
        CHECKED_CONNECT(nfm.sliders.at(i), &QSlider::valueChanged, this, nfmSlots[i]);
}

// Sliders 0 and 2 are the volumes, 1 and 3 the balances. changedMixerRx undoes and repeats exactly
// these four connections, so a change here has to be made there too.
void SettingsControlTZ5::connectMixerSliders()
{
    const FocusList& mixer = m_focus[PageMixer];
    CHECKED_CONNECT(mixer.sliders.at(0), &QSlider::valueChanged, this, &SettingsControlTZ5::changedVolume);
    CHECKED_CONNECT(mixer.sliders.at(2), &QSlider::valueChanged, this, &SettingsControlTZ5::changedVolume);
    CHECKED_CONNECT(mixer.sliders.at(1), &QSlider::valueChanged, this, &SettingsControlTZ5::changedBalance);
    CHECKED_CONNECT(mixer.sliders.at(3), &QSlider::valueChanged, this, &SettingsControlTZ5::changedBalance);
}

// The way back from the manager: its change signals go to handlers that are separate from those of
// the widgets, such as setTunerModeFromManager beside setTunerMode.
void SettingsControlTZ5::connectModel()
{
    DeviceManagerAbstract* m = m_manager;
    CHECKED_CONNECT(m, &DeviceManagerAbstract::volumeChanged, this, &SettingsControlTZ5::setVolumeChanged);
    CHECKED_CONNECT(m, &DeviceManagerAbstract::balanceChanged, this, &SettingsControlTZ5::setBalanceChanged);
    CHECKED_CONNECT(m, &DeviceManagerAbstract::micIdChanged, this, &SettingsControlTZ5::micIdChanged);
    CHECKED_CONNECT(m, &DeviceManagerAbstract::postInit, this, &SettingsControlTZ5::postInit);
    CHECKED_CONNECT(m, &DeviceManagerAbstract::wideFilterChanged, this, &SettingsControlTZ5::setWideFilter);
    CHECKED_CONNECT(m, &DeviceManagerAbstract::wideFilterAutoChanged, this, &SettingsControlTZ5::setWideFilterAuto);
    CHECKED_CONNECT(m, &DeviceManagerAbstract::vhfLnaChanged, this, &SettingsControlTZ5::setVhfLna);
    CHECKED_CONNECT(m, &DeviceManagerAbstract::externalReferenceChanged, this,
                    &SettingsControlTZ5::setExternalReference);
    CHECKED_CONNECT(m, &DeviceManagerAbstract::disableAudioChanged, this, &SettingsControlTZ5::setDisableAudio);
    CHECKED_CONNECT(m, &DeviceManagerAbstract::sampleRateIndexChanged, this,
                    &SettingsControlTZ5::setSampleRateIndex);
    CHECKED_CONNECT(m, &DeviceManagerAbstract::nb1ThresholdChanged, this, &SettingsControlTZ5::setNb1Threshold);
    CHECKED_CONNECT(m, &DeviceManagerAbstract::nb2ThresholdChanged, this, &SettingsControlTZ5::setNb2Threshold);
    CHECKED_CONNECT(m, &DeviceManagerAbstract::compLevelChanged, this, &SettingsControlTZ5::setCompLevel);
    CHECKED_CONNECT(m, &DeviceManagerAbstract::tunerModeChanged, this, &SettingsControlTZ5::setTunerModeFromManager);
    CHECKED_CONNECT(m, &DeviceManagerAbstract::tunerTuneChanged, this, &SettingsControlTZ5::setTunerTuneFromManager);
}

// Joins the shared objects for microphone gain, CW, NFM and bridge audio, which are reached
// through instance() and not through the manager.
void SettingsControlTZ5::connectSyncs()
{
    CHECKED_CONNECT(MicSync::instance(), &MicSync::valueChanged, this, &SettingsControlTZ5::showMicGain);
    CHECKED_CONNECT(CwSync::instance(), &CwSync::cwParamChanged, this, &SettingsControlTZ5::showCwParam);

    // Through the controller, so that the join ends with it.
    CHECKED_CONNECT(zq::tarv2::ZQAudioServer::instance(), &zq::tarv2::ZQAudioServer::enableChanged, this,
                    [this](bool state) {
                        if (m_micPultexSw)
                            m_micPultexSw->setVisible(state);
                        m_micPultexFrame->setVisible(state);
                    });

    NfmSync* nfm = NfmSync::instance();
    // The overloads with a leading int take the notices of NfmSync; those without it serve the
    // page's own widgets. Mixing them up would not compile, as the argument lists differ.
    CHECKED_CONNECT(nfm, &NfmSync::burstToneChanged, this, qOverload<int, bool>(&SettingsControlTZ5::onBurstTone));
    CHECKED_CONNECT(nfm, &NfmSync::rptrChanged, this, qOverload<int, bool>(&SettingsControlTZ5::onRptr));
    CHECKED_CONNECT(nfm, &NfmSync::ctcssChanged, this, qOverload<int, bool>(&SettingsControlTZ5::onCtcss));
    CHECKED_CONNECT(nfm, &NfmSync::ctcssModeChanged, this,
                    qOverload<int, NfmSync::CtcssTone>(&SettingsControlTZ5::onCtcssMode));
    CHECKED_CONNECT(nfm, &NfmSync::burstToneFreqChanged, this,
                    qOverload<int, int>(&SettingsControlTZ5::onBurstToneFreq));
    CHECKED_CONNECT(nfm, &NfmSync::burstToneTimeoutChanged, this,
                    qOverload<int, int>(&SettingsControlTZ5::onBurstToneTimeout));
    CHECKED_CONNECT(nfm, &NfmSync::rptrShiftChanged, this, qOverload<int, int>(&SettingsControlTZ5::onRptrShift));
    CHECKED_CONNECT(nfm, &NfmSync::ctcssRxIdChanged, this, qOverload<int, int>(&SettingsControlTZ5::onCtcssRxId));
    CHECKED_CONNECT(nfm, &NfmSync::ctcssTxIdChanged, this, qOverload<int, int>(&SettingsControlTZ5::onCtcssTxId));
    CHECKED_CONNECT(nfm, &NfmSync::ctcssLevelChanged, this, qOverload<int, int>(&SettingsControlTZ5::onCtcssLevel));
}

// The page index counts only while the stack is on screen. isVisible() is also false when a parent
// window is hidden, so the result is -1 then as well.
int SettingsControlTZ5::currentOptVisible() const
{
    return m_pages->isVisible() ? m_pages->currentIndex() : -1;
}

// Gives null for an index outside the pages, such as the -1 of an empty stack, and for pages that
// buildFocus did not set up. The pointer refers to m_focus and is not to be deleted.
const SettingsControlTZ5::FocusList* SettingsControlTZ5::focusOf(int page) const
{
    if (page < 0 || page >= PageCount || !m_focus[page].group)
        return nullptr;
    return &m_focus[page];
}

// Chooses the lit style by the positions set in findWidgets. On the VOX page 4 is the compressor;
// on the NFM page 0 and 4 belong to the burst tone, 1 is the repeater shift, and 2, 3 and 5 are
// CTCSS.
const char* SettingsControlTZ5::highlightStyle(int page, int index) const
{
    switch (page) {
    case PageMixer:
    case PageTransmitter:
        return frameStyleOnMixer;
    case PageRxEqualizer:
        return frameStyleOnRX;
    case PageDsp:
        return frameStyleOnCtcss;
    case PageMicCw:
        return index < 4 ? frameStyleOnMic : frameStyleOnCW;
    case PageVoxComp:
        return index == 4 ? frameStyleOnComp : frameStyleOnCW;
    case PageNfm:
        if (index == 0 || index == 4)
            return frameStyleOnBurstTone;
        return index == 1 ? frameStyleOnRptrShift : frameStyleOnCtcss;
    default:
        return frameStyleOff;
    }
}

// Slider units for one knob step; changeValue multiplies it by the direction. A direction of -2 on
// the burst tone frequency (page NFM, position 0) moves the slider by -100.
int SettingsControlTZ5::knobStep(int page, int index) const
{
    switch (page) {
    case PageTransmitter:
        return 10;
    case PageDsp:
        return 5;
    case PageMicCw:
        return index == 4 || index == 5 ? 10 : 1;
    case PageVoxComp:
        return index == 3 ? 10 : 1;
    case PageNfm:
        if (index == 0)
            return 50;
        return index == 1 || index == 4 ? 10 : 1;
    default:
        return 1;
    }
}

// Moves focus and highlight together. The exclusive group unchecks the former button by itself,
// but the frames know nothing of each other, so all are switched off before one is lit. The index
// is not tested: it must lie within the lists, and the page must have been built by buildFocus.
void SettingsControlTZ5::focusItem(int page, int index)
{
    const FocusList& list = m_focus[page];
    list.buttons.at(index)->setChecked(true);
    for (QFrame* frame : list.frames)
        frame->setStyleSheet(QLatin1String(frameStyleOff));
    list.frames.at(index)->setStyleSheet(QLatin1String(highlightStyle(page, index)));
}

// Any direction above 0 goes forward, everything else goes back, always by one item however large
// the number. The memory and profile pages have no focus list here and pass the step on.
void SettingsControlTZ5::switchFocus(int direction)
{
    const int page = m_pages->currentIndex();
    if (page == PageMemory) {
        if (direction > 0)
            MemoryPanel::instance()->selectNext();
        else
            MemoryPanel::instance()->selectPrev();
        return;
    }
    if (page == PageProfiles) {
        if (direction > 0)
            emit nextProfileSelected();
        else
            emit prevProfileSelected();
        return;
    }
    const FocusList* list = focusOf(page);
    if (!list)
        return;
    const int n = list->buttons.size();
    const int c = list->group->checkedId();
    // The focus wraps at both ends: with four items, forward from 3 gives 0 and back from 0 gives
    // 3. The noise blanker page differs only when nothing is checked: going back then starts at
    // the first item instead of the last.
    int next = 0;
    if (direction > 0)
        next = c < 0 || c + 1 >= n ? 0 : c + 1;
    else if (page == PageDsp)
        next = c < 0 ? 0 : (c > 0 ? c - 1 : n - 1);
    else
        next = c < 1 ? n - 1 : c - 1;
    focusItem(page, next);
}

// Changes the focused slider through setValue, which keeps the value within the slider's range and
// emits valueChanged only on a real change, so the handlers run as if the user had dragged it.
void SettingsControlTZ5::changeValue(int direction)
{
    const int page = m_pages->currentIndex();
    if (page == PageTuner) {
        // The tuner page has no focus list, only this slider, with 2 units for each step: from 50,
        // a direction of -3 gives 44.
        m_tunePower->setValue(m_tunePower->value() + 2 * direction);
        return;
    }
    const FocusList* list = focusOf(page);
    if (!list)
        return;
    const int c = list->group->checkedId();
    // Covers a group with nothing checked (-1) and a button without a slider at its position.
    if (c < 0 || c >= list->sliders.size())
        return;
    QSlider* slider = list->sliders.at(c);
    // For example, a threshold slider at 20 turned by -2 on the noise blanker page goes to 20 - 2
    // * 5 = 10.
    slider->setValue(slider->value() + direction * knobStep(page, c));
}

// Puts focus and highlight on the first item of the current page; a page without a focus list
// stays as it is.
void SettingsControlTZ5::resetFocus()
{
    const int page = m_pages->currentIndex();
    if (focusOf(page))
        focusItem(page, 0);
}

void SettingsControlTZ5::setMultiStep(quint32 index, int value)
{
    // The knob works a page only while the pages are on screen; a step
    // while they are hidden is dropped without using up the interval.
    if (!m_pages->isVisible())
        return;
    // Steps inside the interval are dropped, not added up, so a fast turn does not cause a run of
    // late changes.
    if (m_knobTimer.isValid() && m_knobTimer.elapsed() < KnobIntervalMs)
        return;
    // Restarted before the index is looked at, so a step with an index other than 1 or 3 changes
    // nothing but still begins a new interval.
    m_knobTimer.restart();
    if (index == 3)
        changeValue(value);
    else if (index == 1)
        switchFocus(value);
}

void SettingsControlTZ5::closeSettings()
{
    m_pages->hide();
    // Has to come after hide(), since it passes on the present visibility, which is then false.
    KnobControl::instance()->setShowSettings(m_pages->isVisible());
}

// Sets an equalizer band or a mixer balance to 0 when the right button is released over its
// slider. It returns false on all paths, so the event still goes on to the other filters and the
// slider itself.
bool SettingsControlTZ5::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested first, as the cast to QMouseEvent is valid only for a mouse event.
    if (event->type() != QEvent::MouseButtonRelease
        || static_cast<QMouseEvent*>(event)->button() != Qt::RightButton)
        return false;
    auto* slider = qobject_cast<QSlider*>(watched);
    if (!slider)
        return false;
    // Positions 1 and 3 are the balances; the volumes at 0 and 2 are left out, so a right click
    // does not silence them.
    const FocusList& mixer = m_focus[PageMixer];
    if (m_focus[PageRxEqualizer].sliders.contains(slider) || slider == mixer.sliders.at(1)
        || slider == mixer.sliders.at(3))
        slider->setValue(0);
    return false;
}

// Stores the tuner mode as a plain number for readSettings; without a settings object nothing
// happens.
void SettingsControlTZ5::writeSettings(QSettings* settings)
{
    if (!settings)
        return;
    settings->setValue(kAtuMode, tunerMode());
}

// A missing key, text that is no number and values outside 0 to 2 all end as mode 0, so a stored 7
// selects bypass.
void SettingsControlTZ5::readSettings(QSettings* settings)
{
    if (!settings)
        return;
    bool ok = false;
    int mode = settings->value(kAtuMode, 0).toInt(&ok);
    if (!ok || mode < 0 || mode > 2)
        mode = 0;
    // button(mode) is not null here, because the group has the ids 0 to 2 and the mode has just
    // been limited to them. setChecked emits no idClicked, so the manager is told of the mode
    // separately below.
    m_tuner->button(mode)->setChecked(true);
    if (m_loader)
        m_manager->setTunerMode(m_tuner->checkedId());
}

// Loads the sliders for the receiver just chosen. The volume and balance slots are taken off
// first, because otherwise each setValue would run them as if the user had moved the slider.
void SettingsControlTZ5::changedMixerRx(int index)
{
    const FocusList& mixer = m_focus[PageMixer];
    QObject::disconnect(mixer.sliders.at(0), &QSlider::valueChanged, this, &SettingsControlTZ5::changedVolume);
    QObject::disconnect(mixer.sliders.at(2), &QSlider::valueChanged, this, &SettingsControlTZ5::changedVolume);
    QObject::disconnect(mixer.sliders.at(1), &QSlider::valueChanged, this, &SettingsControlTZ5::changedBalance);
    QObject::disconnect(mixer.sliders.at(3), &QSlider::valueChanged, this, &SettingsControlTZ5::changedBalance);
    // For index 1 the sliders get volume(1, 0), balance(1, 0), volume(1, 1) and balance(1, 1).
    // With another index they keep their values, and the connections are still restored.
    if (index == 0 || index == 1) {
        const auto rx = static_cast<quint32>(index);
        mixer.sliders.at(0)->setValue(static_cast<int>(m_manager->volume(rx, 0)));
        mixer.sliders.at(1)->setValue(static_cast<int>(m_manager->balance(rx, 0)));
        mixer.sliders.at(2)->setValue(static_cast<int>(m_manager->volume(rx, 1)));
        mixer.sliders.at(3)->setValue(static_cast<int>(m_manager->balance(rx, 1)));
    }
    // Each of the four must come back exactly once: one left out leaves its slider without effect
    // on volume or balance, and one made twice runs the handler twice.
    CHECKED_CONNECT(mixer.sliders.at(0), &QSlider::valueChanged, this, &SettingsControlTZ5::changedVolume);
    CHECKED_CONNECT(mixer.sliders.at(2), &QSlider::valueChanged, this, &SettingsControlTZ5::changedVolume);
    CHECKED_CONNECT(mixer.sliders.at(1), &QSlider::valueChanged, this, &SettingsControlTZ5::changedBalance);
    CHECKED_CONNECT(mixer.sliders.at(3), &QSlider::valueChanged, this, &SettingsControlTZ5::changedBalance);
}
