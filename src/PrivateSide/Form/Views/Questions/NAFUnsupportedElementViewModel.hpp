#pragma once

#include <string>

#include "PrivateSide/Form/Views/Questions/NAFQuestionViewModel.hpp"

namespace tvm {

/// Stands for an element kind the form cannot show; the page treats it as a question that is never
/// answered.
class NAFUnsupportedElementViewModel final : public NAFQuestionViewModel {
public:
    NAFUnsupportedElementViewModel(std::string id, std::string type)
        : type(std::move(type)), id_(std::move(id)) {}

    const std::string& id() const override { return id_; }
    NAFQuestionKind kind() const override { return NAFQuestionKind::unsupported; }

    /// The element type that cannot be shown.
    const std::string type;

private:
    std::string id_;
};

}  // namespace tvm
