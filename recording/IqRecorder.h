#pragma once

#include "IQFile.h"

#include <QObject>
#include <QString>

// The IQ-recording settings of the program: the folder new recordings go
// into and their file layout. The main window mirrors both into the bridge
// for the device plug-in, and the device host hands this object to every
// device.
class IqRecorder : public QObject
{
    Q_OBJECT
public:
    // Created on first use, destroyed at process exit; never null.
    static IqRecorder* instance();
    ~IqRecorder() override;

    // The recording folder, without trailing separator; at first the
    // settings folder's "wave".
    QString path() const;
    // The file layout; at first the one with the program's own header chunk.
    zq::file::IQFile::Format format() const;

public slots:
    // Each announces only a change.
    void setPath(const QString& path);
    void setFormat(zq::file::IQFile::Format format);

signals:
    void pathChanged(QString path);
    void formathChanged(zq::file::IQFile::Format format);

private:
    IqRecorder();

    QString m_path;
    zq::file::IQFile::Format m_format = zq::file::IQFile::Own;
};
