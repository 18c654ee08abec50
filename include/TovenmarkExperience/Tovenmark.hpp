#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TovenmarkExperience/Export.hpp"
#include "TovenmarkExperience/LogLevel.hpp"
#include "TovenmarkExperience/TovenmarkConfiguration.hpp"
#include "TovenmarkExperience/TovenmarkScreen.hpp"
#include "platform/foundation/Date.hpp"

namespace uikit {
class UIWindow;
}

/// The SDK's whole programming interface. Every operation returns at once on the calling thread, never
/// blocks it and never throws: failures become log lines. Call `initialize` on the main thread (it
/// reads the application's windows); the others may be called from any thread.
class TVM_EXPORT Tovenmark {
public:
    Tovenmark() = delete;

    /// Starts the SDK on the application's key window. An empty key is refused; a second start is
    /// skipped.
    static void initialize(const std::string& sdkKey, const TovenmarkConfiguration& configuration) noexcept;
    /// Starts the SDK on `window`.
    static void initialize(const std::string& sdkKey, std::shared_ptr<uikit::UIWindow> window,
                           const TovenmarkConfiguration& configuration) noexcept;

    /// Custom properties, kept across restarts. An empty key, or one the SDK reserves, is refused.
    static void setStringProperty(const std::string& key, const std::string& value) noexcept;
    static void setNumberProperty(const std::string& key, double value) noexcept;
    static void setBoolProperty(const std::string& key, bool value) noexcept;
    static void setDateProperty(const std::string& key, foundation::Date value) noexcept;
    /// No value for an absent property and for one stored with another type.
    static std::optional<std::string> getStringProperty(const std::string& key) noexcept;
    static std::optional<double> getNumberProperty(const std::string& key) noexcept;
    static std::optional<bool> getBoolProperty(const std::string& key) noexcept;
    static std::optional<foundation::Date> getDateProperty(const std::string& key) noexcept;
    static void removeProperty(const std::string& key) noexcept;

    /// The language of the surveys, as a language code such as "fr", "pt-BR" or "zh-Hant". The trimmed
    /// text is read as a locale identifier and saved as the surveys' upper-case code, whether a survey
    /// knows that language or not ("xx" is saved as "XX"); only a text that names neither a language nor
    /// a Chinese script ("", "und", "123") is logged as "Invalid language code: " with the text as given,
    /// and changes nothing.
    static void setLanguage(const std::string& languageCode) noexcept;

    /// A screen appeared or disappeared: by name (its type is "Screen"), or as a list of screens.
    static void reportScreenAppearance(const std::string& screenName) noexcept;
    static void reportScreenAppearance(const std::vector<TovenmarkScreen>& screens) noexcept;
    static void reportScreenAppearance(std::initializer_list<TovenmarkScreen> screens) noexcept;
    static void reportScreenDisappearance(const std::string& screenName) noexcept;
    static void reportScreenDisappearance(const std::vector<TovenmarkScreen>& screens) noexcept;
    static void reportScreenDisappearance(std::initializer_list<TovenmarkScreen> screens) noexcept;

    static void reportButtonTap(const std::string& buttonIdentifier) noexcept;
    static void reportEvent(const std::string& eventName) noexcept;

    /// How much the SDK logs; `info` until changed. Reading or writing it never starts the SDK.
    static LogLevel logLevel() noexcept;
    static void setLogLevel(LogLevel level) noexcept;
};
