/*
 * Records a chosen score and reports it to the page as a numeric answer.
 */
#include "PrivateSide/Form/Views/Questions/NPSQuestionViewModel.hpp"

namespace tvm {

void NPSQuestionViewModel::select(std::int64_t score) {
    selectedChoice.set(score);
    emit(NAFQuestionEvent::answered(question.id, NAFAnswer{NAFAnswer::Number{score}}));
}

}  // namespace tvm
