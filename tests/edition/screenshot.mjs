// Writes docs/editions.md's pictures of the archival edition: an article page of a site written
// by `mirlpack html`, in Debian's chromium at zoom 1; with --phone LOOK the screen of a
// phone (390x844, touch) in that look (plain or reader).
//
//   node screenshot.mjs [--phone plain|reader] SITE_DIR PAGE OUT.png   (PAGE: cikk027.html#p1)

import { createRequire } from 'node:module';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

// playwright-core from the tree scripts/edition-deps.sh installs (build/npm/edition).
const npmTree = path.resolve(process.env.MIRL_NPM_DIR ||
  path.join(path.dirname(new URL(import.meta.url).pathname), '..', '..', 'build', 'npm', 'edition'));
const { chromium } = createRequire(path.join(npmTree, 'package.json'))('playwright-core');

const argv = process.argv.slice(2);
const phone = argv[0] === '--phone' ? argv.splice(0, 2)[1] : null;
const [site, page, out] = argv;
if (!out) {
  console.error('usage: node screenshot.mjs SITE_DIR PAGE OUT.png');
  process.exit(2);
}
const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--force-color-profile=srgb'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args });
try {
  if (phone) {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 1,
      isMobile: true, hasTouch: true });
    const tab = await context.newPage();
    const [file, anchor] = page.split('#');
    const url = pathToFileURL(path.resolve(site, file)).href;
    await tab.goto(url);
    await tab.evaluate((look) => localStorage.setItem('mirl-edition-look', look), phone);
    await tab.goto(url + (anchor ? `#${anchor}` : ''));
    await tab.reload();
    await tab.evaluate(() => document.fonts.ready);
    await tab.screenshot({ path: out });
    process.exit(0);
  }
  const tab = await browser.newPage({ viewport: { width: 680, height: 720 }, deviceScaleFactor: 1 });
  const [file, anchor] = page.split('#');
  await tab.goto(pathToFileURL(path.resolve(site, file)).href + (anchor ? `#${anchor}` : ''));
  await tab.evaluate(() => document.fonts.ready);
  // Boxes in page coordinates: the anchor scrolled the page, the shot is of the whole page.
  const box = (selector) => tab.locator(selector).first().evaluate((element) => {
    const r = element.getBoundingClientRect();
    return { x: r.left + window.scrollX, y: r.top + window.scrollY, width: r.width, height: r.height };
  });
  const nav = await box('nav.top');
  const section = await box(anchor ? `#${anchor}` : 'section');
  // The navigation line and the reader page under it.
  await tab.screenshot({ path: out, fullPage: true,
    clip: { x: section.x - 20, y: nav.y, width: section.width + 40, height: section.y + section.height - nav.y + 10 } });
} finally {
  await browser.close();
}
