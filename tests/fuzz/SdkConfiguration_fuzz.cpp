// The SDK configuration reply, decoded as the start-up decodes it. A reply that decodes is strict: every
// member the model names says exactly what the document says, and no intercept of the list is lost.
// Its ids then go where the start-up sends them: each intercept's definition request and the remote
// error log's host. Whatever the ids hold, a request that is built reaches the path or host made of
// them and nothing else (no other path, query, fragment or host).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "PrivateSide/Common/Network/PathSegment.hpp"
#include "PrivateSide/Common/Network/RequestFactory.hpp"
#include "PrivateSide/Common/Network/ServiceClient.hpp"
#include "PrivateSide/Common/RemoteLog/RemoteLogClient.hpp"
#include "PrivateSide/Common/Settings/LegacyServiceAddress.hpp"
#include "PrivateSide/Definitions/ApiSdkConfigResponse.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "fuzz/FuzzReplies.hpp"
#include "platform/foundation/URL.hpp"

namespace {

constexpr std::string_view kLegacyDomain = "vistrel.example";

void checkMirrorsDocument(const tvm::ApiSdkConfigResponse& configuration, const nlohmann::json& document) {
    TVM_FUZZ_CHECK(configuration.brandId == document.at("brandId").get<std::string>());
    TVM_FUZZ_CHECK(configuration.projectId == document.at("projectId").get<std::string>());
    TVM_FUZZ_CHECK(configuration.brandDc == document.at("brandDc").get<std::string>());
    const auto& list = document.at("interceptsList");
    TVM_FUZZ_CHECK(configuration.interceptsList.size() == list.size());
    for (std::size_t index = 0; index < list.size(); ++index) {
        const auto& intercept = configuration.interceptsList[index];
        TVM_FUZZ_CHECK(intercept.interceptId == list[index].at("interceptId").get<std::string>());
        TVM_FUZZ_CHECK(intercept.interceptName == list[index].at("interceptName").get<std::string>());
        TVM_FUZZ_CHECK(intercept.interceptRevision ==
                       list[index].at("interceptRevision").get<std::int64_t>());
    }
}

// The definition request of one listed intercept, as the intercept client builds it.
void checkDefinitionRequest(const std::string& projectId, const std::string& interceptId) {
    const std::string path = "/mobile-sdk/v1/project/" + projectId + "/intercepts/" + interceptId;
    const bool safe = tvm::isSafePathSegment(projectId) && tvm::isSafePathSegment(interceptId);
    const auto request = tvm::makeServiceRequest(tvmfuzz::requestFactory(), std::string(tvmfuzz::kCoreBase),
                                                 path, "GET", {}, {}, safe);
    if (tvmfuzz::requestGoesOnlyTo(request, path)) TVM_FUZZ_CHECK(safe);
}

// The remote error log's address, made of the project and brand ids.
void checkRemoteLogAddress(const std::string& projectId, const std::string& brandId) {
    const auto address =
        tvm::legacyServiceAddress(projectId, brandId, kLegacyDomain, tvm::RemoteLogClient::logPath);
    const auto host = tvm::legacyServiceHost(projectId, brandId, kLegacyDomain);
    TVM_FUZZ_CHECK(address.has_value() == host.has_value());
    if (!address) return;
    const auto url = foundation::URL::make(*address);
    TVM_FUZZ_CHECK(url.has_value());
    TVM_FUZZ_CHECK(url->scheme() == std::optional<std::string>("https"));
    TVM_FUZZ_CHECK(url->host() == host);
    TVM_FUZZ_CHECK(host->ends_with("." + std::string(kLegacyDomain)));
    TVM_FUZZ_CHECK(url->path() == tvm::RemoteLogClient::logPath);
    TVM_FUZZ_CHECK(!url->query() && !url->fragment());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto decoded = tvmfuzz::decodeReply<tvm::ApiSdkConfigResponse>(bytes);
    if (!decoded || !*decoded) return 0;
    const auto& configuration = **decoded;
    checkMirrorsDocument(configuration, tvmfuzz::documentOf(bytes));
    for (const auto& intercept : configuration.interceptsList)
        checkDefinitionRequest(configuration.projectId, intercept.interceptId);
    checkRemoteLogAddress(configuration.projectId, configuration.brandId);
    return 0;
}
