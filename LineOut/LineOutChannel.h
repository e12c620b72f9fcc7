#pragma once

#include "AudioDeviceFormat.h"
#include "CwParam.h"
#include "LineOutAbstract.h"
#include "LineOutCardFeed.h"
#include "RingBuffer.h"

#include <QList>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class LineOutChannelOptions;
class LineOutDeviceAbstract;
class QSettings;
class QWidget;

// One line-out channel of a transceiver: a reader thread takes the device
// plug-in's line-out audio in blocks of 400 floats (200 stereo frames) as
// the radio delivers it and puts each block into the ring of every open
// sink; the sound-card sink (LineOutDevice) and the WAV sink
// (LineOutWaveFile) drain their rings, each adding the sidetone of its own
// CW core. The WAV sink records the blocks as they are (a file has no clock
// of its own: it keeps the radio's time). The sound card plays at its own
// clock: it reads its ring through a LineOutCardFeed, which follows the
// radio's clock; its resets are logged once a second. A ring with no room
// for a whole block loses that block; nothing is overwritten.
//
// Open, close, settings and key events run on the GUI thread.
class LineOutChannel : public LineOutAbstract
{
    Q_OBJECT
public:
    // Index into the sink list.
    enum LineoutType : int { SoundCardSink = 0, WaveFileSink = 1 };
    Q_ENUM(LineoutType)

    // Floats the reader asks the device plug-in for at a time.
    static constexpr unsigned blockFloats = 400;
    // Floats the WAV sink's ring holds (4096 stereo frames, about 85 ms).
    static constexpr unsigned ringFloats = 8192;

    LineOutChannel(unsigned int trx, QObject* parent);
    ~LineOutChannel() override;

    // Replaces the source; safe while the reader runs: when it returns, the
    // previous source is no longer being called and never will be again.
    void setCallback(AudioDeviceAbstract::audio_callback callback) override;
    bool isOpen() const override;
    void openSC() override;
    void closeSC() override;
    bool isOpenSC() const override;
    void openWave() override;
    void closeWave() override;
    bool isOpenWave() const override;
    AudioDeviceFormat format() const override;
    std::shared_ptr<CwCoreAbstract> cwCoreSC() const override;
    std::shared_ptr<CwCoreAbstract> cwCoreWV() const override;

    unsigned int transceiver() const { return m_trx; }
    QWidget* options() const;
    // Null once the page has gone with the options dialog.
    LineOutChannelOptions* page() const { return m_page ? m_options : nullptr; }
    void saveState(QSettings& settings);
    void restoreState(QSettings& settings);
    int type() const;
    // Stops the reader as closing the last sink does.
    void stopRead();
    // How often the reader found the source empty (and slept 5 ms), and how
    // many blocks each ring had no room for.
    quint64 idleSleeps() const { return m_idleSleeps.load(); }
    quint64 droppedSC() const { return m_droppedSC.load(); }
    quint64 droppedWave() const { return m_droppedWave.load(); }
    // The sound card's side: its clock follower and what waits for it.
    const LineOutCardFeed& cardFeed() const { return m_cardFeed; }

    // The sinks' callbacks: hand out exactly out.size() floats of a ring.
    bool processSoundCard(std::vector<float>& in, std::vector<float>& out, size_t inChannels, size_t outChannels);
    bool processWaveFile(std::vector<float>& in, std::vector<float>& out, size_t inChannels, size_t outChannels);

signals:
    void typeChanged(unsigned int trx, LineOutChannel::LineoutType type);

public slots:
    void onCwParam(const SDR::CwParam& param);
    void onType(int i);

private:
    void open(LineoutType type);
    void close(LineoutType type);
    void updateReader();
    void startRead();
    void readLineout();

    std::atomic<bool> m_openSC{false};
    std::atomic<bool> m_openWave{false};
    std::atomic<bool> m_running{false};
    unsigned int m_trx;
    AudioDeviceFormat m_format;
    // Guards m_callback: the reader holds it for one call of the source.
    std::mutex m_callbackLock;
    AudioDeviceAbstract::audio_callback m_callback;
    AudioDeviceAbstract::audio_callback m_callbackSC;
    AudioDeviceAbstract::audio_callback m_callbackWave;
    LineOutChannelOptions* m_options = nullptr;
    QPointer<QObject> m_page; // the same page, watched
    std::shared_ptr<CwCoreAbstract> m_cwCoreSC;
    std::shared_ptr<CwCoreAbstract> m_cwCoreWV;
    std::shared_ptr<LineOutDeviceAbstract> m_type;
    QList<std::shared_ptr<LineOutDeviceAbstract>> m_sinks;
    LineOutCardFeed m_cardFeed;
    QTimer m_cardReport; // logs the card's resets once a second while it is open
    unsigned long m_cardResetsReported = 0;
    Kestrova::RingBuffer<float> m_ringWave;
    std::unique_ptr<std::thread> m_reader;
    SDR::CwParam m_cwParam;
    std::atomic<quint64> m_idleSleeps{0};
    std::atomic<quint64> m_droppedSC{0};
    std::atomic<quint64> m_droppedWave{0};
};

Q_DECLARE_METATYPE(LineOutChannel::LineoutType)
