// The transmit panel's profile combo boxes, buttons and menu, and the
// equalizer page as a record.

#include "Transmitter.h"

#include <cmath>

EqualizerProfileItem Transmitter::current() const
{
    QVector<double> gains(10, 0.0), frequencies(10, 0.0), qualities(10, 0.0);
    for (uint b = 0; b < 10; ++b) {
        gains[int(b)] = bandGainSlider(b)->value();
        frequencies[int(b)] = std::floor(std::pow(10.0, bandFreqDial(b)->value() * 0.001) + 0.5);
        if (QDial* dial = bandQualityDial(b))
            qualities[int(b)] = dial->value() * 0.01;
    }
    return EqualizerProfileItem(cbEqProfile->currentText(), chbEqEnable->isChecked(), slParametricEqGain->value(),
                                gains, frequencies, qualities);
}

void Transmitter::onProcProfileSelect(QString name)
{
    selectProcProfile(name);
}

// Selecting, storing, removing, exporting and importing profiles, and the
// per-microphone records, are not wired to the stores yet: these slots are
// connected and do nothing.
void Transmitter::onEqualizerProfile(int) {}
void Transmitter::onEqualizerProfile2(int) {}
void Transmitter::onEqualizerDelete() {}
void Transmitter::onEqualizerReplace() {}
void Transmitter::onTxProcProfile(int) {}
void Transmitter::onTxProcProfile2(int) {}
void Transmitter::onTxProcDelete() {}
void Transmitter::onTxProcReplace() {}
void Transmitter::onWriteProfileToFile() {}
void Transmitter::onReadProfileFromFile() {}
void Transmitter::onProcProfileAdd(QString) {}
void Transmitter::onProcProfileRemove(QString) {}
void Transmitter::onProcProfileUpdate(QString) {}
void Transmitter::onUpdateMicProfile() {}
