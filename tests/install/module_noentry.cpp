// A module that loads but does not make browsers: it lacks the entry point.
extern "C" __attribute__((visibility("default"))) int tavik_something_else()
{
    return 1;
}
