// The index of a localization image: open-addressed hash tables of the in-use entries by key name
// and by section and key name, each group chained by entry number, so a search finds the first
// entry in scan order without walking the entries; and of the first section node of each name.
#include "i18n/locfile.h"

namespace orv {

namespace {

constexpr uint32_t kNone = UINT32_MAX;
constexpr uint32_t kMinSlots = 64;
enum Which : uint32_t { kByName = 0, kBySection = 1 };

// An open-addressed table of groups: each slot holds a group's first member (kFree: a free slot)
// and the hash of its name. It is at most half full; a deletion moves back the slots after it
// that would otherwise no longer be found.
template <class V, V kEmpty>
struct Table {
    struct Slot {
        V head;
        uint32_t hash;
    };
    static constexpr V kFree = kEmpty;
    Slot* slots;
    uint32_t mask;  // slots - 1
    uint32_t used;
};
using EntryTable = Table<uint32_t, kNone>;          // groups of entries, by entry number
using SectionTable = Table<SectionNode*, nullptr>;  // the first node of each section name

}  // namespace

struct LocIndex {
    EntryBlock** blockAt;  // by block number
    uint32_t blocks;
    uint32_t blockRoom;
    uint32_t* next[2];     // by entry number: the next higher entry of the same group, or kNone
    EntryTable table[2];
    SectionTable sections;
};

namespace {

KeyEntry* At(const LocIndex* x, uint32_t n) { return &x->blockAt[n >> 6]->entries[n & 63]; }

// The name up to its first zero unit, as the comparison of names sees it.
uint32_t HashName(const unichar* name) {
    uint32_t h = 2166136261u;
    for (; *name; ++name) h = (h ^ *name) * 16777619u;
    return h;
}

uint32_t Finish(uint32_t h) {
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    return h ^ (h >> 16);
}

uint32_t SectionHash(uint32_t nameHash, uint16_t s) { return Finish(nameHash ^ (uint32_t(s) * 0x9E3779B1u)); }

bool SameName(const unichar* a, const unichar* b) {
    for (; *a == *b; ++a, ++b)
        if (*a == 0) return true;
    return false;
}

// The slot of t whose group `match` accepts, or kNone.
template <class T, class Match>
uint32_t Find(const T& t, uint32_t hash, Match match) {
    if (!t.slots) return kNone;
    for (uint32_t i = hash & t.mask;; i = (i + 1) & t.mask) {
        const auto& sl = t.slots[i];
        if (sl.head == T::kFree) return kNone;
        if (sl.hash == hash && match(sl.head)) return i;
    }
}

// The slot of the group of (s, name) in table w, or kNone.
uint32_t FindSlot(const LocFile* f, Which w, uint32_t hash, uint16_t s, const unichar* name) {
    const LocIndex* x = f->index;
    return Find(x->table[w], hash, [&](uint32_t head) {
        const KeyEntry* e = At(x, head);
        return (w == kByName || e->section == s) && SameName(KeyName(f, e), name);
    });
}

template <class T, class V>
void Place(T& t, V head, uint32_t hash) {
    uint32_t i = hash & t.mask;
    while (t.slots[i].head != T::kFree) i = (i + 1) & t.mask;
    t.slots[i] = {head, hash};
    ++t.used;
}

template <class T>
bool Resize(T& t, uint32_t slots) {
    using Slot = typename T::Slot;
    auto* grown = static_cast<Slot*>(unimem_Alloc(slots * uint32_t(sizeof(Slot))));
    if (!grown) return false;
    for (uint32_t i = 0; i < slots; ++i) grown[i].head = T::kFree;
    T old = t;
    t = T{grown, slots - 1, 0};
    for (uint32_t i = 0; old.slots && i <= old.mask; ++i)
        if (old.slots[i].head != T::kFree) Place(t, old.slots[i].head, old.slots[i].hash);
    if (old.slots) unimem_Free(old.slots);
    return true;
}

// Room for one more group.
template <class T>
bool MakeRoom(T& t) {
    const uint32_t room = t.slots ? t.mask + 1 : 0;
    return (t.used + 1) * 2 <= room || Resize(t, room ? room * 2 : kMinSlots);
}

// Puts entry n into its group of table w, keeping the chain in entry order.
bool Insert(LocFile* f, Which w, uint32_t n, uint32_t hash) {
    LocIndex* x = f->index;
    EntryTable& t = x->table[w];
    uint32_t* next = x->next[w];
    const KeyEntry* e = At(x, n);
    const uint32_t i = FindSlot(f, w, hash, e->section, KeyName(f, e));
    if (i != kNone) {
        uint32_t& head = t.slots[i].head;
        if (n < head) {
            next[n] = head;
            head = n;
            return true;
        }
        uint32_t at = head;
        while (next[at] != kNone && next[at] < n) at = next[at];
        next[n] = next[at];
        next[at] = n;
        return true;
    }
    if (!MakeRoom(t)) return false;
    next[n] = kNone;
    Place(t, n, hash);
    return true;
}

// Empties slot i and moves back the slots after it that would no longer be found.
template <class T>
void Vacate(T& t, uint32_t i) {
    for (uint32_t j = (i + 1) & t.mask; t.slots[j].head != T::kFree; j = (j + 1) & t.mask) {
        const uint32_t home = t.slots[j].hash & t.mask;
        const bool between = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (!between) {
            t.slots[i] = t.slots[j];
            i = j;
        }
    }
    t.slots[i].head = T::kFree;
    --t.used;
}

// Takes entry e out of its group of table w; returns its number, or kNone when it is not there.
uint32_t Unlink(LocFile* f, Which w, const KeyEntry* e, uint32_t hash) {
    LocIndex* x = f->index;
    EntryTable& t = x->table[w];
    uint32_t* next = x->next[w];
    const uint32_t i = FindSlot(f, w, hash, e->section, KeyName(f, e));
    if (i == kNone) return kNone;
    uint32_t n = t.slots[i].head;
    if (At(x, n) == e) {
        if (next[n] != kNone)
            t.slots[i].head = next[n];
        else
            Vacate(t, i);
        return n;
    }
    for (uint32_t at = n; next[at] != kNone; at = next[at]) {
        if (At(x, next[at]) == e) {
            n = next[at];
            next[at] = next[n];
            return n;
        }
    }
    return kNone;
}

bool Add(LocFile* f, uint32_t n) {
    const KeyEntry* e = At(f->index, n);
    const uint32_t nameHash = HashName(KeyName(f, e));
    if (!Insert(f, kByName, n, Finish(nameHash))) return false;
    return e->section == 0 || Insert(f, kBySection, n, SectionHash(nameHash, e->section));
}

bool AddBlock(LocIndex* x, EntryBlock* b) {
    if (b->number != x->blocks) return false;  // blocks are numbered in list order
    if (x->blocks == x->blockRoom) {
        const uint32_t room = x->blockRoom ? x->blockRoom * 2 : 16;
        auto* at = static_cast<EntryBlock**>(unimem_Realloc(x->blockAt, room * uint32_t(sizeof(EntryBlock*))));
        if (!at) return false;
        x->blockAt = at;
        for (uint32_t w = 0; w < 2; ++w) {
            auto* next = static_cast<uint32_t*>(
                unimem_Realloc(x->next[w], room * kEntriesPerBlock * uint32_t(sizeof(uint32_t))));
            if (!next) return false;
            x->next[w] = next;
        }
        x->blockRoom = room;
    }
    x->blockAt[x->blocks++] = b;
    return true;
}

uint32_t SectionSlot(const LocIndex* x, uint32_t hash, const unichar* name) {
    return Find(x->sections, hash, [&](const SectionNode* n) { return SameName(n->name, name); });
}

// Node has just been linked into the list: a new first node of its name (the list puts a node
// before those of an equal name).
bool PutSection(LocIndex* x, SectionNode* node) {
    const uint32_t hash = Finish(HashName(node->name));
    const uint32_t i = SectionSlot(x, hash, node->name);
    if (i != kNone) {
        x->sections.slots[i].head = node;
        return true;
    }
    if (!MakeRoom(x->sections)) return false;
    Place(x->sections, node, hash);
    return true;
}

}  // namespace

void LocFile_IndexFree(LocFile* f) {
    LocIndex* x = f->index;
    if (!x) return;
    if (x->blockAt) unimem_Free(x->blockAt);
    for (uint32_t w = 0; w < 2; ++w) {
        if (x->next[w]) unimem_Free(x->next[w]);
        if (x->table[w].slots) unimem_Free(x->table[w].slots);
    }
    if (x->sections.slots) unimem_Free(x->sections.slots);
    unimem_Free(x);
    f->index = nullptr;
}

void LocFile_IndexBuild(LocFile* f) {
    LocFile_IndexFree(f);
    auto* x = static_cast<LocIndex*>(unimem_Alloc(sizeof(LocIndex)));
    if (!x) return;
    *x = LocIndex{};
    f->index = x;
    bool ok = true;
    for (EntryBlock* b = f->blocks; ok && b; b = b->next) ok = AddBlock(x, b);
    // Room for every key at once, so the build does not rehash.
    uint32_t room = kMinSlots;
    while (ok && room < 2u * f->header.keyCount + 2) room *= 2;
    for (uint32_t w = 0; ok && w < 2; ++w) ok = Resize(x->table[w], room);
    for (uint32_t n = 0; ok && n < x->blocks * kEntriesPerBlock; ++n)
        if (At(x, n)->inUse == 1) ok = Add(f, n);
    // In list order the first node of each name is met first; later ones of that name stay out.
    for (SectionNode* node = f->sections; ok && node; node = node->next)
        if (SectionSlot(x, Finish(HashName(node->name)), node->name) == kNone) ok = PutSection(x, node);
    if (!ok) LocFile_IndexFree(f);
}

void LocFile_IndexAddBlock(LocFile* f, EntryBlock* b) {
    if (f->index && !AddBlock(f->index, b)) LocFile_IndexFree(f);
}

void LocFile_IndexAdd(LocFile* f, EntryBlock* b, uint32_t slot) {
    if (f->index && !Add(f, b->number * kEntriesPerBlock + slot)) LocFile_IndexFree(f);
}

uint32_t LocFile_IndexRemove(LocFile* f, const KeyEntry* e) {
    if (!f->index) return kNone;
    const uint32_t nameHash = HashName(KeyName(f, e));
    const uint32_t n = Unlink(f, kByName, e, Finish(nameHash));
    // An in-use entry missing from either table means the index no longer describes the image.
    if (n == kNone || (e->section != 0 && Unlink(f, kBySection, e, SectionHash(nameHash, e->section)) != n))
        LocFile_IndexFree(f);
    return n;
}

void LocFile_IndexRestore(LocFile* f, uint32_t n) {
    if (!f->index) return;
    if (n == kNone || !Add(f, n)) LocFile_IndexFree(f);
}

void LocFile_IndexSectionLinked(LocFile* f, SectionNode* node) {
    if (f->index && !PutSection(f->index, node)) LocFile_IndexFree(f);
}

void LocFile_IndexSectionUnlinked(LocFile* f, SectionNode* node) {
    LocIndex* x = f->index;
    if (!x) return;
    const uint32_t i = SectionSlot(x, Finish(HashName(node->name)), node->name);
    if (i == kNone) {
        LocFile_IndexFree(f);
    } else if (x->sections.slots[i].head == node) {
        // The next node of the list, when it has the same name, becomes the first of the name.
        SectionNode* next = node->next;
        if (next && SameName(next->name, node->name))
            x->sections.slots[i].head = next;
        else
            Vacate(x->sections, i);
    }
}

SectionNode* LocFile_IndexFindSection(const LocFile* f, const unichar* name) {
    const LocIndex* x = f->index;
    const uint32_t i = SectionSlot(x, Finish(HashName(name)), name);
    return i == kNone ? nullptr : x->sections.slots[i].head;
}

bool LocFile_IndexBlock(const LocFile* f, uint32_t number, EntryBlock** block) {
    const LocIndex* x = f->index;
    *block = number < x->blocks ? x->blockAt[number] : nullptr;
    return *block != nullptr;
}

KeyEntry* LocFile_IndexFind(const LocFile* f, uint16_t s, const unichar* key) {
    const LocIndex* x = f->index;
    const uint32_t nameHash = HashName(key);
    const Which w = s ? kBySection : kByName;
    const uint32_t i = FindSlot(f, w, s ? SectionHash(nameHash, s) : Finish(nameHash), s, key);
    if (i == kNone) return nullptr;
    // Entries before the scan start are never met by a scan.
    const uint32_t start = f->header.scanStart;
    for (uint32_t n = x->table[w].slots[i].head; n != kNone; n = x->next[w][n])
        if (n >= start) return At(x, n);
    return nullptr;
}

}  // namespace orv
