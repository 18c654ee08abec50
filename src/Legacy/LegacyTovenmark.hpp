#pragma once

#include <memory>
#include <string_view>

#include "PrivateSide/Common/Required.hpp"
#include "PrivateSide/EmbeddedFeedback/TovenmarkTheme.hpp"
#include "PrivateSide/EmbeddedFeedback/TovenmarkWebviewTheme.hpp"
#include "PrivateSide/Legacy/Services/TovenmarkProperties.hpp"
#include "platform/objc/Object.hpp"

namespace tvm {

/// The older programming interface's object, known to the object runtime as
/// "TovenmarkExperience.LegacyTovenmark" (registered when the framework loads). Its one shared instance
/// holds the legacy properties store and the two themes in use, which the embedded dialog, the legacy
/// survey screen and the SDK utilities read. Its fields are read and replaced on the main thread.
class LegacyTovenmark final : public objc::Object {
public:
    static constexpr std::string_view className = "TovenmarkExperience.LegacyTovenmark";

    /// The default web-view theme from the framework bundle and the default creative theme unless given.
    explicit LegacyTovenmark(Required<TovenmarkProperties> properties,
                             std::shared_ptr<TovenmarkWebviewTheme> webviewTheme = nullptr,
                             std::shared_ptr<TovenmarkTheme> tovenmarkTheme = nullptr);

    /// The instance the framework uses, on the shared properties store, created on first use (by the host
    /// or the framework) and never destroyed.
    static std::shared_ptr<LegacyTovenmark> shared();

    /// The runtime class with the class selectors "shared" and "init" and the instance selectors
    /// "properties", "webviewTheme", "setWebviewTheme:", "tovenmarkTheme", "setTovenmarkTheme:" and
    /// "setCreativeThemeTo:". A setter sent anything but a theme of the right class changes nothing.
    static const objc::Class& classObject();

    const std::shared_ptr<TovenmarkProperties>& properties() const { return properties_.pointer(); }
    const std::shared_ptr<TovenmarkWebviewTheme>& webviewTheme() const { return webviewTheme_; }
    void setWebviewTheme(std::shared_ptr<TovenmarkWebviewTheme> theme);
    const std::shared_ptr<TovenmarkTheme>& tovenmarkTheme() const { return tovenmarkTheme_; }
    void setTovenmarkTheme(std::shared_ptr<TovenmarkTheme> theme);
    /// The same as `setTovenmarkTheme`.
    void setCreativeThemeTo(std::shared_ptr<TovenmarkTheme> theme);

private:
    const Required<TovenmarkProperties> properties_;
    std::shared_ptr<TovenmarkWebviewTheme> webviewTheme_;
    std::shared_ptr<TovenmarkTheme> tovenmarkTheme_;
};

/// Registers the runtime classes of the older interface (the facade, its properties store, results and
/// themes) and of the screens and views the runtime knows by name (the survey and pop-over screens, the
/// embedded dialog's controllers and radio button, the replay screen, the form sheet's background
/// handler), so that a host can look them up by name before it has used any of them. Only classes: no
/// view is built. Runs when the framework loads; later calls change nothing. The automatic start's two
/// classes and the resource bundle class register themselves with the framework's image as well.
void registerLegacyInterfaceClasses();

}  // namespace tvm
