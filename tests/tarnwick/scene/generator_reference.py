#!/usr/bin/env python3
"""Reference signals of the oscillator generator, modelled in numpy float32.

Usage: generator_reference.py OUTDIR [SCENARIO ...]

SCENARIO is one of sine440, sine1k, envelope, triggers (all when none is
named). Writes into OUTDIR (float32 little-endian, one value per sample, 48,000 each):
  sine440.f32      a 440 Hz SINE oscillator through the default filter
  sine1k.f32       a 1 kHz SINE oscillator, cutoff 1 kHz, Q 0.707
  adsr_level.f32   the envelope level of a TRIGGERED oscillator (note on at
                   sample 100, the trigger leaves at sample 20,000)
  adsr_out.f32     that oscillator's output
and as text:
  trigger_schedule.txt   per sample: "count mask" fed to a TRIGGERED generator
  trigger_events_on.txt  per call: "sample T" (note on) or "sample R" (note off),
  trigger_events_off.txt with RETRIGGER on and off.

The model is written from the behaviour of the generator, independently of the
C++ classes; every per-sample quantity is a float32 so the table index of the
wavetable (a truncated float phase) lands on the same entry as the C++ one.
Exits non-zero when the model's own checks fail (filter gain at the cutoff,
envelope breakpoints); prints nothing on success.
"""
import math
import os
import sys

import numpy as np

F = np.float32
RATE = F(48000.0)
N = 48000
TABLE_SIZE = 1024


# ---- wavetable -------------------------------------------------------------------

def sine_table():
    half_pi = F(1.5707963705062866)
    i = np.arange(TABLE_SIZE, dtype=np.float64)
    x = 2.0 * math.pi * i / TABLE_SIZE
    return np.cos(x - np.float64(half_pi)).astype(F)


class Table:
    def __init__(self, data, frequency):
        self.data = data
        self.amplitude = F(0.7)
        self.phase = F(0.0)
        self.frequency = F(0.0)
        self.increment = F(0.0)
        self.set_frequency(F(frequency))

    def set_frequency(self, f):
        f = F(f)
        if f != self.frequency:
            self.frequency = F(abs(f))
            self.increment = F(F(F(TABLE_SIZE) / RATE) * self.frequency)

    def read(self):
        s = self.data[int(self.phase)]
        self.phase = F(self.phase + self.increment)
        self.phase = F(np.fmod(self.phase, F(TABLE_SIZE)))
        if self.phase < 0:
            self.phase = F(self.phase + F(TABLE_SIZE))
        return F(self.amplitude * s)


# ---- modulation record, filter, output stage --------------------------------------

class Record:
    def __init__(self, base, lo, hi, octaves):
        self.base, self.min, self.max, self.octaves = F(base), F(lo), F(hi), octaves
        self.offset = F(0.0)
        self.factor = F(1.0)

    def update(self):
        if self.offset == 0:
            target = F(1.0)
        elif self.octaves:
            target = F(2.0 ** float(self.offset))
        else:
            target = F(1.0 + self.offset)
        target = self.min if target < self.min else min(target, self.max)
        self.factor = F(self.factor + F(F(target - self.factor) * F(0.001)))

    def value(self):
        return F(self.base * self.factor)


class Filter:
    def __init__(self):
        self.cutoff = F(min(F(0.49) * RATE, F(22000.0)))
        self.q = F(0.707)
        self.ic1 = F(0.0)
        self.ic2 = F(0.0)
        self.coefficients()

    def coefficients(self):
        k = F(np.tan(F(F(math.pi) * self.cutoff / RATE)))
        self.a1 = F(F(1.0) / F(F(F(F(1.0) / self.q) + k) * k + F(1.0)))
        self.a2 = F(k * self.a1)
        self.a3 = F(k * self.a2)

    def low(self, x):
        d = F(x - self.ic2)
        band = F(F(self.a1 * self.ic1) + F(self.a2 * d))
        low = F(F(self.ic2 + F(self.a2 * self.ic1)) + F(self.a3 * d))
        self.ic1 = F(F(F(2.0) * band) - self.ic1)
        self.ic2 = F(F(F(2.0) * low) - self.ic2)
        return low


# ---- envelope ----------------------------------------------------------------------

IDLE, ATTACK, DECAY, SUSTAIN, RELEASE = 0, 1, 2, 3, 4


def stage_length(distance, slope):
    if slope == 0:
        return 0
    q = float(distance) / float(slope)
    return math.ceil(q) if q > 0 else 0


