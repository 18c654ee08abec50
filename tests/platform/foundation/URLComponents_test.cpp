/*
 * Tests URL, which accepts only text that keeps the RFC 3986 rules, and URLComponents, which holds
 * the parts separately, encodes them in its setters and writes them back as one string. The same
 * bad texts are given to both parsers, query items are checked for encoding and decoding, make()
 * is checked as the builder of request addresses, and the last test checks that parse, string()
 * and conversion from a URL agree.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLComponents.hpp"

using foundation::URL;
using foundation::URLComponents;
using foundation::URLErrorCode;
using foundation::URLQueryItem;

// Each text breaks one rule: a space, a character outside the allowed set, raw non-ASCII bytes, a
// bad percent escape, an unclosed or misplaced bracket, a port that is too large or not a number,
// or a second @ or colon in the authority.
TEST(URL, RefusesWhatRfc3986Forbids) {
    const std::vector<std::string> refused = {
        "",
        "http://exa mple.com/",
        "http://example.com/a b",
        "http://example.com/\"",
        "http://example.com/<",
        "http://example.com/>",
        "http://example.com/a\\b",
        "http://example.com/^",
        "http://example.com/`",
        "http://example.com/{",
        "http://example.com/|",
        "http://example.com/}",
        "http://example.com/\x01",
        "http://example.com/\t",
        "http://example.com/\x7f",
        "http://example.com/caf\xc3\xa9",
        "http://exampl\xc3\xa9.com/",
        "http://example.com/%zz",
        "http://example.com/%4",
        "http://example.com/?q=%",
        "http://[::1/x",
        "http://host:99999/",
        "http://host:65536/",
        "http://host:12ab/",
        "http://a@b@c/",
        "http://a:b:c/",
        "http://[::1]x/",
    };
    for (const auto& text : refused) {
        EXPECT_FALSE(URL::make(text).has_value()) << text;
        // Empty components are valid components (of no URL), so "" parses there.
        if (!text.empty()) {
            EXPECT_FALSE(URLComponents::parse(text).has_value()) << text;
        }
    }
}

// Reading a part decodes it, so path() turns %20 into a space. query() stays encoded, so %3D is
// still told apart from the = separator.
TEST(URL, AcceptsValidAddressesAndReadsTheirParts) {
    auto url = URL::make("https://user@api.example.com:8443/v1/a%20b?key=s%3Dcret&x#frag");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->host(), "api.example.com");
    EXPECT_EQ(url->port(), 8443);
    EXPECT_EQ(url->path(), "/v1/a b");
    EXPECT_EQ(url->query(), "key=s%3Dcret&x");
    EXPECT_EQ(url->fragment(), "frag");
    EXPECT_EQ(url->stringWithoutQuery(), "https://user@api.example.com:8443/v1/a%20b");

    // A relative reference, a bracketed IPv6 host with a port, the highest port and a scheme with
    // no authority are all accepted.
    for (const char* text :
         {"/relative/path", "http://[::1]:8080/", "http://host:65535", "mailto:a@b.example"}) {
        EXPECT_TRUE(URL::make(text).has_value()) << text;
    }
    auto literal = URL::make("http://[::1]:8080/x");
    ASSERT_TRUE(literal);
    // The host of an IP literal keeps its brackets.
    EXPECT_EQ(literal->host(), "[::1]");
    // A relative reference has no host at all, which is different from an empty host.
    EXPECT_FALSE(URL::make("/relative")->host().has_value());
    // stringWithoutQuery drops the fragment as well, even when there is no query.
    EXPECT_EQ(URL::make("https://h.example/#only")->stringWithoutQuery(), "https://h.example/");
}

// Names and values are UTF-8 and percent-encoded. Unreserved characters and / ? : @ ! $ ' ( ) * ,
// ; are kept, while &, =, + and # are escaped so that an item cannot split or end the query. For
// example, x&y=z+1#f becomes x%26y%3Dz%2B1%23f.
TEST(URLComponents, QueryItemsAreEncodedByTheDocumentedRule) {
    struct Case {
        URLQueryItem item;
        std::string encoded;
    };
    const std::vector<Case> cases = {
        {{"q", "a b"}, "q=a%20b"},
        {{"k", "x&y=z+1#f"}, "k=x%26y%3Dz%2B1%23f"},
        {{"a&b=c", "v"}, "a%26b%3Dc=v"},
        {{"safe", "/?:@!$'()*,;-._~AZaz09"}, "safe=/?:@!$'()*,;-._~AZaz09"},
        {{"\xc3\xa9", "\xc3\xbc"}, "%C3%A9=%C3%BC"},
        {{"pct", "100%"}, "pct=100%25"},
        {{"br", "[x]\"<>\\^`{|}"}, "br=%5Bx%5D%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {{"ctl", "\n\x7f"}, "ctl=%0A%7F"},
        {{"flag", std::nullopt}, "flag"},
        {{"empty", ""}, "empty="},
    };
    for (const auto& c : cases) {
        URLComponents components;
        // With a single item the encoded query is exactly that item. A nullopt value leaves only
        // the bare name, and an empty value keeps the =.
        components.setQueryItems(std::vector<URLQueryItem>{c.item});
        EXPECT_EQ(components.percentEncodedQuery(), c.encoded) << c.item.name;
        // Reading the query back gives the items that were set.
        EXPECT_EQ(components.queryItems(), std::vector<URLQueryItem>{c.item}) << c.encoded;
    }
}

// Items come out in the order written, duplicates included. Only percent escapes are decoded, so +
// stays a plus and is not read as a space. With no ? there are no items, while a ? with nothing
// after it gives an empty list.
TEST(URLComponents, ReadsQueryItemsInOrderWithoutTreatingPlusAsSpace) {
    auto components = URLComponents::parse("https://h.example/p?b=2&a&c=x%26y&d=1+1&e=&b=3");
    ASSERT_TRUE(components);
    const std::vector<URLQueryItem> expected = {{"b", "2"},   {"a", std::nullopt}, {"c", "x&y"},
                                                {"d", "1+1"}, {"e", ""},           {"b", "3"}};
    EXPECT_EQ(components->queryItems(), expected);

    EXPECT_EQ(URLComponents::parse("https://h.example/p")->queryItems(), std::nullopt);
    EXPECT_EQ(URLComponents::parse("https://h.example/p?")->queryItems(), std::vector<URLQueryItem>{});
}

// make() joins the base and the path as text, replaces any query the address already has, and
// reports badURL for any address that does not parse.
TEST(URLComponents, MakeBuildsEveryClientAddress) {
    // No items: no "?" at all.
    auto plain = URLComponents::make("https://core.example/mobile-sdk/v1/sdkconfig", {});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->absoluteString(), "https://core.example/mobile-sdk/v1/sdkconfig");

    // Base and path joined as text; items keep their order; an item without value is its bare name.
    auto built = URLComponents::make("https://core.example", "/v1/project/p1/intercepts/i1",
                                     {{"sdkKey", "k+1/2"}, {"debug", std::nullopt}, {"brand", "b&c"}});
    ASSERT_TRUE(built);
    // Only characters that would break the query are escaped: + and & in a value are escaped, but
    // / is not.
    EXPECT_EQ(built->absoluteString(),
              "https://core.example/v1/project/p1/intercepts/i1?sdkKey=k%2B1/2&debug&brand=b%26c");
    EXPECT_EQ(built->stringWithoutQuery(), "https://core.example/v1/project/p1/intercepts/i1");

    // Items replace a query the address already had.
    auto replaced = URLComponents::make("https://h.example/x?old=1", {{"n", "1"}});
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->absoluteString(), "https://h.example/x?n=1");

    // An empty base, a raw space, a port above 65535 and a lone % are each refused.
    for (const char* bad : {"", "https://h.example/a b", "https://h.example:70000/", "https://h.example/%"}) {
        auto result = URLComponents::make(bad, {{"a", "1"}});
        ASSERT_FALSE(result) << bad;
        EXPECT_EQ(result.error().code, URLErrorCode::badURL) << bad;
    }
}

// Setters that take decoded text encode it. Setters that take encoded text, a scheme or a port
// check the input and return false on failure; ports -1 and 65536 are refused.
TEST(URLComponents, SettersEncodeOrRefuseAndStringRefusesInconsistentParts) {
    URLComponents components;
    EXPECT_TRUE(components.setScheme("https"));
    EXPECT_FALSE(components.setScheme("1http"));
    EXPECT_FALSE(components.setScheme("ht tp"));
    components.setHost("h\xc3\xa9.example");
    EXPECT_EQ(components.percentEncodedHost(), "h%C3%A9.example");
    EXPECT_EQ(components.host(), "h\xc3\xa9.example");
    EXPECT_TRUE(components.setPort(8080));
    EXPECT_FALSE(components.setPort(65536));
    EXPECT_FALSE(components.setPort(-1));
    EXPECT_EQ(components.port(), 8080);
    // ?, # and % in a decoded path are escaped so they cannot start a query, a fragment or an
    // escape; / is kept.
    components.setPath("/a b/c?d#e%");
    EXPECT_EQ(components.percentEncodedPath(), "/a%20b/c%3Fd%23e%25");
    EXPECT_EQ(components.path(), "/a b/c?d#e%");
    // A cut-off escape such as %2 is refused, and so is a raw space in an encoded query.
    EXPECT_FALSE(components.setPercentEncodedPath("/bad%2"));
    EXPECT_FALSE(components.setPercentEncodedQuery("a b"));
    EXPECT_TRUE(components.setPercentEncodedQuery("a=1&b"));
    components.setFragment("top #1");
    // The host is written percent-encoded, and the space and # in the fragment become %20 and %23.
    EXPECT_EQ(components.string(), "https://h%C3%A9.example:8080/a%20b/c%3Fd%23e%25?a=1&b#top%20%231");

    // A rootless path after a host cannot be written.
    EXPECT_TRUE(components.setPercentEncodedPath("rootless"));
    // string() and url() give nothing when the parts cannot be written as one valid reference.
    EXPECT_EQ(components.string(), std::nullopt);
    EXPECT_EQ(components.url(), std::nullopt);

    URLComponents noAuthority;
    // Without a host, a path that starts with // would read back as an authority, so no string is
    // made.
    noAuthority.setPath("//looks-like-host");
    EXPECT_EQ(noAuthority.string(), std::nullopt);
    URLComponents colonFirst;
    // A first path segment that contains a colon would read back as a scheme, so this also gives
    // no string.
    colonFirst.setPath("a:b");
    EXPECT_EQ(colonFirst.string(), std::nullopt);

    URLComponents badLiteral;
    badLiteral.setScheme("http");
    // Brackets mark an IP literal, and their content here is not one, so no URL is made.
    badLiteral.setHost("[not-an-ip]");
    EXPECT_EQ(badLiteral.url(), std::nullopt);
}

// Parsing and then writing gives the same text byte for byte, escapes included. Components built
// from a URL equal the components parsed from its text.
TEST(URLComponents, ParseAndStringRoundTrip) {
    for (const char* text : {"https://u:p@h.example:1/a/%7Eb;c?x=1&y=%20#f", "/p?q", "mailto:x@y.example",
                             "http://[::1]:8080/", "file:///tmp/x"}) {
        auto components = URLComponents::parse(text);
        ASSERT_TRUE(components) << text;
        EXPECT_EQ(components->string(), text);
        auto url = URL::make(text);
        ASSERT_TRUE(url);
        EXPECT_EQ(URLComponents(*url), *components);
    }
}
