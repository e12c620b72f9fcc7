/*
 * Holds the instance in a QPointer, so a destroyed one is replaced on request.
 */
#include "FreeTx.h"

#include <QCoreApplication>
#include <QPointer>

FreeTx::FreeTx(QObject* parent) : QObject(parent) {}

FreeTx* FreeTx::getInstance()
{
    static QPointer<FreeTx> instance;
    if (!instance)
        instance = new FreeTx(QCoreApplication::instance());
    return instance;
}
