/*
 * Keeps the start-up options in one object for the whole process, reached through static
 * functions, and decides from them whether administrator mode holds. initArguments stores the list
 * and sets the switches; validPassword later searches that same list for a password and remembers
 * the outcome until the list changes. The remaining functions prepare the application: the
 * second-instance question, the default OpenGL format, the fonts and the shared pictures. No lock
 * guards the options; only the picture cache has one.
 */
#include "Tarvos2.h"

#include "AdminPassword.h"
#include "Common.h"
#include "FontManager.h"
#include "TestSeam.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHash>
#include <QDir>
#include <QMessageBox>
#include <QMutex>
#include <QSurfaceFormat>

Tarvos2& Tarvos2::self()
{
    static Tarvos2 instance;
    return instance;
}

QStringList Tarvos2::argsToList(int, char**)
{
    // Both parameters are ignored. Qt supplies the list, so the application object must exist
    // before this call.
    return QCoreApplication::arguments();
}

void Tarvos2::initArguments(const QStringList& list)
{
    Tarvos2& s = self();
    s.m_args = list;
    // The remembered verdict belongs to the previous list, so the next validPassword() has to
    // search again.
    s.m_argumentPassword = PasswordState::Unknown;
    for (const QString& a : list) {
        if (a == QLatin1String("admin"))
            s.m_root = true;
        else if (a == QLatin1String("debug"))
            s.m_debug = true;
        else if (a == QLatin1String("--logfile"))
            s.m_logfile = true;
        else if (a.toLower() == QLatin1String("forcedstart"))
            s.m_forceStart = true;
    }
}

void Tarvos2::addArgument(const QString& argument)
{
    self().m_args.append(argument);
    // A password appended here is found by the next check, but a switch word such as "debug" sets
    // no switch: only initArguments looks for those.
    self().m_argumentPassword = PasswordState::Unknown;
}

bool Tarvos2::root() { return self().m_root; }
bool Tarvos2::debug() { return self().m_debug; }
bool Tarvos2::logfile() { return self().m_logfile; }
bool Tarvos2::forceStart() { return self().m_forceStart; }
QStringList Tarvos2::args() { return self().m_args; }

bool Tarvos2::validPassword()
{
    Tarvos2& s = self();
    // Without the "admin" switch neither a typed nor a given password counts.
    if (!s.m_root)
        return false;
    if (s.m_typedAccepted)
        return true;
    if (s.m_argumentPassword == PasswordState::Unknown) {
        // Set before the search, so that a search without a match, or an installation with no
        // password configured, is remembered too and not repeated on every call.
        s.m_argumentPassword = PasswordState::Invalid;
        // Only a candidate of the right form costs a key derivation.
        if (AdminPassword::isConfigured()) {
            for (const QString& a : qAsConst(s.m_args)) {
                if (AdminPassword::isAcceptable(a) && AdminPassword::verify(a)) {
                    s.m_argumentPassword = PasswordState::Valid;
                    break;
                }
            }
        }
    }
    return s.m_argumentPassword == PasswordState::Valid;
}

bool Tarvos2::validPassword(const QString& text)
{
    // Only verifies. Administrator mode does not change until the caller also calls
    // acceptTypedPassword().
    return AdminPassword::verify(text);
}

void Tarvos2::acceptTypedPassword()
{
    self().m_typedAccepted = true;
}

