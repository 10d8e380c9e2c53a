#pragma once
// The fixed parts of the archival edition: the style sheet's rules that do not depend on
// the issue, the look switch, the search script and the play control.

namespace mirl::pack {

extern const char* const kEditionCss;  // the reader's look (the default)
extern const char* const kPlainCss;    // html.plain: the browser's fonts, a light theme
extern const char* const kEditionJs;   // the look switch, remembered in localStorage
extern const char* const kSearchJs;    // search.html's search over search-index.js
extern const char* const kMusicJs;     // the play control over the browser edition's player

}  // namespace mirl::pack
