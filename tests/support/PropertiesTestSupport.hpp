/*
 * Gives a test its own `UserDefaults`, stored as a plist in a fresh folder made by `mkdtemp`. The
 * folder and everything in it is removed when the object is destroyed.
 */
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/UserDefaults.hpp"
#include "support/RecordingLog.hpp"

namespace tvmtest {

/// User defaults of the test's own, on a file in a fresh temporary folder removed afterwards.
class TemporaryDefaults {
public:
    TemporaryDefaults() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tvm-properties-XXXXXX").string();
        // `mkdtemp` rewrites the trailing XXXXXX inside the buffer itself, which is why the
        // pattern is a mutable string passed through `data()`.
        folder_ = ::mkdtemp(pattern.data());
        defaults_ = std::make_shared<foundation::UserDefaults>(folder_ / "UserDefaults.plist");
    }
    ~TemporaryDefaults() {
        // The defaults object is released before its folder goes. The `error_code` overload
        // reports a failed removal there instead of throwing from the destructor.
        defaults_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    // Copying is deleted so that two objects never remove the same folder.
    TemporaryDefaults(const TemporaryDefaults&) = delete;
    TemporaryDefaults& operator=(const TemporaryDefaults&) = delete;

    const std::shared_ptr<foundation::UserDefaults>& defaults() const { return defaults_; }

private:
    std::filesystem::path folder_;
    std::shared_ptr<foundation::UserDefaults> defaults_;
};

}  // namespace tvmtest
