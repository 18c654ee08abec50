#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "PrivateSide/Kelvo/Model/TimelineEvent.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/objc/Class.hpp"
#include "platform/uikit/CGGeometry.hpp"

namespace tvm {

/// The replay session the service opened.
struct RemoteSessionInfo {
    std::string sessionId{};
    std::int64_t sessionStartTimeMillis = 0;

    friend bool operator==(const RemoteSessionInfo&, const RemoteSessionInfo&) = default;
};

/// How a recording hides and tracks: masking switched off, the view classes masked besides the default
/// ones (equal only with the same classes, by identity, in the same order), automatic navigation tracking.
struct KelvoConfiguration {
    bool disableMasking = false;
    std::vector<const objc::Class*> additionalViewTypesToMask{};
    bool automaticNavigationTracking = false;

    friend bool operator==(const KelvoConfiguration&, const KelvoConfiguration&) = default;
};

/// Where a replay session stands.
struct SessionState {
    struct Started {
        RemoteSessionInfo session{};
        KelvoConfiguration kelvoConfiguration{};

        friend bool operator==(const Started&, const Started&) = default;
    };
    struct Paused {
        RemoteSessionInfo session{};
        KelvoConfiguration kelvoConfiguration{};

        friend bool operator==(const Paused&, const Paused&) = default;
    };
    struct Stopped {
        friend bool operator==(const Stopped&, const Stopped&) = default;
    };
    struct Starting {
        friend bool operator==(const Starting&, const Starting&) = default;
    };

    std::variant<Started, Paused, Stopped, Starting> value;

    friend bool operator==(const SessionState&, const SessionState&) = default;
};

/// The video codec of a recording, named as the platform's video codec keys are (a text).
using AVVideoCodecType = std::string;

/// How a recording is played back; no value is set anywhere, as nothing records.
struct PlaybackConfiguration {
    std::int32_t fps = 0;
    std::int64_t secondsPerChunk = 0;
    std::int64_t maxRecordMinutes = 0;
    std::int32_t kTimescale = 0;  // the video's time scale
    uikit::CGSize size{};         // the frame size
    AVVideoCodecType avCodecKey{};
};

/// One recorded chunk: its events and the video it was recorded to.
struct ChunkData {
    RemoteSessionInfo session{};
    std::int64_t chunkNumber = 0;
    std::vector<TimelineEvent> timeline{};
    foundation::URL playbackURL;
    std::int64_t chunkEndTimestampMillis = 0;
};

}  // namespace tvm
