// The browser edition's page with no issue of its own, in Debian's chromium (headless):
//   - the edition's assets as they are: the reader's library; a disc file dropped on it opens
//     with no request carrying the file: the first run, the menu and an article equal the
//     headless host's shots of the same file; a reload opens it again from what the browser
//     kept (the file, and its drive C:: no first-run question), and "Your issues" lists it;
//   - bad files chosen (no issue at all, a DOS program without the tables, a disc file cut
//     short) show the refusal as the desktop says it, and nothing is kept;
//   - a second issue chosen: both kept, each opens; one forgotten after a confirmation (a
//     "Keep it" first keeps it), the other stays, also after a reload;
//   - with the browser's storage full, a file chosen still opens, the page says it is not
//     kept, and the next visit does not find it;
//   - `mirlpack publish --web` with no issue writes the same page, which the service worker
//     keeps: offline, a reload opens the kept issue, and the library still lists it;
//   - on a phone (touch, 390x844): the library fits the width, its controls take a finger,
//     it offers no drop, and a file chosen opens and starts by taps.
//
//   - a disc file without its menu palette: the reading's note is said on the page as the
//     desktop says it.
//
//   node tests/web/library_test.mjs ASSETS_DIR PROGRAM PROGRAM2 MIRLPACK MAKE_DISC_FILE
// ASSETS_DIR is scripts/web.sh's assets/; PROGRAM the sample issue's program file, which
// MAKE_DISC_FILE makes into the disc's DOS program file that is dropped, and which is the
// desktop reader (its headless shots, its refusals and notes); PROGRAM2 a program file of
// ours of another issue. Exit 0 when every check passed, 77 when the assets have not been
// built.

import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join, resolve } from 'node:path';

import { check, tally } from '../support/checks.mjs';
import { differingPixels, launch, serve } from './browser.mjs';

const [assetsArg, programArg, program2Arg, packerArg, makeDiscArg] = process.argv.slice(2);
if (!assetsArg || !programArg || !program2Arg || !packerArg || !makeDiscArg) {
  console.error('usage: node library_test.mjs ASSETS_DIR PROGRAM PROGRAM2 MIRLPACK MAKE_DISC_FILE');
  process.exit(2);
}
const assets = resolve(assetsArg), host = resolve(programArg), program2 = resolve(program2Arg);
const packer = resolve(packerArg), makeDisc = resolve(makeDiscArg);
if (!existsSync(join(assets, 'reader.wasm'))) {
  const why = `${assets} holds no assets: scripts/web.sh builds them`;
  if (process.env.MIRL_REQUIRE_BROWSER === '1') {
    console.error(`FAIL: ${why} (MIRL_REQUIRE_BROWSER=1: the browser test must run)`);
    process.exit(1);
  }
  console.log(`${why} (test skipped)`);
  process.exit(77);
}


const work = mkdtempSync(join(tmpdir(), 'mirl-library-test-'));
// The desktop reader and the packer run with a home of their own (no settings of the user's).
const home = join(work, 'home');
const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, 'config'), XDG_DATA_HOME: join(home, 'data') };
function run(file, args, cwd = work, ok = [0]) {
  const r = spawnSync(file, args, { cwd, encoding: 'utf8', env });
  if (!ok.includes(r.status)) throw new Error(`${file} ${args.join(' ')}: exit ${r.status}\n${r.stderr}`);
  return r;
}

// The sample issue as the disc's program file, and one without its menu palette's table.
mkdirSync(join(work, 'disc', 'c'), { recursive: true });
const disc = join(work, 'disc', 'MIRL#CD.EXE'), noPalette = join(work, 'disc', 'NOPAL.EXE');
run(makeDisc, [host, disc]);
run(makeDisc, [host, noPalette, '--without-palette']);

const kSecondKey = 'mirl-cd-magazin-1995-4';
// The disc file's key (it has no name or number: its table of contents gives it), as the
// desktop names its drive C: folder.
const discKey = (() => {
  const said = run(host, ['--issue', disc, '--print-config']).stdout;
  const m = /^drive-c = .*\/([^/]+)\/C$/m.exec(said);
  if (!m) throw new Error(`no drive C: in the desktop's settings:\n${said}`);
  return m[1];
})();

