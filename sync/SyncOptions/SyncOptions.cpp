/*
 * Builds the synchronisation page and moves its values between the widgets and a QSettings. User
 * edits leave as signals: the button and the check boxes forward their toggled() straight to
 * signals of this class, while address and port go through slots that emit paramChanged(). The
 * receiver boxes are the variable part: setReceivers() rebuilds them, so it has to run before a
 * read or write that should cover them. Settings and profiles share write() and read() and differ
 * only in what read() falls back to for a missing key.
 */
#include "SyncOptions.h"

#include "CheckedConnect.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHostAddress>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The IPv4 loopback address as text, used as the first address and as the fallback when settings
// hold none.
QString loopback()
{
    return QHostAddress(QHostAddress::LocalHost).toString();
}

// `index` counts from 0 although the captions count from 1: the box "Sync RX1" is stored under
// "SyncRx0".
QString receiverKey(int index)
{
    return QStringLiteral("SyncRx") + QString::number(index);
}

} // namespace

SyncOptions::SyncOptions(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SyncOptions"));
    resize(644, 448);
    m_grid = new QGridLayout(this);
    m_grid->setObjectName(QStringLiteral("gridLayout"));
    // Only the top margin is replaced; the other three keep what the style gave the layout.
    QMargins margins = m_grid->contentsMargins();
    margins.setTop(20);
    m_grid->setContentsMargins(margins);

    m_addrLabel = new QLabel(this);
    m_addrLabel->setObjectName(QStringLiteral("lbServerAddr"));
    m_addrLabel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    m_addr = new QLineEdit(this);
    m_addr->setObjectName(QStringLiteral("leAddr"));
    // Four numbers of 0..255 as typed: a mask would pad the short ones with
    // blanks ("127.0  .0  .1").
    m_addr->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^((25[0-5]|2[0-4]\\d|1?\\d?\\d)\\.){3}(25[0-5]|2[0-4]\\d|1?\\d?\\d)$")), m_addr));
    m_addr->setText(loopback());
    m_addr->setMinimumWidth(120);
    m_addr->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_portLabel = new QLabel(this);
    m_portLabel->setObjectName(QStringLiteral("lbServerPort"));
    m_portLabel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    m_port = new QSpinBox(this);
    m_port->setObjectName(QStringLiteral("sbPort"));
    m_port->setRange(0, 65535);
    m_port->setValue(DefaultPort);
    m_port->setMinimumWidth(90);
    m_start = new QPushButton(this);
    m_start->setObjectName(QStringLiteral("pbStart"));
    m_start->setCheckable(true);
    m_start->setIcon(QIcon(QStringLiteral(":/resource/Sync/disconnect.png")));
    m_start->setMinimumSize(80, 23);
    m_start->setFixedHeight(23);
    m_grid->addWidget(m_addrLabel, 0, 0);
    m_grid->addWidget(m_addr, 0, 1);
    m_grid->addWidget(m_portLabel, 0, 2);
    m_grid->addWidget(m_port, 0, 3);
    m_grid->addWidget(m_start, 0, 4);
    m_grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 5);

    m_receiversLayout = new QVBoxLayout();
    m_receiversLayout->setObjectName(QStringLiteral("vlReceivers"));
    auto* gap = new QWidget(this);
    gap->setObjectName(QStringLiteral("widget"));
    gap->setMinimumHeight(1);
    m_filter = new QCheckBox(this);
    m_filter->setObjectName(QStringLiteral("chbFilter"));
    m_rit = new QCheckBox(this);
    m_rit->setObjectName(QStringLiteral("chbRitEnable"));
    m_receiversLayout->addWidget(gap);
    m_receiversLayout->addWidget(m_filter);
    m_receiversLayout->addWidget(m_rit);
    m_receiversLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_grid->addLayout(m_receiversLayout, 1, 0, 1, 2);
    retranslate();

    // Connected last, so the default address and port set above do not run the slots.
    CHECKED_CONNECT(m_start, SIGNAL(toggled(bool)), this, SIGNAL(open(bool)));
    CHECKED_CONNECT(m_addr, SIGNAL(textChanged(QString)), this, SLOT(changedAddr(QString)));
    CHECKED_CONNECT(m_port, SIGNAL(valueChanged(int)), this, SLOT(changedPort(int)));
    CHECKED_CONNECT(m_filter, SIGNAL(toggled(bool)), this, SIGNAL(changedSyncFilter(bool)));
    CHECKED_CONNECT(m_rit, SIGNAL(toggled(bool)), this, SIGNAL(changedSyncRit(bool)));
}

SyncOptions::~SyncOptions()
{
    // The boxes are also children of this widget. Deleting one takes it out of the parent's child
    // list, so the QWidget destructor does not delete it a second time.
    qDeleteAll(m_receivers);
}

QString SyncOptions::address() const
{
    // Returned as it stands in the field: during typing this can be an incomplete address, since
    // the validator lets through text that may still become valid.
    return m_addr->text();
}

quint16 SyncOptions::port() const
{
    // The spin box range of 0 to 65535 makes this narrowing lossless.
    return quint16(m_port->value());
}

