#pragma once

#include "eSyncDatagram.h"

#include <QBasicTimer>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <memory>

class Client;
class QSettings;
class SyncOptions;

// Controller of the link to the synchronisation service. It keeps one record
// per receiver; local changes are stored there and flag the record for
// sending, and states received from the service are applied through the
// change signals. For 80 ms after a received state every local change is
// ignored, so what the windows do while applying it is not sent back.
// While the user keeps the link open (the page's Connect button) it owns the
// TCP client; only the receivers whose "Sync RX" box is on take part.
// GUI thread only.
class SyncControl : public QObject
{
    Q_OBJECT
public:
    static constexpr int HoldOffMs = 80;
    // Changed records leave together once per send period.
    static constexpr int SendPeriodMs = 20;
    static constexpr int ModeCount = 11;

    // A VFO of 0 Hz or less, above MaxFrequencyHz or not finite is no
    // frequency: neither stored from a window nor applied when received; nor
    // is one outside the radio's range (setFrequencyLimits).
    static constexpr double MaxFrequencyHz = 1e10;

    // Built on first use (no parent), destroyed at process exit.
    static SyncControl* instance();
    ~SyncControl() override;

    // Program mode (0 AM ... 10 DRM) to the service's code, and back; -1 for a
    // value outside the tables.
    static int modulationFrom(int mode);
    static int modulationTo(int code);

    // Replaces the records by count fresh ones (VFOs 1800000 Hz, mode 0,
    // flagged for sending) and forgets the kept RIT and filter values.
    void setReceivers(quint32 count);
    quint32 receivers() const;

    // The radio's tuning range, Hz (0..MaxFrequencyHz until a radio is
    // known): a received VFO outside it is refused as one that is no
    // frequency. A range that is not finite, or whose ends cross, is ignored.
    void setFrequencyLimits(double low, double high);
    double frequencyLow() const { return m_frequencyLow; }
    double frequencyHigh() const { return m_frequencyHigh; }

    // A copy of the stored record of a receiver (a fresh record when out of
    // range).
    eSyncDatagram record(quint32 receiver) const;

    // Ignored during the hold-off, for a receiver not below the count and for
    // a mode outside 0..10; a changed mode is stored as the service's code and
    // the record is flagged for sending.
    void setModulation(quint32 tranceiver, int mode);

    // The same checks, and a VFO (Hz) that is no frequency of the radio
    // (see MaxFrequencyHz) is refused. One that differs from the record's by
    // more than a relative 1e-12 is stored and the record flagged. The first
    // VFO A taken (or a received one) makes the record the receiver's real
    // state: only then does the record go out.
    void setVFOA(quint32 tranceiver, double hz);
    void setVFOB(quint32 tranceiver, double hz);

    // The same checks. A changed transmit flag is stored and the record
    // flagged.
    void setTrx(quint32 tranceiver, bool state);
    // The same checks. The receiver's RIT is kept here; with "Sync RIT" on it
    // also goes into the record, which is then flagged.
    void setRitEnable(quint32 tranceiver, bool state);
    void setRitOffset(quint32 tranceiver, int hz);
    // The same checks. The receive filter's edges (Hz) are kept here when
    // either differs; with "Sync filter" on they also go into the record,
    // which is then flagged.
    void setFilter(quint32 tranceiver, int low, int high);

    // "Sync RIT" and "Sync filter": switched on, every receiver's kept RIT
    // (or filter) goes into its record, which is flagged; a received state
    // also announces its RIT (or filter).
    void setSyncRit(bool on);
    bool syncRit() const { return m_syncRit; }
    void setSyncFilter(bool on);
    bool syncFilter() const { return m_syncFilter; }

    // What is kept here of a receiver (RIT off, 0 Hz, -5000..5000 Hz for a
    // receiver not below the count).
    bool ritEnable(quint32 tranceiver) const;
    int ritOffset(quint32 tranceiver) const;
    int filterLow(quint32 tranceiver) const;
    int filterHigh(quint32 tranceiver) const;

