#pragma once
// What a message shown to the user must be: UTF-8, and no text of the JSON parser's own.
#include <string>
#include <string_view>

namespace zr::test {

// Empty when text is readable; otherwise why not: a byte sequence that is not UTF-8, or a phrase
// only the parser's English messages hold. A phrase that quoted (what the message may quote, such as
// the file read) holds too is the file's own and counts for nothing.
std::string UnreadableText(std::string_view text, std::string_view quoted = {});

} // namespace zr::test
