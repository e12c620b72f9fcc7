#pragma once

#include <QList>
#include <QLocale>
#include <QScopedPointer>
#include <QString>
#include <QWidget>

class ControlFft;
class DeviceManagerAbstract;
class PanoramaOptions;
class QHBoxLayout;
class QKeyEvent;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSettings;
class QStackedWidget;
class QVBoxLayout;
class tarvCommand;

// The program's one settings window: a row of icon entries at the top, one
// page per entry below and the buttons Global Default, Apply and OK. The
// dialog builds the frame and the "Display" page (PanoramaOptions) itself; the
// main window puts the other subsystems' pages in with setOptWidget. It owns
// the FFT size control and stores the settings groups "Options/Panorama".
//
// The application object's property "AppMainOptions" holds the dialog's
// address (a qulonglong) while it exists. GUI thread only.
class tarvOptions : public QWidget
{
    Q_OBJECT
public:
    // Page index in the page area, and row of its entry in the page list.
    enum ITEM {
        DEVICE = 0,
        SOUND_CARD = 1,
        VAC = 2,
        DISPLAY = 3,
        CAT = 4,
        PANEL = 5,
        FEATURES = 6,
        SYNC = 7,
        SKIMMER = 8,
        SHORTCUTS = 9,
        IQ_RECORDER = 10,
        TCI = 11,
        SPOTS = 12,
        STEND = 13,
    };
    static constexpr int pageCount = 14;
    // Tab index of the Display page's "Indicators" tab.
    static constexpr int indicatorsTabIndex = 6;

    // `command`: the main bus object (not owned, outlives the dialog).
    // `admin`: administrator mode, which adds the "Stend" entry.
    tarvOptions(tarvCommand* command, bool admin, QWidget* parent = nullptr);
    // The widgets placed on the SHORTCUTS page are handed back (no parent)
    // before the rest goes: that page holds the process-wide shortcut store.
    ~tarvOptions() override;

    // Adds `widget` beside the others on page `item`; null adds nothing.
    void setOptWidget(QWidget* widget, ITEM item);
    // Not null: the state hub, handed on to the Display page.
    void setManager(DeviceManagerAbstract* manager);
    // Puts the Display page's "Indicators" tab back as the last tab, or takes it away.
    void setVisibleIndicatorsTab(bool visible);
    // Sends the four spectrum settings (the radio was switched on).
    void setStart();
    // Shows "Show S-Meter on Band Scope" only for a device with a band scope.
    void setBandScopeEnable(bool enable);

    // Group "Options/Panorama" of the open settings file; both return to the
    // group the settings object was in.
    void writeSettings(QSettings* settings);
    void readSettings(QSettings* settings);

    // The Display page; it belongs to the dialog.
    PanoramaOptions* panoramaOptions() const { return m_panoramaOptions; }
    DeviceManagerAbstract* manager() const { return m_manager; }
    bool adminMode() const { return m_admin; }
    int skinIndex() const { return m_skinIndex; }

signals:
    void titleText(QString text);
    void applyOpt();
    // Closed without Apply or OK (Escape, Cancel): what the pages hold
    // unapplied is dropped.
    void dismissed();
    void defaultOptions();

public slots:
    void retranslate();
    void onLanguageChanged(int index);
    void setCurrentLanguage(QLocale::Language lng);
    void updateStyle();
    void updateTitleText();
    void changedDefault();
    void onPowerMode(int index);
    void onDisconnectSignals();
    void onConnectSignals();
    void onEnable4K();

protected:
    // Escape closes the window as Cancel does; Return and Enter that no
    // control took press the focused button of the window, else OK.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildWindow();
    void fillLanguages();
    void connectBandPlan();
    void on4KWidth(bool on);

    tarvCommand* m_command = nullptr;
    QListWidget* m_list = nullptr;
    QStackedWidget* m_stack = nullptr;
    QPushButton* m_buttonDefault = nullptr;
    QPushButton* m_buttonCancel = nullptr;
    QPushButton* m_buttonApply = nullptr;
    QPushButton* m_buttonOk = nullptr;
    QVBoxLayout* m_layoutMain = nullptr;
    QHBoxLayout* m_layoutButton = nullptr;
    QList<QHBoxLayout*> m_pageLayouts;
    QList<QWidget*> m_pageWidgets;
    QList<QListWidgetItem*> m_listItems;
    QScopedPointer<ControlFft> m_controlFft;
    DeviceManagerAbstract* m_manager = nullptr;
    bool m_admin = false;
    PanoramaOptions* m_panoramaOptions = nullptr;
    int m_skinIndex = 0;
    QWidget* m_indicatorsTab = nullptr;
};
