/*
 * Holds the volume and balance sliders for the two channels of one receiver and passes their
 * changes on. The sliders themselves store the values: a setter moves a slider, and its
 * valueChanged signal leads to changeVolume or changeBalance, which update the caption, the
 * command object, the listeners and the device manager. Volume also goes to the second command
 * object, m_cat. readSettings loads values with the signals cut, so setStart and postInit are
 * needed to send them out, while readProfile leaves the sliders connected and lets them report
 * their own changes.
 */
#include "tarvVolumeControl.h"

#include "CheckedConnect.h"
#include "DeviceManagerAbstract.h"
#include "FontManager.h"
#include "ManagerLoader.h"
#include "TarvSlider.h"
#include "tarvCommand.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QSpacerItem>

#include <cmath>

namespace {
// These arrays, settingsKeys, m_captions and m_sliders are read with one index, so a change of
// order has to be made in all of them.
const char* const captionTexts[4] = {"Volume A:", "Balance A:", "Volume B:", "Balance B:"};
const char* const sliderNames[4] = {"SliderMixerVolumeA", "SliderMixerBalanceA", "SliderMixerVolumeB",
                                    "SliderMixerBalanceB"};
// setVolume has two overloads, so taking its address needs a cast that picks the three-argument
// one. Connecting and disconnecting both use this pointer and so match.
auto volumeSlot()
{
    return static_cast<void (tarvVolumeControl::*)(quint32, int, int)>(&tarvVolumeControl::setVolume);
}
} // namespace

tarvVolumeControl::tarvVolumeControl(tarvCommand* command, unsigned trx, ManagerLoader* loader)
    : QWidget(nullptr), m_command(command), m_trx(trx), m_loader(loader)
{
    setObjectName(QStringLiteral("tarvVolumeControl"));
    setFont(FontManager::instance()->getWindowFont(font()));
    setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 255); QLabel { background: rgba(0, 0, 0, 0); "
                                 "color: rgb(240, 240, 240); }"));
    m_menu = new QMenu(this);
    m_menu->setFont(font());

    for (int i = 0; i < 4; ++i) {
        m_captions[i] = new QLabel(tr(captionTexts[i]));
        m_captions[i]->setObjectName(QStringLiteral("LabelMixer"));
        m_captions[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* s = new TarvSlider();
        s->setObjectName(QLatin1String(sliderNames[i]));
        s->setOrientation(Qt::Horizontal);
        s->setSingleStep(1);
        s->setPageStep(1);
        const bool isBalance = i == BalanceA || i == BalanceB;
        // In decibels: volume runs from -60 to 0 and balance from -40 to 40, so the start value 0
        // means full volume but a centred balance.
        s->setRange(isBalance ? -40 : -60, isBalance ? 40 : 0);
        s->setValue(0);
        s->setResetOnRightClick(isBalance);
        m_sliders[i] = s;
    }

    // Created without a parent, which the destructor tests for. The labels and sliders become its
    // children through the grid and are deleted with it.
    m_panel = new QWidget();
    m_panel->setObjectName(QStringLiteral("tarvVolumeControl"));
    auto* grid = new QGridLayout(m_panel);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setSpacing(4);
    grid->addWidget(new QLabel(tr("VFOA")), 0, 0, 1, 2);
    grid->addWidget(m_captions[VolumeA], 1, 0);
    grid->addWidget(m_sliders[VolumeA], 1, 1);
    grid->addWidget(m_captions[BalanceA], 2, 0);
    grid->addWidget(m_sliders[BalanceA], 2, 1);
    grid->addWidget(new QLabel(tr("VFOB")), 3, 0, 1, 2);
    grid->addWidget(m_captions[VolumeB], 4, 0);
    grid->addWidget(m_sliders[VolumeB], 4, 1);
    grid->addWidget(m_captions[BalanceB], 5, 0);
    grid->addWidget(m_sliders[BalanceB], 5, 1);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 6, 1, 1, 2);

    // The enable switches of the two channels act on these containers.
    m_containerA = new QWidget(this);
    auto* la = new QHBoxLayout(m_containerA);
    la->setContentsMargins(2, 2, 2, 2);
    la->setSpacing(2);
    m_containerB = new QWidget(this);
    auto* lb = new QHBoxLayout(m_containerB);
    lb->setContentsMargins(2, 2, 2, 2);
    lb->setSpacing(2);

    // Connected last, so the start values set above reach neither the command object nor the
    // manager.
    connectSliders();
}

