// RIT and XIT of channel A: the window's buttons and offset boxes, the
// panorama's drags and the CAT requests, kept free of echo loops. The offset
// boxes hold the offsets, the buttons the on/off state.

#include "tarvReceiverWindow.h"

#include "CheckedConnect.h"
#include "DeviceManagerAbstract.h"
#include "ManagerLoader.h"
#include "Panorama.h"
#include "SyncControl.h"
#include "tarvCommand.h"

#include <QPushButton>
#include <QSpinBox>

namespace {

// Sets a box without running the window's handler of its valueChanged.
void setSpinSilently(tarvReceiverWindow* w, QSpinBox* box, int value, const char* slot)
{
    // Cutting this one connection, rather than blocking the box's signals, leaves its other
    // listeners informed. Disconnecting by text needs the slot spelled as it was when connected.
    QObject::disconnect(box, SIGNAL(valueChanged(int)), w, slot);
    box->setValue(value);
    CHECKED_CONNECT(box, SIGNAL(valueChanged(int)), w, slot);
}

} // namespace

void tarvReceiverWindow::setRitEnable(bool on)
{
    m_panorama->setRitEnable(0, on);
    // The command gets the offset itself and 0 when off, while the box keeps its number: with 120
    // in the box, on sends 120 and off sends 0.
    m_command->rxRit(m_trx, 0, on ? m_spinRit->value() : 0);
    if (m_cat)
        m_cat->rxRitEnable(m_trx, 0, on);
    if (DeviceManagerAbstract* hub = m_loader->getManager())
        hub->setRit(m_trx, on);
    SyncControl::instance()->setRitEnable(m_trx, on);
}

void tarvReceiverWindow::setRitValue(int hz)
{
    // A drag in the panorama already shows there, so only the box follows. An edit in the box goes
    // only to the panorama. With another sender, or none in a direct call, both are set.
    QObject* from = sender();
    if (from == m_panorama) {
        setSpinSilently(this, m_spinRit, hz, SLOT(setRitValue(int)));
    } else {
        if (from != m_spinRit)
            setSpinSilently(this, m_spinRit, hz, SLOT(setRitValue(int)));
        m_panorama->setRit(0, hz);
    }
    // Read back from the box, which limits hz to its range. With 250 in the box and the button
    // off, CAT and the manager get 0.
    const int shown = m_buttonRit->isChecked() ? m_spinRit->value() : 0;
    if (m_cat)
        m_cat->rxRit(m_trx, 0, shown);
    if (DeviceManagerAbstract* hub = m_loader->getManager())
        hub->setRitOffset(m_trx, shown);
    SyncControl::instance()->setRitOffset(m_trx, hz);
}

void tarvReceiverWindow::setRitReset()
{
    // The box changes silently, so setRitValue does not run and the panorama, CAT, manager and
    // SyncControl are told here.
    setSpinSilently(this, m_spinRit, 0, SLOT(setRitValue(int)));
    m_panorama->setRit(0, 0);
    if (m_cat)
        m_cat->rxRit(m_trx, 0, m_spinRit->value());
    if (DeviceManagerAbstract* hub = m_loader->getManager())
        hub->setRitOffset(m_trx, m_spinRit->value());
    SyncControl::instance()->setRitOffset(m_trx, m_spinRit->value());
}

void tarvReceiverWindow::setXitEnable(bool on)
{
    m_panorama->setXitEnable(0, on);
    m_command->rxXit(m_trx, 0, on ? m_spinXit->value() : 0);
    if (m_cat)
        m_cat->rxXitEnable(m_trx, 0, on);
    if (DeviceManagerAbstract* hub = m_loader->getManager())
        hub->setXit(m_trx, on);
}

void tarvReceiverWindow::setXitValue(int hz)
{
    // Same routing as in setRitValue, but without a SyncControl step.
    QObject* from = sender();
    if (from == m_panorama) {
        setSpinSilently(this, m_spinXit, hz, SLOT(setXitValue(int)));
    } else {
        if (from != m_spinXit)
            setSpinSilently(this, m_spinXit, hz, SLOT(setXitValue(int)));
        m_panorama->setXit(0, hz);
    }
    const int shown = m_buttonXit->isChecked() ? m_spinXit->value() : 0;
    if (m_cat)
        m_cat->rxXit(m_trx, 0, shown);
    if (DeviceManagerAbstract* hub = m_loader->getManager())
        hub->setXitOffset(m_trx, shown);
}

void tarvReceiverWindow::setXitReset()
{
    setSpinSilently(this, m_spinXit, 0, SLOT(setXitValue(int)));
    m_panorama->setXit(0, 0);
    if (m_cat)
        m_cat->rxXit(m_trx, 0, m_spinXit->value());
    if (DeviceManagerAbstract* hub = m_loader->getManager())
        hub->setXitOffset(m_trx, 0);
}

void tarvReceiverWindow::setCatRitEnable(uint trx, uint, bool on)
{
    if (trx != m_trx || !m_buttonRit->isEnabled())
        return;
    // QPushButton emits toggled only on a change, so a request for the present state ends here.
    m_buttonRit->setChecked(on);
}

void tarvReceiverWindow::setCatRitReset(uint trx, uint)
{
    if (trx != m_trx)
        return;
    // Not silent on purpose: the change runs setRitValue with the box as sender, which moves the
    // panorama too. A box already at 0 emits nothing.
    m_spinRit->setValue(0);
    SyncControl::instance()->setRitOffset(m_trx, m_spinRit->value());
}

void tarvReceiverWindow::setCatRitOffset(uint trx, uint, int hz)
{
    if (trx != m_trx)
        return;
    // The box may limit hz, so the next line passes on its value, not the request's.
    m_spinRit->setValue(hz);
    SyncControl::instance()->setRitOffset(m_trx, m_spinRit->value());
}

void tarvReceiverWindow::setCatXitEnable(uint trx, uint, bool on)
{
    if (trx != m_trx)
        return;
    // As with RIT, a repeated request changes nothing and emits nothing.
    m_buttonXit->setChecked(on);
}
