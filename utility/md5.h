#pragma once
// MD5 (RFC 1321) of a byte buffer, as 32 lower-case hexadecimal characters.
// Used for identifiers and request signatures, never for security.
#include <string>
#include <string_view>

namespace utility {

std::string md5Hex(std::string_view bytes);

}  // namespace utility