tarvVolumeControl::~tarvVolumeControl()
{
    // The panel may have been placed in a dock that the window deletes first.
    if (m_panel && !m_panel->parent())
        delete m_panel;
}

void tarvVolumeControl::setCommandCat(tarvCommand* cat)
{
    // The old source is cut off first, or it would go on moving the sliders beside the new one.
    // Passing null just detaches.
    if (m_cat)
        disconnect(m_cat, &tarvCommand::sRxVolume, this, volumeSlot());
    m_cat = cat;
    if (m_cat)
        CHECKED_CONNECT(m_cat, &tarvCommand::sRxVolume, this, volumeSlot());
}

QString tarvVolumeControl::volumeText(int value) const
{
    return QString::number(value) + tr("dB");
}

// Both sides read as negative decibels: -10 gives "Left: -10dB" and 10 gives "Right: -10dB", the
// sign being flipped for the right.
QString tarvVolumeControl::balanceText(int value) const
{
    if (value < 0)
        return QStringLiteral("Left: ") + QString::number(value) + tr("dB");
    if (value > 0)
        return QStringLiteral("Right: ") + QString::number(-value) + tr("dB");
    return QStringLiteral("0 dB:");
}

void tarvVolumeControl::changeVolume(unsigned channel, int value)
{
    m_captions[channel == 0 ? VolumeA : VolumeB]->setText(volumeText(value));
    if (m_command)
        m_command->rxVolume(m_trx, int(channel), value);
    emit volumeChanged(channel, value);
    if (m_cat)
        m_cat->rxVolume(m_trx, int(channel), value);
    if (DeviceManagerAbstract* m = m_loader ? m_loader->getManager() : nullptr) {
        // The manager's value is cut to a whole number before comparing, so -10.4 counts as equal
        // to -10 and is left alone.
        if (int(m->volume(m_trx, channel)) != value)
            m->setVolume(m_trx, channel, value);
    }
    emit muteDisable();
}

// Works like changeVolume, except that m_cat is not told.
void tarvVolumeControl::changeBalance(unsigned channel, int value)
{
    m_captions[channel == 0 ? BalanceA : BalanceB]->setText(balanceText(value));
    if (m_command)
        m_command->rxBalance(m_trx, int(channel), value);
    emit balanceChanged(channel, value);
    if (DeviceManagerAbstract* m = m_loader ? m_loader->getManager() : nullptr) {
        if (int(m->balance(m_trx, channel)) != value)
            m->setBalance(m_trx, channel, value);
    }
    emit muteDisable();
}

void tarvVolumeControl::changeVolumeA(int value) { changeVolume(0, value); }
void tarvVolumeControl::changeVolumeB(int value) { changeVolume(1, value); }
void tarvVolumeControl::changeBalanceA(int value) { changeBalance(0, value); }
void tarvVolumeControl::changeBalanceB(int value) { changeBalance(1, value); }
// While the pointer is over a slider its caption shows the value; the leave slots below put the
// name back.
void tarvVolumeControl::enterVolumeA() { m_captions[VolumeA]->setText(volumeText(m_sliders[VolumeA]->value())); }
void tarvVolumeControl::enterVolumeB() { m_captions[VolumeB]->setText(volumeText(m_sliders[VolumeB]->value())); }
void tarvVolumeControl::enterBalanceA() { m_captions[BalanceA]->setText(balanceText(m_sliders[BalanceA]->value())); }
void tarvVolumeControl::enterBalanceB() { m_captions[BalanceB]->setText(balanceText(m_sliders[BalanceB]->value())); }
void tarvVolumeControl::leaeveVolumeA() { m_captions[VolumeA]->setText(tr(captionTexts[VolumeA])); }
void tarvVolumeControl::leaeveVolumeB() { m_captions[VolumeB]->setText(tr(captionTexts[VolumeB])); }
void tarvVolumeControl::leaeveBalanceA() { m_captions[BalanceA]->setText(tr(captionTexts[BalanceA])); }
void tarvVolumeControl::leaeveBalanceB() { m_captions[BalanceB]->setText(tr(captionTexts[BalanceB])); }

