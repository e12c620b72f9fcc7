/*
 * Runs one receiver's link to the skimmer: IQ goes out through a sound card, commands and retune
 * requests go over Telnet. startDevice() opens the card with a callback into m_iq, and
 * stopDevice() undoes it. Frequencies set by the host are sent to the client, while requests from
 * the skimmer arrive on the client's thread and are handed to the GUI thread by requestRetune().
 * The password comes from a credential store that answers later, so connecting waits for a look-up
 * in progress. State that both threads use must stay atomic, and widgets belong to the GUI thread.
 */
#include "SkimmerControlItem.h"
#include "ui_SkimmerControlItem.h"

#include "AudioDeviceAbstract.h"
#include "Bridge.h"
#include "ComboBoxItems.h"
#include "RenderArea.h"
#include "SkimmerControlCredentials.h"
#include "SonovexControlAbstract.h"
#include "SonovexManagerAbstract.h"
#include "TelnetClient.h"

#include <QApplication>
#include <QDebug>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QSysInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace {

constexpr int kDefaultPort = 7300;
constexpr int kConnectDelayMs = 3000;
// A retune request this soon after a local frequency change is its echo.
constexpr qint64 kEchoWindowMs = 300;

qint64 nowMs()
{
    using namespace std::chrono;
    // The steady clock does not jump when the system time is changed, so differences between two
    // readings are true intervals.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The skimmer usually runs on this computer.
QString localHostName()
{
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? SkimmerControlItem::tr("localhost") : name;
}

QString readText(QSettings* pS, const QString& key)
{
    // The counterpart of writeText(): texts are kept as UTF-8 bytes, so both sides have to change
    // together. A missing key gives an empty text.
    return QString::fromUtf8(pS->value(key).toByteArray());
}

void writeText(QSettings* pS, const QString& key, const QString& text)
{
    pS->setValue(key, text.toUtf8());
}

// An integer value within [low, high], or nothing.
std::optional<int> readInt(QSettings* pS, const QString& key, int low, int high)
{
    // A missing key, a text that is not wholly a number ("12x") and a number out of range give the
    // same empty result, so the caller needs one fallback for them all. For a port, "7300" gives
    // 7300 and "70000" gives nothing.
    if (!pS->contains(key))
        return std::nullopt;
    bool ok = false;
    const int value = pS->value(key).toString().trimmed().toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace

SkimmerControlItem::SkimmerControlItem(int receiver, tarvCommand* command, QWidget* parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::SkimmerControlItem>())
    , m_receiver(receiver)
    , m_command(command)
{
    m_ui->setupUi(this);
    m_ui->leAddress->setText(localHostName());

    m_level = new RenderArea(m_ui->gbIqOutput);
    m_level->setMinimumWidth(50);
    m_ui->layoutLevel->addWidget(m_level);

    m_client = new TelnetClient(this);
    m_ui->tbTelnetLog->document()->setMaximumBlockCount(logLines);
    m_ui->lbPasswordStore->hide();

    // The sound-card outputs, as the sound-device plug-in lists them (none
    // without the plug-in), and the stream object on the first of them.
    m_format.channels = 2;
    m_format.framesPerBuffer = 1024;
    // Read from the rate box, so this must come after setupUi().
    m_format.sampleRate = static_cast<quint64>(sampleRate());
    if (const std::shared_ptr<SonovexControlAbstract> control = Bridge::instance()->sonovexManager().control()) {
        for (const auto& device : control->availableDevices(AudioOutput))
            if (device) {
                // Both lists grow together and null devices are left out of both, so that row i of
                // the box is m_outputs[i]. currentDevice() relies on this.
                m_outputs.push_back(device);
                m_ui->cbPaOut->addItem(device->name());
            }
        AudioDeviceFormat in = m_format;
        AudioDeviceFormat out = m_format;
        m_sound = control->make(in, {}, out, currentDevice());
    }
    m_levelTimer = new QTimer(this);
    m_levelTimer->setObjectName(QStringLiteral("levelTimer"));
    m_levelTimer->setInterval(levelMs);
    connect(m_levelTimer, &QTimer::timeout, this, &SkimmerControlItem::onTimer);
    connect(m_ui->chbEnable, &QCheckBox::toggled, this,
            [this](bool on) {
                if (on)
                    startDevice();
                else
                    stopDevice();
            },
            Qt::DirectConnection);

    m_connectTimer = new QTimer(this);
    m_connectTimer->setObjectName(QStringLiteral("connectTimer"));
    m_connectTimer->setSingleShot(true);
    m_connectTimer->setTimerType(Qt::PreciseTimer);
    m_connectTimer->setInterval(kConnectDelayMs);
    connect(m_connectTimer, &QTimer::timeout, this, &SkimmerControlItem::connecting);

    m_storeWaitTimer = new QTimer(this);
    m_storeWaitTimer->setObjectName(QStringLiteral("storeWaitTimer"));
    m_storeWaitTimer->setSingleShot(true);
    m_storeWaitTimer->setInterval(storeWaitMs);
    connect(m_storeWaitTimer, &QTimer::timeout, this, [this] {
        if (m_storeRequests == 0)
            return;
        // The order matters: showStoreProblem() clears m_waitShown, which must be set afterwards
        // so that storeAnswered() knows this text is only the waiting notice and may be hidden.
        showStoreProblem(tr("Waiting for the desktop's credential store to answer: until it does, the password "
                            "is kept in memory only."));
        m_waitShown = true;
    });

    connect(m_ui->pbConnect, &QPushButton::toggled, this, &SkimmerControlItem::doConnect);
    connect(m_ui->chbQsy, &QCheckBox::toggled, this, &SkimmerControlItem::changedQsy);
    m_logTimer = new QTimer(this);
    m_logTimer->setObjectName(QStringLiteral("logTimer"));
    m_logTimer->setSingleShot(true);
    m_logTimer->setInterval(logMs);
    connect(m_logTimer, &QTimer::timeout, this, &SkimmerControlItem::showLog);
    // Log lines are collected for one interval and shown together. The timer is not restarted
    // while it runs, so a steady stream of lines cannot keep putting the display off.
    connect(
        m_client, &TelnetClient::logWaiting, this,
        [this] {
            if (!m_logTimer->isActive())
                m_logTimer->start();
        },
        Qt::QueuedConnection);
    // On the client's thread: reads only atomics.
    connect(
        m_client, &TelnetClient::freq, this, [this](double hz) { requestRetune(hz); }, Qt::DirectConnection);
    connect(m_ui->pbClear, &QPushButton::clicked, m_ui->tbTelnetLog, &QTextBrowser::clear);
    // A copy of the check box that requestRetune() can read on the client's thread, where the
    // widget must not be touched.
    connect(m_ui->chbQsySkimmer, &QCheckBox::toggled, this, [this](bool on) { m_qsyFromSkimmer = on; });
    // textEdited reports typing by the user but not setText(), so the flag is not raised by a
    // password filled in from the store or a file.
    connect(m_ui->lePassword, &QLineEdit::textEdited, this, [this] { m_passwordEdited = true; });

    m_credentials = SkimmerControlCredentials::platform();
    // Counts as a local change, so retune requests in the first 300 ms of the item's life are
    // ignored.
    markLocalChange();
}

SkimmerControlItem::~SkimmerControlItem()
{
    // The sound card's callback and the worker end before their members go;
    // then the client logs off and its thread ends.
    stopDevice();
    m_client->close();
}

std::shared_ptr<AudioDeviceInfo> SkimmerControlItem::currentDevice() const
{
    // No selection, or no outputs at all, gives null.
    const int index = m_ui->cbPaOut->currentIndex();
    return index >= 0 && size_t(index) < m_outputs.size() ? m_outputs[size_t(index)] : nullptr;
}

// ---- the IQ output ----

void SkimmerControlItem::initResampler()
{
    m_iq.setOutputRate(sampleRate());
    m_iq.prepare();
}

void SkimmerControlItem::startDevice()
{
    // The guard makes a repeated start harmless to a stream that is already running.
    if (m_iq.running())
        return;
    const double rate = sampleRate();
    m_format.sampleRate = static_cast<quint64>(rate);
    // m_iq must be prepared before the stream is opened, because the callback handed to open()
    // works on it.
    initResampler();
    bool opened = false;
    if (m_sound) {
        m_sound->setInputFormat(m_format);
        m_sound->setOutputFormat(m_format);
        m_sound->setOutputDevice(currentDevice());
        opened = m_sound->open([this](std::vector<float>& in, std::vector<float>& out, size_t ic, size_t oc) {
            return m_iq.soundCardIO(in, out, ic, oc);
        });
    }
    if (!opened) {
        // The signal is blocked because unchecking the box would otherwise run stopDevice(). The
        // output and rate boxes are enabled again so that another choice can be tried.
        const QSignalBlocker blocker(m_ui->chbEnable);
        m_ui->chbEnable->setChecked(false);
        m_ui->cbPaOut->setEnabled(true);
        m_ui->cbPaSampleRate->setEnabled(true);
        // The main window's pointer is kept as a number in an application property. If the
        // property is not set the number is 0, and the message box simply has no parent.
        const qulonglong window = qApp->property("AppMainWindow").toULongLong();
        QMessageBox::warning(reinterpret_cast<QWidget*>(window), QCoreApplication::applicationName(),
                             tr("Failed to open sound card for CW Skimmer!"));
        return;
    }
    m_iq.startWorker();
    // Output and rate are fixed while the stream runs, since they are read only when it is opened.
    m_ui->cbPaOut->setEnabled(false);
    m_ui->cbPaSampleRate->setEnabled(false);
    if (!m_ui->chbEnable->isChecked()) {
        const QSignalBlocker blocker(m_ui->chbEnable);
        m_ui->chbEnable->setChecked(true);
    }
    m_levelTimer->start();
}

void SkimmerControlItem::stopDevice()
{
    // May be reached from the box itself or from the destructor. The box is brought into line with
    // its signal blocked, so this method does not call itself again.
    if (m_ui->chbEnable->isChecked()) {
        const QSignalBlocker blocker(m_ui->chbEnable);
        m_ui->chbEnable->setChecked(false);
    }
    m_ui->cbPaOut->setEnabled(true);
    m_ui->cbPaSampleRate->setEnabled(true);
    if (!m_iq.running())
        return;
    // The worker first, then the callback's stream.
    m_iq.stop();
    if (m_sound)
        m_sound->close();
    // Without the timer the meter would keep its last reading, so it is set back to -60 by hand.
    m_levelTimer->stop();
    m_level->setLevel(-60.0);
}

void SkimmerControlItem::onTimer()
{
    // The meter shows the stream's level raised by 20: an output level of -30 is drawn as -10.
    if (m_sound)
        m_level->setLevel(double(m_sound->outputLevel()) + 20.0);
}

double SkimmerControlItem::sampleRate() const
{
    const int index = m_ui->cbPaSampleRate->currentIndex();
    // Each row of the box doubles the rate: row 0 gives 48000, row 1 96000, row 2 192000. No
    // selection counts as 48000. The rows of the box must keep this order.
    return index < 0 ? 48000.0 : 48000.0 * double(1 << index);
}

void SkimmerControlItem::setCredentials(SkimmerControlCredentials* credentials)
{
    m_credentials = credentials ? credentials : SkimmerControlCredentials::platform();
    // What the former store held, refused or was being given says nothing about the new one, so
    // the next write offers the password again.
    m_storedPassword.reset();
    m_refusedPassword.reset();
    m_storingPassword.reset();
    // Answers the former store still owes count no more.
    m_storeRequests = 0;
    m_storeWaitTimer->stop();
    // Only the waiting notice is hidden; a message about a real failure stays.
    if (m_waitShown) {
        m_waitShown = false;
        m_ui->lbPasswordStore->hide();
    }
}

void SkimmerControlItem::markLocalChange()
{
    m_localChangeMs = nowMs();
}

void SkimmerControlItem::setCentralFreq(quint32 receiver, double hz)
{
    if (receiver != quint32(m_receiver))
        return;
    // Marked before the frequency is sent, so that the skimmer's echo already falls within the 300
    // ms window in requestRetune().
    markLocalChange();
    m_centralFreq = hz;
    sendFreq(hz);
}

void SkimmerControlItem::setTuneFreq(quint32 receiver, double hz)
{
    if (receiver != quint32(m_receiver))
        return;
    markLocalChange();
    m_tuneFreq = hz;
    sendTuneFreq(hz);
}

void SkimmerControlItem::sendFreq(double hz)
{
    // NaN would pass through the clamp unchanged, and its conversion to an integer is undefined.
    // Infinities are clamped like other large values.
    if (std::isnan(hz))
        return;
    // Whole hertz, as a signed 32-bit number (a value outside saturates).
    const double bounded = std::clamp(hz, double(std::numeric_limits<qint32>::min()),
                                      double(std::numeric_limits<qint32>::max()));
    // The fraction is cut off, not rounded: 7010123.9 is sent as 7010123, and 3000000000 as
    // 2147483647.
    m_client->send(QStringLiteral("SKIMMER/LO_FREQ ") + QString::number(qint32(bounded)));
}

void SkimmerControlItem::sendTuneFreq(double hz)
{
    if (!m_ui->chbQsy->isChecked() || !std::isfinite(hz))
        return;
    // Sent in kHz with three decimals: 7010123.4 Hz becomes "SKIMMER/QSY 7010.123". The texts are
    // compared, so changes that vanish in the rounding are not sent again.
    const QString text = QStringLiteral("SKIMMER/QSY ") + QString::number(hz / 1000.0, 'f', 3);
    // One retune reaches here from more than one of the window's paths: the
    // skimmer hears each frequency once.
    if (text == m_qsySent)
        return;
    m_qsySent = text;
    m_client->send(text);
}

void SkimmerControlItem::changedQsy(bool enable)
{
    // The last text is forgotten so that switching the box on sends the current frequency even
    // when it has not changed since.
    m_qsySent.clear();
    if (enable)
        sendTuneFreq(m_tuneFreq);
}

void SkimmerControlItem::doConnect(bool checked)
{
    // Must come before the comparison below: while a connect waits for the password the client is
    // not open yet, so unchecking would return there and leave the wait in force.
    if (!checked)
        m_connectAfterFetch = false;
    // Also ends the repeat call that setChecked(false) causes after a failed open, as the client
    // is not open then.
    if (checked == m_client->isOpen())
        return;
    if (!checked) {
        m_client->close();
        emit connectTelnet(m_receiver, false);
        return;
    }
    if (m_fetching) {
        // The password is still on its way from the store: connect with it.
        m_connectAfterFetch = true;
        return;
    }
    // A new connection hears the frequency again.
    m_qsySent.clear();
    if (m_client->open(m_ui->leAddress->text(), quint16(m_ui->sbPort->value()), m_ui->leCallsign->text(),
                       m_ui->lePassword->text()))
        emit connectTelnet(m_receiver, true);
    else
        m_ui->pbConnect->setChecked(false);
}

// Called on the client's thread. It filters the request and passes it to the GUI thread through
// atomics and a queued call.
void SkimmerControlItem::requestRetune(double hz)
{
    if (!m_qsyFromSkimmer)
        return;
    // Prevents a loop: a local change is sent to the skimmer, whose answer would otherwise retune
    // the receiver to a frequency that may already be out of date. With the last change at 1000
    // ms, a request at 1300 is dropped and one at 1301 goes on.
    if (nowMs() - m_localChangeMs.load() <= kEchoWindowMs)
        return;
    // Only a frequency the receiver sees: within half the device rate of
    // its centre.
    const double centre = m_centralFreq.load();
    const double half = m_iq.deviceRate() / 2.0;
    // With a centre of 7050000 and a device rate of 96000, requests from 7002000 to 7098000 pass,
    // both edges included.
    if (!std::isfinite(hz) || hz < centre - half || hz > centre + half) {
        const QString text = tr("Retune to %1 kHz ignored: outside the receiver's band (%2 .. %3 kHz)")
                                 .arg(QString::number(hz / 1000.0, 'f', 3), QString::number((centre - half) / 1000.0, 'f', 3),
                                      QString::number((centre + half) / 1000.0, 'f', 3));
        const qint64 now = nowMs();
        // The program's log gets at most one such line per quiet period, with the number left out
        // in between; the Telnet log gets each of them. A time of 0 means that nothing has been
        // logged yet.
        if (m_outOfBandLoggedMs == 0 || now - m_outOfBandLoggedMs >= logQuietMs) {
            const QString quiet = m_outOfBandQuiet > 0
                                      ? QStringLiteral(" (%1 more since the last one)").arg(m_outOfBandQuiet)
                                      : QString();
            qInfo().noquote() << QStringLiteral("CW Skimmer RX %1:").arg(m_receiver + 1) << text + quiet;
            m_outOfBandLoggedMs = now;
            m_outOfBandQuiet = 0;
        } else {
            ++m_outOfBandQuiet;
        }
        m_client->log(text);
        return;
    }
    // The frequency is stored before the flag is tested. If a hand-over is already on its way, it
    // or the check after it picks up this newer value, so a burst of requests queues one call and
    // not many.
    m_retuneHz = hz;
    if (m_retunePending.exchange(true))
        return;
    QMetaObject::invokeMethod(this, &SkimmerControlItem::retuneToLatest, Qt::QueuedConnection);
}

void SkimmerControlItem::retuneToLatest()
{
    // Reads the newest request rather than the one that queued the call, and remembers it so that
    // the timer can tell whether another came in.
    m_retuned = m_retuneHz.load();
    emit vfoChanged(quint32(m_receiver), 0, m_retuned);
    QTimer::singleShot(retuneMs, this, [this] {
        // The flag is cleared before the values are compared. A request arriving in between then
        // either queues its own call or is seen by the comparison, and the exchange lets only one
        // of the two go on. Thus the last frequency of a burst is not lost, and retunes stay at
        // least retuneMs apart in the usual run.
        m_retunePending = false;
        // A request that came meanwhile found the hand-over on its way.
        if (m_retuneHz.load() != m_retuned && !m_retunePending.exchange(true))
            retuneToLatest();
    });
}

void SkimmerControlItem::showLog()
{
    QStringList lines = m_client->takeLog();
    // More than the log keeps: the newest, after the client's line that
    // tells how many were not shown (when it has one).
    if (lines.size() > logLines) {
        const int keepFirst = lines.size() > TelnetClient::LogKept ? 1 : 0;
        lines.erase(lines.begin() + keepFirst, lines.end() - (logLines - keepFirst));
    }
    if (lines.isEmpty())
        return;
    QTextCursor cursor(m_ui->tbTelnetLog->document());
    // One edit block around all lines lets the document lay itself out once instead of once per
    // line.
    cursor.beginEditBlock();
    for (const QString& line : qAsConst(lines))
        appendLog(line);
    cursor.endEditBlock();
}

void SkimmerControlItem::appendLog(const QString& line)
{
    // Plain text, never read as rich text; the document keeps the last
    // logLines blocks.
    QTextDocument* log = m_ui->tbTelnetLog->document();
    QTextCursor cursor(log);
    cursor.movePosition(QTextCursor::End);
    // The new block goes before the line, not after it, so the log has no empty last line; the
    // very first line uses the block an empty document already has.
    if (!log->isEmpty())
        cursor.insertBlock();
    cursor.insertText(line);
}

void SkimmerControlItem::showStoreProblem(const QString& text)
{
    // A text shown from here counts as a real problem, so storeAnswered() will not hide it. The
    // waiting notice sets the flag again itself.
    m_waitShown = false;
    m_ui->lbPasswordStore->setText(text);
    m_ui->lbPasswordStore->show();
}

void SkimmerControlItem::storeAsked()
{
    // The waiting time runs from the first open request; further requests do not restart it.
    if (m_storeRequests++ == 0)
        m_storeWaitTimer->start();
}

void SkimmerControlItem::storeAnswered()
{
    // An answer from a store replaced in setCredentials() may find the count already at 0 and must
    // not take it below.
    if (m_storeRequests > 0)
        --m_storeRequests;
    if (m_storeRequests > 0)
        return;
    m_storeWaitTimer->stop();
    // The answer's own word (if it has one) follows.
    if (m_waitShown) {
        m_waitShown = false;
        m_ui->lbPasswordStore->hide();
    }
}

void SkimmerControlItem::connecting()
{
    // Checking the button runs doConnect() through its signal, so a delayed connect takes the same
    // way as a click.
    m_ui->pbConnect->setChecked(true);
}

void SkimmerControlItem::setConnectTelnet(int id, bool state)
{
    // setChecked() signals only a real change, so a state that came from this item's own
    // connectTelnet does not go round again.
    if (id == m_receiver)
        m_ui->pbConnect->setChecked(state);
}

void SkimmerControlItem::on4K(bool)
{
    updateComboBoxItems(m_ui->cbPaOut);
    updateComboBoxItems(m_ui->cbPaSampleRate);
}

// ---- settings and profile ----

void SkimmerControlItem::writeSettings(QSettings* pS)
{
    Q_ASSERT_X(pS != nullptr, Q_FUNC_INFO, "pS != nullptr");
    pS->beginGroup(QStringLiteral("Skimmer") + QString::number(m_receiver));
    write(pS);
    // These two switches are written to the settings only, and read() takes them from there only,
    // so loading a profile leaves them alone.
    pS->setValue(QStringLiteral("QSY"), m_ui->chbQsy->isChecked());
    pS->setValue(QStringLiteral("QsyFromSkimmer"), m_ui->chbQsySkimmer->isChecked());
    pS->endGroup();
}

void SkimmerControlItem::writeProfile(QSettings* pS)
{
    Q_ASSERT_X(pS != nullptr, Q_FUNC_INFO, "pS != nullptr");
    pS->beginGroup(QStringLiteral("Skimmer") + QString::number(m_receiver));
    write(pS);
    pS->endGroup();
}

// The keys settings and profile share, the password going to the store.
void SkimmerControlItem::write(QSettings* pS)
{
    writeText(pS, QStringLiteral("Host"), m_ui->leAddress->text());
    pS->setValue(QStringLiteral("Port"), m_ui->sbPort->value());
    writeText(pS, QStringLiteral("Callsign"), m_ui->leCallsign->text());
    pS->setValue(QStringLiteral("Enable"), m_ui->pbConnect->isChecked());
    pS->setValue(QStringLiteral("SoundCard"), m_ui->cbPaOut->currentText().toUtf8());
    pS->setValue(QStringLiteral("SampleRate"), m_ui->cbPaSampleRate->currentIndex());
    pS->setValue(QStringLiteral("SoundCardEnable"), m_ui->chbEnable->isChecked());
    // Never in the file: a plain password an older file held goes with it.
    pS->remove(QStringLiteral("Password"));
    // group() is the full path and serves as the password's key, so this has to run before the
    // caller's endGroup().
    storePassword(pS->group());
}

void SkimmerControlItem::readSettings(QSettings* pS)
{
    Q_ASSERT_X(pS != nullptr, Q_FUNC_INFO, "pS != nullptr");
    pS->beginGroup(QStringLiteral("Skimmer") + QString::number(m_receiver));
    read(pS, Source::Settings);
    pS->endGroup();
}

void SkimmerControlItem::readProfile(QSettings* pS)
{
    Q_ASSERT_X(pS != nullptr, Q_FUNC_INFO, "pS != nullptr");
    pS->beginGroup(QStringLiteral("Skimmer") + QString::number(m_receiver));
    read(pS, Source::Profile);
    pS->endGroup();
}

// Settings fall back to defaults for a missing or unusable value, while a profile leaves the field
// as it is. A profile with port 70000 keeps the current port; settings with it get 7300.
void SkimmerControlItem::read(QSettings* pS, Source source)
{
    const bool settings = source == Source::Settings;
    const QString host = QStringLiteral("Host");
    if (pS->contains(host))
        m_ui->leAddress->setText(readText(pS, host));
    else if (settings)
        m_ui->leAddress->setText(localHostName());

    if (const std::optional<int> port = readInt(pS, QStringLiteral("Port"), 0, 65535))
        m_ui->sbPort->setValue(*port);
    else if (settings)
        m_ui->sbPort->setValue(kDefaultPort);

    const QString callsign = QStringLiteral("Callsign");
    if (settings || pS->contains(callsign))
        m_ui->leCallsign->setText(readText(pS, callsign));

    // Started before the connect timer, so that a connect coming due before the store has answered
    // sees m_fetching and waits.
    readPassword(pS, source);

    if (settings) {
        m_ui->chbQsy->setChecked(pS->value(QStringLiteral("QSY"), false).toBool());
        m_ui->chbQsySkimmer->setChecked(pS->value(QStringLiteral("QsyFromSkimmer"), false).toBool());
    }

    const QString enable = QStringLiteral("Enable");
    // Connecting is delayed by 3 seconds, not done here. A false or missing value does not close a
    // connection that exists.
    if ((settings || pS->contains(enable)) && pS->value(enable, false).toBool())
        m_connectTimer->start();
    emit connectTelnet(m_receiver, m_ui->pbConnect->isChecked());

    // A card that is not in the list leaves the selection unchanged.
    const int device = m_ui->cbPaOut->findText(readText(pS, QStringLiteral("SoundCard")),
                                               Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (device >= 0)
        m_ui->cbPaOut->setCurrentIndex(device);

    if (const std::optional<int> rate =
            readInt(pS, QStringLiteral("SampleRate"), 0, m_ui->cbPaSampleRate->count() - 1))
        m_ui->cbPaSampleRate->setCurrentIndex(*rate);
    else if (settings)
        m_ui->cbPaSampleRate->setCurrentIndex(0);

    const QString soundCardEnable = QStringLiteral("SoundCardEnable");
    // Last, because checking the box opens the sound card at once with the output and rate
    // selected above.
    if (settings || pS->contains(soundCardEnable))
        m_ui->chbEnable->setChecked(pS->value(soundCardEnable, false).toBool());
}

// ---- the password ----

void SkimmerControlItem::readPassword(QSettings* pS, Source source)
{
    const QString key = QStringLiteral("Password");
    if (pS->contains(key)) {
        // An older file's plain password: used, and from now on kept in the
        // credential store only (the next write leaves it out of the file).
        m_ui->lePassword->setText(readText(pS, key));
        m_passwordEdited = false;
        // Forgetting the stored value makes storePassword() offer this one to the store even if
        // the same text was kept before.
        m_storedPassword.reset();
        storePassword(pS->group());
        return;
    }
    // A profile without it keeps the current password (the store's entry is
    // the same one the settings use).
    if (source == Source::Settings)
        fetchPassword(pS->group());
}

// Offers the field's password to the store unless it is already kept, was refused or is on its
// way. m_storedPassword has three states: unset means the store's content is unknown, empty means
// there is no entry, and otherwise it is the entry's text.
void SkimmerControlItem::storePassword(const QString& key)
{
    const QString password = m_ui->lePassword->text();
    // While the store's content is unknown an empty field must not be passed on, because storing
    // an empty password removes the entry. Once a password is known to be kept, emptying the field
    // does remove it.
    if (!m_storedPassword && password.isEmpty()) {
        // Nothing to keep and nothing kept: a password refused before is
        // gone from the field, and so is the word about it.
        if (m_refusedPassword) {
            m_refusedPassword.reset();
            m_ui->lbPasswordStore->hide();
        }
        return;
    }
    if (m_storedPassword && *m_storedPassword == password)
        return;
    // A refused password is not offered again on each write, which would repeat the same message;
    // a changed one is.
    if (m_refusedPassword && *m_refusedPassword == password)
        return;
    if (m_storingPassword && *m_storingPassword == password)
        return;
    m_storingPassword = password;
    storeAsked();
    // The item may be deleted before the store answers. The guarded pointer is then null and the
    // answer is dropped.
    QPointer<SkimmerControlItem> self(this);
    m_credentials->store(key, password, [self, key, password](SkimmerControlCredentials::Kept kept,
                                                              const QString& error) {
        if (!self)
            return;
        self->storeAnswered();
        // Another password may have been sent meanwhile; its mark must survive the answer to this
        // one.
        if (self->m_storingPassword == password)
            self->m_storingPassword.reset();
        if (kept == SkimmerControlCredentials::Kept::Yes) {
            self->m_storedPassword = password;
            self->m_refusedPassword.reset();
            self->m_ui->lbPasswordStore->hide();
            return;
        }
        self->m_refusedPassword = password;
        if (kept == SkimmerControlCredentials::Kept::NoStore)
            self->showStoreProblem(tr("The desktop's credential store is not available, so the password could "
                                      "not be kept: it is used until the program ends and must be entered again "
                                      "at the next start."));
        else
            self->showStoreProblem(tr("The password could not be kept in the system's keyring (%1): it is used "
                                      "until the program ends and must be entered again at the next start.")
                                       .arg(error));
        qWarning().noquote() << QStringLiteral("CW Skimmer: the password of %1 could not be stored in the "
                                               "credential store (%2); it is kept in memory only and is "
                                               "gone when the program ends")
                                    .arg(key, error);
    });
}

void SkimmerControlItem::fetchPassword(const QString& key)
{
    m_fetching = true;
    // From here on typing raises the flag again, so the answer can tell whether the user was
    // faster than the store.
    m_passwordEdited = false;
    storeAsked();
    QPointer<SkimmerControlItem> self(this);
    m_credentials->fetch(key, [self, key](SkimmerControlCredentials::Found found, const QString& secret,
                                          const QString& error) {
        if (!self)
            return;
        self->storeAnswered();
        self->m_fetching = false;
        if (found == SkimmerControlCredentials::Found::NoStore) {
            // No store on this desktop, so none that keeps a password: the
            // field stays as it is, and only a password entered there that
            // cannot be kept is worth a word.
        } else if (found == SkimmerControlCredentials::Found::Failed) {
            self->showStoreProblem(tr("The password could not be read from the system's keyring (%1): "
                                      "enter it here.")
                                       .arg(error));
            qWarning().noquote() << QStringLiteral("CW Skimmer: the password of %1 could not be read from "
                                                   "the credential store (%2)")
                                        .arg(key, error);
        } else {
            // A missing entry is recorded as an empty password, which is a known state, unlike the
            // failures above that leave m_storedPassword as it was.
            const QString password = found == SkimmerControlCredentials::Found::Secret ? secret : QString();
            self->m_ui->lbPasswordStore->hide();
            self->m_storedPassword = password;
            // A password typed while the look-up ran is kept; the store's answer does not
            // overwrite it.
            if (!self->m_passwordEdited)
                self->m_ui->lePassword->setText(password);
        }
        // Runs after the field has been filled, and after failures too, so a connect that waited
        // goes ahead with whatever the field holds. The button is checked again because the user
        // may have released it meanwhile.
        if (self->m_connectAfterFetch) {
            self->m_connectAfterFetch = false;
            if (self->m_ui->pbConnect->isChecked())
                self->doConnect(true);
        }
    });
}
