// Writes the README's picture of the archival edition: an article page of a site written
// by `mirlpack html`, in Debian's chromium at zoom 1.
//
//   node screenshot.mjs SITE_DIR PAGE OUT.png      (PAGE for example cikk027.html#p1)

import { createRequire } from 'node:module';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

// playwright-core from the tree scripts/edition-deps.sh installs (build/npm/edition).
const npmTree = path.resolve(process.env.MIRL_NPM_DIR ||
  path.join(path.dirname(new URL(import.meta.url).pathname), '..', '..', 'build', 'npm', 'edition'));
const { chromium } = createRequire(path.join(npmTree, 'package.json'))('playwright-core');

const [site, page, out] = process.argv.slice(2);
if (!out) {
  console.error('usage: node screenshot.mjs SITE_DIR PAGE OUT.png');
  process.exit(2);
}
const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--force-color-profile=srgb'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args });
try {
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
