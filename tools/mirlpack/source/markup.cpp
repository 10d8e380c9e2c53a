/*
 * Converts UTF-8 text with brace markup into the code page 852 bytes of an article or the table of
 * contents, and turns such bytes back into source text. ConvertText refuses UTF-16, takes off a
 * byte-order mark and gives the rest to a Converter, whose Run walks the characters and hands
 * brace items to Markup. Output bytes go through Glyph, Byte or EndLine, which keep the counts per
 * line in step with the text, while pictures and entries are recorded beside the bytes with their
 * source position. TextToSource needs no Converter but shares the markup and name tests, so that
 * both directions agree on what needs a brace form.
 */
#include "source/markup.h"

#include <algorithm>

#include "base/error.h"
#include "codepage/cp852.h"
#include "data/issue_format.h"
#include "data/picture_reference.h"
#include "source/text_advice.h"

namespace mirl::pack {

namespace {

using data::kEndOfText, data::kMarkEmphasis, data::kMarkHighlight, data::kMarkNormal,
    data::kMarkPicture;

bool IsNameChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The byte values are also letters in code page 852: ź is ABh, the same as {hl}, so it cannot be
// written in either kind, while Č is ACh, the same as {n}, and is refused in an article but is
// plain text in the table of contents.
bool IsMarkupByte(uint8_t byte, TextKind kind) {
  if (byte == kMarkHighlight || byte == kMarkPicture) return true;
  return kind == TextKind::kArticle &&
         (byte == kMarkNormal || byte == kMarkEmphasis || byte == kEndOfText);
}

// Returns -1 for anything but a hex digit. Both cases are taken, so {xab} and {xAB} give the same
// byte.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Writes two digits even for small values, because Markup accepts {xHH} with exactly three
// characters between the braces: byte 7 becomes {x07}.
void AppendHex(std::string& out, uint8_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += "{x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 15];
  out += '}';
}

// Converts one source per object, since Run moves the result out. source_ and file_ refer to the
// caller's data, which must outlive the object. line_ and column_ follow the source for messages;
// text_line_ follows the converted text.
class Converter {
 public:
  Converter(std::string_view source, TextKind kind, const std::string& file, ErrorList* errors)
      : source_(source), kind_(kind), file_(file), errors_(errors) {}

