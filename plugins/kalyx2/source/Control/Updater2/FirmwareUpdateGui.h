#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class FirmwareUpdateGui;
}

// The dialog that follows a firmware upload: the current step, a progress
// bar, and an error box with Retry and Cancel when a step fails.
class FirmwareUpdateGui : public QDialog
{
    Q_OBJECT
public:
    explicit FirmwareUpdateGui(QWidget* parent = nullptr);
    ~FirmwareUpdateGui() override;

    // The error text shown for a failure state, empty for the others.
    static QString errorText(int state);

public slots:
    void setState(int state);
    void setProgress(int percent);
    // Why the run is about to fail; shown under the next error's text.
    void setReason(const QString& text);
    // Whether the next error offers to try again; false where another try
    // cannot end otherwise (no image to write). Kept for one error.
    void setRetryable(bool retryable);

signals:
    void retry();

private:
    void showBusy(const QString& status);
    void showStep(const QString& status);
    void showError(const QString& informative);

    std::unique_ptr<Ui::FirmwareUpdateGui> ui;
    QString m_reason;
    bool m_retryable = true;
};
