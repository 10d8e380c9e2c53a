// The browser edition's page around the reader, in Debian's chromium (headless):
//   - exports: presses of 10, 100 and 300 ms on an article and on a picture entry in export
//     mode give exactly one download each, byte for byte as `mirlpack extract` gives the
//     item, slots of 100 and more too (the second sample: its third page of contents holds
//     articles and a picture entry), and the exports as one zip;
//   - the run of both samples (publish --web): the shelf, each issue at the stable address
//     of its key with its own manifest (its name, its icons) and its own drive C: (named by
//     the issue's key) with its own module, and the store every issue shared before is taken
//     over;
//   - two tabs of one issue keep each other's files on drive C: (saved per file, taken over
//     at once), and a new tab finds both;
//   - a full storage quota is said on the page, the exports still download, and the save is
//     retried until it goes through;
//   - the end of the program says why (?xms=no: the program's own reason), and a damaged
//     archive's items are named as the desktop names them;
//   - a phone (touch, 390x844, no keyboard event at all): the first run on the key strip, the
//     menu, an article opened by a tap and turned by swipes and by the button, back, an
//     export, a turn to 844x390 with the screen whole and in proportion, then offline a
//     reload that reaches the menu again;
//   - the shelf of a run on a phone: the way back from an issue, and offline the shelf, an
//     issue read before and the way back again;
//   - a new publish at the same address replaces the kept site whole, at the next start,
//     also one in the same second with files of the same lengths; a page stays with the
//     publish it started with when the browser stops the service worker and starts it again.
//
//   node tests/web/page_test.mjs SITE_DIR PROGRAM MIRLPACK PROGRAM2
// SITE_DIR is scripts/web.sh's site (its assets/ beside it); PROGRAM and PROGRAM2 the two
// sample issues, which `publish --web` writes here as a run (the shelf, each issue in the
// folder of its key). Exit 0 when every check passed.
// MIRL_WEB_SCREENSHOT=FILE also writes the phone's menu as a PNG (docs/editions.md's picture).

import { spawnSync } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, utimesSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { check, tally } from '../support/checks.mjs';
import { differingPixels, launch, serve } from './browser.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [siteArg, programArg, packerArg, program2Arg] = process.argv.slice(2);
if (!siteArg || !programArg || !packerArg || !program2Arg) {
  console.error('usage: node page_test.mjs SITE_DIR PROGRAM MIRLPACK PROGRAM2');
  process.exit(2);
}
const site = resolve(siteArg), program = resolve(programArg), packer = resolve(packerArg);
const program2 = resolve(program2Arg);
const assets = join(dirname(site), 'assets');
if (!existsSync(join(site, 'index.html')) || !existsSync(join(assets, 'reader.wasm'))) {
  const why = `${site} has no site or ${assets} no assets: scripts/web.sh builds them`;
  if (process.env.MIRL_REQUIRE_BROWSER === '1') {
    console.error(`FAIL: ${why} (MIRL_REQUIRE_BROWSER=1: the browser test must run)`);
    process.exit(1);
  }
  console.log(`${why} (test skipped)`);
  process.exit(77);
}
const npmTree = resolve(process.env.MIRL_NPM_DIR || join(here, '..', '..', 'build', 'npm', 'web'));
const { unzipSync } = createRequire(join(npmTree, 'package.json'))('fflate');


const work = mkdtempSync(join(tmpdir(), 'mirl-page-test-'));
function run(file, args, cwd = work) {
  const r = spawnSync(file, args, { cwd, encoding: 'latin1' });
  if (r.status !== 0) throw new Error(`${file} ${args.join(' ')}: exit ${r.status}\n${r.stderr}`);
  return r;
}

// Screen geometry of the menu and the reader (as the scenario tests have it).
const RowY = (r) => 100 + 16 * r + 5;
const ButtonX = (b) => [25, 114, 202, 291, 379, 468, 556][b] + 24;
const kNext = 1, kBack = 2, kExport = 4, kButtonY = 450;
const RightColumnX = 400;

// The run of the two samples as `publish --web` writes it: the shelf, and each issue in the
// folder of its key; the second sample's items as `mirlpack extract` gives them.
const kFirstKey = 'mirl-cd-magazin-1995-3', kSecondKey = 'mirl-cd-magazin-1995-4';
let published = null;
function theRun() {
  if (published) return published;
  const out = join(work, 'run-site');
  run(packer, ['publish', '--web', program, program2, out, '--site', assets]);
  const extracted = join(work, 'second-extracted');
  run(packer, ['extract', program2, extracted]);
  run(packer, ['extract', program, join(work, 'first-extracted')]);
  published = { run: out, site: join(out, kSecondKey), extracted, url: (server) => `${server.url}${kSecondKey}/` };
  return published;
}

// The headless host's shots of an issue's first run (the ET4000 card, music as `music`
// answers): the title picture, the menu, and the first article's two pages, served as
// /__shots/NAME<tag>.png. The pages wait on them: the title is up (its keyboard flushed)
// before Space is pressed, the menu before it is used.
function issueShots(file, tag, music = 'I') {
  const dir = join(work, 'headless' + tag);
  mkdirSync(join(dir, 'c'), { recursive: true });
  const script = [
    'frames 2', `key ${music}`, 'frames 2', 'key 3', 'frames 120', `shot ${join(dir, 'title.png')}`,
    'key Space', 'frames 10', `shot ${join(dir, 'menu.png')}`,
    'key Enter', 'frames 3', `shot ${join(dir, 'p1.png')}`,
    'key Right', 'frames 3', `shot ${join(dir, 'p2.png')}`,
  ].join('\n') + '\n';
  writeFileSync(join(dir, 's.txt'), script);
  run(file, ['--headless', '--drive-c', join(dir, 'c'), '--script', join(dir, 's.txt')], dir);
  return ['title', 'menu', 'p1', 'p2'].map((n) => [`/__shots/${n}${tag}.png`, join(dir, `${n}.png`)]);
}
// The first sample's shots as NAME, the second's as NAME-2 (NAME-2n: with no music).
let allShots = null;
function referenceShots() {
  allShots ||= new Map([...issueShots(program, ''), ...issueShots(program2, '-2'), ...issueShots(program2, '-2n', 'N')]);
  return allShots;
}

