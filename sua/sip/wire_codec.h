// Turning messages into datagrams and datagrams into messages: printing within the
// transport's limit and enciphering on the way out; length checks, CR LF skipping,
// deciphering and parsing on the way in. No sockets here.
#pragma once

#include <sys/time.h>  // osip2 uses timeval without including it
#include <osip2/osip.h>

#include <cstddef>
#include <string>

#include "sua/sua.h"

namespace sua::sip {

// Prints the message; E_MSG_TOO_LONG (and `printed` empty) beyond MAX_PRINTED_MESSAGE bytes.
Status print_message(osip_message_t* message, std::string* printed);

// Frames and enciphers a printed message (as print_message gives it) with index 0.
std::string encipher_printed(const std::string& printed);

// Datagrams of this size or less are dropped before anything else looks at them.
constexpr size_t kMinDatagram = 32;

struct Decoded {
    enum Outcome { DROPPED, KEEP_ALIVE, PARSE_ERROR, MESSAGE };
    Outcome outcome = DROPPED;
    osip_event_t* event = nullptr;  // MESSAGE: owned by the caller
    std::string error;              // PARSE_ERROR: what was wrong
    const char* text = nullptr;     // the text given to the parser (inside the buffer)
    size_t text_length = 0;
};

// `buffer` holds `length` received bytes and must have room for one more (a NUL).
// It is deciphered in place when marked.
Decoded decode_datagram(char* buffer, size_t length);

}  // namespace sua::sip
