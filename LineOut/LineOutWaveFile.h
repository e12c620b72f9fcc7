#pragma once

#include "LineOutDeviceAbstract.h"
#include "WaveFile.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

class QCheckBox;
class QLineEdit;
class QSpinBox;
class QWidget;

// The WAV sink of a line-out channel: records the channel's audio into WAV
// files of a set length (the length plus one second each), each converted to
// MP3 afterwards when the page asks for it.
//
// open() takes a snapshot of the page's folder, title, length and MP3 switch
// and refuses (false) when the folder cannot be written; the recording
// thread works from that snapshot only. No file is ever truncated: a name
// already taken gets "_1", "_2", ... before ".wav". The header's sizes follow
// the samples once a second. A file system that refuses the samples or a new
// file (full disk) ends the recording: the file keeps what reached the disk
// (no MP3 is made of it), the sink stops taking blocks and ended() says why,
// once; the channel then closes the sink and tells the user.
class LineOutWaveFile : public LineOutDeviceAbstract
{
    Q_OBJECT
public:
    // What a recording is made with, taken from the page at open().
    struct Settings
    {
        QString folder;
        QString title;     // empty: "<application>_line_out_"
        int minutes = 5;   // 1 ... 59
        bool toMp3 = true;
    };

    // `options` must hold "lePath", "leTitle", "sbTime" and "chbConvertToMp3".
    LineOutWaveFile(QWidget* options, QObject* parent);
    ~LineOutWaveFile() override;

    // Starts the recording thread; false when already open or the folder
    // cannot be written.
    bool open(AudioDeviceAbstract::audio_callback callback) override;
    // Ends the recording and waits until its last file is finished.
    void close() override;
    bool isOpen() const override;
    void setCwCore(std::shared_ptr<CwCoreAbstract> core) override;

    // The page's values now.
    Settings pageSettings() const;
    // "<folder>/<title>__dd.MM.yyyy__hh.mm.ss" without ".wav", or with an
    // empty title "<folder>/<application>_line_out__dd.MM...."; "/" and
    // control characters of the title become "_".
    static QString baseName(const Settings& settings, const QDateTime& time);
    // Whether a new file can be made in `folder`.
    static bool folderWritable(const QString& folder);

    // How often the header's sizes are brought up to date, ms.
    static constexpr int sizesEveryMs = 1000;

signals:
    // The recording ended by itself (from the recording thread): `file` is
    // the file it ended in, `reason` the file system's word.
    void ended(const QString& file, const QString& reason);

public slots:
    // One tick of the recording thread: writes everything waiting.
    void process();

protected:
    void run() override;

private:
    bool startFile();
    void finishFile();
    // Ends the recording after the file system refused it.
    void endOnFailure(const QString& file, const QString& reason);

    std::atomic<bool> m_open{false};
    AudioDeviceAbstract::audio_callback m_callback;
    QPointer<QObject> m_page; // the widgets below live while it does
    QLineEdit* m_path = nullptr;
    QLineEdit* m_title = nullptr;
    QSpinBox* m_time = nullptr;
    QCheckBox* m_toMp3 = nullptr;
    std::vector<float> m_block;
    std::vector<float> m_input;
    Wave::WaveFile m_file;
    std::shared_ptr<CwCoreAbstract> m_cwCore;
    // Written by open() before the thread starts, read only by the thread.
    Settings m_settings;
    bool m_createFailureTold = false;
    QElapsedTimer m_sinceSizes;
};
