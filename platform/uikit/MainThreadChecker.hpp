#pragma once

#include <string_view>

namespace uikit {

/// In debug builds, writes an error line naming `api` when it is called off the main thread, as the
/// platform's main thread checker does; it never stops the caller. Release builds check nothing.
void checkMainThread(std::string_view api) noexcept;

}  // namespace uikit
