// The browser edition's page: loads the reader (WebAssembly), the program file (drive D:)
// and drive C: (IndexedDB), shows the "click to start" cover, and then runs the reader with
// the page's canvas, keys, mouse and music. window.mirlWeb shows its state to tests and
// benchmarks.

const canvas = document.getElementById('screen');
const stage = document.getElementById('stage');
const cover = document.getElementById('cover');
const coverText = document.getElementById('cover-text');
const message = document.getElementById('message');
const musicButton = document.getElementById('music');
const context2d = canvas.getContext('2d', { alpha: false });

const PROGRAM_URL = 'MIRL%23CD.EXE';
const DRIVE_C = '/c';
// The names the program gives its exports: articles and pictures.
const EXPORT_NAME = /^(CIKK\.0\d\d|MIRL0\d\d\d\.PCX)$/i;

const state = {
  phase: 'loading',      // loading, ready, running, ended, failed
  presents: [],          // {t, w, h, lit} of each picture shown (the first 50); t from navigation
  presentCount: 0,
  keyTimes: [],          // the program's busy time per keystroke, ms
  console: '',
  exitCode: null,
  downloads: [],         // names offered as downloads
  syncs: 0,              // drive C: writes to IndexedDB done
  musicPlaying: false,
  musicReady: false,     // the music worklet is loaded
  muted: false,
  error: null,
  timing: { start: performance.now() },
};
window.mirlWeb = state;

function fail(text) {
  state.phase = 'failed';
  state.error = text;
  message.textContent = text;
  message.hidden = false;
  cover.hidden = true;
  console.error(text);
}

// --- The picture -------------------------------------------------------------------

// As the desktop window: 320x200 is shown at 4:3 (as 640x480), every other mode at its own
// size; the largest whole factor in device pixels that fits, sharp; smaller rooms fit
// (aspect kept) and are smoothed.
function layout() {
  const w = canvas.width, h = canvas.height;
  const dw = w === 320 ? 640 : w, dh = w === 320 ? 480 : h;
  const ratio = window.devicePixelRatio || 1;
  const roomW = stage.clientWidth * ratio, roomH = stage.clientHeight * ratio;
  const whole = Math.floor(Math.min(roomW / dw, roomH / dh));
  let cssW, cssH;
  if (whole >= 1) {
    cssW = (dw * whole) / ratio;
    cssH = (dh * whole) / ratio;
  } else {
    const f = Math.min(roomW / dw, roomH / dh);
    cssW = (dw * f) / ratio;
    cssH = (dh * f) / ratio;
  }
  canvas.style.width = cssW + 'px';
  canvas.style.height = cssH + 'px';
  canvas.classList.toggle('smooth', whole < 1);
}
window.addEventListener('resize', layout);
document.addEventListener('fullscreenchange', layout);
layout();

function present(bytes, w, h) {
  if (canvas.width !== w || canvas.height !== h) {
    canvas.width = w;
    canvas.height = h;
    layout();
  }
  const pixels = new Uint8ClampedArray(bytes.buffer, bytes.byteOffset, w * h * 4);
  context2d.putImageData(new ImageData(pixels, w, h), 0, 0);
  lastChange = performance.now();
  state.presentCount++;
  if (state.presents.length < 50) {
    // Whether anything is lit (every 61st pixel looked at): a picture, not a black screen.
    let lit = false;
    for (let i = 0; i < pixels.length && !lit; i += 61 * 4) lit = (pixels[i] | pixels[i + 1] | pixels[i + 2]) !== 0;
    state.presents.push({ t: performance.now(), w, h, lit });
  }
}

// The display's frame period: the median of the last intervals between the animation
// frames the program waited for (longer gaps, when it was busy, are left out).
const frameIntervals = [];
let lastFrameTime = 0, framePeriod = 1000 / 60;
function noteFrame(t) {
  const d = t - lastFrameTime;
  lastFrameTime = t;
  if (d <= 0 || d > 50) return;
  frameIntervals.push(d);
  if (frameIntervals.length > 15) frameIntervals.shift();
  const sorted = frameIntervals.slice().sort((a, b) => a - b);
  framePeriod = sorted[sorted.length >> 1];
}

