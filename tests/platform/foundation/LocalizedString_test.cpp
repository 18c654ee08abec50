/*
 * Tests how strings are looked up in a Bundle built from a property list, and formatIntegers,
 * which fills a printf-like format with int64 values but refuses any directive it does not
 * support. localizedString answers the translation, then the given value, then the key.
 * localizedFormat formats the translation for the key. When the translation is refused it formats
 * the key itself, and when the key is refused too it returns the key unformatted.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/LocalizedString.hpp"

using namespace foundation;

namespace {

// A bundle whose one localization (also its development region) translates `key` in the default table.
std::shared_ptr<const Bundle> bundleTranslating(const std::string& key, const std::string& translation) {
    // Nesting runs localization, then table name, then key. The whole dictionary sits under
    // localizedStringsKey beside the ordinary bundle keys.
    PropertyListDictionary table{{key, translation}};
    PropertyListDictionary english{{"Localizable", table}};
    PropertyListDictionary strings{{"en", english}};
    return Bundle::make(PropertyListDictionary{{"CFBundleIdentifier", "com.example.host"},
                                               {"CFBundleDevelopmentRegion", "en"},
                                               {std::string(localizedStringsKey), strings}});
}

}  // namespace

TEST(LocalizedString, TranslationThenValueThenKey) {
    const auto bundle = bundleTranslating("Close", "Schliessen");
    EXPECT_EQ(localizedString(*bundle, "Close"), "Schliessen");
    // An untranslated key answers the given value if there is one, otherwise the key itself; a
    // bundle with no strings at all also answers the key.
    EXPECT_EQ(localizedString(*bundle, "Open", "Fallback"), "Fallback");
    EXPECT_EQ(localizedString(*bundle, "Open"), "Open");
    EXPECT_EQ(localizedString(*bundle, "Close", {}, "Other"), "Close") << "another table has no entry";
    const auto bare = Bundle::make(PropertyListDictionary{{"CFBundleIdentifier", "com.example.bare"}});
    EXPECT_EQ(localizedString(*bare, "Close"), "Close");
}

TEST(LocalizedString, IntegerFormatsAreFormattedAndEverythingElseRefused) {
    const std::array<std::int64_t, 2> two{12, 250};
    struct Row {
        const char* format;
        std::optional<std::string> expected;
    };
    // Accepted: d, x, X and o with optional l or ll, flags, widths of at most three digits, %% and
    // positional n$ arguments, which may be used more than once. Refused: @, s, f and the n
    // conversion, star widths, missing or zero positions, positional mixed with sequential, a
    // trailing % and a length with no conversion.
    for (const auto& row : {
             Row{"%lld / %lld", "12 / 250"},
             Row{"%d of %d", "12 of 250"},
             Row{"%2$lld / %1$lld", "250 / 12"},
             Row{"%1$ld (%1$ld)", "12 (12)"},
             Row{"100%% %lld", "100% 12"},
             Row{"%05lld|%-4d", "00012|250 "},
             Row{"%1$x %2$X %2$#o", "c FA 0372"},
             Row{"only text", "only text"},
             Row{"%lld", "12"},
             Row{"%@ / %@", std::nullopt},
             Row{"%s", std::nullopt},
             Row{"%n", std::nullopt},
             Row{"%f", std::nullopt},
             Row{"%*d", std::nullopt},
             Row{"%lld %lld %lld", std::nullopt},  // a third argument is not there
             Row{"%3$lld", std::nullopt},
             Row{"%0$lld", std::nullopt},
             Row{"%1$lld %lld", std::nullopt},  // positional and in order mixed
             Row{"%lld %1$lld", std::nullopt},
             Row{"%9999d", std::nullopt},  // a width beyond three digits
             Row{"%.9999d", std::nullopt},
             Row{"ends with %", std::nullopt},
             Row{"%ll", std::nullopt},
         }) {
        EXPECT_EQ(formatIntegers(row.format, two), row.expected) << row.format;
    }
    const std::array<std::int64_t, 1> negative{-5};
    EXPECT_EQ(formatIntegers("%#d|%+d", std::array<std::int64_t, 2>{7, 7}), "7|+7") << "'#' is dropped for d";
    EXPECT_EQ(formatIntegers("%lld", negative), "-5");
    // Width 999 is within the three-digit limit, so -5 is padded to exactly 999 characters.
    EXPECT_EQ(formatIntegers("%999d", negative)->size(), 999U);
}

TEST(LocalizedString, LocalizedFormatFallsBackToTheKeyWhenTheTranslationIsNoSafeFormat) {
    const std::array<std::int64_t, 2> two{3, 10};
    EXPECT_EQ(localizedFormat(*bundleTranslating("%lld / %lld", "%lld von %lld"), "%lld / %lld", two),
              "3 von 10");
    // The translation uses refused directives, so the key is formatted instead; in the last case
    // the key is refused too and comes back as written.
    EXPECT_EQ(localizedFormat(*bundleTranslating("%lld / %lld", "%@ / %s %n"), "%lld / %lld", two), "3 / 10");
    EXPECT_EQ(localizedFormat(*bundleTranslating("x", "y"), "%lld / %lld", two), "3 / 10")
        << "no translation";
    EXPECT_EQ(localizedFormat(*bundleTranslating("x", "y"), "%s", two), "%s") << "the key as it is";
}
