/*
 * URL encoding of bytes and the decoding and encoding of HTML character references, on UTF-16
 * text. UrlEncodeBytes and UrlDecodeBytes work byte by byte with StaysInUrl and HexDigit.
 * HtmlDecode finds each "&...;" within kMaxEntityBody, and hands the part between to NumericEntity
 * or NamedEntity by its first character. A resolved code point is written back as one or two
 * UTF-16 units by AppendCodePoint. Nothing is shared between calls but the constant entity tables.
 */
#include "engine/builtins/text/text_encode.h"

#include <cstdint>

namespace orba::builtins::text {

namespace {

// Works on single bytes, so every byte from 0x80 up, and the space, falls outside this set and is
// escaped by the caller.
bool StaysInUrl(unsigned char b) {
  if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')) return true;
  switch (b) {
    case '*': case '@': case '.': case '_': case '-': case '$': case '!': case '\'': case '(': case ')':
      return true;
    default:
      return false;
  }
}

// Gives -1 for anything but a hexadecimal digit of either case, which UrlDecodeBytes treats as a
// malformed escape.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Widens each byte to one UTF-16 unit; it is used to put digits and escape characters into error
// messages.
std::u16string Ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

struct Entity {
  std::u16string_view name;
  char32_t code;
};

// The Latin-1 names of HTML 4, for codes 160 to 255 in order.
constexpr std::u16string_view kLatin1Names[] = {
    u"nbsp",   u"iexcl",  u"cent",   u"pound",  u"curren", u"yen",    u"brvbar", u"sect",
    u"uml",    u"copy",   u"ordf",   u"laquo",  u"not",    u"shy",    u"reg",    u"macr",
    u"deg",    u"plusmn", u"sup2",   u"sup3",   u"acute",  u"micro",  u"para",   u"middot",
    u"cedil",  u"sup1",   u"ordm",   u"raquo",  u"frac14", u"frac12", u"frac34", u"iquest",
    u"Agrave", u"Aacute", u"Acirc",  u"Atilde", u"Auml",   u"Aring",  u"AElig",  u"Ccedil",
    u"Egrave", u"Eacute", u"Ecirc",  u"Euml",   u"Igrave", u"Iacute", u"Icirc",  u"Iuml",
    u"ETH",    u"Ntilde", u"Ograve", u"Oacute", u"Ocirc",  u"Otilde", u"Ouml",   u"times",
    u"Oslash", u"Ugrave", u"Uacute", u"Ucirc",  u"Uuml",   u"Yacute", u"THORN",  u"szlig",
    u"agrave", u"aacute", u"acirc",  u"atilde", u"auml",   u"aring",  u"aelig",  u"ccedil",
    u"egrave", u"eacute", u"ecirc",  u"euml",   u"igrave", u"iacute", u"icirc",  u"iuml",
    u"eth",    u"ntilde", u"ograve", u"oacute", u"ocirc",  u"otilde", u"ouml",   u"divide",
    u"oslash", u"ugrave", u"uacute", u"ucirc",  u"uuml",   u"yacute", u"thorn",  u"yuml",
};

// The special and symbol names of HTML 4.
constexpr Entity kOtherEntities[] = {
    {u"quot", 34}, {u"amp", 38}, {u"lt", 60}, {u"gt", 62},
    {u"OElig", 338}, {u"oelig", 339}, {u"Scaron", 352}, {u"scaron", 353}, {u"Yuml", 376},
    {u"fnof", 402}, {u"circ", 710}, {u"tilde", 732},
    {u"Alpha", 913}, {u"Beta", 914}, {u"Gamma", 915}, {u"Delta", 916}, {u"Epsilon", 917},
    {u"Zeta", 918}, {u"Eta", 919}, {u"Theta", 920}, {u"Iota", 921}, {u"Kappa", 922},
    {u"Lambda", 923}, {u"Mu", 924}, {u"Nu", 925}, {u"Xi", 926}, {u"Omicron", 927},
    {u"Pi", 928}, {u"Rho", 929}, {u"Sigma", 931}, {u"Tau", 932}, {u"Upsilon", 933},
    {u"Phi", 934}, {u"Chi", 935}, {u"Psi", 936}, {u"Omega", 937},
    {u"alpha", 945}, {u"beta", 946}, {u"gamma", 947}, {u"delta", 948}, {u"epsilon", 949},
    {u"zeta", 950}, {u"eta", 951}, {u"theta", 952}, {u"iota", 953}, {u"kappa", 954},
    {u"lambda", 955}, {u"mu", 956}, {u"nu", 957}, {u"xi", 958}, {u"omicron", 959},
    {u"pi", 960}, {u"rho", 961}, {u"sigmaf", 962}, {u"sigma", 963}, {u"tau", 964},
    {u"upsilon", 965}, {u"phi", 966}, {u"chi", 967}, {u"psi", 968}, {u"omega", 969},
    {u"thetasym", 977}, {u"upsih", 978}, {u"piv", 982},
    {u"ensp", 8194}, {u"emsp", 8195}, {u"thinsp", 8201}, {u"zwnj", 8204}, {u"zwj", 8205},
    {u"lrm", 8206}, {u"rlm", 8207}, {u"ndash", 8211}, {u"mdash", 8212}, {u"lsquo", 8216},
    {u"rsquo", 8217}, {u"sbquo", 8218}, {u"ldquo", 8220}, {u"rdquo", 8221}, {u"bdquo", 8222},
    {u"dagger", 8224}, {u"Dagger", 8225}, {u"bull", 8226}, {u"hellip", 8230}, {u"permil", 8240},
    {u"prime", 8242}, {u"Prime", 8243}, {u"lsaquo", 8249}, {u"rsaquo", 8250}, {u"oline", 8254},
    {u"frasl", 8260}, {u"euro", 8364}, {u"image", 8465}, {u"weierp", 8472}, {u"real", 8476},
    {u"trade", 8482}, {u"alefsym", 8501},
    {u"larr", 8592}, {u"uarr", 8593}, {u"rarr", 8594}, {u"darr", 8595}, {u"harr", 8596},
    {u"crarr", 8629}, {u"lArr", 8656}, {u"uArr", 8657}, {u"rArr", 8658}, {u"dArr", 8659},
    {u"hArr", 8660}, {u"forall", 8704}, {u"part", 8706}, {u"exist", 8707}, {u"empty", 8709},
    {u"nabla", 8711}, {u"isin", 8712}, {u"notin", 8713}, {u"ni", 8715}, {u"prod", 8719},
    {u"sum", 8721}, {u"minus", 8722}, {u"lowast", 8727}, {u"radic", 8730}, {u"prop", 8733},
    {u"infin", 8734}, {u"ang", 8736}, {u"and", 8743}, {u"or", 8744}, {u"cap", 8745},
    {u"cup", 8746}, {u"int", 8747}, {u"there4", 8756}, {u"sim", 8764}, {u"cong", 8773},
    {u"asymp", 8776}, {u"ne", 8800}, {u"equiv", 8801}, {u"le", 8804}, {u"ge", 8805},
    {u"sub", 8834}, {u"sup", 8835}, {u"nsub", 8836}, {u"sube", 8838}, {u"supe", 8839},
    {u"oplus", 8853}, {u"otimes", 8855}, {u"perp", 8869}, {u"sdot", 8901}, {u"lceil", 8968},
    {u"rceil", 8969}, {u"lfloor", 8970}, {u"rfloor", 8971}, {u"lang", 9001}, {u"rang", 9002},
    {u"loz", 9674}, {u"spades", 9824}, {u"clubs", 9827}, {u"hearts", 9829}, {u"diams", 9830},
};

// Linear search with exact, case-sensitive comparison, so "Yuml" gives 376 and "yuml" gives 255. A
// Latin-1 name's code is its index plus 160: "copy" at index 9 gives 169.
std::optional<char32_t> NamedEntity(std::u16string_view name) {
  for (size_t i = 0; i < std::size(kLatin1Names); ++i)
    if (kLatin1Names[i] == name) return static_cast<char32_t>(160 + i);
  for (const Entity& entity : kOtherEntities)
    if (entity.name == name) return entity.code;
  return std::nullopt;
}

// "#65" or "#x41": a code point that is no surrogate.
std::optional<char32_t> NumericEntity(std::u16string_view body) {
  // "#" alone is refused here, and "#x" alone by the next check, so at least one digit is always
  // read.
  if (body.size() < 2 || body[0] != u'#') return std::nullopt;
  const bool hex = body[1] == u'x' || body[1] == u'X';
  const size_t first = hex ? 2 : 1;
  if (first >= body.size()) return std::nullopt;
  uint32_t code = 0;
  for (size_t i = first; i < body.size(); ++i) {
    const char16_t c = body[i];
    int digit = -1;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    else if (hex && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    else if (hex && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    if (digit < 0) return std::nullopt;
    code = code * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
    // Checked after every digit, so the running value stays at most 0x10FFFF * 16 + 15 and can
    // never overflow 32 bits.
    if (code > 0x10FFFF) return std::nullopt;
  }
  // Lone surrogate codes are refused, so the reference stays in the text as written.
  if (code >= 0xD800 && code <= 0xDFFF) return std::nullopt;
  return static_cast<char32_t>(code);
}

// Codes above 0xFFFF become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose top ten bits
// 0x3D give 0xD83D and low ten bits 0x200 give 0xDE00.
void AppendCodePoint(std::u16string& out, char32_t code) {
  if (code < 0x10000) {
    out.push_back(static_cast<char16_t>(code));
  } else {
    code -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
  }
}

// The longest entity name of HTML 4 is 8 letters; numeric references of
// any code point fit in 9 characters ("#x10FFFF" + zeros are refused).
constexpr size_t kMaxEntityBody = 10;

}  // namespace

// Reserves three bytes per input byte, the size when every byte is escaped.
std::string UrlEncodeBytes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (StaysInUrl(b)) {
      out.push_back(c);
    } else if (b == ' ') {
      // The space is tested after StaysInUrl, which never accepts it, so it becomes "+" and is
      // never written as "%20".
      out.push_back('+');
    } else {
      out.push_back('%');
      // A byte of 0x2F gives "%2f"; b >> 4 is always 0 to 15, inside kHex.
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0xF]);
    }
  }
  return out;
}