class Envelope:
    def __init__(self):
        self.attack, self.decay, self.sustain, self.release = F(0.01), F(0.2), F(0.6), F(0.5)
        self.level = F(0.0)
        self.slope = F(0.0)
        self.counter = 0
        self.length = 0
        self.state = IDLE

    def start(self):
        # no fade on retrigger: the attack begins at the present level
        self.counter = 0
        self.slope = F(F(F(1.0) / RATE) / self.attack) if self.attack > 0 else F(1.0)
        self.length = stage_length(F(F(1.0) - self.level), self.slope)
        self.state = ATTACK

    def stop(self):
        if self.state in (IDLE, RELEASE):
            return
        self.slope = F(F(F(-self.level) / RATE) / self.release) if self.release > 0 else F(-self.level)
        self.counter = 0
        self.length = stage_length(F(F(0.0) - self.level), self.slope)
        self.state = RELEASE

    def process(self):
        if self.state == ATTACK:
            self.level = F(self.level + self.slope)
            self.counter += 1
            if self.level >= 1 or self.counter >= self.length:
                self.level = F(1.0)
                drop = F(F(1.0) - self.sustain)
                self.slope = F(F(F(-drop) / RATE) / self.decay) if self.decay > 0 else F(-drop)
                self.counter = 0
                self.length = stage_length(F(self.sustain - F(1.0)), self.slope)
                self.state = DECAY
                return F(1.0)
        elif self.state == DECAY:
            self.level = F(self.level + self.slope)
            self.counter += 1
            reached = self.level <= self.sustain if self.slope < 0 else self.level >= self.sustain
            if self.counter >= self.length or reached:
                self.state = SUSTAIN
                self.level = self.sustain
        elif self.state == RELEASE:
            self.level = F(self.level + self.slope)
            self.counter += 1
            if self.level <= 0 or self.counter >= self.length:
                self.level = F(0.0)
                self.state = IDLE
        return self.level


# ---- trigger bookkeeping -------------------------------------------------------------

class Bookkeeping:
    def __init__(self, retrigger):
        self.retrigger = retrigger
        self.handled_count = 0
        self.handled_mask = 0
        self.release_delay = 0
        self.delay_limit = int(F(0.005) * RATE)

    def step(self, count, mask, on_trigger, on_release):
        new_bits = mask & ~self.handled_mask & 0xFFFFFFFFFFFFFFFF
        if count > self.handled_count or new_bits != 0:
            previous = self.handled_count
            self.handled_count, self.handled_mask, self.release_delay = count, mask, 0
            if previous <= 0 or self.retrigger:
                on_trigger()
        elif count == self.handled_count:
            self.release_delay = 0
        else:
            self.release_delay += 1
            if self.release_delay >= self.delay_limit:
                self.handled_count, self.handled_mask, self.release_delay = count, mask, 0
                if count == 0:
                    on_release()


# ---- the oscillator ----------------------------------------------------------------------

class Oscillator:
    def __init__(self, frequency, triggered=False):
        self.table = Table(sine_table(), 110.0)
        self.pitch = Record(frequency, 0.25, 4.0, False)
        self.radius = Record(50.0, 0.25, 4.0, False)
        self.cutoff = Record(22000.0, 1.0 / 1024.0, 1024.0, True)
        self.q = Record(0.707, 1.0 / 64.0, 64.0, True)
        self.volume = Record(1.0, 0.0, 4.0, False)
        self.filter = Filter()
        self.gain = F(1.0)
        self.envelope = Envelope()
        self.triggered = triggered
        # a TRIGGERED oscillator as loaded from a file: no fade, the gate is shut
        self.gate = F(0.0) if triggered else F(1.0)
        self.bookkeeping = Bookkeeping(retrigger=True)
        self.trigger_count = 0
        self.trigger_mask = 0

    def render(self):
        if self.triggered:
            self.bookkeeping.step(self.trigger_count, self.trigger_mask, self.envelope.start, self.envelope.stop)
        self.radius.update()
        self.cutoff.update()
        c = self.cutoff.value()
        c = F(10.0) if c < 10 else min(c, F(F(0.49) * RATE))
        if c != self.filter.cutoff:
            self.filter.cutoff = c
            self.filter.coefficients()
        self.q.update()
        q = min(max(self.q.value(), F(0.5)), F(20.0))
        if q != self.filter.q:
            self.filter.q = q
            self.filter.coefficients()
        self.volume.update()
        self.gain = F(self.gain + F(F(self.volume.value() - self.gain) * F(0.001)))
        self.pitch.update()
        self.table.set_frequency(self.pitch.value())
        level = self.envelope.process()
        if not self.triggered:
            self.gate = min(F(1.0), F(self.gate + F(F(1.0) / F(F(0.005) * RATE))))
        elif self.gate > 0:
            fall = F(F(1.0) / F(max(F(0.005), self.envelope.release) * RATE))
            self.gate = max(F(0.0), F(self.gate - fall))
        x = F(max(level, self.gate) * self.table.read())
        return F(self.filter.low(x) * self.gain)


