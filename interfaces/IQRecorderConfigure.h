#pragma once

#include "ContractGlobal.h"
#include "IQFile.h"

#include <QObject>
#include <QString>

// The IQ-recording folder and file format, mirrored from the IQ recorder's
// options. The device plug-in reads path and format directly.
class TARVOS_CONTRACT_EXPORT IQRecorderConfigure : public QObject
{
    Q_OBJECT
public:
    using IQFormat = zq::file::IQFile::Format;

    // Starts with the folder "wave" of the settings folder and the file
    // layout with the program's own header chunk.
    explicit IQRecorderConfigure(QObject* parent = nullptr);
    ~IQRecorderConfigure() override;

    // Full path of a new recording: path/<application>_<tag>_<local date and
    // time "yyyyMMdd_hh-mm-ss_"><"wv" for plain WAVE, "hd" for HDSDR>.wav
    QString fileName(const QString& tag) const;

    QString path;    // recording folder, without trailing separator
    IQFormat format; // file layout

public slots:
    // Stores the format; announces it only when it changed.
    void setFormat(zq::file::IQFile::Format t_format);
    // Stores the folder; no signal.
    void setPath(QString t_path);

signals:
    void formatChanged(zq::file::IQFile::Format);
};
