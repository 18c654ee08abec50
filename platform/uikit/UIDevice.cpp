/*
 * Describes the host device. The constructor fills every field from `uname`, replaces the name
 * with `gethostname`, then takes NAME and VERSION_ID from the first readable os-release file. One
 * mutex guards all fields: getters return copies under it and setters replace values. The vendor
 * identifier is loaded lazily from the store and cached, with a fresh process-lifetime UUID as the
 * fallback; replacing the store clears the cache. An orientation change posts a notification only
 * after the lock has been released.
 */
#include "platform/uikit/UIDevice.hpp"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <fstream>
#include <utility>

#include "platform/foundation/NotificationCenter.hpp"
#include "platform/oslog/Logger.hpp"
#include "platform/uikit/MainThreadChecker.hpp"

namespace uikit {

namespace {

constexpr std::size_t maximumOSReleaseBytes = 64 * 1024;

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // The buffer is sized to the cap before reading, and `gcount` then trims it to the bytes
    // actually read.
    std::string text(maximumOSReleaseBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A short file sets eof and fail but not bad, so only a stream error counts as failure.
    if (in.bad()) return std::nullopt;
    text.resize(static_cast<std::size_t>(in.gcount()));  // a longer file is cut: its first keys still count
    return text;
}

/// Unquotes one os-release value (shell-like: single or double quotes, backslash escapes in double quotes).
std::string unquote(std::string_view value) {
    // Single-quoted values are taken literally, with no escapes: 'a\b' gives a\b.
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
        return std::string(value.substr(1, value.size() - 2));
    }
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        std::string result;
        const auto inner = value.substr(1, value.size() - 2);
        for (std::size_t i = 0; i < inner.size(); ++i) {
            if (inner[i] == '\\' && i + 1 < inner.size() &&
                std::string_view("\\\"$`").find(inner[i + 1]) != std::string_view::npos) {
                ++i;
            }
            result += inner[i];
        }
        return result;
    }
    // Unquoted values and mismatched quotes such as "abc' are returned unchanged.
    return std::string(value);
}

std::string_view trim(std::string_view text) {
    // Carriage returns are stripped as whitespace, so files with CRLF line endings parse the same
    // way.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

const oslog::Logger& logger() {
    // The logger is allocated once and never deleted, so it stays usable during static
    // destruction.
    static const auto* instance = new oslog::Logger("tovenmark.platform", "UIKit");
    return *instance;
}

}  // namespace

std::vector<std::filesystem::path> UIDevice::defaultOSReleaseFiles() {
    return {"/etc/os-release", "/usr/lib/os-release"};
}

UIDevice& UIDevice::current() {
    static auto* instance = [] {
        const auto path = VendorIdentifierStore::defaultPath();
        // Without a default path the store is null, and the identifier then lasts only for this
        // process.
        return new UIDevice(path ? std::make_shared<VendorIdentifierStore>(*path) : nullptr);
    }();  // never destroyed
    return *instance;
}

UIDevice::UIDevice(std::shared_ptr<VendorIdentifierStore> store,
                   std::vector<std::filesystem::path> osReleaseFiles)
    : store_(std::move(store)) {
    utsname system{};
    // If `uname` fails, all five fields start as empty strings.
    if (::uname(&system) == 0) {
        systemName_ = system.sysname;
        systemVersion_ = system.release;
        model_ = system.sysname;
        machineIdentifier_ = system.machine;
        name_ = system.nodename;
    }
    // The buffer is one byte larger than `HOST_NAME_MAX` and `gethostname` gets one byte less than
    // its size, so the last byte stays zero even when the name is truncated.
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host - 1) == 0) name_ = host;
    // Files are tried in order. The first readable one ends the search even when it lacks NAME or
    // VERSION_ID, and empty values keep the `uname` ones.
    for (const auto& path : osReleaseFiles) {
        const auto text = readFile(path);
        if (!text) continue;
        const auto fields = parseOSRelease(*text);
        if (const auto found = fields.find("NAME"); found != fields.end() && !found->second.empty()) {
            systemName_ = found->second;
        }
        if (const auto found = fields.find("VERSION_ID"); found != fields.end() && !found->second.empty()) {
            systemVersion_ = found->second;
        }
        break;
    }
}

