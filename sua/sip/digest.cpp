#include "sua/sip/digest.h"

#include <osipparser2/osip_md5.h>
#include <osipparser2/osip_parser.h>

#include <cstdio>
#include <strings.h>

#include "sua/sip/message_builder.h"

namespace sua::sip {
namespace {

std::string unquote(const char* text) {
    if (!text) return "";
    std::string value = text;
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return value;
}

// qop options are a quoted comma-separated list ("auth,auth-int").
bool offers_auth(const std::string& options) {
    size_t start = 0;
    while (start <= options.size()) {
        size_t end = options.find(',', start);
        if (end == std::string::npos) end = options.size();
        std::string option = options.substr(start, end - start);
        option.erase(0, option.find_first_not_of(" \t"));
        option.erase(option.find_last_not_of(" \t") + 1);
        if (strcasecmp(option.c_str(), "auth") == 0) return true;
        start = end + 1;
    }
    return false;
}

void read_list(const osip_list_t* list, bool proxy, std::vector<DigestChallenge>* out) {
    for (int i = 0; i < osip_list_size(list); ++i) {
        auto* header = static_cast<osip_www_authenticate_t*>(osip_list_get(list, i));
        if (!header->auth_type || strcasecmp(header->auth_type, "Digest") != 0) continue;
        DigestChallenge challenge;
        challenge.proxy = proxy;
        challenge.algorithm = unquote(header->algorithm);
        if (!challenge.algorithm.empty() && strcasecmp(challenge.algorithm.c_str(), "MD5") != 0) continue;
        challenge.realm = unquote(header->realm);
        challenge.nonce = unquote(header->nonce);
        challenge.opaque = unquote(header->opaque);
        challenge.qop_auth = offers_auth(unquote(header->qop_options));
        challenge.stale = strcasecmp(unquote(header->stale).c_str(), "true") == 0;
        out->push_back(challenge);
    }
}

std::string request_uri_text(const osip_message_t* request) {
    char* text = nullptr;
    if (osip_uri_to_str(request->req_uri, &text) != OSIP_SUCCESS || !text) return "";
    std::string uri = text;
    osip_free(text);
    return uri;
}

void remove_authorizations(osip_message_t* request) {
    while (osip_list_size(&request->authorizations) > 0) {
        auto* header = static_cast<osip_authorization_t*>(osip_list_get(&request->authorizations, 0));
        osip_list_remove(&request->authorizations, 0);
        osip_authorization_free(header);
    }
    while (osip_list_size(&request->proxy_authorizations) > 0) {
        auto* header = static_cast<osip_authorization_t*>(osip_list_get(&request->proxy_authorizations, 0));
        osip_list_remove(&request->proxy_authorizations, 0);
        osip_authorization_free(header);
    }
}

}  // namespace

std::string md5_hex(const std::string& text) {
    osip_MD5_CTX context;
    osip_MD5Init(&context);
    osip_MD5Update(&context, reinterpret_cast<unsigned char*>(const_cast<char*>(text.data())),
                   static_cast<unsigned>(text.size()));
    unsigned char digest[16];
    osip_MD5Final(digest, &context);
    char hex[33];
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return std::string(hex, 32);
}

std::string digest_response(const DigestInput& in) {
    const std::string ha1 = md5_hex(in.username + ":" + in.realm + ":" + in.password);
    const std::string ha2 = md5_hex(in.method + ":" + in.uri);
    if (in.qop.empty()) return md5_hex(ha1 + ":" + in.nonce + ":" + ha2);
    return md5_hex(ha1 + ":" + in.nonce + ":" + in.nonce_count + ":" + in.cnonce + ":" + in.qop + ":" + ha2);
}

std::vector<DigestChallenge> read_challenges(const osip_message_t* response) {
    std::vector<DigestChallenge> challenges;
    read_list(&response->www_authenticates, false, &challenges);
    read_list(&response->proxy_authenticates, true, &challenges);
    return challenges;
}

const CredInfo* find_credential(const std::vector<CredInfo>& creds, const std::string& realm) {
    for (const CredInfo& cred : creds)
        if (cred.realm == realm) return &cred;
    for (const CredInfo& cred : creds)
        if (cred.realm == "*") return &cred;
    return nullptr;
}

bool DigestSession::accept_challenge(const osip_message_t* response, const std::vector<CredInfo>& creds) {
    std::vector<Answered> next;
    for (const DigestChallenge& challenge : read_challenges(response)) {
        if (!find_credential(creds, challenge.realm)) continue;
        for (const Answered& previous : challenges_)
            if (previous.challenge.nonce == challenge.nonce && previous.challenge.realm == challenge.realm &&
                !challenge.stale)
                return false;
        next.push_back(Answered{challenge, 0});
    }
    if (next.empty()) return false;
    challenges_ = std::move(next);
    return true;
}

void DigestSession::authorize(osip_message_t* request, const std::vector<CredInfo>& creds) {
    remove_authorizations(request);
    const std::string uri = request_uri_text(request);
    for (Answered& answered : challenges_) {
        const DigestChallenge& c = answered.challenge;
        const CredInfo* cred = find_credential(creds, c.realm);
        if (!cred) continue;
        DigestInput input{cred->username, c.realm, cred->data, request->sip_method, uri, c.nonce, "", "", ""};
        if (c.qop_auth) {
            char count[9];
            std::snprintf(count, sizeof count, "%08x", ++answered.nonce_count);
            input.qop = "auth";
            input.nonce_count = count;
            input.cnonce = new_tag();
        }
        std::string header = "Digest username=\"" + cred->username + "\", realm=\"" + c.realm +
                             "\", nonce=\"" + c.nonce + "\", uri=\"" + uri + "\", response=\"" +
                             digest_response(input) + "\", algorithm=MD5";
        if (!c.opaque.empty()) header += ", opaque=\"" + c.opaque + "\"";
        if (c.qop_auth) header += ", qop=auth, nc=" + input.nonce_count + ", cnonce=\"" + input.cnonce + "\"";
        if (c.proxy) osip_message_set_proxy_authorization(request, header.c_str());
        else osip_message_set_authorization(request, header.c_str());
    }
    osip_message_force_update(request);
}

}  // namespace sua::sip
