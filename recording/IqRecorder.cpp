#include "IqRecorder.h"

#include "Common.h"

IqRecorder* IqRecorder::instance()
{
    static IqRecorder recorder;
    return &recorder;
}

IqRecorder::IqRecorder() : m_path(Common::settingsPath() + QStringLiteral("/wave")) {}

IqRecorder::~IqRecorder() = default;

QString IqRecorder::path() const
{
    return m_path;
}

zq::file::IQFile::Format IqRecorder::format() const
{
    return m_format;
}

void IqRecorder::setPath(const QString& path)
{
    if (path == m_path)
        return;
    m_path = path;
    emit pathChanged(m_path);
}

void IqRecorder::setFormat(zq::file::IQFile::Format format)
{
    if (format == m_format)
        return;
    m_format = format;
    emit formathChanged(m_format);
}
