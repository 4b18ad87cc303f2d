#pragma once
// What a file's first bytes say of the whole file's encoding: a byte-order mark (UTF-8,
// UTF-16 little or big endian), or UTF-16 without a mark, told by a zero byte beside the
// "B" of "BEGIN". Every other file is taken as 8-bit or UTF-8 text.

#include <cstddef>
#include <string_view>

namespace store::internal {

enum class FileEncoding {
    Unmarked,   // 8-bit or UTF-8 text: each value's bytes decide
    Utf8Marked, // a UTF-8 byte-order mark
    Utf16Le,
    Utf16Be,
};

struct ByteOrder {
    FileEncoding encoding = FileEncoding::Unmarked;
    std::size_t markLength = 0; // the byte-order mark's bytes, to be passed over
};

// Decided by the first three bytes of the file (fewer only when the file is shorter).
ByteOrder DetectByteOrder(std::string_view firstBytes);

} // namespace store::internal
