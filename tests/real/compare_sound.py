#!/usr/bin/env python3
"""Compares recordings of a sound server's output with the resources that
real_sound played into it: each sound whole and bit for bit, in the order
played, with only silence between them; checks that a synchronous call
returned no earlier than its sound had ended; and tells each play's latency,
from its call to its first sound sample in the recording. Where real_sound
played the same sounds in turn with a plain player (--peer; its samples
negated), that player's plays are found and timed the same way: it is the
yardstick, not what is tested, so a sound it loses is told, never a fault.
Usage: compare_sound.py WAV-DIR LABEL [--stalls=FILE] [--peer-margin=MS]
DIR... (one DIR per player process, each with events.txt, monitor.raw and
stamps.txt; FILE lists the machine's own stalls; MS fails a program whose
sounds start later than the plain player's by more than MS: the median of
the differences of the pairs, or the 95th percentile against the plain
player's)."""
import array
import bisect
import statistics
import sys
import wave
from pathlib import Path

RATE = 16000
# The server's output misses the first few milliseconds of a stream that
# starts on an idle output (2-8 ms here), so a sound's first 20 ms may be
# recorded as silence; from there on every sample, the last included, has to
# be there.
LEAD_IN = 320
SYNC_KINDS = ("stop", "intro")
# A play is looked for from a little before its call to a second after it,
# so that a sound that is not there is not taken for a later play of it.
EARLY, LATE = 0.2, 1.0
# A stall of the whole machine this long (a real-time thread that
# oversleeps) starves the servers as much as the program; a fault during one
# is told, but is not the program's.
STALL_MS = 50


def pcm(wav_dir, name, negated=False, cache={}):
    if (name, negated) not in cache:
        matches = [p for p in Path(wav_dir).iterdir() if p.stem.lower() == name.lower()]
        with wave.open(str(matches[0])) as w:
            assert (w.getnchannels(), w.getframerate(), w.getsampwidth()) == (1, RATE, 2), name
            frames = w.readframes(w.getnframes())
        if negated:  # as real_sound's plain player plays it
            samples = array.array("h", frames)
            frames = array.array("h", (min(-v, 32767) for v in samples)).tobytes()
        cache[(name, negated)] = frames
    return cache[(name, negated)]


def loud(chunk):
    """Whether a stretch of 16-bit samples holds anything but near-silence."""
    return any(abs(int.from_bytes(chunk[i:i + 2], "little", signed=True)) > 2 for i in range(0, len(chunk) - 1, 2))


def first_loud(sound):
    for i in range(0, len(sound) - 1, 2):
        if abs(int.from_bytes(sound[i:i + 2], "little", signed=True)) > 2:
            return i
    return 0


class Stamps:
    """When the byte at an offset of the recording arrived at the recorder."""

    def __init__(self, path):
        rows = [line.split() for line in path.read_text().splitlines() if line.strip()]
        self.ends = [int(r[1]) for r in rows]
        self.times = [int(r[0]) for r in rows]

    def offset(self, moment):
        """The recording's offset at a moment (even, clamped to the recording)."""
        i = bisect.bisect_left(self.times, moment)
        if i >= len(self.times):
            i = len(self.times) - 1
        at = self.ends[i] - (self.times[i] - moment) / 1e9 * RATE * 2
        return max(0, int(at) // 2 * 2)

    def moment(self, offset):
        i = bisect.bisect_right(self.ends, offset)
        if i >= len(self.ends):
            return None
        return self.times[i] - (self.ends[i] - offset) / 2 / RATE * 1e9


def find(rec, sound, cursor, limit=None):
    """Where the sound starts in the recording from cursor on, no later than
    limit (its first LEAD_IN samples may be silent), and how many of those
    are; or None."""
    head = min(LEAD_IN, len(sound) // 2 - 1) * 2
    at = rec.find(sound[head:], cursor)
    while at >= 0 and at % 2:
        at = rec.find(sound[head:], at + 1)
    while at >= 0 and (limit is None or at - head <= limit):
        kept = 0
        while kept < head and at - kept - 2 >= 0 and rec[at - kept - 2:at - kept] == sound[head - kept - 2:head - kept]:
            kept += 2
        if kept == head or not loud(rec[max(0, at - head):at - kept]):
            return at - head, (head - kept) // 2
        at = rec.find(sound[head:], at + 2)
        while at >= 0 and at % 2:
            at = rec.find(sound[head:], at + 1)
    return None


def longest_run(rec, sound, cursor):
    """How many samples of the sound from its 20 ms on are there in one piece."""
    head = min(LEAD_IN, len(sound) // 2 - 1) * 2
    lo, hi = 0, (len(sound) - head) // 2
    while lo < hi:
        mid = (lo + hi + 1) // 2
        if rec.find(sound[head:head + mid * 2], cursor) >= 0:
            lo = mid
        else:
            hi = mid - 1
    return head // 2, lo


def stalled(stalls, called, ended):
    """The machine's own stall (ms, moment) during a play, if one was long
    enough to starve any sound server."""
    for ms, at in stalls:
        if ms >= STALL_MS and called - 0.2e9 <= at <= ended + 0.5e9:
            return ms, at
    return None


class Player:
    """What the recordings tell of one player's plays."""

    def __init__(self):
        self.kinds, self.latencies, self.faults, self.excused = {}, [], [], []


def check(wav_dir, folder, players, stalls, differences):
    """Checks one player process's plays; adds to differences the program's
    latency less the plain player's for each sound the two played one after
    the other."""
    folder = Path(folder)
    rec = (folder / "monitor.raw").read_bytes()
    stamps = Stamps(folder / "stamps.txt")
    events = [line.split() for line in (folder / "events.txt").read_text().splitlines() if line.strip()]
    latency = [None] * len(events)
    cursor = 0
    after_fault = False
    for i, (who, kind, name, ok, called, ended) in enumerate(events):
        player = players.setdefault(who, Player())
        kinds, latencies, faults = player.kinds, player.latencies, player.faults
        sound = pcm(wav_dir, name, who == "peer")
        total, whole = kinds.get(kind, (0, 0))
        kinds[kind] = (total + 1, whole)
        where = f"{folder.name} play {i} ({who} {kind} {name}, called at {int(called) / 1e9:.3f} s)"
        if ok != "1":
            faults.append(f"{where}: the call failed")
        took = (int(ended) - int(called)) / 1e6
        length = len(sound) / 2 / RATE * 1000
        if kind in SYNC_KINDS and took < length:
            faults.append(f"{where}: the call returned {length - took:.1f} ms before its sound had ended")
        expected = stamps.offset(int(called))
        lo = max(cursor, expected - int(EARLY * RATE) * 2)
        found = find(rec, sound, lo, expected + int(LATE * RATE) * 2)
        if found is None:
            start, there = longest_run(rec[lo:stamps.offset(int(ended)) + RATE * 2], sound, 0)
            fault = f"{where}: not whole; of its samples {start} to {len(sound) // 2} at most {there} follow each other"
            stall = stalled(stalls, int(called), int(ended))
            if stall:
                player.excused.append(f"{fault} (the machine stalled {stall[0]:.0f} ms at {stall[1] / 1e9:.3f} s)")
            else:
                faults.append(fault)
            cursor = max(cursor, stamps.offset(int(ended)))
            after_fault = True
            continue
        at, lost = found
        if loud(rec[cursor:at]) and not after_fault:
            # Whoever plays next, a sound nobody asked for fails the stage.
            players["program"].faults.append(f"{where}: something else sounded before it")
            cursor = at + len(sound)
            continue
        after_fault = False
        kinds[kind] = (total + 1, whole + 1)
        heard = stamps.moment(at + max(first_loud(sound), lost * 2))
        if heard is not None:
            latency[i] = max(0.0, (heard - int(called)) / 1e6)
            latencies.append(latency[i])
        cursor = at + len(sound)
    if not after_fault and loud(rec[cursor:]):
        players["program"].faults.append(f"{folder.name}: something sounded after the last play (a play twice?)")
    i = 0
    while i + 1 < len(events):
        (who, _, name, *_), (other, _, other_name, *_) = events[i], events[i + 1]
        if {who, other} == {"program", "peer"} and name == other_name:
            if latency[i] is not None and latency[i + 1] is not None:
                differences.append((latency[i] - latency[i + 1]) * (1 if who == "program" else -1))
            i += 2
        else:
            i += 1


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p * (len(ordered) - 1))))]


