#pragma once
// Stand-in until the settings-page controller lands: the calls the window
// makes, with the page visibility the window's key actions read.
#include <QObject>
class ManagerLoader;
class QSettings;
class QStackedWidget;
class QWidget;
class SettingsControlTZ5 : public QObject
{
    Q_OBJECT
public:
    SettingsControlTZ5(QWidget* widget, ManagerLoader* loader, QObject* parent);
    int currentOptVisible() const;
    void resetFocus() {}
    void micIdChanged(quint32, quint32) {}
    void writeSettings(QSettings* settings);
    void readSettings(QSettings* settings);
public slots:
    void closeSettings();
    void setMultiStep(quint32, int) {}
signals:
    void nextProfileSelected();
    void prevProfileSelected();
private:
    QStackedWidget* m_pages = nullptr;
};