bool SyncOptions::sync(quint32 index) const
{
    // The range test comes first and is unsigned, so at() is reached only with a valid index; with
    // two boxes, index 2 yields false.
    return index < quint32(m_receivers.size()) && m_receivers.at(int(index))->isChecked();
}

bool SyncOptions::syncFilter() const
{
    return m_filter->isChecked();
}

bool SyncOptions::syncRit() const
{
    return m_rit->isChecked();
}

void SyncOptions::setConnectStateImage(const QPixmap& pixmap)
{
    m_start->setIcon(QIcon(pixmap));
}

void SyncOptions::setReceivers(quint32 count)
{
    // Deleting a box also removes it from the layout, and clear() then drops the dangling
    // pointers. The old check states are lost, so stored ones have to be read again afterwards.
    qDeleteAll(m_receivers);
    m_receivers.clear();
    for (quint32 i = 0; i < count; ++i) {
        auto* box = new QCheckBox(this);
        m_receivers << box;
        box->setText(tr("Sync RX") + QString::number(i + 1));
        // Checked before it is connected: building the boxes emits nothing.
        box->setChecked(true);
        // Inserting at i puts the boxes above the fixed widgets in receiver order: with two
        // receivers the column is RX1, RX2, gap, filter, RIT, stretch.
        m_receiversLayout->insertWidget(int(i), box);
        CHECKED_CONNECT(box, SIGNAL(toggled(bool)), this, SIGNAL(changedSync(bool)));
    }
}

// Also supplies the first captions: the constructor calls it before there are receiver boxes, and
// setReceivers() captions those by the same rule.
void SyncOptions::retranslate()
{
    setWindowTitle(tr("Form"));
    m_addrLabel->setText(tr("Server address:"));
    m_portLabel->setText(tr("Port:"));
    m_start->setText(tr("Connect"));
    for (int i = 0; i < m_receivers.size(); ++i)
        m_receivers.at(i)->setText(tr("Sync RX") + QString::number(i + 1));
    m_filter->setText(tr("Sync filter"));
    m_rit->setText(tr("Sync RIT"));
}

void SyncOptions::changedAddr(const QString&)
{
    emit paramChanged();
}

void SyncOptions::changedPort(int)
{
    emit paramChanged();
}

void SyncOptions::write(QSettings* settings)
{
    settings->setValue(QStringLiteral("IP_Address"), m_addr->text());
    settings->setValue(QStringLiteral("Port"), m_port->value());
    // Only existing boxes are written. After a change from two receivers to one, an earlier
    // "SyncRx1" stays in the settings with its old value.
    for (int i = 0; i < m_receivers.size(); ++i)
        settings->setValue(receiverKey(i), m_receivers.at(i)->isChecked());
    settings->setValue(QStringLiteral("SyncFilter"), m_filter->isChecked());
    settings->setValue(QStringLiteral("SyncRit"), m_rit->isChecked());
    settings->setValue(QStringLiteral("Connect"), m_start->isChecked());
}

void SyncOptions::read(QSettings* settings, bool profile)
{
    // With the slot connected, setText() would emit paramChanged() while the port is still the old
    // one; the emit at the end announces the address instead.
    CHECKED_DISCONNECT(m_addr, SIGNAL(textChanged(QString)), this, SLOT(changedAddr(QString)));
    m_addr->setText(settings->value(QStringLiteral("IP_Address"), profile ? m_addr->text() : loopback()).toString());
    const int fallback = profile ? m_port->value() : DefaultPort;
    bool ok = false;
    int port = settings->value(QStringLiteral("Port"), fallback).toInt(&ok);
    // Tested here because setValue() would clamp: a stored 70000 would become 65535, whereas this
    // takes the fallback. Text that is not a number goes the same way.
    if (!ok || port < m_port->minimum() || port > m_port->maximum())
        port = fallback;
    // The port's slot stays connected, so a differing port emits paramChanged() here in addition
    // to the one at the end.
    m_port->setValue(port);
    m_filter->setChecked(settings->value(QStringLiteral("SyncFilter"), false).toBool());
    m_rit->setChecked(settings->value(QStringLiteral("SyncRit"), false).toBool());
    // A changed state emits open() at once, so address and port have to be in place before this
    // line. Without the key, settings release the button and a profile leaves it as it is.
    m_start->setChecked(settings->value(QStringLiteral("Connect"), profile ? m_start->isChecked() : false).toBool());
    for (int i = 0; i < m_receivers.size(); ++i) {
        QCheckBox* box = m_receivers.at(i);
        // These boxes are connected by now, so each one whose state changes emits changedSync().
        box->setChecked(settings->value(receiverKey(i), profile ? box->isChecked() : true).toBool());
    }
    CHECKED_CONNECT(m_addr, SIGNAL(textChanged(QString)), this, SLOT(changedAddr(QString)));
    emit paramChanged();
}

void SyncOptions::writeSettings(QSettings* settings)
{
    write(settings);
}

void SyncOptions::readSettings(QSettings* settings)
{
    read(settings, false);
}

void SyncOptions::writeProfile(QSettings* settings)
{
    write(settings);
}

void SyncOptions::readProfile(QSettings* settings)
{
    read(settings, true);
}
