/*
 * Tests how ClientDetailsProvider reads the host's client type and React Native version texts from
 * a user defaults store. Each store comes from TemporaryDefaults, and the provider reads the
 * store's entries at the moment it is asked, so later writes and removals show up at once. The
 * client type falls back to TvmSdkIOS unless the stored text is exactly the React Native case
 * name.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Common/Properties/ClientDetailsProvider.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "support/PropertiesTestSupport.hpp"

using namespace tvm;
using foundation::PropertyListValue;

namespace {

TEST(ClientDetailsProviderClientType, OnlyTheExactReactNativeTextMakesAReactNativeHost) {
    struct Case {
        const char* label;
        std::optional<PropertyListValue> stored;
        ClientType expected;
    };
    // Every case except the exact text gives TvmSdkIOS: no entry, other letter case, a trailing
    // blank, an unknown name, an empty text, and a number instead of text.
    const std::vector<Case> cases{
        {"no entry", std::nullopt, ClientType::TvmSdkIOS},
        {"react native", PropertyListValue("TvmSdkIOSReactNative"), ClientType::TvmSdkIOSReactNative},
        {"native", PropertyListValue("TvmSdkIOS"), ClientType::TvmSdkIOS},
        {"wrong case", PropertyListValue("tvmsdkiosreactnative"), ClientType::TvmSdkIOS},
        {"trailing blank", PropertyListValue("TvmSdkIOSReactNative "), ClientType::TvmSdkIOS},
        {"unknown wrapper", PropertyListValue("TvmSdkFlutter"), ClientType::TvmSdkIOS},
        {"empty", PropertyListValue(""), ClientType::TvmSdkIOS},
        {"not text", PropertyListValue(1), ClientType::TvmSdkIOS},
    };
    for (const auto& c : cases) {
        // A fresh store for each case, so an entry written by one case cannot leak into the next.
        tvmtest::TemporaryDefaults temporary;
        if (c.stored) temporary.defaults()->set(*c.stored, "TovenmarkClientType");
        const ClientDetailsProvider provider(temporary.defaults());
        EXPECT_EQ(provider.clientType(), c.expected) << c.label;
    }
}

TEST(ClientDetailsProviderVersions, AnswerTheHostsTextsAndSeeLaterChanges) {
    tvmtest::TemporaryDefaults temporary;
    const auto& defaults = temporary.defaults();
    // The provider shares the same defaults pointer as the test, so the writes below reach it
    // without building a new provider.
    const ClientDetailsProvider provider(defaults);

    EXPECT_EQ(provider.reactNativeVersion(), std::nullopt);
    EXPECT_EQ(provider.reactNativeSdkVersion(), std::nullopt);

    defaults->set("0.73.4", "TovenmarkClientRNVersion");
    defaults->set("2.3.1", "TovenmarkClientRNSdkVersion");
    EXPECT_EQ(provider.reactNativeVersion(), "0.73.4");
    EXPECT_EQ(provider.reactNativeSdkVersion(), "2.3.1");

    // Nothing is cached: a wrapper that changes or removes its details later is seen at once.
    defaults->set("2.4.0", "TovenmarkClientRNSdkVersion");
    defaults->removeObject("TovenmarkClientRNVersion");
    // The client type is also read afresh: with this write, the provider that started with no
    // entry now answers React Native.
    defaults->set("TvmSdkIOSReactNative", "TovenmarkClientType");
    EXPECT_EQ(provider.reactNativeSdkVersion(), "2.4.0");
    EXPECT_EQ(provider.reactNativeVersion(), std::nullopt);
    EXPECT_EQ(provider.clientType(), ClientType::TvmSdkIOSReactNative);

    // A value that is not text is no version; an empty text is passed on as it is.
    defaults->set(7, "TovenmarkClientRNVersion");
    defaults->set("", "TovenmarkClientRNSdkVersion");
    EXPECT_EQ(provider.reactNativeVersion(), std::nullopt);
    EXPECT_EQ(provider.reactNativeSdkVersion(), "");
}

}  // namespace
