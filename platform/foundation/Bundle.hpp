#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/PropertyListSerialization.hpp"

namespace foundation {

/// A bundle as far as the system needs one: an identifier and an Info.plist dictionary. Immutable once
/// made, so it is shared freely between threads.
///
/// The main bundle reads the host's Info.plist (XML or binary) from the path the host gives, by default
/// `Info.plist` beside the executable. The framework bundle ("com.tovenmark.tvmsdk.TovenmarkExperience")
/// reads the Info.plist that the build generates from its settings and installs beside the platform
/// library (`TovenmarkExperience.framework/Info.plist`); a copy embedded in the library stands in when
/// that file is missing. Tests register bundles of their own under any identifier.
class Bundle {
public:
    static constexpr std::string_view frameworkIdentifier = "com.tovenmark.tvmsdk.TovenmarkExperience";

    /// Made from an Info.plist dictionary.
    static std::shared_ptr<const Bundle> make(PropertyListDictionary infoDictionary,
                                              std::filesystem::path bundlePath = {});
    /// Reads an Info.plist file; its folder becomes the bundle path.
    static std::expected<std::shared_ptr<const Bundle>, PropertyListError> load(
        const std::filesystem::path& infoPlist);

    /// The host's bundle. Never null: without a readable Info.plist it has an empty info dictionary.
    static std::shared_ptr<const Bundle> main();
    /// Makes the main bundle the one read from `infoPlist` (an unreadable file gives an empty bundle).
    static void setMainInfoPlistPath(const std::filesystem::path& infoPlist);
    /// Replaces the main bundle (tests).
    static void setMain(std::shared_ptr<const Bundle> bundle);

    /// `Bundle(identifier:)`: a registered bundle, the main bundle, or the framework bundle; null when
    /// none has that identifier.
    static std::shared_ptr<const Bundle> withIdentifier(std::string_view identifier);
    /// Registers `bundle` under its identifier, replacing any bundle registered there (also the
    /// framework's own). A bundle without an identifier is ignored.
    static void registerBundle(std::shared_ptr<const Bundle> bundle);
    /// Makes `withIdentifier` answer null for `identifier`, also the framework's (tests: a host where no
    /// bundle carries it, as when the framework's resources are built into the host's own bundle).
    static void registerAbsence(std::string_view identifier);
    /// Undoes `registerBundle` or `registerAbsence`.
    static void unregisterBundle(std::string_view identifier);

    /// The framework bundle read from `searchDirectory/TovenmarkExperience.framework/Info.plist`, or
    /// from the embedded copy when that file is missing or unreadable.
    static std::shared_ptr<const Bundle> loadFramework(const std::filesystem::path& searchDirectory);
    /// The folder holding the platform library, where the build installs the framework's Info.plist.
    static std::filesystem::path platformLibraryDirectory();

    /// The best match of `available` localizations for the user's `preferences`, as a one-element list:
    /// an exact match (ignoring case and '_' against '-') of the first preference that has one, else a
    /// match of its language alone; with no match, `fallback` when given and available, else the first
    /// available; empty when nothing is available.
    static std::vector<std::string> preferredLocalizations(
        const std::vector<std::string>& available, const std::vector<std::string>& preferences,
        std::optional<std::string> fallback = std::nullopt);

    std::optional<std::string> bundleIdentifier() const;
    const PropertyListDictionary& infoDictionary() const noexcept { return infoDictionary_; }
    /// The Info.plist entry under `key`, or null.
    const PropertyListValue* object(std::string_view key) const { return infoDictionary_.find(key); }
    const std::filesystem::path& bundlePath() const noexcept { return bundlePath_; }

    /// "CFBundleLocalizations", else the development region alone, else nothing.
    std::vector<std::string> localizations() const;
    /// The bundle's localizations matched against the user's languages from the environment.
    std::vector<std::string> preferredLocalizations() const;

    Bundle(PropertyListDictionary infoDictionary, std::filesystem::path bundlePath);

private:
    PropertyListDictionary infoDictionary_;
    std::filesystem::path bundlePath_;
};

}  // namespace foundation
