// The browser edition's music worklet (web/music.worklet.js) in node, outside a browser: the
// samples it gives the audio thread, 128 frames per render quantum as Chromium asks, over
// the first 10 s of the sample issue's module, equal sample for sample what libopenmpt
// renders with the edition's settings (endless repeat, stereo separation 100 %, the default
// interpolation, the Amiga A1200 resampler) read in 1024-frame calls, as the worklet has
// played them since it was written: however the worklet is made cheaper, what is heard
// stays the same.
//
//   node tests/web/music_test.mjs ASSETS_DIR PROGRAM MIRLPACK
// Exit 0 when every check passed, 1 otherwise.

import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const [assetsArg, programArg, packerArg] = process.argv.slice(2);
if (!assetsArg || !programArg || !packerArg) {
  console.error('usage: node music_test.mjs ASSETS_DIR PROGRAM MIRLPACK');
  process.exit(2);
}
const assets = resolve(assetsArg);

let passed = 0, failed = 0;
function check(name, ok, detail = '') {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${!ok && detail ? ': ' + detail : ''}`);
  return ok;
}

const RATE = 48000, QUANTUM = 128, SECONDS = 10;

// The worklet's global scope: its processor class, its port, the sample rate.
globalThis.sampleRate = RATE;
let Processor = null;
globalThis.AudioWorkletProcessor = class {
  constructor() {
    this.port = { posted: [], postMessage(m) { this.posted.push(m); }, onmessage: null };
  }
};
globalThis.registerProcessor = (name, cls) => {
  if (name === 'mirl-music') Processor = cls;
};

const work = mkdtempSync(join(tmpdir(), 'mirl-music-test-'));
try {
  const r = spawnSync(resolve(packerArg), ['extract', resolve(programArg), work], { encoding: 'latin1' });
  if (r.status !== 0) throw new Error(`mirlpack extract: exit ${r.status}\n${r.stderr}`);
  const module = readFileSync(join(work, 'MIRL#CD.MOD'));
  await import(pathToFileURL(join(assets, 'music', 'music.worklet.js')).href);
  const lib = await (await import(pathToFileURL(join(assets, 'music', 'libopenmpt.worklet.js')).href)).default();

  // The reference: libopenmpt straight, 1024 frames a call.
  const reference = (bytes, frames) => {
    const file = lib._malloc(bytes.length);
    lib.HEAPU8.set(bytes, file);
    const m = lib._openmpt_module_create_from_memory(file, bytes.length, 0, 0, 0);
    lib._free(file);
    const text = (s) => {
      const p = lib._malloc(s.length + 1);
      lib.HEAPU8.set([...s].map((c) => c.charCodeAt(0)).concat(0), p);
      return p;
    };
    const [k1, v1, k2, v2] = ['render.resampler.emulate_amiga', '1', 'render.resampler.emulate_amiga_type', 'a1200'].map(text);
    lib._openmpt_module_ctl_set(m, k1, v1);
    lib._openmpt_module_ctl_set(m, k2, v2);
    [k1, v1, k2, v2].forEach((p) => lib._free(p));
    lib._openmpt_module_set_repeat_count(m, -1);
    lib._openmpt_module_set_render_param(m, 2, 100);
    lib._openmpt_module_set_render_param(m, 3, 0);
    const left = lib._malloc(4096), right = lib._malloc(4096);
    const outL = new Float32Array(frames), outR = new Float32Array(frames);
    for (let at = 0; at < frames;) {
      const n = lib._openmpt_module_read_float_stereo(m, RATE, Math.min(1024, frames - at), left, right);
      if (n === 0) break;
      outL.set(lib.HEAPF32.subarray(left >> 2, (left >> 2) + n), at);
      outR.set(lib.HEAPF32.subarray(right >> 2, (right >> 2) + n), at);
      at += n;
    }
    lib._free(left);
    lib._free(right);
    lib._openmpt_module_destroy(m);
    return [outL, outR];
  };

  // The worklet as the audio thread runs it: a play message, then render quanta.
  const played = async (bytes, frames) => {
    const p = new Processor();
    p.port.onmessage({ data: { cmd: 'play', val: bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length) } });
    for (let i = 0; i < 200 && !p.module; i++) await new Promise((ok) => setTimeout(ok, 10));
    const outL = new Float32Array(frames), outR = new Float32Array(frames);
    const l = new Float32Array(QUANTUM), r = new Float32Array(QUANTUM);
    for (let at = 0; at < frames; at += QUANTUM) {
      l.fill(0);
      r.fill(0);
      p.process([], [[l, r]]);
      outL.set(l.subarray(0, Math.min(QUANTUM, frames - at)), at);
      outR.set(r.subarray(0, Math.min(QUANTUM, frames - at)), at);
    }
    return { out: [outL, outR], posted: p.port.posted };
  };

  const frames = RATE * SECONDS;
  const want = reference(module, frames);
  const got = await played(module, frames);
  const differ = (a, b) => {
    let n = 0, first = -1;
    for (let i = 0; i < a.length; i++) {
      if (a[i] !== b[i]) {
        n++;
        if (first < 0) first = i;
      }
    }
    return { n, first };
  };
  const [dl, dr] = [differ(want[0], got.out[0]), differ(want[1], got.out[1])];
  const loud = want[0].some((v) => Math.abs(v) > 0.01);
  check(`the worklet's first ${SECONDS} s of the sample module equal libopenmpt's samples`,
    loud && dl.n === 0 && dr.n === 0, JSON.stringify({ loud, left: dl, right: dr }));
  check('the worklet posts nothing to the page while it plays', got.posted.length === 0, JSON.stringify(got.posted));
} catch (e) {
  check('the run went through', false, e.stack || String(e));
} finally {
  rmSync(work, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
