#pragma once

#include "IQFile.h"

#include <QObject>
#include <QPointer>
#include <QString>

class IqRecorderOption;
class QSettings;

// The IQ-recording settings of the program: the folder new recordings go
// into and their file layout, held by the "IQ Recorder" page and stored in
// group "IqRecorder" ("path" as UTF-8 bytes, "format" as the layout value).
// The main window mirrors both into the bridge for the device plug-in.
class IqRecorder : public QObject
{
    Q_OBJECT
public:
    // Created on first use, destroyed at process exit; never null.
    static IqRecorder* instance();
    ~IqRecorder() override;

    // The page; the options dialog owns it once placed there.
    IqRecorderOption* options() const;
    // The recording folder, without trailing separator; at first
    // "<home>/Tarvos2".
    QString path() const;
    // Takes only a folder that exists; no signal.
    void setPath(const QString& path);
    zq::file::IQFile::Format format() const;
    // Selects the layout's row (announced through formathChanged).
    void setFormat(zq::file::IQFile::Format format);

    void writeSettings(QSettings* settings) const;
    void readSettings(QSettings* settings);
    void on4K();

signals:
    void pathChanged(QString path);
    void formathChanged(zq::file::IQFile::Format format);

private:
    IqRecorder();

    IqRecorderOption* m_options = nullptr;
    QPointer<QObject> m_page; // the same page, watched
};
