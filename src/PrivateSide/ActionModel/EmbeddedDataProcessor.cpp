/*
 * Reads each embedded-data item's property as text through the injected reader and collects the
 * texts under their destination keys. A property without text is logged and skipped, so the result
 * can hold fewer entries than there are items.
 */
#include "PrivateSide/ActionModel/EmbeddedDataProcessor.hpp"

#include <utility>

namespace tvm {

EmbeddedDataProcessorImpl::EmbeddedDataProcessorImpl(std::shared_ptr<PropertyReading> propertyReader,
                                                     std::shared_ptr<TovenmarkLogProtocol> tovenmarkLog)
    : propertyReader_(std::move(propertyReader)), tovenmarkLog_(std::move(tovenmarkLog)) {}

EmbeddedDataValues EmbeddedDataProcessorImpl::process(const std::vector<EmbeddedDataItem>& items) const {
    EmbeddedDataValues values;
    for (const auto& item : items) {
        auto text = propertyReader_->value(item.sourceData.key, item.sourceData.valueType);
        if (!text) {
            tovenmarkLog_->logError(LogTag::voc, "Failed to resolve embedded data value",
                                    {{"sourceKey", item.sourceData.key},
                                     {"valueType", std::string(toRaw(item.sourceData.valueType))}},
                                    true);
            continue;
        }
        // insert_or_assign lets a later item with the same destination key overwrite an earlier
        // one's text.
        values.insert_or_assign(item.destinationEmbeddedData.key, std::move(*text));
    }
    return values;
}

}  // namespace tvm
