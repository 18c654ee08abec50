/*
 * Loads one of the framework's images by its raw name (warningIcon is looked up as "WarningIcon"),
 * from the bundle carrying the framework's identifier when one exists, else from the host's main
 * bundle.
 */
#include "PrivateSide/Form/Icons/ImageAsset.hpp"

#include "platform/foundation/Bundle.hpp"

namespace tvm {

uikit::UIImageRef loadImage(ImageAsset asset, const std::shared_ptr<const foundation::Bundle>& mainBundle) {
    return loadImage(asset, foundation::Bundle::withIdentifier(foundation::Bundle::frameworkIdentifier),
                     mainBundle);
}

uikit::UIImageRef loadImage(ImageAsset asset,
                            const std::shared_ptr<const foundation::Bundle>& frameworkBundle,
                            const std::shared_ptr<const foundation::Bundle>& mainBundle) {
    const auto& bundle = frameworkBundle ? frameworkBundle : mainBundle;
    // When both bundles are null, no lookup happens and the result is null.
    return bundle ? uikit::UIImage::named(toRaw(asset), bundle) : nullptr;
}

}  // namespace tvm
