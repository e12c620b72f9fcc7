/*
 * Records audio on a thread of its own, where a 10 ms timer pulls waiting blocks from the
 * callback, passes them through the CW core and appends them to a WAV file. open() checks the
 * folder and fills the settings before the thread starts, and close() stops the event loop and
 * joins the thread. The atomic m_open flag is what both sides share while recording: clearing it
 * makes the next tick return early. A file is created only when a block arrives, and a finished
 * one may be queued for MP3 conversion.
 */
#include "LineOutWaveFile.h"

#include "CwCoreAbstract.h"
#include "ToMP3.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QTimer>
#include <QtDebug>

namespace {

constexpr int blockFloats = 960; // 480 stereo frames, 10 ms
// Suffixes tried for a taken name before the file is given up.
constexpr int maxSuffix = 9999;

// With assertions off a missing widget comes back as null, which pageSettings() tolerates by
// keeping that field's default.
template <typename T>
T* findWidget(QWidget* page, const char* name)
{
    T* widget = page ? page->findChild<T*>(QLatin1String(name)) : nullptr;
    Q_ASSERT_X(widget, "LineOutWaveFile", name);
    return widget;
}

} // namespace

LineOutWaveFile::LineOutWaveFile(QWidget* options, QObject* parent) : LineOutDeviceAbstract(parent)
{
    Q_ASSERT_X(options, "LineOutWaveFile", "options != nullptr");
    m_page = options;
    m_path = findWidget<QLineEdit>(options, "lePath");
    m_title = findWidget<QLineEdit>(options, "leTitle");
    m_time = findWidget<QSpinBox>(options, "sbTime");
    m_toMp3 = findWidget<QCheckBox>(options, "chbConvertToMp3");
    m_block.resize(blockFloats);
}

LineOutWaveFile::~LineOutWaveFile()
{
    close();
}

LineOutWaveFile::Settings LineOutWaveFile::pageSettings() const
{
    Settings s;
    // The raw widget pointers die with the page, so it is checked first. The defaults returned
    // then have an empty folder, which makes open() refuse.
    if (!m_page)
        return s;
    if (m_path)
        s.folder = m_path->text();
    if (m_title)
        s.title = m_title->text();
    if (m_time)
        s.minutes = m_time->value();
    // A hidden switch (no ffmpeg) converts nothing.
    if (m_toMp3)
        s.toMp3 = m_toMp3->isChecked() && m_toMp3->isEnabled();
    return s;
}

