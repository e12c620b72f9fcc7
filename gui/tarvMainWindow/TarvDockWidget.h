#pragma once

#include <QDockWidget>

// A dock widget that tells when the user closes it.
class TarvDockWidget : public QDockWidget
{
    Q_OBJECT
public:
    explicit TarvDockWidget(const QString& title, QWidget* parent = nullptr,
                            Qt::WindowFlags flags = Qt::WindowFlags());
    explicit TarvDockWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

signals:
    // Sent from the close event, before the dock closes; never from hide().
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
};
