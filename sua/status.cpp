#include <cstdio>

#include "sua/sua.h"

namespace sua {
namespace {

const char* sip_reason(int code) {
    switch (code) {
        case 100: return "Trying";
        case 180: return "Ringing";
        case 181: return "Call Is Being Forwarded";
        case 182: return "Queued";
        case 183: return "Session Progress";
        case 200: return "OK";
        case 202: return "Accepted";
        case 301: return "Moved Permanently";
        case 302: return "Moved Temporarily";
        case 380: return "Alternative Service";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 402: return "Payment Required";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 406: return "Not Acceptable";
        case 407: return "Proxy Authentication Required";
        case 408: return "Request Timeout";
        case 410: return "Gone";
        case 413: return "Request Entity Too Large";
        case 414: return "Request-URI Too Long";
        case 415: return "Unsupported Media Type";
        case 416: return "Unsupported URI Scheme";
        case 420: return "Bad Extension";
        case 421: return "Extension Required";
        case 423: return "Interval Too Brief";
        case 480: return "Temporarily Unavailable";
        case 481: return "Call/Transaction Does Not Exist";
        case 482: return "Loop Detected";
        case 483: return "Too Many Hops";
        case 484: return "Address Incomplete";
        case 485: return "Ambiguous";
        case 486: return "Busy Here";
        case 487: return "Request Terminated";
        case 488: return "Not Acceptable Here";
        case 491: return "Request Pending";
        case 500: return "Server Internal Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Server Time-out";
        case 505: return "Version Not Supported";
        case 513: return "Message Too Large";
        case 600: return "Busy Everywhere";
        case 603: return "Decline";
        case 604: return "Does Not Exist Anywhere";
        case 606: return "Not Acceptable";
        default: return nullptr;
    }
}

const char* engine_reason(Status status) {
    switch (status) {
        case SUCCESS: return "Success";
        case E_ADDR_IN_USE: return "Address already in use";
        case E_UNKNOWN: return "Unknown error";
        case E_INVALID_ARG: return "Invalid argument";
        case E_NOT_FOUND: return "Not found";
        case E_NO_MEMORY: return "Not enough memory";
        case E_BUSY: return "Object is busy";
        case E_INVALID_OP: return "Invalid operation";
        case E_TOO_MANY: return "Too many objects";
        case E_TIMEDOUT: return "Operation timed out";
        case E_NOT_SUPPORTED: return "Option or operation not supported";
        case E_MSG_TOO_LONG: return "Message too long";
        case E_INVALID_DTMF: return "Invalid DTMF digit";
        case E_NOT_INITIALIZED: return "Engine not initialised";
        default: return nullptr;
    }
}

}  // namespace

std::string status_text(Status status) {
    if (status >= 100 && status <= 699) {
        const char* reason = sip_reason(status);
        if (reason) return reason;
        char generic[32];
        std::snprintf(generic, sizeof generic, "SIP status %d", status);
        return generic;
    }
    if (const char* reason = engine_reason(status)) return reason;
    char unknown[48];
    std::snprintf(unknown, sizeof unknown, "Unknown error %d", status);
    return unknown;
}

}  // namespace sua
