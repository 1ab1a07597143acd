#!/usr/bin/env python3
"""Reference output of the master reverb, modelled in numpy float32.

Usage: reverb_reference.py OUTDIR [SCENARIO ...]

SCENARIO is one of impulse, controls (all when none is named). Writes into
OUTDIR (float32 little-endian, interleaved left, right per sample):
  impulse.f32          8,192 output frames for a unit impulse on the left
                       input at sample 0, default controls
  controls_in.f32      12,000 input frames of seeded noise in -1..1
  controls_out.f32     the output for that input while the targets change:
                       defaults until sample 2,000, then wet 1, room 1,
                       damp 0, from sample 6,000 wet 0.1, room 0, damp 1
                       (a target change takes effect at that sample's step)

Freeverb's comb and allpass network, with these differences: the mix is
plain wet and 1 - wet, each delay line is read after it is written and the
read feeds the next sample's filter, and the three controls slew linearly.
The eight combs of both channels run as one float32 vector; the allpass
chains run per channel. Exits non-zero when the model's own checks fail
(first wet samples, the comb's echo, the glide length); prints nothing on
success.
"""
import os
import sys

import numpy as np

F = np.float32

COMB_LEFT = [1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617]
ALLPASS_LEFT = [556, 441, 341, 225]
ALLPASS_RINGS = [1024, 512, 512, 256]
STEREO_SPREAD = 23
COMB_RING = 2048


class Control:
    def __init__(self, value):
        self.current = F(value)
        self.step = F(0.01)
        self.target = F(value)

    def glide(self):
        if self.target > self.current:
            self.current = min(F(self.current + self.step), self.target)
        elif self.target < self.current:
            self.current = max(F(self.current - self.step), self.target)


class Reverb:
    def __init__(self):
        self.damp = Control(0.5)
        self.room = Control(0.5)
        self.wet = Control(0.3333)
        self.n = 0
        lengths = COMB_LEFT + [c + STEREO_SPREAD for c in COMB_LEFT]
        self.comb_delay = np.array(lengths, dtype=np.int64)
        self.comb_rows = np.arange(16)
        self.comb = np.zeros((16, COMB_RING), dtype=F)
        self.comb_read = np.zeros(16, dtype=F)
        self.comb_filter = np.zeros(16, dtype=F)
        # per channel, per allpass: (delay, ring)
        self.allpass = [
            [(ALLPASS_LEFT[k] + STEREO_SPREAD * ch, np.zeros(ALLPASS_RINGS[k], dtype=F)) for k in range(4)]
            for ch in range(2)
        ]
        self.allpass_read = np.zeros((2, 4), dtype=F)

    def step(self, left, right):
        left, right = F(left), F(right)
        for c in (self.damp, self.room, self.wet):
            c.glide()
        damping = F(self.damp.current * F(0.4))
        feedback = F(F(self.room.current * F(0.28)) + F(0.7))
        wet = self.wet.current
        dry = F(F(1.0) - wet)
        feed = F(F(left + right) * F(0.015))

        # every comb filters last sample's read, writes, then reads N back
        self.comb_filter = (self.comb_read * F(F(1.0) - damping) + self.comb_filter * damping).astype(F)
        self.comb[:, self.n % COMB_RING] = (feed + self.comb_filter * feedback).astype(F)
        self.comb_read = self.comb[self.comb_rows, (self.n - self.comb_delay) % COMB_RING]

        result = []
        for ch in range(2):
            x = F(0.0)
            for v in self.comb_read[8 * ch:8 * ch + 8]:  # summed in comb order
                x = F(x + v)
            for k, (delay, ring) in enumerate(self.allpass[ch]):
                before = self.allpass_read[ch, k]
                ring[self.n % len(ring)] = F(x + F(before * F(0.5)))
                self.allpass_read[ch, k] = ring[(self.n - delay) % len(ring)]
                x = F(before - x)
            result.append(x)
        self.n += 1
        return F(F(result[0] * wet) + F(left * dry)), F(F(result[1] * wet) + F(right * dry))


def run(reverb, frames, schedule=None):
    out = np.zeros((len(frames), 2), dtype=F)
    for i, (l, r) in enumerate(frames):
        if schedule and i in schedule:
            reverb.wet.target, reverb.room.target, reverb.damp.target = (F(v) for v in schedule[i])
        out[i] = reverb.step(l, r)
    return out


def fail(message):
    sys.stderr.write("reverb_reference: " + message + "\n")
    sys.exit(1)


def impulse(outdir):
    frames = np.zeros((8192, 2), dtype=F)
    frames[0, 0] = 1.0
    out = run(Reverb(), frames)
    dry = F(1.0) - F(0.3333)
    expected_first = F(F(0.015) * F(0.3333))
    if out[0, 0] != dry or np.any(out[1:1116, 0] != 0) or np.any(out[:1139, 1] != 0):
        fail("wet signal before the shortest comb delay")
    if abs(out[1116, 0] - expected_first) > 1e-9 or abs(out[1139, 1] - expected_first) > 1e-9:
        fail("first wet samples are not 0.015 x wet")
    out.tofile(os.path.join(outdir, "impulse.f32"))


def controls(outdir):
    rng = np.random.default_rng(20261212)
    frames = rng.uniform(-1.0, 1.0, size=(12000, 2)).astype(F)
    schedule = {2000: (1.0, 1.0, 0.0), 6000: (0.1, 0.0, 1.0)}
    out = run(Reverb(), frames, schedule)
    frames.tofile(os.path.join(outdir, "controls_in.f32"))
    out.tofile(os.path.join(outdir, "controls_out.f32"))


def glide_check():
    # 0.3333 to 1 in steps of 0.01: the 67th step lands on the target
    wet = Control(0.3333)
    wet.target = F(1.0)
    steps = 0
    while wet.current != wet.target and steps < 1000:
        wet.glide()
        steps += 1
    if steps != 67:
        fail("the wet glide took %d steps" % steps)


def comb_echo_check():
    # with damping 0 and room 1 a comb's echo returns one sample after its
    # delay, scaled by the feedback 0.98
    reverb = Reverb()
    reverb.damp = Control(0.0)
    reverb.room = Control(1.0)
    reverb.step(1.0, 0.0)
    for _ in range(2 * 1116 + 1):
        reverb.step(0.0, 0.0)
    echo = reverb.comb[0, (1116 + 1) % COMB_RING]
    if abs(echo - F(0.015) * F(0.98)) > 1e-9:
        fail("comb echo is not 0.015 x 0.98")


SCENARIOS = {"impulse": impulse, "controls": controls}


def main():
    if len(sys.argv) < 2:
        fail("usage: reverb_reference.py OUTDIR [SCENARIO ...]")
    outdir = sys.argv[1]
    names = sys.argv[2:] or list(SCENARIOS)
    comb_echo_check()
    glide_check()
    for name in names:
        if name not in SCENARIOS:
            fail("unknown scenario " + name)
        SCENARIOS[name](outdir)


if __name__ == "__main__":
    main()
