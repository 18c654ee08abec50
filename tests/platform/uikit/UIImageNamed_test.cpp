/*
 * Tests UIImage::named, which looks a name up in the dictionary a bundle keeps under
 * UIImage::imageManifestKey and makes an image whose size is the entry's width and height in
 * points. Names must match exactly, and entries whose dimensions are missing, textual, negative,
 * zero-wide or infinite give no image. Bundles are built in memory here, found by identifier after
 * registration, or loaded from an Info.plist file.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Bundle.hpp"
#include "platform/uikit/UIImage.hpp"

using namespace uikit;
using foundation::Bundle;
using foundation::PropertyListDictionary;
using foundation::PropertyListValue;

namespace {

namespace fs = std::filesystem;

// A manifest entry: a dictionary with width and height keys.
PropertyListValue pointSize(PropertyListValue width, PropertyListValue height) {
    return PropertyListDictionary{{"width", std::move(width)}, {"height", std::move(height)}};
}

// A bundle whose info holds only an identifier and the manifest under the key UIImage::named
// reads.
std::shared_ptr<const Bundle> bundleWithManifest(PropertyListValue manifest,
                                                 std::string identifier = "com.example.images") {
    return Bundle::make({{"CFBundleIdentifier", std::move(identifier)},
                         {std::string(UIImage::imageManifestKey), std::move(manifest)}});
}

}  // namespace

TEST(UIImageNamedTest, ANameAnswersItsManifestEntryWithItsNaturalSize) {
    const auto bundle = bundleWithManifest(PropertyListDictionary{
        {"close", pointSize(24.0, 24.0)},
        {"logo", pointSize(120, 40.5)},  // an integer is as good as a real
        {"noHeight", PropertyListDictionary{{"width", 3.0}}},
        {"negative", pointSize(-1.0, 2.0)},
        {"zeroWide", pointSize(0.0, 5.0)},
        {"infinite", pointSize(std::numeric_limits<double>::infinity(), 1.0)},
        {"widthAsText", pointSize("24", 24.0)},
        {"notADictionary", "close.png"},
    });
    struct Case {
        const char* name;
        std::optional<CGSize> size;
    };
    const Case cases[] = {
        {"close", CGSize{24, 24}},     {"logo", CGSize{120, 40.5}},
        {"Close", std::nullopt},  // names are exact
        {"missing", std::nullopt},     {"", std::nullopt},
        {"noHeight", std::nullopt},    {"negative", std::nullopt},
        {"zeroWide", std::nullopt},    {"infinite", std::nullopt},
        {"widthAsText", std::nullopt}, {"notADictionary", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UIImageRef image = UIImage::named(c.name, *bundle);
        // An image exists exactly when the case expects a size; the remaining checks run only
        // then.
        ASSERT_EQ(image != nullptr, c.size.has_value());
        if (!image) continue;
        EXPECT_EQ(image->name(), c.name);
        EXPECT_EQ(image->size(), *c.size);
        // Manifest images are never symbol images and use automatic rendering.
        EXPECT_FALSE(image->isSymbolImage());
        EXPECT_EQ(image->renderingMode(), UIImage::RenderingMode::automatic);
    }
}

TEST(UIImageNamedTest, BundlesWithoutAUsableManifestHaveNoImages) {
    EXPECT_EQ(UIImage::named("close", *Bundle::make({{"CFBundleIdentifier", "com.example.plain"}})), nullptr);
    EXPECT_EQ(UIImage::named("close", bundleWithManifest("close")), nullptr);  // not a dictionary
    // A null bundle pointer gives no image rather than failing.
    EXPECT_EQ(UIImage::named("close", std::shared_ptr<const Bundle>()), nullptr);
}

TEST(UIImageNamedTest, ARegisteredBundleIsFoundByItsIdentifier) {
    Bundle::registerBundle(bundleWithManifest(PropertyListDictionary{{"star", pointSize(16.0, 15.0)}},
                                              "com.example.registered"));
    const UIImageRef image = UIImage::named("star", Bundle::withIdentifier("com.example.registered"));
    // Unregistering right after the lookup keeps the identifier free for other tests; the image
    // already returned stays valid.
    Bundle::unregisterBundle("com.example.registered");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), (CGSize{16, 15}));
}

TEST(UIImageNamedTest, TheManifestIsReadFromAnInfoPlistFile) {
    std::string pattern = (fs::temp_directory_path() / "tvm-images-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    std::ofstream(folder / "Info.plist") << R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleIdentifier</key>
	<string>com.example.file</string>
	<key>TVMImageManifest</key>
	<dict>
		<key>chevron</key>
		<dict>
			<key>width</key>
			<real>8.5</real>
			<key>height</key>
			<integer>14</integer>
		</dict>
	</dict>
</dict>
</plist>
)";
    const auto bundle = Bundle::load(folder / "Info.plist");
    std::error_code ignored;
    // The folder is removed before any assertion so it goes even when one fails; the bundle no
    // longer needs the file once loaded.
    fs::remove_all(folder, ignored);
    ASSERT_TRUE(bundle.has_value()) << bundle.error().description();

    const UIImageRef image = UIImage::named("chevron", *bundle);
    ASSERT_NE(image, nullptr);
    // A real width and an integer height are both read as numbers.
    EXPECT_EQ(image->size(), (CGSize{8.5, 14}));
    // The lookup uses the manifest key as given, so a file-style name with an extension finds
    // nothing.
    EXPECT_EQ(UIImage::named("chevron.png", *bundle), nullptr);
}
