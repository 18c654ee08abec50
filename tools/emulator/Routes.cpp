/*
 * Matches request paths against segment patterns whose "{name}" segments capture one segment each,
 * and lists the fixed fixture routes. It fills two kinds of template: "{{name}}" in reply bodies
 * (plus "{{baseUrl}}") and "{name}" in fixture file names. Only parameter values made solely of
 * letters, digits and ".", "_", "~", "-" are substituted; any other placeholder stays as written.
 * surveyPage pairs the survey page pattern with a generated HTML page.
 */
#include "tools/emulator/Routes.hpp"

#include <algorithm>
#include <array>

namespace emulator {
namespace {

// Splitting keeps empty segments. "/a/b" gives "", "a", "b", and "/x/" gives "", "x", "". A
// trailing slash therefore changes the segment count, so "/x/" and "/x" never match each other.
std::vector<std::string_view> splitSegments(std::string_view path) {
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    while (true) {
        const auto slash = path.find('/', start);
        segments.push_back(path.substr(start, slash == std::string_view::npos ? path.npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return segments;
}

// "{}" has size 2 and is treated as a literal segment, not an unnamed parameter.
bool isParameter(std::string_view segment) {
    return segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
}

// An empty value passes, since all_of over no characters is true.
bool isSafeValue(std::string_view value) {
    return std::ranges::all_of(value, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '_' || c == '~' || c == '-';
    });
}

constexpr std::array kFixtureRoutes{
    FixtureRoute{"GET", "/mobile-sdk/v1/sdkconfig", "sdkconfig.json"},
    FixtureRoute{"GET", "/mobile-sdk/v1/project/{projectId}/intercepts/{interceptId}",
                 "intercepts/{interceptId}.json"},
    FixtureRoute{"GET", "/mobile-sdk/v1/projects/{projectId}/nativeappfeedback/{actionId}",
                 "actions/nativeappfeedback/{actionId}.json"},
    FixtureRoute{"GET", "/mobile-sdk/v1/projects/{projectId}/nativeappfeedback2/{actionId}",
                 "actions/nativeappfeedback2/{actionId}.json"},
    FixtureRoute{"GET", "/mobile-sdk/v1/projects/{projectId}/bigtovenmarksurvey/{actionId}",
                 "actions/bigtovenmarksurvey/{actionId}.json"},
    FixtureRoute{"POST", "/brevola-survey-taking-service/v1/sessions", "survey-sessions.json"},
    FixtureRoute{"POST", "/brevola-survey-taking-service/v1/sessions/{sessionId}/responses",
                 "survey-responses.json"},
    FixtureRoute{"POST", "/brevola-reporting-service/report", "report.json"},
    FixtureRoute{"POST", "/unauthenticated-headless-api/v1/forms/{surveyId}/sessions/",
                 "headless-sessions.json"},
    FixtureRoute{"POST", "/unauthenticated-headless-api/v1/forms/{surveyId}/sessions/{sessionId}",
                 "headless-session-update.json"},
    FixtureRoute{"POST", "/VistrelEngine/Ajax.php", "remote-log.json"},
    FixtureRoute{"POST", "/KL/PostResponse/", "post-response.json"},
};

// Copies the text, replacing each open…close placeholder whose name has a value. For example, "a
// {{x}} b" with x = "1" gives "a 1 b". When several params share the name, the last safe one wins,
// and a safe param named "baseUrl" overrides the base URL. An unterminated opener stops the scan,
// and the rest is copied unchanged.
std::string replaceNamed(std::string_view text, std::string_view open, std::string_view close,
                         const PathParams& params, std::string_view baseUrl, bool withBaseUrl) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto begin = text.find(open, pos);
        if (begin == std::string_view::npos) break;
        const auto end = text.find(close, begin + open.size());
        if (end == std::string_view::npos) break;
        const auto name = text.substr(begin + open.size(), end - begin - open.size());
        std::optional<std::string_view> value;
        if (withBaseUrl && name == "baseUrl") value = baseUrl;
        for (const auto& [key, v] : params) {
            if (key == name && isSafeValue(v)) value = v;
        }
        out.append(text.substr(pos, begin - pos));
        if (value) {
            out.append(*value);
        } else {
            // An unknown name or an unsafe value leaves the whole placeholder, braces included, in
            // the output.
            out.append(text.substr(begin, end + close.size() - begin));
        }
        pos = end + close.size();
    }
    out.append(text.substr(pos));
    return out;
}

}  // namespace

// Returns the captured parameters in pattern order. A pattern with no parameters yields an empty
// list on a match, which is distinct from nullopt for no match.
std::optional<PathParams> matchPath(std::string_view pattern, std::string_view path) {
    const auto want = splitSegments(pattern);
    const auto have = splitSegments(path);
    if (want.size() != have.size()) return std::nullopt;
    PathParams params;
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (isParameter(want[i])) {
            // A parameter never matches an empty segment, so "/a//b" does not fill "/a/{id}/b".
            if (have[i].empty()) return std::nullopt;
            params.emplace_back(std::string(want[i].substr(1, want[i].size() - 2)), std::string(have[i]));
        } else if (want[i] != have[i]) {
            return std::nullopt;
        }
    }
    return params;
}

bool methodMatches(std::string_view pattern, std::string_view method) {
    return pattern == "*" || pattern == method;
}

bool hasParameters(std::string_view pattern) {
    return std::ranges::any_of(splitSegments(pattern), isParameter);
}

// Cuts at the first '?' or '#': "/a?b#c" gives "/a".
std::string_view pathOf(std::string_view target) {
    return target.substr(0, target.find_first_of("?#"));
}

std::span<const FixtureRoute> fixtureRoutes() {
    return kFixtureRoutes;
}

std::string expandTemplate(std::string_view text, const PathParams& params, std::string_view baseUrl) {
    return replaceNamed(text, "{{", "}}", params, baseUrl, true);
}

// "intercepts/{interceptId}.json" with interceptId = "i1" gives "intercepts/i1.json".
std::string fixtureName(std::string_view fixture, const PathParams& params) {
    return replaceNamed(fixture, "{", "}", params, {}, false);
}

}  // namespace emulator

namespace emulator {

std::optional<std::string> surveyPage(std::string_view method, std::string_view path) {
    if (method != "GET" && method != "POST") return std::nullopt;
    const auto params = matchPath(kSurveyPagePattern, path);
    // A match without any captured parameter cannot supply a survey id, so it is rejected.
    if (!params || params->empty()) return std::nullopt;
    const std::string& surveyId = params->front().second;
    const bool safe = std::ranges::all_of(surveyId, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '_' || c == '~' || c == '-';
    });
    // The id is pasted into the HTML unescaped, and this check keeps characters such as '<', '"'
    // and '&' out of the markup.
    if (!safe) return std::nullopt;
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title>Survey " + surveyId +
           "</title></head>\n<body>\n<div id=\"t\"></div>\n<form id=\"survey\" method=\"post\">\n"
           "<p>How was your visit?</p>\n<button type=\"submit\" name=\"answer\" "
           "value=\"good\">Good</button>\n"
           "</form>\n<script>document.getElementById('survey').addEventListener('submit', function() {\n"
           "  window.postMessage('TovenmarkEOS', window.location.origin);\n});</script>\n"
           "<p data-survey-id=\"" +
           surveyId + "\">Survey " + surveyId + "</p>\n</body>\n</html>\n";
}

}  // namespace emulator
