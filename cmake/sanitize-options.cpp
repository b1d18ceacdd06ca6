// Linked into every host executable of the sanitizer build, so that a
// sanitized simpc or test halts at its first error however it is started
// (ctest, a test's subprocess, a shell). ASAN_OPTIONS and UBSAN_OPTIONS
// still override these.
extern "C" const char* __asan_default_options() {
  return "halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1:"
         "detect_stack_use_after_return=1:check_initialization_order=1";
}
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:abort_on_error=1:print_stacktrace=1"; }