def main(wav_dir, label, folders):
    stalls, margin = [], None
    while folders and folders[0].startswith("--"):
        option, _, value = folders.pop(0).partition("=")
        if option == "--stalls":
            for line in Path(value).read_text().splitlines():
                words = line.split()  # machine stalled MS ms at SECONDS s (core N)
                if words[:2] == ["machine", "stalled"] and len(words) >= 6:
                    stalls.append((float(words[2]), float(words[5]) * 1e9))
        elif option == "--peer-margin":
            margin = float(value)
        else:
            sys.exit(f"compare_sound.py: unknown option {option}")
    players, differences = {"program": Player()}, []
    for folder in folders:
        check(wav_dir, folder, players, stalls, differences)
    program, peer = players["program"], players.get("peer")
    for who, player in players.items():
        name = "program" if who == "program" else "plain player"
        plays = ", ".join(f"{kind} {whole}/{total}" for kind, (total, whole) in sorted(player.kinds.items()))
        print(f"{label}: {name}: plays whole: {plays}")
        if player.latencies:
            print(f"{label}: {name}: latency play to first sample over {len(player.latencies)} plays: median"
                  f" {statistics.median(player.latencies):.1f} ms, 95th percentile"
                  f" {percentile(player.latencies, 0.95):.1f} ms, max {max(player.latencies):.1f} ms")
    if differences:
        print(f"{label}: program less plain player, the same sound one after the other, over {len(differences)}"
              f" pairs: median {statistics.median(differences):.1f} ms, 95th percentile"
              f" {percentile(differences, 0.95):.1f} ms")
    faults = program.faults
    if margin is not None:
        if not (differences and peer.latencies and program.latencies):
            faults.append("no latency of the program and of the plain player to compare")
        else:
            # The median of the pairs tells a delay the program adds to its
            # sounds; the 95th percentiles, one of some of them.
            mine, theirs = percentile(program.latencies, 0.95), percentile(peer.latencies, 0.95)
            if statistics.median(differences) > margin:
                faults.append(f"latency: the program's sounds start {statistics.median(differences):.1f} ms"
                              f" later than the plain player's (median of the pairs), more than {margin:.0f} ms")
            if mine > theirs + margin:
                faults.append(f"latency 95th percentile {mine:.1f} ms is more than {margin:.0f} ms over the plain"
                              f" player's {theirs:.1f} ms")
    for player in players.values():
        for f in player.excused:
            print(f"{label}: lost while the machine itself stalled: {f}")
    if peer:
        for f in peer.faults:
            print(f"{label}: the plain player's, not a fault of the program: {f}")
    for f in faults:
        print(f"{label}: FAULT: {f}")
    return 1 if faults or not program.kinds else 0


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit("usage: compare_sound.py WAV-DIR LABEL [--stalls=FILE] [--peer-margin=MS] DIR...")
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3:]))
