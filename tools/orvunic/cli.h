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
// "orvunic SUB: unknown option 'OPTION'" and the subcommand's help on stderr; returns the usage code.
int UnknownOption(const char* sub, const std::string& option, const char* help);

// Points ORVTEST at the data tree when neither ORVTEST nor ORVANE is set: the data installed
// beside the executable (../share/orvunic), or the source tree's data/ for the build tree's tool.
void FindDataTree();
std::string DataTree();
// Why tables cannot be found ("" when the data tree looks usable): no tree found, and where the
// search looked, or a tree without charsets/.
std::string DataTreeProblem();

// An input: a named file, or standard input for "-" or no name.
struct Input {
    std::string name;  // for messages
    FILE* fp = nullptr;
    bool owned = false;
};
bool OpenInput(const std::string& path, Input& in, const char* sub);
void CloseInput(Input& in);
bool ReadAll(Input& in, std::string& bytes);

// An output: standard output for "-" or no name, else a file written to a temporary beside it and
// renamed into place by CloseOutput when the command succeeded.
struct Output {
    std::string name;  // for messages
    FILE* fp = nullptr;
    std::string target, temp;
    bool failed = false;
    int error = 0;  // errno of the failed write
};
bool OpenOutput(const std::string& path, Output& out, const char* sub);
// Writes n bytes; false once any write to this output failed (reported by CloseOutput).
bool Write(Output& out, const void* p, size_t n);
inline bool Write(Output& out, const std::string& s) { return Write(out, s.data(), s.size()); }
// Flushes and closes the output. Returns status, or kExitBadInput with a message when a write
// failed; a file output is kept only when status is kExitOk and every write succeeded.
int CloseOutput(Output& out, int status, const char* sub);
// Whether CloseOutput already reported a failed write (so that it is reported once).
bool OutputFailureReported();

// UTF-8 <-> UTF-16 through the library, for whole texts. Decoding fails on malformed or overlong
// input; errOffset receives the byte offset of the first bad byte.
bool Utf8ToUtf16(const std::string& in, std::u16string& out, size_t* errOffset);
std::string Utf16ToUtf8(const std::u16string& in);

// Reads a UTF-8 input piece by piece as UTF-16, in bounded memory: each Next appends the units of
// the next piece (cut between characters) to text. Next returns false at the end of the input, and
// after a read error or malformed input, which it reports (failed() then tells).
class Utf8Reader {
public:
    Utf8Reader(Input& in, const char* sub) : in_(in), sub_(sub) {}
    bool Next(std::u16string& text);
    bool failed() const { return failed_; }
    bool done() const { return done_; }

private:
    static constexpr size_t kPiece = 1 << 18;
    Input& in_;
    const char* sub_;
    std::string bytes_;
    size_t leftover_ = 0;
    uint64_t offset_ = 0;  // input offset of bytes_[0]
    bool failed_ = false, done_ = false;
};

// Reads lines of a UTF-8 input (without their line ends); false with a message on bad input.
bool ReadUtf8Lines(Input& in, std::vector<std::u16string>& lines, const char* sub);

// Upper-case hexadecimal with at least `digits` digits.
std::string Hex(uint32_t v, int digits = 4);

inline const unichar* U(const std::u16string& s) { return reinterpret_cast<const unichar*>(s.c_str()); }

}  // namespace cli
