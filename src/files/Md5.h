#pragma once
// MD5 digests of texts; the only place that talks to OpenSSL.
#include <string>
#include <string_view>

namespace zr {

// The 16 digest bytes as 32 lower-case hexadecimal digits. Raises zr::Error when the library fails.
std::string Md5Hex(std::string_view bytes);

} // namespace zr
