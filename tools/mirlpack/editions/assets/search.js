// search.html: a query over the run's index in search/ (written by mirlpack; the layout is
// described in tools/mirlpack/editions/html_search.h). Pieces of the index are loaded as scripts,
// so that the search works from files as well as from a server. A query's words must all
// occur on one page; the last may be the start of a word. Results come newest issue first,
// a screenful at a time, each with its issue, article, page and a snippet with the hit
// marked; the page a result opens marks the hits too.
(function () {
  var started = performance.now();
  var meta = window.MIRL_SEARCH_META;
  var W = window.MIRL_WORDS;
  var status = document.getElementById('status');
  var list = document.getElementById('results');
  var input = document.getElementById('q');
  var more = document.getElementById('more');
  var query = new URLSearchParams(location.search).get('q') || '';
  input.value = query;
  if (!meta || !meta.code || !meta.key || !W) { status.textContent = 'A keresés nem töltődött be.'; return; }
  var terms = W.parseQuery(query, meta.rule);
  if (terms.length === 0) { status.textContent = 'Írj be egy szót.'; return; }

  var kScreenful = 20;
  var kBatchBytes = 250000;  // a batch stops loading postings beyond this, and asks for more
  // The postings' code (5 bits a symbol; the last symbol of a number from LAST, the ones
  // before it from MORE) and the dictionary key's rule, as the index was written.
  var LAST = meta.code.last;
  var MORE = meta.code.more;
  var KEY_CHARS = meta.key.chars;
  var KEY_PAD = meta.key.pad;

  // Pieces: each is a script calling MIRL_SEARCH_CHUNK(name, data).
  var arrived = {};
  var loading = {};
  var loadedBytes = 0;
  window.MIRL_SEARCH_CHUNK = function (name, data) { arrived[name] = data; };
  function load(name) {
    if (!loading[name]) {
      loading[name] = new Promise(function (resolve) {
        var script = document.createElement('script');
        script.src = 'search/' + name + '.js';
        script.onload = function () {
          var data = arrived[name];
          delete arrived[name];
          loadedBytes += typeof data === 'string' ? data.length : JSON.stringify(data || '').length;
          script.remove();
          resolve(data === undefined ? null : data);
        };
        script.onerror = function () { script.remove(); resolve(null); };
        document.head.appendChild(script);
      });
    }
    return loading[name];
  }
  function keyOf(word) { return word.length >= KEY_CHARS ? word.slice(0, KEY_CHARS) : word + KEY_PAD; }
  // The dictionary pieces the index has (an index of before lists none: each is tried).
  var keys = typeof meta.keys === 'string' ? new Set(meta.keys.split(' ')) : null;
  function dictionary(word) {
    var key = keyOf(word);
    return keys && !keys.has(key) ? Promise.resolve(null) : load('w/' + key);
  }
  function lines(text, each) {
    (text || '').split('\n').forEach(function (line) {
      var tab = line.indexOf(' ');
      if (tab > 0) each(line.slice(0, tab), line.slice(tab + 1));
    });
  }
  function decode(code, first) {
    var pages = [];
    var value = 0;
    var previous = -1;
    for (var i = 0; i < code.length; i++) {
      var d = LAST.indexOf(code[i]);
      if (d < 0) { value = value * 32 + MORE.indexOf(code[i]); continue; }
      value = value * 32 + d;
      previous = previous < 0 ? first + value : previous + 1 + value;
      pages.push(previous);
      value = 0;
    }
    return pages;
  }

  var candidates = null;  // per term: the dictionary's words it matches
  var shards = [];        // shards holding every term, newest first
  var nextShard = 0;
  var hits = [];          // page numbers found so far, in order
  var shown = 0;

  async function lookUp() {
    var dictionaries = await Promise.all(terms.map(function (t) { return dictionary(t.word); }));
    var common = null;
    candidates = terms.map(function (term, i) {
      var found = {};
      var inShards = {};
      lines(dictionaries[i], function (word, list) {
        if (!W.matches(word, term)) return;
        found[word] = true;
        list.split(',').forEach(function (s) { inShards[parseInt(s, 36)] = true; });
      });
      common = common === null ? inShards : Object.fromEntries(
        Object.keys(common).filter(function (s) { return inShards[s]; }).map(function (s) { return [s, true]; }));
      return found;
    });
    shards = Object.keys(common || {}).map(Number).sort(function (a, b) { return a - b; });
  }

  // Postings shard by shard until a screenful more is found (or the batch's bytes are spent).
  async function gather() {
    var start = loadedBytes;
    while (hits.length < shown + kScreenful && nextShard < shards.length && loadedBytes - start < kBatchBytes) {
      var shard = shards[nextShard++];
      var postings = await Promise.all(terms.map(function (t) { return load('p/' + shard + '/' + keyOf(t.word)); }));
      var pages = null;
      terms.forEach(function (term, i) {
        var these = {};
        lines(postings[i], function (word, code) {
          if (!candidates[i][word]) return;
          decode(code, shard * meta.shardPages).forEach(function (p) { these[p] = true; });
        });
        pages = pages === null ? these : Object.fromEntries(
          Object.keys(pages).filter(function (p) { return these[p]; }).map(function (p) { return [p, true]; }));
      });
      Object.keys(pages || {}).map(Number).sort(function (a, b) { return a - b; })
        .forEach(function (p) { hits.push(p); });
    }
  }

  function snippet(text) {
    var tokens = W.words(text, meta.rule);
    var first = tokens.find(function (t) { return W.matchesAny(t.word, terms); });
    var from = first ? Math.max(0, first.start - 60) : 0;
    var to = Math.min(text.length, (first ? first.end : 0) + 100);
    if (from > 0) { var blank = text.indexOf(' ', from); if (blank >= 0 && blank < (first ? first.start : to)) from = blank + 1; }
    var p = document.createElement('p');
    p.className = 'snippet';
    var at = from;
    var put = function (s) { p.appendChild(document.createTextNode(s.replace(/\s+/g, ' '))); };
    if (from > 0) put('… ');
    tokens.forEach(function (t) {
      if (t.start < from || t.end > to || !W.matchesAny(t.word, terms)) return;
      put(text.slice(at, t.start));
      var mark = document.createElement('mark');
      mark.textContent = text.slice(t.start, t.end);
      p.appendChild(mark);
      at = t.end;
    });
    put(text.slice(at, to));
    if (to < text.length) put(' …');
    return p;
  }

  async function showMore() {
    more.hidden = true;
    await gather();
    var batch = hits.slice(shown, shown + kScreenful);
    shown += batch.length;
    var fragments = await Promise.all(batch.map(function (p) {
      return load('t/' + Math.floor(p / meta.fragmentsPerFolder) + '/' + (p % meta.fragmentsPerFolder));
    }));
    fragments.forEach(function (f) {
      if (!f) return;
      var item = document.createElement('li');
      var link = document.createElement('a');
      link.href = f.u + '?q=' + encodeURIComponent(query) + '#p' + f.p;
      link.textContent = f.a + ', ' + f.p + '. oldal';
      var issue = document.createElement('span');
      issue.className = 'issue';
      issue.textContent = f.i;
      item.appendChild(issue);
      item.appendChild(document.createTextNode(' '));
      item.appendChild(link);
      item.appendChild(snippet(f.t));
      list.appendChild(item);
    });
    var rest = hits.length > shown || nextShard < shards.length;
    status.textContent = shown === 0 ? 'Nincs találat.' : shown + (rest ? '+' : '') + ' találat';
    more.hidden = !rest;
    document.documentElement.dataset.searched = String(shown);
    document.documentElement.dataset.searchMs = String(Math.round(performance.now()));
    document.documentElement.dataset.queryMs = String(Math.round(performance.now() - started));
  }

  more.addEventListener('click', function () { showMore(); });
  status.textContent = 'Keresés…';
  lookUp().then(showMore);
})();
