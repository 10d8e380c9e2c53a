// The browser edition that the packaged mirlpack published, opened in Debian's chromium
// through the page test's helper (tests/web/browser.mjs): served from 127.0.0.1, the page
// gets ready, the cover starts the reader, and it reaches the first-run question.
//   node tests/package/open_site.mjs SITE_DIR WORK_DIR   (MIRL_NPM_DIR names the npm tree)
import { join } from 'node:path';

import { launch, serve } from '../web/browser.mjs';

const [site, work] = process.argv.slice(2);
if (!site || !work) {
  console.error('usage: open_site.mjs SITE_DIR WORK_DIR');
  process.exit(2);
}
const server = await serve(site);
const browser = await launch(join(work, 'browser-home'));
let failure = '';
try {
  const page = await browser.newPage({ viewport: { width: 1024, height: 768 } });
  const until = (f, timeout = 20000) => page.waitForFunction(f, null, { timeout, polling: 50 });
  await page.goto(server.url);
  await until(() => window.mirlWeb && window.mirlWeb.phase === 'ready');
  await page.click('#cover');
  await until(() => window.mirlWeb.phase === 'running' || window.mirlWeb.phase === 'failed');
  // The first start asks about the music (the reader's own console text).
  await until(() => window.mirlWeb.phase === 'failed' || window.mirlWeb.console.includes('Akarsz zen'));
  if (await page.evaluate(() => window.mirlWeb.phase) === 'failed') failure = 'the reader failed to start';
} catch (e) {
  failure = String(e);
} finally {
  await browser.close();
  await server.close();
}
if (failure) {
  console.error('open_site: ' + failure);
  process.exit(1);
}
console.log('open_site: the published edition runs in chromium');
