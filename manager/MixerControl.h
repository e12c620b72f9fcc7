#pragma once

#include <QMetaType>
#include <QObject>

// The process-wide mixer mode: how the channels of a transceiver are mixed to
// the audio output. The state hub passes the mode that a caller sets on to
// this object, and every receiver window follows its change signal (the
// windows act on the values 0 to 4).
class MixerControl : public QObject
{
    Q_OBJECT
public:
    // Carried as an int; 0 at first.
    enum MixerMode : int {};

    // Built on first use (no parent), destroyed at program exit.
    static MixerControl* instance();

    MixerMode mode() const;

public slots:
    // Stores the mode and announces it, only when it differs from the held one.
    void setMode(MixerControl::MixerMode value);

signals:
    void modeChanged(MixerControl::MixerMode value);

private:
    MixerControl() = default;

    MixerMode m_mode = MixerMode(0);
};

Q_DECLARE_METATYPE(MixerControl::MixerMode)
