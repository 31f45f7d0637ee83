// Default options of a sanitizer build, read by the sanitizer runtimes at start.
extern "C" {

const char *__asan_default_options()
{
    // No test needs a gigabyte at once: a larger request is a runaway, and stops the test.
    // intercept_tls_get_addr=0: this runtime (GCC 12) takes a thread-local block that the C library
    // allocates at a page offset of 16 for an old glibc layout and reads the two words before it
    // as the block's place and size; the Firebird client's thread-locals land there by chance,
    // and the leak check then crashes reading that made-up range. The blocks are ordinary heap
    // blocks here, reached through the thread's own table, so the leak check loses nothing.
    return "detect_stack_use_after_return=0:check_initialization_order=1:"
           "max_allocation_size_mb=1024:intercept_tls_get_addr=0";
}

const char *__ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

const char *__lsan_default_options()
{
    return "suppressions=" PELLAR_LSAN_SUPPRESSIONS ":print_suppressions=0";
}
}
