/*
 * Builds the options page, turns what the user does on it into signals, and saves and restores its
 * values. A server is known by its "host:port" text: the table item holds it, m_colors is keyed by
 * it, and status reports and deletions find their row through it. Restoring goes through the same
 * widgets as the user's edits, so it sends the same signals; whoever needs them must be connected
 * before readSettings() runs.
 */
#include "SpotSettings.h"

#include "ColorPicker.h"
#include "Common.h"
#include "ConnectStatusWidget.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The label is made without text; retranslate() finds it by this object name and fills it in.
QLabel* rightLabel(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// A stored number within [low, high], else the default.
int boundedValue(QSettings* settings, const QString& key, int low, int high, int fallback)
{
    bool ok = false;
    const int value = settings->value(key, fallback).toInt(&ok);
    // Out of range means the default, not the nearest bound: a stored lifetime of 45 with bounds
    // 1..30 gives 10, not 30.
    return ok && value >= low && value <= high ? value : fallback;
}

// A stored colour; a value that is no colour gives black.
QColor storedColor(QSettings* settings, const QString& key, const QColor& fallback)
{
    // The fallback serves only a missing key; a value that is present but converts to no colour
    // ends up black below.
    const QVariant value = settings->value(key, fallback);
    const QColor color = value.value<QColor>();
    return color.isValid() ? color : QColor(Qt::black);
}

} // namespace

// Finds most widgets by object name, so a name changed in the constructor must be changed here
// too; a name that isn't found is skipped silently and the widget keeps its old text. The member
// widgets are used directly, so they must exist before the first call.
void SpotSettings::retranslate()
{
    const auto text = [this](const char* name, const QString& t) {
        if (QWidget* w = findChild<QWidget*>(QLatin1String(name))) {
            if (auto* label = qobject_cast<QLabel*>(w))
                label->setText(t);
            else if (auto* button = qobject_cast<QAbstractButton*>(w))
                button->setText(t);
            else if (auto* group = qobject_cast<QGroupBox*>(w))
                group->setTitle(t);
        }
    };
    text("groupBox", tr("Spot settings"));
    text("label", tr("Lifetime:"));
    text("label_8", tr("Maximum spots:"));
    text("label_2", tr("Default color:"));
    text("chbEnable", tr("Enable"));
    text("label_3", tr("Server:"));
    text("label_4", tr("Callsign:"));
    text("label_6", tr("Color:"));
    text("pbAdd", tr("Add"));
    text("label_7", tr("To delete server connection, select it and press the Delete button."));
    // The suffix is display only; value() and the saved number stay plain minutes.
    m_lifetime->setSuffix(tr(" min"));
    m_address->setPlaceholderText(tr("cluster.example.org:port"));
    m_table->setHorizontalHeaderLabels({tr("Servers list")});
}

