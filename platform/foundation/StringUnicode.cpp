#include "platform/foundation/StringUnicode.hpp"

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

namespace foundation {
namespace {

// ICU's UTF-8 and UTF-16 entry points count in 32-bit lengths; larger texts are passed through as they
// are (casing) or compared byte by byte rather than handed to ICU with a wrapped length.
constexpr std::size_t kMaxIcuLength = static_cast<std::size_t>(std::numeric_limits<int32_t>::max() / 2);

bool isWhitespaceOrNewline(UChar32 c) {
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
    const auto type = static_cast<UCharCategory>(u_charType(c));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

enum class Casing { upper, lower };

std::string mapCase(std::string_view text, Casing casing) {
    if (text.size() > kMaxIcuLength) return std::string(text);
    std::string out;
    out.reserve(text.size());
    icu::StringByteSink<std::string> sink(&out);
    UErrorCode status = U_ZERO_ERROR;
    // "": the root locale, without any language's special rules.
    if (casing == Casing::upper) {
        icu::CaseMap::utf8ToUpper("", 0, text, sink, nullptr, status);
    } else {
        icu::CaseMap::utf8ToLower("", 0, text, sink, nullptr, status);
    }
    if (U_FAILURE(status)) return std::string(text);
    return out;
}

// One character break iterator per thread: ICU iterators carry their position inside.
icu::BreakIterator* characterBreaks() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) created.reset();
        return created;
    }();
    return iterator.get();
}

// Calls `boundary(byteOffset)` for every grapheme boundary after the start until it answers false;
// answers false when ICU could not iterate.
template <typename Boundary>
bool forEachGraphemeEnd(std::string_view text, Boundary&& boundary) {
    icu::BreakIterator* iterator = characterBreaks();
    if (iterator == nullptr) return false;
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) return false;
    iterator->setText(utext, status);
    if (U_SUCCESS(status)) {
        iterator->first();
        for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; end = iterator->next()) {
            if (!boundary(static_cast<std::size_t>(end))) break;
        }
    }
    // Detach the iterator from the text before the text goes away.
    UErrorCode detachStatus = U_ZERO_ERROR;
    UText* empty = utext_openUTF8(nullptr, "", 0, &detachStatus);
    iterator->setText(empty, detachStatus);
    utext_close(utext);
    utext_close(empty);
    return U_SUCCESS(status);
}

// ICU's NFD normaliser, fetched once. ICU creates it lazily behind its own once-flag; going through a
// C++ static as well gives every thread a visible happens-before with its creation (ThreadSanitizer
// does not see inside the uninstrumented ICU library).
const icu::Normalizer2* nfdNormalizer() {
    static const icu::Normalizer2* const instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
        return U_SUCCESS(status) ? nfd : nullptr;
    }();
    return instance;
}

// The canonical caseless form: NFD(fold(NFD(text))).
icu::UnicodeString caselessKey(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = nfdNormalizer();
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(text);
    if (nfd == nullptr) return source.foldCase();
    icu::UnicodeString folded = nfd->normalize(source, status).foldCase();
    icu::UnicodeString key = nfd->normalize(folded, status);
    return U_SUCCESS(status) ? key : folded;
}

char asciiFolded(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::weak_ordering toOrdering(int comparison) {
    if (comparison < 0) return std::weak_ordering::less;
    if (comparison > 0) return std::weak_ordering::greater;
    return std::weak_ordering::equivalent;
}

}  // namespace

