/*
 * Runs up to ten outside programs, one per row, and keeps the rows in the settings and in
 * profiles. The lists filled by initGui share one index, the row, and slots find their row by
 * looking up sender() in them. A start goes through the enable box: checking it emits toggled,
 * which runs startProcess, so the readers just set the box. Planned ends go through stopRow for
 * one row or stop for the whole page, and both raise m_stopping so that onError does not take the
 * end for a fault. Starting and stopping block the GUI thread while they wait.
 */
#include "Futures.h"

#include "CheckedConnect.h"
#include "Common.h"
#include "Waiter.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalMapper>
#include <QSpacerItem>

#include <algorithm>
#include <utility>

namespace {

// The row number follows without a separator: key("Path", 3) gives Path3.
QString key(const char* name, int row)
{
    return QLatin1String(name) + QString::number(row);
}

} // namespace

Futures::Futures(QWidget* parent)
    : QWidget(parent)
{
    initGui();
}

// The processes are deleted here, while the lists and the child widgets still exist: killing a
// program can still report to onError, which looks up the row and unchecks its box.
Futures::~Futures()
{
    // A process object that still runs its program kills it and waits.
    qDeleteAll(m_processes);
    m_processes.clear();
}

// The lists must be appended in the same order, as position n in each of them means row n for the
// rest of the class. Widgets of one kind share their object name, so the name does not tell the
// rows apart.
void Futures::initGui()
{
    setObjectName(QStringLiteral("WidgetFutures"));
    m_mapper = new QSignalMapper(this);
    m_mapper->setObjectName(QStringLiteral("SignalMapper"));
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("LabelTitle"));
    m_layout = new QGridLayout(this);
    m_layout->setObjectName(QStringLiteral("LayoutMain"));
    m_layout->setContentsMargins(4, 4, 4, 4);
    m_layout->setSpacing(4);
    m_layout->addWidget(m_title, 0, 0, 1, 3);

    for (int row = 0; row < RowCount; ++row) {
        auto* process = new QProcess(this);
        CHECKED_CONNECT(process, SIGNAL(errorOccurred(QProcess::ProcessError)), this,
                        SLOT(onError(QProcess::ProcessError)));
        CHECKED_CONNECT(process, SIGNAL(finished(int,QProcess::ExitStatus)), this,
                        SLOT(onFinished(int,QProcess::ExitStatus)));
        CHECKED_CONNECT(process, SIGNAL(readyReadStandardError()), this, SLOT(onReadyReadStandardError()));
        CHECKED_CONNECT(process, SIGNAL(readyReadStandardOutput()), this, SLOT(onReadyReadStandardOutput()));
        CHECKED_CONNECT(process, SIGNAL(started()), this, SLOT(onStarted()));
        CHECKED_CONNECT(process, SIGNAL(stateChanged(QProcess::ProcessState)), this,
                        SLOT(onStateChanged(QProcess::ProcessState)));
        m_processes << process;

        auto* enable = new QCheckBox(this);
        enable->setObjectName(QStringLiteral("checkboxFutures"));
        CHECKED_CONNECT(enable, SIGNAL(toggled(bool)), this, SLOT(startProcess(bool)));
        m_enable << enable;

        auto* program = new QPushButton(this);
        program->setObjectName(QStringLiteral("buttonFutures"));
        // The mapper turns the click into the row number for openProcessPath; the other slots look
        // their sender up instead.
        m_mapper->setMapping(program, row);
        CHECKED_CONNECT(program, SIGNAL(clicked()), m_mapper, SLOT(map()));
        m_programButtons << program;

        // This label is also where the row's path is kept: starting, asking and saving read its
        // text.
        auto* path = new QLabel(this);
        path->setObjectName(QStringLiteral("labelFutures"));
        m_paths << path;

        auto* arguments = new QLineEdit(this);
        arguments->setObjectName(QStringLiteral("lineEditFuturesArgument"));
        arguments->setFixedWidth(150);
        m_arguments << arguments;

        m_argumentLabels << new QLabel(this);

        auto* close = new QPushButton(this);
        close->setObjectName(QStringLiteral("pbFeaturesCloseApp"));
        close->setFlat(true);
        close->setIcon(QIcon(QStringLiteral("://resource/MemoryPanel/entryPanelClose_hover.png")));
        CHECKED_CONNECT(close, SIGNAL(clicked()), this, SLOT(closeApp()));
        m_closeButtons << close;

        // Grid row 0 holds the title, so row 0 of the lists lies in grid row 1.
        const int gridRow = row + 1;
        m_layout->addWidget(enable, gridRow, 0);
        m_layout->addWidget(program, gridRow, 1);
        m_layout->addWidget(close, gridRow, 2);
        m_layout->addWidget(path, gridRow, 3);
        m_layout->addWidget(m_argumentLabels.last(), gridRow, 4);
        m_layout->addWidget(arguments, gridRow, 5);
    }
    m_layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Expanding), RowCount + 1, 2);
    CHECKED_CONNECT(m_mapper, SIGNAL(mappedInt(int)), this, SLOT(openProcessPath(int)));
    retranslate();
}

