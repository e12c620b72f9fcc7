#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;

class Ui_SoundOutStatusbar
{
public:
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* lbMic = nullptr;
    QLabel* lbHeadphone = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

// The microphone and headphone icons of the main window's status bar.
class SoundOutStatusbar : public QWidget
{
    Q_OBJECT
public:
    explicit SoundOutStatusbar(QWidget* parent = nullptr);
    ~SoundOutStatusbar() override;

    // Hides the microphone icon in receive-only mode.
    void setReceiveOnly(bool on);
    // 28 x 28 icons on a high-density display, else 16 x 16.
    void set4k(bool on);

    QLabel* microphone() const { return m_ui.lbMic; }
    QLabel* headphone() const { return m_ui.lbHeadphone; }

    // What is wrong with the sound, shown as both icons' tool tip; empty
    // when nothing is.
    void setProblem(const QString& text);
    QString problem() const { return m_problem; }

public slots:
    void setEnableMicrophone(bool enable);
    void setEnableHeadphone(bool enable);

private:
    Ui_SoundOutStatusbar m_ui;
    QString m_problem;
};
