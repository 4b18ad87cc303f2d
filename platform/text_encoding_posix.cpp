// Text conversion through iconv. Conversions never transliterate or skip: what the target
// can't hold is reported, and bytes that don't decode become U+FFFD.
#include "platform/text_encoding.h"
#include "platform/utf8.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include <iconv.h>

namespace platform {

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// iconv_open loads conversion modules, which costs far more than converting a field, so
// each pair of encodings is opened once per thread and kept.
class Converters {
public:
    ~Converters() {
        for (auto& entry : open_)
            if (entry.second != kNoConverter)
                iconv_close(entry.second);
    }
    // A converter reset to its initial state, or kNoConverter for an unknown encoding.
    iconv_t Get(const std::string& to, const std::string& from) {
        auto key = std::make_pair(to, from);
        auto it = open_.find(key);
        if (it == open_.end()) {
            // A suffix such as "//TRANSLIT" would make iconv replace characters silently.
            iconv_t cd = to.find('/') != std::string::npos || from.find('/') != std::string::npos ||
                                 to.empty() || from.empty()
                             ? kNoConverter
                             : iconv_open(to.c_str(), from.c_str());
            it = open_.emplace(std::move(key), cd).first;
        }
        if (it->second != kNoConverter)
            iconv(it->second, nullptr, nullptr, nullptr, nullptr);
        return it->second;
    }

private:
    std::map<std::pair<std::string, std::string>, iconv_t> open_;
};

iconv_t Converter(const std::string& to, const std::string& from) {
    thread_local Converters converters;
    return converters.Get(to, from);
}

const char* LocaleVariable() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return "";
}

// The offset of the first byte that is not part of a well-formed UTF-8 character.
std::size_t FirstInvalidUtf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[at]);
        std::size_t length = Utf8SequenceLength(c);
        if (at + length > text.size() || !IsValidUtf8(text.substr(at, length)))
            return at;
        at += length;
    }
    return text.size();
}

} // namespace

std::string SystemCardEncoding() {
    return EncodingNameOfCodePage(AnsiCodePageForLocale(LocaleVariable()));
}

bool IsKnownEncoding(const std::string& encoding) {
    return Converter("UTF-8", encoding) != kNoConverter &&
           Converter(encoding, "UTF-8") != kNoConverter;
}

namespace {

// Runs the converter over the whole input into out (which it sizes), ending with the shift
// back to the initial state that stateful encodings need. At input it can't convert,
// skipBad is called after what was converted so far is in out: true passes over that one
// byte and goes on, false stops. Returns how much of the input was converted or passed.
template <class SkipBad>
std::size_t Convert(iconv_t cd, std::string_view input, std::string& out, std::size_t guess,
                    SkipBad skipBad) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.resize(guess);
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    std::size_t written = 0;
    bool flushing = false;
    for (;;) {
        char* outPtr = out.data() + written;
        std::size_t outLeft = out.size() - written;
        const std::size_t result = flushing ? iconv(cd, nullptr, nullptr, &outPtr, &outLeft)
                                            : iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        written = out.size() - outLeft;
        if (result != static_cast<std::size_t>(-1)) {
            if (flushing)
                break;
            flushing = true;
            continue;
        }
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        out.resize(written);
        if (!skipBad())
            return input.size() - inLeft;
        written = out.size();
        out.resize(written + inLeft * 3 + 16);
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(written);
    return input.size() - inLeft;
}

} // namespace

bool EncodeText(std::string_view utf8, const std::string& encoding, std::string& out,
                std::size_t& failedAt) {
    out.clear();
    failedAt = 0;
    if (!IsValidUtf8(utf8)) {
        failedAt = FirstInvalidUtf8(utf8);
        return false;
    }
    iconv_t cd = Converter(encoding, "UTF-8");
    if (cd == kNoConverter)
        return false;
    const std::size_t done = Convert(cd, utf8, out, utf8.size() * 2 + 16, [] { return false; });
    if (done == utf8.size())
        return true;
    // A character the encoding has no bytes for (EILSEQ; EINVAL can't happen on valid
    // input but is a failure all the same).
    failedAt = done;
    return false;
}

std::string DecodeText(std::string_view bytes, const std::string& encoding) {
    static const char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    iconv_t cd = Converter("UTF-8", encoding);
    if (cd == kNoConverter) {
        out.reserve(bytes.size());
        for (char c : bytes) {
            if (static_cast<unsigned char>(c) < 0x80)
                out += c;
            else
                out += kReplacement;
        }
        return out;
    }
    // A byte that doesn't decode (EILSEQ) or a character cut off at the end (EINVAL): one
    // replacement character for the byte, then on from the next.
    Convert(cd, bytes, out, bytes.size() * 3 + 16, [&out] {
        out += kReplacement;
        return true;
    });
    return out;
}

} // namespace platform