const web = (page, f, arg) => page.evaluate(f, arg);
const until = (page, f, arg, timeout = 15000) => page.waitForFunction(f, arg, { timeout, polling: 50 });

// Waits for the canvas to show the reference state, but for at most `slack` pixels (the
// mouse pointer, which a tap puts on the screen and the keyboard's shots do not have).
async function shows(page, name, slack = 0, ms = 10000) {
  const end = Date.now() + ms;
  let d;
  do {
    d = await differingPixels(page, name);
    if (typeof d === 'number' && d <= slack) return true;
    await page.waitForTimeout(100);
  } while (Date.now() < end);
  await page.screenshot({ path: join(work, `${name}-page.png`) }).catch(() => {});
  return `${d} pixels differ`;
}

// Waits for the reference state `name` as `shows` does; a page that does not get there
// ends the part (what follows would act on the wrong screen).
async function reach(page, name, slack = 0, ms = 15000) {
  const got = await shows(page, name, slack, ms);
  if (got !== true) throw new Error(`the page does not reach the ${name} screen: ${got}`);
}

// The screen point (x, y) of the virtual 640x480 screen, in the page's CSS pixels.
async function screenPoint(page, x, y) {
  const box = await page.locator('#screen').boundingBox();
  return { x: box.x + ((x + 0.5) * box.width) / 640, y: box.y + ((y + 0.5) * box.height) / 480 };
}

// The first run with the keyboard (music yes, the ET4000 card), then the menu; `tag` names
// the issue's shots ('' the first sample, '-2' the second).
async function firstRun(page, url, tag = '') {
  await page.goto(url);
  await until(page, () => window.mirlWeb && window.mirlWeb.phase === 'ready');
  await page.click('#cover');
  await until(page, () => window.mirlWeb.console.includes('Akarsz zen'));
  await page.keyboard.press('i');
  await until(page, () => window.mirlWeb.console.includes('CHOOSE A VGA CARD'));
  await page.keyboard.press('3');
  await until(page, () => window.mirlWeb.console.includes('Decompressing modul'));
  await reach(page, 'title' + tag);
  await page.keyboard.press('Space');
  await reach(page, 'menu' + tag);
}

// The downloads of `page` while `action` runs and for `settle` ms after it.
async function downloadsOf(page, action, settle = 1500) {
  const got = [];
  const on = (d) => got.push(d);
  page.on('download', on);
  try {
    await action();
    await page.waitForTimeout(settle);
  } finally {
    page.off('download', on);
  }
  return Promise.all(got.map(async (d) => ({ name: d.suggestedFilename(), bytes: readFileSync(await d.path()) })));
}

async function press(page, x, y, ms) {
  const p = await screenPoint(page, x, y);
  await page.mouse.move(p.x, p.y);
  await page.waitForTimeout(100);
  await page.mouse.down();
  await page.waitForTimeout(ms);
  await page.mouse.up();
}

async function exportsTest(browser) {
  const issue = theRun();
  // (The run's root is served: the issue's folder reaches the run's one asset set beside it.)
  const server = await serve(issue.run, 'exports', referenceShots());
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 1024 } });
  const page = await context.newPage();
  try {
    await firstRun(page, issue.url(server), '-2');
    await press(page, ButtonX(kExport), kButtonY, 50);
    await page.waitForTimeout(300);
    const pressed = async (slot, x, row, name, ms) => {
      const got = await downloadsOf(page, () => press(page, x, RowY(row), ms));
      const want = readFileSync(join(issue.extracted, name));
      check(`a ${ms} ms press on slot ${slot} gives one download ${name}`,
        got.length === 1 && got[0].name === name, JSON.stringify(got.map((g) => g.name)));
      check(`the download of slot ${slot} (${ms} ms) equals mirlpack extract's ${name}`,
        got.length === 1 && Buffer.compare(got[0].bytes, want) === 0,
        got.length ? `${got[0].bytes.length} bytes, extract ${want.length}` : 'none');
    };
    // The third page: slots 104 and 110 (articles) and 107 (a picture entry).
    const turn = async (button) => {
      await press(page, ButtonX(button), kButtonY, 50);
      await page.waitForTimeout(500);
    };
    await turn(kNext);
    await turn(kNext);
    for (const ms of [10, 100, 300]) {
      await pressed(104, RightColumnX, 4, 'CIKK.104', ms);
      await pressed(107, RightColumnX, 7, 'MIRL0107.PCX', ms);
    }
    await pressed(110, RightColumnX, 10, 'CIKK.110', 100);
    // Back on the first page: slot 28.
    await turn(0);
    await turn(0);
    await pressed(28, RightColumnX, 8, 'CIKK.028', 100);
    const names = await web(page, () => window.mirlWeb.downloads.slice());
    check('every download is counted once', names.length === 8, JSON.stringify(names));

    // The exports since the page opened, as one zip.
    const [zip] = await Promise.all([page.waitForEvent('download', { timeout: 10000 }), page.click('#zip')]);
    const files = unzipSync(readFileSync(await zip.path()));
    const inZip = Object.keys(files).sort();
    check('the zip holds each export once', JSON.stringify(inZip) ===
      JSON.stringify(['CIKK.028', 'CIKK.104', 'CIKK.110', 'MIRL0107.PCX']), JSON.stringify(inZip));
    check('the zip\'s files equal mirlpack extract\'s', inZip.every((n) =>
      Buffer.compare(Buffer.from(files[n]), readFileSync(join(issue.extracted, n))) === 0));
  } finally {
    await context.close();
    await server.close();
  }
}

