// Linked into every host executable of the sanitizer build, so that a
// sanitized simpc or test halts at its first error however it is started
// (ctest, a test's subprocess, a shell). ASAN_OPTIONS and UBSAN_OPTIONS
// still override these.
extern "C" const char* __asan_default_options() {
  return "halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1:"
         "detect_stack_use_after_return=1:check_initialization_order=1";
}
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:abort_on_error=1:print_stacktrace=1"; }
// The emulator library keeps, for a page that holds translated code and is
// written to often, a bitmap that it does not free when the engine closes;
// the DOS executables write data in the page where their code ends. The
// library's leak, not ours: only that allocation is suppressed, and quietly,
// since tests compare what a program leaves on standard error.
extern "C" const char* __lsan_default_suppressions() { return "leak:tb_invalidate_phys_page_fast\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
