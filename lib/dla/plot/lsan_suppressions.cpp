// LeakSanitizer's built-in suppressions for the plot tests and for the
// programs that draw figures (`dla`), linked into each. Fontconfig, which
// cairo and pango use to find fonts, keeps its configuration and font patterns
// in process-wide caches it never frees (nothing calls FcFini); LeakSanitizer
// reports them at exit. Those allocations are fontconfig's own, made once per
// process; leaks anywhere else still fail the run.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

// A suppressed leak must not print the table of suppressions used at exit:
// programs' standard error is part of their behaviour, and the end-to-end
// tests compare it.
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}
