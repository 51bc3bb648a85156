// Message argument lists: up to nine caller-owned strings, numbered from 1. Nothing is copied.
#include "frame/frame.h"

namespace {

inline bool Valid(const I18nArgs* list) { return list && list->magic == I18NARGS_MAGIC; }
// The field last is the index of the last argument, -1 in an empty list, so the count is one more.
inline int32_t Count(const I18nArgs* list) { return list->last + 1; }
inline bool InRange(const I18nArgs* list, int32_t position) {
    return position >= 1 && position <= Count(list);
}

}  // namespace

// Must run before the other calls, which check the magic number set here and otherwise return 0 or
// null.
ORV_API int32_t i18nargs_init(I18nArgs* list) {
    if (!list) return 0;
    list->magic = I18NARGS_MAGIC;
    list->last = -1;
    for (const unichar*& a : list->args) a = nullptr;
    return 1;
}

// Returns the new argument's position, or 0 when refused. The caller's string must outlive its use
// through the list.
ORV_API int32_t i18nargs_add_arg(I18nArgs* list, const unichar* arg) {
    if (!Valid(list) || !arg || Count(list) >= I18NARGS_MAX) return 0;
    list->args[++list->last] = arg;
    return Count(list);
}

ORV_API int32_t i18nargs_arg_count(I18nArgs* list) { return Valid(list) ? Count(list) : 0; }

ORV_API const unichar* i18nargs_get_arg(I18nArgs* list, int32_t position) {
    return Valid(list) && InRange(list, position) ? list->args[position - 1] : nullptr;
}

ORV_API int32_t i18nargs_replace_arg(I18nArgs* list, int32_t position, const unichar* arg) {
    if (!Valid(list) || !arg || !InRange(list, position)) return 0;
    list->args[position - 1] = arg;
    return position;
}

ORV_API int32_t i18nargs_delete_arg(I18nArgs* list, int32_t position) {
    if (!Valid(list) || !InRange(list, position)) return 0;
    // Later arguments move down one position. Deleting position 1 of A, B, C leaves B, C and a
    // null third slot, with last going from 2 to 1.
    for (int32_t i = position; i <= list->last; ++i) list->args[i - 1] = list->args[i];
    list->args[list->last--] = nullptr;
    return position;
}

ORV_API void i18nargs_list_args(I18nArgs*) {}
