#pragma once

// The root object of the first-generation panel plug-in (libPultex): one
// controller (PultexControl) per panel counted, at least one, each with its
// options page as a tab "Pultex <n>". It forwards every controller's bus
// messages to the host, keeps the state model's per-panel receiver and
// channel entries and the controllers in step both ways, hands the CW key
// control and the model on, closes and reopens the panels 500 ms after the
// host has read the settings, and counts the panels again on the bus's
// device-changed message. GUI thread only.

#include "Pultex.h"
#include "PultexAbstract.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QPointer>

#include <memory>

class CwKeyControlAbstract;
class PultexControl;
class QTabWidget;

class ControlPultex : public PultexAbstract, public QAbstractNativeEventFilter
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Kestrova.Tarvos2.plugin" FILE "ControlPultex.json")
    Q_INTERFACES(PultexAbstract)
public:
    static constexpr int RefreshMs = 500;
    // Receiver and channel numbers a controller may report.
    static constexpr unsigned int MaxEntry = 100;

    explicit ControlPultex(QObject* parent = nullptr);
    ~ControlPultex() override;

    QString name() override;
    bool init(BridgeAbstract& bridge, QLayout* layout, bool debug, bool admin) override;
    void deinit() override;
    void writeSettings(QSettings* settings) override;
    void readSettings(QSettings* settings) override;
    void writeProfile(QSettings* settings) override;
    void readProfile(QSettings* settings) override;
    void retranslate() override;
    tarvCommand* getCmd() override;
    void setDevManager(DeviceManagerAbstract* model) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;
    // Lets the scanning device list the panels; how many it found.
    int getPultexsNum();

    QTabWidget* tabs() const { return m_tabs.data(); }
    const QList<std::shared_ptr<PultexControl>>& controllers() const { return m_controllers; }
    unsigned int channels() const { return m_channels; }
    CwKeyControlAbstract* cwKeyControl() const { return m_keyer; }

public slots:
    void setCommand(QVariant message) override;
    void setChannels(uint n) override;
    void setCwKeyObject(QObject* object);
    void deviceChanged();
    void updateDevices();
    void onSwitchRx(unsigned int panel, unsigned int rx);
    void onSwitchChannel(unsigned int panel, unsigned int channel);
    void onSwitchRxFromPultex(unsigned int rx);
    void onSwitchChannelFromPultex(unsigned int channel);

private:
    void addController(bool readOwnFile, bool afterConstruction);
    void updateModelEntries();
    int positionOf(QObject* controller) const;

    unsigned int m_channels = 1;
    QPointer<QTabWidget> m_tabs;
    QSettings* m_settings = nullptr;
    CwKeyControlAbstract* m_keyer = nullptr;
    DeviceManagerAbstract* m_model = nullptr;
    std::shared_ptr<tarvCommand> m_cmd;
    std::unique_ptr<Pultex> m_scanner;
    QList<std::shared_ptr<PultexControl>> m_controllers;
};
