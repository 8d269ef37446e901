// The history and directory statements on a database shaped like the template: a fixture that
// adds calls and contacts and reads back one column of what a query finds.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/directory/directory_query.h"
#include "app/history/history_query.h"
#include "app/store/database.h"
#include "tests/app/test_database.h"

using Texts = std::vector<std::string>;

class PanelQueriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_.File("panels.db");
        WriteTemplateDatabase(path_);
        ASSERT_TRUE(app::OpenDatabase(path_));
        app::ExecStatement("PRAGMA synchronous=OFF");
    }
    void TearDown() override { app::CloseDatabase(); }

    // One column of every row a query finds, in order.
    static Texts Column(const std::string& sql, const char* column) {
        Texts texts;
        app::ReadRows(sql, [&](const app::ResultRow& row) { texts.push_back(row.Text(column)); });
        return texts;
    }
    void AddCall(int type, int answered, const std::string& number, const std::string& time,
                 const std::string& length = "0", const std::string& display_name = "") {
        app::ExecStatement(app::FormatStatement(
            "insert into history(type, answered, number, time, length, display_name) values(%d, %d, '%s', '%s', '%s', '%s')",
            type, answered, app::QuoteText(number).c_str(), app::QuoteText(time).c_str(), length.c_str(),
            app::QuoteText(display_name).c_str()));
    }
    void AddContact(const std::string& name, const std::string& phone, int type = app::CONTACT_PUBLIC,
                    const std::string& email = "") {
        app::ExecStatement(app::SaveContactStatement({name, phone, email, type, 0}));
    }

    TempDir dir_;
    std::string path_;
};
