#pragma once
// A pull reader for the JSON of the sync's state file, straight from its text into the
// program's own structures. Qt's JSON document holds about five times the text in memory
// (over 100 MB for the state of 100,000 people), the rest of the sync a fraction of that.
//
// Reads RFC 8259 JSON: strings are checked UTF-8 with their escapes decoded, nesting is
// bounded, and every error throws SyncStateError with the byte it was found at.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace contactsync {

class JsonReader {
public:
    explicit JsonReader(std::string_view text) : text_(text) {}

    // Calls field with each member's name; field reads the value (or calls SkipValue).
    void Object(const std::function<void(const std::string& name)>& field);
    // Calls item for each element; item reads it.
    void Array(const std::function<void()>& item);
    std::string String();
    std::int64_t Integer();
    // Any value, which this program does not read (a field of a later version).
    void SkipValue();
    // Nothing but blanks is left.
    void End();

private:
    [[noreturn]] void Fail(const std::string& what) const;
    void SkipBlanks();
    char Peek();
    void Expect(char c);
    void Literal(std::string_view word);
    void SkipValue(int depth);
    std::uint32_t Hex4();
    void CheckUtf8(std::string_view bytes) const;

    std::string_view text_;
    std::size_t at_ = 0;
    int depth_ = 0;
};

} // namespace contactsync