// Paced by the display: while the picture changes, a wait of half a frame or more ends at
// the next animation frame. A picture that has stood still for a second (the idle menu: the
// program redraws its pointer with the same pixels) needs no frames from the browser, which
// would cost the page's processes CPU time for nothing: a timer paces the program then, and
// only about every sixth frame wakes it (the reader's clock jumps the others). A key, the
// mouse or a touch on the canvas ends such a sleep at once and brings the animation frames
// back, as does a new picture.
let lastChange = -1e9;
const STILL_MS = 1000;
const STILL_SLEEP_MS = 100;
let wakeStill = null;   // ends the current still sleep
function wait(ms) {
  const still = performance.now() - lastChange >= STILL_MS;
  const frameWait = ms >= framePeriod / 2;
  if (frameWait && document.visibilityState === 'visible' && !still) {
    return new Promise((resolve) => requestAnimationFrame((t) => {
      noteFrame(t);
      resolve();
    }));
  }
  if (!frameWait || !still) return new Promise((resolve) => setTimeout(resolve, Math.max(0, ms)));
  const longer = Math.max(1, Math.round(STILL_SLEEP_MS / framePeriod) - 1) * framePeriod;
  return new Promise((resolve) => {
    const end = () => {
      clearTimeout(timer);
      if (wakeStill === end) wakeStill = null;
      resolve();
    };
    const timer = setTimeout(end, Math.max(0, ms + longer));
    wakeStill = end;
  });
}
function changed() {
  lastChange = performance.now();
  if (wakeStill) wakeStill();
}

// --- Music ---------------------------------------------------------------------------

let audio = null;        // {context, node, mute, analyser}
let pendingModule = null; // a module the program started before the worklet was there
let musicWanted = false;

// The module plays in music/music.worklet.js (libopenmpt, from the chiptune3 package).
async function startAudio() {
  const AudioContextClass = window.AudioContext || window.webkitAudioContext;
  if (!AudioContextClass || !window.AudioWorkletNode) return;   // silent, not an error
  // Long buffers, as a music player may ask for: the audio threads wake every 100 ms, not
  // every 10 ms, and each wake costs the page's processes CPU time (the music starts and a
  // click on the mute button is heard later, about 0.3 s in Chromium).
  const context = new AudioContextClass({ sampleRate: 48000, latencyHint: 0.1 });
  const resumed = context.resume();
  await context.audioWorklet.addModule(new URL('./music/music.worklet.js', import.meta.url));
  const node = new AudioWorkletNode(context, 'mirl-music',
    { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2] });
  node.port.onmessage = (e) => {
    if (e.data && e.data.cmd === 'err') console.warn('music:', e.data.val);
  };
  const mute = context.createGain();
  mute.gain.value = state.muted ? 0 : 1;
  const analyser = context.createAnalyser();
  analyser.fftSize = 2048;
  node.connect(mute);
  mute.connect(analyser);
  analyser.connect(context.destination);
  audio = { context, node, mute, analyser };
  state.musicReady = true;
  // The worklet holds the messages until libopenmpt is loaded.
  if (musicWanted && pendingModule) node.port.postMessage({ cmd: 'play', val: pendingModule });
  pendingModule = null;
  await resumed;
  // Started by the cover's click, it may rest until the program plays music.
  if (!musicWanted) context.suspend().catch(() => {});
}

function musicStart(bytes) {
  musicWanted = true;
  state.musicPlaying = true;
  if (!audio) {
    pendingModule = bytes.buffer;
    return;
  }
  audio.context.resume().catch(() => {});
  audio.node.port.postMessage({ cmd: 'play', val: bytes.buffer });
}

