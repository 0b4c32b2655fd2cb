// What gcc may call on its own in freestanding code: the four memory
// functions, and the registration of static destructors. Built with
// -fno-tree-loop-distribute-patterns so that these loops do not turn into
// calls to themselves.
#include <stddef.h>

extern "C" {

void* memcpy(void* target, const void* source, size_t count) {
  auto* to = static_cast<unsigned char*>(target);
  auto* from = static_cast<const unsigned char*>(source);
  while (count-- != 0) *to++ = *from++;
  return target;
}

void* memmove(void* target, const void* source, size_t count) {
  auto* to = static_cast<unsigned char*>(target);
  auto* from = static_cast<const unsigned char*>(source);
  if (to <= from) return memcpy(target, source, count);
  while (count-- != 0) to[count] = from[count];
  return target;
}

void* memset(void* target, int value, size_t count) {
  auto* to = static_cast<unsigned char*>(target);
  while (count-- != 0) *to++ = static_cast<unsigned char>(value);
  return target;
}

int memcmp(const void* left, const void* right, size_t count) {
  auto* a = static_cast<const unsigned char*>(left);
  auto* b = static_cast<const unsigned char*>(right);
  for (; count != 0; --count, ++a, ++b) {
    if (*a != *b) return *a < *b ? -1 : 1;
  }
  return 0;
}

// A program ends only through DOS, never by returning, so destructors of
// static objects never need to run: their registration is dropped.
void* __dso_handle = nullptr;
int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }

}  // extern "C"
