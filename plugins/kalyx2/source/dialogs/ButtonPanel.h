#pragma once

#include <QByteArray>
#include <QWidget>

#include <memory>

namespace Ui {
class ButtonPanel;
}

// A small tool window that mirrors the radio's buttons and input lines from
// its button packets; its check boxes only display.
class ButtonPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ButtonPanel(QWidget* parent = nullptr);
    ~ButtonPanel() override;

public slots:
    // A button packet (at least 22 bytes; the button word is the
    // little-endian 32-bit value at byte 18). Shorter arrays are ignored.
    void setButtons(const QByteArray& data);

private:
    std::unique_ptr<Ui::ButtonPanel> ui;
};