// The desktop reader's shots of the dropped file: the menu and its first article.
function referenceShots() {
  const dir = join(work, 'headless');
  mkdirSync(join(dir, 'c'), { recursive: true });
  const script = [
    'frames 2', 'key I', 'frames 2', 'key 3', 'frames 120', 'key Space', 'frames 10',
    `shot ${join(dir, 'menu.png')}`, 'key Enter', 'frames 3', `shot ${join(dir, 'p1.png')}`,
  ].join('\n') + '\n';
  writeFileSync(join(dir, 's.txt'), script);
  run(host, ['--headless', '--issue', disc, '--drive-c', join(dir, 'c'), '--script', join(dir, 's.txt')], dir);
  return new Map(['menu', 'p1'].map((n) => [`/__shots/${n}.png`, join(dir, `${n}.png`)]));
}

// Files no reader takes, each with what the desktop says of it given by its bare name: no
// issue at all, an empty file, a DOS program's header with nothing of an issue, the disc file
// cut short.
function badFiles() {
  const dir = join(work, 'bad');
  mkdirSync(join(dir, 'c'), { recursive: true });
  const mz = Buffer.alloc(4096);
  mz.write('MZ', 0, 'latin1');
  mz.writeUInt16LE(4096 % 512, 2);
  mz.writeUInt16LE(Math.ceil(4096 / 512), 4);
  mz.writeUInt16LE(2, 8);   // a header of 32 bytes
  const whole = readFileSync(disc);
  const files = [['NOTES.TXT', Buffer.from('Not an issue.\r\n'.repeat(200))], ['ZERO.EXE', Buffer.alloc(0)], ['EMPTY.EXE', mz],
    ['CUT.EXE', whole.subarray(0, whole.length - 5000)]];
  return files.map(([name, bytes]) => {
    writeFileSync(join(dir, name), bytes);
    const r = run(host, ['--headless', '--issue', name, '--drive-c', 'c'], dir, [1, 2]);
    const said = r.stderr.trim().split('\n').filter((l) => l.startsWith(`MIRL#CD.EXE: ${name}: `));
    return { name, path: join(dir, name), said };
  });
}

const web = (page, f, arg) => page.evaluate(f, arg);
const until = (page, f, arg, timeout = 15000) => page.waitForFunction(f, arg, { timeout, polling: 50 });
const phase = (page, want, timeout) => until(page, (p) => window.mirlWeb && window.mirlWeb.phase === p, want, timeout)
  .then(() => true, () => false);

async function shows(page, name, ms = 10000) {
  const end = Date.now() + ms;
  let d;
  do {
    d = await differingPixels(page, name);
    if (d === 0) return true;
    await page.waitForTimeout(100);
  } while (Date.now() < end);
  await page.screenshot({ path: join(work, `${name}-page.png`) }).catch(() => {});
  return `${d} pixels differ`;
}