void SpotSettings::changeEvent(QEvent* event)
{
    // Qt sends this event when a translator is installed or removed, which lets an open page
    // change language without being rebuilt.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

SpotSettings::SpotSettings(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SpotSettings"));
    auto* main = new QVBoxLayout(this);

    auto* spots = new QGroupBox(this);
    spots->setObjectName(QStringLiteral("groupBox"));
    auto* grid = new QGridLayout(spots);
    grid->setObjectName(QStringLiteral("gridLayout"));
    QMargins margins = grid->contentsMargins();
    margins.setTop(34);
    grid->setContentsMargins(margins);
    QLabel* lifetimeLabel = rightLabel(QStringLiteral("label"), spots);
    m_lifetime = new QSpinBox(spots);
    m_lifetime->setObjectName(QStringLiteral("sbLiveTime"));
    // readSettings() checks against the same bounds, here 1..30 and below 10..300. Widening only
    // the box would let a value be saved that the next read replaces with the default.
    m_lifetime->setRange(1, 30);
    m_lifetime->setValue(DefaultLifetimeMin);
    QLabel* maximumLabel = rightLabel(QStringLiteral("label_8"), spots);
    m_maximum = new QSpinBox(spots);
    m_maximum->setObjectName(QStringLiteral("sbSpotsCount"));
    m_maximum->setRange(10, 300);
    m_maximum->setValue(DefaultMaximum);
    QLabel* colorLabel = rightLabel(QStringLiteral("label_2"), spots);
    m_defaultColor = new ColorPicker(spots);
    m_defaultColor->setFixedSize(40, 25);
    m_defaultColor->setColor(defaultColor());
    grid->addWidget(lifetimeLabel, 0, 0);
    grid->addWidget(m_lifetime, 0, 1);
    grid->addWidget(maximumLabel, 1, 0);
    grid->addWidget(m_maximum, 1, 1);
    grid->addWidget(colorLabel, 2, 0);
    grid->addWidget(m_defaultColor, 2, 1);
    main->addWidget(spots);

    auto* servers = new QGroupBox(this);
    servers->setObjectName(QStringLiteral("groupBox_2"));
    auto* serverGrid = new QGridLayout(servers);
    serverGrid->setObjectName(QStringLiteral("gridLayout_2"));
    m_enable = new QCheckBox(servers);
    m_enable->setObjectName(QStringLiteral("chbEnable"));
    serverGrid->addWidget(m_enable, 0, 0);
    auto* row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout_2"));
    auto* serverLabel = new QLabel(servers);
    serverLabel->setObjectName(QStringLiteral("label_3"));
    m_address = new QLineEdit(servers);
    m_address->setObjectName(QStringLiteral("leAddress"));
    auto* callsignLabel = new QLabel(servers);
    callsignLabel->setObjectName(QStringLiteral("label_4"));
    m_callsign = new QLineEdit(servers);
    m_callsign->setObjectName(QStringLiteral("leCallsing"));
    QLabel* serverColorLabel = rightLabel(QStringLiteral("label_6"), servers);
    auto* colorHolder = new QWidget(servers);
    colorHolder->setObjectName(QStringLiteral("widget"));
    colorHolder->setMinimumSize(40, 25);
    auto* colorLayout = new QHBoxLayout(colorHolder);
    colorLayout->setObjectName(QStringLiteral("pLayoutServerColor"));
    colorLayout->setSpacing(0);
    colorLayout->setContentsMargins(0, 0, 0, 0);
    m_serverColor = new ColorPicker(colorHolder);
    m_serverColor->setFixedSize(40, 25);
    m_serverColor->setColor(defaultColor());
    colorLayout->addWidget(m_serverColor);
    // An empty label as a gap before the button; retranslate() gives it no text.
    auto* gap = new QLabel(servers);
    gap->setObjectName(QStringLiteral("label_5"));
    m_add = new QPushButton(servers);
    m_add->setObjectName(QStringLiteral("pbAdd"));
    for (QWidget* w : std::initializer_list<QWidget*>{serverLabel, m_address, callsignLabel, m_callsign,
                                                      serverColorLabel, colorHolder, gap, m_add})
        row->addWidget(w);
    row->addStretch();
    serverGrid->addLayout(row, 1, 0);
    m_table = new QTableWidget(0, 1, servers);
    m_table->setObjectName(QStringLiteral("tableWidget"));
    m_table->setAlternatingRowColors(true);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Matches the unchecked box above: toggled() comes only on a change, so the starting state has
    // to be set by hand.
    m_table->setEnabled(false);
    serverGrid->addWidget(m_table, 2, 0);
    auto* hint = new QLabel(servers);
    hint->setObjectName(QStringLiteral("label_7"));
    serverGrid->addWidget(hint, 3, 0);
    main->addWidget(servers);
    // Comes after the last widget is made, since the texts are handed out by searching the page's
    // children.
    retranslate();

    connect(m_lifetime, qOverload<int>(&QSpinBox::valueChanged), this, &SpotSettings::lifeTimeChanged);
    connect(m_maximum, qOverload<int>(&QSpinBox::valueChanged), this, &SpotSettings::maxSpotsChanged);
    connect(m_add, &QPushButton::clicked, this, &SpotSettings::onNewConnect);
    connect(m_enable, &QCheckBox::toggled, m_table, &QWidget::setEnabled);
    // Runs for a click and for setChecked() in readSettings() alike, so restoring an enabled page
    // also sends allConnect().
    connect(m_enable, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            emit allConnect();
        else
            emit allDisconnect();
    });
    // The filter sees key presses before the table handles them. A disabled table gets no keys, so
    // rows can be deleted only while the connections are enabled.
    m_table->installEventFilter(this);
}

