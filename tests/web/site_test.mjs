// The browser edition end to end, in Debian's chromium (headless) on the site that
// scripts/web.sh builds: the cover, the first-run questions, the menu, an article and its
// second page (canvas pixels equal to the headless host's shots of the same states), an
// export received as a download byte for byte as `mirlpack extract` gives it, the music
// (the worklet renders sound, the mute button and the program's music button silence it),
// and a reload that keeps the settings.
//
//   node tests/web/site_test.mjs SITE_DIR PROGRAM MIRLPACK
// Exit 0 when every check passed, 1 otherwise, 77 when the site has not been built.

import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { check, tally } from '../support/checks.mjs';
import { differingPixels, launch, serve } from './browser.mjs';

const [siteArg, programArg, packerArg] = process.argv.slice(2);
if (!siteArg || !programArg || !packerArg) {
  console.error('usage: node site_test.mjs SITE_DIR PROGRAM MIRLPACK');
  process.exit(2);
}
const site = resolve(siteArg), program = resolve(programArg), packer = resolve(packerArg);
if (!existsSync(join(site, 'index.html'))) {
  const why = `${site} has no site: scripts/web.sh builds it`;
  if (process.env.MIRL_REQUIRE_BROWSER === '1') {
    console.error(`FAIL: ${why} (MIRL_REQUIRE_BROWSER=1: the browser test must run)`);
    process.exit(1);
  }
  console.log(`${why} (test skipped)`);
  process.exit(77);
}


const work = mkdtempSync(join(tmpdir(), 'mirl-web-test-'));
function run(file, args, cwd) {
  const r = spawnSync(file, args, { cwd, encoding: 'latin1' });
  if (r.status !== 0) throw new Error(`${file} ${args.join(' ')}: exit ${r.status}\n${r.stderr}`);
  return r;
}

// Screen geometry of the menu and the reader (as the scenario tests have it).
const RowY = (r) => 100 + 16 * r + 5;
const ButtonX = (b) => [25, 114, 202, 291, 379, 468, 556][b] + 24;
const kMusic = 3, kExport = 4, kButtonY = 450;

// The headless host's shots of the same states, from a fresh drive C: and the same answers.
function referenceShots() {
  const dir = join(work, 'headless');
  mkdirSync(join(dir, 'c'), { recursive: true });
  const script = [
    'frames 2', 'key I', 'frames 2', 'key 3', 'frames 120', `shot ${join(dir, 'title.png')}`,
    'key Space', 'frames 10',
    `shot ${join(dir, 'menu.png')}`,
    'key Enter', 'frames 3', `shot ${join(dir, 'p1.png')}`,
    'key Right', 'frames 3', `shot ${join(dir, 'p2.png')}`,
  ].join('\n') + '\n';
  writeFileSync(join(dir, 's.txt'), script);
  run(program, ['--headless', '--drive-c', join(dir, 'c'), '--script', join(dir, 's.txt')], dir);
  return dir;
}

