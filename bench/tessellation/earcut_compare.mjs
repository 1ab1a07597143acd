// Times the JavaScript library earcut on every polygon fixture, the same way
// bench_earclip times EarClipper: per fixture, warm-up runs, then the median of
// repeated samples (each sample a batch of calls, divided by the batch size).
// Checks each triangle count against expected.json.
//
// earcut is not part of this repository: install it anywhere outside it
//   mkdir -p /tmp/earcut-bench && cd /tmp/earcut-bench && npm install earcut
// and pass that folder:
//   node bench/tessellation/earcut_compare.mjs /tmp/earcut-bench [options]
//
// Options:
//   --fixtures DIR   polygon fixtures (default: tests/data/fixtures/polygons)
//   --samples N      timed samples per fixture (default 31)
//   --min-ms T       each sample runs the call in a loop for at least T ms (default 5)
//   --warmup-ms T    untimed calls per fixture before sampling (default 200)
//   --fround         round coordinates to 32-bit floats first, as EarClipper reads them
//   --filter TEXT    only fixtures whose name contains TEXT
//   --ours FILES     Google Benchmark JSON of bench_earclip (run with
//                    --benchmark_format=json), comma-separated for several
//                    rounds; prints both side by side
//   --earcut FILES   earcut timings saved by earlier --json runs (comma-
//                    separated) instead of timing earcut now
//   --json           print machine-readable results instead of a table
// With several rounds on either side, each fixture's time is the smallest of
// its medians: on a shared machine the least disturbed round is the best
// estimate.
import { createRequire } from 'node:module';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
if (args.length === 0 || args[0].startsWith('--')) {
    console.error('usage: node earcut_compare.mjs EARCUT_INSTALL_DIR [--fixtures DIR] [--samples N] [--min-ms T] ' +
                  '[--warmup-ms T] [--fround] [--filter TEXT] [--ours FILE] [--json]');
    process.exit(2);
}
const installDir = resolve(args[0]);
const option = (name, fallback) => {
    const i = args.indexOf(name);
    return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const flag = (name) => args.includes(name);

const fixturesDir = resolve(option('--fixtures', join(here, '..', '..', 'tests', 'data', 'fixtures', 'polygons')));
const samples = Number(option('--samples', 31));
const minMs = Number(option('--min-ms', 5));
const warmupMs = Number(option('--warmup-ms', 200));
const fround = flag('--fround');
const filter = option('--filter', '');
const oursFiles = option('--ours', '').split(',').filter((f) => f);
const earcutFiles = option('--earcut', '').split(',').filter((f) => f);

const require = createRequire(join(installDir, 'package.json'));
const earcutPath = require.resolve('earcut');
const earcutModule = await import(pathToFileURL(earcutPath).href);
const earcut = earcutModule.default;
// The package's own package.json is not exported; find it above the entry.
let earcutVersion = 'unknown';
for (let dir = dirname(earcutPath); dir !== dirname(dir); dir = dirname(dir)) {
    if (existsSync(join(dir, 'package.json'))) {
        earcutVersion = JSON.parse(readFileSync(join(dir, 'package.json'), 'utf8')).version ?? 'unknown';
        break;
    }
}

const expected = JSON.parse(readFileSync(join(fixturesDir, 'expected.json'), 'utf8'));

// Outline and holes as earcut wants them: one flat coordinate list and the
// start index of every hole.
function flatten(rings) {
    const vertices = [];
    const holes = [];
    rings.forEach((ring, i) => {
        if (i > 0) holes.push(vertices.length / 2);
        for (const p of ring) {
            vertices.push(fround ? Math.fround(p[0]) : p[0], fround ? Math.fround(p[1]) : p[1]);
        }
    });
    return { vertices, holes };
}

const now = () => Number(process.hrtime.bigint()) / 1e6; // ms

function median(values) {
    const s = [...values].sort((a, b) => a - b);
    const m = s.length >> 1;
    return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

function timeFixture(vertices, holes) {
    let sink = 0;
    // Warm-up: let the JIT settle on this input.
    for (const start = now(); now() - start < warmupMs;) sink += earcut(vertices, holes, 2).length;
    // Batch size such that one sample lasts about minMs.
    let batch = 1;
    for (;;) {
        const start = now();
        for (let i = 0; i < batch; i++) sink += earcut(vertices, holes, 2).length;
        if (now() - start >= minMs) break;
        batch *= 2;
    }
    const perCall = [];
    for (let s = 0; s < samples; s++) {
        const start = now();
        for (let i = 0; i < batch; i++) sink += earcut(vertices, holes, 2).length;
        perCall.push(((now() - start) * 1e3) / batch); // microseconds
    }
    if (sink < 0) console.log(sink);
    return median(perCall);
}

// Google Benchmark JSON: the median aggregate of "earclip/<fixture>" in us
// (or the plain run when there are no repetitions).
function readOurs(file, result) {
    // Google Benchmark writes NaN and inf for the spread of constant counters.
    const text = readFileSync(file, 'utf8').replace(/:\s*-?(nan|NaN|inf|Infinity)\b/g, ': null');
    const data = JSON.parse(text);
    const scale = { ns: 1e-3, us: 1, ms: 1e3, s: 1e6 };
    const round = new Map();
    for (const b of data.benchmarks) {
        if (!b.name.startsWith('earclip/')) continue;
        const isMedian = b.aggregate_name === 'median';
        const plain = b.run_type === 'iteration' || b.run_type === undefined;
        const name = (b.run_name || b.name).slice('earclip/'.length);
        if (!isMedian && !(plain && !round.has(name))) continue;
        round.set(name, { us: b.real_time * scale[b.time_unit || 'ns'], triangles: b.triangles });
    }
    for (const [name, value] of round) {
        const best = result.get(name);
        if (!best || value.us < best.us) result.set(name, value);
    }
}

const ours = new Map();
for (const file of oursFiles) readOurs(file, ours);
const names = readdirSync(fixturesDir)
    .filter((f) => f.endsWith('.json') && f !== 'expected.json')
    .map((f) => f.slice(0, -5))
    .filter((n) => n.includes(filter))
    .sort();

let rows = [];
if (earcutFiles.length) {
    const best = new Map();
    for (const file of earcutFiles) {
        for (const r of JSON.parse(readFileSync(file, 'utf8')).rows) {
            const b = best.get(r.name);
            if (!b || r.us < b.us) best.set(r.name, r);
        }
    }
    rows = names.filter((n) => best.has(n)).map((n) => best.get(n));
} else {
    for (const name of names) {
        const rings = JSON.parse(readFileSync(join(fixturesDir, name + '.json'), 'utf8'));
        const { vertices, holes } = flatten(rings);
        const triangles = earcut(vertices, holes, 2).length / 3;
        const us = timeFixture(vertices, holes);
        rows.push({ name, points: vertices.length / 2, triangles, expected: expected.triangles[name], us });
    }
}

if (flag('--json')) {
    console.log(JSON.stringify({ earcut: earcutVersion, node: process.version, fround, rows }, null, 1));
    process.exit(0);
}

const pad = (s, n) => String(s).padStart(n);
const fmt = (v) => (v === undefined ? '-' : v.toFixed(2));
const how = earcutFiles.length ? `smallest median of ${earcutFiles.length} saved round(s)` : `median of ${samples} samples`;
console.log(`earcut ${earcutVersion} on node ${process.version}${fround ? ' (coordinates rounded to float32)' : ''}: ` +
            `${how}; ours: smallest median of ${oursFiles.length} round(s); microseconds per call`);
let header = `${'fixture'.padEnd(24)} ${pad('points', 6)} ${pad('expected', 8)} ${pad('earcut', 7)} ${pad('earcut us', 10)}`;
if (ours.size) header += ` ${pad('ours', 6)} ${pad('ours us', 10)} ${pad('speed-up', 8)}`;
console.log(header);
let sumEarcut = 0;
let sumOurs = 0;
let mismatches = [];
for (const r of rows) {
    sumEarcut += r.us;
    let line = `${r.name.padEnd(24)} ${pad(r.points, 6)} ${pad(r.expected ?? '-', 8)} ${pad(r.triangles, 7)} ${pad(fmt(r.us), 10)}`;
    if (r.expected !== undefined && r.triangles !== r.expected) mismatches.push(`earcut ${r.name}`);
    if (ours.size) {
        const o = ours.get(r.name);
        if (o) {
            sumOurs += o.us;
            line += ` ${pad(o.triangles ?? '-', 6)} ${pad(fmt(o.us), 10)} ${pad((r.us / o.us).toFixed(2) + 'x', 8)}`;
            if (r.expected !== undefined && o.triangles !== r.expected) mismatches.push(`ours ${r.name}`);
        } else {
            line += '  (missing from --ours)';
        }
    }
    console.log(line);
}
let total = `${'sum'.padEnd(24)} ${pad('', 6)} ${pad('', 8)} ${pad('', 7)} ${pad(fmt(sumEarcut), 10)}`;
if (ours.size) total += ` ${pad('', 6)} ${pad(fmt(sumOurs), 10)} ${pad((sumEarcut / sumOurs).toFixed(2) + 'x', 8)}`;
console.log(total);
console.log(mismatches.length ? `triangle counts differing from expected.json: ${mismatches.join(', ')}`
                              : 'every triangle count equals expected.json');
