#pragma once

#include <QObject>

// What the readers of the device options page rely on: every widget's name,
// class, page, range, step, decimals, affixes, items, start value, enabled
// and hidden state, and the page's texts with and without a translator.
class TestOptionsContract : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();
    void addresses_data();
    void addresses();
    void contract_data();
    void contract();
    void frame();
    void texts_data();
    void texts();
    void richTexts();
    void translatorBeforeConstruction();
    void translatorAfterConstruction();
    void screenshots();
};
