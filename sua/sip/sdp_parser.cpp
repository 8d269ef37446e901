#include "sua/sip/sdp_parser.h"

#include <charconv>
#include <cstdlib>
#include <vector>

namespace sua::sip {
namespace {

constexpr int kMaxPayloadType = 127;
constexpr unsigned kMaxPort = 65535;

// Encodings of the static payload types a peer may offer without an rtpmap.
struct StaticFormat {
    int payload_type;
    const char* encoding;
    unsigned clock_rate;
};
constexpr StaticFormat kStaticFormats[] = {
    {0, "PCMU", 8000}, {3, "GSM", 8000},  {4, "G723", 8000},  {8, "PCMA", 8000},
    {9, "G722", 8000}, {15, "G728", 8000}, {18, "G729", 8000},
};

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

template <typename Number>
std::optional<Number> to_number(std::string_view text) {
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<MediaDirection> direction_of(std::string_view attribute) {
    if (attribute == "sendrecv") return MediaDirection::SendRecv;
    if (attribute == "sendonly") return MediaDirection::SendOnly;
    if (attribute == "recvonly") return MediaDirection::RecvOnly;
    if (attribute == "inactive") return MediaDirection::Inactive;
    return std::nullopt;
}

// "IN IP4 192.0.2.1" -> the address.
std::optional<std::string> parse_connection(std::string_view value) {
    auto fields = split(value, ' ');
    if (fields.size() < 3 || fields[0] != "IN" || (fields[1] != "IP4" && fields[1] != "IP6")) {
        return std::nullopt;
    }
    // A multicast address may carry "/ttl"; the address alone is kept.
    std::string_view address = fields[2].substr(0, fields[2].find('/'));
    if (address.empty()) return std::nullopt;
    return std::string(address);
}

bool parse_origin(std::string_view value, SdpSession& session) {
    auto fields = split(value, ' ');
    if (fields.size() != 6) return false;
    auto id = to_number<uint64_t>(fields[1]);
    auto version = to_number<uint64_t>(fields[2]);
    if (!id || !version) return false;
    session.origin_user = fields[0];
    session.session_id = *id;
    session.session_version = *version;
    session.origin_address = fields[5];
    return true;
}

bool parse_media_line(std::string_view value, SdpMedia& media) {
    auto fields = split(value, ' ');
    if (fields.size() < 4) return false;
    // "port/count" is allowed; the count is of no use to a single stream.
    auto port = to_number<unsigned>(fields[1].substr(0, fields[1].find('/')));
    if (!port || *port > kMaxPort) return false;
    media.type = fields[0];
    media.port = *port;
    media.protocol = fields[2];
    for (std::size_t i = 3; i < fields.size(); ++i) {
        media.format_tokens.emplace_back(fields[i]);
        auto payload_type = to_number<int>(fields[i]);
        if (!payload_type || *payload_type < 0 || *payload_type > kMaxPayloadType) continue;
        SdpFormat format;
        format.payload_type = *payload_type;
        for (const auto& known : kStaticFormats) {
            if (known.payload_type == *payload_type) {
                format.encoding = known.encoding;
                format.clock_rate = known.clock_rate;
            }
        }
        media.formats.push_back(format);
    }
    return true;
}

SdpFormat* find_format(SdpMedia& media, std::string_view payload_type_text) {
    auto payload_type = to_number<int>(payload_type_text);
    if (!payload_type) return nullptr;
    for (auto& format : media.formats) {
        if (format.payload_type == *payload_type) return &format;
    }
    return nullptr;
}

// "<pt> <encoding>/<rate>[/<channels>]"
void apply_rtpmap(std::string_view value, SdpMedia& media) {
    const std::size_t space = value.find(' ');
    if (space == std::string_view::npos) return;
    SdpFormat* format = find_format(media, value.substr(0, space));
    if (!format) return;
    auto parts = split(value.substr(space + 1), '/');
    if (parts.size() < 2) return;
    auto clock_rate = to_number<unsigned>(parts[1]);
    if (!clock_rate || *clock_rate == 0) return;
    unsigned channels = 1;
    if (parts.size() > 2) {
        auto count = to_number<unsigned>(parts[2]);
        if (!count || *count == 0) return;
        channels = *count;
    }
    format->encoding = parts[0];
    format->clock_rate = *clock_rate;
    format->channels = channels;
}

void apply_fmtp(std::string_view value, SdpMedia& media) {
    const std::size_t space = value.find(' ');
    if (space == std::string_view::npos) return;
    if (SdpFormat* format = find_format(media, value.substr(0, space))) {
        format->fmtp = value.substr(space + 1);
    }
}

// "<port> [IN IP4|IP6 <address>]"
void apply_rtcp(std::string_view value, SdpMedia& media) {
    auto parts = split(value, ' ');
    auto port = parts.empty() ? std::nullopt : to_number<unsigned>(parts[0]);
    if (!port || *port == 0 || *port > kMaxPort) return;
    media.rtcp_port = *port;
    if (parts.size() == 4 && parts[1] == "IN" && (parts[2] == "IP4" || parts[2] == "IP6")) {
        media.rtcp_address = parts[3];
    }
}

void apply_attribute(std::string_view value, SdpSession& session, SdpMedia* media) {
    const std::size_t colon = value.find(':');
    const std::string_view name = value.substr(0, colon);
    const std::string_view argument =
        colon == std::string_view::npos ? std::string_view() : value.substr(colon + 1);
    if (auto direction = direction_of(name)) {
        if (media) {
            media->has_direction = true;
            media->direction = *direction;
        } else {
            session.direction = *direction;
        }
        return;
    }
    if (!media) return;
    if (name == "rtpmap") apply_rtpmap(argument, *media);
    if (name == "fmtp") apply_fmtp(argument, *media);
    if (name == "rtcp") apply_rtcp(argument, *media);
}

bool every_stream_has_address(const SdpSession& session) {
    for (const auto& media : session.media) {
        if (media.port != 0 && media.connection_address.empty() &&
            session.connection_address.empty()) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<SdpSession> parse_sdp(std::string_view text) {
    SdpSession session;
    bool has_version = false;
    bool has_origin = false;
    for (std::string_view line : split(text, '\n')) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        if (line.size() < 2 || line[1] != '=') return std::nullopt;
        const char type = line[0];
        const std::string_view value = line.substr(2);
        SdpMedia* media = session.media.empty() ? nullptr : &session.media.back();
        switch (type) {
            case 'v':
                if (value != "0") return std::nullopt;
                has_version = true;
                break;
            case 'o':
                if (!parse_origin(value, session)) return std::nullopt;
                has_origin = true;
                break;
            case 's': session.session_name = value; break;
            case 'c': {
                auto address = parse_connection(value);
                if (!address) return std::nullopt;
                (media ? media->connection_address : session.connection_address) = *address;
                break;
            }
            case 'm': {
                SdpMedia parsed;
                if (!parse_media_line(value, parsed)) return std::nullopt;
                session.media.push_back(std::move(parsed));
                break;
            }
            case 'a': apply_attribute(value, session, media); break;
            default: break;
        }
    }
    if (!has_version || !has_origin || session.media.empty()) return std::nullopt;
    if (!every_stream_has_address(session)) return std::nullopt;
    return session;
}

}  // namespace sua::sip