  ConvertedText Run() {
    // The first line is entered here and EndLine adds each later one, so source_lines and
    // line_bytes end up equally long, even for an empty source, which counts as one empty line.
    out_.source_lines.push_back(1);
    size_t pos = 0;
    while (pos < source_.size()) {
      // Tested before any other character is looked at: one line end after {eof} leaves the loop
      // without adding CR LF, but a blank or a second line end is an error.
      if (out_.ends_with_eof) {
        // The line end an editor puts after the last line is not part of the text.
        const std::string_view rest = source_.substr(pos);
        if (rest == "\n" || rest == "\r\n") break;
        Error(column_, "nothing may follow {eof} but one line end");
      }

      const char c = source_[pos];
      // A CR without its LF is no line end here; it falls through to the control character message
      // below.
      if (c == '\n' || (c == '\r' && pos + 1 < source_.size() && source_[pos + 1] == '\n')) {
        pos += c == '\r' ? 2 : 1;
        EndLine(true);
        continue;
      }
      if (c == '{') {
        pos = Markup(pos);
        continue;
      }
      if (c == '}') {
        if (pos + 1 < source_.size() && source_[pos + 1] == '}') {
          Glyph('}');
          pos += 2;
          column_ += 2;
          continue;
        }
        Error(column_, "a single '}' (write }} for a brace)");
      }
      // DecodeUtf8 moves pos on, so the start of the character is kept for the guess in the
      // message. Malformed UTF-8 throws even when errors are being collected.
      const size_t at = pos;
      const auto code_point = codepage::DecodeUtf8(source_, pos);
      if (!code_point) {
        Error(column_, "malformed UTF-8: the file is not UTF-8 text; " +
                           EightBitGuess(source_, at) +
                           ". Save it as UTF-8 (in the editor's Save As, encoding UTF-8)");
      }
      // A character that cannot be written is named, and the text read on past it.
      std::string problem;
      // The order of the tests matters: a tab is also below 0x20 and must come first to get its
      // own advice, and the markup test reads *byte, so it has to follow the test for a missing
      // byte.
      const auto byte = codepage::UnicodeToCp852(*code_point);
      if (*code_point == '\t') {
        problem = "a tab: the reader has no tab stops; use spaces to line text up";
      } else if (*code_point < 0x20 || *code_point == 0x7F) {
        problem = "control character U+" + Hex4(*code_point) + " (write it as {xHH})";
      } else if (!byte) {
        problem = NoByteMessage(*code_point);
      } else if (IsMarkupByte(*byte, kind_)) {
        std::string letter;
        codepage::AppendUtf8(letter, *code_point);
        problem = "the character " + letter + " (U+" + Hex4(*code_point) +
                  ") cannot be written in " +
                  (kind_ == TextKind::kArticle ? "an article" : "the table of contents") +
                  ": code page 852 gives it the byte " + HexByte(*byte) +
                  ", which the reader takes as the markup " + MarkupName(*byte) +
                  " here; write the word without it (for example with a letter "
                  "that has no accent)";
      }
      if (!problem.empty()) {
        // Error does not return, so errors_ is not null on the next line. A collected character
        // leaves no byte in the output, which makes the result incomplete whenever something was
        // added to the list.
        if (errors_ == nullptr) Error(column_, problem);
        errors_->Add(Where(file_, line_, column_) + ": " + problem);
        ++column_;
        continue;
      }
      Glyph(*byte);
      // Columns count characters here, not UTF-8 bytes: ó takes two bytes but one column.
      ++column_;
    }
    // Stores the counts of the last line. The source "a\n" therefore gives two lines, with
    // line_bytes 1 and 0.
    EndLine(false);
    return std::move(out_);
  }

 private:
  // The line is the current one, but the column comes from the caller, because Markup has moved
  // column_ past the item by the time its contents are checked.
  [[noreturn]] void Error(size_t column, const std::string& what) {
    Fail(file_, line_, column, what);
  }

  // "character „ (U+201E DOUBLE LOW-9 QUOTATION MARK) has no code page 852 byte; write "
  // instead". Characters that change how a terminal shows text are named, not shown.
  static std::string NoByteMessage(char32_t code_point) {
    const CharacterAdvice advice = AdviceFor(code_point);
    // Covers the C1 controls, the Unicode spaces, the zero-width and direction marks, the line and
    // paragraph separators and the byte-order mark.
    const bool invisible = (code_point >= 0x80 && code_point < 0xA0) ||
                           (code_point >= 0x2000 && code_point <= 0x200F) ||
                           (code_point >= 0x2028 && code_point <= 0x202F) ||
                           (code_point >= 0x2060 && code_point <= 0x206F) || code_point == 0xFEFF;
    std::string shown;
    if (!invisible) {
      codepage::AppendUtf8(shown, code_point);
      shown += ' ';
    }
    std::string text = "character " + shown + "(U+" + Hex4(code_point) +
                       (advice.name.empty() ? "" : " " + advice.name) +
                       ") has no code page 852 byte";
    // No name means there is no advice. A name with an empty substitute means the character should
    // go, so the name is tested first, or an unknown character would be reported with "delete it".
    if (!advice.name.empty()) {
      text += advice.substitute.empty()  ? "; delete it"
              : advice.substitute == " " ? "; write a space instead"
                                         : "; write " + advice.substitute + " instead";
    }
    return text;
  }

  static std::string HexByte(uint8_t byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string{kDigits[byte >> 4], kDigits[byte & 15], 'h'};
  }

  static std::string MarkupName(uint8_t byte) {
    switch (byte) {
      case kMarkHighlight: return "{hl}";
      case kMarkNormal: return "{n}";
      case kMarkEmphasis: return "{em}";
      case kMarkPicture: return "{pic NAME}";
      case kEndOfText: return "{eof}";
    }
    return "{x" + HexByte(byte).substr(0, 2) + "}";
  }

