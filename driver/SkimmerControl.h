#pragma once

#include "Complex.h"

#include <QObject>
#include <QPointer>
#include <QVector>

template <typename T> class CircularBuffer;
class QTabWidget;
class tarvCommand;

// The program's end of the CW-Skimmer link: one tab per receiver on its
// options page, the receivers' IQ rings (handed over by the device host
// whenever the current device changes), each transceiver's VFO and centre
// frequency and the device's IQ rate, from which the link tunes the skimmer
// and resamples the IQ it plays. A retune the skimmer asks for comes out as
// vfoChanged. GUI thread only.
//
// The per-receiver Telnet connection and sound-card output are not part of
// this class yet: a tab is an empty page.
class SkimmerControl : public QObject
{
    Q_OBJECT
public:
    using IqRing = CircularBuffer<Kestrova::complex<double>>;

    // Without a bus object (the device host's own test use).
    explicit SkimmerControl(QObject* parent = nullptr);
    // `command` is the device host's bus object (not owned); the link sends
    // nothing over it.
    SkimmerControl(tarvCommand* command, QObject* parent);
    // Deletes the options page unless a parent (the options dialog) owns it.
    ~SkimmerControl() override;

    tarvCommand* command() const { return m_command; }

    // The options page: a tab widget "MainTabSkimmerControl" with one tab
    // "RX n" per receiver; null once close() has run.
    QWidget* mainWidget() const;
    // One tab per receiver; a count of 0 or less counts as 1. Growing adds
    // tabs at the end, shrinking removes the last ones.
    void setChannels(int channels);
    int channels() const;
    // The tab titles again in the current language.
    void retranslate();
    // Takes the options page out of its parent, closes it and deletes it
    // later (the main window's close handling).
    void close();

    // The ring of receive channel index (not owned; null clears it).
    void setBufferIQ(uint index, IqRing* ring);
    // The ring last set for that channel; null when none was.
    IqRing* bufferIQ(uint index) const;

    // A transceiver's VFO and its receiver's centre frequency (Hz), as the
    // link tunes the skimmer from them; 0 until set.
    double qsy(uint trx) const;
    double centralFreq(uint trx) const;
    // The device's IQ rate (Hz) the link resamples from; 44100 until set.
    double sampleRateDev() const { return m_sampleRateDev; }
    // Whether the page is laid out for a high-density display.
    bool is4K() const { return m_4K; }

public slots:
    void setQsy(uint trx, double hz);
    void setCentralFreq(uint trx, double hz);
    // Rates that are not positive and finite are refused.
    void setSampleRateDev(double hz);
    // The high-density display switch (the style sheets' 4K mode).
    void on4K(bool on);

signals:
    // The skimmer asks to retune VFO `channel` of `receiver` to `freq` Hz.
    void vfoChanged(quint32 receiver, quint32 channel, double freq);

private:
    void createObjects();

    tarvCommand* m_command = nullptr;
    QPointer<QTabWidget> m_tabs;
    QVector<IqRing*> m_rings;
    QVector<double> m_qsy;
    QVector<double> m_central;
    double m_sampleRateDev = 44100.0;
    bool m_4K = false;
};
