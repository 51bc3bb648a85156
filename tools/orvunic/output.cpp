// Output of the orvunic subcommands: every write checked, and a named output file written beside
// its target and renamed into place only when the command succeeded.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli.h"

namespace cli {

namespace {
bool gFailureReported = false;
}  // namespace

bool OutputFailureReported() { return gFailureReported; }

bool OpenOutput(const std::string& path, Output& out, const char* sub) {
    out = Output{};
    if (path.empty() || path == "-") {
        out.name = "<stdout>";
        out.fp = stdout;
        return true;
    }
    // A temporary in the target's directory, so that the final rename stays on one file system.
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string temp = (slash == std::string::npos ? std::string() : dir) + ".orvunic-XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        Fail(kExitBadInput, sub, path + ": cannot create: " + std::strerror(errno));
        return false;
    }
    // mkstemp makes the file private; give it the mode a plainly created file would have.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    out.fp = fdopen(fd, "wb");
    if (!out.fp) {
        close(fd);
        unlink(temp.c_str());
        Fail(kExitBadInput, sub, path + ": cannot create: " + std::strerror(errno));
        return false;
    }
    out.name = path;
    out.target = path;
    out.temp = temp;
    return true;
}

bool Write(Output& out, const void* p, size_t n) {
    if (out.failed) return false;
    if (n && std::fwrite(p, 1, n, out.fp) != n) {
        out.failed = true;
        out.error = errno;
    }
    return !out.failed;
}

int CloseOutput(Output& out, int status, const char* sub) {
    if (!out.fp) return status;
    if (!out.failed && std::fflush(out.fp) != 0) {
        out.failed = true;
        out.error = errno;
    }
    if (!out.failed && std::ferror(out.fp)) out.failed = true;
    if (!out.temp.empty()) {
        if (!out.failed && fsync(fileno(out.fp)) != 0) {
            out.failed = true;
            out.error = errno;
        }
        if (std::fclose(out.fp) != 0 && !out.failed) {
            out.failed = true;
            out.error = errno;
        }
        // Only a complete result replaces the target; anything else leaves no file behind.
        if (out.failed || status != kExitOk || std::rename(out.temp.c_str(), out.target.c_str()) != 0) {
            if (!out.failed && status == kExitOk) {
                out.failed = true;
                out.error = errno;
            }
            unlink(out.temp.c_str());
        }
    }
    out.fp = nullptr;
    if (out.failed) {
        gFailureReported = true;
        Fail(kExitBadInput, sub,
             out.name + ": write error" + (out.error ? std::string(": ") + std::strerror(out.error) : ""));
        return kExitBadInput;
    }
    return status;
}

}  // namespace cli
