#pragma once

#include "VacChannel/options/VacManagerOptions.h"
#include "VacManagerAbstract.h"

#include <QPointer>

#include <memory>
#include <vector>

class QSettings;
class VacChannel;

// The virtual-audio-cable channels, channel i for transceiver i, with their
// tab page. Starts with one channel. GUI thread only.
class VacManager : public VacManagerAbstract
{
    Q_OBJECT
public:
    // Created without parent on first use (after the main window and the
    // options dialog have published themselves), destroyed at exit.
    static VacManager* instance();
    ~VacManager() override;

    // Grows or shrinks the list to `count` (0 changes nothing); a removed
    // channel is closed.
    void setChannels(size_t count) override;
    size_t channels() const override;
    // Empty for an index at or beyond channels().
    std::shared_ptr<VacAbstract> channel(size_t index) const override;

    VacManagerOptions* options() const { return m_options.data(); }
    void setReceiveOnly(bool on);
    void switchedDisplayDpi();
    // Closes every channel (the program's shut-down).
    void closeAll();
    // Group "VacManager", subgroups "Channel0", "Channel1", ...
    void saveState(QSettings& settings);
    void restoreState(QSettings& settings);

signals:
    void channelOpenChanged(uint ch, bool enable);

public slots:
    void setChannelOpen(uint ch, bool enable);
    void onOpen();
    void onClose();

private:
    VacManager();
    void addChannel();
    int indexOf(QObject* channel) const;

    std::vector<std::shared_ptr<VacChannel>> m_channels;
    QPointer<VacManagerOptions> m_options;
    bool m_receiveOnly = false;
};
