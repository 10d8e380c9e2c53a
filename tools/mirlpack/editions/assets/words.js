// The search's word splitting, shared by search.html and the hit marking of the article
// pages. The rule itself (which characters make words, and what each stands for: lower
// case without accents) is the table of the site's search/meta.js, which mirlpack writes
// from its one definition; the index was made with the same table.
window.MIRL_WORDS = (function () {
  // The words of a text as {word (folded), start, end} with string offsets into `text`.
  function words(text, rule) {
    var out = [];
    var word = '';
    var start = -1;
    for (var i = 0; i <= text.length;) {
      var c = i < text.length ? String.fromCodePoint(text.codePointAt(i)) : '';
      var folded = c ? rule[c] : undefined;
      if (folded !== undefined) {
        if (start < 0) start = i;
        word += folded;
      } else if (start >= 0) {
        out.push({ word: word, start: start, end: i });
        word = '';
        start = -1;
      }
      i += c ? c.length : 1;
    }
    return out;
  }
  // A query's terms: its folded words; the last may be the start of a word (from two
  // characters on), the others are whole words.
  function parseQuery(query, rule) {
    var text = query.normalize ? query.normalize('NFC') : query;
    var terms = words(text, rule).map(function (w) { return { word: w.word, prefix: false }; });
    if (terms.length && terms[terms.length - 1].word.length >= 2) terms[terms.length - 1].prefix = true;
    return terms;
  }
  function matches(word, term) {
    return word === term.word || (term.prefix && word.lastIndexOf(term.word, 0) === 0);
  }
  function matchesAny(word, terms) {
    return terms.some(function (t) { return matches(word, t); });
  }
  return { words: words, parseQuery: parseQuery, matches: matches, matchesAny: matchesAny };
})();
