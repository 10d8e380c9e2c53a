// The archival edition in a real browser: `mirlpack html` writes the sample issue's site
// (from the program file and from the issue folder: the same bytes), every page passes
// html-validate, and Debian's chromium, driven through playwright-core, follows every
// table-of-contents link, reads each article's text and pictures, compares every page
// with the reader's own headless shot pixel for pixel, switches the look, searches a word
// and, on a copy of the site beside a stand-in browser edition, plays the module. The run of
// the two sample issues (the first from its program file, the second from its folder) is
// read as a shelf: both issues followed, a search without accents across them, every page's
// metadata. At 390 px every page of both fits the width in both looks, and the plain look
// reflows the samples' prose, tables, code and lists.
//
//   node edition_test.mjs --mirlpack PATH --program MIRL#CD.EXE --issue ISSUE_DIR
//        --program2 ISSUE2/MIRL#CD.EXE --issue2 ISSUE2_DIR [--viewer VIEW#CD.EXE]
//
// --viewer names a program whose issue holds full-screen picture entries (the scenario tests'
// VIEW#CD.EXE, a 640x480 one at slot 7 and a 320x200 one at slot 8): their pages are
// checked against the reader's shots of the pictures as well.
//
// Exits 0 when every check passed, 1 otherwise, 77 (skipped) when the npm packages or the
// browser are missing - unless MIRL_REQUIRE_BROWSER=1 (scripts/test.sh sets it), where a
// missing part is a failure. The work folder is removed unless a check failed.

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';
import vm from 'node:vm';

import { check, tally } from '../support/checks.mjs';

const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, arg, i, all) => {
    if (arg.startsWith('--')) pairs.push([arg.slice(2), all[i + 1]]);
    return pairs;
  }, []));
for (const needed of ['mirlpack', 'program', 'issue', 'issue2', 'program2']) {
  if (!args[needed]) {
    console.error(`edition_test: --${needed} is missing`);
    process.exit(2);
  }
}
const chromiumPath = args.chromium || '/usr/bin/chromium';
function skip(why) {
  if (process.env.MIRL_REQUIRE_BROWSER === '1') {
    console.error(`FAIL: ${why} (MIRL_REQUIRE_BROWSER=1: the browser test must run)`);
    process.exit(1);
  }
  console.log(`SKIP: ${why}`);
  process.exit(77);
}
// The npm packages come from the tree scripts/edition-deps.sh installs in the build tree
// (CTest names it in MIRL_NPM_DIR).
const npmTree = path.resolve(process.env.MIRL_NPM_DIR ||
  path.join(path.dirname(new URL(import.meta.url).pathname), '..', '..', 'build', 'npm', 'edition'));
const fromTree = async (name) => createRequire(path.join(npmTree, 'package.json'))(name);
let chromium, PNG, HtmlValidate;
try {
  ({ chromium } = await fromTree('playwright-core'));
  ({ PNG } = await fromTree('pngjs'));
  ({ HtmlValidate } = await fromTree('html-validate'));
} catch (error) {
  skip(`npm packages missing (scripts/edition-deps.sh installs them): ${error.message}`);
}
if (!fs.existsSync(chromiumPath)) skip(`no browser at ${chromiumPath} (scripts/setup-debian.sh installs it)`);

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'mirl-edition-'));
// A run that stops on an error (a command failing, say) keeps the work folder too.
process.on('exit', (code) => {
  if (code !== 0 && !tally.failed) console.error(`the work folder is kept: ${work}`);
});
function run(file, argv, options = {}) {
  return execFileSync(file, argv, { stdio: ['ignore', 'pipe', 'pipe'], ...options });
}

// --- The sites, the extracted texts and the reader's shots ------------------------------

const site = path.join(work, 'site');
const siteFromSources = path.join(work, 'site-src');
const extract = path.join(work, 'extract');
run(args.mirlpack, ['html', args.program, site]);
run(args.mirlpack, ['html', args.issue, siteFromSources]);
run(args.mirlpack, ['extract', '--utf8', args.program, extract]);

function listFiles(dir) {
  return fs.readdirSync(dir, { recursive: true })
    .filter((name) => fs.statSync(path.join(dir, name)).isFile()).sort();
}
{
  const a = listFiles(site), b = listFiles(siteFromSources);
  check(`the sites from the program and from the issue folder hold other files: ${a} / ${b}`, JSON.stringify(a) === JSON.stringify(b));
  for (const name of a) {
    if (!b.includes(name)) continue;
    check(`${name} differs between the site from the program and the one from the issue folder`,
      Buffer.compare(fs.readFileSync(path.join(site, name)), fs.readFileSync(path.join(siteFromSources, name))) === 0);
  }
}

// The first article slot's table-of-contents row: page 0, so column slot / 20, row slot % 20.
const articles = fs.readdirSync(extract).filter((n) => /^CIKK\.\d{3}$/.test(n)).sort();
const firstSlot = Number(articles[0].slice(5));
const rowY = (slot) => 100 + 16 * (slot % 20);
const columnX = (slot) => [20, 330][Math.floor(slot % 40 / 20)];
const shots = path.join(work, 'shots');
fs.mkdirSync(path.join(work, 'c', 'MIRL#CD'), { recursive: true });
fs.mkdirSync(shots);
// The settings: ET4000, music off, so that no first-run question comes.
fs.writeFileSync(path.join(work, 'c', 'MIRL#CD', 'MIRL#CD.CFG'), Buffer.from([3, 0, 0x2e, 0]));
// Every page of every article as the reader shows it: each opened from its table of
// contents page (turned with the page buttons), paged with Right, closed with Esc, which
// comes back to the same table of contents page.
const readerPages = (name) =>
  Math.floor((plainText(fs.readFileSync(path.join(extract, `${name}.txt`), 'utf8')).match(/\n/g) || []).length / 20) + 1;
const articleShot = (name, n) => path.join(shots, `${name}-${n}.png`);
const steps = [
  'frames 2', `shot ${path.join(shots, 'title.png')}`, 'key Space', 'frames 10', 'move 620 20', 'frames 3',
  `shot ${path.join(shots, 'menu.png')}`,
  // The next page button: the second page, the highlight on its first entry.
  'click 138 450', 'frames 5', 'move 620 20', 'frames 3', `shot ${path.join(shots, 'menu2.png')}`];
let tocPage = 1;
for (const name of articles) {
  const slot = Number(name.slice(5));
  for (; tocPage < Math.floor(slot / 40); tocPage++) steps.push('click 138 450', 'frames 5');
  for (; tocPage > Math.floor(slot / 40); tocPage--) steps.push('click 49 450', 'frames 5');
  steps.push(`click ${columnX(slot) + 40} ${rowY(slot) + 6}`, 'frames 5', 'move 620 20', 'frames 3');
  for (let n = 1; n <= readerPages(name); n++) {
    if (n > 1) steps.push('key Right', 'frames 5');
    steps.push(`shot ${articleShot(name, n)}`);
  }
  steps.push('key Esc', 'frames 5');
}
const script = [...steps, 'quit', ''].join('\n');
fs.writeFileSync(path.join(work, 'script.txt'), script);
run(args.program, ['--headless', '--drive-c', path.join(work, 'c'), '--script', path.join(work, 'script.txt')],
  { env: { ...process.env, SDL_AUDIODRIVER: 'dummy' } });

