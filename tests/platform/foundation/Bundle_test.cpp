/*
 * Exercises foundation::Bundle in five areas: loading Info.plist files in XML and binary form; the
 * static main bundle set from a host path; the framework bundle, whose keys must equal the build's
 * CMake cache entries; the registry that overrides or hides bundles by identifier; and choosing
 * localizations from the user's languages. Tests that change process-wide state (the main bundle,
 * registrations, Locale's preferred languages) undo it before returning.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Locale.hpp"
#include "support/Paths.hpp"

using namespace foundation;
namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = tvmtest::fixturesDir() / "plist";

// Gives "<missing>" when the key is absent or holds a non-string, so a failed lookup shows in the
// assertion message instead of dereferencing null.
std::string text(const std::shared_ptr<const Bundle>& bundle, std::string_view key) {
    const PropertyListValue* value = bundle->object(key);
    return value && value->string() ? *value->string() : "<missing>";
}

// The build settings as the build recorded them.
std::map<std::string, std::string> cmakeCache() {
    std::ifstream in(tvmtest::buildDir() / "CMakeCache.txt");
    std::map<std::string, std::string> settings;
    for (std::string line; std::getline(in, line);) {
        const auto colon = line.find(':');
        const auto equals = line.find('=');
        // Skips blank lines and lines starting with '#' or '/'. It also skips lines where ':' or
        // '=' is missing, or where ':' comes only after '=' (as in A=b:c), since these have no
        // NAME:TYPE prefix.
        if (line.empty() || line[0] == '#' || line[0] == '/' || colon == std::string::npos ||
            equals == std::string::npos || colon > equals) {
            continue;
        }
        // The key is the text before the first ':' and the value is everything after the first
        // '='. So X:STRING=a=b maps X to a=b, and a repeated key keeps its last value.
        settings[line.substr(0, colon)] = line.substr(equals + 1);
    }
    return settings;
}

}  // namespace

TEST(Bundle, ReadsXMLAndBinaryInfoPlistsAlike) {
    const auto xml = Bundle::load(kFixtures / "HostInfo.plist");
    const auto binary = Bundle::load(kFixtures / "HostInfo.binary.plist");
    ASSERT_TRUE(xml.has_value()) << xml.error().description();
    ASSERT_TRUE(binary.has_value()) << binary.error().description();
    // Both bundles go through identical checks. Their whole dictionaries are compared after the
    // loop, so a key present in only one format still fails.
    for (const auto& bundle : {*xml, *binary}) {
        EXPECT_EQ(bundle->bundleIdentifier(), "com.example.feedbackhost");
        EXPECT_EQ(text(bundle, "CFBundleShortVersionString"), "4.2.1");
        EXPECT_EQ(bundle->localizations(), (std::vector<std::string>{"en", "de", "pt-BR"}));
        const PropertyListValue* settings = bundle->object("Tovenmark");
        ASSERT_TRUE(settings && settings->dictionary());
        EXPECT_EQ(*settings->dictionary()->find("SdkKey"), PropertyListValue("host-sdk-key"));
        EXPECT_EQ(*settings->dictionary()->find("ScreenAutoCaptureUIKit"), PropertyListValue(false));
        EXPECT_EQ(bundle->bundlePath(), kFixtures);
    }
    EXPECT_EQ((*xml)->infoDictionary(), (*binary)->infoDictionary());
}

TEST(Bundle, TheMainBundleComesFromThePathTheHostGives) {
    // The main bundle is static. Each setMainInfoPlistPath call replaces what Bundle::main
    // returns, and withIdentifier finds it by CFBundleIdentifier.
    Bundle::setMainInfoPlistPath(kFixtures / "HostInfo.binary.plist");
    EXPECT_EQ(Bundle::main()->bundleIdentifier(), "com.example.feedbackhost");
    EXPECT_EQ(Bundle::withIdentifier("com.example.feedbackhost"), Bundle::main());
    EXPECT_EQ(Bundle::withIdentifier("com.example.unknown"), nullptr);

    // No file is normal for a host; an unreadable one is logged. Both give an empty main bundle.
    Bundle::setMainInfoPlistPath(kFixtures / "no-such-Info.plist");
    EXPECT_TRUE(Bundle::main()->infoDictionary().empty());
    testing::internal::CaptureStderr();
    // A directory counts as unreadable rather than missing, so unlike the call before, this one
    // must write a stderr message naming main Info.plist.
    Bundle::setMainInfoPlistPath(tvmtest::fixturesDir() / "plist");  // a folder, not a file
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Bundle::main()->infoDictionary().empty());
    EXPECT_NE(log.find("main Info.plist"), std::string::npos) << log;
    // Resets the static main bundle so the directory-backed state does not reach later tests.
    Bundle::setMain(nullptr);
}

TEST(Bundle, TheFrameworkBundleCarriesTheBuildSettings) {
    const auto framework = Bundle::withIdentifier(Bundle::frameworkIdentifier);
    ASSERT_NE(framework, nullptr);
    EXPECT_EQ(framework->bundleIdentifier(), std::string(Bundle::frameworkIdentifier));
    // Read from the file the build installed beside the platform library.
    EXPECT_EQ(framework->bundlePath(), Bundle::platformLibraryDirectory() / "TovenmarkExperience.framework");
    EXPECT_TRUE(fs::exists(framework->bundlePath() / "Info.plist"));

    const auto settings = cmakeCache();
    for (const char* key : {"CORE_API_BASE_URL", "VOC_API_BASE_URL", "SURVEY_BASE_URL", "TVM_SDK_VERSION",
                            "ZELT_ENDPOINT_PATH", "VI_ENDPOINT_PATH", "APP_STORE_APP_URL"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(settings.contains(key));
        EXPECT_EQ(text(framework, key), settings.at(key));
    }
    // Without the installed file, the embedded copy gives the same dictionary.
    const auto embedded = Bundle::loadFramework(tvmtest::fixturesDir());
    // The fixtures directory holds no installed framework, so this copy must have the same
    // dictionary but an empty bundlePath.
    EXPECT_EQ(embedded->infoDictionary(), framework->infoDictionary());
    EXPECT_TRUE(embedded->bundlePath().empty());
}

TEST(Bundle, RegisteredBundlesStandInForTheRealOnes) {
    // Restoration is checked by comparing dictionaries, not pointers.
    const auto original = Bundle::withIdentifier(Bundle::frameworkIdentifier);
    const auto replacement = Bundle::make(
        {{"CFBundleIdentifier", std::string(Bundle::frameworkIdentifier)}, {"TVM_SDK_VERSION", ""}});
    Bundle::registerBundle(replacement);
    EXPECT_EQ(Bundle::withIdentifier(Bundle::frameworkIdentifier), replacement);
    Bundle::unregisterBundle(Bundle::frameworkIdentifier);
    EXPECT_EQ(Bundle::withIdentifier(Bundle::frameworkIdentifier)->infoDictionary(),
              original->infoDictionary());
    // A registered absence hides even the framework's own, until it is unregistered.
    Bundle::registerAbsence(Bundle::frameworkIdentifier);
    // A registered absence makes withIdentifier return nullptr, and the same unregisterBundle call
    // lifts it.
    EXPECT_EQ(Bundle::withIdentifier(Bundle::frameworkIdentifier), nullptr);
    Bundle::unregisterBundle(Bundle::frameworkIdentifier);
    EXPECT_EQ(Bundle::withIdentifier(Bundle::frameworkIdentifier)->infoDictionary(),
              original->infoDictionary());

    // With no CFBundleIdentifier there is no key to file the bundle under, so registering it must
    // change nothing.
    Bundle::registerBundle(Bundle::make({{"CFBundleName", "no identifier"}}));  // ignored
    const auto other = Bundle::make({{"CFBundleIdentifier", "com.example.plugin"}});
    Bundle::registerBundle(other);
    EXPECT_EQ(Bundle::withIdentifier("com.example.plugin"), other);
    Bundle::unregisterBundle("com.example.plugin");
    EXPECT_EQ(Bundle::withIdentifier("com.example.plugin"), nullptr);
}

TEST(Bundle, PicksTheLocalizationThatBestMatchesTheUsersLanguages) {
    const std::vector<std::string> available{"en", "de", "de-CH", "pt-BR", "zh-Hans"};
    struct Case {
        std::vector<std::string> preferences;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {{"pt_BR"}, {"pt-BR"}},        // exact, '_' against '-'
        {{"DE-ch"}, {"de-CH"}},        // exact, ignoring case
        {{"de-AT"}, {"de"}},           // same language, the plain one first
        {{"pt-PT"}, {"pt-BR"}},        // same language, the only one
        {{"fr", "de-CH"}, {"de-CH"}},  // the first preference that matches anything
        {{"fr"}, {"en"}},              // no match: the fallback
        {{}, {"en"}},
    };
    // Matching ignores case and treats '_' as '-'. A plain language code beats a regional sibling,
    // the first preference that matches wins, and with no match the fallback en is returned.
    for (const auto& c : cases) {
        EXPECT_EQ(Bundle::preferredLocalizations(available, c.preferences, "en"), c.expected);
    }
    // The fallback en is not available here, so the first available entry, fr, is returned
    // instead.
    EXPECT_EQ(Bundle::preferredLocalizations({"fr", "it"}, {"ja"}, "en"), std::vector<std::string>{"fr"});
    EXPECT_TRUE(Bundle::preferredLocalizations({}, {"en"}).empty());
}

TEST(Bundle, PreferredLocalizationsFollowTheUsersLanguages) {
    // de-AT has no exact match among the host's en, de and pt-BR, so its plain language de wins
    // before fr or en-US are tried.
    Locale::setPreferredLanguages({"de-AT", "fr", "en-US"});
    const auto host = Bundle::load(kFixtures / "HostInfo.plist");
    ASSERT_TRUE(host.has_value());
    EXPECT_EQ((*host)->preferredLocalizations(), std::vector<std::string>{"de"});

    Locale::setPreferredLanguages({});
    // With no preferred languages, CFBundleDevelopmentRegion supplies the answer; a bundle lacking
    // it gives an empty list.
    EXPECT_EQ(Bundle::make({{"CFBundleDevelopmentRegion", "en"}})->preferredLocalizations(),
              std::vector<std::string>{"en"});
    EXPECT_TRUE(Bundle::make({})->preferredLocalizations().empty());
    Locale::resetPreferredLanguages();
}
