// What LeakSanitizer is told in every program of ours, compiled into each
// executable itself (a library's object would not be linked for it).
#if defined(__SANITIZE_ADDRESS__)
#define ZAP_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZAP_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef ZAP_ADDRESS_SANITIZER
// Python cannot be started again once shut down, so the decoders'
// interpreter stays until the process ends; libsigrok, glib and libzip keep
// what their start-up allocates until then too. Left out are allocations
// with those libraries on the stack; ours outside their calls are all still
// reported. The full unwinder is what finds the libraries on the stack
// (their code has no frame pointers).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libpython3\nleak:libsigrokdecode.so\nleak:libsigrok.so\nleak:libglib-2.0.so\nleak:libzip.so\n";
}
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
#endif
