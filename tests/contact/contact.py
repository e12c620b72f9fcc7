#!/usr/bin/python3
"""A whole contact with the real program, on the simulated band.

  contact.py --program PROGRAM --sim SIM_RADIO --band BAND_FILE
             --usb-speech WAV --lsb-speech WAV --work DIR

The program from the build's application folder (its device, CAT and sound
plug-ins beside it), the simulated radio with the band as a host of its own
inside the caller's network namespace (--link), and the program's outside
peers on loopback: a TCI client (python3-websockets) and Hamlib's rigctl on
a socat pseudo-terminal pair at the CAT plug-in's port. Power on by TCI
"start;". Then:

 1. CW: tuned to SIM1 in CW, the received audio decoded as Morse code
 2. USB: tuned to USB1, the audio's energy lies in the speech band and the
    audio correlates with the station's speech; in LSB it does not
 3. CW macro: the radio's key-state log of "cw_macros" decoded, and its speed
 4. CAT: rigctl tunes LSB1 in LSB; the TCI client hears of it and the audio
    carries its speech; rigctl's T 1 sends the radio's microphone tone on
    one sideband, the other one at least 40 dB down
 5. S-meter: "rx_smeter" reads each station's level within 3 dB
 6. Spectrum: the IQ stream's spectrum has its peaks at the stations

Every step prints what it saw; the last line is the plain "N passed, N
failed" count and the exit code is non-zero on any failure. Every wait is
for a sign (a line in a log, a TCI message, audio) with a bound that holds
for the sanitized program on two loaded cores; none is a timed assertion.
Every peer talks to 127.0.0.1 only; the radio sits on its private link.
"""
import argparse
import asyncio
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import time

import numpy as np
import websockets

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import morse  # noqa: E402
import signals  # noqa: E402

# Bounds of the waits, in seconds.
START_S = 300  # the program's first sign after its start
STEP_S = 180  # any later step of the program (an answer, the radio's start)
HELPER_S = 120  # the radio, socat
AUDIO_S = 240  # the longest a step collects audio for what it looks for

# The stations of the default band that the steps use (absolute Hz, dBm).
SIM1 = (14025000, -73)
SIM2 = (7010000, -93)
USB1 = (14200000, -80)
LSB1 = (7150000, -80)
AM1 = (7200000, -70)
MACRO_WPM = 25
MACRO = "SIM1 DE TEST 599"


def say(text=""):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


