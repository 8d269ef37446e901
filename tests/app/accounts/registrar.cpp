#include "tests/app/accounts/registrar.h"

using sua::test::header_value;

std::string Registrar::NextRegister(std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return "";
        const std::string message = peer_.receive(left);
        if (message.empty()) return "";
        if (message.rfind("REGISTER ", 0) != 0) continue;
        const auto [read_before, is_new] = transactions_.try_emplace(header_value(message, "Via"));
        if (is_new) return message;
        const Answered& answered = read_before->second;
        if (!answered.response.empty()) peer_.send(answered.response, answered.to_port);
    }
}

void Registrar::Answer(const std::string& request, int code, unsigned to_port) {
    std::string extra;
    if (code == 200) extra = "Contact: " + header_value(request, "Contact") + ";expires=3600\r\n";
    const std::string response = sua::test::registrar_reply(request, code, "Answer", extra);
    transactions_[header_value(request, "Via")] = Answered{response, to_port};
    peer_.send(response, to_port);
}
