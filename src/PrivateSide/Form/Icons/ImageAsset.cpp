#include "PrivateSide/Form/Icons/ImageAsset.hpp"

#include "platform/foundation/Bundle.hpp"

namespace tvm {

uikit::UIImageRef loadImage(ImageAsset asset) {
    return loadImage(asset, foundation::Bundle::withIdentifier(foundation::Bundle::frameworkIdentifier));
}

uikit::UIImageRef loadImage(ImageAsset asset,
                            const std::shared_ptr<const foundation::Bundle>& frameworkBundle) {
    const auto& bundle = frameworkBundle ? frameworkBundle : foundation::Bundle::main();
    return uikit::UIImage::named(toRaw(asset), bundle);
}

}  // namespace tvm
