#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "platform/foundation/Bundle.hpp"

namespace tvmtest {

/// The framework bundle's Info.plist with `entries` set (e.g. the service addresses on the emulator), for
/// as long as it lives. The settings the framework reads from it are read once per process, so a test
/// that starts the process-wide SDK makes this first.
class FrameworkInfo {
public:
    /// Keys and values, named for a holder that makes it later (`std::optional::emplace(Entries{...})`).
    using Entries = std::initializer_list<std::pair<std::string, std::string>>;

    FrameworkInfo(Entries entries) {
        auto info =
            foundation::Bundle::withIdentifier(foundation::Bundle::frameworkIdentifier)->infoDictionary();
        for (const auto& [key, value] : entries) info.set(key, value);
        foundation::Bundle::registerBundle(foundation::Bundle::make(std::move(info)));
    }
    ~FrameworkInfo() { foundation::Bundle::unregisterBundle(foundation::Bundle::frameworkIdentifier); }
    FrameworkInfo(const FrameworkInfo&) = delete;
    FrameworkInfo& operator=(const FrameworkInfo&) = delete;
};

}  // namespace tvmtest
