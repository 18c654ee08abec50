#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tools/emulator/Fixtures.hpp"
#include "tools/emulator/Routes.hpp"

namespace emulator {
namespace {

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
    EXPECT_EQ(pathOf("/a/b?x=1&y=2"), "/a/b");
    EXPECT_EQ(pathOf("/a/b#frag"), "/a/b");
    EXPECT_EQ(pathOf("/a/b"), "/a/b");
    EXPECT_TRUE(methodMatches("*", "DELETE"));
    EXPECT_TRUE(methodMatches("POST", "POST"));
    EXPECT_FALSE(methodMatches("POST", "post"));
}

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
        dir_ = std::filesystem::temp_directory_path() /
               ("tvm-fixtures-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "intercepts");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }

    std::filesystem::path dir_;
};

TEST_F(FixtureFolderTest, LoadsJsonFilesByRelativeName) {
    write("sdkconfig.json", R"({"brandId":"b"})");
    write("intercepts/SI_1.json", "[1, 2]");
    write("notes.txt", "not json, not loaded");

    const auto loaded = loadFixtureFolder(dir_.string());
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    EXPECT_EQ(*loaded,
              (FixtureSet{{"intercepts/SI_1.json", "[1, 2]"}, {"sdkconfig.json", R"({"brandId":"b"})"}}));
}

TEST_F(FixtureFolderTest, InvalidJsonOrMissingFolderFails) {
    write("intercepts/SI_1.json", R"({"interceptId": )");
    const auto invalid = loadFixtureFolder(dir_.string());
    ASSERT_FALSE(invalid.has_value());
    EXPECT_NE(invalid.error().find("intercepts/SI_1.json"), std::string::npos) << invalid.error();

    write("intercepts/SI_1.json", "");
    EXPECT_FALSE(loadFixtureFolder(dir_.string()).has_value());

    EXPECT_FALSE(loadFixtureFolder((dir_ / "absent").string()).has_value());
}

}  // namespace
}  // namespace emulator
