// A peer's session description goes through parsing, both sides of negotiation and the
// printing of our answer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sua/sip/sdp_builder.h"
#include "sua/sip/sdp_negotiation.h"
#include "sua/sip/sdp_parser.h"

namespace {

const std::vector<sua::sip::SdpFormat> kEnabled = {{"red", 104, 8000, 1, ""},
                                                   {"G729", 18, 8000, 1, ""},
                                                   {"PCMA", 8, 8000, 1, ""},
                                                   {"PCMU", 0, 8000, 1, ""}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace sua::sip;
    auto session = parse_sdp(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!session) return 0;
    negotiate_answer(*session, kEnabled);
    auto choice = negotiate_offer(*session, kEnabled);
    if (!choice) return 0;
    LocalSdp answer;
    answer.address = "127.0.0.1";
    answer.rtp_port = 20000;
    answer.rtcp_port = 20001;
    answer.codecs = {choice->stream.codec};
    answer.telephone_event_pt = choice->stream.telephone_event_pt;
    answer.direction = answer_direction(choice->stream.remote_direction, false);
    answer.declined = choice->declined;
    answer.audio_index = choice->audio_index;
    build_sdp(answer);
    return 0;
}
