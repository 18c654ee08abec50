#pragma once

#include <functional>
#include <memory>

#include "PrivateSide/EmbeddedFeedback/EmbeddedAppFeedbackTheme.hpp"
#include "PrivateSide/EmbeddedFeedback/TovenmarkTheme.hpp"

namespace tvm {

/// Where the dialog finds the legacy interface's current `TovenmarkTheme`. The legacy interface's
/// shared instance installs itself as the source when it is created; until then (and after a null
/// source) the source is one default `TovenmarkTheme` made on first use, which is what the shared
/// instance starts with.
void setTovenmarkThemeSource(std::function<std::shared_ptr<TovenmarkTheme>()> source);

/// The embedded feedback theme of the current `TovenmarkTheme`; never null (the default theme stands in
/// for a source that answers none). Read only when the dialog's options say the theme was overridden.
std::shared_ptr<EmbeddedAppFeedbackTheme> currentEmbeddedAppFeedbackTheme();

}  // namespace tvm
