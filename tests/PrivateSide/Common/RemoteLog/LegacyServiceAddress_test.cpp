/*
 * Tests how legacy service hosts and addresses are built from a project id, a brand id and a
 * domain. The host has the form project-brand.domain: underscores are removed from the project id,
 * which is then lower-cased, while the brand id is kept as given. Any character that could change
 * the address is refused. legacyServiceAddress adds https and an optional path and keeps the
 * domain's port. legacyServiceAddressText joins the parts without checks, for log lines.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Common/Settings/LegacyServiceAddress.hpp"
#include "platform/foundation/URL.hpp"

using namespace tvm;

TEST(LegacyServiceAddress, FormsTheProjectHostFromCheckedIds) {
    struct Case {
        const char* project;
        const char* brand;
        const char* domain;
        std::optional<std::string> host;
    };
    const std::vector<Case> cases = {
        // Underscores go and only the project id is lower-cased.
        {"My_Project_1", "Br9", "vi.example.test", "myproject1-Br9.vi.example.test"},
        {"ZN_abc_DEF", "B_r-9", "vi.example.test", "znabcdef-B_r-9.vi.example.test"},
        {"p.1", "b.2", "example.test", "p.1-b.2.example.test"},
        {"p", "b", "localhost:8443", "p-b.localhost"},
        // Characters that could change the address are refused, in either id or the domain.
        {"p", "Br/9", "example.test", std::nullopt},
        {"p", "B@r", "example.test", std::nullopt},
        {"p", "Br#9", "example.test", std::nullopt},
        {"p", "Br:9", "example.test", std::nullopt},
        {"p", "Br?9", "example.test", std::nullopt},
        {"p", "Br 9", "example.test", std::nullopt},
        {"p", "Br%2F", "example.test", std::nullopt},
        {"p\n", "b", "example.test", std::nullopt},
        {"pr\xC3\xB6j", "b", "example.test", std::nullopt},
        {"p/x", "b", "example.test", std::nullopt},
        {"p", "b", "example.test/evil", std::nullopt},
        // Empty labels and empty ids.
        {".p", "b", "example.test", std::nullopt},
        {"p", "b.", "example.test", std::nullopt},
        {"p", "b..c", "example.test", std::nullopt},
        {"p", "b", ".example.test", std::nullopt},
        {"p", "b", "example.test.", std::nullopt},
        {"p", "b", "", std::nullopt},
        {"___", "b", "example.test", std::nullopt},
        {"p", "", "example.test", std::nullopt},
        // A port must be a number within range.
        {"p", "b", "localhost:", std::nullopt},
        {"p", "b", "localhost:65536", std::nullopt},
        {"p", "b", "localhost:80a", std::nullopt},
        {"p", "b", "localhost:1:2", std::nullopt},
        // Digits only: a sign is no port, though a number reader takes it.
        {"p", "b", "localhost:-443", std::nullopt},
        {"p", "b", "localhost:+443", std::nullopt},
        {"p", "b", "localhost:-0", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto label = std::string(c.project) + " / " + c.brand + " / " + c.domain;
        EXPECT_EQ(legacyServiceHost(c.project, c.brand, c.domain), c.host) << label;
        // Each case is also built into a full address, which must exist exactly when the host
        // does.
        const auto address = legacyServiceAddress(c.project, c.brand, c.domain, "/VistrelEngine/Ajax.php");
        ASSERT_EQ(address.has_value(), c.host.has_value()) << label;
        if (!address) continue;
        // Read back, the address names exactly that host and path, and nothing else.
        const auto url = foundation::URL::make(*address);
        ASSERT_TRUE(url) << *address;
        EXPECT_EQ(url->scheme(), std::optional<std::string>("https")) << label;
        EXPECT_EQ(url->host(), c.host) << label;
        EXPECT_EQ(url->path(), "/VistrelEngine/Ajax.php") << label;
        EXPECT_EQ(url->query(), std::nullopt) << label;
        EXPECT_EQ(url->fragment(), std::nullopt) << label;
    }
}

TEST(LegacyServiceAddress, KeepsTheDomainsPortAndJoinsPlainTextForLogLines) {
    EXPECT_EQ(legacyServiceAddress("My_Project_1", "Br9", "localhost:8443", "/VistrelEngine/Ajax.php"),
              std::optional<std::string>("https://myproject1-Br9.localhost:8443/VistrelEngine/Ajax.php"));
    EXPECT_EQ(legacyServiceAddress("My_Project_1", "Br9", "vi.example.test"),
              std::optional<std::string>("https://myproject1-Br9.vi.example.test"));
    // A path that does not start with a slash is refused.
    EXPECT_EQ(legacyServiceAddress("p", "b", "vi.example.test", "no-leading-slash"), std::nullopt);

    // The text form does not refuse characters: Br/9 is joined as it is, which is why it is only
    // for log lines.
    EXPECT_EQ(legacyServiceAddressText("My_Project_1", "Br/9", "vi.example.test", "/VistrelEngine/Ajax.php"),
              "https://myproject1-Br/9.vi.example.test/VistrelEngine/Ajax.php");
}