// The picture viewer's issue: its site, and the reader's shots of its two full-screen
// pictures (the menu starts on slot 5; Down selects 7, Enter opens it, an arrow closes it).
const viewer = args.viewer && path.join(work, 'view');
if (viewer) {
  if (!check(`--viewer ${args.viewer} is not there`, fs.existsSync(args.viewer))) process.exit(1);
  run(args.mirlpack, ['html', args.viewer, path.join(viewer, 'site')]);
  fs.mkdirSync(path.join(viewer, 'c', 'MIRL#CD'), { recursive: true });
  fs.writeFileSync(path.join(viewer, 'c', 'MIRL#CD', 'MIRL#CD.CFG'), Buffer.from([3, 0, 0x2e, 0]));
  // The reader opens its own file by its own name.
  fs.copyFileSync(args.viewer, path.join(viewer, 'MIRL#CD.EXE'));
  fs.chmodSync(path.join(viewer, 'MIRL#CD.EXE'), 0o755);
  fs.writeFileSync(path.join(viewer, 'script.txt'), [
    'frames 2', 'key Space', 'frames 10', 'move 620 20', 'frames 3',
    'key Down', 'frames 3', 'key Enter', 'frames 3', `shot ${path.join(viewer, 'kep007.png')}`,
    'key Down', 'frames 3', 'key Down', 'frames 3', 'key Enter', 'frames 3', `shot ${path.join(viewer, 'kep008.png')}`,
    'key Space', 'frames 3', 'quit', ''].join('\n'));
  run(path.join(viewer, 'MIRL#CD.EXE'), ['--headless', '--drive-c', path.join(viewer, 'c'), '--script', path.join(viewer, 'script.txt')],
    { cwd: viewer, env: { ...process.env, SDL_AUDIODRIVER: 'dummy' } });
}

// The site beside the browser edition: its folder olvaso/ here is a stand-in holding what
// the play control takes from it, the music worklet (the chiptune3 files scripts/web.sh
// copies into every browser edition).
const musicSite = path.join(work, 'site-music');
{
  const player = path.join(musicSite, 'olvaso', 'music');
  fs.mkdirSync(player, { recursive: true });
  const from = path.join(npmTree, 'node_modules', 'chiptune3');
  for (const f of ['chiptune3.js', 'chiptune3.worklet.js', 'libopenmpt.worklet.js']) fs.copyFileSync(path.join(from, f), path.join(player, f));
  fs.writeFileSync(path.join(musicSite, 'olvaso', 'index.html'), '<!DOCTYPE html>\n<html lang="hu"><title>Olvasó</title></html>\n');
  run(args.mirlpack, ['html', args.program, musicSite, '--reader-site', 'olvaso/']);
}
// A folder over http on 127.0.0.1 (worklets and module scripts do not load from files).
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png', '.ttf': 'font/ttf', '.xml': 'application/xml' };
function serve(dir) {
  const server = http.createServer((request, response) => {
    const name = path.join(dir, decodeURIComponent(new URL(request.url, 'http://x').pathname));
    if (!name.startsWith(dir + path.sep) || !fs.existsSync(name) || !fs.statSync(name).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' });
    response.end(fs.readFileSync(name));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// --- Validity, sitemap, descriptions ------------------------------------------------------

// Every page of a site: valid, lang="hu", alt texts, descriptions, and the sitemap naming
// every page there is and nothing that is not.
async function checkSite(dir) {
  const names = fs.readdirSync(dir).filter((n) => n.endsWith('.html')).sort();
  // The rules of htmlvalidate.json beside this file (npx html-validate -c htmlvalidate.json
  // SITE/*.html checks a site by hand the same way).
  const rules = JSON.parse(fs.readFileSync(new URL('htmlvalidate.json', import.meta.url), 'utf8'));
  const validator = new HtmlValidate(rules);
  for (const name of names) {
    const report = await validator.validateFile(path.join(dir, name));
    if (!check(`${dir}/${name} is not valid HTML`, report.valid)) {
      for (const result of report.results) {
        for (const m of result.messages) console.error(`  ${name}:${m.line}:${m.column} ${m.ruleId}: ${m.message}`);
      }
    }
    const text = fs.readFileSync(path.join(dir, name), 'utf8');
    check(`${name} has no lang="hu"`, /<html lang="hu"[ >]/.test(text));
    check(`${name} has an empty alt text`, !/alt=""/.test(text));
    const least = name.startsWith('cikk') ? 20 : name.startsWith('kep') ? 4 : 0;
    if (least) check(`${name} has no description`, new RegExp(`<meta name="description" content="[^"]{${least},}">`).test(text));
  }
  const sitemap = fs.readFileSync(path.join(dir, 'sitemap.xml'), 'utf8');
  const locs = [...sitemap.matchAll(/<loc>([^<]*)<\/loc>/g)].map((m) => m[1]);
  check('the sitemap lacks index.html', locs.includes('index.html'));
  for (const loc of locs) check(`the sitemap names ${loc}, which is not there`, fs.existsSync(path.join(dir, loc)));
  for (const name of names.filter((n) => /^(cikk|kep)/.test(n))) check(`the sitemap lacks ${name}`, locs.includes(name));
  return names;
}
const htmlFiles = await checkSite(site);
if (viewer) await checkSite(path.join(viewer, 'site'));
await checkSite(musicSite);

// --- The extracted texts: what each article page must show --------------------------------

// The source notation without its markup: {hl} {n} {em} {pic NAME} go, {eof} ends the text,
// {{ }} are braces, {xHH} the byte's glyph character (control bytes sit at E000h + HH).
function plainText(source) {
  const end = source.indexOf('{eof}');
  if (end >= 0) source = source.slice(0, end);
  return source.replace(/\{\{|\}\}|\{(hl|n|em)\}|\{pic [^}]*\}|\{x([0-9A-Fa-f]{2})\}/g, (m, mark, hex) => {
    if (m === '{{') return '{';
    if (m === '}}') return '}';
    if (hex) return String.fromCharCode(0xE000 + parseInt(hex, 16));
    return '';
  });
}
// Where the reader puts each picture: line r of its page at y = 100 + 15 r, after c glyphs
// at x = 10 + 8 c.
function picturePlaces(source) {
  const end = source.indexOf('{eof}');
  if (end >= 0) source = source.slice(0, end);
  const places = [];
  source.split('\n').forEach((line, index) => {
    const re = /\{pic ([^}.]*)[^}]*\}/g;
    let m;
    while ((m = re.exec(line))) {
      const before = plainText(line.slice(0, m.index)).length;
      places.push({ name: m[1], page: Math.floor(index / 20), x: 10 + 8 * before, y: 100 + 15 * (index % 20) });
    }
  });
  return places;
}

// The issue's name and number as its issue.txt gives them ("Mirl CD Magazin 1995/3").
function issueName(dir) {
  const text = fs.readFileSync(path.join(dir, 'issue.txt'), 'utf8');
  const field = (name) => (text.match(new RegExp(`^${name}\\s+([^#\\n]*?)\\s*(#|$)`, 'm')) || [])[1] || '';
  return [field('name'), field('number')].filter(Boolean).join(' ');
}

// The run of the two sample issues: the first (--program) and the second (--issue2, its
// sources), each with its own number, date, articles and pictures.
const runSite = path.join(work, 'run');
const secondIssue = args.issue2;
const runBase = 'https://example.org/mirl/';
const secondExtract = path.join(work, 'extract2');
if (secondIssue) {
  run(args.mirlpack, ['html', args.program, secondIssue, runSite, '--base-url', runBase]);
  run(args.mirlpack, ['extract', '--utf8', args.program2, secondExtract]);
}
function listPages(dir) {
  return fs.readdirSync(dir, { recursive: true }).filter((n) => n.endsWith('.html')).sort();
}

// The site's own word rule (search/meta.js) and splitting (words.js), run here as the
// pages run them: the test has no copy of the rule.
function siteWords(dir) {
  const sandbox = { window: {} };
  vm.createContext(sandbox);
  vm.runInContext(fs.readFileSync(path.join(dir, 'search', 'meta.js'), 'utf8'), sandbox);
  vm.runInContext(fs.readFileSync(path.join(dir, 'words.js'), 'utf8'), sandbox);
  const meta = sandbox.window.MIRL_SEARCH_META, W = sandbox.window.MIRL_WORDS;
  return {
    words: (text) => W.words(text, meta.rule).map((t) => text.slice(t.start, t.end)),
    fold: (word) => W.words(word, meta.rule).map((t) => t.word).join(' '),
  };
}

// --- The browser ----------------------------------------------------------------------------

const launchArgs = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--force-color-profile=srgb'];
if (process.getuid && process.getuid() === 0) launchArgs.push('--no-sandbox');
// The browser's profile, caches and sound client files stay inside the work folder: a run
// leaves nothing in the home folder or the temporary folder.
const browserHome = path.join(work, 'browser-home');
fs.mkdirSync(browserHome, { mode: 0o700 });
const browserEnv = { ...process.env, HOME: browserHome, XDG_RUNTIME_DIR: browserHome,
  XDG_CONFIG_HOME: path.join(browserHome, 'config'), XDG_CACHE_HOME: path.join(browserHome, 'cache') };
const browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args: launchArgs,
  env: browserEnv });
