// The entry of the desktop program: start-up in a fixed order on the GUI
// thread, the main window, the event loop and the tear-down.

#include "AdminPassword.h"
#include "AmateurRegion.h"
#include "AppIdentity.h"
#include "CheckedConnect.h"
#include "Common.h"
#include "CwKeyControl.h"
#include "DeferredPolish.h"
#include "DriveControl.h"
#include "EqSync.h"
#include "ExtMeter.h"
#include "FontManager.h"
#include "GlobalThreadPool.h"
#include "HighResTimer.h"
#include "Logger.h"
#include "ManagerLanguages.h"
#include "MicSync.h"
#include "Panorama.h"
#include "PluginLoader.h"
#include "SafeSave.h"
#include "SerialPortNames.h"
#include "SigProc.h"
#include "SignalAnalyzerManager.h"
#include "SingleInstanceApplication.h"
#include "SkimmerControlKeychain.h"
#include "SplashScreen.h"
#include "StartupSteps.h"
#include "StyleSheetControl.h"
#include "Tarvos2.h"
#include "TestSeam.h"
#include "ToMP3.h"
#include "tarvCommand.h"
#include "tarvMainWindow.h"

#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QInputDialog>
#include "DeviceControl.h"
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTextStream>
#include <QThreadPool>
#include <QAbstractButton>
#include <QSocketNotifier>
#include <QTimer>

#include <spdlog/spdlog.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <exception>
#include <functional>
#include <algorithm>
#include <memory>
#include <vector>
#include <thread>

namespace {

// "Tarvos2 --set-admin-password" reads one line from standard input (without
// echo when it is a terminal) and stores it as the administrator password of
// this installation (a salted digest in admin.ini beside the program). Exit
// codes: 0 stored, 2 not 16 printable characters, 1 the file could not be
// written.
int setAdminPassword(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    termios saved{};
    const bool terminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        std::fprintf(stderr, "Administrator password (%d characters): ", AdminPassword::passwordLength);
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    }
    QTextStream in(stdin);
    QString password = in.readLine();
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fprintf(stderr, "\n");
    }
    if (!AdminPassword::isAcceptable(password)) {
        std::fprintf(stderr, "The administrator password must be %d printable characters.\n",
                     AdminPassword::passwordLength);
        return 2;
    }
    const bool stored = AdminPassword::store(password);
    password.fill(QChar(0));
    if (!stored) {
        std::fprintf(stderr, "Could not write %s.\n", qPrintable(AdminPassword::defaultFile()));
        return 1;
    }
    std::printf("Administrator password set in %s.\n", qPrintable(AdminPassword::defaultFile()));
    return 0;
}

// The text typed into the password dialog; empty when it was cancelled.
QString askPassword(bool* automated)
{
    QString text;
    *automated = TestSeam::passwordAnswer(&text);
    if (*automated) {
        TestSeam::report(QStringLiteral("password dialog answered"));
        return text;
    }
    QInputDialog dialog;
    dialog.setWindowTitle(QCoreApplication::translate("main", "Set Password"));
    dialog.setLabelText(QCoreApplication::translate("main", "Password:"));
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setTextValue(QString());
    if (dialog.exec() == QDialog::Accepted)
        text = dialog.textValue();
    return text;
}

void showIncorrectPassword(bool automated)
{
    const QString text = QCoreApplication::translate("main", "Incorrect password!");
    if (automated) {
        TestSeam::report(QStringLiteral("message ") + text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Tarvos2"), text, QMessageBox::Ok);
    box.exec();
}

// The power button as a user would press it; after each press, and when
// the device closed itself, the main window's status line is reported.
// The window closes when standard input ends; whatever is written to it
// before that is read and ignored.
void armQuitOnEndOfInput(QWidget* window)
{
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, window);
    QObject::connect(input, &QSocketNotifier::activated, window, [window, input] {
        char discard[256];
        const ssize_t n = ::read(STDIN_FILENO, discard, sizeof discard);
        if (n > 0 || (n < 0 && errno == EINTR))
            return;
        input->setEnabled(false);
        TestSeam::report(QStringLiteral("standard input ended"));
        window->close();
    });
}

// The write end of the pipe that SIGTERM and SIGINT are told through.
int g_signalPipe = -1;

void tellSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    if (g_signalPipe >= 0)
        (void)!::write(g_signalPipe, &byte, 1);
    errno = saved;
}

