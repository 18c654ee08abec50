#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

/// The locale-related environment variables, as the process saw them.
struct LocaleEnvironment {
    std::optional<std::string> language;    // LANGUAGE: a colon-separated list
    std::optional<std::string> lcAll;       // LC_ALL
    std::optional<std::string> lcMessages;  // LC_MESSAGES
    std::optional<std::string> lang;        // LANG
};

/// A locale identifier and the parts it names. Both BCP 47 tags ("zh-Hant-TW", "es-419") and the
/// platform's identifiers ("zh_Hans", "fr_CA", "en_US_POSIX") are read, through ICU. ICU accepts
/// almost any text; what it reads is kept only when it is well-formed: a language of 2, 3 or 5 to 8
/// letters, a script of 4 letters, a region of 2 letters or 3 digits. An identifier whose language part
/// is malformed (blank, numeric, too long) is unreadable as a whole: it names no language, script or
/// region. An identifier without a language ("und-Hans", "") may still name a script or region.
class Locale {
public:
    explicit Locale(std::string identifier);

    /// "en_US_POSIX": the fixed locale for machine-readable dates.
    static Locale posix();

    const std::string& identifier() const { return identifier_; }
    /// Lower case, e.g. "zh".
    const std::optional<std::string>& languageCode() const { return languageCode_; }
    /// Title case, e.g. "Hant".
    const std::optional<std::string>& scriptCode() const { return scriptCode_; }
    /// Upper case or digits, e.g. "TW", "419".
    const std::optional<std::string>& regionCode() const { return regionCode_; }

    /// The user's languages in order of preference, as BCP 47 tags ("fr-CA", "en"): the override set
    /// with `setPreferredLanguages`, otherwise what the process environment names (read once).
    static std::vector<std::string> preferredLanguages();
    static void setPreferredLanguages(std::vector<std::string> languages);
    /// Drops the override and the environment read; the next call reads the environment again.
    static void resetPreferredLanguages();

    /// The preferred languages an environment names: the entries of LANGUAGE first, then the locale of
    /// the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty. Codesets and modifiers
    /// ("fr_CA.UTF-8@euro") are dropped, "C" and "POSIX" name no language, entries without a readable
    /// language are skipped, duplicates are dropped, and at most 32 entries are kept. May be empty.
    static std::vector<std::string> preferredLanguages(const LocaleEnvironment& environment);

    bool operator==(const Locale& other) const { return identifier_ == other.identifier_; }

private:
    std::string identifier_;
    std::optional<std::string> languageCode_;
    std::optional<std::string> scriptCode_;
    std::optional<std::string> regionCode_;
};

}  // namespace foundation
