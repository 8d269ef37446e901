#include <gtest/gtest.h>

#include <string>

#include "app/accounts/account_form_fields.h"

namespace {

using namespace app;

AccountFormFields Filled() {
    return {"pbx.example", "8060", "100", "secret", "60", "Provider", "Desk"};
}

struct FormCase {
    const char* what;
    void (*change)(AccountFormFields&);
    bool storable;
};

TEST(AccountFormFieldsTest, RequiredFieldsAndLimits) {
    const FormCase cases[] = {
        {"all filled", [](AccountFormFields&) {}, true},
        {"empty password is allowed", [](AccountFormFields& f) { f.password.clear(); }, true},
        {"no host", [](AccountFormFields& f) { f.host.clear(); }, false},
        {"no port", [](AccountFormFields& f) { f.port.clear(); }, false},
        {"no user", [](AccountFormFields& f) { f.user.clear(); }, false},
        {"no interval", [](AccountFormFields& f) { f.interval.clear(); }, false},
        {"no provider", [](AccountFormFields& f) { f.isp.clear(); }, false},
        {"no display name", [](AccountFormFields& f) { f.display_name.clear(); }, false},
        {"user at its limit", [](AccountFormFields& f) { f.user = std::string(31, 'u'); }, true},
        {"user past its limit", [](AccountFormFields& f) { f.user = std::string(32, 'u'); }, false},
        {"password past its limit", [](AccountFormFields& f) { f.password = std::string(32, 'p'); }, false},
        {"server of 63 bytes", [](AccountFormFields& f) { f.host = std::string(54, 'h'); f.port = "12345678"; }, true},
        {"server of 64 bytes", [](AccountFormFields& f) { f.host = std::string(55, 'h'); f.port = "12345678"; }, false},
        {"interval of 8 bytes", [](AccountFormFields& f) { f.interval = "12345678"; }, false},
        // Limits count bytes: ten three-byte characters are 30, eleven are 33.
        {"display name of 30 bytes", [](AccountFormFields& f) { f.display_name = "桌面电话桌面电话桌面"; }, true},
        {"display name of 33 bytes", [](AccountFormFields& f) { f.display_name = "桌面电话桌面电话桌面电"; }, false},
        {"provider past its limit", [](AccountFormFields& f) { f.isp = std::string(32, 'i'); }, false},
    };
    for (const FormCase& c : cases) {
        AccountFormFields fields = Filled();
        c.change(fields);
        EXPECT_EQ(AccountFormIsStorable(fields), c.storable) << c.what;
    }
}

TEST(AccountFormFieldsTest, ServerIsJoinedAndSplitAtTheFirstColon) {
    EXPECT_EQ(ServerText(Filled()), "pbx.example:8060");
    struct SplitCase {
        const char* stored;
        const char* host;
        const char* port;
    };
    const SplitCase cases[] = {
        {"pbx.example:8060", "pbx.example", "8060"},
        {"pbx.example", "pbx.example", ""},
        {"a:b:c", "a", "b:c"},
        {"", "", ""},
        {"host-of-thirty-one-characters-x:1234567", "host-of-thirty-one-characters-x", "1234567"},
    };
    for (const SplitCase& c : cases) {
        const ServerParts parts = SplitServer(c.stored);
        EXPECT_EQ(parts.host, c.host) << c.stored;
        EXPECT_EQ(parts.port, c.port) << c.stored;
    }
}

}  // namespace
