#pragma once

// A transceiver window among its real neighbours for the transmit-side tests:
// the device plug-in's capabilities with two answers that a row may change,
// the real state hub, options dialog and shared TCI state, and a main and a
// CAT bus whose every message is recorded as "id arg arg ...".

#include "DeviceManagerAbstract.h"
#include "FunctionsKalyx2.h"
#include "ManagerLoader.h"
#include "tarvCommand.h"
#include "tarvOptions.h"
#include "tarvReceiverWindow.h"

#include <QLabel>
#include <QSet>
#include <QWidgetAction>
#include <QStringList>
#include <QVariant>

#include <memory>

class TxDevice : public FunctionsKalyx2
{
public:
    TxDevice() : FunctionsKalyx2(bands()) {}

    bool cwTxSpectrum = true;
    bool remote = false;

    bool showTxSpectrumInCwWithMoc() override { return cwTxSpectrum; }
    double getCurrentPanSampleRateRX() override { return 384000.0; }
    double getCurrentPanSampleRateTX() override { return 96000.0; }
    bool isRemote() override { return remote; }

    static AmatureBand band(const char* name, quint64 begin, quint64 end)
    {
        AmatureBand b;
        b.begin = begin;
        b.end = end;
        b.name = QLatin1String(name);
        return b;
    }
    // 160M .. 6M and 2M: indices 0 .. 12, "GEN" is 13.
    static QList<AmatureBand> bands()
    {
        return {band("160M", 1810000, 2000000),   band("80M", 3500000, 3800000),   band("60M", 5351500, 5366500),
                band("40M", 7000000, 7200000),    band("30M", 10100000, 10150000), band("20M", 14000000, 14350000),
                band("17M", 18068000, 18168000),  band("15M", 21000000, 21450000), band("12M", 24890000, 24990000),
                band("11M", 26965000, 27405000),  band("10M", 28000000, 29700000), band("6M", 50000000, 54000000),
                band("2M", 144000000, 146000000)};
    }
};

struct TxHost
{
    static constexpr int Gen = 13;
    static constexpr int Band20 = 5;
    static constexpr int Band2 = 12;

    tarvCommand bus{false, false};
    tarvCommand cat{false, false};
    ManagerLoader loader;
    tarvOptions options{&bus, false};
    TxDevice device;
    std::unique_ptr<tarvReceiverWindow> window;
    QStringList sent;
    QStringList catSent;

    explicit TxHost(unsigned trx = 0, bool withCat = true)
    {
        record(bus, sent);
        record(cat, catSent);
        loader.getManager()->setTranceivers(2);
        window = std::make_unique<tarvReceiverWindow>(&device, &bus, &options, &loader, trx);
        window->reinitGui(&device);
        if (withCat)
            window->setCatCmd(&cat);
    }
    tarvReceiverWindow& w() { return *window; }

    void clear()
    {
        sent.clear();
        catSent.clear();
    }
    // The recorded messages whose id is one of ids, in order.
    static QStringList only(const QStringList& all, const QSet<int>& ids)
    {
        QStringList out;
        for (const QString& m : all)
            if (ids.contains(m.section(QLatin1Char(' '), 0, 0).toInt()))
                out << m;
        return out;
    }
    // In the tree or in a menu's panel, in order of creation within each.
    template <class T>
    QList<T*> all(const char* name) const
    {
        QList<T*> found = window->findChildren<T*>(QLatin1String(name));
        for (QWidgetAction* a : window->findChildren<QWidgetAction*>())
            if (QWidget* d = a->defaultWidget()) {
                if (auto* t = qobject_cast<T*>(d); t && d->objectName() == QLatin1String(name) && !found.contains(t))
                    found << t;
                for (T* t : d->findChildren<T*>(QLatin1String(name)))
                    if (!found.contains(t))
                        found << t;
            }
        return found;
    }
    template <class T>
    T* named(const char* name, int index = 0) const
    {
        const QList<T*> found = all<T>(name);
        return index < found.size() ? found.at(index) : nullptr;
    }
    // The widget of type T beside the label showing text.
    template <class T>
    T* besideLabel(const QString& text) const
    {
        for (QLabel* l : all<QLabel>(""))
            if (l->text() == text && l->parentWidget())
                return l->parentWidget()->findChild<T*>();
        return nullptr;
    }

private:
    static void record(tarvCommand& from, QStringList& into)
    {
        QObject::connect(&from, &tarvCommand::sCommand, [&into](QVariant cmd) {
            QStringList fields;
            for (const QVariant& v : cmd.toList())
                fields << v.toString();
            into << fields.join(QLatin1Char(' '));
        });
    }
};