const fileUrl = (name) => pathToFileURL(path.join(site, name)).href;
const readPng = (file) => PNG.sync.read(fs.readFileSync(file));

// Compares the browser's shot of a 640x480 section (at `scale`; its top left corner at
// `at` in the shot) with the reader's shot, pixel for pixel in the rectangle, leaving out
// `skip` rectangles.
function compareShots(web, ref, scale, area, skip, what, at = { x: 0, y: 0 }) {
  let differing = 0, first = '';
  for (let y = area.y0; y < area.y1; y++) {
    // A row whose bytes are all equal needs no look at its pixels.
    if (scale === 1) {
      const i = ((at.y + y) * web.width + at.x + area.x0) * 4, j = (y * ref.width + area.x0) * 4, n = (area.x1 - area.x0) * 4;
      if (web.data.compare(ref.data, j, j + n, i, i + n) === 0) continue;
    }
    for (let x = area.x0; x < area.x1; x++) {
      if (skip.some((r) => x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1)) continue;
      const j = (y * ref.width + x) * 4;
      for (let dy = 0; dy < scale; dy++) {
        for (let dx = 0; dx < scale; dx++) {
          const i = ((at.y + y * scale + dy) * web.width + at.x + x * scale + dx) * 4;
          if (web.data[i] !== ref.data[j] || web.data[i + 1] !== ref.data[j + 1] || web.data[i + 2] !== ref.data[j + 2]) {
            if (!differing) first = ` first at (${x}, ${y}): ${web.data.slice(i, i + 3).join(',')} against ${ref.data.slice(j, j + 3).join(',')}`;
            differing++;
          }
        }
      }
    }
  }
  check(`${what}: ${differing} pixels differ from the reader's shot${first}`, differing === 0);
}

