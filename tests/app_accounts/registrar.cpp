#include "tests/app_accounts/registrar.h"

using sua::test::header_value;

std::string Registrar::NextRegister(std::chrono::milliseconds wait) const {
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return "";
        const std::string message = peer_.receive(left);
        if (message.empty() || message.rfind("REGISTER ", 0) == 0) return message;
    }
}

void Registrar::Answer(const std::string& request, int code, unsigned to_port) const {
    std::string extra;
    if (code == 200) extra = "Contact: " + header_value(request, "Contact") + ";expires=3600\r\n";
    peer_.send("SIP/2.0 " + std::to_string(code) + " Answer\r\n" +
                   "Via: " + header_value(request, "Via") + "\r\n" +
                   "From: " + header_value(request, "From") + "\r\n" +
                   "To: " + header_value(request, "To") + ";tag=registrar\r\n" +
                   "Call-ID: " + header_value(request, "Call-ID") + "\r\n" +
                   "CSeq: " + header_value(request, "CSeq") + "\r\n" + extra +
                   "Content-Length: 0\r\n\r\n",
               to_port);
}