void Futures::retranslate()
{
    m_title->setText(tr("Select the programs to launch together with Tarvos2:"));
    for (int row = 0; row < RowCount; ++row) {
        m_argumentLabels.at(row)->setText(tr("  arguments:"));
        m_programButtons.at(row)->setText(tr("Prog") + QLatin1Char(' ') + QString::number(row + 1));
    }
}

// A row outside the list gives a null pointer.
const QProcess* Futures::process(int row) const
{
    return m_processes.value(row);
}

// Ends one row's program and returns once it has ended, after waiting up to StopWaitMs before the
// kill.
void Futures::stopRow(int row)
{
    QProcess* process = m_processes.at(row);
    // The program this ends reports a crash; that is no error of the row.
    const bool outer = std::exchange(m_stopping[row], true);
    // waitForFinished also returns false when nothing is running; close() then just closes the
    // device.
    process->terminate();
    if (!process->waitForFinished(StopWaitMs))
        process->close();
    // The earlier value comes back rather than false, so a call made while the row is already
    // marked does not lift that mark early.
    m_stopping[row] = outer;
}

// A folder can carry the executable bit too, so isFile is needed beside isExecutable.
bool Futures::runnable(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.isExecutable();
}

// The row must already hold the profile's path and arguments, since the question shows what the
// widgets hold.
bool Futures::askToStart(int row)
{
    const QString arguments = m_arguments.at(row)->text().simplified();
    // One arg call fills both places, so a %2 inside the path is shown as it is and not replaced
    // by the arguments.
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(Common::applicationName),
                    tr("The profile starts the program\n%1\nwith the arguments: %2\nDo you want to start it?")
                        .arg(QDir::toNativeSeparators(m_paths.at(row)->text()),
                             arguments.isEmpty() ? tr("(none)") : arguments),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// Drops just this one connection instead of blocking the box's signals, so any other receiver of
// toggled still hears of the change.
void Futures::setCheckedQuietly(int row, bool checked)
{
    QCheckBox* box = m_enable.at(row);
    CHECKED_DISCONNECT(box, SIGNAL(toggled(bool)), this, SLOT(startProcess(bool)));
    box->setChecked(checked);
    CHECKED_CONNECT(box, SIGNAL(toggled(bool)), this, SLOT(startProcess(bool)));
}

// Must be reached through a box's toggled signal, since the row comes from sender(). Unchecking
// returns early, which is why it leaves a running program alone.
void Futures::startProcess(bool state)
{
    const int row = m_enable.indexOf(qobject_cast<QCheckBox*>(sender()));
    if (row < 0 || !state)
        return;
    QProcess* process = m_processes.at(row);
    // A row still open from an earlier start is ended first, because QProcess refuses a start
    // while its program runs.
    if (process->isOpen())
        stopRow(row);
    const QString path = m_paths.at(row)->text();
    // The box drops back so that it does not stay checked for a row that started nothing.
    if (!runnable(path)) {
        setCheckedQuietly(row, false);
        return;
    }
    // Quotes do not group: the line -a "b c" gives three arguments, -a, "b and c", with the quote
    // marks still in them.
    const QFileInfo info(path);
    // No shell: the path is the program and the blanks separate arguments.
    const QStringList arguments = m_arguments.at(row)->text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    process->setWorkingDirectory(info.absolutePath());
    process->start(path, arguments, QIODevice::ReadWrite);
    // A start that fails arrives through onError.
    process->waitForStarted(StartWaitMs);
}

// The row is emptied before the question, whatever the answer: after No the program runs on beside
// an empty row.
void Futures::closeApp()
{
    const int row = m_closeButtons.indexOf(qobject_cast<QPushButton*>(sender()));
    if (row < 0)
        return;
    m_enable.at(row)->setChecked(false);
    m_paths.at(row)->clear();
    m_arguments.at(row)->clear();
    if (!m_processes.at(row)->isOpen())
        return;
    QMessageBox box(QMessageBox::Information, QString::fromLatin1(Common::applicationName),
                    tr("Do you want to close a running program?"), QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::Yes);
    if (box.exec() == QMessageBox::Yes)
        stopRow(row);
}

void Futures::onError(QProcess::ProcessError error)
{
    const int row = m_processes.indexOf(qobject_cast<QProcess*>(sender()));
    if (row < 0)
        return;
    // The end was asked for by stopRow or stop. Unchecking here would, for instance, switch off
    // the box of a row that startProcess is just restarting.
    if (m_stopping.at(row))
        return;
    // This reaches startProcess with false, which returns, so it stops nothing by itself.
    m_enable.at(row)->setChecked(false);
    // A program that failed to start or crashed has nothing left to stop;
    // the report of its end arrives inside QProcess's own end handling,
    // where closing it would wait forever.
    if (error == QProcess::FailedToStart || error == QProcess::Crashed)
        return;
    // Any other fault: the program is stopped once the report is handled.
    QProcess* process = m_processes.at(row);
    // The process is the context object, so the queued call is dropped if the process is deleted
    // first.
    QMetaObject::invokeMethod(
        process,
        [process] {
            // The program may have ended by itself between the report and this call.
            if (process->state() == QProcess::NotRunning)
                return;
            process->terminate();
            process->close();
        },
        Qt::QueuedConnection);
}

// A program that ends by itself without an error leaves its box checked; to run it again the box
// is unchecked and checked.
void Futures::onFinished(int, QProcess::ExitStatus) {}
void Futures::onReadyReadStandardError() {}
void Futures::onReadyReadStandardOutput() {}
void Futures::onStarted() {}
void Futures::onStateChanged(QProcess::ProcessState) {}

// Choosing a file just fills the row: a running program goes on, and the new path counts from the
// next start. A cancelled dialog gives an empty name and keeps the old path.
void Futures::openProcessPath(int id)
{
    if (id < 0 || id >= RowCount)
        return;
    const QString file =
        QFileDialog::getOpenFileName(this, tr("Open File"), QStringLiteral("/home"), tr("Programms (*.*)"));
    if (!file.isEmpty())
        m_paths.at(id)->setText(file);
}

// Ten programs that ignore the request cost 2 s together before the kill, not 20 s one after
// another. The boxes keep their state, so a later writeSettings still stores these rows as
// enabled.
void Futures::stop()
{
    // Every program is asked to end first, and then all are given the same
    // time together; what is left after it is killed.
    QList<int> asked;
    for (int row = 0; row < RowCount; ++row) {
        QProcess* process = m_processes.at(row);
        if (process->state() == QProcess::NotRunning)
            continue;
        // Marked before the request, as the report of the end can come during the waits below.
        m_stopping[row] = true;
        process->terminate();
        asked << row;
    }
    const QDeadlineTimer deadline(StopWaitMs);
    QList<int> left;
    for (int row : asked) {
        if (!m_processes.at(row)->waitForFinished(int(std::max<qint64>(0, deadline.remainingTime()))))
            left << row;
    }
    // All that are left are killed before any is waited for.
    for (int row : left)
        m_processes.at(row)->kill();
    for (int row : left)
        m_processes.at(row)->close();
    // Lifted last, since the killed programs can report crashes while close() waits for them.
    for (int row : asked)
        m_stopping[row] = false;
}

// The arguments go out as Latin-1 bytes and both readers decode them as Latin-1; the three places
// must change together.
void Futures::writeRows(QSettings* settings)
{
    for (int row = 0; row < RowCount; ++row) {
        settings->setValue(key("Path", row), m_paths.at(row)->text());
        settings->setValue(key("Enable", row), m_enable.at(row)->isChecked());
        settings->setValue(key("arguments", row), m_arguments.at(row)->text().toLatin1());
    }
}

void Futures::writeSettings(QSettings* settings)
{
    settings->beginGroup(QStringLiteral("Futures"));
    writeRows(settings);
    settings->endGroup();
}

void Futures::writeProfile(QSettings* settings)
{
    settings->beginGroup(QStringLiteral("Features"));
    writeRows(settings);
    settings->endGroup();
}

// A missing key empties its field instead of keeping it, and rows start without a question. A box
// that is already checked emits no toggled, so its program is not started again.
void Futures::readSettings(QSettings* settings)
{
    settings->beginGroup(QStringLiteral("Futures"));
    for (int row = 0; row < RowCount; ++row) {
        m_paths.at(row)->setText(settings->value(key("Path", row), QString()).toString());
        m_arguments.at(row)->setText(
            QString::fromLatin1(settings->value(key("arguments", row), QByteArray()).toByteArray()));
        // Last: an enabled row starts its program.
        m_enable.at(row)->setChecked(settings->value(key("Enable", row), false).toBool());
    }
    settings->endGroup();
}

// The path and the arguments are filled in before the choice below, because askToStart and
// startProcess read them from the widgets.
void Futures::readProfile(QSettings* settings)
{
    settings->beginGroup(QStringLiteral("Features"));
    for (int row = 0; row < RowCount; ++row) {
        QLabel* pathLabel = m_paths.at(row);
        QCheckBox* box = m_enable.at(row);
        // The current text is the default, so a missing key counts as an unchanged path.
        const QString path = settings->value(key("Path", row), pathLabel->text()).toString();
        const bool pathChanged = path != pathLabel->text();
        if (pathChanged)
            pathLabel->setText(path);
        m_arguments.at(row)->setText(QString::fromLatin1(
            settings->value(key("arguments", row), m_arguments.at(row)->text().toLatin1()).toByteArray()));
        const bool enable = settings->value(key("Enable", row), box->isChecked()).toBool();
        if (!enable) {
            box->setChecked(false);
        } else if (box->isChecked() && !pathChanged) {
            // The program runs on as it is, even with other arguments.
        } else if (!runnable(path) || !askToStart(row)) {
            // Nothing starts and nothing is stopped: the row stays filled
            // and unchecked (a path that cannot run is not offered).
            box->setChecked(false);
        } else if (!box->isChecked()) {
            // Checking the box starts the program through toggled; startProcess called directly
            // from here could not find the row.
            box->setChecked(true);
        } else {
            // A running program whose path changed starts again at the new one.
            box->setChecked(false);
            // The box was unchecked above so that checking it below is a change and emits toggled.
            // Unchecking does not end the old program, so stopRow has to.
            stopRow(row);
            Waiter::wait(ProfileRestartPauseMs);
            box->setChecked(true);
        }
    }
    settings->endGroup();
}