// The run of both samples on one origin: the shelf links each issue's stable address (the
// folder of its key); each issue's page and manifest carry its name, the manifest its icons;
// each issue has its own drive C: with its own module; the store every issue shared before
// is taken over (settings and exports, not its module) by an issue's new store.
async function issuesTest(browser) {
  const issue = theRun();
  const server = await serve(issue.run, 'run', referenceShots());
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 1024 } });
  try {
    const shelf = await context.newPage();
    await shelf.goto(server.url);
    const links = await shelf.$$eval('ol.shelf a', (as) => as.map((a) => a.getAttribute('href')));
    check('the shelf links both issues, newest first, each at the folder of its key',
      JSON.stringify(links) === JSON.stringify([`${kSecondKey}/index.html`, `${kFirstKey}/index.html`]), JSON.stringify(links));
    const shelfManifest = await web(shelf, async () => {
      const link = document.querySelector('link[rel=manifest]');
      return link ? (await fetch(link.href)).json() : null;
    });
    check('the shelf\'s manifest carries the run\'s name', shelfManifest && shelfManifest.name === 'Mirl CD Magazin',
      JSON.stringify(shelfManifest));
    await shelf.click(`ol.shelf a[href="${kSecondKey}/index.html"]`);
    await until(shelf, () => window.mirlWeb && window.mirlWeb.phase === 'ready');
    check('the shelf\'s link opens the issue at its stable address', shelf.url() === `${server.url}${kSecondKey}/index.html` &&
      await web(shelf, () => window.mirlWeb.driveKey) === kSecondKey, shelf.url());
    await shelf.close();

    const a = await context.newPage();
    await firstRun(a, `${server.url}${kFirstKey}/`);
    await press(a, ButtonX(kExport), kButtonY, 50);
    await a.waitForTimeout(300);
    await downloadsOf(a, () => press(a, RightColumnX, RowY(8), 50));
    await until(a, () => !window.mirlWeb.syncPending(), null, 10000);
    const b = await context.newPage();
    await b.goto(`${server.url}${kSecondKey}/`);
    await until(b, () => window.mirlWeb && window.mirlWeb.phase === 'ready');
    const titles = [await a.title(), await b.title()];
    check('each issue\'s page has the issue\'s name and number as its title',
      titles[0] === 'Mirl CD Magazin 1995/3' && titles[1] === 'Mirl CD Magazin 1995/4', JSON.stringify(titles));
    // The manifest of each issue: its name and its icons, square PNGs of the sizes named.
    for (const [page, title] of [[a, titles[0]], [b, titles[1]]]) {
      const got = await web(page, async () => {
        const m = await (await fetch(document.querySelector('link[rel=manifest]').href)).json();
        const icons = await Promise.all(m.icons.map(async (icon) => {
          const img = new Image();
          img.src = new URL(icon.src, document.querySelector('link[rel=manifest]').href).href;
          await img.decode().catch(() => {});
          return { sizes: icon.sizes, got: `${img.naturalWidth}x${img.naturalHeight}` };
        }));
        return { name: m.name, icons };
      });
      check(`the manifest of ${title} carries its name and its icons`, got.name === title && got.icons.length >= 2 &&
        got.icons.every((i) => i.sizes === i.got) && got.icons.some((i) => i.sizes === '512x512'), JSON.stringify(got));
    }
    const keys = [await web(a, () => window.mirlWeb.driveKey), await web(b, () => window.mirlWeb.driveKey)];
    check('each issue has its own drive C: store, named by its key',
      keys[0] === kFirstKey && keys[1] === kSecondKey, JSON.stringify(keys));
    const inB = await web(b, () => window.mirlWeb.driveC());
    check('another issue\'s drive C: holds none of the first issue\'s files', Object.keys(inB).length === 0,
      JSON.stringify(Object.keys(inB)));
    await b.click('#cover');
    const asked = await until(b, () => window.mirlWeb.console.includes('Akarsz zen'), null, 10000).then(() => true, () => false);
    check('another issue asks its own first-run questions', asked);
    if (asked) {
      await b.keyboard.press('i');
      await until(b, () => window.mirlWeb.console.includes('CHOOSE A VGA CARD'));
      await b.keyboard.press('3');
      await until(b, () => window.mirlWeb.console.includes('Decompressing modul'));
      // The title comes once the module is unpacked.
      await reach(b, 'title-2');
      const modules = [await web(a, () => window.mirlWeb.readDriveC('MIRL#CD/MIRL#CD.MOD')),
        await web(b, () => window.mirlWeb.readDriveC('MIRL#CD/MIRL#CD.MOD'))].map((m) => Buffer.from(m || []));
      const own = [readFileSync(join(work, 'first-extracted', 'MIRL#CD.MOD')), readFileSync(join(issue.extracted, 'MIRL#CD.MOD'))];
      check('each issue\'s drive C: holds its own module', modules.every((m, i) => m.length > 0 && Buffer.compare(m, own[i]) === 0) &&
        Buffer.compare(modules[0], modules[1]) !== 0, modules.map((m) => m.length).join(' / '));
    }

    // The store of before (Emscripten's IDBFS at /c), with the first issue's files.
    const cfg = Object.keys(await web(a, () => window.mirlWeb.driveC())).find((n) => n.endsWith('.CFG'));
    const files = {};
    for (const name of [cfg, 'MIRL#CD/CIKK.028', 'MIRL#CD/MIRL#CD.MOD']) {
      files[name] = await web(a, (n) => window.mirlWeb.readDriveC(n), name);
    }
    const old = await browser.newContext({ viewport: { width: 1280, height: 1024 } });
    try {
      const page = await old.newPage();
      await page.goto(server.url + 'no-such-page');
      await web(page, (f) => new Promise((ok, fail) => {
        const r = indexedDB.open('/c', 21);
        r.onupgradeneeded = () => r.result.createObjectStore('FILE_DATA');
        r.onerror = () => fail(r.error);
        r.onsuccess = () => {
          const t = r.result.transaction('FILE_DATA', 'readwrite');
          const s = t.objectStore('FILE_DATA');
          s.put({ timestamp: new Date(), mode: 0o40777 }, '/c/MIRL#CD');
          for (const [n, bytes] of Object.entries(f)) {
            s.put({ timestamp: new Date(), mode: 0o100666, contents: new Uint8Array(bytes) }, '/c/' + n);
          }
          t.oncomplete = () => ok();
          t.onerror = () => fail(t.error);
        };
      }), files);
      await page.goto(`${server.url}${kSecondKey}/`);
      await until(page, () => window.mirlWeb && window.mirlWeb.phase === 'ready');
      const taken = await web(page, () => window.mirlWeb.driveC());
      check('the store of before is taken over: settings and exports, not its module',
        cfg in taken && 'MIRL#CD/CIKK.028' in taken && !('MIRL#CD/MIRL#CD.MOD' in taken), JSON.stringify(Object.keys(taken)));
      await page.click('#cover');
      await until(page, () => window.mirlWeb.console.includes('Decompressing modul'), null, 10000).catch(() => {});
      const text = await web(page, () => window.mirlWeb.console);
      check('with the settings taken over no question is asked, and the issue unpacks its own module',
        !text.includes('Akarsz') && text.includes('Decompressing modul'), JSON.stringify(text.slice(0, 300)));
    } finally {
      await old.close();
    }
  } finally {
    await context.close();
    await server.close();
  }
}

