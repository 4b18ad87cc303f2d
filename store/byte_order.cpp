/*
 * Tells a file's encoding from its leading bytes: marks are tried first, then the place of a zero
 * byte.
 */
#include "store/byte_order.h"

#include "store/ascii_utf8.h"

namespace store::internal {

ByteOrder DetectByteOrder(std::string_view bytes) {
    if (bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark)
        return {FileEncoding::Utf8Marked, kUtf8Mark.size()};
    if (bytes.size() < 2)
        return {};
    if (bytes.substr(0, 2) == "\xFF\xFE")
        return {FileEncoding::Utf16Le, 2};
    if (bytes.substr(0, 2) == "\xFE\xFF")
        return {FileEncoding::Utf16Be, 2};
    // An ASCII letter has its zero byte second in little endian, first in big; two zero bytes
    // match neither test.
    if (bytes[0] != '\0' && bytes[1] == '\0')
        return {FileEncoding::Utf16Le, 0};
    if (bytes[0] == '\0' && bytes[1] != '\0')
        return {FileEncoding::Utf16Be, 0};
    return {};
}

} // namespace store::internal
