/*
 * Checks the icon catalogue: the fixed table from icon keys to renderings, key lookup through
 * `iconRendering`, and the image assets behind each rendering. It also checks the round trip
 * between assets and their raw names, and where `loadImage` finds an image: in the framework
 * bundle, or in the host's main bundle when no framework bundle is given. The first test runs in a
 * fresh process, so the table is built lazily during that test. It has to be built only once even
 * when eight threads reach it at the same time.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "PrivateSide/Form/Icons/ImageAsset.hpp"
#include "PrivateSide/Form/Icons/NAFIconRendering.hpp"
#include "platform/foundation/Bundle.hpp"
#include "support/FreshProcess.hpp"

using namespace tvm;

namespace {

using Original = NAFIconRendering::Original;
using Monochrome = NAFIconRendering::Monochrome;
using TwoTone = NAFIconRendering::RoundedSquareTwoTone;

}  // namespace

// In a fresh process, so that the table is built here, by whichever of the threads comes first.
TEST(IconCatalogue, ConcurrentFirstUseAnswersOneCatalogue) {
    // A fresh process keeps earlier tests from building the table first, so the race on first use
    // really happens here.
    tvmtest::inFreshProcess([] {
        constexpr int kThreads = 8;
        // Holds the address of the table each thread saw. If every slot is equal, every thread
        // used the same single table.
        std::array<const void*, kThreads> seen{};
        std::array<std::optional<NAFIconRendering>, kThreads> looked{};
        {
            // The inner block makes each `jthread` join at its closing brace. The checks below
            // then read `seen` and `looked` only after all threads have finished writing their own
            // slots.
            std::vector<std::jthread> threads;
            for (int index = 0; index < kThreads; ++index) {
                threads.emplace_back([&seen, &looked, index] {
                    // Doing a lookup before taking the table's address makes that lookup the call
                    // that races to build the table.
                    looked[index] = iconRendering("ThumbsUpIcon");
                    seen[index] = &iconRenderingByName();
                });
            }
        }
        for (int index = 0; index < kThreads; ++index) {
            EXPECT_EQ(seen[index], seen[0]);
            EXPECT_EQ(looked[index], (NAFIconRendering{Monochrome{ImageAsset::thumbsUpOutlined,
                                                                  NAFIconColorRole::onSurfaceVariant}}));
        }
        // 17 keys, the same count as the seventeen image assets, although the keys and the asset
        // names are different strings.
        EXPECT_EQ(iconRenderingByName().size(), 17u);
    });
}

TEST(IconCatalogue, KeysMatchExactly) {
    using enum NAFIconColorRole;
    struct Case {
        const char* key;
        std::optional<NAFIconRendering> expected;
    };
    // The lookup matches keys exactly. Lower case, upper case, a trailing space, a key without its
    // suffix, an asset's raw name and the empty key all find nothing.
    const std::vector<Case> cases{
        {"StarOutlinedIcon", NAFIconRendering{Monochrome{ImageAsset::starOutlined, onSurfaceVariant}}},
        {"StarFilledIcon", NAFIconRendering{Monochrome{ImageAsset::starColorFilled, accent}}},
        {"StarColorFilledIcon_Brevola", NAFIconRendering{Original{ImageAsset::starColorFilled}}},
        {"EmojiMonoAngryIcon", NAFIconRendering{Monochrome{ImageAsset::emojiMonoAngry, onSurfaceVariant}}},
        {"EmojiMonoNotGreatIcon",
         NAFIconRendering{Monochrome{ImageAsset::emojiMonoNotGreat, onSurfaceVariant}}},
        {"EmojiMonoOKIcon", NAFIconRendering{Monochrome{ImageAsset::emojiMonoOK, onSurfaceVariant}}},
        {"EmojiMonoHappyIcon", NAFIconRendering{Monochrome{ImageAsset::emojiMonoHappy, onSurfaceVariant}}},
        {"EmojiMonoHappiestIcon",
         NAFIconRendering{Monochrome{ImageAsset::emojiMonoHappiest, onSurfaceVariant}}},
        {"EmojiColorAngryIcon", NAFIconRendering{Original{ImageAsset::emojiColorAngry}}},
        {"EmojiColorNotGreatIcon", NAFIconRendering{Original{ImageAsset::emojiColorNotGreat}}},
        {"EmojiColorOKIcon", NAFIconRendering{Original{ImageAsset::emojiColorOK}}},
        {"EmojiColorHappyIcon", NAFIconRendering{Original{ImageAsset::emojiColorHappy}}},
        {"EmojiColorHappiestIcon", NAFIconRendering{Original{ImageAsset::emojiColorHappiest}}},
        {"ThumbsUpIcon", NAFIconRendering{Monochrome{ImageAsset::thumbsUpOutlined, onSurfaceVariant}}},
        {"ThumbsDownIcon", NAFIconRendering{Monochrome{ImageAsset::thumbsDownOutlined, onSurfaceVariant}}},
        {"ThumbsUpSelectedIcon_Brevola",
         NAFIconRendering{TwoTone{ImageAsset::thumbsUpOutlined, onAccentContainer, accentContainer}}},
        {"ThumbsDownSelectedIcon_Brevola",
         NAFIconRendering{TwoTone{ImageAsset::thumbsDownOutlined, onAccentContainer, accentContainer}}},
        {"thumbsupicon", std::nullopt},
        {"THUMBSUPICON", std::nullopt},
        {"ThumbsUpIcon ", std::nullopt},
        {"ThumbsUpSelectedIcon", std::nullopt},
        {"ThumbsUpOutlined", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(iconRendering(c.key), c.expected);
        // The lookup function and the table agree: a key has a rendering exactly when the table
        // contains it.
        EXPECT_EQ(iconRenderingByName().contains(c.key), c.expected.has_value());
    }
    // The default rendering is the same as the entry for "StarOutlinedIcon".
    EXPECT_EQ(kDefaultIconRendering,
              (NAFIconRendering{Monochrome{ImageAsset::starOutlined, NAFIconColorRole::onSurfaceVariant}}));
}

TEST(IconCatalogue, ImageAssetsAreTheSeventeenNamesExactly) {
    std::set<std::string_view> names;
    // For each asset, its raw name is non-empty and maps back to the same asset.
    for (const auto asset : kAllImageAssets) {
        const auto raw = toRaw(asset);
        EXPECT_FALSE(raw.empty());
        EXPECT_EQ(imageAssetFromRaw(raw), asset);
        names.insert(raw);
    }
    // Collecting the names in a set shows all seventeen are distinct.
    EXPECT_EQ(names.size(), 17u);
    EXPECT_EQ(toRaw(ImageAsset::warningIcon), "WarningIcon");
    EXPECT_EQ(toRaw(ImageAsset::thumbsDownSelected), "ThumbsDownSelected");
    // The reverse mapping is exact and case-sensitive. An icon key such as "StarOutlinedIcon" is
    // not an asset name.
    for (const char* other : {"warningIcon", "WARNINGICON", "Warning", "EmojiMonoOk", "", "StarOutlinedIcon"})
        EXPECT_EQ(imageAssetFromRaw(other), std::nullopt) << other;
}

TEST(IconCatalogue, EveryImageComesFromTheFrameworkBundle) {
    const auto framework = foundation::Bundle::withIdentifier(foundation::Bundle::frameworkIdentifier);
    ASSERT_NE(framework, nullptr);
    for (const auto asset : kAllImageAssets) {
        // The trace names the failing asset, because the loop would otherwise report only a line.
        SCOPED_TRACE(std::string(toRaw(asset)));
        const auto image = loadImage(asset, nullptr);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->name(), toRaw(asset));
        EXPECT_GT(image->size().width, 0);
        EXPECT_GT(image->size().height, 0);
        // The same name looked up directly in the framework bundle must give an image of the same
        // width as the one `loadImage` returned.
        const auto fromFramework = uikit::UIImage::named(toRaw(asset), framework);
        ASSERT_NE(fromFramework, nullptr);
        EXPECT_EQ(image->size().width, fromFramework->size().width);
    }
    // Every icon of the table draws an image the bundle has.
    for (const auto& [key, rendering] : iconRenderingByName()) {
        // Every rendering alternative (`Original`, `Monochrome`, the two-tone one) has an `asset`
        // member, so one generic lambda can read it whatever the variant holds.
        const auto asset = std::visit([](const auto& drawn) { return drawn.asset; }, rendering.value);
        EXPECT_NE(loadImage(asset, nullptr), nullptr) << key;
    }
}

TEST(IconCatalogue, WithoutAFrameworkBundleImagesComeFromTheMainBundle) {
    using foundation::PropertyListDictionary;
    // The manifest gives the host a single image, "StarOutlined", sized 24 by 12. The sizes
    // checked below can only come from this manifest.
    PropertyListDictionary size{{"width", 24.0}, {"height", 12.0}};
    PropertyListDictionary manifest{{"StarOutlined", size}};
    const auto host = foundation::Bundle::make(
        PropertyListDictionary{{"CFBundleIdentifier", std::string("com.example.host")},
                               {std::string(uikit::UIImage::imageManifestKey), manifest}});

    // No framework bundle is passed, so the image must come from the host. Width 24 and height 12
    // prove it did.
    const auto star = loadImage(ImageAsset::starOutlined, nullptr, host);
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->size().width, 24.0);
    EXPECT_EQ(star->size().height, 12.0);
    // The main bundle lists no other image: there is nothing else to fall back to.
    EXPECT_EQ(loadImage(ImageAsset::warningIcon, nullptr, host), nullptr);
    // A framework bundle that exists is the only place looked in, even when it lacks the image.
    EXPECT_EQ(loadImage(ImageAsset::starOutlined,
                        foundation::Bundle::make(
                            PropertyListDictionary{{"CFBundleIdentifier", std::string("x.y")}}),
                        host),
              nullptr);
}