// SIGTERM (a logout, a service manager) and SIGINT (Ctrl+C in a terminal)
// close the program as its window's close does: recordings closed, settings
// saved, children ended. The handler only writes to a pipe; the close runs
// in the event loop, on the main window once there is one (a signal during
// the start closes it as soon as it is shown).
class CloseOnSignals
{
public:
    explicit CloseOnSignals(QObject* owner)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
            qWarning() << "CloseOnSignals" << std::strerror(errno);
            return;
        }
        m_read = fds[0];
        g_signalPipe = fds[1];
        auto* notifier = new QSocketNotifier(m_read, QSocketNotifier::Read, owner);
        QObject::connect(notifier, &QSocketNotifier::activated, owner, [this] {
            char discard[16];
            while (::read(m_read, discard, sizeof discard) > 0) {
            }
            m_wanted = true;
            closeWindow();
        });
        struct sigaction action {};
        action.sa_handler = tellSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, nullptr);
        ::sigaction(SIGINT, &action, nullptr);
    }
    void setWindow(QWidget* window)
    {
        m_window = window;
        closeWindow();
    }

private:
    void closeWindow()
    {
        // One close: a second signal while it runs changes nothing.
        if (!m_wanted || !m_window || m_closing)
            return;
        m_closing = true;
        qInfo() << "A signal to end: the program closes";
        TestSeam::report(QStringLiteral("closing on a signal"));
        QTimer::singleShot(0, m_window, [window = m_window] {
            if (window)
                window->close();
        });
    }

    int m_read = -1;
    bool m_wanted = false;
    bool m_closing = false;
    QPointer<QWidget> m_window;
};

void armPowerSeams(tarvMainWindow* window)
{
    auto* power = window->findChild<QAbstractButton*>(QStringLiteral("ButtonPower"));
    if (!power)
        return;
    // The radio's state as the power button shows it.
    const auto statusText = [window, power] {
        const QString name = window->deviceControl()->currentDeviceName();
        return name.isEmpty() ? QStringLiteral("No device")
                              : name + (power->isChecked() ? QStringLiteral(": on") : QStringLiteral(": off"));
    };
    const auto press = [power, statusText](bool on, const QString& what) {
        TestSeam::report(what);
        power->setChecked(on);
        TestSeam::report(QStringLiteral("status ") + statusText());
    };
    for (const auto& [ms, on] : {std::pair{TestSeam::powerOnAfterMs(), true}, std::pair{TestSeam::powerOffAfterMs(), false}}) {
        if (ms < 0)
            continue;
        QTimer::singleShot(ms, power, [press, on = on] {
            press(on, on ? QStringLiteral("power on") : QStringLiteral("power off"));
        });
    }
    const int again = TestSeam::powerOnAfterCloseMs();
    if (again < 0)
        return;
    // The device's own close reaches the window's bus, which releases the
    // button.
    QObject::connect(window->command(), &tarvCommand::sClose, power, [press, statusText, power, again] {
        TestSeam::report(QStringLiteral("device closed itself; status ") + statusText());
        QTimer::singleShot(again, power, [press] { press(true, QStringLiteral("power on again")); });
    });
}

