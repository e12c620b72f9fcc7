#include "ControlFft.h"

#include "CheckedConnect.h"
#include "PanoramaOptions.h"
#include "tarvOptions.h"
#include "ui_PanoramaOptions.h"

#include <QComboBox>
#include <QSettings>

ControlFft* ControlFft::INSTANCE = nullptr;

namespace {
// Items of cbFftSize ("1024" ... "16384") when no combo is at hand.
constexpr int fftItemCount = 5;
constexpr int defaultHigh = 2;
constexpr int defaultLow = 1;
} // namespace

ControlFft* ControlFft::instance()
{
    if (!INSTANCE)
        INSTANCE = new ControlFft(nullptr);
    return INSTANCE;
}

ControlFft::ControlFft(QObject* parent)
    : QObject(parent)
{
}

ControlFft::~ControlFft()
{
    if (INSTANCE == this)
        INSTANCE = nullptr;
}

QComboBox* ControlFft::fftCombo() const
{
    if (!m_options || !m_options->panoramaOptions())
        return nullptr;
    return m_options->panoramaOptions()->ui->cbFftSize;
}

void ControlFft::setOptions(tarvOptions* options)
{
    m_options = options;
    if (QComboBox* combo = fftCombo())
        CHECKED_CONNECT(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ControlFft::changedState);
}

void ControlFft::clearOptions()
{
    if (QComboBox* combo = fftCombo())
        disconnect(combo, nullptr, this, nullptr);
    m_options = nullptr;
}

void ControlFft::setSampleRate(double rate)
{
    m_sampleRate = rate;
    m_rateKnown = true;
    update();
}

void ControlFft::update()
{
    // A changed index reaches the page first (it sends the size), then
    // changedState, which stores the same index back.
    if (QComboBox* combo = fftCombo())
        combo->setCurrentIndex(isHigh(m_sampleRate) ? m_highIndex : m_lowIndex);
}

void ControlFft::changedState(int)
{
    QComboBox* combo = fftCombo();
    if (!m_rateKnown || !combo)
        return;
    const int index = combo->currentIndex();
    if (isHigh(m_sampleRate))
        m_highIndex = index;
    else
        m_lowIndex = index;
}

void ControlFft::writeSettings(QSettings* settings)
{
    settings->setValue(QStringLiteral("HighFftSize"), uint(m_highIndex));
    settings->setValue(QStringLiteral("LowFftSize"), uint(m_lowIndex));
}

void ControlFft::readSettings(QSettings* settings)
{
    QComboBox* combo = fftCombo();
    const int count = combo ? combo->count() : fftItemCount;
    auto read = [&](const char* key, int fallback) {
        bool ok = false;
        const int value = settings->value(QLatin1String(key), fallback).toInt(&ok);
        return ok && value >= 0 && value < count ? value : fallback;
    };
    m_highIndex = read("HighFftSize", defaultHigh);
    m_lowIndex = read("LowFftSize", defaultLow);
}