bool Tarvos2::isQuit(const QString& unclearLock)
{
    const QString text = unclearLock.isEmpty()
                             ? tr("There are other ") + Common::applicationName + tr(" instances running.")
                             : tr("Another %1 instance may be running: its lock file %2 cannot be read. If none "
                                  "runs, remove that file.")
                                   .arg(QLatin1String(Common::applicationName), QDir::toNativeSeparators(unclearLock));
    bool yes = false;
    // An answer from the environment is taken before any box is built, so an unattended run does
    // not block in exec().
    if (TestSeam::secondInstanceAnswer(&yes)) {
        TestSeam::report(QStringLiteral("second-instance question answered %1: %2").arg(yes ? "yes" : "no", text));
        // The result means "quit", the opposite of the answer: "yes" to continuing returns false.
        return !yes;
    }
    QMessageBox box;
    box.setIcon(QMessageBox::Information);
    box.setFixedWidth(200);
    box.setText(text);
    box.setInformativeText(tr("Are you sure want to continue?"));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    // Anything but an explicit Yes, closing the box included, counts as quit.
    return box.exec() != QMessageBox::Yes;
}

void Tarvos2::initOpenGL()
{
    // Starts from the current default, so fields not set below keep their values. Contexts created
    // before setDefaultFormat() are not affected.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setSamples(0);
    format.setSwapInterval(0);
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setSwapBehavior(QSurfaceFormat::TripleBuffer);
    format.setVersion(1, 5);
    QSurfaceFormat::setDefaultFormat(format);
}

QImage Tarvos2::builtInImage(const QString& path)
{
    if (!path.startsWith(QLatin1Char(':')))
        return QImage(path);
    static QMutex lock;
    static QHash<QString, QImage> decoded;
    // Held during decoding as well: a second thread asking for the same picture waits and then
    // finds it in the table. A picture that fails to load is stored as a null image and not tried
    // again.
    QMutexLocker locked(&lock);
    auto it = decoded.find(path);
    if (it == decoded.end())
        it = decoded.insert(path, QImage(path));
    // The copy is made while the lock is still held; it shares its pixels with the table until
    // someone writes to it.
    return *it;
}

QStringList Tarvos2::builtInFonts()
{
    QStringList list{QStringLiteral(":/resource/Fonts/DS-DIGI.TTF")};
    const char* roboto[] = {
        "Roboto-Black.ttf", "Roboto-BlackItalic.ttf", "Roboto-Bold.ttf", "Roboto-BoldItalic.ttf",
        "RobotoCondensed-Bold.ttf", "RobotoCondensed-BoldItalic.ttf", "RobotoCondensed-Italic.ttf",
        "RobotoCondensed-Light.ttf", "RobotoCondensed-LightItalic.ttf", "RobotoCondensed-Regular.ttf",
        "Roboto-Italic.ttf", "Roboto-Light.ttf", "Roboto-LightItalic.ttf", "Roboto-Medium.ttf",
        "Roboto-MediumItalic.ttf", "Roboto-Regular.ttf", "Roboto-Thin.ttf", "Roboto-ThinItalic.ttf"};
    for (const char* f : roboto)
        list << QStringLiteral(":/fonts/resource/Fonts/Roboto/") + f;
    const char* others[] = {"New_Geneva_Nine_ICG.ttf", "Arimo-Regular.ttf", "pixel font-7.ttf",
                            "PixelOperator.ttf",       "PixelGameFont.ttf", "Cousine-Regular.ttf",
                            "leelawad.ttf"};
    for (const char* f : others)
        list << QStringLiteral(":/fonts/resource/Fonts/") + f;
    return list;
}

void Tarvos2::initFonts()
{
    for (const QString& font : builtInFonts()) {
        // A font that cannot be registered gives -1 and is passed over; the loop goes on with the
        // next one.
        const int id = QFontDatabase::addApplicationFont(font);
        // The read-outs ask for "DS-Digital"; the face behind DS-DIGI.TTF
        // carries its own family name.
        if (id >= 0 && font.endsWith(QLatin1String("DS-DIGI.TTF"))) {
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty() && families.first() != QLatin1String("DS-Digital"))
                QFont::insertSubstitution(QStringLiteral("DS-Digital"), families.first());
        }
    }
    // Comes after the loop, so that the built-in families are already registered when the window
    // font is chosen.
    QApplication::setFont(FontManager::instance()->getWindowFont(QApplication::font()));
}
