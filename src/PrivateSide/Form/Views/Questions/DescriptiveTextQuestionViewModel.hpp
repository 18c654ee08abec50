#pragma once

#include <string>

#include "PrivateSide/Form/Model/NAFElement.hpp"
#include "PrivateSide/Form/Views/Questions/NAFQuestionViewModel.hpp"

namespace tvm {

/// A title on a page (an introduction, a closing message). It never reports an answer.
class DescriptiveTextQuestionViewModel : public NAFQuestionViewModel {
public:
    explicit DescriptiveTextQuestionViewModel(DescriptiveTextQuestion question)
        : question(std::move(question)) {}

    const std::string& id() const override { return question.id; }
    NAFQuestionKind kind() const override { return NAFQuestionKind::descriptiveText; }

    const DescriptiveTextQuestion question;
};

}  // namespace tvm
