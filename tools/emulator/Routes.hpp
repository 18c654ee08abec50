#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace emulator {

/// Values of a pattern's "{name}" segments, in pattern order.
using PathParams = std::vector<std::pair<std::string, std::string>>;

/// Matches a path against a pattern whose segments are literals or "{name}" (one non-empty segment).
/// Segments are compared as sent (no percent-decoding), and a trailing "/" is a segment of its own.
std::optional<PathParams> matchPath(std::string_view pattern, std::string_view path);

/// "*" matches every method; otherwise the method must be equal, letter case included.
bool methodMatches(std::string_view pattern, std::string_view method);

/// The target without its query ("?...") and fragment.
std::string_view pathOf(std::string_view target);

/// A vendor route answered from a fixture file; the fixture name may use the route's "{name}"s.
struct FixtureRoute {
    std::string_view method;
    std::string_view pattern;
    std::string_view fixture;
};

std::span<const FixtureRoute> fixtureRoutes();

/// Replaces "{{baseUrl}}" and "{{name}}" for every path parameter. A parameter whose value holds
/// characters outside [A-Za-z0-9._~-] is left unexpanded, so a hostile id cannot break out of a JSON
/// string. Unknown placeholders stay as they are.
std::string expandTemplate(std::string_view text, const PathParams& params, std::string_view baseUrl);

/// The fixture name of a route with its parameters filled in ("intercepts/{interceptId}.json" ->
/// "intercepts/i1.json").
std::string fixtureName(std::string_view fixture, const PathParams& params);

}  // namespace emulator

namespace emulator {

/// The web survey's page, which the survey definitions' "surveyUrl" point at: GET or POST
/// "/web-survey/{surveyId}". Answered by the emulator itself (no fixture), unless a script matches first.
inline constexpr std::string_view kSurveyPagePattern = "/web-survey/{surveyId}";

/// The page for `method` and `path` when they name the survey page: a small HTML document naming the
/// survey, whose form posts back to the page and whose script tells the window when the survey ends.
/// None for another route or an id outside [A-Za-z0-9._~-].
std::optional<std::string> surveyPage(std::string_view method, std::string_view path);

}  // namespace emulator
