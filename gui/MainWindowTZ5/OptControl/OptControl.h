#pragma once

#include <QObject>

class QPushButton;
class QStackedWidget;
class QWidget;

// One button steps through the first five settings pages and then hides the
// page stack again. The count is the control's own: pages that other code
// selects on the same stack do not change it. GUI thread.
class OptControl : public QObject
{
    Q_OBJECT
public:
    // widget: the window whose descendants hold the button "pbTest" and the
    // page stack "swFunctions".
    explicit OptControl(QWidget* widget, QObject* parent = nullptr);

    // The page this control shows, -1 while it has the stack hidden.
    int currentPage() const { return m_current; }

public slots:
    // -1 -> 0 -> 1 -> 2 -> 3 -> 4: that page is set and the stack shown;
    // from 4 the stack is hidden and the count starts again.
    void switchOpt();

private:
    void initialize(QWidget* widget);

    static constexpr int LastPage = 4;

    int m_current = -1;
    QPushButton* m_button = nullptr;
    QStackedWidget* m_pages = nullptr;
};
