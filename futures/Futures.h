#pragma once

#include <QList>
#include <QProcess>
#include <QVector>
#include <QWidget>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;
class QSignalMapper;

// The "Features" page of the options dialog: up to ten outside programs that
// run together with the program. Each row holds a program path, an argument
// line (split at blanks, no quoting) and an enable box; checking the box
// starts the program, unchecking it leaves a running program alone. The
// program is started directly (no shell), in the folder that holds it.
// Closing the program stops every row (stop()). GUI thread only.
class Futures : public QWidget
{
    Q_OBJECT
public:
    static constexpr int RowCount = 10;
    // A stop asks the program to end and kills it after this long.
    static constexpr int StopWaitMs = 2000;
    static constexpr int StartWaitMs = 1000;
    // A profile's restart of a row: the pause between the old program's end
    // and the new one's start.
    static constexpr int ProfileRestartPauseMs = 100;

    explicit Futures(QWidget* parent = nullptr);
    // Programs still running are killed with their process objects.
    ~Futures() override;

    void retranslate();
    // Group "Futures": "Path<i>", "Enable<i>", "arguments<i>" for rows 0..9.
    // Reading sets the enable box last, so an enabled row starts.
    void writeSettings(QSettings* settings);
    void readSettings(QSettings* settings);
    // Group "Features", the same keys. Reading keeps a row's current value
    // for a missing key. A row the profile would start, or restart at a
    // changed path, asks first, naming the path and the arguments; answered
    // No (or for a path that cannot run) the row is filled and left
    // unchecked, and nothing is started or stopped.
    void writeProfile(QSettings* settings);
    void readProfile(QSettings* settings);
    // Asks every running program to end, waits for all of them together and
    // kills those still running after StopWaitMs.
    void stop();

    // The row's program (for the owner's checks).
    const QProcess* process(int row) const;

private slots:
    void closeApp();
    void onError(QProcess::ProcessError error);
    void onFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onReadyReadStandardError();
    void onReadyReadStandardOutput();
    void onStarted();
    void onStateChanged(QProcess::ProcessState newState);
    void openProcessPath(int id);
    void startProcess(bool state);

private:
    void initGui();
    void writeRows(QSettings* settings);
    void stopRow(int row);
    // Sets a row's box without running startProcess.
    void setCheckedQuietly(int row, bool checked);
    // Whether the path names an executable file.
    static bool runnable(const QString& path);
    // The question before a profile starts the row's program: true for Yes.
    bool askToStart(int row);

    QList<QProcess*> m_processes;
    QList<QCheckBox*> m_enable;
    QList<QPushButton*> m_programButtons;
    QList<QLabel*> m_paths;
    QList<QLineEdit*> m_arguments;
    QList<QLabel*> m_argumentLabels;
    QList<QPushButton*> m_closeButtons;
    QSignalMapper* m_mapper = nullptr;
    QLabel* m_title = nullptr;
    QGridLayout* m_layout = nullptr;
    // Rows whose programs are being stopped: their ends are no errors.
    QVector<bool> m_stopping = QVector<bool>(RowCount, false);
};
