#pragma once

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Form/Model/ApiNAFTheme.hpp"
#include "PrivateSide/Form/Model/NAFColors.hpp"

namespace tvm {

/// A native form's theme: its colours, nothing else (no fonts, no sizes). Immutable.
struct NAFTheme {
    NAFColors colors;
};

/// The theme of the built-in palette, made once on first use (safe under concurrent first use).
const NAFTheme& defaultNAFTheme();

/// The sent theme, or, when any of its colour texts is no colour, the default theme as a whole (a form is
/// never drawn in a mix of its own and default colours), after logging "Failed to map NAF theme. Falling
/// back to the default theme." with the first failing text. Never fails.
NAFTheme mapNAFTheme(const ApiNAFTheme& theme, TovenmarkLogProtocol& logger);

}  // namespace tvm
