/*
 * Tests the emulator's routing helpers: whole-segment path patterns with named parameters,
 * trimming a request target to its path, and exact method matching with "*" for any method. It
 * also checks that a RouteTable returns the most recently set matching entry. Template expansion
 * is shown to leave unsafe or unknown placeholders as written, and fixture names to be built from
 * parameters. Loading a folder of JSON fixtures keyed by relative path is tested with a fixture
 * class that gives each test its own temporary directory.
 */
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/emulator/Fixtures.hpp"
#include "tools/emulator/Routes.hpp"

namespace emulator {
namespace {

// Each case pins one boundary. A trailing slash, an extra character, an empty parameter or one
// spanning two segments all fail to match, and a parameter value comes back exactly as sent,
// percent escapes included.
TEST(RoutesTest, PathPatternsMatchWholeSegments) {
    struct Case {
        std::string_view pattern;
        std::string_view path;
        std::optional<PathParams> expected;
    };
    const Case cases[] = {
        {"/mobile-sdk/v1/sdkconfig", "/mobile-sdk/v1/sdkconfig", PathParams{}},
        {"/mobile-sdk/v1/sdkconfig", "/mobile-sdk/v1/sdkconfig/", std::nullopt},
        {"/mobile-sdk/v1/sdkconfig", "/mobile-sdk/v1/sdkconfigs", std::nullopt},
        {"/p/{projectId}/i/{interceptId}", "/p/ZN_1/i/SI_2",
         PathParams{{"projectId", "ZN_1"}, {"interceptId", "SI_2"}}},
        {"/p/{projectId}/i/{interceptId}", "/p//i/SI_2", std::nullopt},     // empty segment
        {"/p/{projectId}/i/{interceptId}", "/p/a/b/i/SI_2", std::nullopt},  // one segment only
        {"/forms/{surveyId}/sessions/", "/forms/SV_1/sessions/", PathParams{{"surveyId", "SV_1"}}},
        {"/forms/{surveyId}/sessions/", "/forms/SV_1/sessions", std::nullopt},  // trailing slash counts
        {"/forms/{surveyId}/sessions/{sessionId}", "/forms/SV_1/sessions/", std::nullopt},
        {"/x/{id}", "/x/a%2Fb", PathParams{{"id", "a%2Fb"}}},  // compared as sent
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matchPath(c.pattern, c.path), c.expected) << c.pattern << " vs " << c.path;
    }
}

TEST(RoutesTest, TargetsAndMethods) {
    // Both a query and a fragment are cut off, so "/a/b?x=1&y=2" and "/a/b#frag" both give "/a/b".
    EXPECT_EQ(pathOf("/a/b?x=1&y=2"), "/a/b");
    EXPECT_EQ(pathOf("/a/b#frag"), "/a/b");
    EXPECT_EQ(pathOf("/a/b"), "/a/b");
    EXPECT_TRUE(methodMatches("*", "DELETE"));
    EXPECT_TRUE(methodMatches("POST", "POST"));
    // Methods compare case-sensitively, so "post" does not match "POST".
    EXPECT_FALSE(methodMatches("POST", "post"));
}

// Precedence follows the order of set calls, not whether an entry is an exact path or a pattern.
// Setting the same method and pattern again replaces its value and makes it the latest.
TEST(RoutesTest, TheLatestMatchingEntryWinsWhetherFoundByLookupOrByPattern) {
    struct Set {
        std::string method;
        std::string pattern;
        int value;
    };
    struct Case {
        const char* name;
        std::vector<Set> sets;  // in this order
        std::string_view method;
        std::string_view path;
        std::optional<int> expected;
    };
    const std::vector<Case> cases{
        {"exact path after a pattern", {{"GET", "/p/{id}", 1}, {"GET", "/p/a", 2}}, "GET", "/p/a", 2},
        {"pattern after an exact path", {{"GET", "/p/a", 2}, {"GET", "/p/{id}", 1}}, "GET", "/p/a", 1},
        {"the pattern still serves other paths",
         {{"GET", "/p/{id}", 1}, {"GET", "/p/a", 2}},
         "GET",
         "/p/b",
         1},
        {"any method after the exact one", {{"GET", "/p/a", 1}, {"*", "/p/a", 2}}, "GET", "/p/a", 2},
        {"the exact method after any", {{"*", "/p/a", 1}, {"GET", "/p/a", 2}}, "GET", "/p/a", 2},
        {"another method does not match", {{"POST", "/p/a", 1}}, "GET", "/p/a", std::nullopt},
        {"setting again moves it to the latest",
         {{"GET", "/p/a", 1}, {"GET", "/p/{id}", 2}, {"GET", "/p/a", 3}},
         "GET",
         "/p/a",
         3},
        {"a pattern set again, too",
         {{"GET", "/p/{id}", 1}, {"GET", "/p/a", 2}, {"GET", "/p/{id}", 4}},
         "GET",
         "/p/a",
         4},
        {"an exact path is a whole path", {{"GET", "/p/a", 1}}, "GET", "/p/a/", std::nullopt},
    };
    for (const auto& c : cases) {
        // A fresh table for each case keeps entries from earlier cases from winning.
        RouteTable<int> table;
        for (const auto& set : c.sets) table.set(set.method, set.pattern, set.value);
        const int* found = table.find(c.method, c.path);
        EXPECT_EQ(found ? std::optional<int>(*found) : std::nullopt, c.expected) << c.name;
    }

    // Thousands of scripted paths: each is found as itself.
    RouteTable<int> many;
    // The pattern is set first, so each later exact path outranks it. "/i/other" has no exact
    // entry and falls back to the pattern's -1.
    many.set("GET", "/i/{id}", -1);
    for (int i = 0; i < 10'000; ++i) many.set("GET", "/i/SI_" + std::to_string(i), i);
    for (int i : {0, 4'321, 9'999}) EXPECT_EQ(*many.find("GET", "/i/SI_" + std::to_string(i)), i);
    EXPECT_EQ(*many.find("GET", "/i/other"), -1);
    // After clear nothing matches, not even the pattern, so find returns null.
    many.clear();
    EXPECT_EQ(many.find("GET", "/i/SI_1"), nullptr);
}

// The "bad" value contains a quote, so its placeholder is left as written instead of being
// substituted. An unknown name and an unclosed "{{" also pass through unchanged, and baseUrl comes
// from the third argument.
TEST(RoutesTest, TemplatesExpandOnlySafeValues) {
    const PathParams params{{"surveyId", "SV_1"}, {"bad", "a\"b"}};
    EXPECT_EQ(expandTemplate(R"({"u":"{{baseUrl}}/forms/{{surveyId}}","b":"{{bad}}","k":"{{unknown}}"})",
                             params, "http://h:1"),
              R"({"u":"http://h:1/forms/SV_1","b":"{{bad}}","k":"{{unknown}}"})");
    EXPECT_EQ(expandTemplate("{{baseUrl", params, "http://h:1"), "{{baseUrl");
    EXPECT_EQ(fixtureName("intercepts/{interceptId}.json", {{"interceptId", "SI_1"}}),
              "intercepts/SI_1.json");
    // A traversal attempt never names another fixture.
    EXPECT_EQ(fixtureName("intercepts/{interceptId}.json", {{"interceptId", "..%2Fsdkconfig"}}),
              "intercepts/{interceptId}.json");
}

class FixtureFolderTest : public testing::Test {
protected:
    void SetUp() override {
        // The directory name carries the process id and the test name, so parallel runs and the
        // tests of this class do not share files. remove_all first clears anything left by an
        // earlier run that did not reach TearDown.
        dir_ = std::filesystem::temp_directory_path() /
               ("tvm-fixtures-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "intercepts");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Opening the stream truncates an existing file, which the failure test relies on to replace
    // SI_1.json with an empty one.
    void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }

    std::filesystem::path dir_;
};

TEST_F(FixtureFolderTest, LoadsJsonFilesByRelativeName) {
    write("sdkconfig.json", R"({"brandId":"b"})");
    write("intercepts/SI_1.json", "[1, 2]");
    write("notes.txt", "not json, not loaded");

    // Only .json files are loaded, each keyed by its path relative to the folder, so notes.txt is
    // left out.
    const auto loaded = loadFixtureFolder(dir_.string());
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    EXPECT_EQ(*loaded,
              (FixtureSet{{"intercepts/SI_1.json", "[1, 2]"}, {"sdkconfig.json", R"({"brandId":"b"})"}}));
}

TEST_F(FixtureFolderTest, InvalidJsonOrMissingFolderFails) {
    // Truncated JSON fails the whole load, and the error text names the offending file.
    write("intercepts/SI_1.json", R"({"interceptId": )");
    const auto invalid = loadFixtureFolder(dir_.string());
    ASSERT_FALSE(invalid.has_value());
    EXPECT_NE(invalid.error().find("intercepts/SI_1.json"), std::string::npos) << invalid.error();

    // An empty file is rejected as invalid JSON too.
    write("intercepts/SI_1.json", "");
    EXPECT_FALSE(loadFixtureFolder(dir_.string()).has_value());

    // A folder that does not exist is an error, not an empty set.
    EXPECT_FALSE(loadFixtureFolder((dir_ / "absent").string()).has_value());
}

}  // namespace
}  // namespace emulator
