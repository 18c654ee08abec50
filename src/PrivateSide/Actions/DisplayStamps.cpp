/*
 * Writes the current time into persisted storage under an impression key or a survey-taken key.
 * Both public calls share one private write path, and a failed write only logs.
 */
#include "PrivateSide/Actions/DisplayStamps.hpp"

#include "PrivateSide/Common/Storage/InternalStorageKeys.hpp"
#include "PrivateSide/Common/Storage/LogStorageError.hpp"

namespace tvm {

DisplayStamps::DisplayStamps(std::shared_ptr<PersistedStorage> internalStorage,
                             std::shared_ptr<TovenmarkLogProtocol> logger, Now now)
    : internalStorage_(std::move(internalStorage)), logger_(std::move(logger)), now_(std::move(now)) {}

void DisplayStamps::stampImpression(const std::string& interceptId) const {
    stamp(InternalStorageKeys::impression(interceptId));
}

void DisplayStamps::stampSurveyTaken(const std::string& surveyId) const {
    stamp(InternalStorageKeys::surveyTaken(surveyId));
}

void DisplayStamps::stamp(const std::string& key) const {
    // The clock is asked on each write, so every stamp carries its own moment rather than one
    // fixed at construction.
    if (auto written = internalStorage_->setDate(now_(), key); !written) {
        logStorageError(written.error(), key, StorageOperation::set, *logger_);
    }
}

}  // namespace tvm
