// A module built against a program that exports something this one does not: its loading fails, as a
// module from another version would. The entry point is there, so only the load can refuse it.
extern "C" int tavik_symbol_of_another_version;

extern "C" __attribute__((visibility("default"))) void *tavik_create_browser(void *)
{
    return &tavik_symbol_of_another_version;
}