std::map<std::string, std::string> UIDevice::parseOSRelease(std::string_view text) {
    std::map<std::string, std::string> fields;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trim(text.substr(0, end));
        // When the last line has no newline, it is still processed and the text becomes empty,
        // which ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        const auto equals = line.find('=');
        // Lines with no '=' or a leading '=' are skipped.
        if (equals == 0 || equals == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, equals);
        // Keys may contain only uppercase letters, digits and '_': "NAME =x" is dropped because
        // its key ends in a space. A repeated key keeps its last value.
        const bool validKey = std::ranges::all_of(key, [](char c) {
            return std::isupper(static_cast<unsigned char>(c)) ||
                   std::isdigit(static_cast<unsigned char>(c)) || c == '_';
        });
        if (validKey) fields[std::string(key)] = unquote(line.substr(equals + 1));
    }
    return fields;
}

std::string UIDevice::systemName() const {
    checkMainThread("-[UIDevice systemName]");
    std::lock_guard lock(mutex_);
    return systemName_;
}

std::string UIDevice::systemVersion() const {
    checkMainThread("-[UIDevice systemVersion]");
    std::lock_guard lock(mutex_);
    return systemVersion_;
}

std::string UIDevice::name() const {
    checkMainThread("-[UIDevice name]");
    std::lock_guard lock(mutex_);
    return name_;
}

std::string UIDevice::model() const {
    checkMainThread("-[UIDevice model]");
    std::lock_guard lock(mutex_);
    return model_;
}

std::string UIDevice::machineIdentifier() const {
    checkMainThread("-[UIDevice machineIdentifier]");
    std::lock_guard lock(mutex_);
    return machineIdentifier_;
}

std::optional<foundation::UUID> UIDevice::identifierForVendor() const {
    checkMainThread("-[UIDevice identifierForVendor]");
    // The lock is held across the store call, so concurrent callers wait and only one of them
    // reads the store.
    std::lock_guard lock(mutex_);
    // An engaged outer optional means the identifier was already read; a cached "none" is returned
    // without retrying.
    if (identifierForVendor_) return *identifierForVendor_;
    std::optional<foundation::UUID> identifier;
    if (store_) {
        auto stored = store_->loadOrCreate();
        if (stored) {
            identifier = *stored;
        } else {
            logger().error("The identifier for the vendor cannot be kept: " + stored.error().message);
        }
    }
    if (!identifier) {
        try {
            // If constructing the UUID throws, the error is logged and the identifier stays none.
            identifier = foundation::UUID();
        } catch (const std::exception& exception) {
            logger().error(std::string("No identifier for the vendor: ") + exception.what());
        }
    }
    // The result is cached even when it is none.
    identifierForVendor_ = identifier;
    return identifier;
}

UIDeviceOrientation UIDevice::orientation() const {
    std::lock_guard lock(mutex_);
    return orientation_;
}

void UIDevice::setOrientation(UIDeviceOrientation orientation) {
    checkMainThread("-[UIDevice setOrientation:]");
    {
        std::lock_guard lock(mutex_);
        // An unchanged orientation returns here, before any notification is posted.
        if (orientation_ == orientation) return;
        orientation_ = orientation;
    }
    // Posting outside the lock lets observers call `orientation()` without deadlocking on the
    // non-recursive mutex.
    foundation::NotificationCenter::defaultCenter()->post(orientationDidChangeNotification, this);
}

void UIDevice::setOrientationValue(int rawValue) {
    // Only raw values 0 through 6 are accepted; -1 or 7 are dropped.
    if (rawValue < 0 || rawValue > static_cast<int>(UIDeviceOrientation::faceDown)) return;
    setOrientation(static_cast<UIDeviceOrientation>(rawValue));
}

void UIDevice::setSystemName(std::string value) {
    std::lock_guard lock(mutex_);
    systemName_ = std::move(value);
}

void UIDevice::setSystemVersion(std::string value) {
    std::lock_guard lock(mutex_);
    systemVersion_ = std::move(value);
}

void UIDevice::setName(std::string value) {
    std::lock_guard lock(mutex_);
    name_ = std::move(value);
}

void UIDevice::setModel(std::string value) {
    std::lock_guard lock(mutex_);
    model_ = std::move(value);
}

void UIDevice::setMachineIdentifier(std::string value) {
    std::lock_guard lock(mutex_);
    machineIdentifier_ = std::move(value);
}

void UIDevice::setIdentifierForVendor(std::optional<foundation::UUID> value) {
    std::lock_guard lock(mutex_);
    // Engaging the outer optional means the store is not consulted again until
    // `setVendorIdentifierStore` is called.
    identifierForVendor_ = value;
}

void UIDevice::setVendorIdentifierStore(std::shared_ptr<VendorIdentifierStore> store) {
    std::lock_guard lock(mutex_);
    store_ = std::move(store);
    // Clearing the cache makes the next `identifierForVendor` call read from the new store.
    identifierForVendor_.reset();
}

}  // namespace uikit
