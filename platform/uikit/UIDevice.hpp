#pragma once

#include "platform/foundation/UUID.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uikit/VendorIdentifierStore.hpp"

namespace uikit {

/// Which way the device is held; the raw values are the platform's.
enum class UIDeviceOrientation : int {
    unknown = 0,
    portrait = 1,
    portraitUpsideDown = 2,
    landscapeLeft = 3,
    landscapeRight = 4,
    faceUp = 5,
    faceDown = 6,
};

/// The device the application runs on, described from the host: the operating system's name and
/// version from os-release, the host name, the kernel's name as the generic model, the hardware's
/// machine identifier from `uname`, and an identifier for the vendor kept in the platform's own store.
/// Every value can be set, for tests.
class UIDevice {
public:
    static std::vector<std::filesystem::path> defaultOSReleaseFiles();

    /// The device of this process, created on first use and never destroyed.
    static UIDevice& current();

    /// Reads the first readable os-release file of `osReleaseFiles`; the vendor identifier comes from
    /// `store` on first use (none: an identifier kept only for the life of the process).
    explicit UIDevice(std::shared_ptr<VendorIdentifierStore> store,
                      std::vector<std::filesystem::path> osReleaseFiles = defaultOSReleaseFiles());
    UIDevice(const UIDevice&) = delete;
    UIDevice& operator=(const UIDevice&) = delete;

    /// os-release NAME (for example "Debian GNU/Linux"); the kernel's name without one.
    std::string systemName() const;
    /// os-release VERSION_ID (for example "12"); the kernel's release without one.
    std::string systemVersion() const;
    /// The host name.
    std::string name() const;
    /// The generic kind of device: the kernel's name ("Linux").
    std::string model() const;
    /// The hardware's machine identifier (`uname` machine field, for example "x86_64").
    std::string machineIdentifier() const;

    /// Stable across restarts while the store keeps its file. Read from the store on first use; when
    /// the store cannot be read or written, an identifier that lasts for this process (and an error line).
    std::optional<foundation::UUID> identifierForVendor() const;

    void setSystemName(std::string value);
    void setSystemVersion(std::string value);
    void setName(std::string value);
    void setModel(std::string value);
    void setMachineIdentifier(std::string value);
    /// Overrides the identifier (none: the device has none) without touching the store.
    void setIdentifierForVendor(std::optional<foundation::UUID> value);
    /// Uses `store` from now on; the identifier is read from it again on next use.
    void setVendorIdentifierStore(std::shared_ptr<VendorIdentifierStore> store);

    /// Posted on the default centre, object this device, each time the orientation changes.
    static constexpr const char* orientationDidChangeNotification =
        "UIDeviceOrientationDidChangeNotification";

    /// Portrait until the device is turned.
    UIDeviceOrientation orientation() const;
    /// Turns the device (the platform's "orientation" value set through key-value coding, or the user
    /// rotating it): when the orientation changes, `orientationDidChangeNotification` is posted on the
    /// calling thread (the main thread) after the change. Setting the current orientation posts nothing.
    void setOrientation(UIDeviceOrientation orientation);
    /// `setValue(_:forKey: "orientation")` with a raw value; a value outside 0...6 is ignored.
    void setOrientationValue(int rawValue);

    /// The KEY=value pairs of an os-release text, values unquoted and unescaped.
    static std::map<std::string, std::string> parseOSRelease(std::string_view text);

private:
    mutable std::mutex mutex_;
    std::string systemName_;
    std::string systemVersion_;
    std::string name_;
    std::string model_;
    std::string machineIdentifier_;
    std::shared_ptr<VendorIdentifierStore> store_;
    UIDeviceOrientation orientation_ = UIDeviceOrientation::portrait;
    mutable std::optional<std::optional<foundation::UUID>> identifierForVendor_;  // outer: read yet?
};

}  // namespace uikit
