// orvunic: convert, normalize, sort, manage localization files, compress and inspect text.
#include <cerrno>
#include <cstring>

#include "cli.h"

namespace {

// Dispatches the command line to the subcommands and settles the exit status. Run answers help and
// version requests itself, then locates the data tree and passes the remaining arguments to the
// function for the command. Afterwards main flushes standard output, so that a failed write
// through stdio still turns a successful run into an error.
const char kUsage[] =
    "usage: orvunic COMMAND [OPTIONS] [FILE...]\n"
    "\n"
    "commands:\n"
    "  convert -f FROM -t TO [-c] [FILE...]   convert text between character sets\n"
    "  convert -l                             list the character sets the data supports\n"
    "  normalize -F NFC|NFD|NFKC|NFKD [FILE...]  normalize UTF-8 text (--check: is it NFC?)\n"
    "  sort [-c COLLATION] [-r] [-u] [FILE...] sort lines of UTF-8 text by a collation\n"
    "  lcu create|get|set|delete|list|import|export FILE ...  manage localization files\n"
    "  compress|expand --format compact|rcsu [FILE...]  compress UTF-8 text, or expand it\n"
    "  info U+XXXX|TEXT                       properties of characters\n"
    "\n"
    "Run 'orvunic COMMAND --help' for the options of a command. The data tree is found through\n"
    "ORVTEST or ORVANE, else the data installed beside the tool (../share/orvunic).\n"
    "Exit status: 0 done, 1 bad input met, 2 usage error.\n";

}  // namespace

int Run(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return cli::kExitUsage;
    }
    const char* cmd = argv[1];
    if (!std::strcmp(cmd, "--help") || !std::strcmp(cmd, "-h") || !std::strcmp(cmd, "help")) {
        std::fputs(kUsage, stdout);
        return cli::kExitOk;
    }
    if (!std::strcmp(cmd, "--version")) {
        uint16_t major = 0, minor = 0;
        universn_GetLibVersion(&major, &minor);
        std::printf("orvunic (liborvunic %u.%u)\n", major, minor);
        return cli::kExitOk;
    }
    // Comes after help and version, which work without the data tree, and before the subcommands.
    cli::FindDataTree();
    // Shifts the arguments so that a subcommand finds its own name at index 0: for "orvunic info
    // U+41", Info gets argc 2 and the character at argv[1].
    int subArgc = argc - 1;
    char** subArgv = argv + 1;
    if (!std::strcmp(cmd, "convert")) return cli::Convert(subArgc, subArgv);
    if (!std::strcmp(cmd, "normalize")) return cli::Normalize(subArgc, subArgv);
    if (!std::strcmp(cmd, "sort")) return cli::Sort(subArgc, subArgv);
    if (!std::strcmp(cmd, "lcu")) return cli::Lcu(subArgc, subArgv);
    if (!std::strcmp(cmd, "compress")) return cli::Compress(subArgc, subArgv, false);
    if (!std::strcmp(cmd, "expand")) return cli::Compress(subArgc, subArgv, true);
    if (!std::strcmp(cmd, "info")) return cli::Info(subArgc, subArgv);
    std::fprintf(stderr, "orvunic: unknown command '%s'\n%s", cmd, kUsage);
    return cli::kExitUsage;
}

int main(int argc, char** argv) {
    int status = Run(argc, argv);
    // What went to standard output through stdio is checked here, at the final flush.
    if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && !cli::OutputFailureReported()) {
        // Saved first, because the stdio call below may change errno. A failure that CloseOutput
        // has already reported does not get here, so it is not printed twice.
        int error = errno;
        std::fprintf(stderr, "orvunic%s%s: <stdout>: write error: %s\n", argc > 1 ? " " : "", argc > 1 ? argv[1] : "",
                     std::strerror(error));
        return cli::kExitBadInput;
    }
    return status;
}
