"""Morse code for the contact test: from key states to text, and from a
received tone to key states.

Key states come either as (time s, down) changes, as the simulated radio logs
what the program keys, or from the envelope of the receive audio at the
tone's pitch (a complex mixer, a 5 ms mean, a threshold at half the keyed
amplitude, with hysteresis). The decoder estimates the
dot unit from the marks themselves (unless told it), so it reads any speed.
"""
import numpy as np

CODE = {
    ".-": "A", "-...": "B", "-.-.": "C", "-..": "D", ".": "E", "..-.": "F", "--.": "G", "....": "H",
    "..": "I", ".---": "J", "-.-": "K", ".-..": "L", "--": "M", "-.": "N", "---": "O", ".--.": "P",
    "--.-": "Q", ".-.": "R", "...": "S", "-": "T", "..-": "U", "...-": "V", ".--": "W", "-..-": "X",
    "-.--": "Y", "--..": "Z", "-----": "0", ".----": "1", "..---": "2", "...--": "3", "....-": "4",
    ".....": "5", "-....": "6", "--...": "7", "---..": "8", "----.": "9", ".-.-.-": ".", "--..--": ",",
    "..--..": "?", "-..-.": "/", "-...-": "=", ".-.-.": "+",
}


def runs_of(changes):
    """[(time, down)] key changes -> [(down, seconds)] runs between them
    (repeated states are merged; the run after the last change is open and
    left out)."""
    out = []
    state = None
    since = None
    for t, down in changes:
        if state is None:
            state, since = down, t
            continue
        if down == state:
            continue
        out.append((state, t - since))
        state, since = down, t
    return out


def clean(runs, shortest):
    """The runs with every run shorter than `shortest` s merged into its
    neighbours (a click in a gap, a drop-out inside a mark), so that the
    decoder sees the keying, not the glitches."""
    out = list(runs)
    while True:
        k = next((i for i, (_, d) in enumerate(out) if d < shortest), None)
        if k is None:
            return out
        if 0 < k < len(out) - 1:
            out[k - 1:k + 2] = [(out[k - 1][0], out[k - 1][1] + out[k][1] + out[k + 1][1])]
        elif k == 0:
            out = out[1:]
        else:
            out = out[:-1]


def unit_of(runs):
    """The dot unit in seconds that best explains the marks as dots of one
    unit and dashes of three (least squares in the logarithm, each mark
    counted against the nearer of the two, a mark far from both counting
    no more than a fixed amount, so that noise between messages does not
    move it), or None without marks."""
    marks = np.array([d for down, d in runs if down and d > 0])
    if len(marks) == 0:
        return None
    logs = np.log(marks)
    best, unit = None, None
    for u in np.exp(np.linspace(np.log(0.01), np.log(0.4), 400)):
        err = np.minimum((logs - np.log(u)) ** 2, (logs - np.log(3 * u)) ** 2)
        cost = np.minimum(err, 0.3 ** 2).sum()
        if best is None or cost < best:
            best, unit = cost, u
    return float(unit)


def decode(runs, unit=None):
    """Text of [(down, seconds)] runs: a mark under 2 units is a dot, else a
    dash; a gap under 2 units joins elements, under 5 ends a character, more
    ends a word. Returns (text, unit)."""
    unit = unit or unit_of(runs)
    if not unit:
        return "", None
    text = []
    symbol = ""
    for down, d in runs:
        if down:
            symbol += "." if d < 2.0 * unit else "-"
            continue
        if d < 2.0 * unit:
            continue
        if symbol:
            text.append(CODE.get(symbol, "#"))
            symbol = ""
        if d >= 5.0 * unit and text and text[-1] != " ":
            text.append(" ")
    if symbol:
        text.append(CODE.get(symbol, "#"))
    return "".join(text).strip(), unit


def timing(runs, unit):
    """Element lengths in units of `unit`, by kind: dots, dashes, the gaps
    inside characters, between characters and between words; and the unit
    that fits all of them best (total time over total units)."""
    kinds = {"dot": [], "dash": [], "gap": [], "char": [], "word": []}
    total_s = total_u = 0.0
    for down, d in runs:
        u = d / unit
        if down:
            kind, n = ("dot", 1) if u < 2 else ("dash", 3)
        else:
            kind, n = ("gap", 1) if u < 2 else ("char", 3) if u < 5 else ("word", 7)
        if kind == "word":
            continue  # the gap before a repetition may be anything
        kinds[kind].append(d)
        total_s += d
        total_u += n
    fit = total_s / total_u if total_u else None
    return kinds, fit


def tone_of(x, rate, low=300.0, high=1500.0):
    """The frequency of the strongest tone between low and high Hz."""
    n = len(x)
    spectrum = np.abs(np.fft.rfft(x * np.hanning(n)))
    f = np.fft.rfftfreq(n, 1.0 / rate)
    band = (f >= low) & (f <= high)
    return float(f[band][np.argmax(spectrum[band])])


def key_states(x, rate, pitch):
    """Key changes [(time s, down)] of audio x carrying a keyed tone at pitch
    Hz, at 1 ms resolution, and the quiet and keyed levels in dB (the
    threshold: 6 dB below the keyed level, with 1.5 dB of hysteresis)."""
    t = np.arange(len(x)) / rate
    z = x * np.exp(-2j * np.pi * pitch * t)
    n = max(1, int(rate * 0.005))
    kernel = np.ones(n) / n
    env = np.abs(np.convolve(z, kernel, mode="same"))
    step = max(1, int(rate / 1000))
    env = env[::step]
    db = 20.0 * np.log10(env + 1e-12)
    quiet, keyed = np.percentile(db, 10), np.percentile(db, 95)
    # Half the keyed amplitude, where the edges' midpoints lie: the marks
    # keep their length through the receive filter, and the noise that the
    # receiver's gain control brings up in the gaps stays below it.
    mid = keyed - 6.0
    hyst = 1.5
    changes = []
    down = False
    for i, v in enumerate(db):
        if not down and v > mid + hyst:
            down = True
            changes.append((i * step / rate, True))
        elif down and v < mid - hyst:
            down = False
            changes.append((i * step / rate, False))
    return changes, quiet, keyed
