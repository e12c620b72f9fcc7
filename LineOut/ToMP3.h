#pragma once

#include <QRunnable>
#include <QString>

// Converts one finished line-out WAV file to MP3 with the program "ffmpeg"
// of the application folder, on a pool thread (the pool deletes the job).
//
// ffmpeg runs with "-nostdin -n -i <wav> -acodec mp3 <mp3>" in the WAV's
// folder and gets 30 s plus the length of the recording (timeLimitMs): it
// encodes some sixty times faster than real time, so only a stuck run meets
// the bound, whatever length the page allows. The WAV is deleted only when
// ffmpeg ended with exit code 0 within that time and left a non-empty MP3;
// otherwise the WAV stays, whatever MP3 the run left is removed and the
// user is told through the line-out warning box (on the GUI thread). An
// MP3 that already exists is never touched: the WAV then stays. At the
// program's close endAll() ends the conversions still running.
class ToMP3 : public QRunnable
{
public:
    explicit ToMP3(const QString& wavFile);
    void run() override;

    // The ffmpeg program: "ffmpeg" in the application folder, unless a
    // program was chosen with setFfmpeg.
    static QString ffmpeg();
    // Chooses another ffmpeg program (the tests' fakes); empty restores the
    // application folder's.
    static void setFfmpeg(const QString& program);
    static bool haveFfmpeg();
    // How long a conversion may take at least, ms.
    static constexpr int waitMs = 30000;
    // How long the conversion of a WAV of `seconds` may take, ms.
    static qint64 timeLimitMs(double seconds);
    // The text the user sees when the conversion of `wav` failed.
    static QString failureText(const QString& wav);

    // At the program's close: conversions that have not ended within
    // `graceMs` are ended (their ffmpeg killed, their WAV files kept, the
    // log says which), and those not yet begun never begin; returns once
    // none runs (at most a few seconds after the grace). Conversions
    // started afterwards are refused.
    static void endAll(int graceMs);
    static constexpr int closeGraceMs = 2000;
    // Conversions running now.
    static int running();

private:
    QString m_wav;
};