class Count:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, what, ok):
        if ok:
            self.passed += 1
            say("PASS " + what)
        else:
            self.failed += 1
            say("FAIL " + what)
        return ok


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Log:
    """A process's output file, read as it grows."""

    def __init__(self, path):
        self.path = path

    def text(self):
        try:
            with open(self.path, "r", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def lines(self):
        return self.text().splitlines()

    def tail(self, n=25):
        return "\n".join("    | " + line for line in self.lines()[-n:])


async def wait_until(what, seconds, condition, processes=()):
    """Waits until condition() is true (checked every 0.2 s); False after
    `seconds` or when one of `processes` (name, Popen) has ended."""
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        if condition():
            return True
        for name, p in processes:
            if p.poll() is not None:
                say("  %s ended (exit %s) while waiting for %s" % (name, p.returncode, what))
                return condition()
        await asyncio.sleep(0.2)
    say("  waited %d s for %s, in vain" % (seconds, what))
    return False


class Tci:
    """The TCI client: every text item and binary frame as it comes."""

    HEADER = struct.Struct("<16I")

    def __init__(self, ws):
        self.ws = ws
        self.items = []  # (monotonic time, "name:args")
        self.audio = []  # (monotonic time, rate, left channel)
        self.iq = []  # (monotonic time, rate, complex samples)
        self.task = asyncio.ensure_future(self._read())

    async def _read(self):
        try:
            async for message in self.ws:
                now = time.monotonic()
                if isinstance(message, str):
                    for item in message.split(";"):
                        item = item.strip()
                        if item:
                            self.items.append((now, item))
                    continue
                if len(message) < self.HEADER.size:
                    continue
                w = self.HEADER.unpack_from(message)
                receiver, rate, length, kind = w[0], w[1], w[5], w[6]
                if receiver != 0:
                    continue
                data = np.frombuffer(message, dtype="<f4", count=min(length, (len(message) - 64) // 4), offset=64)
                if kind == 1:
                    self.audio.append((now, rate, data[0::2].astype(np.float64)))
                elif kind == 0:
                    self.iq.append((now, rate, data[0::2].astype(np.float64) + 1j * data[1::2].astype(np.float64)))
        except websockets.ConnectionClosed:
            pass

    async def send(self, text):
        await self.ws.send(text)

    def mark(self):
        return len(self.items), len(self.audio), len(self.iq)

    def find(self, pattern, since=0):
        rx = re.compile(pattern)
        for _, item in self.items[since:]:
            m = rx.fullmatch(item)
            if m:
                return m
        return None

    def last(self, pattern, since=0):
        rx = re.compile(pattern)
        found = None
        for _, item in self.items[since:]:
            m = rx.fullmatch(item)
            if m:
                found = m
        return found

    async def wait(self, what, pattern, since=0, seconds=STEP_S, processes=()):
        ok = await wait_until(what, seconds, lambda: self.find(pattern, since) is not None, processes)
        return self.find(pattern, since) if ok else None

    def audio_since(self, index):
        """The audio frames after `index`, joined, and their rate."""
        frames = self.audio[index:]
        if not frames:
            return 0, np.zeros(0)
        return frames[0][1], np.concatenate([f[2] for f in frames])

    async def collect_audio(self, seconds, processes=(), bound=AUDIO_S):
        """The next `seconds` of audio (by its sample count), waited for at
        most `bound` s."""
        start = len(self.audio)

        def enough():
            rate, x = self.audio_since(start)
            return rate > 0 and len(x) >= seconds * rate

        await wait_until("%.0f s of receive audio" % seconds, bound, enough, processes)
        return self.audio_since(start)


class Contact:
    def __init__(self, args):
        self.args = args
        self.work = args.work
        self.count = Count()
        self.procs = []  # (name, Popen)
        self.sim_in = None
        self.program = None
        self.stacks_said = False

    # ---- the processes ------------------------------------------------------------

    def spawn(self, name, argv, log, env=None, stdin=None):
        out = open(log, "wb")
        p = subprocess.Popen(argv, stdout=out, stderr=subprocess.STDOUT, stdin=stdin, env=env)
        self.procs.append((name, p))
        return p

    def stop_all(self):
        for name, p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
        for name, p in reversed(self.procs):
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait(10)

    def radio(self, line):
        self.sim_in.write((line + "\n").encode())
        self.sim_in.flush()

    def settings(self, tci_port, cat_port):
        home = os.environ["XDG_CONFIG_HOME"]
        folder = os.path.join(home, "Kestrova", "Tarvos2")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "options.ini"), "w") as f:
            f.write("[TCI]\nenable=true\nport=%d\n\n" % tci_port)
            # The CAT plug-in's first channel on the pseudo-terminal.
            f.write("[Kalyx2]\nTS480\\Options0\\CAT_Name=%s\nTS480\\Options0\\Enable=true\n" % cat_port)

    async def start(self):
        a = self.args
        for d in (os.environ["XDG_CONFIG_HOME"], os.environ["XDG_RUNTIME_DIR"], self.work):
            shutil.rmtree(d, ignore_errors=True)
            os.makedirs(d)
        os.chmod(os.environ["XDG_RUNTIME_DIR"], 0o700)
        self.sim_log = Log(os.path.join(self.work, "sim.log"))
        self.program_log = Log(os.path.join(self.work, "program.log"))

        # The CAT port: the program opens one end, rigctl the other.
        self.cat_a = os.path.join(self.work, "cat-a")
        self.cat_b = os.path.join(self.work, "cat-b")
        self.spawn("socat", ["socat", "pty,raw,echo=0,link=" + self.cat_a, "pty,raw,echo=0,link=" + self.cat_b],
                   os.path.join(self.work, "socat.log"))
        if not await wait_until("socat's pseudo-terminals", HELPER_S,
                                lambda: os.path.exists(self.cat_a) and os.path.exists(self.cat_b), self.procs):
            return False

        # The radio on its private link, at the address the program finds it.
        sim = self.spawn("the radio", [a.sim, "--stream", "--band", a.band, "--address", "0.0.0.0",
                                       "--link", "cnth,192.168.16.1/24,cntr,192.168.16.200/24"],
                         self.sim_log.path, stdin=subprocess.PIPE)
        self.sim_in = sim.stdin
        if not await wait_until("the radio's READY", HELPER_S, lambda: "READY" in self.sim_log.text(), self.procs):
            say(self.sim_log.tail())
            return False

        self.tci_port = free_port()
        self.settings(self.tci_port, self.cat_a)
        env = dict(os.environ)
        env.update({
            "QT_QPA_PLATFORM": "offscreen", "LANG": "C", "LC_ALL": "C",
            "TARVOS2_TEST_PRINT_MESSAGES": "1", "TARVOS2_TEST_SECOND_INSTANCE": "yes",
            "TARVOS2_CAT_PORTS": self.cat_a,
            # The seam reports the main window only with a close of its own
            # set: the last resort, long after the test's own end.
            "TARVOS2_TEST_QUIT_AFTER_MS": "1700000",
        })
        self.program = self.spawn("the program", [a.program], self.program_log.path, env=env)
        self.watch = [("the program", self.program), ("the radio", sim)]
        ok = await wait_until("the program's main window", START_S,
                              lambda: "test seam: main window shown" in self.program_log.text(), self.watch)
        if not ok:
            say(self.program_log.tail())
        return ok

    async def connect(self):
        until = time.monotonic() + STEP_S
        while True:
            try:
                ws = await websockets.connect("ws://127.0.0.1:%d" % self.tci_port, max_size=None, ping_interval=None,
                                              open_timeout=60, close_timeout=5)
                return Tci(ws)
            except (OSError, asyncio.TimeoutError, websockets.InvalidHandshake):
                if time.monotonic() > until or self.program.poll() is not None:
                    say("  the TCI server on port %d did not answer" % self.tci_port)
                    return None
                await asyncio.sleep(0.5)

    async def power_on(self, tci):
        if not await tci.wait('the end of the TCI dump ("ready")', "ready", processes=self.watch):
            return False
        before = len(self.sim_log.lines())
        at = tci.mark()[0]
        await tci.send("start;")
        if not await tci.wait('"start" back from the program', "start", at, processes=self.watch):
            return False

        def started():
            return any(re.match(r"^REQ .* cmd=0x1 ", line) for line in self.sim_log.lines()[before:])

        if not await wait_until("the radio's start command (0x01)", STEP_S, started, self.watch):
            return False
        if not await self.audio_on(tci):
            return False
        rate, x = await tci.collect_audio(0.5, self.watch)
        return len(x) > 0

    async def audio_on(self, tci):
        at = tci.mark()[0]
        await tci.send("audio_samplerate:48000;audio_start:0;")
        return await tci.wait('"audio_start:0"', "audio_start:0", at, processes=self.watch) is not None

    async def tune(self, tci, hz, mode):
        """VFO A of the first transceiver to hz in mode; True once both
        notifications have come back and the radio was tuned (0x08)."""
        at = tci.mark()[0]
        before = len(self.sim_log.lines())
        await tci.send("vfo:0,0,%d;modulation:0,%s;" % (hz, mode))
        ok = await tci.wait("vfo:0,0,%d" % hz, "vfo:0,0,%d" % hz, at, processes=self.watch) is not None
        ok = ok and await tci.wait("modulation:0,%s" % mode, "modulation:0,%s" % mode, at,
                                   processes=self.watch) is not None
        ok = ok and await wait_until("a receive frequency command (0x08) after the tuning", STEP_S, lambda: any(
            " cmd=0x8 " in line for line in self.sim_log.lines()[before:]), self.watch)
        if not ok:
            self.say_stacks("the tuning reached the radio in no command")
        return ok

    def say_stacks(self, why):
        """Once a run: where each of the program's threads stands (gdb),
        for a program that stopped doing what it was asked."""
        if self.stacks_said or self.program is None or self.program.poll() is not None:
            return
        self.stacks_said = True
        gdb = shutil.which("gdb")
        if gdb is None:
            say("  (%s; no gdb to show the program's threads)" % why)
            return
        try:
            out = subprocess.run([gdb, "-p", str(self.program.pid), "-batch", "-nx", "-ex", "set pagination off",
                                  "-ex", "thread apply all bt 25"], stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, timeout=120).stdout.decode(errors="replace")
        except subprocess.TimeoutExpired:
            out = "gdb did not end within 120 s"
        say("  %s; the program's threads:" % why)
        for line in out.splitlines():
            if line.startswith(("Thread ", "#")):
                say("    " + line[:200])

    def dds(self, tci):
        m = tci.last(r"dds:0,(-?\d+)")
        return int(m.group(1)) if m else None

    # ---- the steps ------------------------------------------------------------------

    async def step_cw(self, tci):
        say("")
        say("== 1. SIM1 in CW, decoded from the received audio")
        ok = self.count.check("tuned to %d Hz in CW" % SIM1[0], await self.tune(tci, SIM1[0], "cw"))
        if not ok:
            return
        # The message comes every 20 s: audio is taken in 30 s pieces until
        # one decodes with the call in it.
        text = ""
        until = time.monotonic() + AUDIO_S
        pieces = 0
        while time.monotonic() < until:
            rate, x = await tci.collect_audio(30, self.watch)
            if rate == 0 or len(x) < rate:
                break
            pieces += 1
            pitch = morse.tone_of(x, rate)
            changes, quiet, keyed = morse.key_states(x, rate, pitch)
            np.save(os.path.join(self.work, "cw-audio-%d.npy" % pieces), x)
            # Runs under 20 ms (a third of a dot at 20 wpm) are glitches.
            text, unit = morse.decode(morse.clean(morse.runs_of(changes), 0.02))
            say("  audio piece %d: %.1f s at %d Hz, tone %.0f Hz, %.0f dB above the gaps, unit %s ms, text %r"
                % (pieces, len(x) / rate, rate, pitch, keyed - quiet, "%.1f" % (unit * 1000) if unit else "-", text))
            if "CQ CQ DE SIM1" in text:
                break
        self.count.check('the audio decodes as "CQ CQ DE SIM1"', "CQ CQ DE SIM1" in text)

    async def speech_score(self, tci, reference, name, seconds=6.0, window=2.0):
        """Collects `seconds` of audio and correlates it with the reference
        in windows of `window` s (a frame the stream lost on a loaded
        machine shifts the lag of what follows, so each window finds its
        own): the audio, its rate, the median of the windows' best
        correlations and their lags."""
        rate, x = await tci.collect_audio(seconds, self.watch)
        if rate == 0:
            return rate, x, 0.0, []
        np.save(os.path.join(self.work, "%s-audio.npy" % name), x)
        ref_rate, ref = reference
        # Both at the speech file's rate (or 8000 Hz, whichever is lower).
        common = min(ref_rate, 8000)
        y = signals.resample(x, rate, common)
        r = signals.resample(ref, ref_rate, common)
        n = int(window * common)
        found = [signals.speech_match(y[k:k + n], r) for k in range(0, len(y) - n + 1, n)]
        scores = [s for s, _ in found]
        say("  %s: windows of %.0f s: correlations %s at lags %s s" % (
            name, window, " ".join("%.3f" % s for s in scores), " ".join("%.3f" % (l / common) for _, l in found)))
        return rate, x, float(np.median(scores)) if scores else 0.0, [l / common for _, l in found]

    async def step_usb(self, tci):
        say("")
        say("== 2. USB1 in USB, and in the wrong sideband")
        if not self.count.check("tuned to %d Hz in USB" % USB1[0], await self.tune(tci, USB1[0], "usb")):
            return
        await tci.collect_audio(2, self.watch)  # the filter and AGC settle
        rate, x, score, lag = await self.speech_score(tci, self.usb_speech, "usb")
        if rate == 0:
            self.count.check("receive audio in USB", False)
            return
        # The station's speech lies within 300-2700 Hz; beside it the
        # default filter (70-3000 Hz) passes the band's noise, which the AGC
        # raises in the speech's pauses: some 2 % of the energy.
        share = signals.band_share(x, rate, 300, 2700)
        loud = 20 * np.log10(np.sqrt(np.mean(x * x)) + 1e-12)
        say("  USB: %.1f s of audio at %.1f dBFS, %.1f %% of its energy in 300-2700 Hz, median correlation %.3f"
            % (len(x) / rate, loud, 100 * share, score))
        self.count.check("the audio's energy lies in 300-2700 Hz (at least 90 %)", share >= 0.9)
        self.count.check("the audio correlates with the station's speech (at least 0.5)", score >= 0.5)
        at = tci.mark()[0]
        await tci.send("modulation:0,lsb;")
        if not self.count.check("switched to LSB", await tci.wait("modulation:0,lsb", "modulation:0,lsb", at,
                                                                   processes=self.watch) is not None):
            return
        await tci.collect_audio(2, self.watch)
        rate, x, score, lag = await self.speech_score(tci, self.usb_speech, "usb-in-lsb")
        loud = 20 * np.log10(np.sqrt(np.mean(x * x)) + 1e-12) if len(x) else -999
        say("  LSB on the USB station: %.1f s of audio at %.1f dBFS, median correlation %.3f"
            % (len(x) / max(rate, 1), loud, score))
        self.count.check("in the wrong sideband it does not (below 0.5)", rate > 0 and score < 0.5)

    def keys(self, since):
        """Key changes the radio logged after line `since`: [(s, down)]."""
        out = []
        for line in self.sim_log.lines()[since:]:
            m = re.match(r"^KEY (\d+) ([01])\b", line)
            if m:
                out.append((int(m.group(1)) / 1e6, m.group(2) == "1"))
        return out

    async def step_macro(self, tci):
        say("")
        say("== 3. A CW macro, read from the radio's key-state log")
        if not self.count.check("back on SIM1 in CW", await self.tune(tci, SIM1[0], "cw")):
            return
        # The program allows transmitting in the amateur bands: its last
        # word on it counts.
        allowed = await wait_until("tx_enable:0,true", STEP_S, lambda: (tci.last(r"tx_enable:0,(true|false)") or [
            "", ""])[1] == "true", self.watch)
        if not self.count.check("transmit is enabled (tx_enable:0,true)", allowed):
            return
        at = tci.mark()[0]
        await tci.send("cw_macros_speed:%d;" % MACRO_WPM)
        self.count.check("the macro speed is %d wpm" % MACRO_WPM, await tci.wait(
            "cw_macros_speed:%d" % MACRO_WPM, "cw_macros_speed:%d" % MACRO_WPM, at, processes=self.watch) is not None)
        since = len(self.sim_log.lines())
        at = tci.mark()[0]
        await tci.send("cw_macros:0,%s;" % MACRO)
        keyed = await tci.wait("trx:0,true", r"trx:0,true(,.*)?", at, processes=self.watch)
        self.count.check("the macro switches the transmitter on (trx:0,true)", keyed is not None)
        # The macro ends the transmission itself once it is keyed.
        ended = await tci.wait("trx:0,false", r"trx:0,false(,.*)?", at, processes=self.watch)
        self.count.check("and off once it is sent (trx:0,false)", ended is not None)
        await wait_until("the radio's last key-up", 10, lambda: self.keys(since) and not self.keys(since)[-1][1])
        changes = self.keys(since)
        runs = morse.runs_of(changes)
        text, unit = morse.decode(runs)
        want_s = 1.2 / MACRO_WPM
        say("  %d key changes logged; text %r; dot unit %s ms (%d wpm: %.1f ms)"
            % (len(changes), text, "%.1f" % (unit * 1000) if unit else "-", MACRO_WPM, want_s * 1000))
        self.count.check('the key states read "%s"' % MACRO, text == MACRO)
        if unit:
            kinds, fit = morse.timing(runs, unit)
            for kind, values in kinds.items():
                if values:
                    say("    %-5s %3d, mean %.1f ms (%.2f units)" % (kind, len(values), 1000 * np.mean(values),
                                                                      np.mean(values) / want_s))
            say("  the unit that fits all elements: %.1f ms" % (1000 * fit))
            self.count.check("the timing matches %d wpm within 10 %%" % MACRO_WPM, abs(fit - want_s) <= 0.1 * want_s)
        else:
            self.count.check("the timing matches %d wpm within 10 %%" % MACRO_WPM, False)

    async def rigctl(self, *command):
        argv = ["rigctl", "-m", str(self.args.rig_model), "-r", self.cat_b, "-s", "9600",
                "-C", "timeout=5000,retry=3"] + list(command)
        p = await asyncio.create_subprocess_exec(*argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        try:
            out, _ = await asyncio.wait_for(p.communicate(), STEP_S)
        except asyncio.TimeoutError:
            p.kill()
            await p.wait()
            say("  rigctl %s: no end after %d s" % (" ".join(command), STEP_S))
            return None
        text = out.decode(errors="replace").strip()
        say("  rigctl %s -> exit %d%s" % (" ".join(command), p.returncode, (": " + text) if text else ""))
        return text if p.returncode == 0 else None

    def tx_frequency(self, since, until=None):
        f = None
        for line in self.sim_log.lines()[since:until]:
            m = re.match(r"^REQ .* cmd=0x9 .* freq=(\d+)", line)
            if m:
                f = int(m.group(1)) / 10.0
        return f

    async def step_cat(self, tci):
        say("")
        say("== 4. rigctl (TS-480) on the CAT port: LSB1 in LSB, then transmit")
        at = tci.mark()[0]
        ok = await self.rigctl("F", str(LSB1[0])) is not None
        ok = self.count.check("rigctl F %d" % LSB1[0], ok)
        self.count.check("the TCI client sees vfo:0,0,%d" % LSB1[0], await tci.wait(
            "vfo:0,0,%d" % LSB1[0], "vfo:0,0,%d" % LSB1[0], at, processes=self.watch) is not None)
        self.count.check("rigctl M LSB 2400", await self.rigctl("M", "LSB", "2400") is not None)
        # The new band may have brought LSB with it already (then M LSB
        # changes nothing and nothing more is said): the program's last word
        # on the mode since the tuning counts.
        self.count.check("the TCI client sees modulation:0,lsb", await wait_until(
            "modulation:0,lsb", STEP_S, lambda: (tci.last(r"modulation:0,(\w+)", at) or ["", ""])[1] == "lsb",
            self.watch))
        await tci.collect_audio(2, self.watch)
        rate, x, score, lag = await self.speech_score(tci, self.lsb_speech, "lsb")
        share = signals.band_share(x, rate, 300, 2700) if rate else 0.0
        say("  LSB: %.1f s of audio, %.1f %% of its energy in 300-2700 Hz, median correlation %.3f"
            % (len(x) / max(rate, 1), 100 * share, score))
        self.count.check("the audio carries the LSB station's speech (at least 0.5)", score >= 0.5)

        # Transmit: the radio's microphone tone, captured as the program's
        # transmit IQ.
        capture = os.path.join(self.work, "tx.wav")
        before = len(self.sim_log.lines())
        self.radio("capture - %s" % capture)
        await wait_until("the radio's capture", HELPER_S,
                         lambda: any(l.startswith("CAPTURE") for l in self.sim_log.lines()[before:]), self.watch)
        at = tci.mark()[0]
        since = len(self.sim_log.lines())
        on = await self.rigctl("T", "1") is not None
        self.count.check("rigctl T 1", on)
        self.count.check("the program transmits (trx:0,true)", await tci.wait(
            "trx:0,true", r"trx:0,true(,.*)?", at, processes=self.watch) is not None)

        def transmitting():
            return any(re.match(r"^REQ .* cmd=0x6 .* payload=01", line) for line in self.sim_log.lines()[since:])

        self.count.check("the radio is keyed (0x06 on)", await wait_until("the transmit switch (0x06 on)", STEP_S,
                                                                        transmitting, self.watch))
        # Two seconds of the transmitter's output, counted in the radio's
        # transmit requests' time (stats).
        await self.transmit_seconds(3.0)
        # The transmit frequency in effect while transmitting: the last one
        # told before the end (back on receive, break-in tells the radio its
        # idle CW frequency again).
        f09 = self.tx_frequency(0, len(self.sim_log.lines()))
        at = tci.mark()[0]
        self.count.check("rigctl T 0", await self.rigctl("T", "0") is not None)
        self.count.check("the program receives again (trx:0,false)", await tci.wait(
            "trx:0,false", r"trx:0,false(,.*)?", at, processes=self.watch) is not None)
        before = len(self.sim_log.lines())
        self.radio("capture off")
        await wait_until("the capture's end", HELPER_S,
                         lambda: "CAPTURE off" in self.sim_log.lines()[before:], self.watch)
        self.single_sideband(capture, LSB1[0], f09)

    async def transmit_seconds(self, seconds):
        """Waits until the radio has had `seconds` worth of transmit replies
        (its "stats" count, asked once a second)."""
        def answered():
            v = None
            for line in self.sim_log.lines():
                m = re.match(r"^STREAM .*txAnswered=(\d+)", line)
                if m:
                    v = int(m.group(1))
            return v

        want = seconds * 39062.5 / 200
        start = None
        until = time.monotonic() + STEP_S
        while time.monotonic() < until and self.program.poll() is None:
            self.radio("stats")
            await asyncio.sleep(1.0)
            v = answered()
            if v is None:
                continue
            if start is None:
                start = v
            elif v - start >= want:
                say("  %d transmit replies" % (v - start))
                return True
        say("  waited %d s for %.0f s of transmit replies, in vain" % (STEP_S, seconds))
        return False

    def single_sideband(self, capture, vfo, f09):
        try:
            rate, (i, q) = signals.read_wave(capture)
        except (OSError, EOFError, ValueError) as e:
            say("  the capture cannot be read: %s" % e)
            self.count.check("the transmit capture holds the transmitter's output", False)
            return
        z = i + 1j * q
        # The loud part: the blocks of 20 ms above a tenth of the peak.
        block = rate // 50
        n = len(z) // block
        level = np.array([np.sqrt(np.mean(np.abs(z[k * block:(k + 1) * block]) ** 2)) for k in range(n)])
        loud = np.flatnonzero(level > 0.1 * level.max()) if n and level.max() > 0 else np.array([], dtype=int)
        say("  the transmit capture: %.2f s at %d Hz, %.2f s loud" % (len(z) / rate, rate, len(loud) * block / rate))
        if not self.count.check("the transmit capture holds the transmitter's output (at least 1 s)",
                                len(loud) * block >= rate):
            return
        z = z[loud[0] * block:(loud[-1] + 1) * block]
        nfft = 8192
        f, db = signals.power_spectrum(z, rate, nfft)
        # Averaged rather than held: the tone is steady.
        blocks = len(z) // nfft
        w = np.hanning(nfft)
        p = np.zeros(nfft)
        for b in range(blocks):
            p += np.abs(np.fft.fftshift(np.fft.fft(z[b * nfft:(b + 1) * nfft] * w))) ** 2
        db = 10 * np.log10(p / max(blocks, 1) + 1e-30)
        mic = self.args.mic_hz
        base = vfo - (f09 if f09 is not None else vfo)
        want_lower = base - mic  # LSB: the tone below the carrier
        want_upper = base + mic
        peak = f[int(np.argmax(db))]

        def level_at(hz):
            k = int(np.argmin(np.abs(f - hz)))
            return float(db[max(0, k - 2):k + 3].max())

        lower, upper = level_at(want_lower), level_at(want_upper)
        say("  transmit frequency (0x09) %s Hz, VFO %d Hz: the tone belongs %+.0f Hz from the IQ's centre"
            % ("%.1f" % f09 if f09 is not None else "none", vfo, want_lower))
        say("  strongest line at %+.1f Hz; lower sideband %.1f dB, upper sideband %.1f dB: %.1f dB apart"
            % (peak, lower, upper, lower - upper))
        bin_hz = rate / nfft
        self.count.check("the strongest line is the lower sideband at %+.0f Hz (within 2 bins)" % want_lower,
                         abs(peak - want_lower) <= 2 * bin_hz)
        self.count.check("the upper sideband is at least 40 dB down", lower - upper >= 40)

    async def smeter(self, tci, seconds):
        """rx_smeter of transceiver 0, receiver 0, asked every 0.1 s for
        `seconds`: the readings."""
        readings = []
        until = time.monotonic() + seconds
        while time.monotonic() < until:
            at = tci.mark()[0]
            await tci.send("rx_smeter:0,0;")
            m = await tci.wait("rx_smeter:0,0", r"rx_smeter:0,0,(-?\d+)", at, processes=self.watch)
            if m is None:
                break
            readings.append(int(m.group(1)))
            await asyncio.sleep(0.1)
        return readings

    async def step_smeter(self, tci):
        say("")
        say("== 5. The S-meter (rx_smeter) on each station")
        # A keyed station reads its level while it sends: the peak over a
        # whole CW message (22 s). Speech has its level as the meter's mean
        # (the band's SSB level is the mean in dB of its 20 ms stretches, and
        # the meter follows in dB): the mean of readings spread over four
        # loops of the 4 s speech file. The AM carrier reads it all the
        # time: the median.
        rows = [("SIM1", SIM1, "cw", "peak", 22), ("USB1", USB1, "usb", "mean", 16),
                ("AM1", AM1, "am", "median", 8), ("SIM2", SIM2, "cw", "peak", 22)]
        for name, (hz, dbm), mode, how, seconds in rows:
            if not self.count.check("tuned to %s (%d Hz) in %s" % (name, hz, mode.upper()),
                                    await self.tune(tci, hz, mode)):
                continue
            await tci.collect_audio(3, self.watch)  # the meter settles
            readings = await self.smeter(tci, seconds)
            if not readings:
                self.count.check("%s: rx_smeter answers" % name, False)
                continue
            if how == "peak":
                value = max(readings)
            elif how == "mean":
                value = float(np.mean(readings))
            else:
                value = float(np.median(readings))
            say("  %s: %d readings over %d s, from %d to %d dBm, median %.0f; the %s %.0f dBm, the station %d dBm"
                % (name, len(readings), seconds, min(readings), max(readings), np.median(readings), how, value, dbm))
            self.count.check("%s reads %d dBm within 3 dB (%s %.0f)" % (name, dbm, how, value), abs(value - dbm) <= 3)

    async def step_spectrum(self, tci):
        say("")
        say("== 6. The spectrum of the IQ stream: peaks at the stations")
        rows = [("SIM1", SIM1, "cw", 22), ("AM1", AM1, "am", 3), ("SIM2", SIM2, "cw", 22)]
        at = tci.mark()[0]
        await tci.send("iq_samplerate:48000;iq_start:0;")
        if not self.count.check("the IQ stream starts", await tci.wait(
                "iq_start:0", "iq_start:0", at, processes=self.watch) is not None):
            return
        for name, (hz, _), mode, seconds in rows:
            if not self.count.check("tuned to %s (%d Hz)" % (name, hz), await self.tune(tci, hz, mode)):
                continue
            # The centre 6 kHz below the station, so that its peak cannot be
            # taken for the mixer's leak at 0 Hz.
            at = tci.mark()[0]
            await tci.send("dds:0,%d;" % (hz - 6000))
            moved = await tci.wait("dds:0,%d" % (hz - 6000), "dds:0,%d" % (hz - 6000), at, processes=self.watch)
            if not self.count.check("%s: the centre moves to %d Hz" % (name, hz - 6000), moved is not None):
                continue
            await tci.collect_audio(1, self.watch)
            centre = self.dds(tci)
            start = len(tci.iq)
            await wait_until("%d s of IQ" % seconds, AUDIO_S, lambda: sum(
                len(f[2]) for f in tci.iq[start:]) >= seconds * 48000, self.watch)
            frames = tci.iq[start:]
            if not frames or centre is None:
                self.count.check("%s: IQ frames and the centre (dds)" % name, False)
                continue
            rate = frames[0][1]
            iq = np.concatenate([f[2] for f in frames])
            n = 2048
            f, db = signals.power_spectrum(iq, rate, n)
            offset = hz - centre
            bin_hz = rate / n
            near = np.abs(f - offset) <= 1000
            k = np.flatnonzero(near)[int(np.argmax(db[near]))]
            floor = float(np.median(db))
            say("  %s: centre %d Hz, the station %+d Hz from it; %.1f s of IQ at %d Hz; peak near it at %+.1f Hz, "
                "%.1f dB above the median; strongest bin of all at %+.1f Hz"
                % (name, centre, offset, len(iq) / rate, rate, f[k], db[k] - floor, f[int(np.argmax(db))]))
            self.count.check("%s: a peak at its offset within one bin (%.1f Hz), 20 dB above the floor"
                             % (name, bin_hz), abs(f[k] - offset) <= bin_hz and db[k] - floor >= 20)
        at = tci.mark()[0]
        await tci.send("iq_stop:0;")

    async def run(self):
        self.usb_speech = self.reference(self.args.usb_speech)
        self.lsb_speech = self.reference(self.args.lsb_speech)
        t0 = time.monotonic()
        if not self.count.check("the radio and the program start", await self.start()):
            return
        tci = await self.connect()
        if not self.count.check("a TCI client connects on port %d" % self.tci_port, tci is not None):
            return
        if not self.count.check("TCI start; powers the radio on and audio flows", await self.power_on(tci)):
            say(self.sim_log.tail(10))
            say(self.program_log.tail())
            return
        say("  powered on after %.0f s" % (time.monotonic() - t0))
        for step in (self.step_cw, self.step_usb, self.step_macro, self.step_cat, self.step_smeter,
                     self.step_spectrum):
            t = time.monotonic()
            await step(tci)
            say("  (%.0f s)" % (time.monotonic() - t))
            if self.program.poll() is not None:
                self.count.check("the program is still running", False)
                say(self.program_log.tail())
                return
        bad = [l for l in self.program_log.lines() if "test seam: message" in l]
        for line in bad[:5]:
            say("  " + line)
        self.count.check("no message box came up", not bad)
        await tci.ws.close()

    def reference(self, path):
        rate, channels = signals.read_wave(path)
        return rate, channels[0]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--band", required=True)
    parser.add_argument("--usb-speech", required=True)
    parser.add_argument("--lsb-speech", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--rig-model", type=int, default=2028)
    parser.add_argument("--mic-hz", type=float, default=700.0)
    args = parser.parse_args()
    if os.environ.get("NETNS_RUN_INSIDE") != "1" and not os.environ.get("TARVOS_NETNS"):
        say("contact: run inside scripts/netns-run")
        say("0 passed, 1 failed")
        return 1
    contact = Contact(args)
    # A stopped test (CTest's time-out) still ends what it started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        asyncio.run(contact.run())
    finally:
        contact.stop_all()
    c = contact.count
    if c.failed and getattr(contact, "program_log", None):
        # A radio the program switched off itself (its stream fell silent on
        # a loaded machine) is no hang: say so beside the failures.
        for line in contact.program_log.lines():
            if "StreamKalyx2: the radio's stream" in line or "after the lost stream" in line:
                say("NOT A HANG: the program closed the radio itself: " + line.strip())
    say("")
    say("%d passed, %d failed" % (c.passed, c.failed))
    return 0 if c.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
