#pragma once

namespace tvm {

/// Why a page asks to be left: the user tapped a footer button, or answered a question of a page
/// without footer.
enum class NAFAdvanceTrigger { advanceButton, automatic };

}  // namespace tvm