# ---- scenarios ---------------------------------------------------------------------------

def run(osc, n=N):
    return np.array([osc.render() for _ in range(n)], dtype=F)


def amplitude_at(signal, frequency):
    t = np.arange(len(signal), dtype=np.float64) / float(RATE)
    s = np.sin(2.0 * math.pi * frequency * t)
    c = np.cos(2.0 * math.pi * frequency * t)
    a = 2.0 * np.dot(signal.astype(np.float64), s) / len(signal)
    b = 2.0 * np.dot(signal.astype(np.float64), c) / len(signal)
    return math.hypot(a, b)


def fail(message):
    sys.stderr.write("generator_reference: " + message + "\n")
    sys.exit(1)


def sine_at_cutoff(out):
    osc = Oscillator(1000.0)
    osc.cutoff.base = F(1000.0)
    signal = run(osc)
    bare = Table(sine_table(), 1000.0)
    raw = np.array([bare.read() for _ in range(N)], dtype=F)
    # the second half: the filter has settled, and it holds whole cycles of 1 kHz
    db = 20.0 * math.log10(amplitude_at(signal[N // 2:], 1000.0) / amplitude_at(raw[N // 2:], 1000.0))
    if abs(db - (-3.01)) > 0.05:
        fail("gain at the cutoff is %.4f dB" % db)
    signal.tofile(os.path.join(out, "sine1k.f32"))


def envelope_scenario(out):
    osc = Oscillator(440.0, triggered=True)
    levels = np.zeros(N, dtype=F)
    outputs = np.zeros(N, dtype=F)
    for i in range(N):
        osc.trigger_count = 1 if 100 <= i < 20000 else 0
        osc.trigger_mask = 1 << 7 if osc.trigger_count else 0
        outputs[i] = osc.render()
        levels[i] = osc.envelope.level
    # breakpoints: the attack peaks 480 samples after the note on, the decay
    # settles at the sustain 0.2 s later, the note off comes 240 samples after
    # the trigger left and the release reaches 0 within 0.5 s
    peak = int(np.argmax(levels))
    if levels[peak] != 1.0 or peak != 100 + 479:
        fail("attack peaks at %d with %f" % (peak, levels[peak]))
    if abs(float(levels[peak + 9600 + 1]) - 0.6) > 1e-6 or levels[19000] != F(0.6):
        fail("decay does not reach the sustain in 0.2 s")
    if levels[20239] >= levels[20238] or levels[20238] != F(0.6):
        fail("release does not begin 240 samples after the trigger left")
    if levels[20239 + 24000] != 0.0 or levels[20239 + 23990] <= 0.0:
        fail("release does not end after 0.5 s")
    levels.tofile(os.path.join(out, "adsr_level.f32"))
    outputs.tofile(os.path.join(out, "adsr_out.f32"))


def trigger_scenario(out):
    rng = np.random.default_rng(20261212)
    counts = np.zeros(N, dtype=np.int64)
    masks = np.zeros(N, dtype=np.uint64)
    i = 0
    while i < N:
        # short segments make gaps below the 240-sample release delay, long ones exceed it
        length = int(rng.choice([1, 5, 100, 239, 240, 241, 600]))
        count = int(rng.integers(0, 4))
        mask = 0
        for _ in range(count):
            mask |= 1 << int(rng.choice([0, 3, 5, 63]))
        counts[i:i + length] = count
        masks[i:i + length] = mask
        i += length
    with open(os.path.join(out, "trigger_schedule.txt"), "w") as f:
        for c, m in zip(counts, masks):
            f.write("%d %d\n" % (c, m))
    for retrigger, name in ((True, "on"), (False, "off")):
        book = Bookkeeping(retrigger)
        events = []
        for s in range(N):
            book.step(int(counts[s]), int(masks[s]), lambda: events.append((s, "T")),
                      lambda: events.append((s, "R")))
        if not any(e[1] == "R" for e in events) or not any(e[1] == "T" for e in events):
            fail("the trigger schedule lacks note on or note off")
        with open(os.path.join(out, "trigger_events_%s.txt" % name), "w") as f:
            for s, kind in events:
                f.write("%d %s\n" % (s, kind))


def main():
    scenarios = {
        "sine440": lambda out: run(Oscillator(440.0)).tofile(os.path.join(out, "sine440.f32")),
        "sine1k": sine_at_cutoff,
        "envelope": envelope_scenario,
        "triggers": trigger_scenario,
    }
    if len(sys.argv) < 2 or any(name not in scenarios for name in sys.argv[2:]):
        fail("usage: generator_reference.py OUTDIR [" + " | ".join(scenarios) + " ...]")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name in sys.argv[2:] or list(scenarios):
        scenarios[name](out)


if __name__ == "__main__":
    main()