// The file dropped on the library as a reader drops it from the file manager.
async function drop(page, path, name = basename(path)) {
  const data = await page.evaluateHandle(({ b64, n }) => {
    const text = atob(b64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    const d = new DataTransfer();
    d.items.add(new File([bytes], n));
    return d;
  }, { b64: readFileSync(path).toString('base64'), n: name });
  await page.dispatchEvent('#library-drop', 'dragover', { dataTransfer: data });
  await page.dispatchEvent('#library-drop', 'drop', { dataTransfer: data });
}

// The cover clicked and the first run's questions answered (music yes, the ET4000 card).
async function firstRun(page) {
  await page.click('#cover');
  await until(page, () => window.mirlWeb.console.includes('Akarsz zen'));
  await page.keyboard.press('i');
  await until(page, () => window.mirlWeb.console.includes('CHOOSE A VGA CARD'));
  await page.keyboard.press('3');
  await until(page, () => window.mirlWeb.console.includes('Decompressing modul'));
  await page.waitForTimeout(1500);
  await page.keyboard.press('Space');
}

const kept = (page) => web(page, () => (window.mirlWeb.library ? window.mirlWeb.library.kept.map((k) => k.key) : null));
const backToLibrary = async (page) => {
  await page.click('#library-button');
  return phase(page, 'library');
};

// Every request the context made: none may carry a body (the file is never sent), and each
// goes to the test's server for a file of the site.
function watchRequests(context) {
  const seen = [];
  context.on('request', (r) => seen.push({ url: r.url(), method: r.method(), body: (r.postDataBuffer() || []).length }));
  return seen;
}
function sentNothing(seen, origin) {
  return seen.filter((r) => r.body > 0 || !['GET', 'HEAD'].includes(r.method) || !r.url.startsWith(origin + '/'));
}

async function assetsTest(browser) {
  const shots = referenceShots();
  const bad = badFiles();
  const server = await serve(assets, 'own', shots);
  const context = await browser.newContext({ viewport: { width: 1280, height: 1024 } });
  const seen = watchRequests(context);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  try {
    await page.goto(server.url);
    check('the assets as they are show the library', await phase(page, 'library') &&
      await page.locator('#library-drop').isVisible() && !(await page.locator('#screen').isVisible()));
    await drop(page, disc, 'MIRL#CD.EXE');
    check('the file dropped opens its issue', await phase(page, 'ready'));
    const key = await web(page, () => window.mirlWeb.driveKey);
    check('the issue has its own drive C: by the desktop\'s key, and the address names it',
      key === discKey && await web(page, () => location.hash) === '#' + discKey, `${key} / ${discKey}`);
    await firstRun(page);
    check('the dropped file\'s menu equals the desktop\'s', await shows(page, 'menu'));
    await page.keyboard.press('Enter');
    check('an article of the dropped file equals the desktop\'s', await shows(page, 'p1'));
    await until(page, () => !window.mirlWeb.syncPending(), null, 10000);
    const sent = sentNothing(seen, server.origin);
    const got = server.received();
    check('no request carries the file, none leaves the site', seen.length > 0 && sent.length === 0 &&
      got.bodyBytes === 0 && got.requests.every((r) => r.startsWith('GET ') || r.startsWith('HEAD ')),
      JSON.stringify({ sent: sent.slice(0, 5), bodyBytes: got.bodyBytes }));

    // The next visit.
    await page.reload();
    check('a reload opens the kept issue again', await phase(page, 'ready') &&
      await web(page, () => window.mirlWeb.driveKey) === discKey);
    const files = await web(page, () => window.mirlWeb.driveC());
    check('its drive C: is kept', Object.keys(files).some((n) => n.endsWith('.CFG')) && 'MIRL#CD/MIRL#CD.MOD' in files,
      JSON.stringify(Object.keys(files)));
    await page.click('#cover');
    await page.waitForTimeout(2500);
    await page.keyboard.press('Space');
    check('the kept issue starts with its settings, no question asked, at the menu',
      !(await web(page, () => window.mirlWeb.console)).includes('Akarsz') && await shows(page, 'menu'));
    check('"Your issues" lists the kept issue', await backToLibrary(page) &&
      JSON.stringify(await kept(page)) === JSON.stringify([discKey]), JSON.stringify(await kept(page)));

    // Files of no issue: refused as the desktop refuses them.
    for (const b of bad) {
      await page.setInputFiles('#library-file', b.path);
      await until(page, (n) => window.mirlWeb.library.problems.some((p) => p.includes(n)), b.name, 10000).catch(() => {});
      const shown = await web(page, () => {
        const p = document.getElementById('library-problem');
        return p.hidden ? '' : p.textContent;
      });
      check(`${b.name}: the refusal shown as the desktop says it`, b.said.length === 1 && shown === b.said[0],
        `page ${JSON.stringify(shown)}, desktop ${JSON.stringify(b.said)}`);
      check(`${b.name}: not kept, nothing opened`, await web(page, () => window.mirlWeb.phase) === 'library' &&
        JSON.stringify(await kept(page)) === JSON.stringify([discKey]));
    }

    // A second issue, chosen with the file input: both kept.
    await page.setInputFiles('#library-file', program2);
    check('a program file of ours chosen opens its issue', await phase(page, 'ready') &&
      await web(page, () => window.mirlWeb.driveKey) === kSecondKey);
    check('both issues are kept, the one read last first', await backToLibrary(page) &&
      JSON.stringify(await kept(page)) === JSON.stringify([kSecondKey, discKey]), JSON.stringify(await kept(page)));
    await page.click(`li[data-key="${discKey}"] .library-read`);
    check('the reader picks a kept issue', await phase(page, 'ready') &&
      await web(page, () => window.mirlWeb.driveKey) === discKey);
    await backToLibrary(page);
    const item = (k) => `li[data-key="${k}"]`;
    await page.click(`${item(kSecondKey)} .library-forget`);
    const asked = await page.locator(`${item(kSecondKey)} .library-question`).textContent().catch(() => '');
    check('forgetting asks first', asked.includes('Forget Mirl CD Magazin 1995/4?') &&
      JSON.stringify(await kept(page)) === JSON.stringify([discKey, kSecondKey]), asked);
    await page.click(`${item(kSecondKey)} .library-forget-no`);
    check('"Keep it" keeps it', JSON.stringify(await kept(page)) === JSON.stringify([discKey, kSecondKey]) &&
      await page.locator(`${item(kSecondKey)} .library-question`).count() === 0);
    await page.click(`${item(kSecondKey)} .library-forget`);
    await page.click(`${item(kSecondKey)} .library-forget-yes`);
    await until(page, () => window.mirlWeb.library.kept.length === 1, null, 5000).catch(() => {});
    check('"Forget it" forgets that issue only', JSON.stringify(await kept(page)) === JSON.stringify([discKey]),
      JSON.stringify(await kept(page)));
    await page.reload();
    check('after a reload the forgotten issue stays forgotten', await phase(page, 'library') &&
      JSON.stringify(await kept(page)) === JSON.stringify([discKey]), JSON.stringify(await kept(page)));
    check('no script error', errors.length === 0, errors.join('; '));
  } finally {
    await context.close();
    await server.close();
  }
}

async function quotaTest(browser) {
  const server = await serve(assets, 'quota');
  const context = await browser.newContext({ viewport: { width: 1280, height: 1024 } });
  const page = await context.newPage();
  try {
    const cdp = await context.newCDPSession(page);
    await cdp.send('Storage.overrideQuotaForOrigin', { origin: server.origin, quotaSize: 20000 });
    await page.goto(server.url);
    await phase(page, 'library');
    await page.setInputFiles('#library-file', disc);
    const opened = await phase(page, 'ready');
    const notice = await web(page, () => (document.getElementById('notice').hidden ? '' : document.getElementById('notice').textContent));
    check('with the storage full a file chosen still opens, and the page says it is not kept', opened &&
      notice === `MIRL#CD.EXE: ${basename(disc)}: cannot be kept in this browser (its storage for this site is full): ` +
        'it is read now, and has to be chosen again next time', JSON.stringify(notice));
    await page.reload();
    check('the next visit does not find a file that was not kept', await phase(page, 'library') &&
      JSON.stringify(await kept(page)) === '[]', JSON.stringify(await kept(page)));
  } finally {
    await context.close();
    await server.close();
  }
}

// `publish --web` with no issue: the reader's page, kept for reading offline.
async function publishedTest(browser) {
  const out = join(work, 'published');
  run(packer, ['publish', '--web', out, '--site', assets]);
  check('publish --web with no issue writes the page and no program file',
    existsSync(join(out, 'index.html')) && existsSync(join(out, 'site.sha256')) && !existsSync(join(out, 'MIRL#CD.EXE')));
  const shots = new Map([['/__shots/menu.png', join(work, 'headless', 'menu.png')]]);
  const server = await serve(out, 'published', shots);
  const context = await browser.newContext({ viewport: { width: 1280, height: 1024 } });
  const page = await context.newPage();
  try {
    await page.goto(server.url);
    check('the published page shows the library', await phase(page, 'library'));
    await drop(page, disc, 'MIRL#CD.EXE');
    await phase(page, 'ready');
    const offline = await until(page, () => !!window.mirlWeb.offlineKept && !!navigator.serviceWorker.controller, null, 15000)
      .then(() => true, () => false);
    check('the service worker keeps the page with no issue of its own', offline);
    await web(page, async () => {
      const blob = await (await fetch('/__shots/menu.png')).blob();
      sessionStorage.setItem('shot-menu', await new Promise((ok) => {
        const r = new FileReader();
        r.onload = () => ok(r.result);
        r.readAsDataURL(blob);
      }));
    });
    await context.setOffline(true);
    await page.reload();
    check('offline, a reload opens the kept issue', await phase(page, 'ready'));
    await firstRun(page).catch(() => {});
    check('offline, the kept issue reaches the menu', await shows(page, 'menu'));
    check('offline, "Your issues" lists it', await backToLibrary(page) &&
      JSON.stringify(await kept(page)) === JSON.stringify([discKey]), JSON.stringify(await kept(page)));
    await context.setOffline(false);
  } finally {
    await context.close();
    await server.close();
  }
}

async function phoneTest(browser) {
  const server = await serve(assets, 'phone');
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  try {
    await page.goto(server.url);
    await phase(page, 'library');
    await page.setInputFiles('#library-file', program2);
    await phase(page, 'ready');
    await backToLibrary(page);
    const fit = await web(page, () => {
      const problems = [];
      if (document.scrollingElement.scrollWidth > innerWidth) problems.push('the page scrolls sideways');
      for (const e of document.querySelectorAll('#library button, #library .library-choose')) {
        const r = e.getBoundingClientRect();
        if (r.width < 44 || r.height < 44) problems.push(`${e.className} ${r.width}x${r.height}`);
        if (r.right > innerWidth + 0.5) problems.push(`${e.className} beyond the width`);
      }
      const drop = [...document.querySelectorAll('#library-drop span')].filter((e) => !e.hidden).map((e) => e.textContent);
      return { problems, drop };
    });
    check('on a phone the library fits the width, its controls take a finger, no drop offered',
      fit.problems.length === 0 && JSON.stringify(fit.drop) === JSON.stringify(['Choose the file…']), JSON.stringify(fit));
    await page.locator(`li[data-key="${kSecondKey}"] .library-read`).tap();
    await phase(page, 'ready');
    await page.locator('#cover').tap();
    const asked = await until(page, () => window.mirlWeb.console.includes('Akarsz zen'), null, 10000).then(() => true, () => false);
    check('on a phone a kept issue opens and starts by taps', asked && await page.locator('#keys').isVisible());
  } finally {
    await context.close();
    await server.close();
  }
}

// The reading's notes of a disc file (its menu palette missing), as the desktop says them of
// `--issue FILE` but for the file's path (the page's reader reads D:\MIRL#CD.EXE).
async function notesTest(browser) {
  const said = run(host, ['--headless', '--issue', basename(noPalette), '--drive-c', 'c', '--script', '/dev/null'],
    dirname(noPalette)).stderr.trim().split('\n').filter((l) => l.startsWith('MIRL#CD.EXE: '))
    .map((l) => l.replace(`MIRL#CD.EXE: ${basename(noPalette)}: `, 'MIRL#CD.EXE: '));
  const server = await serve(assets, 'notes');
  const context = await browser.newContext({ viewport: { width: 1280, height: 1024 } });
  const page = await context.newPage();
  try {
    await page.goto(server.url);
    await phase(page, 'library');
    await page.setInputFiles('#library-file', noPalette);
    await phase(page, 'ready');
    await page.click('#cover');
    await until(page, () => window.mirlWeb.hostMessages.length > 0, null, 10000).catch(() => {});
    const lines = await web(page, () => window.mirlWeb.hostMessages.slice());
    const notice = await web(page, () => (document.getElementById('notice').hidden ? '' : document.getElementById('notice').textContent));
    check('a disc file\'s reading notes are said on the page as the desktop says them',
      said.length === 1 && said[0].includes('MenuPalette') && JSON.stringify(lines) === JSON.stringify(said) && notice.includes(said[0]),
      `page ${JSON.stringify(lines)}, desktop ${JSON.stringify(said)}`);
  } finally {
    await context.close();
    await server.close();
  }
}

async function main() {
  const browser = await launch(join(work, 'browser-home'));
  try {
    for (const [name, test] of [['assets', assetsTest], ['quota', quotaTest], ['published', publishedTest],
      ['phone', phoneTest], ['notes', notesTest]]) {
      if (process.env.MIRL_WEB_ONLY && !process.env.MIRL_WEB_ONLY.split(',').includes(name)) continue;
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