// Reports for other receivers are dropped, as are channels other than 0 and 1. A slider that
// changes here runs changeVolume, just as a user's drag does.
void tarvVolumeControl::setVolume(quint32 receiver, int channel, int value)
{
    if (receiver != m_trx)
        return;
    if (channel == 1)
        m_sliders[VolumeB]->setValue(value);
    else if (channel == 0)
        m_sliders[VolumeA]->setValue(value);
}

// Only the slider is moved; caption and outputs follow from its signal, and an equal value starts
// nothing. setBalance works the same way.
void tarvVolumeControl::setVolume(unsigned channel, int value)
{
    if (channel > 1)
        return;
    TarvSlider* s = m_sliders[channel == 0 ? VolumeA : VolumeB];
    if (s->value() != value)
        s->setValue(value);
}

void tarvVolumeControl::setBalance(unsigned channel, int value)
{
    if (channel > 1)
        return;
    TarvSlider* s = m_sliders[channel == 0 ? BalanceA : BalanceB];
    if (s->value() != value)
        s->setValue(value);
}

// An unknown channel gives 0, which is also full volume, so the result alone does not reveal a bad
// channel.
int tarvVolumeControl::volume(unsigned channel) const
{
    return channel > 1 ? 0 : m_sliders[channel == 0 ? VolumeA : VolumeB]->value();
}

int tarvVolumeControl::balance(unsigned channel) const
{
    return channel > 1 ? 0 : m_sliders[channel == 0 ? BalanceA : BalanceB]->value();
}

// The argument is added to the current value: 5 moves a slider at -20 to -15.
void tarvVolumeControl::setVolumeA(int delta) { m_sliders[VolumeA]->setValue(m_sliders[VolumeA]->value() + delta); }
void tarvVolumeControl::setVolumeB(int delta) { m_sliders[VolumeB]->setValue(m_sliders[VolumeB]->value() + delta); }
void tarvVolumeControl::setEnableA(bool state) { m_containerA->setEnabled(state); }
void tarvVolumeControl::setEnableB(bool state) { m_containerB->setEnabled(state); }
bool tarvVolumeControl::isEnableA() const { return m_containerA->isEnabled(); }
bool tarvVolumeControl::isEnableB() const { return m_containerB->isEnabled(); }

// Sends the four current values outright, since sliders that have not moved raise no signal.
void tarvVolumeControl::setStart()
{
    if (!m_command)
        return;
    m_command->rxVolume(m_trx, 0, volume(0));
    m_command->rxVolume(m_trx, 1, volume(1));
    m_command->rxBalance(m_trx, 0, balance(0));
    m_command->rxBalance(m_trx, 1, balance(1));
}

// Does nothing while the loader has no manager, so it has to run once there is one.
void tarvVolumeControl::postInit()
{
    DeviceManagerAbstract* m = m_loader ? m_loader->getManager() : nullptr;
    if (!m)
        return;
    m->setVolume(m_trx, 0, double(volume(0)));
    m->setVolume(m_trx, 1, double(volume(1)));
    m->setBalance(m_trx, 0, double(balance(0)));
    m->setBalance(m_trx, 1, double(balance(1)));
}