async function tabsTest(browser) {
  const server = await serve(site, 'tabs', referenceShots());
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 1024 } });
  try {
    const a = await context.newPage();
    await firstRun(a, server.url);
    await until(a, () => window.mirlWeb.syncs > 0 && !window.mirlWeb.syncPending(), null, 10000);
    const b = await context.newPage();
    await b.goto(server.url);
    await until(b, () => window.mirlWeb && window.mirlWeb.phase === 'ready');
    await b.click('#cover');
    // With the first tab's settings no question is asked: the title comes.
    await reach(b, 'title');
    check('a second tab starts with the first tab\'s settings',
      !(await web(b, () => window.mirlWeb.console)).includes('Akarsz'));
    await b.keyboard.press('Space');
    await reach(b, 'menu');
    for (const [page, row] of [[a, 8], [b, 9]]) {
      await page.bringToFront();
      await press(page, ButtonX(kExport), kButtonY, 50);
      await page.waitForTimeout(300);
      await downloadsOf(page, () => press(page, RightColumnX, RowY(row), 50));
      await until(page, () => !window.mirlWeb.syncPending(), null, 10000);
    }
    const has = (files) => 'MIRL#CD/CIKK.028' in files && 'MIRL#CD/CIKK.029' in files;
    for (const page of [a, b]) {
      await until(page, () => ['MIRL#CD/CIKK.028', 'MIRL#CD/CIKK.029'].every((n) => n in window.mirlWeb.driveC()), null, 5000)
        .catch(() => {});
    }
    const inA = await web(a, () => window.mirlWeb.driveC());
    const inB = await web(b, () => window.mirlWeb.driveC());
    check('each tab takes the other tab\'s export at once', has(inA) && has(inB),
      `A ${JSON.stringify(Object.keys(inA))}, B ${JSON.stringify(Object.keys(inB))}`);
    const offered = [await web(a, () => window.mirlWeb.downloads), await web(b, () => window.mirlWeb.downloads)];
    check('a tab offers its own exports only, not those it takes from the other',
      JSON.stringify(offered) === JSON.stringify([['CIKK.028'], ['CIKK.029']]), JSON.stringify(offered));
    const c = await context.newPage();
    await c.goto(server.url);
    await until(c, () => window.mirlWeb && window.mirlWeb.phase === 'ready');
    const inC = await web(c, () => window.mirlWeb.driveC());
    check('a new tab finds both tabs\' exports', has(inC), JSON.stringify(Object.keys(inC)));
    check('a new tab finds the settings and the module',
      'MIRL#CD/MIRL#CD.MOD' in inC && Object.keys(inC).some((n) => n.endsWith('.CFG')), JSON.stringify(Object.keys(inC)));
  } finally {
    await context.close();
    await server.close();
  }
}

async function quotaTest(browser) {
  const server = await serve(site, 'quota', referenceShots());
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 1024 } });
  const page = await context.newPage();
  try {
    const cdp = await context.newCDPSession(page);
    await cdp.send('Storage.overrideQuotaForOrigin', { origin: server.origin, quotaSize: 20000 });
    await firstRun(page, server.url);
    await until(page, () => window.mirlWeb.storageProblem, null, 10000).catch(() => {});
    const said = await web(page, () => {
      const s = document.getElementById('storage');
      return s.hidden ? '' : s.textContent;
    });
    check('a full quota is said on the page', said.includes('Drive C: cannot be saved') && said.includes('full'), said);
    await press(page, ButtonX(kExport), kButtonY, 50);
    await page.waitForTimeout(300);
    const got = await downloadsOf(page, () => press(page, RightColumnX, RowY(8), 50));
    check('with the quota full an export still downloads', got.length === 1 && got[0].name === 'CIKK.028',
      JSON.stringify(got.map((g) => g.name)));
    // Room again: the retry saves drive C:, and the message goes.
    await cdp.send('Storage.overrideQuotaForOrigin', { origin: server.origin });
    const saved = await until(page, () => !window.mirlWeb.storageProblem && !window.mirlWeb.syncPending(), null, 15000)
      .then(() => true, () => false);
    check('the save is retried and goes through once there is room', saved);
    check('the message goes when the save went through', await web(page, () => document.getElementById('storage').hidden));
    await page.reload();
    await until(page, () => window.mirlWeb && window.mirlWeb.phase === 'ready');
    const files = await web(page, () => window.mirlWeb.driveC());
    check('after the retry a reload finds the settings, the module and the export',
      'MIRL#CD/CIKK.028' in files && 'MIRL#CD/MIRL#CD.MOD' in files, JSON.stringify(Object.keys(files)));
  } finally {
    await context.close();
    await server.close();
  }
}

