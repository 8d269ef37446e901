#include "sua/sip/wire_codec.h"

#include <osipparser2/osip_parser.h>

#include <cstdlib>
#include <cstring>

#include "sua/sip/cipher_attachment.h"

namespace sua::sip {
namespace {

// Names the first mandatory part a message lacks, or nullptr when it has them all.
const char* missing_part(const osip_message_t* msg) {
    if (MSG_IS_REQUEST(msg)) {
        if (!msg->sip_method || !msg->req_uri) return "request line";
    } else if (msg->status_code < 100 || msg->status_code > 699) {
        return "status line";
    }
    if (osip_list_size(&msg->vias) == 0) return "Via header";
    if (!msg->from || !msg->from->url) return "From header";
    if (!msg->to || !msg->to->url) return "To header";
    if (!msg->call_id || !msg->call_id->number) return "Call-ID header";
    if (!msg->cseq || !msg->cseq->method || !msg->cseq->number) return "CSeq header";
    if (MSG_IS_REQUEST(msg) && std::strcmp(msg->cseq->method, msg->sip_method) != 0)
        return "CSeq method";
    const osip_via_t* via = static_cast<const osip_via_t*>(osip_list_get(&msg->vias, 0));
    if (!via || !via->host || !via->protocol) return "Via header";
    return nullptr;
}

void discard_trace(const char*, int, osip_trace_level_t, const char*, va_list) {}

// The parser's tables are filled once per process. osip2's own trace stays silent: the
// engine logs what matters in its own lines.
void ensure_parser_ready() {
    static const bool ready = [] {
        osip_trace_initialize_func(TRACE_LEVEL0, &discard_trace);
        for (int level = TRACE_LEVEL0; level < END_TRACE_LEVEL; ++level)
            osip_trace_disable_level(static_cast<osip_trace_level_t>(level));
        parser_init();
        return true;
    }();
    (void)ready;
}

}  // namespace

Status print_message(osip_message_t* message, std::string* printed) {
    ensure_parser_ready();
    printed->clear();
    char* text = nullptr;
    size_t text_length = 0;
    if (osip_message_to_str(message, &text, &text_length) != OSIP_SUCCESS || !text)
        return E_INVALID_ARG;
    const bool fits = text_length <= MAX_PRINTED_MESSAGE;
    if (fits) printed->assign(text, text_length);
    osip_free(text);
    return fits ? SUCCESS : E_MSG_TOO_LONG;
}

std::string encipher_printed(const std::string& printed) {
    char buffer[MAX_PACKET_LEN];
    std::memcpy(buffer, printed.data(), printed.size());
    const size_t packet_length = cipher_encrypt_in_place(buffer, printed.size());
    return std::string(buffer, packet_length);
}

Decoded decode_datagram(char* buffer, size_t length) {
    Decoded result;
    if (length <= kMinDatagram) return result;
    buffer[length] = '\0';
    size_t start = 0;
    while (start < length && (buffer[start] == '\r' || buffer[start] == '\n')) ++start;
    if (start == length) {
        result.outcome = Decoded::KEEP_ALIVE;
        return result;
    }
    ensure_parser_ready();
    char* text = buffer + start;
    const size_t text_length = cipher_decrypt_if_marked(text, length - start);
    result.text = text;
    result.text_length = text_length;
    osip_event_t* event = osip_parse(text, text_length);
    if (!event || !event->sip) {
        if (event) osip_event_free(event);
        result.outcome = Decoded::PARSE_ERROR;
        result.error = "syntax error";
        return result;
    }
    if (const char* missing = missing_part(event->sip)) {
        osip_event_free(event);
        result.outcome = Decoded::PARSE_ERROR;
        result.error = std::string("missing or bad ") + missing;
        return result;
    }
    result.outcome = Decoded::MESSAGE;
    result.event = event;
    return result;
}

}  // namespace sua::sip
