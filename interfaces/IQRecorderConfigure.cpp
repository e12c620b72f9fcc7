/*
 * Holds the recording folder and layout and builds the path of a new recording from them. A setter
 * affects the next path built, not one already returned.
 */
#include "IQRecorderConfigure.h"

#include "common/Common.h"

#include <QCoreApplication>
#include <QDateTime>
#include <utility>

IQRecorderConfigure::IQRecorderConfigure(QObject* parent)
    : QObject(parent)
    , path(Common::settingsPath() + QStringLiteral("/wave"))
    , format(zq::file::IQFile::Own)
{
}

IQRecorderConfigure::~IQRecorderConfigure() = default;

QString IQRecorderConfigure::fileName(const QString& tag) const
{
    // Read once, to the second: two calls within one second with the same tag and settings return
    // the same path.
    const QDateTime now = QDateTime::currentDateTime();
    QString name = QCoreApplication::applicationName() + QLatin1Char('_') + tag + QLatin1Char('_')
        + now.toString(QStringLiteral("yyyyMMdd_hh-mm-ss_"));
    if (format == zq::file::IQFile::Wave)
        name += QStringLiteral("wv");
    else if (format == zq::file::IQFile::Hdsdr)
        name += QStringLiteral("hd");
    // Plain WAVE ends in "_wv.wav"; the Own layout adds no letters and ends in "_.wav".
    name += QStringLiteral(".wav");
    return path + QLatin1Char('/') + name;
}

void IQRecorderConfigure::setFormat(zq::file::IQFile::Format t_format)
{
    if (t_format == format)
        return;
    format = t_format;
    // Emitted after the store, so a directly connected slot already reads the new format.
    emit formatChanged(format);
}

void IQRecorderConfigure::setPath(QString t_path)
{
    path = std::move(t_path);
}