// Once a second: how often the window has been composed on the screen with
// its panoramas (a panorama's frameSwapped: the window with every OpenGL
// widget in it, put on the screen) and the frames the panoramas drew.
void armFrameCount(QWidget* window)
{
    // Every shown OpenGL widget of the window hears each composition; a
    // hidden one none: the busiest count is the window's.
    const QList<Panorama*> panoramas = window->findChildren<Panorama*>();
    auto composed = std::make_shared<std::vector<quint64>>(size_t(panoramas.size()), 0);
    for (int i = 0; i < panoramas.size(); ++i)
        QObject::connect(panoramas.at(i), &QOpenGLWidget::frameSwapped, window, [composed, i] { ++(*composed)[size_t(i)]; });
    auto* timer = new QTimer(window);
    QObject::connect(timer, &QTimer::timeout, window, [panoramas, composed] {
        quint64 painted = 0;
        for (const Panorama* p : panoramas)
            painted += p->framesPainted();
        const quint64 times = composed->empty() ? 0 : *std::max_element(composed->begin(), composed->end());
        // The first panorama's spectrum line, for a bench that draws such
        // frames alone.
        const int bins = panoramas.isEmpty() ? 0 : panoramas.first()->lineLength();
        TestSeam::report(QStringLiteral("frames composed %1 painted %2 bins %3").arg(times).arg(painted).arg(bins));
    });
    timer->start(1000);
}

// Marks the step "first frame painted" once the first paint of the main
// window (the window or a widget in it) has been handled: the mark is queued
// from the first paint event and so runs once that whole paint is over.
class FirstFrame : public QObject
{
public:
    FirstFrame(QWidget* window, StartupSteps* steps)
        : m_window(window)
        , m_steps(steps)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            qApp->removeEventFilter(this);
            QMetaObject::invokeMethod(this, [this] { m_steps->step("first frame painted"); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget* m_window;
    StartupSteps* m_steps;
};

// The exit code of a program that ends without the clean-up at its exit.
int g_exitCode = 0;

// Run at the exit, before the clean-up of what was built before it was
// registered (Qt's D-Bus connections among them): the buffers are written
// out and the process ends at once.
void endWithoutCleanUp()
{
    std::fflush(nullptr);
    ::_exit(g_exitCode);
}

} // namespace

// How long the start waits for the session bus to say anything.
constexpr int silentBusKnockMs = 2000;

int main(int argc, char** argv)
{
    StartupSteps steps;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--set-admin-password") == 0)
            return setAdminPassword(argc, argv);
    }

    // A session bus that takes connections and never answers would hold the
    // GUI thread as the first window shows (the X11 platform's accessibility
    // bridge asks it there): one bounded knock before Qt is up, and a silent
    // bus is taken out of the environment.
    const bool silentBusSetAside = SkimmerControlKeychain::setAsideSilentSessionBus(silentBusKnockMs);

