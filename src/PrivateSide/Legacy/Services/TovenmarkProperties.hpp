#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "PrivateSide/Common/Time/Clock.hpp"
#include "PrivateSide/Legacy/Services/ResponsePostingSeams.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/objc/Object.hpp"

namespace tvm {

/// The error of the legacy properties store.
struct TovenmarkPropertiesErrors {
    enum class Case { TovenmarkInternalInvalidArgument };
    Case kind = Case::TovenmarkInternalInvalidArgument;
    std::string message{};

    bool operator==(const TovenmarkPropertiesErrors&) const = default;
};

/// The small key-value store of the older interface: strings, numbers (stored as reals) and time stamps
/// (seconds since 1970, as reals) in the host's standard user defaults, every key beginning with
/// "Tovenmark_". It reads one string back. Its records are independent of the framework's persisted
/// storage. Holds no state of its own beyond the four constant key parts; safe from any thread, as the
/// user defaults are.
///
/// The store's writes are not flushed on the caller's thread: the user defaults write behind, off the
/// calling thread, and flush at exit, so a host call on the main thread never waits for the disk.
class TovenmarkProperties final : public objc::Object, public SurveyTakenStamping {
public:
    static constexpr std::string_view className = "TovenmarkExperience.TovenmarkProperties";

    /// Answers the user defaults to write to, fetched again for every write.
    using DefaultsProvider = std::function<std::shared_ptr<foundation::UserDefaults>()>;

    /// `clock` dates the stamps.
    explicit TovenmarkProperties(DefaultsProvider defaults, WallClock clock);

    /// The store the framework uses, on the environment's user defaults, created on first use and never
    /// destroyed.
    static std::shared_ptr<TovenmarkProperties> shared();

    /// The runtime class with its selectors "init", "setStringWithString:for:", "setNumberWithNumber:for:",
    /// "setDateTimeFor:" and "setLastDisplayTimeForInterceptFor:". Arguments of another kind are ignored.
    static const objc::Class& classObject();

    // The key parts, in order.
    const std::string Tovenmark_ = "Tovenmark_";
    const std::string LAST_DISPLAY_TIME = "LAST_DISPLAY_TIME";
    const std::string TOVENMARK_SURVEY_TAKEN = "TST_";
    const std::string NUM_APP_REVIEWS_REQUESTED = "NUM_APP_REVIEWS_REQUESTED";

    /// Writes `value` under "Tovenmark_" + `key`.
    void setString(const std::string& value, const std::string& key);
    /// Writes `value` as a real under "Tovenmark_" + `key`.
    void setNumber(double value, const std::string& key);
    /// Writes now under "Tovenmark_" + `key`.
    void setDateTime(const std::string& key);
    /// Writes now under "Tovenmark_LAST_DISPLAY_TIME_" + `interceptId`.
    void setLastDisplayTimeForIntercept(const std::string& interceptId);

    /// The text under "Tovenmark_" + `key`: a string as stored, a number as its decimal text, none for
    /// nothing or another kind of value.
    std::optional<std::string> getString(const std::string& key) const;
    /// Writes now under "Tovenmark_TST_" + `surveyId`.
    void setSurveyTaken(const std::string& surveyId) override;
    /// Writes now under "Tovenmark_" + intercept + "_" + creative + "_" + action when all three are
    /// given; otherwise writes nothing and fails with the three as text (an absent one empty).
    std::expected<void, TovenmarkPropertiesErrors> setButtonActionTime(
        const std::optional<std::string>& interceptId, const std::optional<std::string>& creativeId,
        const std::optional<std::string>& buttonAction);

    /// The user defaults the store writes to now (the pop-over keeps its review counter there).
    std::shared_ptr<foundation::UserDefaults> defaults() const;

private:
    void write(foundation::PropertyListValue value, const std::string& key);
    double now() const;

    DefaultsProvider defaults_;
    WallClock clock_;
};

}  // namespace tvm
