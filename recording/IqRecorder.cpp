#include "IqRecorder.h"

#include "IqRecorderOption.h"

#include <QCoreApplication>
#include <QSettings>

IqRecorder* IqRecorder::instance()
{
    static IqRecorder recorder;
    return &recorder;
}

IqRecorder::IqRecorder() : m_options(new IqRecorderOption(nullptr)), m_page(m_options)
{
    connect(m_options, &IqRecorderOption::pathChanged, this, &IqRecorder::pathChanged);
    connect(m_options, &IqRecorderOption::formathChanged, this, &IqRecorder::formathChanged);
}

IqRecorder::~IqRecorder()
{
    // The page may have gone with the options dialog; after the application
    // object no widget may be touched.
    if (QCoreApplication::instance())
        delete m_page.data();
}

IqRecorderOption* IqRecorder::options() const
{
    return m_page ? m_options : nullptr;
}

QString IqRecorder::path() const
{
    return m_page ? m_options->path() : QString();
}

void IqRecorder::setPath(const QString& path)
{
    if (m_page)
        m_options->setPath(path);
}

zq::file::IQFile::Format IqRecorder::format() const
{
    return m_page ? m_options->format() : zq::file::IQFile::Own;
}

void IqRecorder::setFormat(zq::file::IQFile::Format format)
{
    if (m_page)
        m_options->setFormat(format);
}

void IqRecorder::writeSettings(QSettings* settings) const
{
    if (!settings)
        return;
    settings->beginGroup(QStringLiteral("IqRecorder"));
    settings->setValue(QStringLiteral("path"), path().toUtf8());
    settings->setValue(QStringLiteral("format"), static_cast<int>(format()));
    settings->endGroup();
}

void IqRecorder::readSettings(QSettings* settings)
{
    if (!settings)
        return;
    settings->beginGroup(QStringLiteral("IqRecorder"));
    QByteArray bytes = settings->value(QStringLiteral("path"), QByteArray()).toByteArray();
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    setPath(QString::fromUtf8(bytes));
    bool ok = false;
    const int stored = settings->value(QStringLiteral("format"), 0).toInt(&ok);
    if (ok)
        setFormat(static_cast<zq::file::IQFile::Format>(stored));
    settings->endGroup();
}

void IqRecorder::on4K()
{
    if (m_page)
        m_options->on4K();
}
