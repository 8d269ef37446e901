// Defaults of the SIP and media stack that differ from a plain user agent.
#pragma once

namespace sipstack {

// Session name (s=) of every SDP the phone creates.
inline constexpr const char kSdpSessionName[] = "rtpmedia";
// Simultaneous calls the engine allows unless configured otherwise; one RTP/RTCP pair each.
inline constexpr unsigned kDefaultMaxCalls = 16;

}  // namespace sipstack
