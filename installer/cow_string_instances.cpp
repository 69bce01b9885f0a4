// The copy-on-write std::string of the old ABI, instantiated here for the
// same reason as in string_instances.cpp: the runtime's logic_error and
// runtime_error (thrown by std::__throw_out_of_range and the like) hold one,
// and would otherwise pull cow-string-inst.o whole (about 34 KB with what it
// names). Linked into installer.exe only.
#define _GLIBCXX_USE_CXX11_ABI 0
#include <string>

template class std::basic_string<char>;
