#include "TransitPTT.h"

#include "SerialPortControl.h"
#include "TransitPttOptions.h"

#include <QMessageBox>
#include <QSettings>

namespace {

// A rate above the table's last index: 9600 baud.
constexpr int Rate9600 = 9600;

TransitPTT::MessageSink& transitMessageSink()
{
    static TransitPTT::MessageSink sink;
    return sink;
}

} // namespace

TransitPTT::TransitPTT(QObject* parent)
    : QObject(parent), m_options(new TransitPttOptions), m_port(new SerialPortControl(SerialPortControl::Serial, nullptr))
{
    m_options->setObjectName(QStringLiteral("PultexTransitPttOptions"));
    m_options->setDevices(m_port->devices());
    connect(m_options.data(), &TransitPttOptions::openChanged, this, &TransitPTT::openChanged);
}

TransitPTT::~TransitPTT()
{
    if (m_options) {
        disconnect(m_options.data(), nullptr, this, nullptr);
        m_options->close();
        m_options->setParent(nullptr);
        m_options->deleteLater();
    }
}

void TransitPTT::setMessageSink(MessageSink sink)
{
    transitMessageSink() = std::move(sink);
}

TransitPttOptions* TransitPTT::options() const
{
    return m_options.data();
}

bool TransitPTT::opened() const
{
    return m_options && m_options->opened();
}

void TransitPTT::setPtt(bool on)
{
    if (!opened())
        return;
    if (m_options->dtr())
        m_port->setDtr(on);
    if (m_options->rts())
        m_port->setRts(on);
}

void TransitPTT::openChanged(bool on)
{
    if (!on) {
        m_port->close();
        return;
    }
    const QString name = m_options->portName();
    m_port->setPort(name);
    m_port->setRate(Rate9600);
    m_port->setDataBits(SerialPortAbstract::Data8);
    m_port->setParity(SerialPortAbstract::NoParity);
    m_port->setStopBits(SerialPortAbstract::OneStop);
    m_port->setFlowControl(SerialPortAbstract::NoFlowControl);
    if (m_port->open(QIODevice::ReadWrite)) {
        m_port->setDtr(false);
        m_port->setRts(false);
        return;
    }
    const QString title = tr("Tarvos2");
    const QString text = tr("Can not open ") + name + QStringLiteral(" !\n") + m_port->errorText();
    if (transitMessageSink()) {
        transitMessageSink()(title, text);
    } else {
        QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
        box.exec();
    }
    m_options->setOpen(false);
}

void TransitPTT::on4K(bool state)
{
    Q_UNUSED(state)
    QComboBox* box = m_options->ui.cbPortName;
    const int index = box->currentIndex();
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    box->clear();
    box->insertItems(0, items);
    box->setCurrentIndex(index);
}

void TransitPTT::write(QSettings* s)
{
    s->setValue(QStringLiteral("PortName"), m_options->portName().toLatin1());
    s->setValue(QStringLiteral("DTR"), m_options->dtr());
    s->setValue(QStringLiteral("RTS"), m_options->rts());
    s->setValue(QStringLiteral("Enable"), m_options->opened());
}

void TransitPTT::writeSettings(QSettings* settings)
{
    write(settings);
}

void TransitPTT::writeProfile(QSettings* settings)
{
    write(settings);
}

void TransitPTT::readSettings(QSettings* s)
{
    const QVariant name = s->value(QStringLiteral("PortName"));
    if (name.isValid())
        m_options->setPortName(QString::fromLatin1(name.toByteArray()));
    m_options->setDtr(s->value(QStringLiteral("DTR"), false).toBool());
    m_options->setRts(s->value(QStringLiteral("RTS"), true).toBool());
    m_options->setOpen(s->value(QStringLiteral("Enable"), false).toBool());
}

void TransitPTT::readProfile(QSettings* s)
{
    m_options->setOpen(false);
    m_options->setPortName(QString::fromLatin1(
        s->value(QStringLiteral("PortName"), m_options->portName().toLatin1()).toByteArray()));
    m_options->setDtr(s->value(QStringLiteral("DTR"), m_options->dtr()).toBool());
    m_options->setRts(s->value(QStringLiteral("RTS"), m_options->rts()).toBool());
    m_options->setOpen(s->value(QStringLiteral("Enable"), false).toBool());
}
