#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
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

/// Whether a pattern has a "{name}" segment (else it matches only the path equal to it).
bool hasParameters(std::string_view pattern);

/// Values keyed by method and path pattern; the latest entry whose method and pattern match a request
/// wins, and setting a method and pattern again replaces its entry. Patterns without parameters are found
/// by lookup, so thousands of scripted paths cost a request nothing; those with parameters (few) are
/// scanned.
template <class T>
class RouteTable {
public:
    void set(std::string method, std::string pattern, T value) {
        const auto order = next_++;
        if (!hasParameters(pattern)) {
            exact_.insert_or_assign(key(method, pattern), Entry{std::move(value), order});
            return;
        }
        std::erase_if(patterned_, [&](const auto& e) { return e.method == method && e.pattern == pattern; });
        patterned_.push_back({std::move(method), std::move(pattern), Entry{std::move(value), order}});
    }

    void clear() {
        exact_.clear();
        patterned_.clear();
    }

    /// The latest matching value, or null.
    const T* find(std::string_view method, std::string_view path) const {
        const Entry* best = nullptr;
        for (std::string_view m : {method, std::string_view("*")}) {
            const auto it = exact_.find(key(m, path));
            if (it != exact_.end() && (!best || it->second.order > best->order)) best = &it->second;
        }
        // Newest first: the first match is the latest of the patterned ones.
        for (auto it = patterned_.rbegin(); it != patterned_.rend(); ++it) {
            if (best && it->entry.order < best->order) break;
            if (methodMatches(it->method, method) && matchPath(it->pattern, path)) {
                best = &it->entry;
                break;
            }
        }
        return best ? &best->value : nullptr;
    }

private:
    struct Entry {
        T value;
        std::uint64_t order;
    };
    struct Patterned {
        std::string method;
        std::string pattern;
        Entry entry;
    };

    static std::string key(std::string_view method, std::string_view path) {
        std::string k;
        k.reserve(method.size() + 1 + path.size());
        k.append(method).append(1, ' ').append(path);
        return k;
    }

    std::unordered_map<std::string, Entry> exact_;
    std::vector<Patterned> patterned_;
    std::uint64_t next_ = 0;
};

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