async function endingsTest(browser) {
  // A copy of the site whose program file has 200 bytes flipped inside its archive.
  const damaged = join(work, 'damaged-site');
  cpSync(site, damaged, { recursive: true });
  const file = readFileSync(join(damaged, 'MIRL#CD.EXE'));
  const at = Math.floor(file.length / 2);
  for (let i = at; i < at + 200; i++) file[i] ^= 0x5A;
  writeFileSync(join(damaged, 'MIRL#CD.EXE'), file);
  const server = await serve(site, 'ends');
  const damagedServer = await serve(damaged, 'damaged');
  const context = await browser.newContext({ viewport: { width: 1280, height: 1024 } });
  try {
    const page = await context.newPage();
    await page.goto(server.url + '?xms=no');
    await until(page, () => window.mirlWeb && window.mirlWeb.phase === 'ready');
    await page.click('#cover');
    await until(page, () => window.mirlWeb.phase === 'ended', null, 15000).catch(() => {});
    const cover = await web(page, () => (document.getElementById('cover').hidden ? '' : document.getElementById('cover').innerText));
    check('?xms=no ends with the program\'s own reason on the page',
      cover.includes('Nincs XMS Driver a memóriában!') && cover.includes('The magazine has ended'), cover);

    const bad = await context.newPage();
    await bad.goto(damagedServer.url);
    await until(bad, () => window.mirlWeb && window.mirlWeb.phase === 'ready');
    await bad.click('#cover');
    await until(bad, () => window.mirlWeb.hostMessages.length > 0, null, 10000).catch(() => {});
    const lines = await web(bad, () => window.mirlWeb.hostMessages.slice());
    const notice = await web(bad, () => (document.getElementById('notice').hidden ? '' : document.getElementById('notice').textContent));
    const form = /^MIRL#CD\.EXE: \S+ at archive offset \d+: cannot be unpacked: .+$/;
    check('a damaged archive\'s items are named on the page as the desktop names them',
      lines.length > 0 && lines.every((l) => form.test(l)) && lines.every((l) => notice.includes(l)),
      `${JSON.stringify(lines)} / ${JSON.stringify(notice)}`);
  } finally {
    await context.close();
    await server.close();
    await damagedServer.close();
  }
}

// Real touches through the browser's input (no keyboard event is sent at all).
async function swipe(cdp, from, to, ms = 200) {
  const steps = 6;
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: from.x, y: from.y }] });
  for (let i = 1; i <= steps; i++) {
    await new Promise((r) => setTimeout(r, ms / steps));
    const x = from.x + ((to.x - from.x) * i) / steps, y = from.y + ((to.y - from.y) * i) / steps;
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x, y }] });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

// The canvas whole inside the viewport, at 4:3, filling its room's width or height, and
// apart from the key strip; every visible control at least 44 CSS pixels each way.
async function screenWhole(page) {
  return web(page, () => {
    const c = document.getElementById('screen').getBoundingClientRect();
    const stage = document.getElementById('stage').getBoundingClientRect();
    const keys = document.getElementById('keys');
    const k = keys.getBoundingClientRect();
    const problems = [];
    if (c.left < -0.5 || c.top < -0.5 || c.right > innerWidth + 0.5 || c.bottom > innerHeight + 0.5) problems.push('outside the viewport');
    if (Math.abs(c.width / c.height - 4 / 3) > 0.01) problems.push(`aspect ${c.width / c.height}`);
    if (Math.abs(c.width - stage.width) > 1 && Math.abs(c.height - stage.height) > 1) problems.push('fills neither width nor height');
    if (!keys.hidden && k.left < c.right - 0.5 && c.left < k.right - 0.5 && k.top < c.bottom - 0.5 && c.top < k.bottom - 0.5) {
      problems.push('the key strip covers the screen');
    }
    for (const b of document.querySelectorAll('button')) {
      const r = b.getBoundingClientRect();
      if (r.width > 0 && (r.width < 44 || r.height < 44)) problems.push(`${b.id || b.textContent} ${r.width}x${r.height}`);
    }
    if (document.scrollingElement.scrollHeight > innerHeight || scrollY !== 0) problems.push('the page scrolls');
    return { problems, canvas: [c.width, c.height] };
  });
}

// The pixels that differ from the shot `name` within `r` of the screen point (x, y).
const differingAround = (page, name, x, y, r) => page.evaluate(async ([n, cx, cy, radius]) => {
  const img = new Image();
  img.src = sessionStorage.getItem(`shot-${n}`) || `/__shots/${n}.png`;
  await img.decode();
  const c = document.createElement('canvas');
  c.width = img.width;
  c.height = img.height;
  c.getContext('2d').drawImage(img, 0, 0);
  const x0 = Math.max(0, cx - radius), y0 = Math.max(0, cy - radius);
  const w = Math.min(c.width, cx + radius) - x0, h = Math.min(c.height, cy + radius) - y0;
  const want = c.getContext('2d').getImageData(x0, y0, w, h).data;
  const got = document.getElementById('screen').getContext('2d').getImageData(x0, y0, w, h).data;
  let count = 0;
  for (let i = 0; i < want.length; i += 4) {
    if (want[i] !== got[i] || want[i + 1] !== got[i + 1] || want[i + 2] !== got[i + 2]) count++;
  }
  return count;
}, [name, x, y, r]);

