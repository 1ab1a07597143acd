#!/usr/bin/env python3
"""Reference output of a whole scene through the audio block loop, in numpy float32.

Usage: scene_reference.py OUTFILE

The scene: a SINE oscillator at (40, 0), 330 Hz, radius 300, distance curve
1.5; a circle transporter centred at (0, 0), radius 100, rotation 0, speed
0.5 cycles per second, carrying first a stereo listener and then a pitch
manipulator (radius 120, max offset 0.5, curve 0). The transport plays at
48 kHz; master 1; the master reverb at its default controls. Writes 96,000
output frames (float32 little-endian, interleaved left, right).

Per sample, as the audio block loop and the scene tick do it: the circle
steps its phase and puts both passengers on its carrier; the generator's
offsets are cleared and the manipulator adds its pitch offset; the oscillator
renders; the stereo listener follows its motion, refreshes its weights and
pans every 32nd sample, glides them and mixes; master gain and clamp; reverb.

The oscillator and the reverb come from generator_reference.py and
reverb_reference.py; the transporter, listener and manipulator are modelled
here. Exits non-zero when the model's own checks fail; prints nothing on
success.
"""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generator_reference as gen  # noqa: E402
import reverb_reference as rev  # noqa: E402

F = np.float32
N = 96000
RATE = 48000.0
TWO_PI_SINGLE = 6.2831854820251465
QUARTER_PI = F(math.pi / 4.0)
SMOOTHING = F(0.001)
REFRESH = 32


def fail(message):
    sys.stderr.write("scene_reference: " + message + "\n")
    sys.exit(1)


def reach_weight(d2, r, curve, norm):
    """The weight of a point at squared distance d2 inside radius r."""
    if not r > 0 or not d2 < F(r * r):
        return F(0.0)
    t = F(min(max(F(F(1.0) - F(np.sqrt(d2) / r)), F(0.0)), F(1.0)))
    if abs(curve) < F(0.0001):
        return t
    w = F(np.expm1(F(-curve * t)) / norm)
    return F(0.0) if not w >= 0 else min(w, F(1.0))


class Circle:
    def __init__(self, centre, radius, speed):
        self.centre = (F(centre[0]), F(centre[1]))
        self.radius = F(radius)
        self.speed = F(speed)
        self.phase = 0.0  # double, as the transporter keeps it
        self.rotation = F(0.0)
        self.carrier = (F(0.0), F(0.0))

    def advance(self, playing):
        # a looping closed course: the phase wraps without a jump
        d = float(self.speed) / RATE
        if playing:
            self.phase += d
        self.phase -= math.floor(self.phase)
        a = float(F(float(F(self.rotation - F(90.0))) * math.pi / 180.0)) + self.phase * TWO_PI_SINGLE
        r = float(self.radius)
        self.carrier = (F(float(self.centre[0]) + r * math.cos(a)), F(float(self.centre[1]) + r * math.sin(a)))


