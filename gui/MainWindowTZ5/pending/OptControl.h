#pragma once
// Stand-in until the options toggle lands.
#include <QObject>
class QStackedWidget;
class QWidget;
class OptControl : public QObject
{
    Q_OBJECT
public:
    OptControl(QWidget* widget, QObject* parent);
public slots:
    void switchOpt();
private:
    QStackedWidget* m_pages = nullptr;
};
