#include "PrivateSide/Common/DateTexts/DateFormatters.hpp"

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/foundation/Locale.hpp"
#include "platform/foundation/TimeZone.hpp"

namespace tvm {

namespace {

constexpr const char* kUtcPattern = "yyyy-MM-dd'T'HH:mm:ssZZZZZ";
constexpr const char* kLocalPattern = "yyyy-MM-dd'T'HH:mm:ss";

// The local formatter sits behind an atomic pointer so that the test reset can swap it; readers only pay
// one acquire load once it exists.
std::atomic<const foundation::DateFormatter*> gLocalFormatter{nullptr};

struct LocalFormatterRegistry {
    std::mutex mutex;
    // Every formatter ever handed out, kept reachable: references callers hold must stay valid after a reset.
    std::vector<const foundation::DateFormatter*> created;
};

LocalFormatterRegistry& localRegistry() {
    static auto* registry = new LocalFormatterRegistry();
    return *registry;
}

}  // namespace

const foundation::DateFormatter& utcDateTimeFormatter() {
    static const auto* formatter = new foundation::DateFormatter(kUtcPattern, foundation::TimeZone::gmt(),
                                                                 foundation::Locale("en_US_POSIX"));
    return *formatter;
}

const foundation::DateFormatter& localDateTimeFormatter() {
    if (const auto* formatter = gLocalFormatter.load(std::memory_order_acquire)) return *formatter;
    auto& registry = localRegistry();
    std::lock_guard lock(registry.mutex);
    if (const auto* formatter = gLocalFormatter.load(std::memory_order_acquire)) return *formatter;
    registry.created.reserve(registry.created.size() + 1);
    const auto* formatter = new foundation::DateFormatter(kLocalPattern, foundation::TimeZone::current(),
                                                          foundation::Locale("en_US_POSIX"));
    registry.created.push_back(formatter);
    gLocalFormatter.store(formatter, std::memory_order_release);
    return *formatter;
}

void resetLocalDateTimeFormatterForTesting() {
    std::lock_guard lock(localRegistry().mutex);
    gLocalFormatter.store(nullptr, std::memory_order_release);
}

}  // namespace tvm