    // Whether receiver r takes part: its "Sync RX" box is on (every receiver
    // while there is no page).
    bool takesPart(quint32 r) const;
    // The Connect button's picture for a client state (0, 1, 2); null before
    // the page is made.
    QPixmap stateImage(int state) const;
    // The client while the link is open; null otherwise.
    Client* client() const { return m_client.get(); }
    // The send timer runs: a pass is due within one send period.
    bool sendPassDue() const { return m_sendTimer.isActive(); }

    // The options page, made on first use (no parent) with a box for every
    // receiver; the options dialog it is placed in owns it, and a later
    // call after that dialog is gone makes a fresh one. Its "Sync filter"
    // and "Sync RIT" switches set syncFilter() and syncRit().
    SyncOptions* options();
    void retranslate();
    // Group "SyncControl" of the settings and group "Manager" of a profile,
    // holding the page's keys. Without a page nothing is read or written.
    void writeSettings(QSettings* settings);
    void readSettings(QSettings* settings);
    void writeProfile(QSettings* settings);
    void readProfile(QSettings* settings);

public slots:
    // A record from the service. "Resend all" flags every record; a state for
    // a receiver below the count whose box is on starts the hold-off,
    // replaces that receiver's record and is announced. A VFO that is not a
    // finite frequency of 0..MaxFrequencyHz keeps the stored value and is not
    // announced (nor is one outside the radio's range); the state's other
    // fields are applied.
    void stateChanged(eSyncDatagram datagram);

    // Connect pressed (true): a new client, started with the page's address
    // and port; released (false): the client goes, and the page shows the
    // disconnected picture.
    void setOpen(bool open);
    // Address or port edited, or settings read: an open link starts again
    // with the page's values.
    void changedParam();
    // The client's state (0, 1, 2) as the page's Connect picture.
    void clientState(int state);
    // A "Sync RX" box switched on while the link is open: a request record.
    void updateSync(bool on);
    void onSyncFilter(bool on) { setSyncFilter(on); }
    void onSyncRit(bool on) { setSyncRit(on); }

signals:
    void changedVFOA(quint32 tranceiver, double value);
    void changedVFOB(quint32 tranceiver, double value);
    void changedModulation(quint32 tranceiver, int value);
    void trxState(quint32 tranceiver, bool state);
    // Announced with "Sync RIT" on (RIT) or "Sync filter" on (filter, Hz).
    void changedRitEnable(quint32 tranceiver, bool state);
    void changedRitOffset(quint32 tranceiver, int hz);
    void changedFilter(quint32 tranceiver, int low, int high);

protected:
    // The send pass: the flagged records of the receivers that take part and
    // hold a real state go to the client, the others' flags are dropped. Without a client nothing
    // can leave, so the pass drops every send flag.
    void timerEvent(QTimerEvent* event) override;

private:
    SyncControl();

    static eSyncDatagram freshRecord(quint32 receiver);
    // The record of a receiver a local change may go into: null during the
    // hold-off and for a receiver not below the count.
    eSyncDatagram* changeable(quint32 tranceiver);
    void flag(eSyncDatagram& record);
    // Starts the 20 ms send timer unless it runs. It runs only while a pass
    // has something to do: a pass stops it, a flag or a link change wakes it.
    void wakeSendPass();
    // A VFO the radio can tune: a frequency (plausibleFrequency) within the
    // radio's range.
    bool tunable(double hz) const;

    QList<std::shared_ptr<eSyncDatagram>> m_syncRecords;
    QTimer m_holdOff;
    QBasicTimer m_sendTimer;
    bool m_pending = false;
    // The latest local RIT and filter of each receiver, kept also while
    // they are not synchronised.
    struct Local
    {
        bool ritOn = false;
        int ritOffset = 0;     // Hz
        int filterLow = -5000; // Hz
        int filterHigh = 5000; // Hz
        // VFO A holds the receiver's own (or a received) frequency.
        bool known = false;
    };
    QList<Local> m_local;
    bool m_syncRit = false;
    bool m_syncFilter = false;
    double m_frequencyLow = 0.0;
    double m_frequencyHigh = MaxFrequencyHz;
    QPointer<SyncOptions> m_options;
    std::unique_ptr<Client> m_client;
    // The Connect button's pictures, loaded with the page.
    QPixmap m_connected;
    QPixmap m_connecting;
    QPixmap m_disconnected;
};
