/*
 * Nests the generated form's QMainWindow inside an outer window that owns it, then shows that
 * window and turns its pages for the tests.
 */
#include "FormHostTZ5.h"

#include <QApplication>
#include <QtTest>

FormHostTZ5::FormHostTZ5(const QString& sheet)
    : m_window(std::make_unique<QMainWindow>())
{
    m_window->setObjectName(QStringLiteral("MainWindowTZ5"));
    if (!sheet.isEmpty())
        m_window->setStyleSheet(sheet);
    m_form = new QMainWindow(m_window.get());
    // Qt::Widget drops the window flag that QMainWindow sets, so the form is embedded instead of
    // opening on its own.
    m_form->setWindowFlags(Qt::Widget);
    ui.setupUi(m_form);
    m_window->setCentralWidget(m_form);
    m_window->resize(m_form->size());
}

FormHostTZ5::~FormHostTZ5() = default;

bool FormHostTZ5::showAndWait()
{
    m_window->show();
    const bool exposed = QTest::qWaitForWindowExposed(m_window.get(), 60000);
    QApplication::processEvents();
    return exposed;
}

void FormHostTZ5::showPage(int index)
{
    ui.swFunctions->setCurrentIndex(index);
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}