  // Four digits up to U+FFFF and six above it: U+201E gives 201E, U+1F600 gives 01F600.
  static std::string Hex4(char32_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (int shift = value > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4) {
      out += kDigits[(value >> shift) & 15];
    }
    return out;
  }

  // Runs ahead of each byte added by Glyph or Byte, so markup such as {hl} after an entry is
  // refused as well as letters. EndLine adds its CR LF directly and clears the flag.
  void AfterEntryCheck(uint8_t byte) {
    if (entry_ended_line_ && byte != ' ') {
      Error(column_, "{entry ...} must end its line (only blanks may follow it)");
    }
  }

  // For bytes that are drawn: they count as a glyph as well as a byte.
  void Glyph(uint8_t byte) {
    AfterEntryCheck(byte);
    out_.bytes.push_back(byte);
    ++line_bytes_;
    ++line_glyphs_;
  }

  // For markup and picture names, which take room in the line but draw no glyph of their own.
  void Byte(uint8_t byte) {
    AfterEntryCheck(byte);
    out_.bytes.push_back(byte);
    ++line_bytes_;
  }

  // A source line end: CR LF in the text. At the very end of the source (`real` false)
  // the last line is closed without bytes.
  void EndLine(bool real) {
    // Stored before the early return, so that the last line gets its counts too although no CR LF
    // follows it.
    out_.line_bytes.push_back(line_bytes_);
    out_.line_glyphs.push_back(line_glyphs_);
    line_bytes_ = 0;
    line_glyphs_ = 0;
    entry_ended_line_ = false;
    if (!real) return;
    out_.bytes.push_back(0x0D);
    out_.bytes.push_back(0x0A);
    ++line_;
    column_ = 1;
    ++text_line_;
    out_.source_lines.push_back(line_);
  }

  // Handles one brace item at `pos`; returns the position behind it.
  size_t Markup(size_t pos) {
    // The column of the opening brace, kept because column_ is moved behind the item before its
    // contents are examined.
    const size_t column = column_;
    if (pos + 1 < source_.size() && source_[pos + 1] == '{') {
      Glyph('{');
      column_ += 2;
      return pos + 2;
    }
    // Looks for a line end as well as the brace, so an item left open is reported on its own line
    // instead of running on to a '}' further down.
    const size_t close = source_.find_first_of("}\n", pos + 1);
    if (close == std::string_view::npos || source_[close] != '}') {
      Error(column, "'{' without its '}' on the same line (write {{ for a brace)");
    }
    const std::string_view item = source_.substr(pos + 1, close - pos - 1);
    column_ += close - pos + 1;
    const bool article = kind_ == TextKind::kArticle;
    if (item == "hl") {
      Byte(kMarkHighlight);
    } else if (item == "n" || item == "em") {
      if (!article)
        Error(column, "{" + std::string(item) + "} is not markup in the table of contents");
      Byte(item == "n" ? kMarkNormal : kMarkEmphasis);
    } else if (item == "eof") {
      if (!article) Error(column, "{eof} is not markup in the table of contents");
      Byte(kEndOfText);
      out_.ends_with_eof = true;
    } else if (item.size() == 3 && item[0] == 'x' && HexValue(item[1]) >= 0 &&
               HexValue(item[2]) >= 0) {
      const auto byte = static_cast<uint8_t>(HexValue(item[1]) * 16 + HexValue(item[2]));
      // A zero byte is refused in both kinds. CR and LF are refused in the table of contents,
      // where the line number is the slot an entry belongs to.
      if (byte == 0x00 || byte == 0x0D || byte == 0x0A) {
        if (byte == 0x00 || !article) {
          Error(column, "{" + std::string(item) + "} would break the text's layout");
        }
        Byte(byte);  // a bare CR or LF in an article: kept as it is
        // text_line counts the CRs before a place, so a bare CR raises it, while line_ stays on
        // the same source line.
        if (byte == 0x0D) ++text_line_;
      } else if (IsMarkupByte(byte, kind_)) {
        // Counted as the named markup would be, but without its side effects: {x1A} does not set
        // ends_with_eof, so text may follow it, and {xFD} records no picture.
        Byte(byte);
      } else {
        Glyph(byte);
      }
    } else if (item.substr(0, 4) == "pic " || item == "pic") {
      // The blank after the word is passed on too, since Picture and Entry skip blanks themselves;
      // a bare {pic} passes an empty text and gets the message about the missing name.
      Picture(item.substr(3), column);
    } else if (item.substr(0, 6) == "entry " || item == "entry") {
      if (article) Error(column, "{entry ...} belongs in the table of contents, not in an article");
      Entry(item.substr(5), column);
    } else {
      Error(column, "unknown markup {" + std::string(item) + "}");
    }
    return close + 1;
  }

