// The orvunic command-line tool: shared helpers of the subcommands.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "orvunic.h"

namespace cli {

// Exit codes: 0 done, 1 bad input met, 2 usage error.
constexpr int kExitOk = 0;
constexpr int kExitBadInput = 1;
constexpr int kExitUsage = 2;

// Subcommand entry points: argv[0] is the subcommand's name.
int Convert(int argc, char** argv);
int Normalize(int argc, char** argv);
int Sort(int argc, char** argv);
int Lcu(int argc, char** argv);
int Compress(int argc, char** argv, bool expand);
int Info(int argc, char** argv);

// "orvunic SUB: message" on stderr; returns code so callers can `return Fail(...)`.
int Fail(int code, const char* sub, const std::string& message);
bool WantsHelp(int argc, char** argv);

// Points ORVTEST at the data tree when neither ORVTEST nor ORVANE is set: the installed data,
// else the source tree's data/.
void FindDataTree();
std::string DataTree();

// An input: a named file, or standard input for "-" or no name.
struct Input {
    std::string name;  // for messages
    FILE* fp = nullptr;
    bool owned = false;
};
bool OpenInput(const std::string& path, Input& in, const char* sub);
void CloseInput(Input& in);
bool ReadAll(Input& in, std::string& bytes);

// UTF-8 <-> UTF-16 through the library, for whole texts. Decoding fails on malformed or overlong
// input; errOffset receives the byte offset of the first bad byte.
bool Utf8ToUtf16(const std::string& in, std::u16string& out, size_t* errOffset);
std::string Utf16ToUtf8(const std::u16string& in);

// Reads lines of a UTF-8 input (without their line ends); false with a message on bad input.
bool ReadUtf8Lines(Input& in, std::vector<std::u16string>& lines, const char* sub);

// Upper-case hexadecimal with at least `digits` digits.
std::string Hex(uint32_t v, int digits = 4);

inline const unichar* U(const std::u16string& s) { return reinterpret_cast<const unichar*>(s.c_str()); }

}  // namespace cli
