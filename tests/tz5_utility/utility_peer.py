#!/usr/bin/env python3
"""A stand-in for the TZ5 utility program: an AF_UNIX stream server on the
socket file that Qt's local socket uses for a server name (the temporary
folder of TMPDIR, then the name). It serves one client at a time and is
scripted by the test through its standard input, one command a line:

    send TEXT     write TEXT (ASCII) to the connected client
    quit          close everything and end

and reports on its standard output, one line each, flushed at once:

    listening            the socket file exists and accepts connections
    connected            a client has connected
    recv TEXT            bytes read from the client (as they came)
    closed               the client has gone
"""
import os
import select
import socket
import sys


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def main():
    name = sys.argv[1] if len(sys.argv) > 1 else "TZ5Utility"
    path = os.path.join(os.environ.get("TMPDIR", "/tmp"), name)
    if os.path.exists(path):
        os.unlink(path)
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.listen(4)
    say("listening")
    client = None
    stdin = sys.stdin.buffer
    pending = b""
    try:
        while True:
            sources = [server, stdin] + ([client] if client else [])
            readable, _, _ = select.select(sources, [], [])
            if server in readable:
                conn, _ = server.accept()
                if client:
                    conn.close()
                else:
                    client = conn
                    say("connected")
            if client and client in readable:
                data = client.recv(4096)
                if data:
                    say("recv " + data.decode("ascii", "replace"))
                else:
                    client.close()
                    client = None
                    say("closed")
            if stdin in readable:
                chunk = os.read(stdin.fileno(), 4096)
                if not chunk:
                    return
                pending += chunk
                while b"\n" in pending:
                    line, pending = pending.split(b"\n", 1)
                    command, _, text = line.decode("ascii").partition(" ")
                    if command == "quit":
                        return
                    if command == "send" and client:
                        client.sendall(text.encode("ascii"))
    finally:
        if client:
            client.close()
        server.close()
        if os.path.exists(path):
            os.unlink(path)


if __name__ == "__main__":
    main()
