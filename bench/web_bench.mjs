// The browser edition's figures, in Debian's chromium (headless) on the site that
// scripts/web.sh builds, served from 127.0.0.1 by the page test's static server:
//   - page load to the title picture: from the navigation to the first lit frame of the title,
//     less the time the page stood ready waiting for the cover's click; with nothing in the
//     browser's cache or the service worker's (cold, a first visit) and with them (warm, a
//     returning reader), drive C: holding the settings (music on, and off); cold loads also
//     with the whole browser pinned to one processor (taskset; MIRL_BENCH_CPU, default the
//     last), as a low-end phone gives a page about one core;
//   - the bytes the server sent before the title's first lit frame, and in all (counted once
//     the service worker has kept the site on a first visit, or the server has been quiet for
//     a second), from a plain server and from one that sends the precompressed copies
//     (NAME.br, NAME.gz) publish --web writes;
//   - page turns inside the page: the reader's busy time (WebAssembly) from a Right key to
//     its next wait for a key, over the 40 turns of the longest article (slot 70);
//   - the idle menu's CPU time of all the browser's processes per second of wall time, music
//     on and off in turn (RUNS windows of 10 s each, median), split by process kind, and the
//     same for an empty page in the same browser (the baseline).
//
//   node bench/web_bench.mjs [SITE_DIR] [RUNS]      (default build-web/site, 5 runs)
//   MIRL_BENCH_IDLE_ONLY=1 node bench/web_bench.mjs  (the warm loads and the idle menu only)

