#!/usr/bin/env python3
"""Runs a recorder that writes raw samples to its standard output and keeps
them in DIR/monitor.raw, noting in DIR/stamps.txt when each piece arrived
(monotonic clock, ns) and how many bytes had arrived with it, so that a
sample's moment can be told. Stops the recorder on SIGTERM or SIGINT.
Usage: record_stamped.py DIR RECORDER [ARG...]"""
import os
import signal
import subprocess
import sys
import time


def main(out, command):
    child = subprocess.Popen(command, stdout=subprocess.PIPE, bufsize=0)
    signal.signal(signal.SIGTERM, lambda *_: child.terminate())
    signal.signal(signal.SIGINT, lambda *_: child.terminate())
    total = 0
    with open(os.path.join(out, "monitor.raw"), "wb") as raw, open(os.path.join(out, "stamps.txt"), "w") as stamps:
        while True:
            try:
                piece = os.read(child.stdout.fileno(), 65536)
            except InterruptedError:
                continue
            if not piece:
                break
            now = time.monotonic_ns()
            raw.write(piece)
            total += len(piece)
            stamps.write(f"{now} {total}\n")
            raw.flush()
    child.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]))
