#pragma once

#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "PrivateSide/Common/Network/JsonDecoding.hpp"
#include "PrivateSide/Legacy/CreativeDefinition.hpp"
#include "PrivateSide/Legacy/EmbeddedFeedbackOptions.hpp"

namespace tvm {

/// One embedded feedback dialog: its options, the creative's id and the survey version that receives
/// the answers. Shared by the dialog's screens, which only read it.
class EmbeddedFeedbackCreativeDefinition final : public CreativeDefinition, public CreativeProtocol {
public:
    /// A creative of the kind `embeddedFeedback`.
    EmbeddedFeedbackCreativeDefinition(EmbeddedFeedbackOptions options, std::string creativeID,
                                       std::optional<std::string> surveyVersionId);

    CreativeType creativeType() const override { return creativeType_; }
    void setCreativeType(CreativeType type) override { creativeType_ = type; }

    const EmbeddedFeedbackOptions options;
    const std::string creativeID;
    const std::optional<std::string> surveyVersionId;  // the options' own, in every creative built or read

private:
    CreativeType creativeType_ = CreativeType::embeddedFeedback;
};

/// Reads {"CreativeDefinition": {"CreativeID": ..., "Options": {...}}}; the survey version is the
/// options' own.
std::shared_ptr<EmbeddedFeedbackCreativeDefinition> fromJson(
    const JsonValue& value, std::type_identity<std::shared_ptr<EmbeddedFeedbackCreativeDefinition>>);

}  // namespace tvm
