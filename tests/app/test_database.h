// A private temporary folder and a database shaped like the shipped template, for tests.
#pragma once

#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Writes a database with the four tables and the one `system` row of the template.
void WriteTemplateDatabase(const std::string& path);

// Runs statements on a file directly, bypassing the phone's connection.
void RunSql(const std::string& path, const std::string& sql);
// The single text result of a query on a file ("" when none or NULL).
std::string QueryText(const std::string& path, const std::string& sql);
