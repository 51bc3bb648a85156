// Writing localization files: the close of an attachment with its write-back, and the creation of
// a new file. The write-back goes to a temporary file beside the old one and is renamed over it,
// so a failed or interrupted write leaves the previous file whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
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
    // Writes n bytes of 16-bit units swapped to file order, without touching the source.
    bool PutUnits(const uint8_t* bytes, uint32_t n) {
        uint8_t chunk[kChunkBytes];
        for (uint32_t at = 0; ok_ && at < n; at += kChunkBytes) {
            const uint32_t len = n - at < kChunkBytes ? n - at : kChunkBytes;
            std::memcpy(chunk, bytes + at, len);
            i18nswap_SwapShortArray(chunk, int32_t(len / 2));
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

// Opens a new temporary file beside path, with the old file's permissions when it exists.
std::FILE* OpenTemporary(const char* path, char (&temp)[kPathUnits + 32]) {
    static std::atomic<uint32_t> serial{0};
    struct stat old;
    const bool hadOld = ::stat(path, &old) == 0;
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::snprintf(temp, sizeof temp, "%s.%ld.%u.tmp", path, long(::getpid()), serial++);
        int fd = ::open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return nullptr;
        }
        if (hadOld) (void)::fchmod(fd, old.st_mode & 07777);
        std::FILE* fp = ::fdopen(fd, "wb");
        if (!fp) {
            ::close(fd);
            ::unlink(temp);
        }
        return fp;
    }
    return nullptr;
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
    char temp[kPathUnits + 32];
    std::FILE* fp = OpenTemporary(path, temp);
    if (!fp) return ORV_E_READ_ONLY;

    LocHeader& h = f->header;
    const uint32_t tableNow = h.sectionsEnd - h.blocksEnd;
    if (f->sectionTableSize != tableNow) {
        h.sectionsEnd += f->sectionTableSize - tableNow;
        h.stringsLast += f->sectionTableSize - tableNow;
    }
    h.written = LocFile_Now();

    int32_t rc = WriteImage(f, fp);
    if (rc == ORV_OK && (std::fflush(fp) != 0 || ::fsync(::fileno(fp)) != 0)) rc = ORV_E_WRITE_FAILED;
    if (std::fclose(fp) != 0 && rc == ORV_OK) rc = ORV_E_WRITE_FAILED;
    if (rc == ORV_OK && std::rename(temp, path) != 0) rc = ORV_E_WRITE_FAILED;
    if (rc != ORV_OK) ::unlink(temp);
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

}  // namespace orv

using namespace orv;

ORV_API int32_t i18nuni_FileClose(I18nuniHandle* handle) {
    if (!handle || !handle->entry || !handle->entry->object) return ORV_E_NULL_HANDLE;
    if (!handle->isOpen) return ORV_OK;
    LockGuard lock(LocFileLock);
    if (!lock.ok()) return ORV_E_LOCK_FAILED;
    return LocFile_CloseAttachment(handle);
}

ORV_API int32_t i18nuni_FileCreate(I18nuniHandle* handle, int32_t overwrite, const char* creator) {
    if (!handle || !handle->entry || !handle->entry->object) return ORV_E_NULL_HANDLE;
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
        std::FILE* fp = std::fopen(path, "wb");
        if (!fp) return ORV_E_CANNOT_CREATE;
        std::fclose(fp);
        entry->openMode = 2;
        ++entry->updateCount;
        entry->modified = 1;
        handle->isOpen = 1;
        handle->iterEntry = nullptr;
        handle->iterBlock = nullptr;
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
