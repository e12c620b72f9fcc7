// IQ recording of a receiver: start and stop on the host's IQ button, and
// the name of a new recording file.

#include "Kalyx2/Kalyx2.h"

#include "BridgeAbstract.h"
#include "Common.h"
#include "Control/Control/ControlKalyx2.h"
#include "DeviceMessage.h"
#include "IQFile.h"
#include "IQRecorderConfigure.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>

QString Kalyx2::defaultIqFolder()
{
    return Common::settingsPath() + QStringLiteral("/wave");
}

QString Kalyx2::iqFileName(const IQRecorderConfigure& config, const QString& device)
{
    // The host names the file; an empty folder setting would put it at the
    // file-system root, so the default folder takes its place.
    const QString hostName = QFileInfo(config.fileName(device)).fileName();
    const QString folder = config.path.isEmpty() ? defaultIqFolder() : config.path;
    QDir().mkpath(folder);

    // Never overwrite an earlier recording (two started within the same
    // second, or both receivers at once): count up a suffix instead.
    const QString stem = hostName.left(hostName.size() - int(qstrlen(".wav")));
    QString path = folder + QLatin1Char('/') + hostName;
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = folder + QLatin1Char('/') + stem + QLatin1Char('_') + QString::number(n) + QStringLiteral(".wav");
    return path;
}

void Kalyx2::writeIQ(bool on, int receiver)
{
    if (receiver < 0 || receiver > 1)
        return;
    if (!m_control || !m_control->isOpened() || !m_control->isStarted()) {
        emit sWriteIQ(false, receiver);
        return;
    }
    const IQWriter& writer = m_iqFiles.at(static_cast<size_t>(receiver));
    if (!on) {
        std::lock_guard<std::recursive_mutex> lock(writer.mutex());
        writer.get()->close();
        return;
    }

    IQRecorderConfigure& config = m_bridge->iqRecorder();
    {
        std::lock_guard<std::recursive_mutex> lock(writer.mutex());
        writer.get()->setFormat(config.format);
    }
    bool opened = false;
    {
        std::lock_guard<std::recursive_mutex> lock(writer.mutex());
        opened = writer.get()->open(iqFileName(config, name()));
    }
    if (opened)
        return;
    emit sWriteIQ(false, receiver);
    DeviceMessage::warning(messageParent(), tr("Failed to open IQ file for write!"));
}