QString LineOutWaveFile::baseName(const Settings& settings, const QDateTime& time)
{
    QString title = settings.title;
    for (QChar& c : title) {
        if (c == QLatin1Char('/') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    // The title "Net/1" gives the prefix "Net_1__". The time is written with dots, so it adds no
    // colon or slash to the name.
    const QString prefix = title.isEmpty() ? QCoreApplication::applicationName() + QStringLiteral("_line_out__")
                                           : title + QStringLiteral("__");
    return settings.folder + QLatin1Char('/') + prefix + time.toString(QStringLiteral("dd.MM.yyyy__hh.mm.ss"));
}

bool LineOutWaveFile::folderWritable(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // A real file tells more than the permission bits.
    QTemporaryFile probe(folder + QStringLiteral("/.tarvos2-probe-XXXXXX"));
    // The probe file is deleted again when it goes out of scope.
    return probe.open();
}

bool LineOutWaveFile::open(AudioDeviceAbstract::audio_callback callback)
{
    // After a disk failure m_open is already false while the thread still idles in its event loop,
    // so isRunning() is needed too: close() must join it before a new recording.
    if (m_open.load() || isRunning())
        return false;
    Settings settings = pageSettings();
    // A value of 0 becomes 1 and 90 becomes 59.
    settings.minutes = qBound(1, settings.minutes, 59);
    if (!folderWritable(settings.folder)) {
        qWarning() << "bool LineOutWaveFile::open()" << "cannot write to" << settings.folder;
        return false;
    }
    if (m_cwCore) {
        m_cwCore->close();
        m_cwCore->open();
    }
    m_settings = settings;
    m_callback = std::move(callback);
    m_createFailureTold = false;
    // Must be set before start(): run() enters its event loop only when it finds the flag true.
    m_open.store(true);
    start(QThread::TimeCriticalPriority);
    return true;
}

void LineOutWaveFile::close()
{
    // A recording that ended by itself has cleared the flag but left the thread running; it still
    // has to be stopped and joined here.
    if (!m_open.exchange(false) && !isRunning())
        return;
    quit();
    wait();
}

bool LineOutWaveFile::isOpen() const
{
    return m_open.load();
}

void LineOutWaveFile::setCwCore(std::shared_ptr<CwCoreAbstract> core)
{
    m_cwCore = std::move(core);
}

void LineOutWaveFile::run()
{
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    // This object belongs to the thread that created it, not to the one run() executes on. The
    // direct connection keeps process() on the recording thread; an automatic one would queue it
    // to the other.
    connect(&timer, &QTimer::timeout, this, &LineOutWaveFile::process, Qt::DirectConnection);
    timer.start(10);
    // close() may have come before the loop runs: quit() is then lost.
    if (m_open.load())
        exec();
    timer.stop();
    // Runs after the last tick, so no write can follow. It does nothing when a failure has already
    // closed the file.
    finishFile();
}

bool LineOutWaveFile::startFile()
{
    const QString base = baseName(m_settings, QDateTime::currentDateTime());
    // Tries the plain name, then "_1" up to "_9999", so two files begun within the same second
    // stay apart.
    for (int n = 0; n <= maxSuffix; ++n) {
        const QString stem = n == 0 ? base : base + QLatin1Char('_') + QString::number(n);
        const QString name = stem + QStringLiteral(".wav");
        // A name whose MP3 exists is taken too: its conversion would fail.
        if (QFileInfo::exists(name) || QFileInfo::exists(stem + QStringLiteral(".mp3")))
            continue;
        if (m_file.open(name)) {
            m_createFailureTold = false;
            m_sinceSizes.start();
            return true;
        }
        // Another recorder took the name just now: try the next one.
        if (QFileInfo::exists(name))
            continue;
        // The name is free and the open still failed, so another suffix would not help.
        break;
    }
    // A disk error ends the recording. Other failures, such as a folder that has gone, let the
    // next block try again and are logged once until a file opens.
    if (m_file.diskFailed()) {
        endOnFailure(base + QStringLiteral(".wav"), m_file.errorString());
        return false;
    }
    if (!m_createFailureTold) {
        m_createFailureTold = true;
        qWarning() << "void LineOutWaveFile::process()" << "cannot create a file" << base + QStringLiteral(".wav")
                   << m_file.errorString();
    }
    return false;
}

void LineOutWaveFile::finishFile()
{
    if (!m_file.isOpen())
        return;
    // Copied first because closing clears the name. The conversion is queued only after the close,
    // since it reads the final sizes from the header.
    const QString name = m_file.fileName();
    m_file.close();
    if (m_settings.toMp3)
        QThreadPool::globalInstance()->start(new ToMP3(name));
}

void LineOutWaveFile::endOnFailure(const QString& file, const QString& reason)
{
    qWarning().noquote() << "void LineOutWaveFile::process()" << file << ":" << reason << "; the recording ends";
    // What reached the disk stays as it is: a conversion would need room
    // the disk does not have.
    m_file.close();
    m_open.store(false);
    emit ended(file, reason);
}

void LineOutWaveFile::process()
{
    if (!m_callback || !m_open.load())
        return;
    const qint64 limitSeconds = qint64(m_settings.minutes) * 60;
    for (;;) {
        m_input.clear();
        // Drains all waiting blocks in one tick, so a late timer catches up instead of falling
        // behind.
        if (!m_callback(m_input, m_block, 0, 2))
            break;
        // Checked again because close() may have come during the callback, or startFile() may have
        // ended the recording in the previous pass.
        if (!m_open.load())
            return;
        if (!m_file.isOpen() && !startFile())
            continue; // the block is lost; the next one tries again
        // The core gets a writable view of the block, so what it changes there is what goes into
        // the file.
        if (m_cwCore)
            m_cwCore->process(gsl::span<float>(m_block.data(), m_block.size()));
        if (!m_file.write(m_block)) {
            endOnFailure(m_file.fileName(), m_file.errorString());
            return;
        }
        // The division drops fractions, so a limit of 5 minutes (300 s) is passed at 14448000
        // frames, or 301 s. The next block then opens a new file.
        if (m_file.writed() / Wave::WaveFile::sampleRate > limitSeconds)
            finishFile();
    }
    // The header follows the samples once a second, whether or not more
    // came in this tick.
    if (m_file.isOpen() && m_sinceSizes.elapsed() >= sizesEveryMs) {
        m_sinceSizes.restart();
        if (!m_file.updateSizes())
            endOnFailure(m_file.fileName(), m_file.errorString());
    }
}
