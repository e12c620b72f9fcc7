#pragma once

#include <QPushButton>

// The checkable "ATU" button: shown only while a tuner is available; the tuner
// is enabled while the button is checked and a tuner is available.
class AtuControlVX : public QPushButton
{
    Q_OBJECT
public:
    explicit AtuControlVX(const QString& text, QWidget* parent = nullptr);

    bool active() const { return m_active; }
    bool state() const { return m_state; }
    bool atuEnable() const { return m_atuEnable; }
    void onAtuEnable(bool enable);

public slots:
    void setActive(bool active);
    void setState(bool state);

signals:
    void atuEnableChanged(bool enable);

private:
    void updateEnable();

    bool m_active = false;
    bool m_state = false;
    bool m_atuEnable = false;
};
