#pragma once

#include "Complex.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVector>

template <typename T> class CircularBuffer;
class QSettings;
class QTabWidget;
class SkimmerControlCredentials;
class SkimmerControlItem;
class tarvCommand;

// The program's end of the CW-Skimmer link: one tab per receiver on its
// options page, the receivers' IQ rings (handed over by the device host
// whenever the current device changes), each transceiver's VFO and centre
// frequency and the device's IQ rate, from which the link tunes the skimmer
// and resamples the IQ it plays. A retune the skimmer asks for comes out as
// vfoChanged. GUI thread only.
//
// Each tab is a SkimmerControlItem serving one receiver; the controller hands
// each the frequencies, rate and ring of its receiver and relays its signals.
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
    // The tab of receiver `index`; null past the last one.
    SkimmerControlItem* item(int index) const;
    // The store of the tabs' passwords (not owned; the platform's unless
    // set); set it before the settings are read.
    void setCredentials(SkimmerControlCredentials* credentials);
    // The tab titles again in the current language.
    void retranslate();
    // Takes the options page out of its parent, closes it and deletes it
    // later (the main window's close handling).
    void close();

    // The ring of receive channel index (not owned; null clears it); a tab
    // made later for that receiver gets it too.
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

    // Group "CwSkimmer" with one group per tab ("Skimmer0", ...). A null
    // settings object is a programming error.
    void writeSettings(QSettings* pS);
    void readSettings(QSettings* pS);
    void writeProfile(QSettings* pS);
    void readProfile(QSettings* pS);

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
    // A tab's "Connect" went on or off.
    void connectTelnet(int id, bool state);

private:
    void createObjects();
    void addItem();
    void removeLastItem();
    template <typename Call> void eachItemIn(QSettings* pS, Call call);

    tarvCommand* m_command = nullptr;
    QPointer<QTabWidget> m_tabs;
    // Item i serves receiver i; each is its tab's page (the tab widget owns it).
    QList<QPointer<SkimmerControlItem>> m_items;
    SkimmerControlCredentials* m_credentials = nullptr;
    QVector<IqRing*> m_rings;
    QVector<double> m_qsy;
    QVector<double> m_central;
    double m_sampleRateDev = 44100.0;
    bool m_4K = false;
};