async function main() {
  const shots = referenceShots();
  const extracted = join(work, 'extracted');
  run(packer, ['extract', program, extracted], work);

  const extra = new Map(['title', 'menu', 'p1', 'p2'].map((n) => [`/__shots/${n}.png`, join(shots, `${n}.png`)]));
  const server = await serve(site, 'some/prefix', extra);
  const browser = await launch(join(work, 'browser-home'));
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 1024 } });
  const page = await context.newPage();
  // When each file of the music (the worklet and libopenmpt) was sent.
  const musicSent = () => server.sent().filter((r) => /music\/(music|libopenmpt)\.worklet\.js$/.test(r.path));
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  if (process.env.MIRL_WEB_VERBOSE) page.on('console', (m) => console.log('page:', m.text()));
  try {
    const web = (f, arg) => page.evaluate(f, arg);
    const until = (f, arg, timeout = 15000) => page.waitForFunction(f, arg, { timeout, polling: 50 });

    const differing = (name) => differingPixels(page, name);
    // Waits (up to `ms`) for the canvas to show the reference state; the last difference.
    const shows = async (name, ms = 10000) => {
      const end = Date.now() + ms;
      let d;
      do {
        d = await differing(name);
        if (d === 0) return 0;
        await page.waitForTimeout(100);
      } while (Date.now() < end);
      await page.locator('#screen').screenshot({ path: join(work, `${name}-page.png`) }).catch(() => {});
      return d;
    };
    // A click at screen pixel (x, y) of the virtual screen.
    const clickScreen = async (x, y) => {
      const box = await page.locator('#screen').boundingBox();
      await page.mouse.click(box.x + ((x + 0.5) * box.width) / 640, box.y + ((y + 0.5) * box.height) / 480);
    };
    const level = () => web(() => window.mirlWeb.musicLevel());

    await page.goto(server.url);
    await until(() => window.mirlWeb && window.mirlWeb.phase === 'ready');
    const cursor = await web(() => getComputedStyle(document.getElementById('screen')).cursor);
    check('the page pointer is hidden over the canvas', cursor === 'none', cursor);
    await page.click('#cover');
    check('the cover starts the program', await web(() => window.mirlWeb.phase) === 'running');
    check('the canvas has the keyboard focus', await web(() => document.activeElement.id) === 'screen');

    // The first-run dialogue: music yes, the ET4000 card.
    await until(() => window.mirlWeb.console.includes('Akarsz zen'));
    await page.keyboard.press('i');
    await until(() => window.mirlWeb.console.includes('CHOOSE A VGA CARD'));
    await page.keyboard.press('3');
    await until(() => window.mirlWeb.console.includes('Decompressing modul'));

    // The title picture (it stays about five seconds), then Space for the menu.
    const title = await shows('title');
    check('the title picture equals the headless shot', title === 0, `${title} pixels differ`);
    const firstLit = await web(() => performance.timeOrigin + window.mirlWeb.presents.find((p) => p.lit).t);
    await page.keyboard.press('Space');
    const menu = await shows('menu');
    check('the menu equals the headless shot', menu === 0, `${menu} pixels differ`);

    // The music starts with the menu: the context runs, the worklet renders sound; the mute
    // button silences it.
    await until(() => window.mirlWeb.musicPlaying, null, 10000);
    // (A context resting while no music played resumes in a moment.)
    await until(() => window.mirlWeb.audioState() === 'running', null, 3000).catch(() => {});
    check('the AudioContext runs', await web(() => window.mirlWeb.audioState()) === 'running');
    let loud = 0;
    for (let i = 0; i < 50 && loud <= 0.001; i++) {
      await page.waitForTimeout(100);
      loud = await level();
    }
    check('the worklet renders non-silent samples', loud > 0.001, `peak ${loud}`);
    // The music's files are asked for only once the program plays music, after its first
    // picture: the program does not wait for them.
    const musicAsked = musicSent();
    check('the music is fetched after the first picture, when the program starts it',
      musicAsked.length >= 2 && musicAsked.every((r) => r.at > firstLit), JSON.stringify({ firstLit, musicAsked }));
    // The analyser holds its last window until the audio thread renders the next one: poll.
    const levelBecomes = async (wanted, ms = 5000) => {
      const end = Date.now() + ms;
      let now = await level();
      while (!wanted(now) && Date.now() < end) {
        await page.waitForTimeout(100);
        now = await level();
      }
      return now;
    };
    await page.click('#music');
    const muted = await levelBecomes((v) => v === 0);
    check('the mute button silences the music', muted === 0, `peak ${muted}`);
    await page.click('#music');
    const unmuted = await levelBecomes((v) => v > 0.001);
    check('the mute button brings the music back', unmuted > 0.001, `peak ${unmuted}`);
    check('the controls give the focus back to the canvas', await web(() => document.activeElement.id) === 'screen');

    // An article opened with the keyboard, and its second page.
    await page.keyboard.press('Enter');
    const p1 = await shows('p1');
    check('the article\'s first page equals the headless shot', p1 === 0, `${p1} pixels differ`);
    await page.keyboard.press('ArrowRight');
    const p2 = await shows('p2');
    check('the turned page equals the headless shot', p2 === 0, `${p2} pixels differ`);
    check('keys leave the page where it is', await web(() => window.scrollX === 0 && window.scrollY === 0));
    const turns = await web(() => window.mirlWeb.keyTimes.slice());
    check('the page turn\'s time is taken', turns.length >= 2 && turns.every((t) => t >= 0), JSON.stringify(turns));

    // Back to the menu; the export mode, then a click on slot 28 saves CIKK.028.
    await page.keyboard.press('Escape');
    const back = await shows('menu');
    check('Esc goes back to the menu', back === 0, `${back} pixels differ`);
    await clickScreen(ButtonX(kExport), kButtonY);
    await page.waitForTimeout(200);
    const [download] = await Promise.all([
      page.waitForEvent('download', { timeout: 10000 }),
      clickScreen(400, RowY(8)),
    ]);
    const saved = readFileSync(await download.path());
    const article = readFileSync(join(extracted, 'CIKK.028'));
    check('the export is offered as the download CIKK.028', download.suggestedFilename() === 'CIKK.028',
      download.suggestedFilename());
    check('the download equals mirlpack extract\'s CIKK.028', Buffer.compare(saved, article) === 0,
      `${saved.length} bytes, the article ${article.length}`);
    await until(() => window.mirlWeb.syncs > 0 && !window.mirlWeb.syncPending(), null, 5000);

    // A reload: drive C: comes back from IndexedDB, no questions are asked.
    await page.reload();
    await until(() => window.mirlWeb && window.mirlWeb.phase === 'ready');
    await page.click('#cover');
    await until(() => window.mirlWeb.presentCount > 0);
    // The music starts after the place where the first-run questions would be asked, so once
    // it plays the console shows whether they were.
    await until(() => window.mirlWeb.musicPlaying, null, 10000).catch(() => {});
    check('the music setting was kept', await web(() => window.mirlWeb.musicPlaying));
    const text = await web(() => window.mirlWeb.console);
    check('after a reload no first-run question is asked', !text.includes('Akarsz') && !text.includes('CHOOSE'),
      JSON.stringify(text.slice(0, 200)));
    await page.keyboard.press('Space');
    const again = await shows('menu');
    check('after a reload the menu equals the headless shot', again === 0, `${again} pixels differ`);
    // The page is the service worker's now: the library it fetched is kept with the site.
    const keptLibrary = async () => web(async () => {
      for (const name of await caches.keys()) {
        const keys = await (await caches.open(name)).keys();
        if (keys.some((k) => k.url.endsWith('/music/libopenmpt.worklet.js'))) return true;
      }
      return false;
    });
    let libraryKept = false;
    for (let i = 0; i < 50 && !libraryKept; i++) {
      libraryKept = await keptLibrary();
      if (!libraryKept) await page.waitForTimeout(100);
    }
    check('once the music has been fetched through the service worker, the worker keeps it', libraryKept);

    // The program's music button stops the player, and the worklet falls silent.
    await clickScreen(ButtonX(kMusic), kButtonY);
    await until(() => !window.mirlWeb.musicPlaying, null, 5000).catch(() => {});
    let quiet = 1;
    for (let i = 0; i < 30 && quiet !== 0; i++) {
      await page.waitForTimeout(100);
      quiet = await level();
    }
    check('the program\'s music button stops the music', !(await web(() => window.mirlWeb.musicPlaying)) && quiet === 0,
      `playing ${await web(() => window.mirlWeb.musicPlaying)}, peak ${quiet}`);

    // "Forget settings" asks first: one press erases nothing.
    await page.click('#forget');
    await page.waitForTimeout(300);
    check('the first press of "forget settings" only asks', await web(() => window.mirlWeb.phase === 'running' &&
      document.getElementById('forget').textContent.includes('Press again') &&
      Object.keys(window.mirlWeb.driveC()).length > 0));
    // The second empties drive C: and starts afresh: the first question again.
    await page.click('#forget');
    await page.waitForLoadState('load');
    await until(() => window.mirlWeb && window.mirlWeb.phase === 'ready');
    await page.click('#cover');
    const asked = await until(() => window.mirlWeb.console.includes('Akarsz zen'), null, 10000)
      .then(() => true, () => false);
    check('after "forget settings" the first question is asked again', asked);
    check('no script error on the page', errors.length === 0, errors.join('; '));

    // Host options from the query string, checked as on the desktop: a bad one is named.
    const other = await context.newPage();
    // A bad one is said on the cover before any click, with the values the option takes.
    for (const [query, named, allowed] of [
      ['?adapter=nonsense', 'adapter=nonsense', 'et4000'],
      ['?gus=999', 'gus=999', 'none, or a hexadecimal port'],
      ['?mouse=maybe', 'mouse=maybe', 'yes or no'],
      ['?colour=red', 'unknown option colour', 'the page takes adapter, vesa, gus, mouse, xms and xms-kb'],
    ]) {
      await other.goto(server.url + query);
      await other.waitForFunction(() => window.mirlWeb && window.mirlWeb.phase !== 'loading', null, { timeout: 15000 });
      const said = await other.evaluate(() => (document.getElementById('cover').hidden ? '' : document.getElementById('cover').innerText));
      check(`${query} is said on the cover before the start, with what ${named.split('=')[0]} takes`,
        said.includes(named) && said.includes(allowed) && !said.includes('--help') &&
        await other.evaluate(() => window.mirlWeb.phase === 'failed'), said);
    }
    await other.goto(server.url + '?mouse=no&gus=none');
    await other.waitForFunction(() => window.mirlWeb && window.mirlWeb.phase === 'ready', null, { timeout: 15000 });
    await other.click('#cover');
    await other.waitForFunction(() => window.mirlWeb.phase !== 'ready', null, { timeout: 10000 }).catch(() => {});
    await other.waitForFunction(() => window.mirlWeb.presentCount > 0 || window.mirlWeb.phase === 'failed', null,
      { timeout: 10000 }).catch(() => {});
    check('good query options start the program', await other.evaluate(() => window.mirlWeb.phase) === 'running');
    await other.close();

    // A browser without IndexedDB is told why the magazine cannot keep its settings.
    const bare = await context.newPage();
    await bare.addInitScript(() => { Object.defineProperty(window, 'indexedDB', { value: undefined }); });
    await bare.goto(server.url);
    await bare.waitForFunction(() => window.mirlWeb && window.mirlWeb.phase === 'failed', null, { timeout: 10000 })
      .catch(() => {});
    const told = await bare.evaluate(() => document.getElementById('cover').innerText);
    check('without IndexedDB the page says so', told.includes('IndexedDB'), told);
    await bare.close();
  } finally {
    await browser.close();
    await server.close();
  }
}

try {
  await main();
} catch (e) {
  check('the run went through', false, e.stack || String(e));
}
console.log(`${tally.passed} passed, ${tally.failed} failed`);
if (tally.failed === 0) rmSync(work, { recursive: true, force: true });
else console.log(`kept for a look: ${work}`);
process.exit(tally.failed === 0 ? 0 : 1);
