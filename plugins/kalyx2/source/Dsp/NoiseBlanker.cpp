/*
 * Blanks impulses by comparing each sample's power with a running mean. process and processPair
 * cut blocks into pieces of at most powerLength and hand them to passes, which holds the
 * arithmetic for one blanker or two. passes loads each blanker's state into locals, runs NB1 and
 * then NB2 over the piece, and stores the state back for the next piece.
 */
#include "NoiseBlanker.h"

#include "Vector.h"

#include <algorithm>
#include <iterator>

namespace {
constexpr int blankLength = 7;
constexpr int mask = NoiseBlanker::delayLength - 1;
} // namespace

NoiseBlanker::NoiseBlanker() : m_power(powerLength) {}

bool NoiseBlanker::init(bool nb1, bool nb2, double thresholdNb1, double thresholdNb2)
{
    m_nb1 = nb1;
    m_nb2 = nb2;
    setThresholdNb1(thresholdNb1);
    setThresholdNb2(thresholdNb2);
    m_meanPower = 1.0;
    m_blankCount = 0;
    m_smoothed = {0.0, 0.0};
    m_readIndex = 2;
    m_writeIndex = 0;
    clear();
    return true;
}

void NoiseBlanker::setThresholdNb1(double x)
{
    // Squared so that it compares directly with powers, with no square root per sample: 1.5 is
    // kept as 2.25.
    m_thresholdNb1 = x * x;
}

void NoiseBlanker::setThresholdNb2(double x)
{
    m_thresholdNb2 = x * x;
}

void NoiseBlanker::clear()
{
    std::fill(std::begin(m_delayLine), std::end(m_delayLine), COMPLEX{0.0, 0.0});
}

bool NoiseBlanker::process(COMPLEX* samples, int count)
{
    if (samples == nullptr || count < 1)
        return false;
    if (!m_nb1 && !m_nb2)
        return true;
    NoiseBlanker* self[1] = {this};
    while (count > 0) {
        const int n = std::min(count, powerLength);
        COMPLEX* block[1] = {samples};
        passes<1>(self, block, n);
        samples += n;
        count -= n;
    }
    return true;
}

void NoiseBlanker::processPair(NoiseBlanker& a, COMPLEX* samplesA, NoiseBlanker& b, COMPLEX* samplesB, int count)
{
    // passes reads the switches of the first blanker only, so both must agree. One object passed
    // twice would have its state loaded twice and one result overwritten, so it runs in sequence
    // instead.
    if (&a == &b || a.m_nb1 != b.m_nb1 || a.m_nb2 != b.m_nb2 || samplesA == nullptr || samplesB == nullptr
        || count < 1 || (!a.m_nb1 && !a.m_nb2)) {
        a.process(samplesA, count);
        b.process(samplesB, count);
        return;
    }
    NoiseBlanker* pair[2] = {&a, &b};
    for (int at = 0; at < count; at += powerLength) {
        COMPLEX* block[2] = {samplesA + at, samplesB + at};
        passes<2>(pair, block, std::min(count - at, powerLength));
    }
}

// One pass of each of `ways` blankers (the same methods on) over its block,
// the blankers' steps in turn sample by sample: each one's arithmetic is that
// of a blanker alone, but the running means and smoothed samples of the
// others need not wait for it.
template <int ways>
void NoiseBlanker::passes(NoiseBlanker* const* blankers, COMPLEX* const* blocks, int count)
{
    const double* power[ways];
    double mean[ways];
    for (int w = 0; w < ways; ++w) {
        // Taken before either method writes to the block, since both work in place and test these
        // input powers. m_power holds powerLength values, which bounds count.
        sigproc::powerSpectrum(blocks[w], blankers[w]->m_power.data(), count);
        power[w] = blankers[w]->m_power.data();
        mean[w] = blankers[w]->m_meanPower;
    }

    if (blankers[0]->m_nb1) {
        int read[ways], write[ways], blank[ways];
        double threshold[ways];
        for (int w = 0; w < ways; ++w) {
            read[w] = blankers[w]->m_readIndex;
            write[w] = blankers[w]->m_writeIndex;
            blank[w] = blankers[w]->m_blankCount;
            threshold[w] = blankers[w]->m_thresholdNb1;
        }
        for (int i = 0; i < count; ++i)
            for (int w = 0; w < ways; ++w) {
                COMPLEX* samples = blocks[w];
                COMPLEX* line = blankers[w]->m_delayLine;
                // Stored before samples[i] is overwritten below. The indices step downwards with
                // read 2 ahead of write: step 0 writes slot 0, step 2 reads slot 0, hence the
                // delay of 2.
                line[write[w]] = samples[i];
                // The mean takes in the sample before the test, so an impulse raises its own bar
                // slightly: with mean 1 and threshold 400 the power must exceed 666, not 400.
                mean[w] = 0.999 * mean[w] + 0.001 * power[w][i];
                if (blank[w] == 0 && power[w][i] > threshold[w] * mean[w])
                    blank[w] = blankLength;
                if (blank[w] > 0) {
                    samples[i] = {0.0, 0.0};
                    --blank[w];
                } else {
                    samples[i] = line[read[w]];
                }
                // The mask wraps because delayLength is a power of two: (0 - 1) & 7 is 7.
                read[w] = (read[w] - 1) & mask;
                write[w] = (write[w] - 1) & mask;
            }
        for (int w = 0; w < ways; ++w) {
            blankers[w]->m_readIndex = read[w];
            blankers[w]->m_writeIndex = write[w];
            blankers[w]->m_blankCount = blank[w];
        }
    }

    if (blankers[0]->m_nb2) {
        COMPLEX smoothed[ways];
        double threshold[ways];
        for (int w = 0; w < ways; ++w) {
            smoothed[w] = blankers[w]->m_smoothed;
            threshold[w] = blankers[w]->m_thresholdNb2;
        }
        for (int i = 0; i < count; ++i)
            for (int w = 0; w < ways; ++w) {
                COMPLEX* samples = blocks[w];
                smoothed[w].re = 0.25 * samples[i].re + 0.75 * smoothed[w].re;
                smoothed[w].im = 0.25 * samples[i].im + 0.75 * smoothed[w].im;
                // With both methods on, the mean continues from where NB1 left it and moves
                // through the same powers a second time.
                mean[w] = 0.999 * mean[w] + 0.001 * power[w][i];
                if (power[w][i] > threshold[w] * mean[w])
                    samples[i] = smoothed[w];
            }
        for (int w = 0; w < ways; ++w)
            blankers[w]->m_smoothed = smoothed[w];
    }
    for (int w = 0; w < ways; ++w)
        blankers[w]->m_meanPower = mean[w];
}