async function phoneTest(browser) {
  const shots = referenceShots();
  const server = await serve(site, 'phone', shots);
  const context = await browser.newContext({
    acceptDownloads: true, viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
  });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  try {
    await page.addInitScript(() => {
      // The test's own check that no keyboard event comes from outside the page.
      window.__trustedKeys = 0;
      addEventListener('keydown', (e) => { if (e.isTrusted) window.__trustedKeys++; }, true);
    });
    const cdp = await context.newCDPSession(page);
    await page.goto(server.url);
    await until(page, () => window.mirlWeb && window.mirlWeb.phase === 'ready');
    check('the key strip shows on a touch device', await page.locator('#keys').isVisible());
    await page.locator('#cover').tap();
    await until(page, () => window.mirlWeb.console.includes('Akarsz zen'));
    await page.locator('#keys button[data-key="i"]').tap();
    await until(page, () => window.mirlWeb.console.includes('CHOOSE A VGA CARD'));
    await page.locator('#keys button[data-key="3"]').tap();
    await until(page, () => window.mirlWeb.console.includes('Decompressing modul'));
    await reach(page, 'title', 400);
    await page.locator('#keys button[data-key=" "]').tap();
    check('the first run is done with taps on the key strip: the menu', await shows(page, 'menu', 400));
    if (process.env.MIRL_WEB_SCREENSHOT) await page.screenshot({ path: process.env.MIRL_WEB_SCREENSHOT });
    let whole = await screenWhole(page);
    check('portrait 390x844: the screen whole, 4:3, filling, clear of the strip, controls of 44 px',
      whole.problems.length === 0, JSON.stringify(whole));

    // The first entry (slot 27, the menu's selection) opened by a tap.
    let p = await screenPoint(page, RightColumnX, RowY(7));
    await page.touchscreen.tap(p.x, p.y);
    check('a tap opens the article', await shows(page, 'p1', 400));
    // Once the finger is up the pointer goes where it hides nothing (the bottom right
    // corner): where the finger was, the page is the keyboard's shot.
    let under;
    for (const end = Date.now() + 5000; (under = await differingAround(page, 'p1', RightColumnX, RowY(7), 24)) !== 0 &&
      Date.now() < end;) await page.waitForTimeout(100);
    check('after a tap the pointer leaves the place of the finger', under === 0, `${under} pixels differ there`);
    const left = await screenPoint(page, 80, 260), right = await screenPoint(page, 560, 260);
    await swipe(cdp, right, left);
    check('a swipe to the left turns to the next page', await shows(page, 'p2', 400));
    await swipe(cdp, left, right);
    check('a swipe to the right turns back', await shows(page, 'p1', 400));
    p = await screenPoint(page, ButtonX(kNext), kButtonY);
    await page.touchscreen.tap(p.x, p.y);
    check('a tap on the next-page button turns the page', await shows(page, 'p2', 400));
    p = await screenPoint(page, ButtonX(kBack), kButtonY);
    await page.touchscreen.tap(p.x, p.y);
    check('the back button goes back to the menu', await shows(page, 'menu', 400));

    // An export by taps.
    p = await screenPoint(page, ButtonX(kExport), kButtonY);
    await page.touchscreen.tap(p.x, p.y);
    await page.waitForTimeout(300);
    p = await screenPoint(page, RightColumnX, RowY(8));
    const extracted = join(work, 'phone-extracted');
    run(packer, ['extract', program, extracted]);
    const got = await downloadsOf(page, () => page.touchscreen.tap(p.x, p.y));
    check('a tap in export mode gives one download, equal to mirlpack extract\'s CIKK.028',
      got.length === 1 && got[0].name === 'CIKK.028' && Buffer.compare(got[0].bytes, readFileSync(join(extracted, 'CIKK.028'))) === 0,
      JSON.stringify(got.map((g) => [g.name, g.bytes.length])));
    p = await screenPoint(page, ButtonX(kExport), kButtonY);
    await page.touchscreen.tap(p.x, p.y);

    // Landscape.
    await page.setViewportSize({ width: 844, height: 390 });
    for (const end = Date.now() + 5000; (whole = await screenWhole(page)).problems.length && Date.now() < end;) {
      await page.waitForTimeout(100);
    }
    check('landscape 844x390: the screen whole, 4:3, filling, clear of the strip, controls of 44 px',
      whole.problems.length === 0, JSON.stringify(whole));
    check('full screen and mute are at hand', await page.locator('#fullscreen').isVisible() &&
      await page.locator('#music').isVisible());
    await page.locator('#fullscreen').tap();
    await until(page, () => !!document.fullscreenElement, null, 5000).catch(() => {});
    check('in full screen the music button stays at hand', await web(page, () => !!document.fullscreenElement) &&
      await page.locator('#music').isVisible() && await page.locator('#keys').isVisible());
    await page.locator('#music').tap();
    check('the music button mutes in full screen', await web(page, () => window.mirlWeb.muted));
    await page.locator('#music').tap();
    await page.locator('#fullscreen').tap();
    await until(page, () => !document.fullscreenElement, null, 5000).catch(() => {});
    check('no keyboard event reached the page from outside', await web(page, () => window.__trustedKeys) === 0);
    check('no script error on the phone', errors.length === 0, errors.join('; '));

    // Offline: the service worker keeps the site; a reload reaches the menu.
    await until(page, () => !!window.mirlWeb.offlineKept && !!navigator.serviceWorker.controller, null, 15000).catch(() => {});
    await until(page, () => !window.mirlWeb.syncPending(), null, 10000);
    await web(page, async () => {
      for (const name of ['title', 'menu']) {
        const blob = await (await fetch(`/__shots/${name}.png`)).blob();
        const url = await new Promise((ok) => {
          const r = new FileReader();
          r.onload = () => ok(r.result);
          r.readAsDataURL(blob);
        });
        sessionStorage.setItem(`shot-${name}`, url);
      }
    });
    await context.setOffline(true);
    await page.reload();
    const ready = await until(page, () => window.mirlWeb && window.mirlWeb.phase === 'ready', null, 15000).then(() => true, () => false);
    check('offline, a reload loads the edition again, from the service worker',
      ready && await web(page, () => !!navigator.serviceWorker.controller));
    if (ready) {
      await page.locator('#cover').tap();
      await reach(page, 'title', 400);
      await page.locator('#keys button[data-key=" "]').tap();
      await page.setViewportSize({ width: 390, height: 844 });
      check('offline, the reloaded edition reaches the menu', await shows(page, 'menu', 400));
    }
    await context.setOffline(false);
  } finally {
    await context.close();
    await server.close();
  }
}

