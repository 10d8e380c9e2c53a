// The browser edition's page: loads the reader (WebAssembly), the program file (drive D:)
// and the issue's drive C: (IndexedDB, drive.js), shows the "click to start" cover, and then
// runs the reader with the page's canvas, keys, mouse, touch (touch.js) and music; exports
// become downloads (exports.js); the service worker (offline.js) keeps the site for reading
// offline. A site with no issue of its own shows the reader's own issues instead (library.js),
// and runs the one the reader opens. window.mirlWeb shows its state to tests and benchmarks.

import { DriveC } from './drive.js';
import { Exports } from './exports.js';
import { setUpTouch, touchDevice } from './touch.js';

const canvas = document.getElementById('screen');
const stage = document.getElementById('stage');
const cover = document.getElementById('cover');
const coverText = document.getElementById('cover-text');
const musicButton = document.getElementById('music');
const context2d = canvas.getContext('2d', { alpha: false });

const coverDetail = document.getElementById('cover-detail');
const notice = document.getElementById('notice');

const PROGRAM_URL = 'MIRL%23CD.EXE';
const PROGRAM_FILE = '/d/MIRL#CD.EXE';
const DRIVE_C = '/c';

const state = {
  phase: 'loading',      // loading, library, ready, running, ended, failed
  library: null,         // on a site with no issue of its own: what its library shows
  presents: [],          // {t, w, h, lit} of each picture shown (the first 50); t from navigation
  presentCount: 0,
  keyTimes: [],          // the program's busy time per keystroke, ms
  console: '',
  exitCode: null,
  downloads: [],         // names offered as downloads
  zips: [],              // {names, size} of each zip of the exports taken
  syncs: 0,              // drive C: files saved to IndexedDB
  storageProblem: null,  // why drive C: cannot be saved, while it cannot
  hostMessages: [],      // the host's lines on standard error (damaged items)
  driveKey: null,        // the issue's drive C: store
  gestures: [],          // the touch gestures taken on the canvas
  offline: null,         // the service worker's registration: 'registered' or why not
  offlineKept: null,     // the set of the site's files the service worker keeps
  musicPlaying: false,
  musicReady: false,     // the music worklet is loaded
  muted: false,
  error: null,
  timing: { start: performance.now() },
};
window.mirlWeb = state;

// The magazine cannot start: said on the cover, which then starts nothing.
function fail(text) {
  state.phase = 'failed';
  state.error = text;
  coverText.textContent = 'The magazine cannot start.';
  coverDetail.textContent = text;
  coverDetail.hidden = false;
  cover.hidden = false;
  cover.classList.add('failed');
  console.error(text);
}

// --- The picture -------------------------------------------------------------------

// The size the canvas's picture is shown at before scaling, as the reader gives it for the
// picture's mode (320x200 at 4:3, as 640x480; every other mode at its own size), asked when
// the mode changes. Until the reader has shown a picture, the canvas's own size (the cover's
// 640x480).
let displaySize = (w, h) => [w, h];
let shown = [canvas.width, canvas.height];

// As the desktop window: each mode at the reader's display size; the largest whole factor
// in device pixels that fits, sharp; smaller rooms fit (aspect kept) and are smoothed. On
// a touch device the picture fills the room's width or height (aspect kept), as a phone's
// reader expects.
function layout() {
  const [dw, dh] = shown;
  const ratio = window.devicePixelRatio || 1;
  const roomW = stage.clientWidth * ratio, roomH = stage.clientHeight * ratio;
  if (roomW <= 0 || roomH <= 0) return;
  const f = Math.min(roomW / dw, roomH / dh);
  const whole = Math.floor(f);
  const factor = whole >= 1 && !touchDevice() ? whole : f;
  canvas.style.width = (dw * factor) / ratio + 'px';
  canvas.style.height = (dh * factor) / ratio + 'px';
  canvas.classList.toggle('smooth', factor !== Math.round(factor));
}
window.addEventListener('resize', layout);
document.addEventListener('fullscreenchange', layout);
if (window.ResizeObserver) new ResizeObserver(layout).observe(stage);
layout();

