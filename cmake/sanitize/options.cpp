// Default options of a sanitizer build, read by the sanitizer runtimes at start.
extern "C" {

const char *__asan_default_options()
{
    // No test needs a gigabyte at once: a larger request is a runaway, and stops the test.
    return "detect_stack_use_after_return=0:check_initialization_order=1:"
           "max_allocation_size_mb=1024";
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
