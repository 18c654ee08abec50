/*
 * Reads locale identifiers through ICU and keeps only the language, script and region parts that
 * pass this file's own shape checks. It also holds the process-wide preferred-language list behind
 * one mutex: a set override takes priority, else the environment is read once and cached.
 * resetPreferredLanguages clears both, so the next call reads the environment again.
 */
#include "platform/foundation/Locale.hpp"

#include <unicode/locid.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace foundation {
namespace {

// ICU's own identifiers are far shorter; longer text is not a locale and is not handed to ICU.
constexpr std::size_t kMaxIdentifierLength = 256;
// The preferred-language list stops growing at this many tags.
constexpr std::size_t kMaxPreferredLanguages = 32;
// At most this many LANGUAGE entries are split out before they are turned into tags.
constexpr std::size_t kMaxEnvironmentEntries = 256;

bool isAsciiAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

bool allOf(std::string_view text, bool (*predicate)(char)) {
    return std::all_of(text.begin(), text.end(), predicate);
}

bool isLanguageSubtag(std::string_view text) {
    // Four letters is left out because that length is a script, so "Hant" is never taken as a
    // language.
    const bool length = (text.size() >= 2 && text.size() <= 3) || (text.size() >= 5 && text.size() <= 8);
    return length && allOf(text, isAsciiAlpha);
}

bool isScriptSubtag(std::string_view text) {
    return text.size() == 4 && allOf(text, isAsciiAlpha);
}

bool isRegionSubtag(std::string_view text) {
    // "TW" or "419" pass; "T1" and "41" do not.
    return (text.size() == 2 && allOf(text, isAsciiAlpha)) || (text.size() == 3 && allOf(text, isAsciiDigit));
}

icu::Locale parse(const std::string& identifier) {
    // BCP 47 first, since it knows extensions and legacy tags; the platform's underscore identifiers
    // (and anything BCP 47 refuses) go through ICU's identifier reader, which takes both separators.
    if (identifier.find_first_of("_@") == std::string::npos) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale tagged = icu::Locale::forLanguageTag(identifier, status);
        if (U_SUCCESS(status) && !tagged.isBogus()) return tagged;
    }
    // Also reached when forLanguageTag fails or answers a bogus locale.
    return icu::Locale(identifier.c_str());
}

struct PreferredLanguagesState {
    std::mutex mutex;
    std::optional<std::vector<std::string>> overridden;
    std::optional<std::vector<std::string>> fromEnvironment;
};

// Allocated once and never destroyed, so callers running during static destruction still find the
// mutex and cached lists.
PreferredLanguagesState& preferredState() {
    static auto* state = new PreferredLanguagesState();
    return *state;
}

// An unset variable answers none, which differs from a set but empty one; the callers skip empty
// values either way.
std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// "fr_CA.UTF-8@euro" -> "fr-CA"; none for "C", "POSIX" and entries without a readable language.
std::optional<std::string> languageTag(std::string_view entry) {
    // "fr_CA.UTF-8@euro" is cut to "fr_CA" before parsing.
    entry = entry.substr(0, entry.find_first_of(".@"));
    if (entry.empty() || entry == "C" || entry == "POSIX") return std::nullopt;
    // Goes through this file's Locale so the same shape checks apply: "fr_CA" yields language "fr"
    // and region "CA", giving "fr-CA".
    const Locale locale{std::string(entry)};
    if (!locale.languageCode()) return std::nullopt;
    std::string tag = *locale.languageCode();
    if (locale.scriptCode()) tag += "-" + *locale.scriptCode();
    if (locale.regionCode()) tag += "-" + *locale.regionCode();
    return tag;
}

}  // namespace

Locale::Locale(std::string identifier) : identifier_(std::move(identifier)) {
    // Text over the length cap, or holding a NUL that c_str() would cut off before ICU sees it,
    // keeps its identifier but names no language, script or region.
    if (identifier_.size() > kMaxIdentifierLength || identifier_.find('\0') != std::string::npos) return;
    const icu::Locale parsed = parse(identifier_);
    if (parsed.isBogus()) return;
    const std::string_view language = parsed.getLanguage();
    if (!language.empty() && !isLanguageSubtag(language)) return;  // unreadable: names nothing
    // An empty language, as ICU reports for "und-Hans", leaves languageCode_ unset while script
    // and region are still read.
    if (!language.empty()) languageCode_ = std::string(language);
    // ICU answers an empty string for a missing script or country, which fails these checks and
    // leaves the part unset.
    if (const std::string_view script = parsed.getScript(); isScriptSubtag(script))
        scriptCode_ = std::string(script);
    if (const std::string_view region = parsed.getCountry(); isRegionSubtag(region))
        regionCode_ = std::string(region);
}

Locale Locale::posix() {
    return Locale("en_US_POSIX");
}

std::vector<std::string> Locale::preferredLanguages(const LocaleEnvironment& environment) {
    std::vector<std::string> entries;
    if (environment.language) {
        std::string_view list = *environment.language;
        // "fr:en" gives "fr" and "en"; "fr::en" gives an empty middle entry that languageTag later
        // rejects; a trailing colon adds no entry because the rest becomes empty and the loop
        // ends.
        while (!list.empty() && entries.size() < kMaxEnvironmentEntries) {
            const auto colon = list.find(':');
            entries.emplace_back(list.substr(0, colon));
            list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        }
    }
    // Only the first of the three that is set and non-empty adds an entry, so an empty LC_ALL
    // falls through to LC_MESSAGES.
    for (const auto* variable : {&environment.lcAll, &environment.lcMessages, &environment.lang}) {
        if (*variable && !(*variable)->empty()) {
            entries.push_back(**variable);
            break;
        }
    }
    std::vector<std::string> languages;
    for (const auto& entry : entries) {
        if (languages.size() == kMaxPreferredLanguages) break;
        auto tag = languageTag(entry);
        // Duplicates are compared after normalisation, so "fr_CA.UTF-8" and "fr-CA" count once, at
        // the first one's place.
        if (tag && std::find(languages.begin(), languages.end(), *tag) == languages.end()) {
            languages.push_back(std::move(*tag));
        }
    }
    return languages;
}

std::vector<std::string> Locale::preferredLanguages() {
    auto& state = preferredState();
    std::lock_guard lock(state.mutex);
    // An override wins even when it is an empty list; the list is copied out while the lock is
    // held.
    if (state.overridden) return *state.overridden;
    // The environment is read on the first call without an override and reused until
    // resetPreferredLanguages.
    if (!state.fromEnvironment) {
        state.fromEnvironment =
            preferredLanguages(LocaleEnvironment{environmentValue("LANGUAGE"), environmentValue("LC_ALL"),
                                                 environmentValue("LC_MESSAGES"), environmentValue("LANG")});
    }
    return *state.fromEnvironment;
}

void Locale::setPreferredLanguages(std::vector<std::string> languages) {
    auto& state = preferredState();
    std::lock_guard lock(state.mutex);
    // The cached environment read is kept, so it is used again once the override is dropped.
    state.overridden = std::move(languages);
}

void Locale::resetPreferredLanguages() {
    auto& state = preferredState();
    std::lock_guard lock(state.mutex);
    state.overridden.reset();
    state.fromEnvironment.reset();
}

}  // namespace foundation