class StereoListener:
    def __init__(self):
        self.x, self.y = F(0.0), F(0.0)
        self.orientation = (F(0.0), F(-1.0))
        self.previous = None
        self.ring = [(F(0.0), F(0.0))] * 16
        self.ring_index = 0
        self.ring_count = 0
        self.counter = 0
        self.smoothed_weight = F(0.0)
        self.target_weight = F(0.0)
        self.smoothed_pan = F(0.0)
        self.target_pan = F(0.0)
        self.volume = F(1.0)

    def follow_motion(self, snap_step):
        if self.previous is None:
            self.previous = (self.x, self.y)
            return
        sx, sy = F(self.x - self.previous[0]), F(self.y - self.previous[1])
        step = F(np.sqrt(F(F(sx * sx) + F(sy * sy))))
        if not step >= F(1.0):
            return
        self.previous = (self.x, self.y)
        self.ring[self.ring_index % 16] = (sx, sy)
        self.ring_index = (self.ring_index + 1) % 16
        self.ring_count = min(self.ring_count + 1, 16)
        ax, ay, path, summed = F(0.0), F(0.0), F(0.0), 0
        while summed < self.ring_count:
            ex, ey = self.ring[(self.ring_index + 16 - 1 - summed) % 16]
            ax, ay = F(ax + ex), F(ay + ey)
            path = F(path + F(np.sqrt(F(F(ex * ex) + F(ey * ey)))))
            summed += 1
            if path >= F(16.0) and summed >= 2:
                break
        length = F(np.sqrt(F(F(ax * ax) + F(ay * ay))))
        if not length > F(0.0001):
            return
        self.orientation = (F(ax / length), F(ay / length))
        if step >= snap_step:
            fail("the listener moved a whole half grid in one sample")

    def listen(self, g):
        self.follow_motion(F(16.0))  # SNAP on with GRID 32: a step of 16 would snap
        refresh = self.counter == 0
        self.counter = (self.counter + 1) % REFRESH
        # the one generator, cached (the caches cover its id)
        if refresh:
            dx, dy = F(self.x - g.x), F(self.y - g.y)
            self.target_weight = reach_weight(F(F(dx * dx) + F(dy * dy)), g.radius_value(), g.curve, g.curve_norm)
        self.smoothed_weight = F(F(F(F(1.0) - SMOOTHING) * self.smoothed_weight) + F(SMOOTHING * self.target_weight))
        c = F(g.sample * self.smoothed_weight)

        gx, gy = F(g.x - self.x), F(g.y - self.y)
        dist = F(np.sqrt(F(F(gx * gx) + F(gy * gy))))
        ox, oy = self.orientation
        p = F(F(F(gx * F(-oy)) + F(gy * ox)) / dist) if dist > 0 else F(0.0)
        if refresh:
            self.target_pan = p
        self.smoothed_pan = F(self.smoothed_pan + F(F(self.target_pan - self.smoothed_pan) * SMOOTHING))
        left = right = F(0.0)
        if c != 0:
            theta = F(F(self.smoothed_pan + F(1.0)) * QUARTER_PI)
            left = F(left + F(c * F(np.cos(theta))))
            right = F(right + F(c * F(np.sin(theta))))
        self.volume = F(self.volume + F(F(F(1.0) - self.volume) * SMOOTHING))
        return F(left * self.volume), F(right * self.volume)


class PitchManipulator:
    def __init__(self, radius, max_offset):
        self.x, self.y = F(0.0), F(0.0)
        self.radius = F(radius)
        self.max_offset = F(max_offset)

    def modulate(self, g):
        dx, dy = F(self.x - g.x), F(self.y - g.y)
        w = reach_weight(F(F(dx * dx) + F(dy * dy)), self.radius, F(0.0), F(0.0))
        if w > 0:
            g.osc.pitch.offset = F(g.osc.pitch.offset + F(self.max_offset * w))
        return w


class Generator:
    """The oscillator of generator_reference.py with a place and a distance curve."""

    def __init__(self):
        self.osc = gen.Oscillator(330.0)
        self.osc.radius.base = F(300.0)
        self.x, self.y = F(40.0), F(0.0)
        self.curve = F(1.5)
        self.curve_norm = F(np.expm1(F(-self.curve)))
        self.sample = F(0.0)

    def radius_value(self):
        return F(self.osc.radius.base * self.osc.radius.factor)

    def render(self):
        self.sample = self.osc.render()


def main():
    if len(sys.argv) != 2:
        fail("usage: scene_reference.py OUTFILE")
    g = Generator()
    circle = Circle((0.0, 0.0), 100.0, 0.5)
    listener = StereoListener()
    manipulator = PitchManipulator(120.0, 0.5)
    reverb = rev.Reverb()
    out = np.zeros((N, 2), dtype=F)
    reached = 0
    for i in range(N):
        circle.advance(True)
        listener.x, listener.y = circle.carrier
        manipulator.x, manipulator.y = circle.carrier
        g.osc.pitch.offset = F(0.0)
        if manipulator.modulate(g) > 0:
            reached += 1
        g.render()
        left, right = listener.listen(g)
        left = F(min(max(F(left * F(1.0)), F(-1.0)), F(1.0)))
        right = F(min(max(F(right * F(1.0)), F(-1.0)), F(1.0)))
        out[i] = reverb.step(left, right)
    # the manipulator sweeps over the generator for part of each turn
    if not 0 < reached < N:
        fail("the manipulator reached the generator on %d samples" % reached)
    if not float(np.sqrt(np.mean(out.astype(np.float64) ** 2))) > 0.05:
        fail("the scene is nearly silent")
    out.tofile(sys.argv[1])


if __name__ == "__main__":
    main()
