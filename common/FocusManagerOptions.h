#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class FocusManagerOptions;
}

// The options page of the focus manager.
class FocusManagerOptions : public QWidget
{
    Q_OBJECT
public:
    explicit FocusManagerOptions(QWidget* parent = nullptr);
    ~FocusManagerOptions() override;

private:
    std::unique_ptr<Ui::FocusManagerOptions> ui;
};
