#pragma once

#include "LineOutManagerAbstract.h"

#include <QList>
#include <QPointer>

#include <memory>

class LineOutChannel;
class LineOutManagerOptions;
class QSettings;

// The line-out channels, one per transceiver (the list position is the
// transceiver index), their pages inside one page, their settings (group
// "LineOut", one group "Channel<i>" per channel) and the monitor controls of
// the first channel's CW cores. GUI thread only.
class LineOutManager : public LineOutManagerAbstract
{
    Q_OBJECT
public:
    // Created on first use with one channel, destroyed at process exit.
    static LineOutManager* instance();
    ~LineOutManager() override;

    void setChannels(size_t count) override;
    size_t channels() const override;
    // Empty for an index at or beyond channels().
    std::shared_ptr<LineOutAbstract> channel(size_t index) override;
    std::shared_ptr<LineOutChannel> lineOutChannel(size_t index) const;

    // The page of all channels; the sound-card page takes it over.
    LineOutManagerOptions* options() const;

    void open() {}
    void close() {}
    // Whether the first channel has a sink open.
    bool isOpen() const;
    // `volume` 0 ... 1, for both CW cores of the first channel.
    void setMonVolume(double volume);
    void setCwCoreOpen();
    void setCwCoreClose();
    // Closes both sinks of every channel.
    void closeAll();

    void saveState(QSettings& settings);
    void restoreState(QSettings& settings);
    void switchDpi();

signals:
    void opened(int index);
    void closed(int index);
    void typeChanged(unsigned int trx, int type);

private slots:
    void onOpen();
    void onClose();

private:
    LineOutManager();
    void append();

    LineOutManagerOptions* m_options = nullptr;
    QPointer<QObject> m_page; // the same page, watched
    QList<std::shared_ptr<LineOutChannel>> m_channels;
};
