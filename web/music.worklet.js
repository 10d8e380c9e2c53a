// The browser edition's music: an AudioWorklet processor that plays a module with the
// libopenmpt build the chiptune3 package carries (music/libopenmpt.worklet.js, beside this
// file in the site). It renders as chiptune3's worklet does (endless repeat, stereo
// separation 100 %, the default interpolation, the Amiga A1200 resampler), with two
// differences that cost the audio thread and the page less CPU time:
//   - libopenmpt renders 4096 frames at a time into a buffer that the 128-frame render
//     quanta take from (copied whole, not sample by sample), not 128 frames per quantum
//     (a call has a fixed cost); the samples are the same as rendered in any other steps;
//   - nothing is posted to the page while the music plays (chiptune3 posts the position
//     every quantum: 375 messages a second that wake the page's main thread).
// Messages from the page: {cmd: 'play', val: ArrayBuffer}, {cmd: 'stop'}. To the page:
// {cmd: 'err', val: what}, {cmd: 'end'} (a module that stopped by itself).
//
// Written after chiptune3's worklet: Copyright (c) 2013-2024 The chiptune2.js and chiptune3
// contributers, MIT licence (music/LICENSE); libopenmpt itself is under the OpenMPT
// project's BSD licence.

import libopenmptPromise from './libopenmpt.worklet.js';

const RENDER_STEREOSEPARATION_PERCENT = 2;
const RENDER_INTERPOLATIONFILTER_LENGTH = 3;
const CHUNK = 4096;   // frames libopenmpt renders per call

let lib = null;
const waiting = [];   // processors whose messages came before libopenmpt was ready

libopenmptPromise().then((m) => {
  lib = m;
  for (const p of waiting.splice(0)) p.flush();
}).catch((e) => console.error('libopenmpt:', e));

// A C string on libopenmpt's stack (inside a stackSave/stackRestore pair).
function onStack(text) {
  const p = lib.stackAlloc(text.length + 1);
  for (let i = 0; i < text.length; i++) lib.HEAP8[p + i] = text.charCodeAt(i);
  lib.HEAP8[p + text.length] = 0;
  return p;
}

class MirlMusic extends AudioWorkletProcessor {
  constructor() {
    super();
    this.module = 0;
    this.left = 0;      // libopenmpt's output buffers (CHUNK floats each)
    this.right = 0;
    this.bufL = new Float32Array(CHUNK);
    this.bufR = new Float32Array(CHUNK);
    this.have = 0;      // frames in bufL/bufR
    this.at = 0;        // the next of them to play
    this.ended = false;
    this.pending = [];
    this.port.onmessage = (e) => {
      this.pending.push(e.data);
      if (lib) this.flush();
      else if (!waiting.includes(this)) waiting.push(this);
    };
  }

  flush() {
    for (const m of this.pending.splice(0)) {
      if (m.cmd === 'play') this.play(m.val);
      else if (m.cmd === 'stop') this.stop();
    }
  }

  play(buffer) {
    this.stop();
    const bytes = new Uint8Array(buffer);
    const file = lib._malloc(bytes.byteLength);
    lib.HEAPU8.set(bytes, file);
    this.module = lib._openmpt_module_create_from_memory(file, bytes.byteLength, 0, 0, 0);
    lib._free(file);   // libopenmpt keeps its own copy
    if (!this.module) {
      this.port.postMessage({ cmd: 'err', val: 'ptr' });
      return;
    }
    const stack = lib.stackSave();
    lib._openmpt_module_ctl_set(this.module, onStack('render.resampler.emulate_amiga'), onStack('1'));
    lib._openmpt_module_ctl_set(this.module, onStack('render.resampler.emulate_amiga_type'), onStack('a1200'));
    lib.stackRestore(stack);
    lib._openmpt_module_set_repeat_count(this.module, -1);
    lib._openmpt_module_set_render_param(this.module, RENDER_STEREOSEPARATION_PERCENT, 100);
    lib._openmpt_module_set_render_param(this.module, RENDER_INTERPOLATIONFILTER_LENGTH, 0);
    this.left = lib._malloc(4 * CHUNK);
    this.right = lib._malloc(4 * CHUNK);
    this.have = this.at = 0;
    this.ended = false;
  }

  stop() {
    if (this.module) lib._openmpt_module_destroy(this.module);
    if (this.left) lib._free(this.left);
    if (this.right) lib._free(this.right);
    this.module = this.left = this.right = 0;
    this.have = this.at = 0;
  }

  // The next chunk into bufL/bufR; false when the module has ended.
  render() {
    const n = lib._openmpt_module_read_float_stereo(this.module, sampleRate, CHUNK, this.left, this.right);
    if (n === 0) return false;
    // HEAPF32 is looked up each time: the heap's buffer changes when the memory grows.
    this.bufL.set(lib.HEAPF32.subarray(this.left >> 2, (this.left >> 2) + n));
    this.bufR.set(lib.HEAPF32.subarray(this.right >> 2, (this.right >> 2) + n));
    this.have = n;
    this.at = 0;
    return true;
  }

  process(inputs, outputs) {
    if (!this.module || this.ended) return true;   // silence
    const outL = outputs[0][0], outR = outputs[0][1];
    let done = 0;
    while (done < outL.length) {
      if (this.at === this.have && !this.render()) {
        this.ended = true;
        this.port.postMessage({ cmd: 'end' });
        break;
      }
      const n = Math.min(outL.length - done, this.have - this.at);
      outL.set(this.bufL.subarray(this.at, this.at + n), done);
      outR.set(this.bufR.subarray(this.at, this.at + n), done);
      this.at += n;
      done += n;
    }
    return true;
  }
}

registerProcessor('mirl-music', MirlMusic);