    QCoreApplication::setAttribute(Qt::AA_UseOpenGLES, false);
    QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL, true);
    QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL, false);
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);

    SingleInstanceApplication app(argc, argv);
    CloseOnSignals closeOnSignals(&app);
    AppIdentity::initialize();
    Tarvos2::initArguments(Tarvos2::argsToList(argc, argv));

    if (Tarvos2::root() && !Tarvos2::validPassword()) {
        bool automated = false;
        QString text = askPassword(&automated);
        const bool valid = Tarvos2::validPassword(text);
        text.fill(QChar(0));
        if (!valid) {
            showIncorrectPassword(automated);
            return 0;
        }
        Tarvos2::acceptTypedPassword();
    }

    if (app.isRunning() && !Tarvos2::forceStart()) {
        if (Tarvos2::isQuit(app.unclearLock()))
            return 0;
    }
    // The log file is the folder's: a second instance that was not let run
    // leaves the first one's log alone.
    Logger::instance();

    std::shared_ptr<spdlog::logger> logger;
    tarvMainWindow* window = nullptr;
    SplashScreen* splash = nullptr;
    EqSync* eqSync = nullptr;
    CwKeyControl* cwKeyControl = nullptr;
    DriveControl* driveControl = nullptr;
    FontManager* fontManager = nullptr;
    AmateurRegion* amateurRegion = nullptr;
    ManagerLanguages* languages = nullptr;
    int result = 0;

    try {
        logger = Logger::setupSpdlog();
        spdlog::info("{} {} started: debug {}, administrator mode {}", Common::applicationName,
                     AppIdentity::applicationVersion, Tarvos2::debug() ? "on" : "off",
                     Tarvos2::root() && Tarvos2::validPassword() ? "on" : "off");
        if (silentBusSetAside)
            spdlog::warn("The session bus does not answer (no word within {} ms): the program runs without it",
                         silentBusKnockMs);
        steps.setEnabled(Tarvos2::debug());
        steps.step("application, arguments and log");

        sigproc::init();
        // Which copy of the vector loops runs (TARVOS2_VECTOR may ask for a
        // narrower one); the device plug-in's copy of the layer chooses alike.
        if (sigproc::vectorPathFellBack())
            spdlog::warn("{}", sigproc::vectorPathReport());
        else
            spdlog::info("{}", sigproc::vectorPathReport());
        // The FFT plans measured at an earlier start; a damaged or foreign
        // file is ignored and the plans are measured again.
        const std::string wisdomFile = QFile::encodeName(Common::settingsPath() + "/fft-wisdom.txt").toStdString();
        if (sigproc::loadWisdom(wisdomFile))
            spdlog::info("FFT plans read from {}", wisdomFile);
        else if (QFile::exists(QFile::decodeName(wisdomFile.c_str())))
            spdlog::warn("FFT plan file {} ignored: damaged, or from another FFTW or processor", wisdomFile);
        const std::string sharedPlans = QFile::encodeName(TestSeam::fftPlansFile()).toStdString();
        if (!sharedPlans.empty())
            sigproc::loadWisdom(sharedPlans);
        steps.step("signal processing and FFT plans");
        TP::GlobalThreadPool::instance();
        QThreadPool::globalInstance()->setMaxThreadCount(static_cast<int>(TP::GlobalThreadPool::usableProcessors()));
        HighResTimer::instance()->open(1);
        steps.step("thread pools and timer");

        Tarvos2::initOpenGL();
        Tarvos2::initFonts();
        fontManager = FontManager::instance();
        languages = ManagerLanguages::instance();
        steps.step("fonts and languages");

        // The meter's pictures are decoded, and the serial ports listed for
        // every port list of the start-up, by jobs of the task pool while the
        // splash screen fades in (the GUI thread waits for it).
        const auto toPool = [](std::function<void()> job) {
            return TP::GlobalThreadPool::postOrDrop(std::move(job));
        };
        ExtMeter::preparePictures(toPool);
        SerialPortNames::prepare(toPool);
        splash = new SplashScreen(nullptr);
        splash->show();
        steps.step("splash screen");

        MicSync::instance();
        amateurRegion = AmateurRegion::instance();
        // The sheet is put in force once the main window is built.
        StyleSheetControl::instance()->holdSheet();
        SignalAnalyzerManager::instance();
        FontManager::instance();
        driveControl = DriveControl::instance();
        cwKeyControl = CwKeyControl::instance();
        eqSync = EqSync::instance();
        steps.step("shared objects and style sheet");

        try {
            PluginLoader::instance()->load(QCoreApplication::applicationDirPath());
            PluginLoader::instance()->initialize();
        } catch (const std::exception& e) {
            qWarning() << "int main(int, char **)" << e.what();
        }
        steps.step("plug-ins");

        // What showing or measuring a widget polishes while the window is
        // built waits for the sheet.
        PolishHold polishHold;
        window = new tarvMainWindow(nullptr);
        steps.step("main window built");
        steps.endMarks();
        CHECKED_CONNECT(&app, SIGNAL(commitDataRequest(QSessionManager&)), window,
                        SLOT(endOsSession(QSessionManager&)));
        app.setActivationWindow(window, true);
        // The windows still hidden (but for the main window, shown next)
        // are polished when first shown, not by the first pass of the event
        // loop, and take the style change of the sheet then.
        auto deferredPolish = std::make_unique<DeferredPolish>(window);
        // The window was built with no sheet in force: one pass puts it in
        // force (reinitStyle would make two, through the other theme and
        // back), and then the widgets held are polished under it, once each.
        StyleSheetControl::instance()->reapplyStyle();
        polishHold.release(deferredPolish.get());
        steps.step("style sheet applied");
        FirstFrame firstFrame(window, &steps);
        window->show();
        closeOnSignals.setWindow(window);
        // The platform places the window as it shows it and reports the
        // place through its event queue: taken in before anything else runs,
        // so that a close at once saves where the window is, not where it
        // was asked to be.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        splash->hide();
        delete splash;
        splash = nullptr;
        // Port lists filled from now on list the ports again.
        SerialPortNames::release();
        steps.step("main window shown");
        // The first pass of the event loop lays out and paints the window.
        QTimer::singleShot(0, window, [&steps, &deferredPolish] {
            deferredPolish.reset();
            steps.step("first events handled");
        });

        const int quitAfter = TestSeam::quitAfterMs();
        if (quitAfter >= 0) {
            TestSeam::report(QStringLiteral("main window shown"));
            QTimer::singleShot(quitAfter, window, &QWidget::close);
        }
        if (TestSeam::quitOnEndOfInput())
            armQuitOnEndOfInput(window);
        armPowerSeams(window);
        if (TestSeam::printFrames())
            armFrameCount(window);
        const int minimiseAfter = TestSeam::minimiseAfterMs();
        if (minimiseAfter >= 0) {
            QTimer::singleShot(minimiseAfter, window, [window] {
                window->showMinimized();
                TestSeam::report(window->isMinimized() ? QStringLiteral("main window minimised")
                                                       : QStringLiteral("main window not minimised"));
            });
        }

        result = app.exec();
        // From the first events on: the session, then the close (settings
        // written, devices and servers closed).
        steps.step("event loop ended");
        // MP3 conversions still running are ended; their WAV files stay.
        ToMP3::endAll(ToMP3::closeGraceMs);
        QString wisdomFailure;
        const auto safeWrite = [&wisdomFailure](const std::string& path, const std::string& text) {
            return SafeSave::writeFile(QFile::decodeName(path.c_str()),
                                       QByteArray(text.data(), static_cast<int>(text.size())), &wisdomFailure);
        };
        if (!sigproc::saveWisdom(wisdomFile, safeWrite))
            spdlog::warn("FFT plans not kept: {} cannot be written: {}", wisdomFile, wisdomFailure.toStdString());
        if (!sharedPlans.empty() && !sigproc::saveWisdom(sharedPlans, safeWrite))
            TestSeam::report(QStringLiteral("FFT plans not kept in %1: %2")
                                 .arg(TestSeam::fftPlansFile(), wisdomFailure));
        steps.step("FFT plans kept");
        // From here on the steps are no longer logged, only reported.
        steps.setEnabled(false);
        spdlog::shutdown();
    } catch (const spdlog::spdlog_ex& e) {
        std::printf("any failed: %s\n", e.what());
        std::fflush(stdout);
        result = 1;
    } catch (...) {
        result = 1;
    }

    steps.setEnabled(false);
    spdlog::shutdown();
    delete splash;
    delete window;
    steps.step("main window deleted");
    delete eqSync;
    delete cwKeyControl;
    delete driveControl;
    delete fontManager;
    delete amateurRegion;
    delete languages;
    // A session bus that answered the password store's knock and fell
    // silent holds Qt's D-Bus thread, and the clean-up of Qt's D-Bus
    // connections at the exit would wait for it for good: the program then
    // ends once main's own tear-down (and the application object's, as main
    // returns) is done.
    const bool busHeldUp = SkimmerControlKeychain::endQtBusQuestions();
    if (busHeldUp && logger)
        logger->warn("The session bus does not answer: the program ends without waiting for it");
    logger.reset();
    steps.step("shared objects deleted");
    if (busHeldUp) {
        g_exitCode = result;
        std::atexit(endWithoutCleanUp);
    }
    return result;
}
