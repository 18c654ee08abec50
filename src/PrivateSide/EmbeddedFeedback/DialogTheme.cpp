/*
 * Resolves the dialog's embedded feedback theme from one process-wide, mutex-guarded source
 * function. It falls back to a default `TovenmarkTheme`, built once on first use, whenever no
 * source is set, the source returns null, or the theme carries no embedded feedback theme.
 */
#include "PrivateSide/EmbeddedFeedback/DialogTheme.hpp"

#include <mutex>
#include <utility>

namespace tvm {

namespace {

struct ThemeSource {
    std::mutex mutex;
    std::function<std::shared_ptr<TovenmarkTheme>()> source;
};

ThemeSource& themeSource() {
    static auto* instance = new ThemeSource();  // never destroyed: screens may draw during exit
    return *instance;
}

const std::shared_ptr<TovenmarkTheme>& defaultTheme() {
    static const auto* theme = new std::shared_ptr<TovenmarkTheme>(TovenmarkTheme::makeDefault());
    return *theme;
}

}  // namespace

void setTovenmarkThemeSource(std::function<std::shared_ptr<TovenmarkTheme>()> source) {
    auto& current = themeSource();
    std::lock_guard lock(current.mutex);
    current.source = std::move(source);
}

std::shared_ptr<EmbeddedAppFeedbackTheme> currentEmbeddedAppFeedbackTheme() {
    // The source is copied under the lock and then called outside it, so a source that itself
    // calls `setTovenmarkThemeSource` cannot block on the non-recursive mutex.
    std::function<std::shared_ptr<TovenmarkTheme>()> source;
    {
        auto& current = themeSource();
        std::lock_guard lock(current.mutex);
        source = current.source;
    }
    std::shared_ptr<TovenmarkTheme> theme = source ? source() : nullptr;
    if (!theme) theme = defaultTheme();
    auto embedded = theme->embeddedAppFeedbackTheme();
    // A theme whose embedded part is null borrows the default's embedded part, so callers can
    // dereference the result.
    return embedded ? embedded : defaultTheme()->embeddedAppFeedbackTheme();
}

}  // namespace tvm
