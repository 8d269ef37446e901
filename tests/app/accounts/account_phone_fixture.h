// A phone on the headless kit whose accounts register with registrars on 127.0.0.1.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/app/phone_fixture.h"
#include "tests/app/accounts/registrar.h"

struct StoredAccount {
    std::string server;
    std::string user;
    bool enabled = true;
    bool is_default = false;
    bool desk_phone = false;
    std::string display_name = "Name";
    std::string isp = "ISP";
    std::string interval = "60";
};

class AccountPhoneTest : public PhoneTest {
protected:
    void TearDown() override;

    // Starts the phone and runs its one-second start-up tick.
    void StartAndTick();
    // Starts the phone with these rows in table `account` and runs the start-up tick.
    void StartWith(const std::vector<StoredAccount>& accounts);
    // Quits (saving both tables) and starts again on the same data.
    void Restart();
    // Answers the registrar's next REGISTER with the code and waits until the phone has
    // handled the engine's report of that answer.
    void AnswerNextRegister(Registrar& registrar, int code);

    void Click(const char* name) { Notify("click", name); }
    // Selects a row of a list as the user would.
    void SelectRow(const char* list_name, int row);
    // Deletes the account of a row through the panel, confirming the question.
    void DeleteRow(int row);
    bool IsSelected(const char* option_name);
    // Selects or deselects an option as the program does (a grouped option reports it).
    void SelectOption(const char* option_name, bool selected);
    void SetText(const char* name, const std::string& text);
    // Fills the form with a soft-phone account at the registrar.
    void FillForm(const Registrar& registrar, const std::string& user);
    // The texts of the cells of a row of a list.
    std::vector<std::string> RowTexts(const char* list_name, int row);
    int RowCount(const char* list_name);
    int SelectedRow(const char* list_name);
    bool Visible(const char* name) { return Control(name)->IsOwnVisible(); }
    std::string Text(const char* name) { return Control(name)->GetText(); }

    std::string db_;

private:
    void RemoveAccountsFromEngine();
    // Notes each registration report once the phone has handled it.
    void RecordHandledReports();

    // Account URI and status of every report the phone has handled, in order.
    std::vector<std::pair<std::string, int>> handled_reports_;
};
