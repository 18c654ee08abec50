/*
 * Logs a close-button press, then forwards it to the listener, if one is set.
 */
#include "PrivateSide/Form/Presentation/NAFSheetViewModel.hpp"

namespace tvm {

void NAFSheetViewModel::requestDismiss() {
    if (logger) logger->logInfo(LogTag::voc, "NAF close requested.");
    if (onRequestDismiss) onRequestDismiss();
}

}  // namespace tvm
