// The archival edition's page script. The pages work without it, in the reader's look.
// - The look switch: the reader's look or plain reading (the browser's fonts, a light
//   theme, paragraphs reflowed), remembered in localStorage; a narrow screen (a phone)
//   starts in the plain look until a choice is made.
// - On a narrow screen the reader's look is scaled down to the width (the whole 640 px
//   screen visible, no sideways scrolling), and the bar at the bottom wraps.
// - Copying from the reader's look gives the lines as the page shows them: one line of text
//   per screen line, without the blanks that only make room for a picture, without
//   trailing blanks and without the pictures' names.
// - A page opened from the search (?q=...) marks the hits and shows the first one of the
//   page the address names.
(function () {
  var key = 'mirl-edition-look';
  var root = document.documentElement;
  var kNarrow = '(max-width: 659px)';
  var chosen = null;
  try { chosen = localStorage.getItem(key); } catch (e) {}
  var narrow = window.matchMedia && window.matchMedia(kNarrow).matches;
  if (chosen === 'plain' || (chosen === null && narrow)) root.classList.add('plain');

  // The screen's width comes from the style sheet (--screen-w); a page without the
  // reader's screen (the shelf) has none to fit.
  var screenWidth = parseFloat(getComputedStyle(root).getPropertyValue('--screen-w'));
  function fit() {
    if (!screenWidth) return;
    var scale = Math.min(1, document.documentElement.clientWidth / screenWidth);
    root.style.setProperty('--fit', String(scale));
  }
  fit();
  window.addEventListener('resize', fit);

  // On a narrow screen the bar at the bottom wraps onto the rows it needs (nothing off the
  // screen); the page keeps that much room below its end.
  function bar() {
    var nav = document.querySelector('nav.top');
    if (nav) root.style.setProperty('--bar', Math.ceil(nav.getBoundingClientRect().height + 8) + 'px');
  }
  document.addEventListener('DOMContentLoaded', bar);
  window.addEventListener('resize', bar);

  // The text of one screen line for copying.
  function lineText(line) {
    var text = '';
    var gap = false;  // a picture stood here: the blanks around it were room for it
    line.childNodes.forEach(function (node) {
      if (node.nodeName === 'IMG') { gap = true; text = text.replace(/ +$/, ''); return; }
      var part = node.textContent;
      if (gap) { part = part.replace(/^ +/, ''); if (text && part) text += ' '; gap = false; }
      text += part;
    });
    return text.replace(/ +$/, '');
  }
  document.addEventListener('copy', function (event) {
    if (root.classList.contains('plain') || !event.clipboardData) return;
    var selection = window.getSelection();
    if (!selection || selection.rangeCount === 0 || selection.isCollapsed) return;
    var range = selection.getRangeAt(0);
    var lines = Array.prototype.filter.call(document.querySelectorAll('.screen .l, .screen .hd'),
      function (l) { return range.intersectsNode(l); });
    if (lines.length === 0) return;
    var out = lines.map(function (l) {
      var text = lineText(l);
      // The first and the last line only from where the selection starts or ends.
      if (l.contains(range.startContainer) || l.contains(range.endContainer)) {
        var part = range.cloneRange();
        if (!l.contains(range.startContainer)) part.setStart(l, 0);
        if (!l.contains(range.endContainer)) part.setEnd(l, l.childNodes.length);
        var copy = document.createElement('div');
        copy.appendChild(part.cloneContents());
        text = lineText(copy);
      }
      return text;
    });
    event.clipboardData.setData('text/plain', out.join('\n'));
    event.preventDefault();
  });

  function load(src) {
    return new Promise(function (resolve, reject) {
      var script = document.createElement('script');
      script.src = src;
      script.onload = resolve;
      script.onerror = reject;
      document.head.appendChild(script);
    });
  }
  // The search's hits on this page, marked; the first of the named page shown.
  function markHits(query) {
    var base = root.dataset.root || '';
    load(base + 'search/meta.js').then(function () { return load(base + 'words.js'); }).then(function () {
      var meta = window.MIRL_SEARCH_META;
      var W = window.MIRL_WORDS;
      var terms = W.parseQuery(query, meta.rule);
      if (terms.length === 0) return;
      document.querySelectorAll('section.article .l').forEach(function (line) {
        var walker = document.createTreeWalker(line, NodeFilter.SHOW_TEXT);
        var nodes = [];
        while (walker.nextNode()) nodes.push(walker.currentNode);
        nodes.forEach(function (node) {
          var tokens = W.words(node.data, meta.rule).filter(function (t) { return W.matchesAny(t.word, terms); });
          for (var i = tokens.length - 1; i >= 0; i--) {
            var hit = node.splitText(tokens[i].start);
            hit.splitText(tokens[i].end - tokens[i].start);
            var mark = document.createElement('mark');
            mark.className = 'hit';
            hit.parentNode.replaceChild(mark, hit);
            mark.appendChild(hit);
          }
        });
      });
      var section = location.hash ? document.getElementById(location.hash.slice(1)) : null;
      var first = (section || document).querySelector('mark.hit');
      if (first) {
        first.classList.add('first');
        first.scrollIntoView({ block: 'center' });
      }
      root.dataset.marked = String(document.querySelectorAll('mark.hit').length);
    }).catch(function () { root.dataset.marked = '0'; });
  }

  document.addEventListener('DOMContentLoaded', function () {
    var query = new URLSearchParams(location.search).get('q');
    if (query) markHits(query);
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
