#pragma once

#include <QWidget>

class QTabWidget;
class QVBoxLayout;

class Ui_VacManagerOptions
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QTabWidget* tabWidget = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

// The cable page of the options dialog: one tab per channel.
class VacManagerOptions : public QWidget
{
    Q_OBJECT
public:
    explicit VacManagerOptions(QWidget* parent = nullptr);
    ~VacManagerOptions() override;

    void addTabWidget(QWidget* page, const QString& title);
    // Nothing when the page has no tab here.
    void removeTabWidget(QWidget* page);

    QTabWidget* tabWidget() const { return m_ui.tabWidget; }

private:
    Ui_VacManagerOptions m_ui;
};
