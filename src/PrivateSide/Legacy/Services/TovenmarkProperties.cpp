/*
 * Stores the older interface's strings, numbers and time stamps in the host's user defaults,
 * prefixing every key with "Tovenmark_". The user defaults are fetched from the provider on each
 * access, and a null answer turns writes into no-ops and reads into none. Time stamps come from
 * the injected clock as seconds since 1970. `classObject` registers a runtime class whose
 * selectors unpack their arguments and forward to the matching C++ setter. `getString` is the one
 * read: it returns a string as stored and a number as its text.
 */
#include "PrivateSide/Legacy/Services/TovenmarkProperties.hpp"

#include "PrivateSide/Common/Required.hpp"
#include "PrivateSide/Core/Composition/Environment.hpp"

#include <array>
#include <charconv>
#include <utility>

#include "PrivateSide/Legacy/Services/LegacyRuntimeSupport.hpp"

namespace tvm {

namespace {

/// A number as the platform's string lookup gives it: integers in decimal, reals in their shortest
/// round-trip form ("42" for 42.0, "0.1"), booleans as "1" or "0".
std::optional<std::string> textOfNumber(const foundation::PropertyListValue& value) {
    using Kind = foundation::PropertyListValue::Kind;
    // 64 characters are enough for any integer or shortest round-trip real, so a conversion
    // failure only yields none rather than cut text.
    std::array<char, 64> buffer{};
    switch (value.kind()) {
        case Kind::integer: {
            const auto [end, error] =
                std::to_chars(buffer.data(), buffer.data() + buffer.size(), *value.integer());
            if (error != std::errc()) return std::nullopt;
            return std::string(buffer.data(), end);
        }
        case Kind::real: {
            const auto [end, error] =
                std::to_chars(buffer.data(), buffer.data() + buffer.size(), *value.real());
            if (error != std::errc()) return std::nullopt;
            return std::string(buffer.data(), end);
        }
        // Booleans read back as "1" or "0", so a stored true makes `getString` return "1", not
        // "true".
        case Kind::boolean:
            return std::string(*value.boolean() ? "1" : "0");
        default:
            return std::nullopt;
    }
}

// The selector lambdas receive a plain runtime object. When it is not this store, the cast gives
// nullptr and the selector does nothing.
TovenmarkProperties* propertiesReceiver(objc::Object& self) {
    return dynamic_cast<TovenmarkProperties*>(&self);
}

}  // namespace

// Both collaborators are checked at construction: an empty defaults provider fails through
// `requiredCallable`, and an empty clock is reported through `missingCollaborator`.
TovenmarkProperties::TovenmarkProperties(DefaultsProvider defaults, WallClock clock)
    : objc::Object(classObject()),
      defaults_(requiredCallable(std::move(defaults), "the legacy properties need user defaults")),
      clock_(std::move(clock)) {
    if (!clock_) missingCollaborator("the legacy properties need a clock");
}

const objc::Class& TovenmarkProperties::classObject() {
    using namespace legacyruntime;
    // The class and its selectors are registered once, on the first call. Later calls return the
    // same class object.
    static const objc::Class& cls = []() -> const objc::Class& {
        auto& created = legacyruntime::classNamed(className);
        // Each "init" builds a new store, not the shared one, wired to the production
        // environment's user defaults and clock.
        created.addClassMethod("init", [](const objc::Class&, const objc::Arguments&) -> std::any {
            // The object runtime calls this with no way to hand in the defaults: the environment's.
            return objectAnswer(std::make_shared<TovenmarkProperties>(productionEnvironment().userDefaults,
                                                                      productionEnvironment().clock));
        });
        created.addInstanceMethod(
            "setStringWithString:for:", [](objc::Object& self, const objc::Arguments& arguments) -> std::any {
                const auto value = stringArgument(arguments, 0);
                const auto key = stringArgument(arguments, 1);
                // When the receiver is not this store, or either argument comes back empty,
                // nothing is written, and the selector still answers with an empty value.
                if (auto* store = propertiesReceiver(self); store && value && key)
                    store->setString(*value, *key);
                return {};
            });
        created.addInstanceMethod(
            "setNumberWithNumber:for:", [](objc::Object& self, const objc::Arguments& arguments) -> std::any {
                const auto value = numberArgument(arguments, 0);
                const auto key = stringArgument(arguments, 1);
                // The number argument is stored as a real, so an integer 3 from the host reads
                // back through `getString` as "3".
                if (auto* store = propertiesReceiver(self); store && value && key)
                    store->setNumber(*value, *key);
                return {};
            });
        created.addInstanceMethod(
            "setDateTimeFor:", [](objc::Object& self, const objc::Arguments& arguments) -> std::any {
                const auto key = stringArgument(arguments, 0);
                if (auto* store = propertiesReceiver(self); store && key) store->setDateTime(*key);
                return {};
            });
        created.addInstanceMethod("setLastDisplayTimeForInterceptFor:",
                                  [](objc::Object& self, const objc::Arguments& arguments) -> std::any {
                                      const auto interceptId = stringArgument(arguments, 0);
                                      if (auto* store = propertiesReceiver(self); store && interceptId)
                                          store->setLastDisplayTimeForIntercept(*interceptId);
                                      return {};
                                  });
        return created;
    }();
    return cls;
}

// The key is always prefixed: key "name" is written under "Tovenmark_name".
void TovenmarkProperties::setString(const std::string& value, const std::string& key) {
    write(value, Tovenmark_ + key);
}

void TovenmarkProperties::setNumber(double value, const std::string& key) {
    write(value, Tovenmark_ + key);
}

void TovenmarkProperties::setDateTime(const std::string& key) {
    // The stamp is the clock's current time in seconds since 1970, as a real with its fraction
    // kept.
    const double stamp = now();
    write(stamp, Tovenmark_ + key);
}

void TovenmarkProperties::setLastDisplayTimeForIntercept(const std::string& interceptId) {
    const double stamp = now();
    // For intercept "SI1" the key is "Tovenmark_LAST_DISPLAY_TIME_SI1".
    write(stamp, Tovenmark_ + LAST_DISPLAY_TIME + "_" + interceptId);
}

std::optional<std::string> TovenmarkProperties::getString(const std::string& key) const {
    const auto defaults = defaults_();
    // Missing user defaults read as none, the same as a missing key.
    if (!defaults) return std::nullopt;
    const auto value = defaults->object(Tovenmark_ + key);
    if (!value) return std::nullopt;
    // A string is returned before any number conversion, so stored text such as "42" comes back
    // unchanged.
    if (const std::string* text = value->string()) return *text;
    return textOfNumber(*value);
}

void TovenmarkProperties::setSurveyTaken(const std::string& surveyId) {
    const double stamp = now();
    // No separator follows the survey-taken part: survey "SV9" is stamped under
    // "Tovenmark_TST_SV9".
    write(stamp, Tovenmark_ + TOVENMARK_SURVEY_TAKEN + surveyId);
}

std::expected<void, TovenmarkPropertiesErrors> TovenmarkProperties::setButtonActionTime(
    const std::optional<std::string>& interceptId, const std::optional<std::string>& creativeId,
    const std::optional<std::string>& buttonAction) {
    // Any single absent id stops the write. With creative missing, the message reads "intercept:
    // A, creative: , buttonAction: close".
    if (!interceptId || !creativeId || !buttonAction) {
        return std::unexpected(TovenmarkPropertiesErrors{
            .kind = TovenmarkPropertiesErrors::Case::TovenmarkInternalInvalidArgument,
            .message = "intercept: " + interceptId.value_or("") + ", creative: " + creativeId.value_or("") +
                       ", buttonAction: " + buttonAction.value_or(""),
        });
    }
    const double stamp = now();
    // With intercept "A", creative "B" and action "close" the key is "Tovenmark_A_B_close".
    write(stamp, Tovenmark_ + *interceptId + "_" + *creativeId + "_" + *buttonAction);
    return {};
}

std::shared_ptr<foundation::UserDefaults> TovenmarkProperties::defaults() const {
    return defaults_();
}

void TovenmarkProperties::write(foundation::PropertyListValue value, const std::string& key) {
    // A null user-defaults answer drops the write without reporting anything.
    if (const auto defaults = defaults_()) defaults->set(std::move(value), key);
}

double TovenmarkProperties::now() const {
    return clock_().timeIntervalSince1970();
}

}  // namespace tvm
