/*
 * Table test that decodes raw replies with JSONCodec into ApiBTSDefinitionResponse and then maps
 * the options with mapBTSOptions. Each case expects one of three outcomes: decoding fails with
 * decodingError; decoding works but mapping refuses the address with a String-to-URL casting
 * failure; or both work and give survey id SV_9, the expected absoluteString and a close mode. The
 * cases show that the address is trimmed, that the scheme is matched in any case but must be
 * https, and that only the exact text "auto_close" selects autoClose while other text falls back
 * to manual. A close mode that is not text fails decoding, and a successful case must leave the
 * log empty.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Actions/BTSDefinition.hpp"
#include "PrivateSide/Common/Network/JSONCodec.hpp"
#include "support/RecordingLog.hpp"

using namespace tvm;

namespace {

struct Expected {
    std::string url;
    // Manual unless a case names autoClose, which matches how absent, null and unknown modes map.
    BTSCompletionCloseMode mode = BTSCompletionCloseMode::manual;
};

struct Case {
    const char* name;
    std::string reply;
    // What the reply gives: no decoding at all, a refused address, or these options.
    enum { decodes, undecodable, refused } outcome = decodes;
    Expected expected{};
};

// `extra` goes in before "options", so it has to end with its own comma; reply(options(R"("u")"))
// gives
// {"bigTovenmarkSurveyDefinition":{"bigTovenmarkSurveyId":"BTS_1","options":{"surveyId":"SV_9","surveyUrl":"u"}}}.
std::string reply(const std::string& options, const std::string& extra = "") {
    return R"({"bigTovenmarkSurveyDefinition":{"bigTovenmarkSurveyId":"BTS_1",)" + extra + R"("options":)" +
           options + "}}";
}

// `url` and `mode` are raw JSON, quotes included, so a case can pass null or a number; an empty
// mode leaves the member out.
std::string options(const std::string& url, const std::string& mode = "") {
    return R"({"surveyId":"SV_9","surveyUrl":)" + url +
           (mode.empty() ? "" : R"(,"completionCloseMode":)" + mode) + "}";
}

}  // namespace

TEST(BTSDefinition, RepliesDecodeAndMapIntoCheckedOptions) {
    const std::string page = "https://survey.example.test/jfe/form/SV_9?Q_CHL=app#top";
    const std::vector<Case> cases{
        {"trimmed address", reply(options(R"("  )" + page + R"( \n")")), Case::decodes, {page}},
        {"HTTPS in capitals",
         reply(options(R"("HTTPS://survey.example.test/s")")),
         Case::decodes,
         {"HTTPS://survey.example.test/s"}},
        {"plain http", reply(options(R"("http://survey.example.test/s")")), Case::refused},
        {"no scheme", reply(options(R"("survey.example.test/s")")), Case::refused},
        {"empty host", reply(options(R"("https:///s")")), Case::refused},
        {"blank address", reply(options(R"(" \t\n")")), Case::refused},
        {"unparsable address", reply(options(R"("https://survey example/s")")), Case::refused},
        {"close mode absent", reply(options('"' + page + '"')), Case::decodes, {page}},
        {"close mode null", reply(options('"' + page + '"', "null")), Case::decodes, {page}},
        {"manual", reply(options('"' + page + '"', R"("manual")")), Case::decodes, {page}},
        {"auto_close",
         reply(options('"' + page + '"', R"("auto_close")")),
         Case::decodes,
         {page, BTSCompletionCloseMode::autoClose}},
        {"Auto_close", reply(options('"' + page + '"', R"("Auto_close")")), Case::decodes, {page}},
        {"unknown close mode", reply(options('"' + page + '"', R"("sometimes")")), Case::decodes, {page}},
        {"unused members",
         reply(options('"' + page + '"'), R"("bigTovenmarkSurveyRevision":4,"title":"T",)"),
         Case::decodes,
         {page}},
        {"revision as text", reply(options('"' + page + '"'), R"("bigTovenmarkSurveyRevision":"4",)"),
         Case::undecodable},
        {"close mode not a text", reply(options('"' + page + '"', "1")), Case::undecodable},
        {"no options", R"({"bigTovenmarkSurveyDefinition":{"bigTovenmarkSurveyId":"BTS_1"}})",
         Case::undecodable},
        {"no survey id", reply(R"({"surveyUrl":")" + page + R"("})"), Case::undecodable},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto log = std::make_shared<tvmtest::RecordingLog>();
        const JSONCodec codec(log);
        const auto decoded = codec.decodeResponse<ApiBTSDefinitionResponse>(
            std::span(reinterpret_cast<const std::uint8_t*>(c.reply.data()), c.reply.size()));
        if (c.outcome == Case::undecodable) {
            ASSERT_FALSE(decoded);
            EXPECT_EQ(decoded.error(), ApiError::decodingError());
            continue;
        }
        ASSERT_TRUE(decoded) << c.reply;
        EXPECT_EQ(decoded->bigTovenmarkSurveyDefinition.bigTovenmarkSurveyId, "BTS_1");

        const auto mapped = mapBTSOptions(decoded->bigTovenmarkSurveyDefinition.options);
        if (c.outcome == Case::refused) {
            ASSERT_FALSE(mapped);
            // The error's value and its text are both pinned, so a change to either shows here.
            EXPECT_EQ(mapped.error(), MappingError::castingFailure("String", "URL"));
            EXPECT_EQ(mapped.error().description(), "Cannot cast from String to URL type.");
            continue;
        }
        ASSERT_TRUE(mapped) << c.reply;
        EXPECT_EQ(mapped->surveyId, "SV_9");
        EXPECT_EQ(mapped->surveyURL.absoluteString(), c.expected.url);
        EXPECT_EQ(mapped->completionCloseMode, c.expected.mode);
        EXPECT_TRUE(log->lines().empty());
    }
}

TEST(BTSDefinition, AnEmptySurveyIdIsKept) {
    // The survey id is passed through unchecked; only the address is validated.
    const auto mapped =
        mapBTSOptions({.surveyId = "", .surveyUrl = "https://s.example.test", .completionCloseMode = {}});
    ASSERT_TRUE(mapped);
    EXPECT_EQ(mapped->surveyId, "");
}
