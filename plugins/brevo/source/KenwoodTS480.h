#pragma once

#include "CatAbstract.h"
#include "tarvCommand.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class Control;
class QTabWidget;

namespace SDR {
struct CwParam;
}

// The CAT plug-in's root: one TS-480 channel (Control) per transceiver, each
// with its page as a tab, one bus object shared by all channels, and the 1 ms
// poll of the channels' CAT-port lines on the program's HighResTimer.
//
// The channel list is shared with the poll: the poll walks it under the
// list's lock, and the GUI thread replaces it as a whole under the same lock
// (the old channels end after the lock is released). The poll function that
// the timer keeps outlives the root; once the root is gone it finds the list
// marked dead and does nothing.
class KenwoodTS480 : public CatAbstract
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Kestrova.Tarvos2.plugin" FILE "KenwoodTS480.json")
    Q_INTERFACES(CatAbstract)
public:
    explicit KenwoodTS480(QWidget* parent = nullptr);
    ~KenwoodTS480() override;

    QString name() override;
    bool init(QLayout* layout, bool debug, bool admin) override;
    void deinit() override;
    void writeSettings(QSettings* settings) override;
    void readSettings(QSettings* settings) override;
    void writeProfile(QSettings* settings) override;
    void readProfile(QSettings* settings) override;
    void setManager(DeviceManagerAbstract* manager) override;

    // The channels, in channel order (a copy of the list).
    std::vector<std::shared_ptr<Control>> channels() const;
    QTabWidget* tabs() const { return m_tabs; }
    tarvCommand* bus() { return &m_cmd; }
    // What the 1 ms timer calls (a copy is attached to the timer).
    const std::function<void()>& poll() const { return m_poll; }

public slots:
    void setCommand(QVariant string) override;
    void setChannels(quint32 value) override;
    void setTxChannels(quint32 count);
    void on4K(bool state);
    void onTxAvalible(bool state);

private:
    struct Shared
    {
        std::mutex lock;
        bool alive = true;
        std::vector<std::shared_ptr<Control>> channels;
    };

    void onCwKey();
    void createObjects();
    void layoutObjects();
    void removeObjects();
    void applyCwParam(const SDR::CwParam& param);

    bool m_debug = false;
    bool m_admin = false;
    quint32 m_count = 1;
    QPointer<QTabWidget> m_tabs;
    QLayout* m_layout = nullptr;
    tarvCommand m_cmd;
    DeviceManagerAbstract* m_manager = nullptr;
    bool m_txAvailable = true;
    std::shared_ptr<Shared> m_shared;
    std::function<void()> m_poll;
};