  // {entry article FILE} or {entry picture FILE [dither]}: fields separated by blanks.
  void Entry(std::string_view rest, size_t column) {
    std::vector<std::string> fields;
    size_t at = 0;
    while (at < rest.size()) {
      const size_t start = rest.find_first_not_of(' ', at);
      if (start == std::string_view::npos) break;
      // find gives npos for the last field, and min turns that into the end of the text.
      const size_t end = std::min(rest.find(' ', start), rest.size());
      fields.emplace_back(rest.substr(start, end - start));
      at = end;
    }
    if (fields.empty() || (fields[0] != "article" && fields[0] != "picture")) {
      Error(column, "{entry ...} needs 'article' or 'picture' and a file: {entry article FILE}");
    }
    const bool picture = fields[0] == "picture";
    if (fields.size() < 2) Error(column, "{entry " + fields[0] + " ...}: a file name is missing");
    const bool dither = fields.size() == 3 && picture && fields[2] == "dither";
    if (fields.size() > 3 || (fields.size() == 3 && !dither)) {
      Error(column, "{entry " + fields[0] + " ...}: unexpected '" + fields[2] + "'" +
                        (picture ? " (only 'dither' may follow the file)" : ""));
    }
    // An entry adds no byte, so AfterEntryCheck would not notice a second one. text_line_ never
    // goes down, so comparing with the latest entry is enough.
    if (!out_.entries.empty() && out_.entries.back().text_line == text_line_) {
      Error(column, "a line can hold one {entry ...}");
    }
    out_.entries.push_back({picture, fields[1], dither, line_, column, text_line_});
    entry_ended_line_ = true;
  }

  // Without an extension CEL is used: {pic LOGO} adds the mark and LOGO.CEL, 9 bytes and no
  // glyphs. Leading blanks are skipped, but a trailing one becomes part of the name or extension
  // and is refused.
  void Picture(std::string_view rest, size_t column) {
    const size_t first = rest.find_first_not_of(' ');
    if (first == std::string_view::npos) Error(column, "{pic} needs a picture name");
    rest = rest.substr(first);
    std::string_view name = rest;
    std::string_view extension = "CEL";
    if (const size_t dot = rest.find('.'); dot != std::string_view::npos) {
      name = rest.substr(0, dot);
      extension = rest.substr(dot + 1);
      if (extension.size() != 3 || !IsNameChar(extension[0]) || !IsNameChar(extension[1]) ||
          !IsNameChar(extension[2])) {
        Error(column, "picture extension must be 3 of A-Z and 0-9");
      }
    }
    if (!IsPictureName(name)) {
      Error(column, "picture name '" + std::string(name) + "' must be 1 to 8 of A-Z and 0-9");
    }
    // The extension is not recorded, so mentions of LOGO.CEL and LOGO.PCX both give the name LOGO.
    out_.pictures.push_back({std::string(name), line_, column, text_line_, line_glyphs_});
    Byte(kMarkPicture);
    for (char c : name) Byte(static_cast<uint8_t>(c));
    Byte('.');
    for (char c : extension) Byte(static_cast<uint8_t>(c));
  }

