#include "voiceRecorder.h"
#include <QFileInfo>
#include <QDir>

#include "Common.h"
#include "DeviceMessage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QVariant>
#include <QWidget>
#include <QtEndian>
#include <QtGlobal>

#include <algorithm>
#include <cstring>

namespace {

constexpr int sampleBytes = 16; // two doubles per sample

// The host's main window, the parent of the recorder's messages.
QWidget* mainWindow()
{
    if (!QCoreApplication::instance())
        return nullptr;
    const auto address = QCoreApplication::instance()->property("AppMainWindow").toULongLong();
    return reinterpret_cast<QWidget*>(static_cast<quintptr>(address));
}

template <typename T>
void put(QByteArray& data, int offset, T value)
{
    qToLittleEndian(value, data.data() + offset);
}

template <typename T>
T get(const QByteArray& data, int offset)
{
    return qFromLittleEndian<T>(data.constData() + offset);
}

} // namespace

voiceRecorder::voiceRecorder(unsigned int index, QObject* parent) : QObject(parent), m_index(index)
{
}

voiceRecorder::~voiceRecorder()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_rec)
        onRec(false);
    if (m_file.isOpen())
        m_file.close();
}

QString voiceRecorder::fileName() const
{
    return Common::settingsPath() + QStringLiteral("/voice/tranceiver") + QString::number(m_index)
        + QStringLiteral(".wav");
}

bool voiceRecorder::open()
{
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    if (m_file.isOpen())
        m_file.close();
    m_file.setFileName(fileName());
    // A fresh settings folder has no voice folder yet; without it every
    // first start would report the file as unusable.
    QDir().mkpath(QFileInfo(m_file.fileName()).absolutePath());
    if (m_file.open(QIODevice::ReadWrite)) {
        m_file.close();
        m_open = true;
        return true;
    }
    m_open = false;
    lock.unlock();
    DeviceMessage::critical(mainWindow(), QStringLiteral("RX ") + QString::number(m_index) + QStringLiteral(": ")
                                              + tr("Can't open voice wave file."));
    return false;
}

QByteArray voiceRecorder::makeHeader() const
{
    QByteArray header(headerSize, '\0');
    std::memcpy(header.data(), "RIFF", 4);
    put<quint64>(header, 8, 8);
    std::memcpy(header.data() + 16, "WAVE", 4);
    std::memcpy(header.data() + 20, "fmt ", 4);
    put<quint64>(header, 24, 16);
    put<quint16>(header, 32, 1);
    put<quint16>(header, 34, 2);
    put<quint64>(header, 40, fileSampleRate);
    put<quint64>(header, 48, static_cast<quint64>(fileSampleRate) * 8);
    put<quint16>(header, 56, 4);
    put<quint16>(header, 58, 32);
    std::memcpy(header.data() + 60, "data", 4);
    put<qint64>(header, 64, m_lastBlock.size());
    return header;
}

bool voiceRecorder::onRec(bool on)
{
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    if (m_open && m_rec && on)
        return true;
    if (m_play)
        return false;
    if (on && !m_rec) {
        m_file.setFileName(fileName());
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            m_open = false;
            lock.unlock();
            DeviceMessage::critical(mainWindow(), tr("Can't open a file for writing!"));
            emit stateRec(m_index, false);
            qWarning() << "VoiceRecorder : can't open a file for writing!";
            return false;
        }
        m_lastBlock.clear();
        m_file.write(makeHeader());
        m_open = true;
        m_rec = true;
        lock.unlock();
        emit stateRec(m_index, true);
    } else if (!on && m_rec) {
        m_file.seek(0);
        m_file.write(makeHeader());
        m_file.close();
        m_rec = false;
        m_open = false;
        lock.unlock();
        emit stateRec(m_index, false);
    }
    return true;
}

bool voiceRecorder::onPlay(bool on)
{
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    if ((m_open && m_play && on) || m_rec)
        return false;
    if (on && !m_play) {
        m_gainTarget = 1.0;
        m_gain = 0.0;
        m_file.setFileName(fileName());
        QString problem;
        if (!m_file.open(QIODevice::ReadOnly)) {
            problem = QStringLiteral("VoiceRecorder") + QString::number(m_index) + QStringLiteral(" : Can't open file for read!");
        } else {
            const QByteArray header = m_file.read(headerSize);
            if (header.size() < headerSize) {
                problem = QStringLiteral("VoiceRecorder : file for read is empty!");
            } else if (std::memcmp(header.constData() + 60, "data", 4) != 0
                       || std::memcmp(header.constData(), "RIFF", 4) != 0
                       || get<quint64>(header, 40) != fileSampleRate
                       || std::memcmp(header.constData() + 16, "WAVE", 4) != 0
                       || std::memcmp(header.constData() + 20, "fmt ", 4) != 0
                       || get<quint16>(header, 32) != 1) {
                problem = QStringLiteral("VoiceRecorder : file for read -> bad wave header!");
            }
        }
        if (!problem.isEmpty()) {
            if (m_file.isOpen())
                m_file.close();
            m_open = false;
            m_play = false;
            lock.unlock();
            emit statePlay(m_index, false);
            qWarning().noquote() << problem;
            return false;
        }
        m_dataStart = m_file.pos();
        m_open = true;
        m_play = true;
        lock.unlock();
        emit statePlay(m_index, true);
        return true;
    }
    if (!on && m_play) {
        m_gainTarget = 1.0;
        m_gain = 0.0;
        m_play = false;
        m_open = false;
        m_file.close();
        lock.unlock();
        emit statePlay(m_index, false);
    }
    return true;
}

void voiceRecorder::Stop()
{
    if (m_play) {
        onPlay(false);
    } else if (m_rec) {
        onRec(false);
    }
}

void voiceRecorder::close()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_open = false;
    m_play = false;
    m_rec = false;
    if (m_file.isOpen())
        m_file.close();
}

void voiceRecorder::endPlayback()
{
    m_open = false;
    m_play = false;
    m_file.close();
}

void voiceRecorder::process(Kestrova::complex<double>* block, unsigned int n, bool mono)
{
    if (block == nullptr || n == 0)
        return;
    bool ended = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!m_open)
            return;
        const qint64 bytes = static_cast<qint64>(n) * sampleBytes;
        if (m_play) {
            m_lastBlock.resize(static_cast<int>(bytes));
            const qint64 got = std::max<qint64>(0, m_file.read(m_lastBlock.data(), bytes));
            const unsigned whole = static_cast<unsigned>(got / sampleBytes);
            std::fill(block + whole, block + n, Kestrova::complex<double>{0.0, 0.0});
            std::memcpy(block, m_lastBlock.constData(), static_cast<size_t>(whole) * sampleBytes);
            if (whole < n) {
                endPlayback();
                ended = true;
            }
            // Fade in at the start of the message.
            for (unsigned i = 0; i < whole; ++i) {
                if (m_gain != m_gainTarget)
                    m_gain = 0.99 * m_gain + 0.01 * m_gainTarget;
                block[i] = Kestrova::complex<double>{block[i].re * m_gain, block[i].im * m_gain};
            }
        } else if (m_rec) {
            for (unsigned i = 0; i < n; ++i)
                block[i].im = block[i].re;
            m_lastBlock.resize(static_cast<int>(bytes));
            std::memcpy(m_lastBlock.data(), block, static_cast<size_t>(bytes));
            m_file.write(m_lastBlock);
        }
    }
    if (ended)
        emit statePlay(m_index, false);
    if (mono) {
        for (unsigned i = 0; i < n; ++i)
            block[i].im = block[i].re;
    }
}
