/*
 * Declares the per-band memory of tuning states: BandStackParam is one state, BandStackItem holds
 * a band's three and knows which is current, and BandStack owns the items and follows the current
 * band. Indexes are zero-based inside, while the ids that are returned and signalled start at 1. A
 * step to another state goes out from the item through BandStack's signals of the same names.
 */
#pragma once

#include "DeviceFunctionsAbstract.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

class QSettings;

// One stored tuning state of a band.
struct BandStackParam
{
    double centerFreq = 0.0;
    double filterFreq = 0.0;
    quint32 modulation = 0;
    double zoomPos = 0.0;
    // 1 to 32 is accepted when read from settings; anything else becomes 1.
    double zoomScale = 1.0;
};
Q_DECLARE_METATYPE(BandStackParam)

// The three stored states of one band, used in turn.
class BandStackItem : public QObject
{
    Q_OBJECT
public:
    BandStackItem(const QString& name, quint64 begin, quint64 end);

    QString name() const { return m_name; }
    int getCurrentId() const { return m_current + 1; }
    BandStackParam getParam() const { return m_params[m_current]; }
    void pop();
    void push(BandStackParam& param);
    void insert(int position, BandStackParam& param);
    void setDefault(double centerFreq, double filterFreq, unsigned modulation);
    void writeSettings(QSettings* pS) const;
    void readSettings(QSettings* pS);

signals:
    void state(BandStackParam param);
    void currentId(int index);

private:
    QString m_name;
    // Inclusive limits for a stored centre frequency, applied in readSettings() but not in push()
    // or insert().
    quint64 m_begin = 0;
    quint64 m_end = 0;
    // Index into m_params, 0 to 2; the id is one more.
    int m_current = 0;
    QList<BandStackParam> m_params;
};

// One item per band of the device's list, and the band the window is in.
class BandStack : public QObject
{
    Q_OBJECT
public:
    explicit BandStack(QObject* parent = nullptr);
    ~BandStack() override;

    void init(const QList<DeviceFunctionsAbstract::AmatureBand>& bands);
    int getIndex(QString& name) const;
    void setDefault(QString name, double centerFreq, double filterFreq, unsigned modulation);
    void insertState(int position, QString name, double centerFreq, double filterFreq, unsigned modulation);
    void setCurrentBand(unsigned band, bool force);
    unsigned currentBand() const { return m_currentBand; }
    int getCurrentId(unsigned band) const;
    BandStackParam getParam(unsigned band, bool& ok) const;
    void appendState(double centerFreq, double filterFreq, unsigned modulation, double zoomPos, double zoomScale);
    void appendState(BandStackParam& param);
    void writeSettings(QSettings* pS) const;
    void readSettings(QSettings* pS);

public slots:
    void setSwitchStack();
    void setSwitchBand(int index);

signals:
    void state(BandStackParam param);
    void currentId(int index);

private:
    void clear();
    BandStackItem* current() const;

    // May lie beyond m_items, for example before init(); current() then gives null.
    unsigned m_currentBand = 0;
    QList<BandStackItem*> m_items;
};
