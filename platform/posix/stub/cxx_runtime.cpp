// The parts of the C++ runtime the stub replaces to stay small.
//
// The library's own versions pull in far more than the stub uses: its
// default terminate handler brings the C++ name demangler (about 50 KB) to
// print the type of an uncaught exception, and its error-throwing helpers
// bring every standard exception class with the old string implementation,
// std::random_device and their unwind tables. The stub catches none of those
// exceptions, so for it each is the end of the program either way; only
// running out of memory keeps its type, as it is caught.
#include <bits/functexcept.h>

#include <cstdlib>
#include <exception>
#include <new>

namespace __gnu_cxx {
// The default handler of an uncaught exception, which the terminal desktop
// replaces with one that restores the terminal first.
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

namespace std {
void __throw_bad_alloc() { throw std::bad_alloc(); }
void __throw_bad_array_new_length() { throw std::bad_array_new_length(); }
void __throw_length_error(const char*) { std::terminate(); }
void __throw_logic_error(const char*) { std::terminate(); }
void __throw_out_of_range_fmt(const char*, ...) { std::terminate(); }
}  // namespace std
