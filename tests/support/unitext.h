// Helpers for tests: UTF-16 literals as std::u16string, temporary directories, child processes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "orvunic.h"

namespace orvtest {

inline const unichar* U(const std::u16string& s) { return reinterpret_cast<const unichar*>(s.c_str()); }
inline std::u16string FromUnits(const unichar* p) {
    std::u16string s;
    while (p && *p) s.push_back(char16_t(*p++));
    return s;
}
inline std::u16string Widen(const std::string& s) {
    std::u16string r;
    for (unsigned char c : s) r.push_back(char16_t(c));
    return r;
}

// A fresh directory under the system temporary directory, removed with its contents at exit.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Runs fn in a forked child process and returns its exit status (fn's result), or -1 when the
// child died. Lets a test start from the library's load-time state.
int RunInChild(const std::function<int()>& fn);

// Sets or unsets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();

private:
    std::string name_;
    bool had_;
    std::string old_;
};

std::vector<unsigned char> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);

}  // namespace orvtest
