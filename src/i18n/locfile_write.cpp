// Writing localization files: the close of an attachment with its write-back, and the creation of
// a new file. The write-back goes to a temporary file beside the old one and is renamed over it,
// so a failed or interrupted write leaves the previous file whole; where a rename would lose a
// link or no temporary can be made, the file is rewritten in place.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "i18n/locfile.h"

namespace orv {

namespace {

constexpr uint32_t kChunkBytes = 4096;

// The header template of a new file; owner and creator are written over it afterwards.
LocHeader HeaderTemplate() {
    LocHeader h{};
    std::memcpy(h.magic, "LOCF", 4);
    h.version = 1;
    h.byteOrderMark = 0xFEFF;
    std::strncpy(h.notice, ORV_LCU_NOTICE, sizeof h.notice);
    std::strncpy(h.owner, ORV_LCU_OWNER, sizeof h.owner - 1);
    h.listSeparator = u',';
    h.escape = u'\\';
    return h;
}

uint32_t SectionListBytes(const LocFile* f) {
    uint32_t n = 0;
    for (const SectionNode* s = f->sections; s; s = s->next) n += 2u * s->length + 6;
    return n;
}

// The image must describe exactly what it holds before any byte of it is written.
bool Consistent(const LocFile* f) {
    const LocHeader& h = f->header;
    if (h.blocksEnd != uint32_t(h.blockCount) * kBlockBytes) return false;
    if (LocFile_BlockCount(f) != h.blockCount) return false;
    if (h.sectionsEnd < h.blocksEnd || h.stringsLast < h.sectionsEnd) return false;
    if (!StringAreaEmpty(h) &&
        (!f->strings || uint64_t(h.stringsLast) - h.sectionsEnd + 1 > f->stringSize))
        return false;
    if (f->sectionTableSize > 0 && !f->sections) return false;
    return SectionListBytes(f) == f->sectionTableSize;
}

class Output {
public:
    explicit Output(std::FILE* fp) : fp_(fp) {}
    bool Put(const void* bytes, size_t n) {
        ok_ = ok_ && std::fwrite(bytes, 1, n, fp_) == n;
        return ok_;
    }
    // Writes n bytes of 16-bit units in file order, without touching the source.
    bool PutUnits(const uint8_t* bytes, uint32_t n) {
        uint8_t chunk[kChunkBytes];
        for (uint32_t at = 0; ok_ && at < n; at += kChunkBytes) {
            const uint32_t len = n - at < kChunkBytes ? n - at : kChunkBytes;
            std::memcpy(chunk, bytes + at, len);
            FileOrderShorts(chunk, int32_t(len / 2));
            Put(chunk, len);
        }
        return ok_;
    }
    bool ok() const { return ok_; }

private:
    std::FILE* fp_;
    bool ok_ = true;
};

int32_t WriteImage(const LocFile* f, std::FILE* fp) {
    Output out(fp);
    LocHeader h = f->header;
    LocFile_SwapHeader(&h);
    if (!out.Put(&h, kHeaderBytes)) return ORV_E_WRITE_FAILED;
    KeyEntry entries[kEntriesPerBlock];
    for (const EntryBlock* b = f->blocks; b; b = b->next) {
        std::memcpy(entries, b->entries, kBlockBytes);
        LocFile_SwapEntries(entries);
        if (!out.Put(entries, kBlockBytes)) return ORV_E_WRITE_FAILED;
    }
    if (f->sectionTableSize > 0) {
        auto* table = static_cast<unichar*>(unimem_Alloc(f->sectionTableSize));
        if (!table) return ORV_E_NO_MEMORY;
        uint32_t at = 0;
        for (const SectionNode* s = f->sections; s; s = s->next) {
            table[at++] = s->number;
            table[at++] = s->length;
            std::memcpy(table + at, s->name, (s->length + 1u) * sizeof(unichar));
            at += s->length + 1u;
        }
        out.PutUnits(reinterpret_cast<const uint8_t*>(table), f->sectionTableSize);
        unimem_Free(table);
        if (!out.ok()) return ORV_E_WRITE_FAILED;
    }
    if (!StringAreaEmpty(f->header)) {
        const uint32_t bytes = f->header.stringsLast - f->header.sectionsEnd + 1;
        if (!out.PutUnits(f->strings, bytes)) return ORV_E_WRITE_FAILED;
    }
    return ORV_OK;
}

// Drops the records of deleted and replaced keys once they fill more than half of the string
// area, so that a file edited again and again does not grow without end. The live records keep
// their order in the area; entries, sections and so the scan order stay as they are.
void Compact(LocFile* f) {
    LocHeader& h = f->header;
    if (StringAreaEmpty(h)) return;
    const uint32_t area = h.stringsLast - h.sectionsEnd + 1;
    uint64_t live = 0;
    uint32_t count = 0;
    for (const EntryBlock* b = f->blocks; b; b = b->next) {
        for (const KeyEntry& e : b->entries) {
            if (e.inUse == 1) {
                live += (uint32_t(e.keyLength) + e.valueLength) * 2 + 4;
                ++count;
            } else if (e.inUse != 0) {
                return;  // an entry of unknown state may still need its record
            }
        }
    }
    if (live * 2 >= area) return;
    auto** order = static_cast<KeyEntry**>(unimem_Alloc((count ? count : 1) * uint32_t(sizeof(KeyEntry*))));
    auto* packed = live ? static_cast<uint8_t*>(unimem_Alloc(uint32_t(live))) : nullptr;
    if (!order || (live && !packed)) {  // the file is written as it is
        if (order) unimem_Free(order);
        if (packed) unimem_Free(packed);
        return;
    }
    uint32_t n = 0;
    for (EntryBlock* b = f->blocks; b; b = b->next)
        for (KeyEntry& e : b->entries)
            if (e.inUse == 1) order[n++] = &e;
    std::sort(order, order + count, [](const KeyEntry* a, const KeyEntry* b) {
        return a->position != b->position ? a->position < b->position : a < b;
    });
    uint32_t at = 0;
    for (uint32_t i = 0; i < count; ++i) {
        KeyEntry* e = order[i];
        const uint32_t bytes = (uint32_t(e->keyLength) + e->valueLength) * 2 + 4;
        std::memcpy(packed + at, f->strings + e->position, bytes);
        e->position = at;
        at += bytes;
    }
    unimem_Free(order);
    unimem_Free(f->strings);
    f->strings = packed;
    f->stringSize = at;
    f->stringFree = 0;
    h.stringsLast = at ? h.sectionsEnd + at - 1 : h.sectionsEnd;
}

// Temporary names: at most kTempBaseBytes of the file's name, a hash of the whole name, the
// writer's process id and ".tmp", so they stay within the 255-byte name limit and each file's
// leftovers can be told from another's.
constexpr size_t kTempBaseBytes = 200;

struct TempName {
    char dir[PATH_MAX];  // with its final separator; empty for the current directory
    char prefix[kTempBaseBytes + 16];  // the name up to the process id
    char path[PATH_MAX + kTempBaseBytes + 48];
};

void NameTemporaries(const char* target, TempName* t) {
    const char* slash = std::strrchr(target, '/');
    const char* base = slash ? slash + 1 : target;
    const size_t dirBytes = size_t(base - target);
    std::memcpy(t->dir, target, dirBytes);
    t->dir[dirBytes] = 0;
    uint32_t hash = 2166136261u;
    for (const char* c = base; *c; ++c) hash = (hash ^ uint8_t(*c)) * 16777619u;
    std::snprintf(t->prefix, sizeof t->prefix, "%.*s.%08x.", int(kTempBaseBytes), base, unsigned(hash));
    std::snprintf(t->path, sizeof t->path, "%s%s%ld.tmp", t->dir, t->prefix, long(::getpid()));
}

// Removes the temporaries of this file left by write-backs that were killed: those of processes
// that no longer run, and any of our own (our write-backs of one file never overlap).
void RemoveLeftovers(const TempName& t) {
    DIR* d = ::opendir(t.dir[0] ? t.dir : ".");
    if (!d) return;
    const size_t prefixBytes = std::strlen(t.prefix);
    while (const dirent* e = ::readdir(d)) {
        const char* name = e->d_name;
        if (std::strncmp(name, t.prefix, prefixBytes) != 0) continue;
        char* end = nullptr;
        const char* digits = name + prefixBytes;
        const long pid = std::strtol(digits, &end, 10);
        if (end == digits || *digits < '0' || *digits > '9' || std::strcmp(end, ".tmp") != 0) continue;
        if (pid == long(::getpid()) || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)) {
            char leftover[PATH_MAX + NAME_MAX + 2];
            std::snprintf(leftover, sizeof leftover, "%s%s", t.dir, name);
            ::unlink(leftover);
        }
    }
    ::closedir(d);
}

// Opens the new temporary file beside the target, with the target's permissions; null when none
// can be made there.
std::FILE* OpenTemporary(const TempName& t, const struct stat& old) {
    int fd = ::open(t.path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    (void)::fchmod(fd, old.st_mode & 07777);
    std::FILE* fp = ::fdopen(fd, "wb");
    if (!fp) {
        ::close(fd);
        ::unlink(t.path);
    }
    return fp;
}

// Writes the image and makes it durable; the stream is closed in every case.
int32_t WriteAndClose(const LocFile* f, std::FILE* fp) {
    int32_t rc = WriteImage(f, fp);
    if (rc == ORV_OK && (std::fflush(fp) != 0 || ::fsync(::fileno(fp)) != 0)) rc = ORV_E_WRITE_FAILED;
    if (std::fclose(fp) != 0 && rc == ORV_OK) rc = ORV_E_WRITE_FAILED;
    return rc;
}

}  // namespace

const char* LocFile_DefaultNotice() { return ORV_LCU_NOTICE; }
const char* LocFile_DefaultOwner() { return ORV_LCU_OWNER; }

uint32_t LocFile_Now() { return uint32_t(uint64_t(std::time(nullptr))); }

int32_t LocFile_Write(CacheEntry* entry) {
    LocFile* f = static_cast<LocFile*>(entry->object);
    char path[kPathUnits];
    if (!LocFile_NarrowPath(entry, path)) return ORV_E_BAD_RESOURCE_NAME;
    if (!Consistent(f)) return ORV_E_INCONSISTENT;
    // The file a symbolic link names is the one rewritten; the link stays.
    char resolved[PATH_MAX];
    const char* target = ::realpath(path, resolved) ? resolved : path;
    // The file must be writable as it is, whatever a temporary beside it could do; this also
    // makes a file that did not exist, as the plain rewrite would.
    const int fd = ::open(target, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return ORV_E_READ_ONLY;
    struct stat old {};
    if (::fstat(fd, &old) != 0) {
        ::close(fd);
        return ORV_E_READ_ONLY;
    }
    // A temporary renamed over the file would leave its other names on the old content, so a file
    // with several links, or in a directory where no temporary can be made, is rewritten in place.
    TempName temp;
    NameTemporaries(target, &temp);
    std::FILE* fp = nullptr;
    if (old.st_nlink <= 1) {
        RemoveLeftovers(temp);
        fp = OpenTemporary(temp, old);
    }
    const bool inPlace = fp == nullptr;
    if (inPlace) {
        fp = ::ftruncate(fd, 0) == 0 ? ::fdopen(fd, "wb") : nullptr;
        if (!fp) {
            ::close(fd);
            return ORV_E_READ_ONLY;
        }
    } else {
        ::close(fd);
    }

    Compact(f);
    LocHeader& h = f->header;
    const uint32_t tableNow = h.sectionsEnd - h.blocksEnd;
    if (f->sectionTableSize != tableNow) {
        h.sectionsEnd += f->sectionTableSize - tableNow;
        h.stringsLast += f->sectionTableSize - tableNow;
    }
    h.written = LocFile_Now();

    int32_t rc = WriteAndClose(f, fp);
    if (!inPlace) {
        if (rc == ORV_OK && std::rename(temp.path, target) != 0) rc = ORV_E_WRITE_FAILED;
        if (rc != ORV_OK) ::unlink(temp.path);
    }
    return rc;
}

int32_t LocFile_CloseAttachment(I18nuniHandle* handle) {
    CacheEntry* entry = handle->entry;
    int32_t rc = ORV_OK;
    if (entry->openMode == 1 || entry->openMode == 2) {
        if (entry->key1 != 0 && entry->modified) rc = LocFile_Write(entry);
        if (entry->updateCount > 0) --entry->updateCount;
    } else if (entry->openCount > 0) {
        --entry->openCount;
    }
    handle->isOpen = 0;
    handle->iterEntry = nullptr;
    handle->iterBlock = nullptr;
    return rc;
}

int32_t LocFile_AttachRewrite(I18nuniHandle* handle, const char* path) {
    // Emptying the file here would leave an empty file, which no opening accepts, to a process
    // that dies or a write-back that fails before the close; only its writability is tested.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return ORV_E_CANNOT_CREATE;
    ::close(fd);
    CacheEntry* entry = handle->entry;
    entry->openMode = 2;
    ++entry->updateCount;
    entry->modified = 1;
    handle->isOpen = 1;
    handle->iterEntry = nullptr;
    handle->iterBlock = nullptr;
    return ORV_OK;
}

}  // namespace orv

using namespace orv;

ORV_API int32_t i18nuni_FileClose(I18nuniHandle* handle) {
    if (!LocFile_HasImage(handle)) return ORV_E_NULL_HANDLE;
    if (!handle->isOpen) return ORV_OK;
    LockGuard lock(LocFileLock);
    if (!lock.ok()) return ORV_E_LOCK_FAILED;
    return LocFile_CloseAttachment(handle);
}

ORV_API int32_t i18nuni_FileCreate(I18nuniHandle* handle, int32_t overwrite, const char* creator) {
    if (!LocFile_HasImage(handle)) return ORV_E_NULL_HANDLE;
    // A null creator leaves the default owner name and an empty creator field.
    const char* name = creator ? creator : "";
    if (std::strlen(name) > 15) return ORV_E_CANNOT_CREATE;
    CacheEntry* entry = handle->entry;
    if (handle->isOpen) {
        LockGuard lock(LocFileLock);
        if (!lock.ok()) return ORV_E_LOCK_FAILED;
        return overwrite && (entry->openMode == 1 || entry->openMode == 2) ? ORV_OK
                                                                            : ORV_E_FILE_EXISTS;
    }
    int32_t rc = i18nuni_FileOpen(handle, 3);
    if (rc == ORV_E_FILE_EXISTS) {
        if (!overwrite) return ORV_E_FILE_EXISTS;
    } else if (rc != ORV_E_CANNOT_OPEN) {
        return ORV_E_CANNOT_CREATE;
    }
    LocFile* f = ImageOf(handle);
    if (entry->storeType == 0) {
        rc = i18nuni_MakeLocaleDirs(f->firstName, f->secondName);
        if (rc != ORV_OK) return rc;
    }
    char path[kPathUnits];
    if (!LocFile_NarrowPath(entry, path)) return ORV_E_BAD_RESOURCE_NAME;
    {
        LockGuard lock(LocFileLock);
        if (!lock.ok()) return ORV_E_LOCK_FAILED;
        if (handle->isOpen) return ORV_E_ALREADY_OPEN;
        if (entry->openCount > 0 || entry->updateCount > 0) return ORV_E_NOT_OPEN;
        rc = LocFile_AttachRewrite(handle, path);
        if (rc != ORV_OK) return rc;
    }
    LocFile_Discard(f);
    f->header = HeaderTemplate();
    // The creator's name replaces the default owner name; without one the default stays.
    if (*name) {
        std::memset(f->header.owner, 0, sizeof f->header.owner);
        std::memcpy(f->header.owner, name, std::strlen(name));
    }
    std::memcpy(f->header.creator, name, std::strlen(name));
    if (uniconv_ToASCII(reinterpret_cast<uint8_t*>(f->header.secondName), 15, f->secondName) != ORV_OK)
        std::memset(f->header.secondName, 0, sizeof f->header.secondName);
    f->maxSection = 0;
    LocFile_IndexBuild(f);
    i18nuni_SetStoreType(handle, 0);
    f->header.created = LocFile_Now();
    return ORV_OK;
}