  std::string_view source_;
  TextKind kind_;
  const std::string& file_;
  ErrorList* errors_;  // where a character that cannot be written is kept; null: it throws
  ConvertedText out_;
  size_t line_ = 1;
  size_t column_ = 1;
  size_t text_line_ = 0;
  size_t line_bytes_ = 0;
  size_t line_glyphs_ = 0;
  bool entry_ended_line_ = false;  // an {entry ...} stood on this line: only blanks follow
};

}  // namespace

// Lower case is refused, not converted. TextToSource uses the same test, so it writes no {pic}
// whose name Picture would reject.
bool IsPictureName(std::string_view name) {
  if (name.empty() || name.size() > data::kPictureNameChars) return false;
  for (char c : name) {
    if (!IsNameChar(c)) return false;
  }
  return true;
}

// The UTF-16 test sees the source before the byte-order mark is taken off, and throws even when
// `errors` is given. Column 1 in later messages is the first character after the mark.
ConvertedText ConvertText(std::string_view source, TextKind kind, const std::string& shown_name,
                          ErrorList* errors) {
  if (const auto utf16 = Utf16Name(source)) {
    Fail(shown_name, 1, 1,
         "the file is " + *utf16 +
             ", not UTF-8. Save it as UTF-8 (in the editor's Save As, encoding UTF-8)");
  }
  return Converter(WithoutByteOrderMark(source), kind, shown_name, errors).Run();
}

// Each byte gets the most readable form that converts back to it, with {xHH} as the last resort.
std::string TextToSource(const uint8_t* text, size_t length, TextKind kind) {
  std::string out;
  const bool article = kind == TextKind::kArticle;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t byte = text[i];
    // A line end in an article; inside a toc line (a crafted one) it stays a mark of its
    // own, or it would split the slot in two.
    if (article && byte == 0x0D && i + 1 < length && text[i + 1] == 0x0A) {
      out += '\n';
      ++i;
    } else if (byte == kMarkHighlight) {
      out += "{hl}";
    } else if (article && byte == kMarkNormal) {
      out += "{n}";
    } else if (article && byte == kMarkEmphasis) {
      out += "{em}";
    } else if (article && byte == kEndOfText && i + 1 == length) {
      out += "{eof}";
    } else if (byte == kMarkPicture) {
      // {pic NAME} stands for kMarkPicture, 1 to 8 name characters, '.' and 3 extension
      // characters; a longer name is never written so, so the reading needs go no further.
      const data::PictureReference ref = data::ReadPictureReference(
          text, std::min(length, i + 1 + data::kPictureNameChars + 4), i + 1);
      const auto* at = reinterpret_cast<const char*>(text);
      const std::string_view name(at + ref.name, ref.name_bytes);
      const size_t dot = ref.Extension() - 1;
      // ref.whole comes first, so the extension bytes are not read for an incomplete reference.
      // The other tests are those Picture makes.
      const bool whole = ref.whole && IsPictureName(name) && IsNameChar(at[dot + 1]) &&
                         IsNameChar(at[dot + 2]) && IsNameChar(at[dot + 3]);
      if (!whole) {
        // The mark alone is written as hex; the characters behind it are then handled by the loop
        // as ordinary text.
        AppendHex(out, byte);
        continue;
      }
      const std::string_view extension(reinterpret_cast<const char*>(text + dot + 1), 3);
      out += "{pic ";
      out += name;
      if (extension != "CEL") {
        out += '.';
        out += extension;
      }
      out += '}';
      // Stops on the last extension character; the loop's ++i steps past it.
      i = dot + 3;
    } else if (byte == '{') {
      out += "{{";
    } else if (byte == '}') {
      out += "}}";
    } else if (byte < 0x20 || byte == 0x7F || IsMarkupByte(byte, kind)) {
      // Also takes a bare CR or LF and an end mark that is not the last byte of an article, where
      // {eof} would not be accepted.
      AppendHex(out, byte);
    } else {
      const char32_t code_point = codepage::Cp852ToUnicode(byte);
      // A character is written only if it leads back to the same byte; otherwise the round trip
      // would change the text.
      const auto back = codepage::UnicodeToCp852(code_point);
      if (back && *back == byte) {
        codepage::AppendUtf8(out, code_point);
      } else {
        AppendHex(out, byte);
      }
    }
  }
  return out;
}

}  // namespace mirl::pack