function musicStop() {
  musicWanted = false;
  state.musicPlaying = false;
  pendingModule = null;
  if (!audio) return;
  audio.node.port.postMessage({ cmd: 'stop' });
  // No music: the audio thread and the worklet rest (a running context costs CPU time even
  // when silent). The stop reaches the worklet first.
  const context = audio.context;
  setTimeout(() => {
    if (!musicWanted) context.suspend().catch(() => {});
  }, 100);
}

function setMuted(muted) {
  state.muted = muted;
  if (audio) audio.mute.gain.value = muted ? 0 : 1;
  musicButton.textContent = muted ? 'Music: off' : 'Music: on';
  musicButton.setAttribute('aria-pressed', String(!muted));
}

// The loudest sample the worklet's output had in the analyser's last window (0: silence;
// a suspended context plays nothing).
state.musicLevel = () => {
  if (!audio || audio.context.state !== 'running') return 0;
  const data = new Float32Array(audio.analyser.fftSize);
  audio.analyser.getFloatTimeDomainData(data);
  let peak = 0;
  for (const v of data) peak = Math.max(peak, Math.abs(v));
  return peak;
};
state.audioState = () => (audio ? audio.context.state : 'none');

// --- Drive C: ------------------------------------------------------------------------

let FS = null, IDBFS = null;
let syncing = false, syncAgain = false;

function syncDriveC() {
  if (syncing) {
    syncAgain = true;
    return;
  }
  syncing = true;
  FS.syncfs(false, (err) => {
    syncing = false;
    // A file renamed or removed while the copy ran fails it: the next copy takes the new
    // state.
    if (err) syncAgain = true;
    else state.syncs++;
    if (syncAgain) {
      syncAgain = false;
      syncDriveC();
    }
  });
}

state.syncPending = () => syncing || syncAgain;
// The files of drive C: as name -> size (tests and the curious).
state.driveC = () => {
  const out = {};
  const walk = (dir) => {
    for (const name of FS.readdir(dir)) {
      if (name === '.' || name === '..') continue;
      const path = dir + '/' + name;
      const st = FS.stat(path);
      if (FS.isDir(st.mode)) walk(path);
      else out[path.slice(DRIVE_C.length + 1)] = st.size;
    }
  };
  if (FS) walk(DRIVE_C);
  return out;
};

function offerDownload(path) {
  const name = path.slice(path.lastIndexOf('/') + 1);
  if (!EXPORT_NAME.test(name)) return;
  let data;
  try {
    data = FS.readFile(path);
  } catch (e) {
    return;
  }
  const url = URL.createObjectURL(new Blob([data], { type: 'application/octet-stream' }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name.toUpperCase();
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
  state.downloads.push(name.toUpperCase());
}

// Every file the program writes on drive C: goes to IndexedDB when it is closed or renamed
// into place; an export is also offered as a download.
function watchDriveC() {
  const onDriveC = (p) => typeof p === 'string' && p.startsWith(DRIVE_C + '/');
  const close = FS.close;
  FS.close = function (stream) {
    const path = stream && stream.path;
    const written = stream && (stream.flags & 3) !== 0;
    const result = close.apply(this, arguments);
    if (written && onDriveC(path)) {
      offerDownload(path);
      syncDriveC();
    }
    return result;
  };
  const rename = FS.rename;
  FS.rename = function (from, to) {
    const result = rename.apply(this, arguments);
    if (onDriveC(to)) {
      offerDownload(to);
      syncDriveC();
    }
    return result;
  };
  for (const name of ['unlink', 'rmdir', 'mkdir']) {
    const original = FS[name];
    FS[name] = function (path) {
      const result = original.apply(this, arguments);
      if (onDriveC(path)) syncDriveC();
      return result;
    };
  }
}

function removeTree(path) {
  for (const name of FS.readdir(path)) {
    if (name === '.' || name === '..') continue;
    const child = path + '/' + name;
    if (FS.isDir(FS.stat(child).mode)) {
      removeTree(child);
      FS.rmdir(child);
    } else {
      FS.unlink(child);
    }
  }
}

// "Forget settings": drive C: emptied (settings, module, exports), then a fresh start.
document.getElementById('forget').addEventListener('click', () => {
  const restart = () => location.reload();
  if (!FS) return restart();
  try {
    removeTree(DRIVE_C);
  } catch (e) {
    console.warn(e);
  }
  FS.syncfs(false, restart);
});

// --- Controls ------------------------------------------------------------------------

document.getElementById('fullscreen').addEventListener('click', () => {
  if (document.fullscreenElement) document.exitFullscreen();
  else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
  canvas.focus();
});
musicButton.addEventListener('click', () => {
  setMuted(!state.muted);
  canvas.focus();
});
// Input may change the picture: the animation frames pace the program again at once.
for (const type of ['keydown', 'mousedown', 'mousemove', 'touchstart', 'wheel']) {
  canvas.addEventListener(type, changed, { passive: true });
}
// The right button belongs to the program.
canvas.addEventListener('contextmenu', (e) => e.preventDefault());
// Keys typed while a control has the focus go back to the canvas.
for (const b of document.querySelectorAll('#controls button')) {
  b.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter' && e.key !== ' ' && e.key !== 'Tab') canvas.focus();
  });
}

