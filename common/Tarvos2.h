#pragma once

#include <QImage>
#include <QObject>
#include <QStringList>

// The command line of the program: the arguments and the four switches they
// carry, the administrator password check and the question asked when
// another instance is already running.
//
//   "admin"        administrator mode requested (needs the password)
//   "debug"        debug switch of the device host
//   "--logfile"    Qt messages are also written to the log file
//   "forcedstart"  (any letter case) start beside a running instance without asking
class Tarvos2 : public QObject
{
    Q_OBJECT
public:
    // The application object's argument list (program path first).
    static QStringList argsToList(int argc, char** argv);

    // Keeps the list and sets at most one switch per argument. "admin",
    // "debug" and "--logfile" are compared exactly, "forcedstart" in any
    // letter case. No switch is ever cleared.
    static void initArguments(const QStringList& list);
    static void addArgument(const QString& argument);

    static bool root();
    static bool debug();
    static bool logfile();
    static bool forceStart();
    static QStringList args();

    // Administrator mode: "admin" was given and the password was either among
    // the arguments or typed and accepted (`acceptTypedPassword`).
    static bool validPassword();
    // Whether `text` is the administrator password of the installation.
    static bool validPassword(const QString& text);
    // Records that a typed password was verified; its text is not kept.
    static void acceptTypedPassword();

    // Asks whether to start beside the running instance; true unless the
    // answer is Yes. `unclearLock` names a lock file that could not be read
    // (whether an instance runs is not known then).
    static bool isQuit(const QString& unclearLock = QString());

    // The default surface format of every OpenGL context and widget.
    static void initOpenGL();
    // Registers the built-in fonts and fits the application font.
    static void initFonts();

    // The resource names of the built-in fonts, in registration order.
    static QStringList builtInFonts();

    // A picture built into the program (a resource path, ":..."), decoded
    // the first time it is asked for and shared from then on: the panorama
    // of every receiver window, the band scope and the options' preview show
    // the same background. Any other path is read anew on every call (a
    // file on disk may change). Null when there is no such picture.
    static QImage builtInImage(const QString& path);

private:
    Tarvos2() = default;
    static Tarvos2& self();

    enum class PasswordState { Unknown, Valid, Invalid };

    bool m_root = false;
    bool m_debug = false;
    bool m_logfile = false;
    bool m_forceStart = false;
    QStringList m_args;
    bool m_typedAccepted = false;
    PasswordState m_argumentPassword = PasswordState::Unknown;
};
