// The archival edition's search on a synthetic run of 1,000 issues, in Debian's chromium
// (headless), served from 127.0.0.1: for each query, with an empty cache, the bytes the page
// fetched (all of them, and the index's pieces alone), the time from the query's start (the
// search script) to the first screenful of results shown, and from the navigation to
// search.html?q=... to the same (the page's own clock).
//
//   build/bench/search_run RUN_DIR 1000 build/MIRL#CD.EXE build/issue2/MIRL#CD.EXE   (the run's index,
//                                                                    from both samples' texts)
//   node bench/search_bench.mjs RUN_DIR [RUNS]                      (default 5 runs a query)
//
// playwright-core comes from the tree scripts/edition-deps.sh installs (build/npm/edition).

import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const npmTree = path.resolve(process.env.MIRL_NPM_DIR || path.join(here, '..', 'build', 'npm', 'edition'));
const require = createRequire(path.join(npmTree, 'package.json'));
const { chromium } = require('playwright-core');
const site = path.resolve(process.argv[2] || '');
const runs = Number(process.argv[3] || 5);
if (!fs.existsSync(path.join(site, 'search', 'meta.js'))) {
  console.error(`search_bench: ${site} holds no search/meta.js (make it with build/bench/search_run)`);
  process.exit(2);
}
const queries = [
  ['ujsag', 'a word without its accents'],
  ['Hangkartya', 'capital, no accents'],
  ['meg', 'a word on most pages'],
  ['vga kartya', 'two words'],
  ['prog', 'the start of a word'],
  ['ma', 'a two-letter start (many words)'],
  ['fraktal', 'a rare word'],
  ['xqzw', 'nothing found'],
];
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
let bytes = { all: 0, index: 0, requests: 0 };
const server = http.createServer((request, response) => {
  const name = path.join(site, decodeURIComponent(new URL(request.url, 'http://x').pathname));
  if (!name.startsWith(site + path.sep) || !fs.existsSync(name) || !fs.statSync(name).isFile()) {
    response.writeHead(404).end();
    return;
  }
  const body = fs.readFileSync(name);
  bytes.all += body.length;
  bytes.requests++;
  if (name.startsWith(path.join(site, 'search') + path.sep)) bytes.index += body.length;
  response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' });
  response.end(body);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const port = server.address().port;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'mirl-search-bench-'));
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true,
  args: ['--disable-gpu', '--no-first-run', ...(process.getuid() === 0 ? ['--no-sandbox'] : [])],
  env: { ...process.env, HOME: profile } });
const median = (xs) => xs.slice().sort((a, b) => a - b)[xs.length >> 1];
const meta = fs.readFileSync(path.join(site, 'search', 'meta.js'), 'utf8');
console.log(`run: ${meta.match(/"pages":(\d+)/)[1]} pages, ${meta.match(/"shards":(\d+)/)[1]} shards; ${runs} runs a query, empty cache`);
console.log('| query | what | results shown | bytes fetched (index) | requests | query to results | page load to results |');
console.log('| --- | --- | --- | --- | --- | --- | --- |');
for (const [query, what] of queries) {
  const times = [], answers = [], all = [], index = [], requests = [];
  let shown = '';
  for (let r = 0; r < runs; r++) {
    const context = await browser.newContext();
    const page = await context.newPage();
    bytes = { all: 0, index: 0, requests: 0 };
    await page.goto(`http://127.0.0.1:${port}/search.html?q=${encodeURIComponent(query)}`);
    await page.waitForFunction(() => document.documentElement.dataset.searchMs !== undefined, null, { timeout: 30000 });
    times.push(Number(await page.evaluate(() => document.documentElement.dataset.searchMs)));
    answers.push(Number(await page.evaluate(() => document.documentElement.dataset.queryMs)));
    shown = await page.textContent('#status');
    all.push(bytes.all);
    index.push(bytes.index);
    requests.push(bytes.requests);
    await context.close();
  }
  const kb = (b) => `${(b / 1024).toFixed(1)} KB`;
  console.log(`| \`${query}\` | ${what} | ${shown} | ${kb(median(all))} (${kb(median(index))}) | ${median(requests)} | ${median(answers)} ms | ${median(times)} ms |`);
}
await browser.close();
server.close();
fs.rmSync(profile, { recursive: true, force: true });
