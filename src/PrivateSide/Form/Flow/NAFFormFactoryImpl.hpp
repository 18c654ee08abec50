#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Network/ServiceClient.hpp"
#include "PrivateSide/Common/Required.hpp"
#include "PrivateSide/Common/Time/Clock.hpp"
#include "PrivateSide/Form/Flow/NAFFormViewModel.hpp"
#include "platform/concurrency/Executor.hpp"

namespace tvm {

/// Builds a form for each display: its own survey-taking client, session manager and response
/// coordinator, the pages mapped for the display's language, the form view model and the form view.
/// Nothing is shared between two displays, and no request is made here. Main thread only.
class NAFFormFactoryImpl final : public NAFFormFactory {
public:
    /// The wait before a page without footer moves on after its first answer.
    static constexpr std::uint64_t autoAdvanceDelayNanoseconds = 350'000'000;

    /// `makeClientBase` is asked once per form, so the client type is the one the host has set when the
    /// form is built; `delayClock` times the automatic advance; the forms work on `mainExecutor`.
    NAFFormFactoryImpl(std::string brandId, std::string projectId, Required<TovenmarkLogProtocol> logger,
                       std::function<ServiceClientBase()> makeClientBase,
                       std::shared_ptr<concurrency::Clock> delayClock, concurrency::Executor mainExecutor);

    /// A mapping that leaves no page fails with `emptyForm` and the form id, as building the view model
    /// over no page does.
    std::expected<NAFForm, NAFError> makeForm(const NAFDefinition& definition,
                                              const std::string& languageCode,
                                              const EmbeddedDataValues& embeddedData,
                                              std::shared_ptr<NAFEventReporting> eventReporter) override;

    const std::string& brandId() const { return brandId_; }
    const std::string& projectId() const { return projectId_; }

private:
    std::string brandId_;
    std::string projectId_;
    Required<TovenmarkLogProtocol> logger_;
    std::function<ServiceClientBase()> makeClientBase_;
    std::shared_ptr<concurrency::Clock> delayClock_;
    concurrency::Executor mainExecutor_;
};

}  // namespace tvm