int SpotSettings::liveTime() const
{
    return m_lifetime->value();
}

QColor SpotSettings::color() const
{
    return m_defaultColor->getColor();
}

bool SpotSettings::spotsEnable() const
{
    return m_enable->isChecked();
}

void SpotSettings::warn(const QString& text, bool information)
{
    QMessageBox box(information ? QMessageBox::Information : QMessageBox::Warning,
                    QString::fromLatin1(Common::applicationName), text, QMessageBox::Ok, this);
    box.exec();
}

// The checks run from the callsign to the duplicate, and the first that fails shows its message
// and ends the attempt; nothing is emitted or listed before all have passed, and the typed address
// stays for correction.
void SpotSettings::onNewConnect()
{
    if (m_callsign->text().isEmpty()) {
        warn(tr("Please enter your callsign, prior adding the server!"));
        return;
    }
    const QString address = m_address->text();
    // Exactly two non-empty parts are accepted: "host:7300" passes, "host:" leaves one part and
    // "a:b:7300" three, and both are refused as a wrong address. "host:abc" gets past this test
    // and fails at the port.
    const QStringList parts = address.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (parts.size() != 2) {
        warn(tr("Wrong server address!"));
        return;
    }
    bool ok = false;
    parts.at(1).toInt(&ok);
    if (!ok) {
        warn(tr("Please enter server port!"));
        return;
    }
    if (hasServer(address)) {
        warn(tr("A connection already exists."), true);
        return;
    }
    // The callsign travels only in the signal: "host:7300" with callsign N0CALL is sent as
    // "host:7300:N0CALL", while the row and the later deleteConnect() carry "host:7300".
    emit newConnect(address + QLatin1Char(':') + m_callsign->text(), m_serverColor->getColor());
    addConnectToList(address, m_serverColor->getColor());
    // Callsign and colour stay filled in, ready for the next server.
    m_address->clear();
}

// Compares the exact text, so the same host written in other letter case counts as another server.
bool SpotSettings::hasServer(const QString& address) const
{
    for (int i = 0; i < m_table->rowCount(); ++i) {
        if (m_table->item(i, 0) && m_table->item(i, 0)->text() == address)
            return true;
    }
    return false;
}

// Doesn't look for duplicates itself; both callers ask hasServer() first, which keeps one row per
// address and so one meaning for each key in m_colors.
void SpotSettings::addConnectToList(const QString& str, const QColor& color)
{
    auto* item = new QTableWidgetItem(str);
    // The text is the row's key; editing it in place would cut the row off from its colour and
    // from status reports.
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    m_colors[str] = color;
    auto* status = new ConnectStatusWidget(str, color, nullptr);
    const int row = m_table->rowCount();
    // The row has to exist before an item or a widget can be put in it. The table then owns both,
    // which is why the status widget is made without a parent.
    m_table->insertRow(row);
    m_table->setItem(row, 0, item);
    m_table->setCellWidget(row, 0, status);
}

bool SpotSettings::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_table && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        removeCurrentItem();
        // The key press is used up here, so the table doesn't handle it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SpotSettings::removeCurrentItem()
{
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(Common::applicationName),
                    tr("Do you really want to delete server connection?"), QMessageBox::Yes | QMessageBox::No,
                    this);
    // With No as the default, Enter pressed by habit keeps the server; Escape and closing the box
    // count as No too.
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() == QMessageBox::No)
        return;
    // Read after the box closes, because events are still handled while it is open and the rows
    // may have changed. The row is -1 when nothing is current, and then the confirmed question has
    // no effect.
    const int row = m_table->currentRow();
    if (row < 0 || !m_table->item(row, 0))
        return;
    // The text must be taken before removeRow(), which destroys the item together with the status
    // widget.
    emit deleteConnect(m_table->item(row, 0)->text());
    m_table->removeRow(row);
}

