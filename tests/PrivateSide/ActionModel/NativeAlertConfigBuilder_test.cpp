/*
 * Tests how NativeAlertConfigBuilder chooses an alert's title, message and button labels for a
 * language. It looks in the localized table for the upper-cased language, falls back label by
 * label to the defaults, and fails with the key of the first label that neither table has.
 * builder() fixes two buttons, yes as preferred with a color and no as cancel, so each case varies
 * only the tables and the language. config() builds the expected result in the same shape. Every
 * logged line must be an info line tagged VOC, and the cases fix both the lines' text and their
 * order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/ActionModel/NativeAlertConfigBuilder.hpp"
#include "support/RecordingLog.hpp"

using namespace tvm;
using Variant = NativeAlertButtonVariant;

namespace {

// The default labels cover the title, the message and both button keys.
const NativeAlertLabels kDefaults{{"title", "Title"}, {"message", "Message"}, {"yes", "Yes"}, {"no", "No"}};

// Only the tables vary; the button keys, variants and colors are the same for every case.
NativeAlertConfigBuilder builder(std::optional<std::map<std::string, NativeAlertLabels>> localized,
                                 NativeAlertLabels defaults = kDefaults) {
    return NativeAlertConfigBuilder{
        .buttonConfigs = {{"yes", Variant::preferred, "bright green"}, {"no", Variant::cancel, std::nullopt}},
        .defaultLabels = std::move(defaults),
        .localizedLabels = std::move(localized),
    };
}

NativeAlertConfig config(std::string title, std::string body, std::string yes, std::string no) {
    return NativeAlertConfig{std::move(title),
                             std::move(body),
                             {{"yes", std::move(yes), Variant::preferred, "bright green"},
                              {"no", std::move(no), Variant::cancel, std::nullopt}}};
}

// Logged once when the language has no table, after which all labels come from the defaults with
// no per-label lines.
std::string missingLanguage(const std::string& language) {
    return "Missing localized NativeAlert labels for language " + language + ". Applying defaults";
}
// Logged for each label the language's table lacks, naming the language as the caller gave it.
std::string missingLabel(const std::string& key, const std::string& language) {
    return "Missing NativeAlert label '" + key + "' for language " + language;
}

struct BuilderCase {
    const char* name;
    NativeAlertConfigBuilder builder;
    std::string language;
    std::expected<NativeAlertConfig, NativeAlertConfigBuilder::BuildError> expected;
    std::vector<std::string> lines;  // info lines, tag VOC, in order
};

}  // namespace

TEST(NativeAlertConfigBuilder, BuildsTheAlertInTheLanguageWithItsFallBacks) {
    const NativeAlertLabels english{
        {"title", "EN title"}, {"message", "EN message"}, {"yes", "EN yes"}, {"no", ""}};
    const NativeAlertLabels frenchWithoutTitle{
        {"message", "FR message"}, {"yes", "FR oui"}, {"no", "FR non"}};
    using Error = NativeAlertConfigBuilder::BuildError;

    // "default" skips the per-label lines unless a DEFAULT table exists. A button missing from the
    // defaults but present in the language's table logs nothing. A failure stops at the first
    // missing key, so only its own line is logged.
    const std::vector<BuilderCase> cases{
        {"the language's table, an empty label kept",
         builder({{{"EN", english}}}),
         "EN",
         config("EN title", "EN message", "EN yes", ""),
         {}},
        {"a lower-case language looked up upper-cased, a missing label from the defaults",
         builder({{{"FR", frenchWithoutTitle}}}),
         "fr",
         config("Title", "FR message", "FR oui", "FR non"),
         {missingLabel("title", "fr")}},
        {"\"default\" uses the defaults silently",
         builder({{{"EN", english}}}),
         "default",
         config("Title", "Message", "Yes", "No"),
         {}},
        {"\"default\" still takes a DEFAULT table first",
         builder({{{"DEFAULT", english}}}),
         "default",
         config("EN title", "EN message", "EN yes", ""),
         {}},
        {"a language without a table",
         builder({{{"EN", english}}}),
         "DE",
         config("Title", "Message", "Yes", "No"),
         {missingLanguage("DE")}},
        {"no tables at all",
         builder(std::nullopt),
         "EN",
         config("Title", "Message", "Yes", "No"),
         {missingLanguage("EN")}},
        {"a button only the language has",
         builder({{{"EN", english}}}, {{"title", "T"}, {"message", "M"}}),
         "EN",
         config("EN title", "EN message", "EN yes", ""),
         {}},
        {"a button neither table has fails after the texts",
         builder({{{"EN", {{"title", "t"}, {"message", "m"}, {"yes", "y"}}}}},
                 {{"title", "T"}, {"message", "M"}}),
         "EN",
         std::unexpected(Error{"no"}),
         {missingLabel("no", "EN")}},
        {"a missing default title fails before the message is looked up",
         builder(std::nullopt, {{"yes", "Y"}}),
         "default",
         std::unexpected(Error{"title"}),
         {missingLabel("title", "default")}},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tvmtest::RecordingLog log;
        const auto built = c.builder.build(c.language, log);
        EXPECT_EQ(built, c.expected);
        // Only the messages are compared, in order, so an extra or missing line fails the case.
        EXPECT_EQ(log.messages(), c.lines);
        for (const auto& line : log.lines()) {
            EXPECT_FALSE(line.error);
            EXPECT_EQ(line.tag, LogTag::voc);
        }
    }
}

TEST(NativeAlertConfigBuilder, NoButtonsGiveAnAlertWithoutButtons) {
    // With an empty button list the build must still succeed, with the title from the defaults.
    const NativeAlertConfigBuilder noButtons{
        .buttonConfigs = {}, .defaultLabels = kDefaults, .localizedLabels = {}};
    tvmtest::RecordingLog log;
    const auto built = noButtons.build("default", log);
    ASSERT_TRUE(built);
    EXPECT_TRUE(built->buttons.empty());
    EXPECT_EQ(built->title, "Title");
}