function present(bytes, w, h) {
  if (canvas.width !== w || canvas.height !== h) {
    canvas.width = w;
    canvas.height = h;
    shown = displaySize(w, h);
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
    if (lit && state.phase === 'running') offlineSoon();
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
// only about every twelfth frame wakes it (the reader's clock jumps the others). A key, the
// mouse or a touch on the canvas ends such a sleep at once and brings the animation frames
// back, as does a new picture.
let lastChange = -1e9;
const STILL_MS = 1000;
const STILL_SLEEP_MS = 200;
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

let audio = null;        // {context, node, mute, analyser}: the node once the worklet is loaded
let worklet = null;      // the worklet's loading, started when the program first plays music
let musicWanted = false;

// The cover's click makes the AudioContext (a browser lets sound start only from a click)
// and lets it rest at once: nothing of the music is fetched yet. The module plays in
// music/music.worklet.js (libopenmpt, from the chiptune3 package, the largest file of the
// site), which is loaded only when the program starts the music (the first-run answer "i",
// or the music button): a reader without music never fetches it, and the program's first
// frames never wait for it.
function makeAudio() {
  const AudioContextClass = window.AudioContext || window.webkitAudioContext;
  if (!AudioContextClass || !window.AudioWorkletNode) return;   // silent, not an error
  // Long buffers, as a music player may ask for: the audio threads wake every 170 ms (the
  // longest buffer Chromium gives, 8192 frames), not every 10 ms, and each wake costs the
  // page's processes CPU time (the music starts and a click on the mute button is heard
  // later, about 0.5 s in Chromium).
  const context = new AudioContextClass({ sampleRate: 48000, latencyHint: 0.2 });
  const mute = context.createGain();
  mute.gain.value = state.muted ? 0 : 1;
  mute.connect(context.destination);
  audio = { context, node: null, mute, analyser: null };
  // A running context costs CPU time even when silent: it rests until music plays.
  context.resume().then(() => {
    if (!musicWanted) return context.suspend();
  }).catch(() => {});
}

function loadWorklet() {
  if (!worklet) {
    worklet = (async () => {
      const { context, mute } = audio;
      await context.audioWorklet.addModule(new URL('./music/music.worklet.js', import.meta.url));
      const node = new AudioWorkletNode(context, 'mirl-music',
        { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2] });
      node.port.onmessage = (e) => {
        if (e.data && e.data.cmd === 'err') console.warn('music:', e.data.val);
      };
      node.connect(mute);
      audio.node = node;
      state.musicReady = true;
      return node;
    })();
    worklet.catch((e) => console.warn('no music:', e));
  }
  return worklet;
}

let playing = null;      // the module the program plays last
function musicStart(bytes) {
  musicWanted = true;
  state.musicPlaying = true;
  if (!audio) return;
  const module = playing = bytes.buffer;
  audio.context.resume().catch(() => {});
  // (The worklet holds the messages until libopenmpt is loaded.)
  loadWorklet().then((node) => {
    if (musicWanted && playing === module) node.port.postMessage({ cmd: 'play', val: module });
  }, () => {});
}

function musicStop() {
  musicWanted = false;
  state.musicPlaying = false;
  if (!audio) return;
  if (audio.node) audio.node.port.postMessage({ cmd: 'stop' });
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
// (The analyser is made at the first question: a page nobody asks costs none of its work.)
state.musicLevel = () => {
  if (!audio || audio.context.state !== 'running') return 0;
  if (!audio.analyser) {
    audio.analyser = audio.context.createAnalyser();
    audio.analyser.fftSize = 2048;
    audio.mute.connect(audio.analyser);
  }
  const data = new Float32Array(audio.analyser.fftSize);
  audio.analyser.getFloatTimeDomainData(data);
  let peak = 0;
  for (const v of data) peak = Math.max(peak, Math.abs(v));
  return peak;
};
state.audioState = () => (audio ? audio.context.state : 'none');

// --- Drive C: and the exports ------------------------------------------------------

let FS = null;
let drive = null;
const storage = document.getElementById('storage');

function storageProblem(text) {
  state.storageProblem = text;
  storage.textContent = text || '';
  storage.hidden = !text;
}

const exports = new Exports((path) => FS.readFile(path), (name) => {
  state.downloads.push(name);
  zipButton.hidden = false;
  zipButton.textContent = `Exports (${exports.made.size}) as zip`;
});
// Every mouse button and touch held on the page holds back the exports' downloads.
document.addEventListener('mousedown', (e) => exports.press('mouse' + e.button), true);
document.addEventListener('mouseup', (e) => exports.release('mouse' + e.button), true);
document.addEventListener('touchstart', (e) => {
  for (const t of e.changedTouches) exports.press('touch' + t.identifier);
}, { capture: true, passive: true });
for (const type of ['touchend', 'touchcancel']) {
  document.addEventListener(type, (e) => {
    for (const t of e.changedTouches) exports.release('touch' + t.identifier);
  }, { capture: true, passive: true });
}
window.addEventListener('blur', () => {
  for (const id of [...exports.held]) exports.release(id);
});

const zipButton = document.getElementById('zip');
zipButton.addEventListener('click', async () => {
  try {
    const bytes = await exports.zip();
    state.zips.push({ names: [...exports.made.keys()], size: bytes.length });
  } catch (e) {
    console.warn('zip:', e);
  }
});

state.syncPending = () => !drive || drive.pending();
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
  if (FS && FS.analyzePath(DRIVE_C).exists) walk(DRIVE_C);
  return out;
};

// A file of drive C: as bytes (tests).
state.readDriveC = (rel) => Array.from(FS.readFile(DRIVE_C + '/' + rel));

// Every file the program writes on drive C: is saved in IndexedDB by itself when it is
// closed or renamed into place, removed when the program removes it; an export is also
// offered as a download once it is complete.
function watchDriveC() {
  const close = FS.close;
  FS.close = function (stream) {
    const path = stream && stream.path;
    const written = stream && (stream.flags & 3) !== 0;
    const result = close.apply(this, arguments);
    // (A file another tab saved, being put in, is neither saved again nor offered.)
    if (written && drive && !drive.applying && drive.relative(path) !== null) {
      exports.written(path);
      drive.changed(path);
    }
    return result;
  };
  const rename = FS.rename;
  FS.rename = function (from, to) {
    const wasDir = FS.analyzePath(from).exists && FS.isDir(FS.stat(from).mode);
    const result = rename.apply(this, arguments);
    if (drive) {
      if (wasDir) drive.removedTree(from);
      else drive.changed(from);
      drive.changed(to);
      if (!drive.applying && drive.relative(to) !== null) exports.written(to);
    }
    return result;
  };
  for (const name of ['unlink', 'rmdir', 'mkdir']) {
    const original = FS[name];
    FS[name] = function (path) {
      const result = original.apply(this, arguments);
      if (drive) drive.changed(path);
      return result;
    };
  }
}

// `names`: drive C:'s names the store treats apart, as the reader gives them.
async function openDriveC(key, names) {
  drive = new DriveC(FS, DRIVE_C, {
    names,
    onProblem: storageProblem,
    onSaved: () => {
      state.syncs = drive.saves;
    },
  });
  state.driveKey = key;
  await drive.open(key);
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

// "Forget settings": drive C: emptied (settings, module, exports), then a fresh start. The
// first press only asks (the button says what a second press erases, for a few seconds), so
// that a stray tap under the key strip loses nothing.
const forgetButton = document.getElementById('forget');
const FORGET_LABEL = forgetButton.textContent;
const FORGET_ASK_MS = 4000;
let forgetAsked = 0;
forgetButton.addEventListener('click', async () => {
  if (!forgetAsked) {
    forgetButton.textContent = 'Erase drive C: and its exports? Press again';
    forgetButton.classList.add('asking');
    forgetAsked = setTimeout(() => {
      forgetAsked = 0;
      forgetButton.textContent = FORGET_LABEL;
      forgetButton.classList.remove('asking');
    }, FORGET_ASK_MS);
    return;
  }
  clearTimeout(forgetAsked);
  try {
    if (drive) {
      drive.applying = true;
      removeTree(DRIVE_C);
      await drive.clear();
    }
  } catch (e) {
    console.warn(e);
  }
  location.reload();
});

// --- Controls ------------------------------------------------------------------------

// Full screen takes the whole page: the picture, the key strip and the controls, so that the
// music button and the way back stay at hand.
document.getElementById('fullscreen').addEventListener('click', () => {
  if (document.fullscreenElement) document.exitFullscreen();
  else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen().catch(() => {});
  canvas.focus();
});
setUpTouch({
  canvas, stage, strip: document.getElementById('keys'), toggle: document.getElementById('keys-button'),
  onChange: layout, onGesture: (g) => state.gestures.push(g),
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
for (const b of document.querySelectorAll('#controls button, #keys button')) {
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

// The end of the program, said on the cover with what it last said: the last lines of its
// text (what a DOS screen showed after it) and the host's messages.
function ended(code) {
  state.exitCode = code;
  state.phase = 'ended';
  musicStop();
  offlineSoon();
  const said = lastText(state.console);
  const lines = [];
  if (state.hostMessages.length) lines.push(state.hostMessages.join('\n'));
  if (said) lines.push(said);
  coverDetail.textContent = lines.join('\n\n');
  coverDetail.hidden = lines.length === 0;
  coverText.textContent = (code === 0 ? 'The magazine has ended.' : `The magazine has ended (exit code ${code}).`) +
      ` ${startVerb()} to start it again.`;
  cover.hidden = false;
  cover.onclick = () => location.reload();
}

// "Tap" where the screen is touched, "Click" where a mouse points.
function startVerb() {
  return window.matchMedia && window.matchMedia('(pointer: coarse)').matches ? 'Tap' : 'Click';
}

// The last lines of the program's text (at most 12), without trailing blank lines.
function lastText(text) {
  const lines = text.replace(/\r\n?/g, '\n').split('\n').map((l) => l.replace(/\s+$/, ''));
  while (lines.length && lines[lines.length - 1] === '') lines.pop();
  return lines.slice(-12).join('\n');
}

// A line the host wrote on standard error ("MIRL#CD.EXE: CIKK.030 at archive offset 4790:
// cannot be unpacked: damaged data"): kept, and shown on the page as the desktop prints it.
function hostMessage(text) {
  if (!text.startsWith('MIRL#CD.EXE: ')) return console.warn(text);
  state.hostMessages.push(text);
  notice.textContent = state.hostMessages.join('\n');
  notice.hidden = false;
}

async function load() {
  const problem = missing();
  if (problem) return fail(problem);
  const programPromise = fetch(PROGRAM_URL).then((r) => {
    // A site with no issue of its own: the reader chooses one.
    if (r.status === 404) return null;
    if (!r.ok) throw new Error('the program file MIRL#CD.EXE could not be fetched (' + r.status + ')');
    return r.arrayBuffer();
  });
  const { default: createReader } = await import('./reader.js');
  state.timing.imported = performance.now();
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
    mirlExited: ended,
    print: (t) => console.log(t),
    printErr: hostMessage,
  });
  FS = module.FS;
  state.timing.instantiated = performance.now();
  displaySize = (w, h) => [module.ccall('mirl_display_width', 'number', ['number', 'number'], [w, h]),
    module.ccall('mirl_display_height', 'number', ['number', 'number'], [w, h])];
  exports.names = new Set(module.ccall('mirl_export_names', 'string', [], []).split('\n'));
  let program;
  try {
    program = await programPromise;
  } catch (e) {
    return fail(String(e.message || e));
  }
  // A bad option in the address is said before the start is offered.
  const wrong = module.ccall('mirl_query_problem', 'string', ['string'], [location.search]);
  if (wrong) return fail('This address asks for an option the magazine does not take: ' + wrong + '.');
  FS.mkdir('/d');
  if (program) FS.writeFile(PROGRAM_FILE, new Uint8Array(program));
  else await chooseIssue(module);
  try {
    await openDriveC(module.ccall('mirl_drive_key', 'string', [], []), {
      moduleFile: module.ccall('mirl_module_file', 'string', [], []),
      temporarySuffix: module.ccall('mirl_temporary_suffix', 'string', [], []),
    });
  } catch (e) {
    return fail('Drive C: could not be read from IndexedDB: ' + (e && e.message ? e.message : e));
  }
  state.timing.drive = performance.now();
  watchDriveC();
  const title = module.ccall('mirl_issue_title', 'string', [], []);
  if (title) document.title = title;
  state.phase = 'ready';
  state.timing.ready = performance.now();
  coverText.textContent = `${startVerb()} to start`;
  // A reader who has not clicked yet: the worker may fetch the site meanwhile.
  setTimeout(() => {
    if (state.phase === 'ready') offlineSoon();
  }, 2000);
  const start = async () => {
    if (state.phase !== 'ready') return;
    state.phase = 'running';
    state.timing.started = performance.now();
    cover.hidden = true;
    canvas.focus();
    try {
      makeAudio();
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

// The site with no issue of its own: the library until the reader opens an issue, whose file
// is then drive D:'s MIRL#CD.EXE. The address names the issue (#KEY), so that a reload opens
// it again; "Your issues" goes back to the library.
async function chooseIssue(module) {
  let choosing = true;
  offlineSoon();   // nothing of a start to slow down here
  // Only this page loads the library's script and looks (an issue's own page has no use for
  // them).
  const style = document.createElement('link');
  style.rel = 'stylesheet';
  style.href = 'library.css';
  const styled = new Promise((resolve) => {
    style.onload = style.onerror = resolve;
  });
  document.head.append(style);
  const [{ Library }] = await Promise.all([import('./library.js'), styled]);
  const reader = document.getElementById('reader');
  const controls = document.getElementById('controls');
  reader.hidden = true;
  controls.hidden = true;
  const library = new Library(document.getElementById('library'), {
    check: (bytes) => {
      FS.writeFile(PROGRAM_FILE, bytes);
      const problem = module.ccall('mirl_program_problem', 'string', [], []);
      if (problem) return { problem };
      return { key: module.ccall('mirl_drive_key', 'string', [], []),
        title: module.ccall('mirl_issue_title', 'string', [], []) };
    },
    // The phase is 'library' once the library shows what the browser keeps.
    onChange: (shown) => {
      state.library = shown;
      if (choosing) state.phase = 'library';
    },
  });
  let wanted = '';
  try {
    wanted = decodeURIComponent(location.hash.slice(1));
  } catch (e) {
    // not a key of ours
  }
  const chosen = await library.choose(wanted);
  choosing = false;
  if (chosen.note) hostMessage(chosen.note);
  FS.writeFile(PROGRAM_FILE, chosen.bytes);
  history.replaceState(null, '', '#' + encodeURIComponent(chosen.key));
  state.phase = 'loading';
  reader.hidden = false;
  controls.hidden = false;
  layout();
  const back = document.getElementById('library-button');
  back.hidden = false;
  back.addEventListener('click', () => {
    history.replaceState(null, '', location.pathname + location.search);
    location.reload();
  });
}

// The site is kept for reading offline (offline.js, the service worker); a new publish
// replaces it as a whole. A first visit registers the worker once the program shows its
// first picture (or has ended, or the cover has waited two seconds for its click): its
// fetching and checking of the site then does not delay the start on a slow device. A page
// the worker already controls registers it (the browser's check for a new worker) soon
// after its load.
let offlineAsked = false;
function offlineSoon() {
  if (offlineAsked) return;
  offlineAsked = true;
  if ('serviceWorker' in navigator) setTimeout(registerOffline, 500);
}
function registerOffline() {
  navigator.serviceWorker.register('offline.js').then(() => {
    state.offline = 'registered';
  }).catch((e) => {
    state.offline = 'failed: ' + (e && e.message ? e.message : e);
  });
}
if ('serviceWorker' in navigator) {
  navigator.serviceWorker.addEventListener('message', (e) => {
    if (e.data && e.data.type === 'kept') state.offlineKept = e.data.version;
  });
}

load().catch((e) => fail('The magazine could not be loaded: ' + (e && e.message ? e.message : e)));
if ('serviceWorker' in navigator && navigator.serviceWorker.controller) offlineSoon();
