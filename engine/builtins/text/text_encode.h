// The conversions of ENCODE and DECODE that do not depend on the code page:
// URL encoding of bytes, HTML entities.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orba::builtins::text {

// Letters, digits and * @ . _ - $ ! ' ( ) stay; a space becomes "+";
// every other byte "%" and two lower-case hexadecimal digits.
std::string UrlEncodeBytes(std::string_view bytes);

// "+" becomes a space, "%%" a percent sign, "%" and two hexadecimal digits
// that byte. A malformed sequence gives no value and `error` says why and
// where (the 1-based position of its "%").
std::optional<std::string> UrlDecodeBytes(std::string_view bytes, std::u16string& error);

// " & < > become &quot; &amp; &lt; &gt;.
std::u16string HtmlEncode(std::u16string_view text);
// The named character references of HTML 4 (case-sensitive names) and the
// numeric ones (&#65; and &#x41;, any code point) become their characters;
// anything else that starts with "&" stays as it is.
std::u16string HtmlDecode(std::u16string_view text);

}  // namespace orba::builtins::text
