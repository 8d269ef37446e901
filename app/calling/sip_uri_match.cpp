#include "app/calling/sip_uri_match.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string>

namespace app {

namespace {

struct SipUri {
    std::string scheme;
    std::string user;
    std::string host;
    std::string port;
    std::map<std::string, std::string> params;  // names lower-case
};

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    const int lower = std::tolower(static_cast<unsigned char>(c));
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

std::string Unescaped(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The URI inside the angle brackets of a name-addr, else the text up to its header parameters.
std::string_view UriPart(std::string_view text) {
    const size_t open = text.find('<');
    if (open != std::string_view::npos) {
        const size_t close = text.find('>', open);
        if (close == std::string_view::npos) return {};
        return text.substr(open + 1, close - open - 1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    return text.substr(0, text.find_first_of("; \t"));
}

void ReadParams(std::string_view text, SipUri* uri) {
    while (!text.empty()) {
        const size_t end = text.find(';');
        const std::string_view param = text.substr(0, end);
        const size_t equals = param.find('=');
        const std::string name = Lower(param.substr(0, equals));
        if (!name.empty()) uri->params[name] = equals == std::string_view::npos ? "" : Lower(Unescaped(param.substr(equals + 1)));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

// Splits "host:port"; a bracketed IPv6 host keeps its colons.
bool ReadHostPort(std::string_view text, SipUri* uri) {
    size_t colon = std::string_view::npos;
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string_view::npos) return false;
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':') return false;
            colon = close + 1;
        }
    } else {
        colon = text.find(':');
    }
    uri->host = Lower(text.substr(0, colon));
    if (colon != std::string_view::npos) uri->port = std::string(text.substr(colon + 1));
    return !uri->host.empty();
}

std::optional<SipUri> ParseSipUri(std::string_view text) {
    text = UriPart(text);
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    SipUri uri;
    uri.scheme = Lower(text.substr(0, colon));
    if (uri.scheme != "sip" && uri.scheme != "sips") return std::nullopt;
    text.remove_prefix(colon + 1);
    text = text.substr(0, text.find('?'));
    const size_t at = text.rfind('@', text.find(';'));
    if (at != std::string_view::npos) {
        const std::string_view userinfo = text.substr(0, at);
        uri.user = Unescaped(userinfo.substr(0, userinfo.find(':')));
        text.remove_prefix(at + 1);
    }
    const size_t semicolon = text.find(';');
    if (!ReadHostPort(text.substr(0, semicolon), &uri)) return std::nullopt;
    if (semicolon != std::string_view::npos) ReadParams(text.substr(semicolon + 1), &uri);
    return uri;
}

// A parameter in both must agree; these few must also be in both or in neither.
bool ParamsMatch(const SipUri& a, const SipUri& b) {
    for (const auto& [name, value] : a.params) {
        const auto other = b.params.find(name);
        if (other != b.params.end() && other->second != value) return false;
    }
    for (const char* name : {"user", "ttl", "method", "maddr"}) {
        if (a.params.count(name) != b.params.count(name)) return false;
    }
    return true;
}

}  // namespace

bool SameSipUri(std::string_view a, std::string_view b) {
    const std::optional<SipUri> first = ParseSipUri(a);
    const std::optional<SipUri> second = ParseSipUri(b);
    return first && second && first->scheme == second->scheme && first->user == second->user &&
           first->host == second->host && first->port == second->port && ParamsMatch(*first, *second);
}

}  // namespace app