import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { cpus, tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { launch, serve } from '../tests/web/browser.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const site = resolve(process.argv[2] || join(here, '..', 'build-web', 'site'));
const runs = Number(process.argv[3] || 5);

const median = (xs) => {
  const s = xs.slice().sort((a, b) => a - b);
  return s.length % 2 ? s[s.length >> 1] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const RowY = (r) => 100 + 16 * r + 5;
const ButtonX = (b) => [25, 114, 202, 291, 379, 468, 556][b] + 24;
const kNextPage = 1, kMusic = 3, kButtonY = 450;

// CPU ticks (user + system) of the descendants of the process `pid` (the browser's
// processes are this script's children and theirs), by kind: the browser, its renderer
// (the page), the audio service, the GPU process, other helpers.
function treeTicks(pid) {
  const procs = new Map();
  for (const entry of readdirSync('/proc').filter((n) => /^\d+$/.test(n)).map(Number)) {
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'latin1');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      procs.set(entry, { ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // gone meanwhile
    }
  }
  const inTree = (p) => {
    for (let q = p, n = 0; q && n < 64; q = procs.get(q)?.ppid, n++) if (q === pid) return true;
    return false;
  };
  const kindOf = (p) => {
    let cmd = '';
    try {
      cmd = readFileSync(`/proc/${p}/cmdline`, 'latin1');
    } catch {
      return 'other';
    }
    if (!cmd.includes('chrom')) return 'other';
    if (cmd.includes('--type=renderer')) return 'renderer';
    if (cmd.includes('--type=gpu-process')) return 'gpu';
    if (cmd.includes('audio.mojom')) return 'audio';
    if (cmd.includes('--type=')) return 'other';
    return 'browser';
  };
  const out = { total: 0, browser: 0, renderer: 0, audio: 0, gpu: 0, other: 0 };
  for (const [p, info] of procs) {
    if (p === pid || !inTree(p)) continue;
    out.total += info.ticks;
    out[kindOf(p)] += info.ticks;
  }
  return out;
}
const kTicksPerSecond = 100;   // USER_HZ

// The machine's load average over the last minute (other work may share it), sampled after
// each load and each idle window.
const loadAverage = () => Number(readFileSync('/proc/loadavg', 'latin1').split(' ')[0]);
const loadAverages = [loadAverage()];

const server = await serve(site, 'edition');
const packed = await serve(site, 'edition', new Map(), { precompressed: true });
const home = mkdtempSync(join(tmpdir(), 'mirl-web-bench-'));
const browser = await launch(join(home, 'browser-home'));
const pinnedCpu = Number(process.env.MIRL_BENCH_CPU ?? cpus().length - 1);
const pinnedBrowser = await launch(join(home, 'pinned-home'), { cpu: pinnedCpu });
const until = (page, f, arg, timeout = 20000) => page.waitForFunction(f, arg, { timeout, polling: 20 });

// A browser's profile whose drive C: holds the settings (music on with "i", off with "n")
// and, with music, the module, as after a first visit. One per browser, answer and server
// (an origin each).
async function visited(on, answer, from) {
  const context = await on.newContext({ viewport: { width: 1280, height: 1024 } });
  const page = await context.newPage();
  await page.goto(from.url);
  await until(page, () => window.mirlWeb && window.mirlWeb.phase === 'ready');
  await page.click('#cover');
  await until(page, () => window.mirlWeb.console.includes('Akarsz zen'));
  await page.keyboard.press(answer);
  await until(page, () => window.mirlWeb.console.includes('CHOOSE A VGA CARD'));
  await page.keyboard.press('3');
  await until(page, () => window.mirlWeb.musicPlaying || window.mirlWeb.presentCount > 3);
  await page.keyboard.press('Space');
  await until(page, (music) => window.mirlWeb.musicPlaying === music && window.mirlWeb.syncs > 0 && !window.mirlWeb.syncPending(),
    answer === 'i');
  await page.close();
  return context;
}

// One load: navigation to the title's first lit frame, less the wait for the click; the
// bytes sent before that frame and in all.
async function load(context, from, cold) {
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  // Cold: nothing kept but drive C: (IndexedDB): the browser's cache, the service worker and
  // the site it keeps are cleared, as for a first visit.
  if (cold) {
    await cdp.send('Network.clearBrowserCache');
    await cdp.send('Storage.clearDataForOrigin', { origin: from.origin, storageTypes: 'cache_storage,service_workers' });
  }
  from.resetBytes();
  await page.goto(from.url);
  await until(page, () => window.mirlWeb && window.mirlWeb.phase === 'ready');
  await page.click('#cover');
  await until(page, () => window.mirlWeb.presents.some((p) => p.w === 640 && p.h === 480 && p.lit));
  const titleAt = await page.evaluate(() => performance.timeOrigin + window.mirlWeb.presents.find((p) => p.w === 640 && p.h === 480 && p.lit).t);
  // The bytes are counted once the service worker has done its start's work: on a first
  // visit its install fetches the site (what the browser's cache still holds fresh comes
  // from there) and says so; on a return it fetches site.sha256 and finds the publish kept,
  // and the browser asks for offline.js to see whether the worker changed. A return's
  // message can reach no page (the worker may answer before the page is its client), so
  // there the count is taken once the server has been quiet for a second.
  const kept = !cold || await until(page, () => !!window.mirlWeb.offlineKept && !!navigator.serviceWorker.controller,
    null, 30000).then(() => true, () => false);
  for (let last = -1, quiet = 0; quiet < 1000; quiet = from.bytesServed() === last ? quiet + 100 : 0) {
    last = from.bytesServed();
    await page.waitForTimeout(100);
  }
  const t = await page.evaluate(() => {
    const s = window.mirlWeb;
    const title = s.presents.find((p) => p.w === 640 && p.h === 480 && p.lit).t;
    return { ready: s.timing.ready, started: s.timing.started, title };
  });
  loadAverages.push(loadAverage());
  const sent = from.sent();
  return {
    page, bytes: from.bytesServed(), kept, ready: t.ready, toTitle: t.ready + (t.title - t.started),
    beforeTitle: sent.filter((r) => r.at <= titleAt).reduce((n, r) => n + r.bytes, 0),
    music: sent.some((r) => r.path.endsWith('/libopenmpt.worklet.js')),
  };
}

// RUNS cold loads on a profile.
async function coldLoads(context, from) {
  const out = [];
  for (let i = 0; i < runs; i++) {
    const r = await load(context, from, true);
    out.push(r);
    await r.page.close();
  }
  return out;
}

// MIRL_BENCH_IDLE_ONLY=1 measures the warm loads and the idle menu only.
const idleOnly = process.env.MIRL_BENCH_IDLE_ONLY === '1';
const coldRuns = {};
for (const [label, on, from, answer] of idleOnly ? [] : [
  ['music on', browser, server, 'i'], ['music off', browser, server, 'n'],
  ['music on, precompressed', browser, packed, 'i'], ['music off, precompressed', browser, packed, 'n'],
  ['pinned, music on', pinnedBrowser, server, 'i'], ['pinned, music off', pinnedBrowser, server, 'n'],
]) {
  const context = await visited(on, answer, from);
  coldRuns[label] = await coldLoads(context, from);
  await context.close();
}
const cold = coldRuns['music on'] || [];
const context = await visited(browser, 'i', server);
const warm = [];
for (let i = 0; i < runs; i++) {
  const r = await load(context, server, false);
  warm.push(r);
  if (i < runs - 1) await r.page.close();
}

// Page turns and the idle menu on the last warm page.
const page = warm[warm.length - 1].page;
const clickScreen = async (x, y) => {
  const box = await page.locator('#screen').boundingBox();
  await page.mouse.click(box.x + ((x + 0.5) * box.width) / 640, box.y + ((y + 0.5) * box.height) / 480);
};
await page.keyboard.press('Space');
await page.waitForTimeout(1500);
await clickScreen(ButtonX(kNextPage), kButtonY);   // the second page of the table of contents
await page.waitForTimeout(500);
await clickScreen(400, RowY(10));                  // slot 70: the right column's row 10
await page.waitForTimeout(1000);
const before = await page.evaluate(() => window.mirlWeb.keyTimes.length);
for (let i = 0; i < 40; i++) {
  await page.keyboard.press('ArrowRight');
  await page.waitForTimeout(120);
}
const turns = (await page.evaluate(() => window.mirlWeb.keyTimes.slice())).slice(before);
await page.keyboard.press('Escape');
await page.waitForTimeout(1500);

// CPU time of the browser's processes per second of wall time over `seconds`, in % of one
// core, in total and by kind.
async function idleCpu(on, seconds) {
  await on.waitForTimeout(2000);
  const t0 = treeTicks(process.pid), w0 = Date.now();
  await on.waitForTimeout(seconds * 1000);
  const t1 = treeTicks(process.pid), w1 = Date.now();
  const out = {};
  for (const k of Object.keys(t0)) out[k] = ((t1[k] - t0[k]) / kTicksPerSecond) / ((w1 - w0) / 1000) * 100;
  loadAverages.push(loadAverage());
  return out;
}
// Music on and off in turn (the program's music button), RUNS windows each.
const musicOn = [], musicOff = [];
for (let i = 0; i < runs; i++) {
  musicOn.push(await idleCpu(page, 10));
  await clickScreen(ButtonX(kMusic), kButtonY);
  musicOff.push(await idleCpu(page, 10));
  await clickScreen(ButtonX(kMusic), kButtonY);
}
await page.close();
// The baseline: the same browser showing an empty page.
const empty = [];
{
  const blank = await context.newPage();
  await blank.goto(server.origin + '/nothing-here');
  for (let i = 0; i < runs; i++) empty.push(await idleCpu(blank, 10));
  await blank.close();
}

const ms = (x) => `${x.toFixed(0)} ms`;
console.log(`site: ${site}, ${runs} runs each`);
const KiB = (b) => `${(b / 1024).toFixed(0)} KiB`;
for (const [label, rs] of Object.entries(coldRuns)) {
  console.log(`cold load, ${label}: to the title median ${ms(median(rs.map((r) => r.toTitle)))} ` +
    `(range ${ms(Math.min(...rs.map((r) => r.toTitle)))} to ${ms(Math.max(...rs.map((r) => r.toTitle)))}; ` +
    `ready for the click after ${ms(median(rs.map((r) => r.ready)))}); sent before the title ` +
    `${median(rs.map((r) => r.beforeTitle))} bytes (${KiB(median(rs.map((r) => r.beforeTitle)))}), in all ` +
    `${median(rs.map((r) => r.bytes))} bytes (${KiB(median(rs.map((r) => r.bytes)))}); music library fetched in ` +
    `${rs.filter((r) => r.music).length} of ${rs.length}`);
}
console.log(`(pinned: the browser and all its processes on processor ${pinnedCpu} by taskset)`);
console.log(`page load to the title picture, warm cache: median ${ms(median(warm.map((r) => r.toTitle)))} ` +
  `(range ${ms(Math.min(...warm.map((r) => r.toTitle)))} to ${ms(Math.max(...warm.map((r) => r.toTitle)))})`);
const unkept = [...cold, ...warm].filter((r) => !r.kept).length;
const bytesOf = (rs) => {
  const b = rs.map((r) => r.bytes);
  return `median ${median(b)} bytes (${(median(b) / 1048576).toFixed(2)} MiB; ${Math.min(...b)} to ${Math.max(...b)})`;
};
console.log(`transfer of ${cold.length ? `a cold load: ${bytesOf(cold)}; ` : ''}a warm load: ${bytesOf(warm)}` +
  (unkept ? ` (${unkept} first visits never heard the service worker keep the site)` : ''));
if (turns.length) {
  console.log(`page turns (slot 70, ${turns.length} turns): median ${median(turns).toFixed(3)} ms, ` +
    `max ${Math.max(...turns).toFixed(3)} ms, to page 37: ${turns.length > 35 ? turns[35].toFixed(3) : '?'} ms`);
} else {
  console.log('page turns: none measured');
}
const cpu = (xs) => {
  const total = xs.map((x) => x.total);
  const parts = ['renderer', 'audio', 'browser', 'gpu', 'other']
    .map((k) => `${k} ${median(xs.map((x) => x[k])).toFixed(1)}`).join(', ');
  return `median ${median(total).toFixed(1)} % of one core (range ${Math.min(...total).toFixed(1)} to ` +
    `${Math.max(...total).toFixed(1)}; ${parts})`;
};
console.log(`idle menu CPU of the browser's processes, ${runs} windows of 10 s each:`);
console.log(`  music on:   ${cpu(musicOn)}`);
console.log(`  music off:  ${cpu(musicOff)}`);
console.log(`  empty page: ${cpu(empty)}`);
console.log(`load average (1 min) during the runs: ${Math.min(...loadAverages).toFixed(1)} to ` +
  `${Math.max(...loadAverages).toFixed(1)} (median ${median(loadAverages).toFixed(1)})`);

await browser.close();
await pinnedBrowser.close();
await server.close();
await packed.close();
rmSync(home, { recursive: true, force: true });
