// HTTP digest authentication of requests (RFC 2617, MD5, with and without qop "auth").
#pragma once

#include <osipparser2/osip_message.h>

#include <string>
#include <vector>

#include "sua/sua.h"

namespace sua::sip {

std::string md5_hex(const std::string& text);

struct DigestInput {
    std::string username;
    std::string realm;
    std::string password;
    std::string method;
    std::string uri;
    std::string nonce;
    std::string qop;          // "auth" or empty
    std::string nonce_count;  // "00000001"; with qop only
    std::string cnonce;       // with qop only
};

// The request-digest of RFC 2617 3.2.2.1 as 32 lower-case hex digits.
std::string digest_response(const DigestInput& input);

// One challenge of a 401 (WWW-Authenticate) or 407 (Proxy-Authenticate), unquoted.
struct DigestChallenge {
    bool proxy = false;
    std::string realm;
    std::string nonce;
    std::string opaque;
    std::string algorithm;
    bool qop_auth = false;  // the server offers qop "auth"
    bool stale = false;
};

// The MD5 digest challenges of a response, in order; unsupported schemes are skipped.
std::vector<DigestChallenge> read_challenges(const osip_message_t* response);

// Answers challenges for one account and keeps what a later request of the same account
// needs to authorize itself in advance (the last challenges and their nonce counts).
class DigestSession {
public:
    // Takes the challenges of a 401/407. False when none can be answered with the
    // credentials, or when they repeat a nonce that was already answered and not stale
    // (the password was refused).
    bool accept_challenge(const osip_message_t* response, const std::vector<CredInfo>& creds);
    // Adds Authorization / Proxy-Authorization headers for the stored challenges.
    void authorize(osip_message_t* request, const std::vector<CredInfo>& creds);
    bool has_challenge() const { return !challenges_.empty(); }
    void clear() { challenges_.clear(); }

private:
    struct Answered {
        DigestChallenge challenge;
        unsigned nonce_count = 0;
    };
    std::vector<Answered> challenges_;
};

// The credential that answers a realm: the first with that realm, else the first with "*".
const CredInfo* find_credential(const std::vector<CredInfo>& creds, const std::string& realm);

}  // namespace sua::sip