try {
  const context = await browser.newContext({ viewport: { width: 800, height: 1000 }, deviceScaleFactor: 1 });
  const page = await context.newPage();
  await page.goto(fileUrl('index.html'));
  await page.evaluate(() => document.fonts.ready);
  const tocLinks = await page.$$eval('section.toc a.l', (links) => links.map((a) => a.getAttribute('href')));
  const expectedLinks = articles.map((n) => `cikk${n.slice(5)}.html`);
  check(`the table of contents links ${tocLinks} instead of ${expectedLinks}`,
    JSON.stringify([...tocLinks].sort()) === JSON.stringify(expectedLinks));
  check('index.html does not give the issue\'s name', (await page.textContent('header.issue')).includes('MIRL CD MAGAZINE'));
  if (check('the title picture is not loaded', await page.$eval('img[src="pic/_title.png"]', (img) => img.complete && img.naturalWidth === 640))) {
    compareShots(PNG.sync.read(await page.locator('img[src="pic/_title.png"]').screenshot()), readPng(path.join(shots, 'title.png')), 1,
      { x0: 0, y0: 0, x1: 640, y1: 480 }, [], 'index.html, the title picture');
  }

  // The menu's two pages, but for the highlight bar on the selected entry (the first
  // article of the page) and the pointer.
  for (const [n, shotName] of [[1, 'menu.png'], [2, 'menu2.png']]) {
    const selected = articles.map((a) => Number(a.slice(5))).find((slot) => Math.floor(slot / 40) === n - 1);
    const barTop = rowY(selected) - 2, column = Math.floor(selected % 40 / 20);
    compareShots(PNG.sync.read(await page.locator(`#t${n}`).screenshot()), readPng(path.join(shots, shotName)), 1,
      { x0: 0, y0: 0, x1: 640, y1: 480 },
      [{ x0: column ? 320 : 10, x1: column ? 640 : 320, y0: barTop, y1: barTop + 20 }, { x0: 600, x1: 640, y0: 0, y1: 50 }],
      `index.html, table of contents page ${n}`);
  }

  for (let k = 0; k < tocLinks.length; k++) {
    await page.goto(fileUrl('index.html'));
    const link = page.locator('section.toc a.l').nth(k);
    const href = await link.getAttribute('href');
    await link.click();
    await page.waitForURL((url) => url.href.endsWith(href));
    await page.evaluate(() => document.fonts.ready);
    const source = fs.readFileSync(path.join(extract, `CIKK.${href.slice(4, 7)}.txt`), 'utf8');
    const lines = await page.$$eval('section.article .l', (ls) => ls.map((l) => l.textContent));
    check(`${href}: the text is not the article's`, lines.join('\n') === plainText(source));
    const sections = await page.$$eval('section.article', (ss) => ss.map((s) => ({
      id: s.id, counter: s.querySelector('.hd.c').textContent, lines: s.querySelectorAll('.l').length })));
    const pageCount = Math.floor((plainText(source).match(/\n/g) || []).length / 20) + 1;
    check(`${href}: ${sections.length} sections for ${pageCount} reader pages`, sections.length === pageCount);
    sections.forEach((s, i) => {
      const counter = `${String(i + 1).padStart(2, '0')}/${String(pageCount).padStart(2, '0')}`;
      check(`${href}: section ${i + 1} is ${s.id} ${s.counter}, not p${i + 1} ${counter}`, s.id === `p${i + 1}` && s.counter === counter);
    });
    const pictures = await page.$$eval('section.article', (ss) => ss.flatMap((s, pageIndex) => {
      const box = s.getBoundingClientRect();
      return [...s.querySelectorAll('.l img')].map((img) => {
        const r = img.getBoundingClientRect();
        return { page: pageIndex, src: img.getAttribute('src'), loaded: img.complete && img.naturalWidth > 0,
          x: r.left - box.left, y: r.top - box.top };
      });
    }));
    const places = picturePlaces(source);
    check(`${href}: ${pictures.length} pictures, the text places ${places.length}`, pictures.length === places.length);
    places.forEach((want, i) => {
      const got = pictures[i];
      if (!got) return;
      check(`${href}: ${got.src} is not loaded`, got.loaded);
      check(`${href}: picture ${i} is ${got.src} on page ${got.page + 1} at (${got.x}, ${got.y}); the reader draws ${want.name} on page ${want.page + 1} at (${want.x}, ${want.y})`,
        got.src === `pic/${want.name}.png` && got.page === want.page && Math.abs(got.x - want.x) <= 1 && Math.abs(got.y - want.y) <= 1);
    });
    const prev = await page.$eval('nav.top', (n) => n.querySelector('a[rel=prev]')?.getAttribute('href') ?? '');
    const next = await page.$eval('nav.top', (n) => n.querySelector('a[rel=next]')?.getAttribute('href') ?? '');
    check(`${href}: previous/next are ${prev}/${next}`, prev === (expectedLinks[k - 1] ?? '') && next === (expectedLinks[k + 1] ?? ''));
    // Every page at zoom 1 against the reader's: the screen above the button bar, the
    // pointer's corner left out.
    // One shot of the whole page, its sections cut out of it.
    const name = `CIKK.${href.slice(4, 7)}`;
    const whole = PNG.sync.read(await page.screenshot({ fullPage: true }));
    const corners = await page.$$eval('section.article', (ss) => ss.map((sec) => {
      const r = sec.getBoundingClientRect();
      return { x: Math.round(r.left + window.scrollX), y: Math.round(r.top + window.scrollY) };
    }));
    for (let n = 1; n <= Math.min(corners.length, readerPages(name)); n++) {
      compareShots(whole, readPng(articleShot(name, n)), 1, { x0: 0, y0: 0, x1: 640, y1: 427 },
        [{ x0: 600, x1: 640, y0: 0, y1: 50 }], `${href}#p${n}`, corners[n - 1]);
    }
  }

  // At zoom 2 as well: the first article's first two pages and the first table of
  // contents page (its shadow and glyph spacing scaled too).
  {
    const scale = 2;
    const zoomed = await browser.newContext({ viewport: { width: 800, height: 1000 }, deviceScaleFactor: scale });
    const p = await zoomed.newPage();
    await p.goto(fileUrl(`cikk${articles[0].slice(5)}.html`));
    await p.evaluate(() => document.fonts.ready);
    for (const n of [1, 2]) {
      const shot = PNG.sync.read(await p.locator(`#p${n}`).screenshot());
      compareShots(shot, readPng(articleShot(articles[0], n)), scale, { x0: 0, y0: 0, x1: 640, y1: 427 },
        [{ x0: 600, x1: 640, y0: 0, y1: 50 }], `cikk${articles[0].slice(5)}.html#p${n} at zoom ${scale}`);
    }
    await p.goto(fileUrl('index.html'));
    await p.evaluate(() => document.fonts.ready);
    const barTop = rowY(firstSlot) - 2, column = Math.floor(firstSlot % 40 / 20);
    compareShots(PNG.sync.read(await p.locator('#t1').screenshot()), readPng(path.join(shots, 'menu.png')), scale,
      { x0: 0, y0: 0, x1: 640, y1: 480 },
      [{ x0: column ? 320 : 10, x1: column ? 640 : 320, y0: barTop, y1: barTop + 20 }, { x0: 600, x1: 640, y0: 0, y1: 50 }],
      `index.html, table of contents page 1 at zoom ${scale}`);
    await zoomed.close();
  }

  // The search: a word with accents found in one article only, asked for without its
  // accents and in capitals, lands on that article's page with the hit marked.
  {
    const rule = siteWords(site);
    const words = new Map();
    for (const name of articles) {
      const text = plainText(fs.readFileSync(path.join(extract, `${name}.txt`), 'utf8'));
      for (const w of rule.words(text).filter((t) => t.length >= 7)) {
        const folded = rule.fold(w);
        const seen = words.get(folded);
        if (!seen) words.set(folded, { word: w, owner: name });
        else if (seen.owner !== name) seen.owner = null;
      }
    }
    const accented = [...words.values()].find((w) => w.owner && w.owner !== articles[0] && /[^A-Za-z0-9]/.test(w.word));
    if (!check('no word with accents of one article only', accented)) throw new Error('no word to search');
    const { word, owner } = accented;
    const query = rule.fold(word).toUpperCase();
    await page.goto(fileUrl('index.html'));
    await page.fill('#q', query);
    await page.press('#q', 'Enter');
    await page.waitForSelector('#results a');
    const snippet = await page.$eval('#results li', (li) => ({ issue: li.querySelector('.issue')?.textContent,
      marked: li.querySelector('.snippet mark')?.textContent }));
    check(`the result does not name the issue ${issueName(args.issue)}: ${JSON.stringify(snippet)}`, snippet.issue === issueName(args.issue));
    check(`the snippet marks ${snippet.marked}, not ${word}`, rule.fold(snippet.marked || '') === rule.fold(word));
    await page.click('#results a');
    const target = `cikk${owner.slice(5)}.html`;
    await page.waitForURL((url) => url.pathname.endsWith(target));
    await page.waitForFunction(() => document.documentElement.dataset.marked !== undefined);
    const anchor = new URL(page.url()).hash;
    const found = await page.$eval(anchor, (s) => s.querySelector('mark.hit.first')?.textContent);
    check(`search for "${query}" landed on ${page.url()}, whose section marks ${found}, not ${word}`, rule.fold(found || '') === rule.fold(word));
  }

  // The plain look: one click, remembered; without script the reader's look.
  {
    await page.goto(fileUrl(expectedLinks[0]));
    await page.click('#look');
    await page.reload();
    check('the plain look is not remembered', await page.evaluate(() => document.documentElement.classList.contains('plain')));
    const family = await page.$eval('section .l', (l) => getComputedStyle(l).fontFamily);
    check(`the plain look keeps the issue's font (${family})`, !family.includes('Mirl'));
    const noScript = await browser.newContext({ javaScriptEnabled: false });
    const q = await noScript.newPage();
    await q.goto(fileUrl(expectedLinks[0]));
    check('without script the page lacks the reader\'s look', (await q.$eval('section .l', (l) => getComputedStyle(l).fontFamily)).includes('Mirl'));
    await noScript.close();
  }

  // The music: a download on every page; a play control only where the site holds the
  // browser edition, served, playing the module through its worklet.
  {
    check('a site without the browser edition has a play control', await page.$('#play') === null);
    check('a site without the browser edition has music.js', fs.readdirSync(site).every((n) => n !== 'music.js'));
    const server = await serve(musicSite);
    const listening = server.address().port;
    const listen = await browser.newContext({ viewport: { width: 800, height: 1000 } });
    // Every sound the page sends to the loudspeakers passes an analyser first.
    await listen.addInitScript(() => {
      const connect = AudioNode.prototype.connect;
      AudioNode.prototype.connect = function (target, ...rest) {
        if (target instanceof AudioDestinationNode) {
          if (!window.mirlAnalyser) {
            window.mirlAnalyser = this.context.createAnalyser();
            connect.call(window.mirlAnalyser, target);
          }
          target = window.mirlAnalyser;
        }
        return connect.call(this, target, ...rest);
      };
    });
    const m = await listen.newPage();
    try {
      await m.goto(`http://127.0.0.1:${listening}/${expectedLinks[0]}`);
      check('the page does not link the browser edition', await m.getAttribute('a.reader', 'href') === 'olvaso/');
      check('the page does not offer the module', await m.getAttribute('nav.top a[download]', 'href') === 'mirlcd.mod');
      await m.click('#play');
      await m.waitForFunction(() => document.getElementById('play').dataset.state !== 'loading', null, { timeout: 30000 });
      check(`the play control is ${await m.getAttribute('#play', 'data-state')}, not playing`, await m.getAttribute('#play', 'data-state') === 'playing');
      // The worklet's first output: louder than silence within a few seconds of sound.
      const loud = await m.waitForFunction(() => {
        const data = new Float32Array(2048);
        window.mirlAnalyser.getFloatTimeDomainData(data);
        return data.some((v) => Math.abs(v) > 0.01);
      }, null, { timeout: 20000, polling: 100 }).then(() => true, () => false);
      check('the module plays silence', loud);
      await m.click('#play');
      check('the play control does not stop', await m.getAttribute('#play', 'data-state') === 'stopped');
      // From files the play control stays hidden: the module script does not load there.
      await m.goto(pathToFileURL(path.join(musicSite, expectedLinks[0])).href);
      check('the play control shows on a page opened from a file', await m.$eval('#play', (b) => b.hidden));
    } finally {
      await listen.close();
      server.close();
    }
  }

  // Full-screen picture entries: pages of their own, linked from the table of contents in
  // slot order with the articles, each picture pixel for pixel the reader's.
  if (viewer) {
    const viewerUrl = (name) => pathToFileURL(path.join(viewer, 'site', name)).href;
    await page.goto(viewerUrl('index.html'));
    const entries = await page.$$eval('section.toc a.l', (links) => links.map((a) => a.getAttribute('href')));
    check(`the viewer issue's table of contents links ${entries}`,
      JSON.stringify(entries) === JSON.stringify(['cikk005.html', 'kep007.html', 'kep008.html', 'cikk025.html']));
    for (const [k, href] of entries.entries()) {
      if (!href.startsWith('kep')) continue;
      await page.goto(viewerUrl('index.html'));
      await page.locator(`section.toc a.l[href="${href}"]`).click();
      await page.waitForURL((url) => url.href.endsWith(href));
      const ref = readPng(path.join(viewer, href.replace('.html', '.png')));
      const img = page.locator('p.full img');
      const shown = await img.evaluate((i) => ({ loaded: i.complete, width: i.naturalWidth, height: i.naturalHeight, alt: i.alt }));
      if (check(`${href}: the picture is ${JSON.stringify(shown)}, the reader shows ${ref.width}x${ref.height}`,
        shown.loaded && shown.width === ref.width && shown.height === ref.height)) {
        compareShots(PNG.sync.read(await img.screenshot()), ref, 1, { x0: 0, y0: 0, x1: ref.width, y1: ref.height }, [],
          `${href}'s picture`);
      }
      check(`${href}: the picture has no alt text`, shown.alt.trim().length > 0);
      const prev = await page.$eval('nav.top', (n) => n.querySelector('a[rel=prev]')?.getAttribute('href') ?? '');
      const next = await page.$eval('nav.top', (n) => n.querySelector('a[rel=next]')?.getAttribute('href') ?? '');
      check(`${href}: previous/next are ${prev}/${next}`, prev === (entries[k - 1] ?? '') && next === (entries[k + 1] ?? ''));
    }
  }
  // The run of the two samples: the shelf newest first, each issue followed to its table of
  // contents (its own entries), a search without accents across both landing on the marked
  // hit in the second issue.
  if (check('--issue2 (the second sample issue) is missing: the run is not tested', secondIssue)) {
    const rule = siteWords(runSite);
    const runUrl = (name) => pathToFileURL(path.join(runSite, name)).href;
    // Each issue's table-of-contents entries: its articles and its full-screen pictures.
    const entriesOf = (dir) => fs.readdirSync(dir).filter((n) => /^(CIKK\.\d{3}|MIRL0\d{3}\.PCX)$/.test(n))
      .map((n) => (n.startsWith('CIKK') ? `cikk${n.slice(5)}.html` : `kep${n.slice(5, 8)}.html`)).sort();
    const issues = [{ name: issueName(secondIssue), number: '1995/4', date: '1995-06-15', entries: entriesOf(secondExtract) },
      { name: issueName(args.issue), number: '1995/3', date: '1995-05-15', entries: entriesOf(extract) }];
    check(`the second sample has no picture entry or no slot of 100 or more: ${issues[0].entries}`,
      issues[0].entries.some((e) => e.startsWith('kep')) && issues[0].entries.some((e) => Number(e.slice(4, 7)) >= 100));
    await page.goto(runUrl('index.html'));
    const shelf = await page.$$eval('ol.shelf a', (as) => as.map((a) => ({ href: a.getAttribute('href'),
      text: a.textContent, title: a.querySelector('img') && a.querySelector('img').complete && a.querySelector('img').naturalWidth })));
    check(`the shelf holds ${shelf.length} issues`, shelf.length === 2);
    check(`the shelf is not newest first with number and date: ${JSON.stringify(shelf)}`,
      shelf.length === 2 && issues.every((want, k) => shelf[k].text.includes(want.number) && shelf[k].text.includes(want.date)));
    check('a title picture on the shelf is not loaded', shelf.every((e) => e.title === 640));
    const titles = shelf.map((e) => fs.readFileSync(path.join(runSite, path.dirname(e.href), 'pic', '_title.png')));
    check('the two issues show the same title picture', titles.length === 2 && Buffer.compare(titles[0], titles[1]) !== 0);
    for (const [k, entry] of shelf.entries()) {
      await page.goto(runUrl('index.html'));
      await page.locator('ol.shelf a').nth(k).click();
      await page.waitForURL((url) => url.href.endsWith(entry.href));
      check(`${entry.href} does not show its issue's number`, (await page.textContent('header.issue')).includes(issues[k].number));
      const links = await page.$eval('nav.top', (n) => ({ older: n.querySelector('a.older')?.getAttribute('href') ?? '',
        newer: n.querySelector('a.newer')?.getAttribute('href') ?? '', shelf: n.querySelector('a.shelf')?.getAttribute('href') }));
      const other = '../' + shelf[1 - k].href;
      check(`${entry.href}: the links between issues are ${JSON.stringify(links)}`,
        links.shelf === '../index.html' && (k === 0 ? links.older === other && !links.newer : links.newer === other && !links.older));
      const toc = await page.$$eval('section.toc a.l', (ls) => ls.map((l) => l.getAttribute('href')));
      check(`${entry.href} links ${toc}, its issue holds ${issues[k].entries}`,
        JSON.stringify(toc.slice().sort()) === JSON.stringify(issues[k].entries));
      // Every entry followed: its page is there and names the issue it belongs to.
      for (const href of toc) {
        await page.goto(runUrl(path.join(path.dirname(entry.href), href)));
        const ld = JSON.parse(await page.$eval('script[type="application/ld+json"]', (s) => s.textContent));
        const issueNumber = ld.isPartOf ? ld.isPartOf.issueNumber : ld.issueNumber ?? (ld.isPartOf || {}).issueNumber;
        check(`${entry.href}: ${href} does not belong to ${issues[k].number}: ${JSON.stringify(ld).slice(0, 200)}`,
          issueNumber === issues[k].number || JSON.stringify(ld).includes(issues[k].number));
      }
    }
    // A word with accents on one page of the second sample only (in neither issue else),
    // asked for without its accents.
    const owners = new Map();
    for (const [k, dir] of [[0, secondExtract], [1, extract]]) {
      for (const name of fs.readdirSync(dir).filter((n) => /^CIKK\.\d{3}\.txt$/.test(n))) {
        for (const w of rule.words(plainText(fs.readFileSync(path.join(dir, name), 'utf8'))).filter((t) => t.length >= 7)) {
          const folded = rule.fold(w);
          const owner = `${k}/${name}`;
          const seen = owners.get(folded);
          if (!seen) owners.set(folded, { word: w, owner });
          else if (seen.owner !== owner) seen.owner = null;
        }
      }
    }
    const unique = [...owners.values()].find((w) => w.owner && w.owner.startsWith('0/') && /[^A-Za-z0-9]/.test(w.word));
    if (!check('no word with accents of one article of the second sample only', unique)) throw new Error('no word to search');
    const secondWord = unique.word;
    await page.goto(runUrl('index.html'));
    const query = rule.fold(secondWord);
    check(`the query ${query} is not without accents`, query !== secondWord.toLowerCase());
    await page.fill('#q', query);
    await page.press('#q', 'Enter');
    await page.waitForSelector('#results a');
    const result = await page.$eval('#results li', (li) => ({ issue: li.querySelector('.issue').textContent,
      link: li.querySelector('a').getAttribute('href'), marked: li.querySelector('.snippet mark')?.textContent }));
    const target = `cikk${unique.owner.slice(7, 10)}.html`;
    check(`the search across the run for ${query} (${secondWord} in ${target}) found ${JSON.stringify(result)}`,
      result.issue === issueName(secondIssue) && rule.fold(result.marked || '') === query &&
      result.link.startsWith(shelf[0].href.split('/')[0] + '/') && result.link.includes(target));
    await page.click('#results a');
    await page.waitForFunction(() => document.documentElement.dataset.marked !== undefined);
    const hit = await page.$eval(new URL(page.url()).hash, (s) => s.querySelector('mark.hit.first')?.textContent);
    check(`the search's page ${page.url()} marks ${hit}, not ${secondWord}`,
      new URL(page.url()).pathname.endsWith(target) && rule.fold(hit || '') === query);

    // A full-screen picture is found by its line in the table of contents ("Golyók" in the
    // second sample); a word found nowhere asks the server for no piece that is not there.
    const failed = [];
    const onFailed = (r) => failed.push(r.url());
    const onResponse = (r) => { if (r.status() >= 400) failed.push(`${r.status()} ${r.url()}`); };
    page.on('requestfailed', onFailed);
    page.on('response', onResponse);
    await page.goto(runUrl('search.html') + '?q=golyok');
    await page.waitForSelector('#results a');
    const picture = await page.$eval('#results a', (a) => a.getAttribute('href'));
    check(`the search for golyok found ${picture}, not the picture's page`, /\/kep\d{3}\.html/.test(picture));
    await page.goto(runUrl('search.html') + '?q=qqxzv');
    await page.waitForFunction(() => document.getElementById('status').textContent !== '');
    check(`a search without hits: ${failed.join(', ')}`,
      await page.$$eval('#results li', (l) => l.length) === 0 && failed.length === 0);
    page.off('requestfailed', onFailed);
    page.off('response', onResponse);

    // Every page's metadata: description and OpenGraph, a favicon and a picture that are
    // there, JSON-LD of the issue or the article in Hungarian, and the sitemap over the run.
    const sitemap = fs.readFileSync(path.join(runSite, 'sitemap.xml'), 'utf8');
    const locs = [...sitemap.matchAll(/<loc>([^<]*)<\/loc>/g)].map((m) => m[1]);
    const fileOf = (page, address) => address.startsWith(runBase) ? path.join(runSite, address.slice(runBase.length))
      : path.join(runSite, path.dirname(page), address);
    const validator = new HtmlValidate(JSON.parse(fs.readFileSync(new URL('htmlvalidate.json', import.meta.url), 'utf8')));
    for (const name of listPages(runSite)) {
      const report = await validator.validateFile(path.join(runSite, name));
      if (!check(`${runSite}/${name} is not valid HTML`, report.valid)) {
        for (const m of report.results.flatMap((r) => r.messages)) console.error(`  ${name}:${m.line}:${m.column} ${m.ruleId}: ${m.message}`);
      }
      const text = fs.readFileSync(path.join(runSite, name), 'utf8');
      const meta = (property) => (text.match(new RegExp(`<meta (?:property|name)="${property}" content="([^"]*)">`)) || [])[1];
      const icon = (text.match(/<link rel="icon" type="image\/png" href="([^"]*)">/) || [])[1];
      check(`${name}: no description or og:title`, meta('description') && meta('og:title') !== undefined);
      check(`${name}: no favicon (${icon})`, icon && fs.existsSync(fileOf(name, icon)));
      if (name === 'search.html') continue;
      check(`${name}: no og:locale or og:description`, meta('og:locale') === 'hu_HU' && meta('og:description'));
      const image = meta('og:image');
      check(`${name}: og:image ${image} is not a picture of the site`, image && image.startsWith(runBase) && fs.existsSync(fileOf(name, image)));
      const ld = JSON.parse((text.match(/<script type="application\/ld\+json">(.*?)<\/script>/s) || [, 'null'])[1]);
      const kind = name === 'index.html' ? 'Periodical' : /\/index\.html$/.test(name) ? 'PublicationIssue' : /\/cikk/.test(name) ? 'Article' : 'ImageObject';
      check(`${name}: JSON-LD ${JSON.stringify(ld)?.slice(0, 200)} is not a ${kind} in hu`, ld && ld['@type'] === kind && ld.inLanguage === 'hu');
      if (kind === 'Article') {
        check(`${name}: the article's JSON-LD lacks its date or its issue: ${JSON.stringify(ld)}`, ld.headline && /^1995-0[56]-15$/.test(ld.datePublished) && ld.isPartOf && ld.isPartOf['@type'] === 'PublicationIssue' &&
          ld.isPartOf.issueNumber);
      }
      if (kind === 'PublicationIssue') check(`${name}: the issue's JSON-LD lacks number or date`, ld.issueNumber && ld.datePublished);
      check(`the sitemap lacks ${name}`, locs.includes(runBase + name));
    }
  }

  // On a phone (390 px, touch): every page fits the width in both looks, the bar at the
  // bottom too, the plain table of contents shows its entries as links, the sample's site
  // and the run of both samples (the shelf, the run's search, a full-screen picture page);
  // the plain look is the first one there, reflowed (paragraphs flow, fixed lines stay,
  // pictures scale); the reader's look scales down to the width. Then the choice is
  // remembered.
  {
    const phone = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
    const p = await phone.newPage();
    const pages = [...listPages(site).map((n) => path.join(site, n)), ...(secondIssue ? listPages(runSite).map((n) => path.join(runSite, n)) : [])];
    check('the phone check reaches no full-screen picture page', !secondIssue || pages.some((f) => /kep\d{3}\.html$/.test(f)));
    const shown = (file) => path.relative(work, file);
    await p.goto(pathToFileURL(pages[0]).href);
    check('a narrow screen does not start in the plain look', await p.evaluate(() => document.documentElement.classList.contains('plain')));
    for (const look of ['plain', 'reader']) {
      for (const file of pages) {
        const name = path.basename(file);
        await p.goto(pathToFileURL(file).href);
        await p.evaluate((l) => localStorage.setItem('mirl-edition-look', l), look);
        await p.reload();
        const fit = await p.evaluate(() => ({ scroll: document.documentElement.scrollWidth, width: window.innerWidth,
          plain: document.documentElement.classList.contains('plain'), article: !!document.querySelector('section.article') }));
        if (fit.article || name.startsWith('kep')) {
          check(`${shown(file)} at 390 px: the ${look} look was chosen, the page shows ${fit.plain ? 'plain' : 'reader'}`, fit.plain === (look === 'plain'));
        }
        check(`${shown(file)} at 390 px in the ${look} look: scrollWidth ${fit.scroll} > ${fit.width}`, fit.scroll <= fit.width);
        // The bar at the bottom: every control on the screen, none behind a sideways scroll.
        const bar = await p.evaluate(() => {
          const n = document.querySelector('nav.top');
          if (!n) return { scroll: 0, width: 0, right: 0, shown: [] };
          const shown = [...n.children].filter((c) => !c.hidden);
          return { scroll: n.scrollWidth, width: n.clientWidth, shown: shown.map((c) => c.textContent),
            right: Math.max(0, ...shown.map((c) => c.getBoundingClientRect().right)) };
        });
        check(`${shown(file)} at 390 px in the ${look} look: the bar reaches ${bar.right} px (${bar.shown.join(', ')})`,
          bar.scroll <= bar.width && bar.right <= fit.width);
        if (look === 'plain' && await p.$('section.toc')) {
          // The plain table of contents: its entries as links, without the screen's heading
          // and without room for the screen's blank lines.
          const toc = await p.evaluate(() => {
            const body = getComputedStyle(document.body).color;
            const links = [...document.querySelectorAll('section.toc a.l')];
            const tall = (e) => e.getBoundingClientRect().height > 0;
            return {
              links: links.length,
              plain: links.filter((a) => !getComputedStyle(a).textDecorationLine.includes('underline') || getComputedStyle(a).color === body).length,
              heading: [...document.querySelectorAll('section.toc .hd')].filter(tall).map((h) => h.textContent),
              blank: [...document.querySelectorAll('section.toc .l')].filter((l) => l.textContent.trim() === '' && !l.querySelector('img') && tall(l)).length,
            };
          });
          check(`${shown(file)}: the plain table of contents: ${JSON.stringify(toc)}`,
            toc.links > 0 && toc.plain === 0 && toc.heading.length === 0 && toc.blank === 0);
        }
        if (look === 'plain' && name.startsWith('cikk')) {
          const img = await p.evaluate(() => Math.max(0, ...[...document.querySelectorAll('.l img')].map((i) => i.getBoundingClientRect().right)));
          check(`${shown(file)}: a picture reaches ${img} px`, img <= 390);
        }
        if (look === 'reader' && name.startsWith('cikk')) {
          const box = await p.$eval('section.article', (s) => s.getBoundingClientRect().width);
          check(`${shown(file)}: the reader's look is ${box} px wide at 390 px, not scaled to the width`, Math.abs(box - 390) < 2);
        }
        if (name.startsWith('cikk')) {
          const nav = await p.$eval('nav.top', (n) => { const r = n.getBoundingClientRect(); return { bottom: r.bottom, top: r.top }; });
          check(`${shown(file)}: the navigation is not at the thumb (${JSON.stringify(nav)})`, nav.bottom >= 840 && nav.top > 844 / 2);
        }
      }
    }

    // The plain look's reflow, a table of the samples' article cases: each line of the case
    // (as the source has it) is found on its page, and its group shows it as the case wants.
    //   prose: the lines flow as one paragraph (inline, no line break between them);
    //   table, code: each line kept whole, preformatted, a row of its own;
    //   list: each item starts a paragraph of its own, its text flowing.
    const flowCases = [
      { what: 'prose', site, page: 'cikk044.html', from: extract, article: 'CIKK.044', lines: null, flow: 'prose' },
      { what: 'a table', site, page: 'cikk044.html', from: extract, article: 'CIKK.044', lines: [60, 66], flow: 'fixed' },
      { what: 'code', site: runSite, page: 'mirl-cd-magazin-1995-4/cikk104.html', from: secondExtract, article: 'CIKK.104', lines: [14, 19], flow: 'fixed' },
      { what: 'a list', site: runSite, page: 'mirl-cd-magazin-1995-4/cikk044.html', from: secondExtract, article: 'CIKK.044', lines: [17, 25], flow: 'items' },
      { what: 'a numbered list', site, page: 'cikk071.html', from: extract, article: 'CIKK.071', lines: [43, 49], flow: 'items' },
    ];
    await p.evaluate(() => localStorage.setItem('mirl-edition-look', 'plain'));
    for (const c of flowCases) {
      if (c.site === runSite && !secondIssue) continue;
      const source = plainText(fs.readFileSync(path.join(c.from, `${c.article}.txt`), 'utf8').replace(/\{pic [^}]*\}/g, '')).split('\n');
      await p.goto(pathToFileURL(path.join(c.site, c.page)).href);
      const got = await p.evaluate(() => [...document.querySelectorAll('section.article .l')].map((l) => {
        const g = l.closest('.g');
        return { text: l.textContent.replace(/ +$/, ''), group: g ? [...g.parentNode.children].indexOf(g) + ':' + g.className : '',
          display: getComputedStyle(l).display, white: getComputedStyle(l).whiteSpace,
          flows: g ? !g.innerText.trim().includes('\n') : false, groupText: g ? g.innerText.replace(/\s+/g, ' ') : '',
          top: l.getBoundingClientRect().top, picture: !!l.querySelector('img'),
          first: g ? g.querySelector('.l') === l : false };
      }));
      // The case's lines: given, or (prose) the first run of three lines or more of one
      // paragraph group.
      let at = c.lines ? c.lines[0] : -1, end = c.lines ? c.lines[1] : -1;
      if (!c.lines) {
        for (let i = 0; i + 2 < got.length && at < 0; i++) {
          const three = got.slice(i, i + 3);
          if (got[i].group.endsWith('g p') && three.every((l) => l.group === got[i].group && !l.picture && l.text.length > 30)) {
            at = i;
            end = i + 3;
          }
        }
      }
      if (!check(`${c.what}: no such lines on ${c.page} (${got.length} lines)`, at >= 0 && end <= got.length)) continue;
      const lines = got.slice(at, end);
      const want = source.slice(at, end).map((t) => t.replace(/ +$/, ''));
      check(`${c.what} on ${c.page}: the lines are ${JSON.stringify(lines.map((l) => l.text))}, not ${JSON.stringify(want)}`,
        JSON.stringify(lines.map((l) => l.text)) === JSON.stringify(want));
      let ok = true;
      if (c.flow === 'prose') {
        // The words at the ends of two lines stay apart, in the page's text as in a copy.
        ok = lines.every((l, i) => l.group === lines[0].group && l.display === 'inline' &&
          (i === 0 || l.groupText.includes(`${want[i - 1].replace(/ +/g, ' ')} ${want[i].split(' ')[0]}`)));
      } else if (c.flow === 'fixed') {
        ok = lines.every((l, i) => l.group.endsWith('g f') && l.group === lines[0].group && l.white === 'pre' &&
          (i === 0 || l.top > lines[i - 1].top));
      } else {
        // Each item's first line starts its group; a line that is no item goes on with it.
        const items = lines.filter((l, i) => /^(\uE007|\u2022|\d+\.) /.test(want[i]));
        ok = items.length >= 3 && items.every((l) => l.first && l.group.endsWith('g p') && l.display === 'inline') &&
          new Set(items.map((l) => l.group)).size === items.length;
      }
      check(`${c.what} on ${c.page} is not reflowed as ${c.flow}: ${JSON.stringify(lines.map((l) => [l.text.slice(0, 20), l.group, l.display, l.white, l.flows, l.first]))}`, ok);
    }
    await phone.close();
  }

  // Copying a page of the reader's look: its lines with their line breaks, no padding blanks,
  // no picture names, the highlights as plain text.
  {
    const withPicture = articles.find((a) => picturePlaces(fs.readFileSync(path.join(extract, `${a}.txt`), 'utf8')).some((pl) => pl.page === 0));
    if (check('no article has a picture on its first page', withPicture)) {
      const source = fs.readFileSync(path.join(extract, `${withPicture}.txt`), 'utf8');
      const names = picturePlaces(source).filter((pl) => pl.page === 0).map((pl) => pl.name);
      const expected = plainText(source.replace(/\{pic [^}]*\}/g, '\u0001')).split('\n').slice(0, 20)
        .map((line) => line.replace(/ *\u0001 */g, (m, at, all) => (at > 0 && at + m.length < all.length ? ' ' : '')).replace(/\u0001/g, '').replace(/ +$/, ''));
      while (expected.length && expected[expected.length - 1] === '') expected.pop();
      await page.goto(fileUrl(`cikk${withPicture.slice(5)}.html`));
      await page.evaluate(() => localStorage.setItem('mirl-edition-look', 'reader'));
      await page.reload();
      await page.evaluate(() => {
        window.addEventListener('copy', (e) => { window.copied = e.clipboardData.getData('text/plain'); });
        const range = document.createRange();
        range.selectNodeContents(document.getElementById('p1'));
        getSelection().removeAllRanges();
        getSelection().addRange(range);
      });
      await page.keyboard.press('Control+C');
      const copied = await page.evaluate(() => window.copied);
      const lines = (copied || '').split('\n');
      check(`the copy does not start with the header line: ${JSON.stringify(lines.slice(0, 2))}`, lines.length >= 2 && /^\d\d\/\d\d$/.test(lines[1]));
      const body = lines.slice(2);
      while (body.length && body[body.length - 1] === '') body.pop();
      check(`copying cikk${withPicture.slice(5)}.html#p1 gives\n${body.join('\n')}\ninstead of\n${expected.join('\n')}`, JSON.stringify(body) === JSON.stringify(expected));
      check(`the copy holds a picture's name (${names})`, names.every((n) => !copied.includes(n)));
    }
  }
} catch (error) {
  check(`the browser run stopped: ${error.stack}`, false);
} finally {
  await browser.close();
}

if (tally.failed) {
  console.error(`${tally.failed} check(s) failed; the work folder is kept: ${work}`);
  process.exit(1);
}
fs.rmSync(work, { recursive: true, force: true });
console.log(`OK: ${htmlFiles.length} pages valid, ${articles.length} articles read, shots equal`);
