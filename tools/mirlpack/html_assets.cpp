/*
 * Holds the edition's style sheets and scripts as raw string constants, so nothing is computed
 * here. They work together through the page: kEditionJs puts the class on the root element that
 * switches the kPlainCss rules on over those of kEditionCss. The scripts find their elements by
 * the ids look, status, results, q and play, and the style rules go by class names, so renaming
 * one here means renaming it in the pages too.
 */
#include "html_assets.h"

namespace mirl::pack {

// Lines are placed absolutely inside a fixed 640x480 box, and white-space:pre keeps runs of
// blanks, so text columns stay where the layout put them. Kerning, ligatures and synthesized faces
// are off because they could change the glyphs or their spacing. The colours come from the custom
// properties --text, --hl and --em, which are used but not set here; the page has to define them.
const char* const kEditionCss = R"CSS(html{background:#000;color:#c8d0d0}
body{margin:0;font:15px/1.4 sans-serif}
a{color:#9fd6ff}
nav.top{padding:6px 8px;text-align:center}
nav.top a,nav.top button{margin:0 6px}
header.issue{text-align:center}
header.issue h1{margin:8px 0 0;font-size:20px}
header.issue p{margin:0 0 6px}
.sr{position:absolute;width:1px;height:1px;overflow:hidden;clip:rect(0 0 0 0);white-space:nowrap;margin:0}
.full{text-align:center;margin:0 0 8px}
.full img{image-rendering:pixelated}
.screen{position:relative;width:640px;height:480px;overflow:hidden;margin:0 auto 8px;background-repeat:no-repeat;background-position:0 0;background-size:640px 480px;image-rendering:pixelated;font:16px/16px "Mirl 8x16",monospace;font-kerning:none;font-variant-ligatures:none;font-synthesis:none;text-rendering:optimizeSpeed;color:var(--text)}
.screen img{image-rendering:pixelated}
.l,.hd{position:absolute;height:16px;line-height:16px;white-space:pre;margin:0}
.l img{position:absolute;top:0}
.l .o{position:relative}
.toc .l{text-decoration:none;color:var(--text)}
.toc a.l:focus,.toc a.l:hover{outline:1px dotted var(--hl)}
.h{color:var(--hl)}
.e{color:var(--em)}
.bar img{position:absolute}
.searching{max-width:640px;margin:0 auto}
)CSS";

// The html.plain prefix gives these rules a higher specificity than the ones they replace, so they
// win in whichever order the two sheets are joined. Static positioning makes left and top offsets
// ineffective, and the lines then flow down the page in document order. pre-wrap keeps the blanks
// but lets long lines break, and the minimum height keeps an empty line visible as a gap.
const char* const kPlainCss = R"CSS(html.plain{background:#fbfaf6;color:#1d1d1d}
html.plain body{font:17px/1.55 Georgia,"DejaVu Serif",serif}
html.plain a{color:#0b4f8a}
html.plain header.issue h1{font-size:28px}
html.plain .screen{position:static;width:auto;max-width:46em;height:auto;overflow:visible;margin:0 auto 2em;padding:0 1em;background:none;font:inherit;color:inherit;border-bottom:1px solid #d8d4c8}
html.plain .l,html.plain .hd{position:static;display:block;height:auto;min-height:1em;line-height:1.55;white-space:pre-wrap;letter-spacing:0;text-shadow:none;color:inherit}
html.plain .hd.t{font-weight:bold;font-size:1.2em;margin-top:1em}
html.plain .hd.c{color:#6b6b6b;font-size:.85em}
html.plain .l img{position:static;display:block;margin:.4em 0}
html.plain .l .o{position:static}
html.plain .h{color:#8a4b00;font-weight:bold}
html.plain .e{color:#1d6b2f;font-style:italic}
html.plain .bar{display:none}
)CSS";

// The class is set as soon as the script runs, not at DOMContentLoaded, so a script in the page
// head can apply the plain look before the body is drawn. Storage access may throw where the
// browser blocks it; the catches keep the switch working for the current page. The label names the
// look a click leads to, not the present one. The script must run before DOMContentLoaded, or the
// button is never wired up.
const char* const kEditionJs =
    R"JS(// The look switch: the reader's look or plain reading (the browser's fonts, a light
// theme), remembered in localStorage. The pages work without it in the reader's look.
(function () {
  var key = 'mirl-edition-look';
  var root = document.documentElement;
  try { if (localStorage.getItem(key) === 'plain') root.classList.add('plain'); } catch (e) {}
  document.addEventListener('DOMContentLoaded', function () {
    var button = document.getElementById('look');
    if (!button) return;
    var label = function () {
      button.textContent = root.classList.contains('plain') ? 'Eredeti nézet' : 'Egyszerű nézet';
    };
    button.hidden = false;
    label();
    button.addEventListener('click', function () {
      root.classList.toggle('plain');
      try { localStorage.setItem(key, root.classList.contains('plain') ? 'plain' : 'reader'); } catch (e) {}
      label();
    });
  });
})();
)JS";

// The index and the page elements must exist before this runs. With k = 2, the digits "0a1z" after
// a word mean pages 10 and 71. Page numbers run on through all articles, so d must be sorted by
// first page: with articles starting at 1, 4 and 9, page 5 belongs to the second and links to #p2.
// A null in hits marks the first word, whereas an empty object means no page is left. The index
// words must be split as the query is, at anything but digits and Latin letters.
const char* const kSearchJs =
    R"JS(// Search over window.MIRL_SEARCH (search-index.js): d lists the articles as [file, title,
// first page], w holds a line per word (lower case): the word, a blank, and the pages that
// hold it as k base-36 digits each. A query's words must all occur on one page; its last
// word may be the start of a word.
(function () {
  var index = window.MIRL_SEARCH;
  var status = document.getElementById('status');
  var list = document.getElementById('results');
  var input = document.getElementById('q');
  var query = new URLSearchParams(location.search).get('q') || '';
  input.value = query;
  var words = query.toLowerCase().match(/[0-9a-z\u00c0-\u00d6\u00d8-\u00f6\u00f8-\u024f]+/g) || [];
  if (!index || words.length === 0) { status.textContent = 'Írj be egy szót.'; return; }
  var lines = index.w.split('\n');
  var k = index.k || 2;
  var pagesOf = function (word, prefix) {
    var found = {};
    lines.forEach(function (line) {
      var blank = line.indexOf(' ');
      var w = line.slice(0, blank);
      if (w !== word && !(prefix && w.lastIndexOf(word, 0) === 0)) return;
      for (var i = blank + 1; i + k <= line.length; i += k) found[parseInt(line.substr(i, k), 36)] = true;
    });
    return found;
  };
  var hits = null;
  words.forEach(function (word, i) {
    var pages = pagesOf(word, i === words.length - 1);
    if (hits === null) { hits = pages; return; }
    Object.keys(hits).forEach(function (p) { if (!pages[p]) delete hits[p]; });
  });
  var found = Object.keys(hits).map(Number).sort(function (a, b) { return a - b; });
  status.textContent = found.length ? found.length + ' találat' : 'Nincs találat.';
  found.forEach(function (p) {
    var doc = index.d[0];
    index.d.forEach(function (d) { if (d[2] <= p) doc = d; });
    var page = p - doc[2] + 1;
    var item = document.createElement('li');
    var link = document.createElement('a');
    link.href = doc[0] + '#p' + page;
    link.textContent = doc[1] + ', ' + page + '. oldal';
    item.appendChild(link);
    list.appendChild(item);
  });
})();
)JS";

// The data-state attribute drives the button: stopped, loading, playing and back to stopped, or
// failed; clicks while loading or after a failure do nothing. The promise in loading is kept, so
// later plays reuse the same context and module. Each play passes a copy of the module, leaving
// the kept buffer usable even if the player gives its own away. data-player must end in a slash,
// or URL resolution replaces its last part with chiptune3.js.
const char* const kMusicJs =
    R"JS(// The play control: the issue's module played by the browser edition's music worklet
// (libopenmpt in an AudioWorklet), which the site holds in the folder the button names.
// Module scripts and worklets load only from a served site (http or https): from files the
// button stays hidden, and where the player fails it says that the music cannot be played
// here. The download stays either way.
const button = document.getElementById('play');
const AudioContextClass = window.AudioContext || window.webkitAudioContext;
let music = null;      // {context, player, module}
let loading = null;

function show(state, text) {
  button.dataset.state = state;
  button.textContent = text;
  button.setAttribute('aria-pressed', String(state === 'playing'));
}

async function load() {
  const folder = new URL(button.dataset.player, document.baseURI).href;
  const [{ ChiptuneJsPlayer }, module] = await Promise.all([
    import(new URL('chiptune3.js', folder).href),
    fetch(button.dataset.module).then((r) => {
      if (!r.ok) throw new Error(`${button.dataset.module}: ${r.status}`);
      return r.arrayBuffer();
    }),
  ]);
  const context = new AudioContextClass();
  const player = new ChiptuneJsPlayer({ context, repeatCount: -1 });
  player.gain.connect(context.destination);
  // The player reports a worklet that does not load only on the console: give it time.
  await new Promise((resolve, reject) => {
    const late = setTimeout(() => reject(new Error('the music worklet did not start')), 15000);
    player.onInitialized(() => { clearTimeout(late); resolve(); });
  });
  return { context, player, module };
}

if (button && AudioContextClass && window.AudioWorkletNode) {
  button.hidden = false;
  show('stopped', 'Zene lejátszása');
  button.addEventListener('click', async () => {
    if (button.dataset.state === 'playing') {
      music.player.stop();
      show('stopped', 'Zene lejátszása');
      return;
    }
    if (button.dataset.state !== 'stopped') return;
    show('loading', 'Zene betöltése…');
    try {
      loading = loading || load();
      music = await loading;
      await music.context.resume();
      music.player.play(music.module.slice(0));
      show('playing', 'Zene leállítása');
    } catch (error) {
      console.warn('music:', error);
      loading = null;
      show('failed', 'A zene itt nem játszható');
      button.disabled = true;
    }
  });
}
)JS";

}  // namespace mirl::pack
