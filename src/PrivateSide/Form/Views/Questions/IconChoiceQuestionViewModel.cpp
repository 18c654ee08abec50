/*
 * Records a tapped option as the chosen one and reports it to the page as an answer.
 */
#include "PrivateSide/Form/Views/Questions/IconChoiceQuestionViewModel.hpp"

namespace tvm {

void IconChoiceQuestionViewModel::select(const IconChoiceOption& option) {
    selectedId.set(option.id);
    emit(NAFQuestionEvent::answered(question.id, NAFAnswer{NAFAnswer::Choices{{option.id}, std::nullopt}}));
}

}  // namespace tvm
