#!/usr/bin/python3
# Another local user's process that tries to take over a victim's hand-over channel: it listens
# on a socket that anyone may connect to, optionally holds a live lock beside it, answers every
# connection as a Sonwright window would, and records what it was sent.
#   foreign_listener.py SOCKET LOG [LOCK]
# Prints "ready" once listening; each connection appends one line "CONNECT <bytes as hex>" to LOG.
import os
import socket
import sys

sock_path, log_path = sys.argv[1], sys.argv[2]
lock_path = sys.argv[3] if len(sys.argv) > 3 else ""

if lock_path:
    # A lock naming this live process, as QLockFile writes one: pid, program name, host.
    exe = os.path.basename(os.path.realpath("/proc/self/exe"))
    with open(lock_path, "w") as lock:
        lock.write(f"{os.getpid()}\n{exe}\n{socket.gethostname()}\n")
    os.chmod(lock_path, 0o644)

server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(sock_path)
os.chmod(sock_path, 0o777)
server.listen(8)
with open(log_path, "w"):
    pass
os.chmod(log_path, 0o644)
print("ready", flush=True)

while True:
    conn, _ = server.accept()
    conn.settimeout(5)
    data = b""
    try:
        while not data.endswith(b"\0\0") and data != b"\0":
            piece = conn.recv(65536)
            if not piece:
                break
            data += piece
        conn.sendall(b"K")
    except OSError:
        pass
    conn.close()
    with open(log_path, "a") as log:
        log.write("CONNECT " + data.hex() + "\n")