std::optional<std::string> UrlDecodeBytes(std::string_view bytes, std::u16string& error) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    // Every "+" becomes a space, so a literal plus survives only when it was written as "%2b".
    if (c == '+') {
      out.push_back(' ');
    } else if (c != '%') {
      out.push_back(c);
    } else if (i + 1 < bytes.size() && bytes[i + 1] == '%') {
      out.push_back('%');
      ++i;
    } else {
      // The reported position is 1-based and points at the "%": in "a%2" it is 2.
      const std::u16string position = Ascii(std::to_string(i + 1));
      // Fewer than two characters after the "%" is an error, as in "a%2", where i is 1 and i + 2
      // reaches the size 3.
      if (i + 2 >= bytes.size()) {
        error = u"Error decoding URL style (%XX) encoded string at position " + position;
        return std::nullopt;
      }
      const int high = HexDigit(bytes[i + 1]);
      const int low = HexDigit(bytes[i + 2]);
      if (high < 0 || low < 0) {
        error = u"Invalid URL encoded character (%" + Ascii(bytes.substr(i + 1, 2)) + u") at position " + position;
        return std::nullopt;
      }
      out.push_back(static_cast<char>(high * 16 + low));
      // Skips the two hexadecimal digits; the loop's own increment moves past the "%".
      i += 2;
    }
  }
  return out;
}

// Only these four characters are replaced; every other unit, surrogates included, is copied
// unchanged.
std::u16string HtmlEncode(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    switch (c) {
      case u'"': out += u"&quot;"; break;
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::u16string HtmlDecode(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == u'&') {
      // The search starts after the "&", so "&;" gives an empty body, which no entity matches.
      const size_t semicolon = text.find(u';', i + 1);
      if (semicolon != std::u16string_view::npos && semicolon - i - 1 <= kMaxEntityBody) {
        const std::u16string_view body = text.substr(i + 1, semicolon - i - 1);
        // A body starting with "#" is only ever read as numeric, so "#" never reaches the name
        // lookup.
        const std::optional<char32_t> code = body.starts_with(u'#') ? NumericEntity(body) : NamedEntity(body);
        if (code) {
          AppendCodePoint(out, *code);
          // Scanning resumes after the semicolon, so a decoded result is not decoded again:
          // "&amp;lt;" gives "&lt;".
          i = semicolon + 1;
          continue;
        }
      }
    }
    // An unresolved "&" is copied alone and scanning goes on at the next unit, so "&&amp;" gives
    // "&&".
    out.push_back(text[i++]);
  }
  return out;
}

}  // namespace orba::builtins::text
