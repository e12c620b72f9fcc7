#pragma once

#include <QList>
#include <QObject>

// Which microphone is selected for transmit and one gain value per
// microphone, shared by every window that shows them. Each setter announces
// only a change, so parties joined to it never echo.
class MicSync : public QObject
{
    Q_OBJECT
public:
    // Built on first use, destroyed at process exit; the selection is 0 and
    // there are no values until init.
    static MicSync* instance();

    // Selects microphone 0 and keeps count values (existing ones stay, new
    // ones are 0); no signal.
    void init(unsigned int count);

    // A new index is stored and announced, then the value of that microphone
    // (0 when it has none).
    void setCurrent(unsigned int index);
    unsigned int current() const;

    // Ignored for an index at or beyond the count.
    void setValue(unsigned int index, int value);
    int value(unsigned int index) const;
    // How many microphones have a value (the count given to init).
    unsigned int count() const;

signals:
    void currentIndexChanged(unsigned int index);
    void valueChanged(unsigned int mic, int value);

private:
    MicSync() = default;

    unsigned int m_current = 0;
    QList<int> m_values;
};
