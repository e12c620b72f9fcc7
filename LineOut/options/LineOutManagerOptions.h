#pragma once

#include <QList>
#include <QWidget>

class QTabWidget;
class QVBoxLayout;

class Ui_LineOutManagerOptions
{
public:
    QVBoxLayout* vlMain = nullptr;
    QTabWidget* tabWidget = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

// The line-out section of the sound-card page: the channel pages as tabs
// "Channel 1", "Channel 2", ... or, in single mode, the one page without tabs.
class LineOutManagerOptions : public QWidget
{
    Q_OBJECT
public:
    explicit LineOutManagerOptions(QWidget* parent = nullptr);
    ~LineOutManagerOptions() override;

    // A page already listed is ignored.
    void addTab(QWidget* page, const QString& title);
    // Takes the page off and hides it.
    void removeTab(QWidget* page);
    void switchToSingleMode(bool single);
    bool singleMode() const { return m_single; }

    QTabWidget* tabWidget() const { return m_ui.tabWidget; }
    QList<QWidget*> pages() const { return m_pages; }

protected:
    // A language switched in: the tabs take their names.
    void changeEvent(QEvent* event) override;

private:
    Ui_LineOutManagerOptions m_ui;
    bool m_single = true;
    QList<QWidget*> m_pages;
};