// The shelf of a run on a phone: each issue's page leads back to the shelf, and once both
// were visited the shelf and its issues read offline, back and forth.
async function shelfTest(browser) {
  const issue = theRun();
  const server = await serve(issue.run, 'shelf');
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  const shelfReady = () => until(page, () => document.querySelectorAll('ol.shelf a').length === 2);
  const issueReady = () => until(page, () => window.mirlWeb && window.mirlWeb.phase === 'ready');
  try {
    await page.goto(server.url);
    await shelfReady();
    await until(page, () => !!navigator.serviceWorker.controller, null, 15000);
    check('the shelf has no way back of its own', await page.locator('#shelf').count() === 0);
    await page.locator(`ol.shelf a[href="${kSecondKey}/index.html"]`).tap();
    await issueReady();
    check('on a touch screen the cover says "Tap to start"',
      await web(page, () => document.getElementById('cover-text').textContent) === 'Tap to start');
    await until(page, () => !!window.mirlWeb.offlineKept && !!navigator.serviceWorker.controller, null, 15000);
    check('an issue of a run shows the way back to the shelf', await page.locator('#shelf').isVisible());
    await page.locator('#shelf').tap();
    await shelfReady();
    check('the way back leads to the shelf', page.url() === `${server.url}index.html`, page.url());

    await context.setOffline(true);
    await page.reload();
    const offlineShelf = await shelfReady().then(() => true, () => false);
    check('offline, the shelf loads again, its pictures too', offlineShelf &&
      await web(page, () => [...document.images].every((i) => i.complete && i.naturalWidth > 0)));
    if (offlineShelf) {
      await page.locator(`ol.shelf a[href="${kSecondKey}/index.html"]`).tap();
      const offlineIssue = await issueReady().then(() => true, () => false);
      check('offline, the shelf opens an issue read before', offlineIssue);
      if (offlineIssue) {
        await page.locator('#shelf').tap();
        check('offline, the issue leads back to the shelf', await shelfReady().then(() => true, () => false));
      }
    }
  } finally {
    await context.setOffline(false);
    await context.close();
    await server.close();
  }
}

// A long press is a right click: on the menu's next-page button, the last page of the table
// of contents (the issue built here has three), where a tap turns one page.
async function longPressTest(browser) {
  const issue = theRun();
  const server = await serve(issue.run, 'long', referenceShots());
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  try {
    const cdp = await context.newCDPSession(page);
    await page.goto(issue.url(server));
    await until(page, () => window.mirlWeb && window.mirlWeb.phase === 'ready');
    await page.locator('#cover').tap();
    await until(page, () => window.mirlWeb.console.includes('Akarsz zen'));
    await page.locator('#keys button[data-key="n"]').tap();
    await until(page, () => window.mirlWeb.console.includes('CHOOSE A VGA CARD'));
    await page.locator('#keys button[data-key="3"]').tap();
    await reach(page, 'title-2n', 400);
    await page.locator('#keys button[data-key=" "]').tap();
    await reach(page, 'menu-2n', 400);
    const screen = () => web(page, () => document.getElementById('screen').toDataURL());
    const next = await screenPoint(page, ButtonX(kNext), kButtonY), prev = await screenPoint(page, ButtonX(0), kButtonY);
    const tap = async (p) => {
      await page.touchscreen.tap(p.x, p.y);
      await page.waitForTimeout(700);
    };
    await tap(next);
    const second = await screen();
    await tap(prev);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: next.x, y: next.y }] });
    await page.waitForTimeout(800);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await page.waitForTimeout(700);
    const long = await screen();
    // The third page reached by taps, for comparison.
    await tap(prev);
    await tap(next);
    const third = await screen();
    check('a long press on the next-page button goes to the last page (a right click)',
      long !== second && long === third && (await web(page, () => window.mirlWeb.gestures)).includes('long'));
    // The first-run answer was "no music": nothing of the music was fetched, and the service
    // worker, which keeps the rest of the site, has not fetched it either.
    await until(page, () => !!window.mirlWeb.offlineKept, null, 15000).catch(() => {});
    const kept = await web(page, async () => {
      const urls = [];
      for (const name of await caches.keys()) urls.push(...(await (await caches.open(name)).keys()).map((k) => k.url));
      return urls;
    });
    const music = server.sent().filter((r) => r.path.includes('/music/'));
    check('without music the music\'s files are never fetched, nor kept by the service worker',
      music.length === 0 && kept.some((u) => u.endsWith('/reader.wasm')) && !kept.some((u) => u.includes('/music/')),
      JSON.stringify({ music, kept: kept.length }));
  } finally {
    await context.close();
    await server.close();
  }
}

// A new publish at the same address: the page that is open keeps the set it started with,
// the next start gets the new publish whole, and the old set is dropped. Then a publish in
// the same second whose files keep their lengths (one byte of page.css changed, every file's
// time set back): the server's headers say nothing changed, site.sha256 does, and the
// browser's cache (the server answers 304 to the unchanged times) is not taken for it.
async function republishTest(browser) {
  const served = join(work, 'republished');
  run(packer, ['publish', '--web', program, served, '--site', assets]);
  const server = await serve(served, 'republish', new Map(), { conditional: true });
  const context = await browser.newContext({ viewport: { width: 1280, height: 1024 } });
  const page = await context.newPage();
  const sets = () => web(page, async () => (await caches.keys()).filter((n) => !n.endsWith(' current')).length);
  // The service worker has kept a whole set and controls the page.
  const kept = () => until(page, () => !!window.mirlWeb.offlineKept && !!navigator.serviceWorker.controller, null, 15000);
  const start = async () => {
    await page.reload();
    await until(page, () => window.mirlWeb && window.mirlWeb.phase === 'ready');
  };
  try {
    await page.goto(server.url);
    await until(page, () => window.mirlWeb && window.mirlWeb.phase === 'ready');
    await kept();
    const first = await web(page, () => window.mirlWeb.driveKey);
    const firstSet = await web(page, () => window.mirlWeb.offlineKept);
    // The other sample published over it.
    run(packer, ['publish', '--web', program2, served, '--site', assets]);
    await start();
    const during = await web(page, () => window.mirlWeb.driveKey);
    check('the start after a new publish is served whole from the set it found', during === first, `${first} / ${during}`);
    // The new publish is kept in the background.
    await until(page, (v) => window.mirlWeb.offlineKept && window.mirlWeb.offlineKept !== v, firstSet, 15000).catch(() => {});
    await start();
    const after = await web(page, () => window.mirlWeb.driveKey);
    check('the next start gets the new publish', first === kFirstKey && after === kSecondKey, `${first} / ${after}`);
    // A third start: the set before the last is dropped.
    await start();
    await until(page, async () => (await caches.keys()).filter((n) => !n.endsWith(' current')).length <= 2, null, 5000)
      .catch(() => {});
    check('at most the set in use and the one before are kept', await sets() <= 2, String(await sets()));

    // The same second, the same lengths. The set the service worker holds as the current one
    // (its own record in the page's origin).
    const currentSet = () => web(page, async () => {
      const meta = await caches.open('mirlcd ' + new URL('./', location.href).href + ' current');
      const r = await meta.match(new URL('.current', location.href).href);
      return r ? r.text() : null;
    });
    const secondSet = await currentSet();
    // (The precompressed copies, which this server does not send, may change their lengths.)
    const files = readdirSync(served, { recursive: true }).map((n) => join(served, n))
      .filter((f) => statSync(f).isFile() && !/\.(gz|br)$/.test(f));
    const before = new Map(files.map((f) => [f, statSync(f)]));
    const changed = join(work, 'assets-changed');
    cpSync(assets, changed, { recursive: true });
    const css = readFileSync(join(changed, 'page.css'), 'utf8');
    writeFileSync(join(changed, 'page.css'), css.replaceAll('#000', '#010'));
    run(packer, ['publish', '--web', program2, served, '--site', changed]);
    for (const [f, st] of before) utimesSync(f, st.atime, st.mtime);
    // (Last-Modified gives whole seconds.)
    const second = (st) => Math.floor(st.mtimeMs / 1000);
    const moved = [...before].filter(([f, st]) => statSync(f).size !== st.size || second(statSync(f)) !== second(st));
    check('the publish in the same second keeps every file\'s length and time', moved.length === 0,
      moved.map(([f]) => f).join(' '));
    await start();
    for (let i = 0; i < 150 && (await currentSet()) === secondSet; i++) await page.waitForTimeout(100);
    await start();
    const style = await web(page, async () => (await fetch(document.querySelector('link[rel=stylesheet]').href)).text());
    const thirdSet = await currentSet();
    check('a publish in the same second at the same lengths is noticed: the next start gets it',
      secondSet && thirdSet && thirdSet !== secondSet && style.includes('#010') && !style.includes('#000'),
      `${secondSet} / ${thirdSet}: ${style.slice(0, 80)}`);
  } finally {
    await context.close();
    await server.close();
  }
}

