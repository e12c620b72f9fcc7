"""Signal measures for the contact test, on numpy.

- resample(): band-limited rate conversion (windowed-sinc low-pass, then
  linear interpolation on the over-sampled signal)
- speech_match(): the normalised cross-correlation of received audio with a
  looped reference at the best lag, independent of the carrier phase the
  receiver's demodulator happens to have (the reference is taken as its
  analytic signal: a single-sideband receiver hands back the speech turned
  by an arbitrary phase, that is cos(p) s - sin(p) H{s})
- band_share(): the share of the audio's energy inside a band
- read_wave(): a PCM WAVE file as float arrays, one per channel
"""
import wave

import numpy as np


def read_wave(path):
    with wave.open(path, "rb") as w:
        rate, channels, width, frames = w.getframerate(), w.getnchannels(), w.getsampwidth(), w.getnframes()
        raw = w.readframes(frames)
    if width == 2:
        data = np.frombuffer(raw, dtype="<i2").astype(np.float64) / 32768.0
    elif width == 3:
        b = np.frombuffer(raw, dtype=np.uint8).reshape(-1, 3).astype(np.int32)
        v = b[:, 0] | (b[:, 1] << 8) | (b[:, 2] << 16)
        v = np.where(v >= 1 << 23, v - (1 << 24), v)
        data = v.astype(np.float64) / 8388608.0
    elif width == 4:
        data = np.frombuffer(raw, dtype="<i4").astype(np.float64) / 2147483648.0
    elif width == 1:
        data = (np.frombuffer(raw, dtype=np.uint8).astype(np.float64) - 128.0) / 128.0
    else:
        raise ValueError("%s: %d-byte samples" % (path, width))
    data = data[: len(data) - len(data) % channels].reshape(-1, channels)
    return rate, [data[:, c] for c in range(channels)]


def lowpass(x, rate, cutoff, taps=255):
    n = np.arange(taps) - (taps - 1) / 2.0
    h = 2.0 * cutoff / rate * np.sinc(2.0 * cutoff / rate * n) * np.blackman(taps)
    h /= h.sum()
    return np.convolve(x, h, mode="same")


def resample(x, rate, to):
    """x at rate Hz as a signal at `to` Hz."""
    if rate == to:
        return np.asarray(x, dtype=np.float64)
    x = np.asarray(x, dtype=np.float64)
    if to < rate:
        x = lowpass(x, rate, 0.45 * to)
    t_out = np.arange(int(len(x) * to / rate)) / to
    return np.interp(t_out, np.arange(len(x)) / rate, x)


def analytic(x):
    n = len(x)
    spectrum = np.fft.fft(x)
    h = np.zeros(n)
    h[0] = 1.0
    if n % 2 == 0:
        h[n // 2] = 1.0
        h[1 : n // 2] = 2.0
    else:
        h[1 : (n + 1) // 2] = 2.0
    return np.fft.ifft(spectrum * h)


def speech_match(received, reference):
    """(best normalised correlation 0..1, its lag in samples) of `received`
    against the looped `reference`, both at one rate, over every lag of the
    loop."""
    x = np.asarray(received, dtype=np.float64)
    x = x - x.mean()
    r = np.asarray(reference, dtype=np.float64)
    r = r - r.mean()
    loop = len(r)
    # The reference looped over the received length plus one loop, so that
    # every lag of the loop has a whole window under it.
    reps = int(np.ceil((len(x) + loop) / loop)) + 1
    ref = analytic(np.tile(r, reps))
    m = len(x)
    size = 1
    while size < len(ref) + m:
        size *= 2
    # c[k] = sum_i x[i] conj(ref[k + i]) for every lag k of the loop
    fx = np.fft.fft(x, size)
    fr = np.fft.fft(ref, size)
    c = np.fft.ifft(np.conj(fx) * fr)[:loop]
    # The energy of the real part of the reference under each window
    # (|analytic|^2 is twice the real signal's energy on average: half of it
    # is the real part, half the Hilbert transform).
    e = np.abs(ref) ** 2 / 2.0
    ce = np.concatenate(([0.0], np.cumsum(e)))
    window = ce[m : m + loop] - ce[0:loop]
    norm = np.sqrt(np.sum(x * x) * window)
    score = np.abs(c) / np.maximum(norm, 1e-30)
    lag = int(np.argmax(score))
    return float(score[lag]), lag


def band_share(x, rate, low, high):
    """The share of x's energy between low and high Hz (DC taken out)."""
    x = np.asarray(x, dtype=np.float64)
    x = x - x.mean()
    spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x)))) ** 2
    f = np.fft.rfftfreq(len(x), 1.0 / rate)
    total = spectrum[1:].sum()
    inside = spectrum[(f >= low) & (f <= high)].sum()
    return float(inside / total) if total > 0 else 0.0


def power_spectrum(iq, rate, n):
    """Max-hold power spectrum (dB) of complex blocks of n samples, bins
    -n/2 .. n/2-1 in order, with the frequency of each."""
    blocks = len(iq) // n
    w = np.hanning(n)
    hold = None
    for b in range(blocks):
        s = np.abs(np.fft.fftshift(np.fft.fft(iq[b * n : (b + 1) * n] * w))) ** 2
        hold = s if hold is None else np.maximum(hold, s)
    f = (np.arange(n) - n // 2) * rate / n
    return f, 10.0 * np.log10(hold + 1e-30)
