#!/usr/bin/env python3
"""flood_program.py PROGRAM

The real program (offscreen) with a DX cluster in its settings that floods
it, one run per row: the cluster asks for the callsign and then sends spot
lines as fast as its socket goes, or sends option requests as fast as it can
and never reads. For FLOOD_S seconds, and on until FLOOD_BYTES were sent
(FLOOD_MAX_S at the most), the program's resident memory must not
grow by more than GROWTH_MB, its window's once-a-second frame line
(TARVOS2_TEST_PRINT_FRAMES) must not stop for more than STOP_S, and the
program must go on answering and end cleanly on its quit. Each step prints
what it saw; the last line is the "N passed, N failed" count.
"""
import os
import select
import socket
import subprocess
import sys
import threading
import time

program = sys.argv[1]
FLOOD_S = 10.0
# A flood is at least this much: a program that reads slowly (sanitized, on
# a loaded machine) is flooded for longer, up to FLOOD_MAX_S.
FLOOD_BYTES = 10_000_000
FLOOD_MAX_S = 60.0
GROWTH_MB = 150.0
STOP_S = 5.0
# Bounds that hold for the sanitized program on two loaded cores.
START_S = 240.0
STEP_S = 120.0

passed = failed = 0


def check(what, ok, seen=""):
    global passed, failed
    if ok:
        passed += 1
    else:
        failed += 1
    print("%s: %s%s" % ("PASS" if ok else "FAIL", what, (" (%s)" % seen) if seen else ""), flush=True)
    return ok


def spot_lines(first, count):
    return "".join("DX de K9ZZ: 14025.0 W%dX%d CW 599 1200Z\r\n" % (i % 10, i % 100000)
                   for i in range(first, first + count)).encode()


def option_requests():
    return b"".join(bytes([255, 253 if k % 2 == 0 else 251, 1 + (k // 2) % 40]) for k in range(4000))


def resident_mb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024.0
    except OSError:
        pass
    return 0.0


def run(row):
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(4)
    port = server.getsockname()[1]
    folder = os.path.join(os.environ["XDG_CONFIG_HOME"], "Kestrova", "Tarvos2")
    os.makedirs(folder, exist_ok=True)
    for stale in ("options.ini.back", "options.ini.back.md5"):
        if os.path.exists(os.path.join(folder, stale)):
            os.remove(os.path.join(folder, stale))
    with open(os.path.join(folder, "options.ini"), "w") as f:
        f.write("[Spots%%20settings]\nenable=true\nlifetime=1\nmax_spots=50\ncallsign=K1ABC\nservers=1\n"
                "server0=127.0.0.1:%d\nserver_color0=#ff00ff\n" % port)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", TARVOS2_TEST_PRINT_FRAMES="1",
               TARVOS2_TEST_SECOND_INSTANCE="yes", TARVOS2_TEST_QUIT_ON_EOF="1",
               TARVOS2_TEST_QUIT_AFTER_MS="1200000")
    proc = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            env=env)
    frames, lines = [], []

    def reader():
        for raw in proc.stdout:
            text = raw.decode(errors="replace").rstrip()
            lines.append(text)
            if "frames composed" in text:
                frames.append(time.monotonic())

    threading.Thread(target=reader, daemon=True).start()
    try:
        ready = select.select([server], [], [], START_S)[0]
        if not check("%s: the program connects to the cluster in its settings" % row, ready):
            return
        conn, _ = server.accept()
        deadline = time.monotonic() + STEP_S
        while len(frames) < 2 and time.monotonic() < deadline:
            time.sleep(0.1)
        if not check("%s: the window prints its frame lines" % row, len(frames) >= 2, "%d" % len(frames)):
            return
        if row == "spot lines":
            conn.sendall(b"Please enter your call: ")
            conn.settimeout(STEP_S)
            got = conn.recv(100)
            check("%s: the program logs in with the callsign" % row, got == b"K1ABC\n", repr(got))
        time.sleep(1.0)
        conn.setblocking(False)
        start_mb = resident_mb(proc.pid)
        peak_mb = start_mb
        t0 = time.monotonic()
        sent, n = 0, 0
        data = b""
        while ((time.monotonic() - t0 < FLOOD_S or sent < FLOOD_BYTES)
               and time.monotonic() - t0 < FLOOD_MAX_S):
            if not data:
                data = spot_lines(n * 1000, 1000) if row == "spot lines" else option_requests()
                n += 1
            try:
                k = conn.send(data)
                sent += k
                data = data[k:]
            except BlockingIOError:
                select.select([], [conn], [], 0.02)
            except OSError:
                break
            if n % 20 == 0:
                peak_mb = max(peak_mb, resident_mb(proc.pid))
        t1 = time.monotonic()
        time.sleep(2.0)
        peak_mb = max(peak_mb, resident_mb(proc.pid))
        end = t1 + 2.0
        marks = [t for t in frames if t <= end]
        stops = [b - a for a, b in zip(marks, marks[1:]) if b > t0]
        stops.append(end - max(marks[-1], t0))
        print("  %s: %.0f MB sent in %.0f s; memory %.0f -> %.0f MB at the most" %
              (row, sent / 1e6, t1 - t0, start_mb, peak_mb), flush=True)
        check("%s: the server flooded" % row, sent >= FLOOD_BYTES, "%d bytes" % sent)
        check("%s: the program's memory grows by less than %.0f MB" % (row, GROWTH_MB),
              peak_mb - start_mb < GROWTH_MB, "%.0f MB" % (peak_mb - start_mb))
        check("%s: the window stops for less than %.0f s" % (row, STOP_S), max(stops) < STOP_S,
              "%.1f s" % max(stops))
        if row == "spot lines":
            told = [l for l in lines if "sends more than" in l and "127.0.0.1:%d" % port in l]
            check("%s: the flood is told once in the log, naming the server" % row, len(told) == 1,
                  "%d lines" % len(told))
        conn.close()
    finally:
        try:
            proc.stdin.close()
            proc.wait(STEP_S)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        # Under the sanitizers the leak check at the exit sometimes fails
        # itself (its tracer crashes while it stops the threads), at
        # 92b90e2 as well and without a flood: no report of the program's,
        # said and not counted. A leak report or any other end fails.
        tracer = any("Tracer caught signal" in l for l in lines) and \
            any("LeakSanitizer has encountered a fatal error" in l for l in lines) and \
            not any("ERROR: LeakSanitizer: detected memory leaks" in l for l in lines)
        if proc.returncode != 0 and tracer:
            print("  %s: the leak check's tracer crashed at the exit (not counted)" % row, flush=True)
        elif not check("%s: the program ends cleanly on its quit" % row, proc.returncode == 0,
                       "exit %s" % proc.returncode):
            print("  the program's last lines:\n    " + "\n    ".join(lines[-60:]), flush=True)
        server.close()


for row in ("spot lines", "option requests, never read"):
    run(row)
print("%d passed, %d failed" % (passed, failed))
sys.exit(1 if failed else 0)
