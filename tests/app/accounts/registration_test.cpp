#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/accounts/account_registration.h"
#include "app/accounts/account_slots.h"
#include "app/accounts/default_account.h"
#include "app/phone_tables.h"
#include "tests/app/accounts/registrar.h"
#include "tests/sip/engine_fixture.h"

namespace {

using namespace app;
using namespace std::chrono_literals;
using sua::test::header_value;

AccountSlot SoftPhone(const Registrar& registrar, const char* user, const char* interval = "60") {
    AccountSlot slot;
    slot.reg_srv = registrar.server();
    slot.login = slot.reg_user = user;
    slot.reg_pwd = "secret";
    slot.reg_timeout = interval;
    slot.is_enable = true;
    return slot;
}

class AccountRegistrationTest : public sua::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        ResetPhoneTables();
    }
    // Accounts leave the engine before it goes down, so its shut-down waits for no registrar.
    void TearDown() override {
        for (sua::AccId acc = 0; acc < static_cast<sua::AccId>(sua::MAX_ACCOUNTS); ++acc) sua::acc_del(acc);
        EngineFixture::TearDown();
    }
};

TEST_F(AccountRegistrationTest, SoftPhoneRegistersItsOwnUriForItsInterval) {
    struct IntervalCase {
        const char* text;
        const char* expires;
    };
    // A text that is no positive number leaves the engine's default of 300 seconds.
    const IntervalCase cases[] = {{"60", "60"}, {"abc", "300"}, {"-5", "300"}, {"", "300"}};
    for (const IntervalCase& c : cases) {
        Registrar registrar;
        const int acc = AddSipAccount(SoftPhone(registrar, "1'01", c.text));
        ASSERT_NE(acc, -1) << c.text;
        const std::string request = registrar.NextRegister();
        EXPECT_EQ(request.rfind("REGISTER sip:1'01@" + registrar.server() + " SIP/2.0\r\n", 0), 0u) << request;
        EXPECT_NE(header_value(request, "From").find("sip:1'01@" + registrar.server()), std::string::npos);
        EXPECT_EQ(header_value(request, "Expires"), c.expires) << c.text;
        sua::acc_del(acc);
    }
}

TEST_F(AccountRegistrationTest, DeskPhoneAccountIsAddedButNeverRegisters) {
    Registrar soft_registrar;
    Registrar desk_registrar;
    AccountSlot desk = SoftPhone(desk_registrar, "200");
    desk.phone_type = true;
    EXPECT_NE(AddSipAccount(SoftPhone(soft_registrar, "100")), -1);
    const int desk_acc = AddSipAccount(desk);
    EXPECT_NE(desk_acc, -1);
    EXPECT_FALSE(soft_registrar.NextRegister().empty());
    EXPECT_EQ(desk_registrar.NextRegister(500ms), "");
    sua::AccInfo info;
    ASSERT_EQ(sua::acc_get_info(desk_acc, &info), sua::SUCCESS);
    EXPECT_FALSE(info.has_registration);
}

TEST_F(AccountRegistrationTest, AddRefusedByTheEngineGivesMinusOne) {
    Registrar registrar;
    AccountSlot desk = SoftPhone(registrar, "200");
    desk.phone_type = true;
    for (unsigned i = 0; i < sua::MAX_ACCOUNTS; ++i) ASSERT_NE(AddSipAccount(desk), -1);
    EXPECT_EQ(AddSipAccount(desk), -1);
}

class ReregisterTickTest : public AccountRegistrationTest {
protected:
    // Slot 0 failed its registration, slot 1 is registered, slot 2 is disabled.
    void SetUp() override {
        AccountRegistrationTest::SetUp();
        g_accounts[0] = SoftPhone(failing_, "100");
        g_accounts[1] = SoftPhone(online_, "101");
        g_accounts[2] = SoftPhone(disabled_, "102");
        g_accounts[2].is_enable = false;
        g_accounts[0].acc_id = AddSipAccount(g_accounts[0]);
        g_accounts[1].acc_id = AddSipAccount(g_accounts[1]);
        failing_.Answer(failing_.NextRegister(), 404, port);
        online_.Answer(online_.NextRegister(), 200, port);
        g_accounts[1].registered = true;
        ASSERT_TRUE(reports.wait_for(2));
    }

    Registrar failing_;
    Registrar online_;
    Registrar disabled_;
};

TEST_F(ReregisterTickTest, RetriesOnlyTheEnabledUnregisteredSlotsInTheEngine) {
    OnReregisterTick();
    const std::string retry = failing_.NextRegister();
    ASSERT_FALSE(retry.empty());
    EXPECT_NE(g_accounts[0].acc_id, -1);
    EXPECT_EQ(online_.NextRegister(300ms), "");
    EXPECT_EQ(disabled_.NextRegister(0ms), "");
    EXPECT_EQ(g_accounts[2].acc_id, -1);
}

TEST_F(ReregisterTickTest, SlotWhoseAddFailedIsNotTriedAgain) {
    sua::acc_del(g_accounts[0].acc_id);
    g_accounts[0].acc_id = -1;
    OnReregisterTick();
    EXPECT_EQ(failing_.NextRegister(300ms), "");
    EXPECT_EQ(g_accounts[0].acc_id, -1);
}

TEST_F(ReregisterTickTest, NothingHappensWhileTheDefaultIsADeskPhone) {
    g_accounts[1].phone_type = true;
    MakeDefaultAccount(1);
    OnReregisterTick();
    EXPECT_EQ(failing_.NextRegister(300ms), "");
}

}  // namespace
