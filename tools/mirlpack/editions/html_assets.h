#pragma once
// The fixed parts of the archival edition, the files of tools/mirlpack/editions/assets/ compiled in
// at build time: the style sheets' rules that do not depend on the issue, the look switch
// and the hit marking, the search script and its word splitting, the play control.

#include <string_view>

namespace mirl::pack::edition {

std::string_view EditionCss();  // the reader's look (the default)
std::string_view PlainCss();    // html.plain: the browser's fonts, a light theme, reflowed
std::string_view ShelfCss();    // the shelf and the search page of a run of issues
std::string_view EditionJs();   // the look switch, remembered; the marking of a search's hits
std::string_view WordsJs();     // the search's word splitting over the site's word rule
std::string_view SearchJs();    // search.html's search over search/ (html_search.h)
std::string_view MusicJs();     // the play control over the browser edition's player

}  // namespace mirl::pack::edition