// The slots are named by text and looked up at run time, so renaming one, the leaeve spelling
// included, still compiles but breaks its connection. Qt does not merge repeated connections, so
// disconnectSliders has to come before a second call.
void tarvVolumeControl::connectSliders()
{
    CHECKED_CONNECT(m_sliders[VolumeA], SIGNAL(valueChanged(int)), this, SLOT(changeVolumeA(int)));
    CHECKED_CONNECT(m_sliders[VolumeA], SIGNAL(entered()), this, SLOT(enterVolumeA()));
    CHECKED_CONNECT(m_sliders[VolumeA], SIGNAL(leaved()), this, SLOT(leaeveVolumeA()));
    CHECKED_CONNECT(m_sliders[VolumeB], SIGNAL(valueChanged(int)), this, SLOT(changeVolumeB(int)));
    CHECKED_CONNECT(m_sliders[VolumeB], SIGNAL(entered()), this, SLOT(enterVolumeB()));
    CHECKED_CONNECT(m_sliders[VolumeB], SIGNAL(leaved()), this, SLOT(leaeveVolumeB()));
    CHECKED_CONNECT(m_sliders[BalanceA], SIGNAL(valueChanged(int)), this, SLOT(changeBalanceA(int)));
    CHECKED_CONNECT(m_sliders[BalanceA], SIGNAL(entered()), this, SLOT(enterBalanceA()));
    CHECKED_CONNECT(m_sliders[BalanceA], SIGNAL(leaved()), this, SLOT(leaeveBalanceA()));
    CHECKED_CONNECT(m_sliders[BalanceB], SIGNAL(valueChanged(int)), this, SLOT(changeBalanceB(int)));
    CHECKED_CONNECT(m_sliders[BalanceB], SIGNAL(entered()), this, SLOT(enterBalanceB()));
    CHECKED_CONNECT(m_sliders[BalanceB], SIGNAL(leaved()), this, SLOT(leaeveBalanceB()));
}

// Cuts the enter and leave signals too, so connectSliders has to restore all three for each
// slider.
void tarvVolumeControl::disconnectSliders()
{
    for (TarvSlider* slider : m_sliders)
        disconnect(slider, nullptr, this, nullptr);
}

namespace {

// A stored slider value: what does not convert reads as fallback, what lies
// outside the slider's range as its maximum.
int storedValue(QSettings* settings, const char* key, int defaultValue, int fallback, const TarvSlider* slider)
{
    bool ok = false;
    // defaultValue serves only when the key is missing; a stored text such as "abc" clears ok and
    // gives fallback. A stored volume of 5 lies above the range and becomes 0.
    const int value = settings->value(QLatin1String(key), defaultValue).toInt(&ok);
    if (!ok)
        return fallback;
    if (value < slider->minimum() || value > slider->maximum())
        return slider->maximum();
    return value;
}

// Part of the stored format: after a rename, values saved earlier are no longer found.
const char* const settingsKeys[4] = {"VolumeA", "BalanceA", "VolumeB", "BalanceB"};

} // namespace

void tarvVolumeControl::writeSettings(QSettings* settings)
{
    settings->beginGroup(QStringLiteral("VolumeControl"));
    for (int i = 0; i < 4; ++i)
        settings->setValue(QLatin1String(settingsKeys[i]), m_sliders[i]->value());
    settings->endGroup();
}

void tarvVolumeControl::writeProfile(QSettings* settings)
{
    // Profiles share the group and keys of the settings, so the two have one layout.
    writeSettings(settings);
}

void tarvVolumeControl::readSettings(QSettings* settings)
{
    settings->beginGroup(QStringLiteral("VolumeControl"));
    int values[4];
    for (int i = 0; i < 4; ++i) {
        const bool isBalance = i == BalanceA || i == BalanceB;
        // A volume that does not convert reads as the slider's maximum; a
        // balance as the centre.
        const int fallback = isBalance ? 0 : m_sliders[i]->maximum();
        values[i] = storedValue(settings, settingsKeys[i], isBalance ? 0 : m_sliders[i]->maximum(), fallback,
                                m_sliders[i]);
    }
    settings->endGroup();
    // With the signals cut, the loaded values move the sliders only: captions keep their names and
    // nothing is sent on.
    disconnectSliders();
    for (int i = 0; i < 4; ++i)
        m_sliders[i]->setValue(values[i]);
    connectSliders();
}

void tarvVolumeControl::readProfile(QSettings* settings)
{
    settings->beginGroup(QStringLiteral("VolumeControl"));
    int values[4];
    for (int i = 0; i < 4; ++i) {
        const bool isBalance = i == BalanceA || i == BalanceB;
        // A missing key keeps the slider's present value, where readSettings would take full
        // volume or the centre.
        values[i] = storedValue(settings, settingsKeys[i], m_sliders[i]->value(),
                                isBalance ? 0 : m_sliders[i]->maximum(), m_sliders[i]);
    }
    settings->endGroup();
    // The sliders are still connected, so each one that changes runs its change slot. The settings
    // group is already closed by then, so no slot runs inside it.
    for (int i = 0; i < 4; ++i)
        m_sliders[i]->setValue(values[i]);
}
