#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PrivateSide/ActionModel/EmbeddedDataItem.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Properties/PropertyReader.hpp"

namespace tvm {

/// Embedded-data values by the name the survey receives them under.
using EmbeddedDataValues = std::map<std::string, std::string>;

/// Turns an intercept's embedded-data items into the texts that travel with a survey.
class EmbeddedDataProcessor {
public:
    virtual ~EmbeddedDataProcessor() = default;

    /// Never fails; safe from any thread.
    virtual EmbeddedDataValues process(const std::vector<EmbeddedDataItem>& items) const = 0;
};

/// Reads each item's property through the property reader, in order; a later item with the same
/// destination replaces an earlier one. An item whose property has no text is skipped with an error line.
class EmbeddedDataProcessorImpl final : public EmbeddedDataProcessor {
public:
    EmbeddedDataProcessorImpl(std::shared_ptr<PropertyReading> propertyReader,
                              std::shared_ptr<TovenmarkLogProtocol> tovenmarkLog);

    EmbeddedDataValues process(const std::vector<EmbeddedDataItem>& items) const override;

private:
    std::shared_ptr<PropertyReading> propertyReader_;
    std::shared_ptr<TovenmarkLogProtocol> tovenmarkLog_;
};

}  // namespace tvm