bool isAscii(std::string_view text) noexcept {
    // Eight bytes at a time: keys, names and event texts are checked on the host's calls.
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    const char* bytes = text.data();
    std::size_t left = text.size();
    for (; left >= sizeof(std::uint64_t); left -= sizeof(std::uint64_t), bytes += sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes, sizeof word);
        if ((word & kHighBits) != 0) return false;
    }
    return std::none_of(bytes, bytes + left, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

bool isValidUTF8(std::string_view text) noexcept {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int64_t length = static_cast<int64_t>(text.size());
    int64_t index = 0;
    while (index < length) {
        if (bytes[index] < 0x80) {
            ++index;
            continue;
        }
        UChar32 c = 0;
        U8_NEXT(bytes, index, length, c);
        if (c < 0) return false;
    }
    return true;
}

void appendReplacingInvalidUTF8(std::string& out, std::string_view text) {
    if (isValidUTF8(text)) {
        out += text;
        return;
    }
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int64_t length = static_cast<int64_t>(text.size());
    out.reserve(out.size() + text.size() + text.size() / 2);
    int64_t index = 0;
    while (index < length) {
        const int64_t start = index;
        UChar32 c = 0;
        U8_NEXT(bytes, index, length, c);  // steps over one code point, or one maximal ill-formed subpart
        if (c < 0) {
            out += kReplacement;
        } else {
            out.append(text.data() + start, static_cast<std::size_t>(index - start));
        }
    }
}

std::string replacingInvalidUTF8(std::string_view text) {
    std::string out;
    appendReplacingInvalidUTF8(out, text);
    return out;
}

std::string_view utf8PrefixWithin(std::string_view text, std::size_t maxBytes) noexcept {
    if (text.size() <= maxBytes) return text;
    std::size_t end = maxBytes;
    // A cut before a continuation byte would split a sequence: step back to its lead byte (a sequence
    // has at most three continuation bytes).
    const auto continues = [&](std::size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
    for (int step = 0; step < 3 && end > 0 && continues(end); ++step) --end;
    return text.substr(0, end);
}

std::string trimmingWhitespacesAndNewlines(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int64_t length = static_cast<int64_t>(text.size());
    int64_t start = 0;
    while (start < length) {
        int64_t next = start;
        UChar32 c = 0;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !isWhitespaceOrNewline(c)) break;
        start = next;
    }
    int64_t end = length;
    while (end > start) {
        // ICU steps back with 32-bit indices; a code point spans at most four bytes, so step within a
        // window that ends at `end`.
        const int64_t base = std::max(start, end - 4);
        int32_t previous = static_cast<int32_t>(end - base);
        UChar32 c = 0;
        U8_PREV(bytes + base, 0, previous, c);
        if (c < 0 || !isWhitespaceOrNewline(c)) break;
        end = base + previous;
    }
    return std::string(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

std::string uppercased(std::string_view text) {
    return mapCase(text, Casing::upper);
}

std::string lowercased(std::string_view text) {
    return mapCase(text, Casing::lower);
}

std::size_t graphemeCount(std::string_view text) {
    std::size_t count = 0;
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
        return text.size();  // beyond what the iterator indexes; never reached by real texts
    }
    forEachGraphemeEnd(text, [&](std::size_t) {
        ++count;
        return true;
    });
    return count;
}

std::size_t graphemeCount(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return graphemeCount(text);  // never more characters than bytes
    std::size_t count = 0;
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) return limit + 1;
    forEachGraphemeEnd(text, [&](std::size_t) { return ++count <= limit; });
    return std::min(count, limit + 1);
}

std::string graphemePrefix(std::string_view text, std::size_t count) {
    if (count == 0) return {};
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
        return std::string(text.substr(0, count));
    }
    std::size_t seen = 0;
    std::size_t prefixEnd = text.size();
    forEachGraphemeEnd(text, [&](std::size_t end) {
        if (++seen < count) return true;
        prefixEnd = end;
        return false;
    });
    return std::string(text.substr(0, prefixEnd));
}

std::weak_ordering caseInsensitiveCompare(std::string_view lhs, std::string_view rhs) {
    // ASCII text is its own canonical form and folds to its lower case, so the answer is the same
    // without ICU: the common case (keys, names) stays cheap.
    if (isAscii(lhs) && isAscii(rhs)) {
        const std::size_t common = std::min(lhs.size(), rhs.size());
        for (std::size_t i = 0; i < common; ++i) {
            const char left = asciiFolded(lhs[i]);
            const char right = asciiFolded(rhs[i]);
            if (left != right) return left < right ? std::weak_ordering::less : std::weak_ordering::greater;
        }
        return lhs.size() <=> rhs.size();
    }
    if (lhs.size() > kMaxIcuLength || rhs.size() > kMaxIcuLength) return toOrdering(lhs.compare(rhs));
    return toOrdering(caselessKey(lhs).compareCodePointOrder(caselessKey(rhs)));
}

bool canonicallyEquals(std::string_view lhs, std::string_view rhs) {
    if (lhs == rhs) return true;
    // ASCII text is its own canonical decomposition, so two different ASCII texts are never equivalent.
    // (One ASCII text may still equal one that is not: the Kelvin sign decomposes to "K".)
    if (isAscii(lhs) && isAscii(rhs)) return false;
    if (lhs.size() > kMaxIcuLength || rhs.size() > kMaxIcuLength) return false;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = nfdNormalizer();
    if (nfd == nullptr) return false;
    const icu::UnicodeString left = nfd->normalize(icu::UnicodeString::fromUTF8(lhs), status);
    const icu::UnicodeString right = nfd->normalize(icu::UnicodeString::fromUTF8(rhs), status);
    return U_SUCCESS(status) && left == right;
}

}  // namespace foundation