// Here key is "host:port" without the callsign. A report for a server no longer listed finds no
// row and is ignored.
void SpotSettings::onConnectStatus(const QString& key, int index)
{
    for (int i = 0; i < m_table->rowCount(); ++i) {
        if (m_table->item(i, 0) && m_table->item(i, 0)->text() == key) {
            if (auto* status = qobject_cast<ConnectStatusWidget*>(m_table->cellWidget(i, 0)))
                status->setConnectStatus(index);
            return;
        }
    }
}

void SpotSettings::writeSettings(QSettings* settings)
{
    settings->setValue(QStringLiteral("enable"), m_enable->isChecked());
    settings->setValue(QStringLiteral("color"), m_defaultColor->getColor());
    settings->setValue(QStringLiteral("color2"), m_serverColor->getColor());
    settings->setValue(QStringLiteral("lifetime"), uint(m_lifetime->value()));
    settings->setValue(QStringLiteral("max_spots"), uint(m_maximum->value()));
    settings->setValue(QStringLiteral("callsign"), m_callsign->text().toUtf8());
    // The count limits what is read back: after going from three servers to two, an old "server2"
    // key may remain in the settings, but readSettings() stops after "server1".
    settings->setValue(QStringLiteral("servers"), uint(m_table->rowCount()));
    for (int i = 0; i < m_table->rowCount(); ++i) {
        const QString text = m_table->item(i, 0) ? m_table->item(i, 0)->text() : QString();
        settings->setValue(QStringLiteral("server") + QString::number(i), text.toUtf8());
        settings->setValue(QStringLiteral("server_color") + QString::number(i), m_colors.value(text));
    }
}

// The spin boxes emit valueChanged only when the number differs from the one shown, so
// lifeTimeChanged() and maxSpotsChanged() don't follow when a stored value equals the current one.
// Rows already in the table are kept, even if the settings don't name them.
void SpotSettings::readSettings(QSettings* settings)
{
    m_defaultColor->setColor(storedColor(settings, QStringLiteral("color"), defaultColor()));
    m_serverColor->setColor(storedColor(settings, QStringLiteral("color2"), defaultColor()));
    m_lifetime->setValue(boundedValue(settings, QStringLiteral("lifetime"), 1, 30, DefaultLifetimeMin));
    m_maximum->setValue(boundedValue(settings, QStringLiteral("max_spots"), 10, 300, DefaultMaximum));
    m_callsign->setText(QString::fromUtf8(settings->value(QStringLiteral("callsign"), QByteArray()).toByteArray()));
    // Each newConnect() has to carry the callsign, so without one no server is restored.
    if (!m_callsign->text().isEmpty()) {
        bool ok = false;
        // A missing key reads as -1 and is treated below as no servers.
        int count = settings->value(QStringLiteral("servers"), -1).toInt(&ok);
        // A count beyond any real list is a damaged file: no servers.
        if (!ok || count < 0 || count > MostServers)
            count = 0;
        for (int i = 0; i < count; ++i) {
            // Falls back to the server colour restored above, so "color2" must be read before this
            // loop.
            const QColor color =
                storedColor(settings, QStringLiteral("server_color") + QString::number(i), m_serverColor->getColor());
            const QString text = QString::fromUtf8(
                settings->value(QStringLiteral("server") + QString::number(i), QByteArray()).toByteArray());
            // Read again (after a device switch) a listed server stays one row.
            if (text.isEmpty() || hasServer(text))
                continue;
            addConnectToList(text, color);
            // The row is already in the table, so a status reported straight from this signal
            // finds it.
            emit newConnect(text + QLatin1Char(':') + m_callsign->text(), color);
        }
    }
    // Set last, so that the servers are announced before allConnect() goes out.
    m_enable->setChecked(settings->value(QStringLiteral("enable"), false).toBool());
    if (m_enable->isChecked()) {
        // Once more a second later, for the clients that came up meanwhile.
        QTimer::singleShot(1000, this, [this] { emit m_enable->toggled(m_enable->isChecked()); });
    }
}
