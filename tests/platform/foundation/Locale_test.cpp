/*
 * Tests how Locale splits an identifier into language, script and region, and how
 * preferredLanguages builds a list of hyphenated identifiers from a LocaleEnvironment or from the
 * process environment. The identifier is kept exactly as given, while each part is normalized or
 * refused. preferredLanguages takes the LANGUAGE colon list first and then one locale variable,
 * drops what names no language and any duplicates, and caps the list at 32 entries.
 * setPreferredLanguages and resetPreferredLanguages replace and restore the process-wide list.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Locale.hpp"

using foundation::Locale;
using foundation::LocaleEnvironment;

namespace {

using Parts = std::optional<std::string>;

TEST(LocaleTest, IdentifiersSplitIntoLanguageScriptAndRegion) {
    struct Case {
        std::string identifier;
        Parts language;
        Parts script;
        Parts region;
    };
    // Parts are normalized to a lowercase language, a title-case script and an uppercase region.
    // Either - or _ separates them, and trailing parts such as POSIX or a u extension are ignored.
    // und gives no language but keeps the script. A numeric or one-letter start, x-, blanks, an
    // embedded null or an overlong identifier gives no parts at all, not even the script in
    // 123_Hans.
    const Case cases[] = {
        {"zh-Hant-TW", "zh", "Hant", "TW"},
        {"zh_Hans", "zh", "Hans", {}},
        {"zh-Hans-CN", "zh", "Hans", "CN"},
        {"ZH-hant-tw", "zh", "Hant", "TW"},
        {"zh_TW", "zh", {}, "TW"},
        {"es-419", "es", {}, "419"},
        {"es_419", "es", {}, "419"},
        {"fr_CA", "fr", {}, "CA"},
        {"en_US_POSIX", "en", {}, "US"},
        {"fil", "fil", {}, {}},
        {"nb_NO", "nb", {}, "NO"},
        {"de-DE-u-co-phonebk", "de", {}, "DE"},
        {"und-Hans", {}, "Hans", {}},  // no language, but a script
        // What ICU reads too readily names nothing.
        {"", {}, {}, {}},
        {"  ", {}, {}, {}},
        {"123", {}, {}, {}},
        {"123_Hans", {}, {}, {}},
        {"e", {}, {}, {}},
        {"x-private", {}, {}, {}},
        {std::string("en\0US", 5), {}, {}, {}},
        {std::string(300, 'a'), {}, {}, {}},
    };
    for (const auto& c : cases) {
        const Locale locale(c.identifier);
        // identifier returns the string unchanged, embedded null included; only the parts are
        // normalized.
        EXPECT_EQ(locale.identifier(), c.identifier);
        EXPECT_EQ(locale.languageCode(), c.language) << "'" << c.identifier << "'";
        EXPECT_EQ(locale.scriptCode(), c.script) << "'" << c.identifier << "'";
        EXPECT_EQ(locale.regionCode(), c.region) << "'" << c.identifier << "'";
    }
}

TEST(LocaleTest, PreferredLanguagesFollowTheEnvironmentsPrecedence) {
    struct Case {
        const char* name;
        LocaleEnvironment environment;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"nothing set", {}, {}},
        {"LANG alone", {{}, {}, {}, "fr_CA.UTF-8"}, {"fr-CA"}},
        {"LANGUAGE list before the locale",
         {"pt_BR:pt:en", {}, {}, "de_DE.UTF-8"},
         {"pt-BR", "pt", "en", "de-DE"}},
        {"LC_ALL beats LC_MESSAGES and LANG", {{}, "it_IT", "es_ES", "de_DE"}, {"it-IT"}},
        {"empty LC_ALL is unset", {{}, "", "es_ES.UTF-8", "de_DE"}, {"es-ES"}},
        {"C and POSIX name no language", {"", "C", {}, "POSIX"}, {}},
        {"C.UTF-8 names no language", {{}, {}, {}, "C.UTF-8"}, {}},
        {"modifiers dropped, script kept", {"sr_RS@latin:zh_Hant_TW", {}, {}, {}}, {"sr-RS", "zh-Hant-TW"}},
        {"duplicates and junk dropped", {"en_US::123:en-US:en", {}, {}, "en_US.UTF-8"}, {"en-US", "en"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Locale::preferredLanguages(c.environment), c.expected) << c.name;
    }

    std::string many;
    // 1000 entries cycle through 900 regions, en_100 to en_999. Even after duplicates are dropped
    // there are far more than 32, so the result stops at 32.
    for (int i = 0; i < 1000; ++i) many += "en_" + std::to_string(100 + i % 900) + ":";
    EXPECT_EQ(Locale::preferredLanguages(LocaleEnvironment{many, {}, {}, {}}).size(), 32u);
}

TEST(LocaleTest, PreferredLanguagesCanBeSetAndResetToTheProcessEnvironment) {
    const char* saved = std::getenv("LANGUAGE");
    const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
    ::setenv("LANGUAGE", "nl_BE:nl", 1);
    // Resetting makes the list come from the process environment again, so it must follow setenv
    // for the new LANGUAGE to show.
    Locale::resetPreferredLanguages();
    const auto fromEnvironment = Locale::preferredLanguages();
    ASSERT_GE(fromEnvironment.size(), 2u);
    EXPECT_EQ(fromEnvironment[0], "nl-BE");
    EXPECT_EQ(fromEnvironment[1], "nl");

    Locale::setPreferredLanguages({"fr-CA"});
    EXPECT_EQ(Locale::preferredLanguages(), std::vector<std::string>{"fr-CA"});
    // A list set to empty stays empty rather than falling back to the environment.
    Locale::setPreferredLanguages({});
    EXPECT_TRUE(Locale::preferredLanguages().empty());

    Locale::resetPreferredLanguages();
    EXPECT_EQ(Locale::preferredLanguages(), fromEnvironment);

    if (previous) {
        ::setenv("LANGUAGE", previous->c_str(), 1);
    } else {
        ::unsetenv("LANGUAGE");
    }
    // Reset again after LANGUAGE is restored, so later tests get the list from the real
    // environment.
    Locale::resetPreferredLanguages();
}

}  // namespace