// A page started with one publish stays with it when the browser stops the idle service
// worker and starts it again (Chromium does after about 30 s idle; here at once, through the
// DevTools protocol): the page's later requests, its own issue's files and the set's, are
// still those of the publish it started with, though a new publish (another issue, a changed
// zip/fflate.js) has been kept meanwhile.
async function restartTest(browser) {
  const served = join(work, 'restarted');
  run(packer, ['publish', '--web', program, served, '--site', assets]);
  const server = await serve(served, 'restart');
  const context = await browser.newContext({ viewport: { width: 1280, height: 1024 } });
  const page = await context.newPage();
  const kept = () => until(page, () => !!window.mirlWeb.offlineKept && !!navigator.serviceWorker.controller, null, 15000);
  try {
    await page.goto(server.url);
    await until(page, () => window.mirlWeb && window.mirlWeb.phase === 'ready');
    await kept();
    const firstSet = await web(page, () => window.mirlWeb.offlineKept);
    const changed = join(work, 'assets-fflate');
    cpSync(assets, changed, { recursive: true });
    writeFileSync(join(changed, 'zip', 'fflate.js'), readFileSync(join(assets, 'zip', 'fflate.js'), 'latin1') +
      '\n// the second publish\n', 'latin1');
    run(packer, ['publish', '--web', program2, served, '--site', changed]);
    await page.reload();
    await until(page, () => window.mirlWeb && window.mirlWeb.phase === 'ready');
    const during = await web(page, () => window.mirlWeb.driveKey);
    await until(page, (v) => window.mirlWeb.offlineKept && window.mirlWeb.offlineKept !== v, firstSet, 15000).catch(() => {});
    const secondKept = await web(page, (v) => window.mirlWeb.offlineKept !== v, firstSet);
    const cdp = await context.newCDPSession(page);
    await cdp.send('ServiceWorker.enable');
    await cdp.send('ServiceWorker.stopAllWorkers');
    await page.waitForTimeout(500);
    const got = await web(page, async () => {
      const script = document.querySelector('script[type=module]').src;
      const issue = await (await fetch('issue.json')).json();
      const zip = await (await fetch(new URL('zip/fflate.js', script))).text();
      return { key: issue.key, second: zip.includes('// the second publish'), controlled: !!navigator.serviceWorker.controller };
    });
    check('with the worker stopped and started again, a page is still served from the publish it started with',
      during === kFirstKey && secondKept && got.controlled && got.key === kFirstKey && !got.second,
      JSON.stringify({ during, secondKept, ...got }));
  } finally {
    await context.close();
    await server.close();
  }
}

async function main() {
  const parts = [['exports', exportsTest], ['issues', issuesTest], ['tabs', tabsTest], ['quota', quotaTest],
    ['endings', endingsTest], ['phone', phoneTest], ['shelf', shelfTest], ['long-press', longPressTest],
    ['republish', republishTest], ['restart', restartTest]];
  // MIRL_WEB_ONLY=PART[,PART...] runs those parts alone ("site" and "library" are the other
  // browser tests').
  const only = process.env.MIRL_WEB_ONLY ? process.env.MIRL_WEB_ONLY.split(',') : null;
  for (const name of only || []) {
    check(`MIRL_WEB_ONLY names a part (${name})`,
      name === 'site' || name === 'library' || name === 'music' || parts.some(([part]) => part === name),
      `the parts are site, library, ${parts.map(([part]) => part).join(', ')}`);
  }
  const browser = await launch(join(work, 'browser-home'));
  try {
    for (const [name, test] of parts) {
      if (only && !only.includes(name)) continue;
      console.log(`part ${name}`);
      try {
        await test(browser);
      } catch (e) {
        check(`the ${name} part went through`, false, e.stack || String(e));
      }
    }
  } finally {
    await browser.close();
  }
}

await main();
console.log(`${tally.passed} passed, ${tally.failed} failed`);
if (tally.failed === 0) rmSync(work, { recursive: true, force: true });
else console.log(`kept for a look: ${work}`);
process.exit(tally.failed === 0 ? 0 : 1);