// --- Start-up ------------------------------------------------------------------------

function missing() {
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    return 'This browser cannot run WebAssembly, which the magazine needs.';
  }
  if (!window.indexedDB) {
    return 'This browser gives the page no IndexedDB (private mode or storage turned off): ' +
        'drive C: (settings and exports) cannot be kept.';
  }
  return null;
}

async function openDriveC(fs, idbfs) {
  fs.mkdir(DRIVE_C);
  fs.mount(idbfs, {}, DRIVE_C);
  await new Promise((resolve, reject) => fs.syncfs(true, (err) => (err ? reject(err) : resolve())));
}

async function load() {
  const problem = missing();
  if (problem) return fail(problem);
  const programPromise = fetch(PROGRAM_URL).then((r) => {
    if (!r.ok) throw new Error('the program file MIRL#CD.EXE could not be fetched (' + r.status + ')');
    return r.arrayBuffer();
  });
  const { default: createReader } = await import('./reader.js');
  const module = await createReader({
    mirlPresent: present,
    mirlWait: wait,
    mirlFramePeriod: () => framePeriod,
    mirlConsole: (text) => {
      state.console += text;
    },
    mirlMusicStart: musicStart,
    mirlMusicStop: musicStop,
    mirlKeyHandled: (us) => state.keyTimes.push(us / 1000),
    mirlFailed: fail,
    mirlExited: (code) => {
      state.exitCode = code;
      state.phase = 'ended';
      musicStop();
      coverText.textContent = 'The magazine has ended. Click to start it again.';
      cover.hidden = false;
      cover.onclick = () => location.reload();
    },
    print: (t) => console.log(t),
    printErr: (t) => console.warn(t),
  });
  FS = module.FS;
  IDBFS = module.IDBFS;
  let program;
  try {
    await openDriveC(FS, IDBFS);
    program = new Uint8Array(await programPromise);
  } catch (e) {
    return fail(String(e.message || e));
  }
  FS.mkdir('/d');
  FS.writeFile('/d/MIRL#CD.EXE', program);
  watchDriveC();
  state.phase = 'ready';
  state.timing.ready = performance.now();
  coverText.textContent = 'Click to start';
  const start = async () => {
    if (state.phase !== 'ready') return;
    state.phase = 'running';
    state.timing.started = performance.now();
    cover.hidden = true;
    canvas.focus();
    try {
      await startAudio();
    } catch (e) {
      console.warn('no music:', e);
    }
    module.callMain([location.search]);
  };
  cover.addEventListener('click', start);
  cover.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' || e.key === ' ') start();
  });
}

load().catch((e) => fail('The magazine could not be loaded: ' + (e && e.message ? e.message : e)));
